/*
 * Exposes the renderer to scripts: its registry, frame clearing, fog, aspect ratio, viewport, view
 * camera, output target, debug drawing of crosses, lines and triangles, and text in raster fonts.
 * Natives take the renderer as their second parameter through the nHandleArg specialisation and
 * read further arguments from index 3 on. A bad handle or Vector is an error, while a number
 * rejected by GetFloatArgs skips the call. Viewport fractions are scaled to pixels of the output
 * size through ScaleToPixels. Calls kept only for old scripts log a line and do nothing else.
 */
#include "api/ItemApi.h"
#include "api/MetafileApi.h"
#include "api/ScriptApiGroups.h"
#include "core/base/nLog.h"
#include "core/math/nUV.h"
#include "core/math/nVector.h"
#include "core/nml/nMetaTag.h"
#include "core/picture/nPicture.h"
#include "engine/items/nMCamera.h"
#include "geometry/nTexture.h"
#include "render/nRasterFont.h"
#include "render/nRenderer.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/binding/nRunNotice.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/classes/ScriptUV.h"
#include "script/classes/ScriptVector.h"
#include "script/nObjectType.h"

#include <algorithm>
#include <cmath>

// Reads a renderer from an ObjectTypeRenderer handle for the natives that take nRenderer&.
template <> struct nHandleArg<nRenderer>
{
    static nRenderer* Get(HSQUIRRELVM vm, SQInteger index)
    {
        return GetObjectArg<nRenderer>(vm, index, ObjectTypeRenderer);
    }
};

