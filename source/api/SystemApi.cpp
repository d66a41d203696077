#include "api/ScriptApiGroups.h"
#include "core/math/nRandom.h"
#include "platform/nPlatform.h"
#include "platform/nStopSignal.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeCall.h"

#include <algorithm>

namespace
{
// The tick count is 64-bit; scripts hold 32 bits of it, which wrap after about 59 hours.
SQInteger GetClock(HSQUIRRELVM vm)
{
    return ScriptArgs(vm).PushInt(static_cast<int32_t>(nPlatform::Get().GetClock()));
}

SQInteger GetClockFrequency(HSQUIRRELVM vm)
{
    return ScriptArgs(vm).PushInt(static_cast<int32_t>(nPlatform::Get().GetClockFrequency()));
}

SQInteger GetPlatform(HSQUIRRELVM vm)
{
    return ScriptArgs(vm).PushString(nPlatform::Get().GetName());
}

SQInteger GetLocale(HSQUIRRELVM vm)
{
    return ScriptArgs(vm).PushString("STUB");
}

SQInteger SeedRand(HSQUIRRELVM vm)
{
    int32_t seed = 0;
    if (GetIntegerArg(ScriptArgs(vm), 2, AnyInteger, seed))
        RandomSeed(static_cast<uint32_t>(seed));
    return 0;
}

// A negative range read as unsigned would give values beyond any integer a script holds; a range
// that is no number answers 0, as the range 0 does.
SQInteger Rand(HSQUIRRELVM vm)
{
    const ScriptArgs args(vm);
    int32_t range = 0;
    GetIntegerArg(args, 2, AnyInteger, range);
    return args.PushInt(range > 0 ? static_cast<int32_t>(RandomInt(static_cast<uint32_t>(range))) : 0);
}

const nNativeEntry SystemNatives[] = {
    {"SystemGetClock", GetClock, "."},
    {"SystemGetClockFrequency", GetClockFrequency, "."},
    {"SystemGetPlatform", GetPlatform, "."},
    {"SystemGetLocale", GetLocale, "."},
    {"SystemSleep", SleepNative, ".i"},
    {"SystemSeedRand", SeedRand, ".n"},
    {"SystemRand", Rand, ".n"},
};
} // namespace

// A time not above 0 only yields (a negative one would be read as some fifty days). A script that
// sleeps for hours still lets a stop request end the run: the sleep asks for one between slices.
SQInteger SleepNative(HSQUIRRELVM vm)
{
    constexpr int32_t SliceMilliseconds = 50;
    int32_t milliseconds = ScriptArgs(vm).GetInt(2);
    if (milliseconds <= 0)
        nPlatform::Get().Sleep(0);
    for (; milliseconds > 0 && !IsStopRequested(); milliseconds -= SliceMilliseconds)
        nPlatform::Get().Sleep(uint32_t(std::min(milliseconds, SliceMilliseconds)));
    return 0;
}

void RegisterSystemApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, SystemNatives);
}
