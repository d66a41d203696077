/*
 * Lets scripts create raytracers through the engine, change their settings, bind a scene and trace
 * frames into TGA files. Creation hands each raytracer to the engine together with a destroy
 * function. The other natives take the raytracer as their second parameter, read through the
 * nHandleArg specialisation. Each setter rewrites the whole settings block through ChangeSettings.
 */
#include "api/ScriptApiGroups.h"
#include "core/base/nLog.h"
#include "core/picture/nPicture.h"
#include "engine/Quenvar.h"
#include "engine/scene/nScene.h"
#include "raytracer/nRaytracer.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"

// Reads a raytracer from an ObjectTypeRaytracer handle for the natives written against
// nRaytracer&.
template <> struct nHandleArg<nRaytracer>
{
    static nRaytracer* Get(HSQUIRRELVM vm, SQInteger index)
    {
        return GetObjectArg<nRaytracer>(vm, index, ObjectTypeRaytracer);
    }
};

namespace
{
void DestroyScriptRaytracer(void* object)
{
    // Passed to AdoptObject as the raytracer's destroy function. Invalidate is given the address
    // before the object is deleted.
    nCObject::Invalidate(object);
    delete static_cast<nRaytracer*>(object);
}

// The handle does not own the raytracer and scripts have no way to delete it: the engine frees it
// when it goes.
SQInteger NewRaytracer(HSQUIRRELVM vm)
{
    auto* engine = GetObjectArg<Quenvar>(vm, 2, ObjectTypeEngine);
    if (!engine)
        return SQ_ERROR;
    // If AdoptObject throws, nothing owns the raytracer yet. It is deleted here and the exception
    // goes on to the caller, so the failed creation leaves no object behind.
    auto* raytracer = new nRaytracer(engine);
    try
    {
        engine->AdoptObject(raytracer, DestroyScriptRaytracer);
    }
    catch (...)
    {
        delete raytracer;
        throw;
    }
    return PushHandle(vm, raytracer, ObjectTypeRaytracer);
}

SQInteger DeleteSelf(const ScriptArgs&, nRaytracer&)
{
    // Only logs. The raytracer stays alive, because the engine holds it.
    nLogHolder::Get() << "[*] RaytracerDeleteSelf() is now obsolete, you can remove this call.\n";
    return 0;
}

// Each setter changes a copy of the settings and hands it back whole.
template <typename Change> SQInteger ChangeSettings(nRaytracer& raytracer, Change change)
{
    nRaytracerSettings settings = raytracer.GetSettings();
    change(settings);
    raytracer.SetSettings(settings);
    return 0;
}

SQInteger SetAntialias(const ScriptArgs& args, nRaytracer& raytracer)
{
    float threshold = 0.0f;
    // The threshold at 5 is checked first and must pass NotNegative; if it fails, none of the four
    // antialias fields change. Arguments: 3 is the switch, 4 the grid, 5 the threshold and 6 the
    // jitter, for example (true, 3, 0.1, false).
    if (!GetFloatArg(args, 5, NotNegative, threshold))
        return 0;
    return ChangeSettings(raytracer,
                          [&](nRaytracerSettings& settings)
                          {
                              settings.antialias = args.GetBool(3);
                              settings.antialiasGrid = args.GetInt(4);
                              settings.antialiasThreshold = threshold;
                              settings.antialiasJitter = args.GetBool(6);
                          });
}

SQInteger SetGlobalIllum(const ScriptArgs& args, nRaytracer& raytracer)
{
    return ChangeSettings(raytracer,
                          [&](nRaytracerSettings& settings)
                          {
                              // Arguments 3 to 5 give the switch, the sample set side count and
                              // the depth. All three are written in one SetSettings.
                              settings.globalIllumination = args.GetBool(3);
                              settings.sampleSetSideCount = args.GetInt(4);
                              settings.globalIlluminationDepth = args.GetInt(5);
                          });
}

SQInteger SetInterlace(const ScriptArgs& args, nRaytracer& raytracer)
{
    return ChangeSettings(raytracer,
                          [&](nRaytracerSettings& settings)
                          {
                              settings.interlaced = args.GetBool(3);
                              settings.firstFieldFlag = args.GetBool(4);
                          });
}

SQInteger SetScene(const ScriptArgs& args, nRaytracer& raytracer)
{
    auto* scene = GetObjectArg<nScene>(args.GetVM(), 3, ObjectTypeScene);
    if (!scene)
        return SQ_ERROR;
    // Answers SetScene's bool. A missing scene handle is an error rather than false.
    return args.PushBool(raytracer.SetScene(scene));
}

// A frame that leaves the picture empty (the first field of an interlaced sequence) writes no file
// and answers false.
SQInteger Trace(const ScriptArgs& args, nRaytracer& raytracer)
{
    nPicture picture;
    // The ints at 4 and 5 go to Trace unchanged. The && order means SaveTGA runs only when Trace
    // succeeded and the picture holds pixels.
    const bool traced = raytracer.Trace(picture, args.GetInt(4), args.GetInt(5)) && picture.HasPixels();
    return args.PushBool(traced && nPicture::SaveTGA(picture, args.GetString(3)));
}

// RaytracerStartInterlacedSequence calls the member directly with no arguments. In the masks, i
// stands for an integer.
const nNativeEntry RaytracerNatives[] = {
    {"EngineNewRaytracer", NewRaytracer, ".x"},
    {"RaytracerDeleteSelf", Native<DeleteSelf>, ".x"},
    {"RaytracerSetAntialias", Native<SetAntialias>, ".xbinb"},
    {"RaytracerSetGlobalIllum", Native<SetGlobalIllum>, ".xbii"},
    {"RaytracerSetInterlace", Native<SetInterlace>, ".xbb"},
    {"RaytracerStartInterlacedSequence", Native<CallOf<&nRaytracer::StartInterlacedSequence>>, ".x"},
    {"RaytracerSetScene", Native<SetScene>, ".xx"},
    {"RaytracerTrace", Native<Trace>, ".xsii"},
};
} // namespace

void RegisterRaytracerApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, RaytracerNatives);
}