namespace
{
SQInteger RegistrySetKey(const ScriptArgs& args, nRenderer& renderer)
{
    // The mask .xs. gives a string key at 3 and a value of any type at 4. Both go into the
    // renderer's registry.
    SetRegistryKeyFromArgs(args, renderer.GetRegistry());
    return 0;
}

// Unlike an item's registry, a missing key is an error.
SQInteger RegistryGetKey(const ScriptArgs& args, nRenderer& renderer)
{
    // Only the registry's root list is searched for the name at 3. A value that PushTagValue
    // cannot turn into a script value raises an error instead of answering null.
    const nMetaTag* tag = MetaFindTagInList(&renderer.GetRegistry().GetRoots(), args.GetString(3), false);
    if (!tag)
        return sq_throwerror(args.GetVM(), "Registry key does not exists");
    return PushTagValue(args, tag->GetValue())
               ? 1
               : sq_throwerror(args.GetVM(), "Cannot return this key variant");
}

SQInteger ClearFrame(const ScriptArgs& args, nRenderer& renderer)
{
    float colour[3];
    // Red, green and blue come from arguments 3 to 5. The remaining ClearFrame arguments are fixed
    // here.
    if (GetFloatArgs(args, 3, 3, AnyFinite, colour))
        renderer.ClearFrame(colour[0], colour[1], colour[2], 1.0f, 0.0f, 0xFFFFFFFFu);
    return 0;
}

SQInteger ResetStatistics(const ScriptArgs&, nRenderer& renderer)
{
    renderer.ResetStatistics();
    return 0;
}

SQInteger GetStatistics(const ScriptArgs& args, nRenderer& renderer)
{
    const nRenderer::Statistics statistics = renderer.GetStatistics();
    HSQUIRRELVM vm = args.GetVM();
    // The table gets three integer slots: renderable_drawn, list_drawn and triangle_drawn. With
    // the table at -3 below each key and value, sq_newslot pops the pair into it, so the table is
    // back on top when 1 returns it.
    sq_newtable(vm);
    const std::pair<const char*, uint32_t> slots[] = {{"renderable_drawn", statistics.objectsDrawn},
                                                      {"list_drawn", statistics.listsDrawn},
                                                      {"triangle_drawn", statistics.trianglesDrawn}};
    for (const auto& [name, value] : slots)
    {
        sq_pushstring(vm, name, -1);
        sq_pushinteger(vm, SQInteger(value));
        sq_newslot(vm, -3, SQFalse);
    }
    return 1;
}

SQInteger SetFog(const ScriptArgs& args, nRenderer& renderer)
{
    nVector colour;
    // The colour Vector at 4 is required, and a wrong type is an error. A non-finite colour, or a
    // near or far below zero, skips the call. The distances are read and checked even when the
    // switch at 3 turns fog off.
    if (!GetVectorArg(args.GetVM(), 4, colour))
        return SQ_ERROR;
    const nColor fogColour(colour.x, colour.y, colour.z, colour.w);
    float nearAndFar[2];
    if (IsFiniteVector(args, colour) && GetFloatArgs(args, 5, 2, NotNegative, nearAndFar))
        renderer.SetFog(args.GetBool(3), &fogColour, nearAndFar[0], nearAndFar[1]);
    return 0;
}

SQInteger SetGlobalAspectRatio(const ScriptArgs& args, nRenderer& renderer)
{
    // The previous ratio is read before any change and always answered, so a script can restore
    // it. A rejected ratio changes nothing but still answers the old one. Example: at 1.5, setting
    // 2.0 answers 1.5 and leaves the ratio at 2.0.
    const float previous = renderer.GetGlobalAspectRatio();
    float ratio = 0.0f;
    if (GetFloatArg(args, 3, AnyFinite, ratio))
        renderer.SetGlobalAspectRatio(ratio);
    return args.PushFloat(previous);
}

// A fraction times a size, truncated; NaN and what lies beyond int are kept in range rather than
// converted undefined.
int32_t ScaleToPixels(float fraction, uint32_t size)
{
    // Worked example: 0.5 of 1920 gives 960. The test is written as !(pixels > min) so that NaN,
    // which fails every comparison, lands here and gives 0. Minus infinity and any value at or
    // below -2^31 give INT32_MIN.
    const double pixels = double(fraction) * double(size);
    if (!(pixels > -2147483648.0))
        return pixels > 0.0 ? INT32_MAX : (std::isnan(pixels) ? 0 : INT32_MIN);
    // A value at or above 2^31 - 1, plus infinity included, gives INT32_MAX. The rest truncate
    // toward zero, so 0.25 of 3 gives 0.
    return pixels < 2147483647.0 ? int32_t(pixels) : INT32_MAX;
}

// A viewport without width or height draws nothing; a negative size would make the device keep the
// viewport it had and the passes after the scene read outside the picture, so it is taken as none.
// Frame loops set the viewport every frame: the line is said once a run.
SQInteger SetViewport(const ScriptArgs& args, nRenderer& renderer)
{
    uint32_t width = 0, height = 0;
    // The fractions apply to the renderer's output size, read on every call: x, y, width and
    // height at 3 to 6. Example: (0.5, 0, 0.5, 1) on 1280 by 720 gives x 640, y 0, width 640 and
    // height 720.
    renderer.GetOutputSize(width, height);
    float fractions[4];
    if (!GetFloatArgs(args, 3, 4, AnyFinite, fractions))
        return 0;
    const int32_t pixelWidth = ScaleToPixels(fractions[2], width);
    const int32_t pixelHeight = ScaleToPixels(fractions[3], height);
    if (pixelWidth <= 0 || pixelHeight <= 0)
        LogOncePerRun(args.GetVM(),
                      "[!] RendererSetViewport: a viewport without width or height draws nothing.\n");
    // A negative width or height reaches the renderer as 0. x and y are passed unclamped.
    renderer.SetViewport(ScaleToPixels(fractions[0], width), ScaleToPixels(fractions[1], height),
                         std::max(pixelWidth, 0), std::max(pixelHeight, 0));
    return 0;
}

SQInteger GetViewport(const ScriptArgs& args, nRenderer& renderer)
{
    uint32_t width = 0, height = 0;
    renderer.GetOutputSize(width, height);
    // Built from the output size alone, so x and y are always 0 and the size is the whole output,
    // whatever viewport was set.
    return PushVector(args.GetVM(), nVector(0.0f, 0.0f, float(width), float(height)))
               ? 1
               : sq_throwerror(args.GetVM(), "Failed to create Vector instance.");
}

SQInteger SetViewItemAndApplyView(const ScriptArgs& args, nRenderer& renderer)
{
    nMItem* item = GetItemArg(args.GetVM(), 3);
    if (!item)
        return SQ_ERROR;
    // Any item handle is read, but only an item of kind camera is cast to nMCamera.
    if (item->GetKind() != ItemTypeCamera)
        return sq_throwerror(args.GetVM(), "Item is not a camera");
    nCamera& camera = static_cast<nMCamera*>(item)->GetCamera();
    // The same camera is passed as both view items, and ApplyView then applies it at once.
    renderer.SetViewItem(&camera, &camera);
    renderer.ApplyView();
    return 0;
}

// A handle on no texture renders to the window again.
SQInteger SetOutputTexture(const ScriptArgs& args, nRenderer& renderer)
{
    void* texture = nullptr;
    // With ObjectTypeTexture, a handle on no texture leaves texture null.
    if (!GetCObject(args.GetVM(), 3, texture, ObjectTypeTexture))
        return SQ_ERROR;
    renderer.SetOutputTexture(static_cast<nTexture*>(texture));
    return 0;
}

SQInteger GrabDisplayToPicture(const ScriptArgs& args, nRenderer& renderer)
{
    auto* picture = GetObjectArg<nPicture>(args.GetVM(), 3, ObjectTypePicture);
    if (!picture)
        return SQ_ERROR;
    renderer.GrabDisplayToPicture(picture);
    return 0;
}

// Reads count Vectors from index on into out; false after "Invalid instance type".
bool ReadVectors(HSQUIRRELVM vm, SQInteger index, uint32_t count, nVector* out)
{
    // Arguments are read from consecutive indices. The first failure stops the read and leaves the
    // later entries of out unwritten.
    for (uint32_t i = 0; i < count; ++i)
        if (!GetVectorArg(vm, index + SQInteger(i), out[i]))
            return false;
    return true;
}

SQInteger SetClippingPlane(const ScriptArgs& args, nRenderer& renderer)
{
    nVector plane[2];
    if (!ReadVectors(args.GetVM(), 3, 2, plane))
        return SQ_ERROR;
    // Both Vectors must be finite, or the clipping plane is left as it was.
    if (IsFiniteVector(args, plane[0]) && IsFiniteVector(args, plane[1]))
        renderer.SetClippingPlane(plane[0], plane[1]);
    return 0;
}

template <bool Coloured> SQInteger DrawCross(const ScriptArgs& args, nRenderer& renderer)
{
    nVector values[2];
    // The colour Vector follows the point at 4 only in the coloured variant. The second DrawCross
    // argument is fixed at 1.0.
    if (!ReadVectors(args.GetVM(), 3, Coloured ? 2 : 1, values))
        return SQ_ERROR;
    renderer.DrawCross(values[0], 1.0f, Coloured ? &values[1] : nullptr);
    return 0;
}

template <bool Coloured> SQInteger DrawLine(const ScriptArgs& args, nRenderer& renderer)
{
    nVector values[3];
    // Two endpoints at 3 and 4, then a colour at 5 in the coloured variant. The plain variant
    // passes no colour.
    if (!ReadVectors(args.GetVM(), 3, Coloured ? 3 : 2, values))
        return SQ_ERROR;
    renderer.DrawLine(values[0], values[1], Coloured ? &values[2] : nullptr);
    return 0;
}

// The registered masks of both triangle natives do not match what they were once documented to
// take, hence the warning, said once a run since frame loops call them; the values are read in
// mask order.
const char* const TriangleBindingWarning = "[*] Incorrect binding argument count.\n";

SQInteger DrawTriangle(const ScriptArgs& args, nRenderer& renderer)
{
    LogOncePerRun(args.GetVM(), TriangleBindingWarning);
    // Six Vectors at 3 to 8: the first three form the first DrawTriangle array and the next three
    // the second. The ints at 9 and 10 follow, with no UVs and no texture.
    nVector values[6];
    if (!ReadVectors(args.GetVM(), 3, 6, values))
        return SQ_ERROR;
    renderer.DrawTriangle(values, values + 3, nullptr, nullptr, args.GetInt(9), uint32_t(args.GetInt(10)));
    return 0;
}

// Positions at 3 to 5, the texture at 6 (a handle on none draws untextured), UVs at 7 to 9,
// colours at 10 to 12, then the blend mode and the render flags.
SQInteger DrawTriangleTextured(const ScriptArgs& args, nRenderer& renderer)
{
    LogOncePerRun(args.GetVM(), TriangleBindingWarning);
    HSQUIRRELVM vm = args.GetVM();
    nVector positions[3], colours[3];
    void* texture = nullptr;
    float uvs[6];
    if (!ReadVectors(vm, 3, 3, positions) || !GetCObject(vm, 6, texture, ObjectTypeTexture))
        return SQ_ERROR;
    // The three UVs are packed as u then v for each corner, so the UV at 8 fills uvs[2] and
    // uvs[3].
    for (uint32_t i = 0; i < 3; ++i)
    {
        nUV uv;
        if (!GetUVArg(vm, 7 + SQInteger(i), uv))
            return SQ_ERROR;
        uvs[i * 2] = uv.u;
        uvs[i * 2 + 1] = uv.v;
    }
    if (!ReadVectors(vm, 10, 3, colours))
        return SQ_ERROR;
    renderer.DrawTriangle(positions, colours, uvs, static_cast<nTexture*>(texture), args.GetInt(13),
                          uint32_t(args.GetInt(14)));
    return 0;
}

// The handle owns the font; the renderer only borrows it for the length of each call.
SQInteger LoadWriterFont(const ScriptArgs& args, nRenderer& renderer)
{
    // The two strings at 3 and 4 go to LoadRasterFont as they are. A failed load answers a handle
    // on no font.
    nRasterFont* font = renderer.LoadRasterFont(args.GetString(3), args.GetString(4));
    if (!font)
        return PushHandle(args.GetVM(), nullptr, ObjectTypeRasterFont);
    const SQInteger pushed = PushHandle(args.GetVM(), font, ObjectTypeRasterFont, true);
    // If the push fails, the handle never took the font, so the font is deleted here and SQ_ERROR
    // is returned.
    if (pushed == SQ_ERROR)
        delete font;
    return pushed;
}

// These natives are bound directly and take no renderer, so the font handle is the first argument,
// at 2. The metric is called with true.
template <float (nRasterFont::*Metric)(bool) const> SQInteger GetFontMetric(HSQUIRRELVM vm)
{
    auto* font = GetObjectArg<nRasterFont>(vm, 2, ObjectTypeRasterFont);
    return font ? ScriptArgs(vm).PushFloat((font->*Metric)(true)) : SQ_ERROR;
}

SQInteger GetLineHeight(HSQUIRRELVM vm)
{
    return GetFontMetric<&nRasterFont::GetLineHeight>(vm);
}

SQInteger GetBaseline(HSQUIRRELVM vm)
{
    return GetFontMetric<&nRasterFont::GetBaseline>(vm);
}

// Flag false places the text in pixels with the window's aspect corrected; true takes the position
// as already normalised to 0..1.
SQInteger Write(const ScriptArgs& args, nRenderer& renderer)
{
    HSQUIRRELVM vm = args.GetVM();
    // Arguments: font at 3, text at 4, x, y and size at 5 to 7, the normalised flag at 8, an
    // integer at 9 passed last, and the colour Vector at 10. The font and colour are read first,
    // so a bad one is an error, while rejected numbers return 0 with nothing written.
    auto* font = GetObjectArg<nRasterFont>(vm, 3, ObjectTypeRasterFont);
    if (!font)
        return SQ_ERROR;
    nVector colour;
    if (!GetVectorArg(vm, 10, colour))
        return SQ_ERROR;
    const nColor textColour(colour.x, colour.y, colour.z, colour.w);
    float place[3];
    if (!GetFloatArgs(args, 5, 3, AnyFinite, place))
        return 0;
    auto [x, y, size] = place;
    const bool normalised = args.GetBool(8);
    // The two flags always carry opposite values, so exactly one of them is set on any call.
    renderer.Write(font, args.GetString(4), x, y, nTextFlags{!normalised, normalised}, size, &textColour,
                   args.GetInt(9));
    return 0;
}

// Shared by every obsolete control call: the setters return nothing and the getters answer false.
constexpr char ObsoleteLine[] = "[*] Obsolete function, please use the renderer registry.\n";

SQInteger SetObsolete(const ScriptArgs&, nRenderer&)
{
    nLogHolder::Get() << ObsoleteLine;
    return 0;
}

SQInteger GetObsolete(const ScriptArgs& args, nRenderer&)
{
    nLogHolder::Get() << ObsoleteLine;
    return args.PushBool(false);
}

// Natives bound through CallOf, AnswerFloatOf and SetBoolOf call one renderer member directly. The
// control flag and word natives still accept their old arguments but only log ObsoleteLine.
const nNativeEntry RendererNatives[] = {
    {"RendererRegistrySetKey", Native<RegistrySetKey>, ".xs."},
    {"RendererRegistryGetKey", Native<RegistryGetKey>, ".xs"},
    {"RendererClearFrame", Native<ClearFrame>, ".xnnn"},
    {"RendererRenderQueue", Native<CallOf<&nRenderer::RenderQueue>>, ".x"},
    {"RendererRenderQueueReset", Native<CallOf<&nRenderer::ResetRenderQueue>>, ".x"},
    {"RendererResetStatistics", Native<ResetStatistics>, ".x"},
    {"RendererGetStatistics", Native<GetStatistics>, ".x"},
    {"RendererSetFog", Native<SetFog>, ".xbxnn"},
    {"RendererGetFogNear", Native<AnswerFloatOf<&nRenderer::GetFogNear>>, ".x"},
    {"RendererGetFogFar", Native<AnswerFloatOf<&nRenderer::GetFogFar>>, ".x"},
    {"RendererGetGlobalAspectRatio", Native<AnswerFloatOf<&nRenderer::GetGlobalAspectRatio>>, ".x"},
    {"RendererSetGlobalAspectRatio", Native<SetGlobalAspectRatio>, ".xn"},
    {"RendererSetViewport", Native<SetViewport>, ".xnnnn"},
    {"RendererGetViewport", Native<GetViewport>, ".x"},
    {"RendererSetViewItemAndApplyView", Native<SetViewItemAndApplyView>, ".xx"},
    {"RendererSetOutputTexture", Native<SetOutputTexture>, ".xx"},
    {"RendererGrabDisplayToPicture", Native<GrabDisplayToPicture>, ".xx"},
    {"RendererSetClippingPlane", Native<SetClippingPlane>, ".xxx"},
    {"RendererClearClippingPlane", Native<CallOf<&nRenderer::ClearClippingPlane>>, ".x"},
    {"RendererDrawCross", Native<DrawCross<false>>, ".xx"},
    {"RendererDrawCrossColored", Native<DrawCross<true>>, ".xxx"},
    {"RendererDrawLine", Native<DrawLine<false>>, ".xxx"},
    {"RendererDrawLineColored", Native<DrawLine<true>>, ".xxxx"},
    {"RendererDrawTriangle", Native<DrawTriangle>, ".xxxxxxxii"},
    {"RendererDrawTriangleTextured", Native<DrawTriangleTextured>, ".xxxxxxxxxxxii"},
    {"RendererLoadWriterFont", Native<LoadWriterFont>, ".xss"},
    {"WriterFontGetLineHeight", GetLineHeight, ".x"},
    {"WriterFontGetBaseline", GetBaseline, ".x"},
    {"RendererWrite", Native<Write>, ".xxsnnnbix"},
    {"RendererSetCleanResourceOnSetup", Native<SetBoolOf<&nRenderer::SetCleanResourceOnSetup>>, ".xb"},
    {"RendererSetControlFlag", Native<SetObsolete>, ".xib"},
    {"RendererSetControlWord", Native<SetObsolete>, ".xib"},
    {"RendererGetControlFlag", Native<GetObsolete>, ".xi"},
    {"RendererGetControlWord", Native<GetObsolete>, ".xi"},
    {"RendererSetSystemWord", Native<SetObsolete>, ".xib"},
    {"RendererGetSystemWord", Native<GetObsolete>, ".xi"},
};

// The Render* switches live in the renderer's registry now; their constants stay 0.
const nIntegerConstantEntry RendererConstants[] = {
    {"MaterialBlendNone", nRenderer::BlendOpaque},
    {"MaterialBlendAlpha", nRenderer::BlendAlpha},
    {"MaterialBlendAdd", nRenderer::BlendAdditive},
    {"MaterialRenderDefault", int32_t(nRenderer::ShapeRenderFlags)},
    {"MaterialRenderDoubleSided", 16},
    {"MaterialRenderNoZWrite", 512},
    {"MaterialRenderNoZTest", 1024},
    {"RenderVSync", 0},
    {"RenderMotionBlur", 0},
    {"RenderShadowMapping", 0},
    {"RenderBloom", 0},
    {"RenderDepthOfField", 0},
    {"WriterAlignLeft", 0},
    {"WriterAlignMiddle", 1},
    {"WriterAlignRight", 2},
};
} // namespace

void RegisterRendererApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, RendererNatives);
    RegisterIntegerConstants(vm, RendererConstants);
}
