/*
 * Lets scripts make, load and save pictures and draw on them: fills, lines, pixels, text,
 * convolution, resizing and blits between pictures. Each wrapped native receives the picture
 * resolved from argument 2. Rectangles and colours arrive as script instances read by GetRectArg
 * and GetVectorArg, and float coordinates and colours are checked finite before any drawing call.
 * Sizes pass through ReadPictureSize, and kernels pass a size cap and ReadKernel. Blits go through
 * BlitInMode, which logs once per run for modes that draw nothing.
 */
#include "api/PictureApi.h"

#include "api/ScriptApiGroups.h"
#include "core/base/nLog.h"
#include "core/math/nRect.h"
#include "core/math/nVector.h"
#include "core/picture/nPicture.h"
#include "core/picture/nPictureBlit.h"
#include "platform/nstring/nString.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/binding/nRunNotice.h"
#include "script/binding/nScriptValuePush.h"
#include "script/classes/ScriptVector.h"
#include "script/nObjectType.h"
#include "script/SquirrelObject.h"
#include "ui/nFontSystem.h"
#include "ui/nTextAttributesScript.h"
#include "ui/nTextLayout.h"

#include <algorithm>
#include <vector>


template <> struct nHandleArg<nPicture>
{
    static nPicture* Get(HSQUIRRELVM vm, SQInteger index)
    {
        return GetObjectArg<nPicture>(vm, index, ObjectTypePicture);
    }
};

// Sides are compared as floats, so any script integer fits without overflow. The negated test also
// refuses NaN. With the strict bound of Limit, a side of MaxScriptPictureSide passes and one more
// is refused, while 0 fails the lower bound. The casts below then truncate.
bool ReadPictureSize(const char* native, float width, float height, uint32_t& outWidth, uint32_t& outHeight)
{
    constexpr float Limit = float(MaxScriptPictureSide) + 1.0f;
    if (!(width >= 1.0f && width < Limit && height >= 1.0f && height < Limit))
    {
        nLogHolder::Get() << nString::Format(
                                 "[*] %s: a picture of %gx%g pixels is refused; each side must be "
                                 "from 1 to %d.\n",
                                 native, double(width), double(height), MaxScriptPictureSide)
                                 .GetText();
        return false;
    }
    outWidth = uint32_t(width);
    outHeight = uint32_t(height);
    return true;
}

// Throws the error itself, so callers only need to return SQ_ERROR.
bool ReadRectArg(HSQUIRRELVM vm, SQInteger index, nRect& rect)
{
    if (GetRectArg(vm, index, rect))
        return true;
    sq_throwerror(vm, "Invalid instance type");
    return false;
}

// The reference is added before the push. If the push fails, that same reference is given back.
SQInteger PushOwnedPicture(HSQUIRRELVM vm, nPicture* picture)
{
    picture->AddRef();
    if (PushHandle(vm, picture, ObjectTypePicture, true) == SQ_ERROR)
    {
        picture->Release();
        return SQ_ERROR;
    }
    return 1;
}

