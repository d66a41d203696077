/*
 * Binds Squirrel natives that act on a geometry handle, or on an item for the isosurface, to read
 * its name, bounds and materials, toggle its hidden flag, split it for the renderer's batch size
 * and hand it to the renderer. Each native reads its geometry from stack slot 2 and answers
 * SQ_ERROR when that read gives null. It answers 1 when it pushed a result and 0 when it only
 * acted. The isosurface native reads every ball first and fits a box over the usable ones. It then
 * rebuilds the object's geometry in that box and sets it up on the renderer through the same
 * helper GeometrySetup uses.
 */
#include "api/GeometryTemplateApi.h"
#include "api/ScriptApiGroups.h"
#include "core/base/nLog.h"
#include "core/math/nMinMax.h"
#include "engine/Quenvar.h"
#include "engine/items/nMObject.h"
#include "engine/scene/nScene.h"
#include "geometry/nGeometry.h"
#include "geometry/nIsosurface.h"
#include "geometry/nMaterial.h"
#include "render/nRenderer.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/binding/nScriptValuePush.h"
#include "script/classes/ScriptVector.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"

#include <optional>
#include <vector>

namespace
{
// The grid the isosurface native samples along each axis of the balls' box.
constexpr uint32_t IsoSurfaceCells = 90;

// Slot 2 is the first argument after the environment slot, as the '.x' masks in the table show;
// every caller turns a null result into SQ_ERROR.
nGeometry* GeometryArg(HSQUIRRELVM vm)
{
    return GetObjectArg<nGeometry>(vm, 2, ObjectTypeGeometry);
}

// GeometryGetMaterial passes null here when no slot's name matches; a failed push becomes
// SQ_ERROR.
SQInteger PushMaterial(HSQUIRRELVM vm, nMaterial* material)
{
    return PushCObject(vm, material, ObjectTypeMaterial) ? 1 : SQ_ERROR;
}

SQInteger GeometryGetName(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    return ScriptArgs(vm).PushString(geometry->GetNameText());
}

SQInteger GeometrySetHidden(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    // Only the hidden bit is set or cleared; every other flag keeps its value.
    if (ScriptArgs(vm).GetBool(3))
        geometry->flags |= nGeometry::FlagHidden;
    else
        geometry->flags &= ~uint32_t(nGeometry::FlagHidden);
    return 0;
}

nRenderer* RendererOf(const nGeometry& geometry)
{
    // A geometry with no engine has no renderer, and each caller then skips its renderer work.
    return geometry.engine ? geometry.engine->GetRenderer() : nullptr;
}

SQInteger GeometryOptimize(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    nRenderer* renderer = RendererOf(*geometry);
    // A null renderer gives a batch of 0, which skips the optimization entirely.
    const uint32_t batch = renderer ? renderer->GetMaxBatchVertexCount() : 0;
    // The geometry is split only past four times the batch: with a batch of 1000, 4000 polygons
    // stay as they are and 4001 are optimized. Widening to 64 bits keeps batch * 4 from
    // overflowing for a batch near the uint32_t limit.
    if (batch && uint64_t(geometry->polygons.GetCount()) > uint64_t(batch) * 4)
        geometry->Optimize(batch);
    return 0;
}

// A render object from the renderer replaces the geometry's; none leaves it as it was.
void SetupOnRenderer(nGeometry& geometry)
{
    if (nRenderer* renderer = RendererOf(geometry))
        if (nRenderGeometry* data = renderer->SetupGeometry(&geometry))
            geometry.renderData = data;
}

SQInteger GeometrySetup(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    SetupOnRenderer(*geometry);
    return 0;
}

// Reads count balls from the two arrays at 4 and 5 before anything changes: "Invalid instance
// type" for a position that is no Vector, an error for a radius that is no number.
bool ReadBalls(HSQUIRRELVM vm, SQInteger count, std::vector<nVector>& centres, std::vector<float>& radii)
{
    // Both vectors hold exactly count entries, so entries beyond count in longer script arrays are
    // never read.
    centres.resize(size_t(count));
    radii.resize(size_t(count));
    // Every exit and every step restores the stack to this height, so values left by sq_get never
    // pile up across iterations.
    const SQInteger top = sq_gettop(vm);
    for (SQInteger i = 0; i < count; ++i)
    {
        sq_pushinteger(vm, i);
        // Index i of the positions array at slot 4; a failed lookup and a failed conversion both
        // end the read with the stack restored.
        if (SQ_FAILED(sq_get(vm, 4)) || !GetVectorArg(vm, -1, centres[size_t(i)]))
        {
            sq_settop(vm, top);
            return false;
        }
        sq_settop(vm, top);
        sq_pushinteger(vm, i);
        SQFloat radius = 0.0f;
        // Integers are accepted as well as floats, so a radius given as 2 reads as 2.0.
        const bool number = SQ_SUCCEEDED(sq_get(vm, 5)) &&
                            (sq_gettype(vm, -1) == OT_FLOAT || sq_gettype(vm, -1) == OT_INTEGER) &&
                            SQ_SUCCEEDED(sq_getfloat(vm, -1, &radius));
        sq_settop(vm, top);
        if (!number)
        {
            // The error is raised after the stack is restored, so the caller can return SQ_ERROR
            // directly.
            sq_throwerror(vm, "A radius is not a number");
            return false;
        }
        radii[size_t(i)] = radius;
    }
    return true;
}

SQInteger GeometryComputeIsoSurface(HSQUIRRELVM vm)
{
    auto* item = GetObjectArg<nMItem>(vm, 2, ObjectTypeItem);
    if (!item)
        return SQ_ERROR;
    const SQInteger count = ScriptArgs(vm).GetInt(3);
    // A count below one, or an item that is not an object, does nothing and leaves any existing
    // surface in place.
    if (count < 1 || item->GetKind() != ItemTypeObject)
        return 0;
    // Short arrays are logged, not raised as script errors: a count of 5 with 4 positions logs and
    // leaves the geometry untouched.
    if (sq_getsize(vm, 4) < count || sq_getsize(vm, 5) < count)
    {
        nLogHolder::Get()
            << nString::Format(
                   "[!] Cannot compute an isosurface of %d balls from %d positions and %d radii.\n",
                   int(count), int(sq_getsize(vm, 4)), int(sq_getsize(vm, 5)))
                   .GetText();
        return 0;
    }
    std::vector<nVector> centres;
    std::vector<float> radii;
    // Every ball is read before the geometry is touched, so one bad entry leaves the previous
    // surface intact.
    if (!ReadBalls(vm, count, centres, radii))
        return SQ_ERROR;
    // A script that builds the surface of one object again every frame hears its set-up lines (the
    // warning, the geometry's normals, the renderer's set-up) the first time only; errors still show.
    nObject& object = static_cast<nMObject*>(item)->GetObject();
    std::optional<nLogErrorsOnly> repeated;
    // HasIsoSurface becomes true once MarkIsoSurfaceBuilt has run for this object, so the filter
    // holds from the second build on and is released when the native returns.
    if (object.HasIsoSurface())
        repeated.emplace();
    nLogHolder::Get() << "[*] Incorrect binding argument count.\n";

    // Balls that add nothing to the field do not widen the box either.
    nMinMax box(nVector(1e7f, 1e7f, 1e7f), nVector(-1e7f, -1e7f, -1e7f));
    for (size_t i = 0; i < centres.size(); ++i)
    {
        const nVector& centre = centres[i];
        const float radius = radii[i];
        if (!nIsosurface::IsUsableBall(centre, radius))
            continue;
        // Each usable ball widens the box by its enclosing cube: centre (1, 0, 0) with radius 2
        // spans x from -1 to 3.
        box.min = box.min.Min(nVector(centre.x - radius, centre.y - radius, centre.z - radius));
        box.max = box.max.Max(nVector(centre.x + radius, centre.y + radius, centre.z + radius));
    }

    // An object without a geometry gets one made for the engine of the item's scene (null without
    // a scene) and attached, so the next build reuses it.
    nGeometry* geometry = object.GetGeometry();
    if (!geometry)
    {
        geometry = new nGeometry(item->GetScene() ? item->GetScene()->GetEngine() : nullptr);
        if (!geometry)
        {
            nLogHolder::Get() << "[!] Geometry allocation error.\n";
            return 0;
        }
        object.SetGeometry(geometry);
    }
    nIsosurface isosurface;
    // The box is sampled on a 90 by 90 by 90 grid whatever its size, so a wider spread of balls
    // gives coarser cells.
    isosurface.SetVolume(box.min, box.max, IsoSurfaceCells, IsoSurfaceCells, IsoSurfaceCells);
    // All count balls are passed, including those the box skipped as unusable.
    isosurface.BuildGeometry(*geometry, uint32_t(count), centres.data(), radii.data());
    // The single material is marked for smoothing only when the allocation succeeds and slot 0
    // holds a material.
    if (geometry->AllocateMaterials(1, true))
        if (nMaterial* material = geometry->GetMaterial(0))
            material->renderFlags |= MaterialSmoothing;
    geometry->Check();
    SetupOnRenderer(*geometry);
    // Marking the object last makes every later build of it take the quieter logging path above.
    object.MarkIsoSurfaceBuilt();
    return 0;
}

SQInteger GeometryGetMinMax(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    return PushMinMax(vm, geometry->box) ? 1 : SQ_ERROR;
}

SQInteger GeometryGetMaterialList(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    // The result array is pushed first and each material appended to it at -2, in slot order; a
    // geometry without materials yields an empty array.
    sq_newarray(vm, 0);
    for (uint32_t slot = 0; slot < geometry->materials.GetCount(); ++slot)
    {
        if (!PushCObject(vm, geometry->materials.At(slot)->Get(), ObjectTypeMaterial))
            return SQ_ERROR;
        sq_arrayappend(vm, -2);
    }
    return 1;
}

SQInteger GeometryGetMaterialCount(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    return ScriptArgs(vm).PushInt(int32_t(geometry->materials.GetCount()));
}

SQInteger GeometryGetMaterial(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    const char* name = ScriptArgs(vm).GetString(3);
    // The first slot whose material has this name wins, and slots holding no material are passed
    // over.
    for (uint32_t slot = 0; slot < geometry->materials.GetCount(); ++slot)
        if (nMaterial* material = geometry->materials.At(slot)->Get(); material && material->name == name)
            return PushMaterial(vm, material);
    return PushMaterial(vm, nullptr);
}

// An index out of range gives slot 0, as the geometry's own lookup does.
SQInteger GeometryGetMaterialFromIndex(HSQUIRRELVM vm)
{
    nGeometry* geometry = GeometryArg(vm);
    if (!geometry)
        return SQ_ERROR;
    // The script integer is cast to uint32_t, so -1 becomes 4294967295 and lands out of range, on
    // slot 0.
    return PushMaterial(vm, geometry->GetMaterial(uint32_t(ScriptArgs(vm).GetInt(3))));
}

// Masks are Squirrel typemasks: '.' for the environment slot, then 'x' instance, 'i' integer, 'a'
// array, 'b' bool, 's' string; the isosurface takes item, count, positions and radii.
const nNativeEntry GeometryNatives[] = {
    {"GeometryGetName", GeometryGetName, ".x"},
    {"GeometrySetHidden", GeometrySetHidden, ".xb"},
    {"GeometryOptimize", GeometryOptimize, ".x"},
    {"GeometryComputeIsoSurface", GeometryComputeIsoSurface, ".xiaa"},
    {"GeometrySetup", GeometrySetup, ".x"},
    {"GeometryGetMinMax", GeometryGetMinMax, ".x"},
    {"GeometryGetMaterialList", GeometryGetMaterialList, ".x"},
    {"GeometryGetMaterialCount", GeometryGetMaterialCount, ".x"},
    {"GeometryGetMaterial", GeometryGetMaterial, ".xs"},
    {"GeometryGetMaterialFromIndex", GeometryGetMaterialFromIndex, ".xi"},
};
} // namespace

void RegisterGeometryApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, GeometryNatives);
    RegisterGeometryTemplateMethods(vm);
}