namespace
{
// Picture blend modes of the script API; the picture blit carries out 0, 1 and 8 and draws nothing
// for the others.
const nIntegerConstantEntry PictureConstants[] = {
    {"BlendReplace", PictureBlitCopy},
    {"BlendAdd", 2},
    {"BlendCompose", PictureBlitOver},
    {"BlendMultiply", 3},
    {"BlendMultiply2x", 4},
    {"BlendAlphaAdd", 5},
    {"BlendAlphaMultiply", 6},
    {"BlendAlphaMultiply2x", 7},
    {"RgbToAlpha", PictureBlitAlphaFromColour},
};

// 32 × 32, the largest kernel that the log message names.
constexpr int32_t MaxKernelEntries = 1024;

SQInteger New(HSQUIRRELVM vm)
{
    auto* picture = new nPicture();
    return PushOwnedPicture(vm, picture);
}

SQInteger Alloc(const ScriptArgs& args, nPicture& picture)
{
    uint32_t width = 0, height = 0;
    // Both natives that take a size share ReadPictureSize, so the integers are passed to it as
    // floats. A refused size pushes false without allocating.
    if (!ReadPictureSize("PictureAlloc", float(args.GetInt(3)), float(args.GetInt(4)), width, height))
        return args.PushBool(false);
    return args.PushBool(picture.Allocate(width, height, PixelFormatBGRA8));
}

SQInteger LoadContent(const ScriptArgs& args, nPicture& picture)
{
    return args.PushBool(nPicture::Load(picture, args.GetString(3)));
}

SQInteger SaveTGA(const ScriptArgs& args, nPicture& picture)
{
    return args.PushBool(nPicture::SaveTGA(picture, args.GetString(3)));
}

SQInteger GetRect(const ScriptArgs& args, nPicture& picture)
{
    // The rectangle starts at the origin and spans the whole picture.
    const nRect rect{0, 0, int32_t(picture.GetWidth()), int32_t(picture.GetHeight())};
    return PushRect(args.GetVM(), rect) ? 1 : SQ_ERROR;
}

// Fill and blit clip the rectangle to the picture.
SQInteger Fill(const ScriptArgs& args, nPicture& picture)
{
    nVector colour;
    if (!GetVectorArg(args.GetVM(), 3, colour))
        return SQ_ERROR;
    // A colour that is not finite fills nothing, and the native still returns without error.
    if (IsFiniteVector(args, colour))
        picture.Fill(colour.x, colour.y, colour.z, colour.w);
    return 0;
}

SQInteger FillRect(const ScriptArgs& args, nPicture& picture)
{
    nVector colour;
    nRect rect;
    if (!GetVectorArg(args.GetVM(), 3, colour) || !ReadRectArg(args.GetVM(), 4, rect))
        return SQ_ERROR;
    if (IsFiniteVector(args, colour))
        picture.Fill(colour.x, colour.y, colour.z, colour.w, &rect);
    return 0;
}

// The kernel's integers in row order; false after a "[!]" line when the array is shorter than the
// kernel or holds something else than numbers.
bool ReadKernel(HSQUIRRELVM vm, SQInteger index, int32_t entries, std::vector<int32_t>& kernel)
{
    // A longer array is accepted, and only its first entries values are read: a 3x3 kernel from a
    // 10-element array uses the first 9.
    const SQInteger length = sq_getsize(vm, index);
    if (length < entries)
    {
        nLogHolder::Get() << nString::Format("[!] Convolution kernel needs %d values, the array holds %d.\n",
                                             entries, int32_t(length))
                                 .GetText();
        return false;
    }
    kernel.resize(size_t(entries));
    const SQInteger top = sq_gettop(vm);
    for (int32_t i = 0; i < entries; ++i)
    {
        // sq_get replaces the pushed index with the element. settop then restores the stack
        // whether or not the get succeeded, so a failed entry leaves nothing behind.
        sq_pushinteger(vm, i);
        SQInteger value = 0;
        // Floats are accepted and converted to integers by sq_getinteger.
        const bool number = SQ_SUCCEEDED(sq_get(vm, index)) &&
                            (sq_gettype(vm, -1) == OT_INTEGER || sq_gettype(vm, -1) == OT_FLOAT) &&
                            SQ_SUCCEEDED(sq_getinteger(vm, -1, &value));
        sq_settop(vm, top);
        if (!number)
        {
            nLogHolder::Get()
                << nString::Format("[!] Convolution kernel value %d is not a number.\n", i).GetText();
            return false;
        }
        kernel[size_t(i)] = int32_t(value);
    }
    return true;
}

SQInteger ApplyConvolution(const ScriptArgs& args, nPicture& picture)
{
    const int32_t width = args.GetInt(3), height = args.GetInt(4);
    // Zero or negative sides are refused before the product is formed.
    if (width <= 0 || height <= 0)
    {
        nLogHolder::Get() << nString::Format("[!] Invalid kernel size (%dx%d).\n", width, height).GetText();
        return args.PushBool(false);
    }
    // The product is taken in 64 bits so huge sides cannot overflow. 32x32 = 1024 passes, while
    // 33x32 = 1056 is refused.
    if (int64_t(width) * height > MaxKernelEntries)
    {
        nLogHolder::Get() << nString::Format("[!] Convolution kernel too big (%dx%d), max 32x32.\n", width,
                                             height)
                                 .GetText();
        return args.PushBool(false);
    }
    std::vector<int32_t> kernel;
    if (!ReadKernel(args.GetVM(), 5, width * height, kernel))
        return args.PushBool(false);
    // The kernel holds width × height integers in row order.
    return args.PushBool(picture.ApplyConvolution(uint32_t(width), uint32_t(height), kernel.data()));
}

// The line stays inside (0, 0) to (width - 2, height - 2).
SQInteger Line(const ScriptArgs& args, nPicture& picture)
{
    // The colour is read first, so a wrong instance throws, while non-finite ends or a non-finite
    // colour only skip the drawing.
    nVector colour;
    if (!GetVectorArg(args.GetVM(), 7, colour))
        return SQ_ERROR;
    float ends[4];
    // Reads arguments 3 to 6 as the x, y pairs of the two ends.
    if (!GetFloatArgs(args, 3, 4, AnyFinite, ends) || !IsFiniteVector(args, colour))
        return 0;
    // For a 100x50 picture the clip runs from (0, 0) to (98, 48). A picture 2 or fewer pixels wide
    // gives right <= 0 and draws nothing.
    const int64_t right = int64_t(picture.GetWidth()) - 2, bottom = int64_t(picture.GetHeight()) - 2;
    if (right <= 0 || bottom < 0)
        return 0;
    const nRectF clip{0.0f, 0.0f, float(right), float(bottom)};
    picture.DrawLine(ends[0], ends[1], ends[2], ends[3], colour.x, colour.y, colour.z, colour.w, &clip);
    return 0;
}

// An unknown font name falls back on the default font inside the font system.
SQInteger TextRender(const ScriptArgs& args, nPicture& picture)
{
    HSQUIRRELVM vm = args.GetVM();
    nRect rect;
    if (!ReadRectArg(vm, 3, rect))
        return SQ_ERROR;
    nTextAttributes attributes;
    // Arguments: 3 is the rectangle, 4 the font name, 5 the text and 6 the attribute table.
    attributes.font = FontSystemGetFont(args.GetString(4));
    HSQOBJECT table;
    sq_getstackobj(vm, 6, &table);
    // Attributes the parser refuses end the call without drawing.
    if (!ParseTextAttributes(SquirrelObject(vm, table), attributes))
        return 0;
    // The text is clipped to the whole picture.
    const nRect whole{0, 0, int32_t(picture.GetWidth()), int32_t(picture.GetHeight())};
    RenderTextToPicture(picture, args.GetString(5), attributes, rect, whole);
    return 0;
}

SQInteger Resize(const ScriptArgs& args, nPicture& picture)
{
    uint32_t width = 0, height = 0;
    // A refused size leaves the picture unchanged.
    if (ReadPictureSize("PictureResize", float(args.GetInt(3)), float(args.GetInt(4)), width, height))
        picture.Resize(int32_t(width), int32_t(height));
    return 0;
}

// A pixel outside the picture is left alone.
SQInteger SetPixel(const ScriptArgs& args, nPicture& picture)
{
    nVector colour;
    if (!GetVectorArg(args.GetVM(), 5, colour))
        return SQ_ERROR;
    float place[2];
    // Coordinates come from arguments 3 and 4, and the colour from argument 5.
    if (GetFloatArgs(args, 3, 2, AnyFinite, place) && IsFiniteVector(args, colour))
        picture.SetPixel(place[0], place[1], colour.x, colour.y, colour.z, colour.w);
    return 0;
}

// The channels come back in memory order, blue first for the engine's colour format. A place that is
// not finite reads nothing: the answer is 0 in every channel.
SQInteger GetPixel(const ScriptArgs& args, nPicture& picture)
{
    // Sides are raised to at least 1, so an empty picture does not divide by zero. Positions are
    // normalised and clamped: on a 200-pixel-wide picture, x 50 samples at 0.25, and x -10 samples
    // at the edge, 0.
    const float width = float(std::max(picture.GetWidth(), 1u)),
                height = float(std::max(picture.GetHeight(), 1u));
    float place[2];
    float sample[4] = {};
    if (GetFloatArgs(args, 3, 2, AnyFinite, place))
        picture.SampleBilinear(std::clamp(place[0] / width, 0.0f, 1.0f),
                               std::clamp(place[1] / height, 0.0f, 1.0f), sample);
    // The four sampled floats go out as one Vector instance, and a failed push throws.
    return PushVector(args.GetVM(), nVector(sample[0], sample[1], sample[2], sample[3]))
               ? 1
               : sq_throwerror(args.GetVM(), "Failed to create Vector instance.");
}

// The blend modes between the copy and the alpha from colour have names but no operation: a script
// using one is told once a run, per mode, that it draws nothing.
void BlitInMode(HSQUIRRELVM vm, nPicture& source, nPicture& destination, const nRect* sourceRect,
                const nRect* destinationRect, int32_t mode)
{
    // Finds the mode's name in the table. Only modes 2 to 7 are logged, and only once per run for
    // each mode.
    for (const nIntegerConstantEntry& named : PictureConstants)
        if (named.value == mode && mode >= 2 && mode <= 7)
            LogOncePerRun(vm, nString::Format("[*] Blend mode %d (%s) of PictureBlit draws nothing.\n", int(mode),
                                              named.name)
                                  .GetText());
    // The blit is called for every mode, logged or not.
    PictureBlit(source, destination, sourceRect, destinationRect, uint32_t(mode));
}

SQInteger Blit(const ScriptArgs& args, nPicture& destination)
{
    auto* source = GetObjectArg<nPicture>(args.GetVM(), 3, ObjectTypePicture);
    if (!source)
        return SQ_ERROR;
    // The mode from argument 4 is passed on as it stands, and null rectangles blit the whole
    // source onto the whole destination.
    BlitInMode(args.GetVM(), *source, destination, nullptr, nullptr, args.GetInt(4));
    return 0;
}

SQInteger BlitRect(const ScriptArgs& args, nPicture& destination)
{
    HSQUIRRELVM vm = args.GetVM();
    auto* source = GetObjectArg<nPicture>(vm, 3, ObjectTypePicture);
    nRect from, to;
    // Argument 3 is the source picture, 4 and 5 are the source and destination rectangles, and the
    // mode is argument 6.
    if (!source || !ReadRectArg(vm, 4, from) || !ReadRectArg(vm, 5, to))
        return SQ_ERROR;
    BlitInMode(vm, *source, destination, &from, &to, args.GetInt(6));
    return 0;
}

// In these masks 'x' is an instance: a handle, Vector, rectangle or picture. 'n' is a number, and
// 'a' and 't' are an array and a table.
const nNativeEntry PictureNatives[] = {
    {"PictureNew", New, "."},
    {"PictureAlloc", Native<Alloc>, ".xii"},
    {"PictureLoadContent", Native<LoadContent>, ".xs"},
    {"PictureSaveTGA", Native<SaveTGA>, ".xs"},
    {"PictureGetRect", Native<GetRect>, ".x"},
    {"PictureFill", Native<Fill>, ".xx"},
    {"PictureFillRect", Native<FillRect>, ".xxx"},
    {"PictureApplyConvolution", Native<ApplyConvolution>, ".xiia"},
    {"PictureLine", Native<Line>, ".xnnnnx"},
    {"PictureTextRender", Native<TextRender>, ".xxsst"},
    {"PictureResize", Native<Resize>, ".xii"},
    {"PictureSetPixel", Native<SetPixel>, ".xnnx"},
    {"PictureGetPixel", Native<GetPixel>, ".xnn"},
    {"PictureBlit", Native<Blit>, ".xxi"},
    {"PictureBlitRect", Native<BlitRect>, ".xxxxi"},
};
} // namespace

void RegisterPictureApi(HSQUIRRELVM vm)
{
    // The blend constants are installed with the natives, so scripts can pass them to PictureBlit.
    RegisterNatives(vm, PictureNatives);
    RegisterIntegerConstants(vm, PictureConstants);
}
