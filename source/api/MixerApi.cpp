/*
 * Exposes the engine's audio mixer to scripts. A script takes the mixer handle from the engine,
 * then starts sounds and streams and steers each channel by index: stop, pause, lock, gain, pitch,
 * panning and looping. Each native reads the mixer from argument 2. ChannelCall adds the channel
 * index from argument 3 and hands both to a lambda, while templates over member pointers cover the
 * calls with no further argument. Float setters pass their value through an nFloatRule before the
 * mixer sees it, and a Sound handle on nothing counts as "no sound". RegisterMixerApi installs the
 * natives and the loop, state and channel constants.
 */
#include "api/ScriptApiGroups.h"
#include "audio/nMixer.h"
#include "audio/nSound.h"
#include "engine/Quenvar.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nNativeCall.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"

// Channel indices go to the mixer unchecked: it refuses those outside 0..63 itself (false, state
// invalid), and scripts pass MixerChannelInvalid routinely.
namespace
{
// Pushed by MixerSoundStart for a null sound and exported under the same name, so scripts can test
// a start result against it.
constexpr int32_t MixerChannelInvalid = -1;
// About eight octaves up: far beyond any pitch meant to be heard, and below where the mixers stop
// following a pitch (the software mixer's step saturates, OpenAL holds its own limit).
constexpr nFloatRule PitchRule{0.0f, 255.0f};

// Argument 1 is the environment, so the mixer handle is always argument 2.
nMixer* MixerArg(HSQUIRRELVM vm)
{
    return GetObjectArg<nMixer>(vm, 2, ObjectTypeMixer);
}

// A Sound handle on nothing is a valid "no sound" here, not an error.
bool IsNullSoundHandle(HSQUIRRELVM vm, SQInteger index)
{
    // Fails quietly when the value is no handle instance at all, leaving GetObjectArg to report
    // the error afterwards.
    SQUserPointer record = nullptr;
    if (SQ_FAILED(sq_getinstanceup(vm, index, &record, nCObject::GetClassTag(), SQFalse)) || !record)
        return false;
    const auto* handle = static_cast<const nCObject*>(record);
    // Only a Sound handle with no object counts; a handle of another type answers false and is
    // then refused by GetObjectArg.
    return handle->GetType() == ObjectTypeSound && !handle->GetObject();
}

SQInteger PushInteger(HSQUIRRELVM vm, int32_t value)
{
    // Pushes one integer and tells the VM there is one result.
    sq_pushinteger(vm, value);
    return 1;
}

SQInteger PushBool(HSQUIRRELVM vm, bool value)
{
    sq_pushbool(vm, value ? SQTrue : SQFalse);
    return 1;
}

SQInteger EngineGetMixer(HSQUIRRELVM vm)
{
    // Argument 2 here is an engine handle, not a mixer handle.
    Quenvar* engine = GetObjectArg<Quenvar>(vm, 2, ObjectTypeEngine);
    if (!engine)
        return SQ_ERROR;
    // Each call wraps the engine's mixer in a new handle.
    return PushCObject(vm, engine->GetMixer(), ObjectTypeMixer) ? 1 : SQ_ERROR;
}

// One instance per member pointer, for mixer-wide calls that take no argument and give no result,
// so the native returns 0.
template <void (nMixer::*Operation)()> SQInteger MixerCall(HSQUIRRELVM vm)
{
    nMixer* mixer = MixerArg(vm);
    if (!mixer)
        return SQ_ERROR;
    (mixer->*Operation)();
    return 0;
}

// The lambda's return value becomes the native's own: 0 for no result, 1 for one pushed value, or
// SQ_ERROR.
template <typename Operation> SQInteger ChannelCall(HSQUIRRELVM vm, Operation operation)
{
    nMixer* mixer = MixerArg(vm);
    if (!mixer)
        return SQ_ERROR;
    return operation(*mixer, ScriptArgs(vm).GetInt(3));
}

SQInteger MixerSetGain(HSQUIRRELVM vm)
{
    nMixer* mixer = MixerArg(vm);
    if (!mixer)
        return SQ_ERROR;
    float gain = 0.0f;
    // A negative or otherwise refused gain leaves the master gain as it was.
    if (GetFloatArg(ScriptArgs(vm), 3, NotNegative, gain))
        mixer->SetMasterGain(gain);
    return 0;
}

SQInteger MixerSoundStart(HSQUIRRELVM vm)
{
    nMixer* mixer = MixerArg(vm);
    if (!mixer)
        return SQ_ERROR;
    // A null sound answers -1 without calling the mixer at all.
    if (IsNullSoundHandle(vm, 3))
        return PushInteger(vm, MixerChannelInvalid);
    nSound* sound = GetObjectArg<nSound>(vm, 3, ObjectTypeSound);
    if (!sound)
        return SQ_ERROR;
    // Pushes the channel index the mixer returns for the new sound.
    return PushInteger(vm, mixer->SoundStart(sound));
}

SQInteger MixerStreamStart(HSQUIRRELVM vm)
{
    nMixer* mixer = MixerArg(vm);
    if (!mixer)
        return SQ_ERROR;
    // The stream starts with a default-constructed sample format, and the mixer's channel answer
    // is pushed.
    return PushInteger(vm, mixer->StreamStart(nSampleFormat()));
}

SQInteger MixerChannelStart(HSQUIRRELVM vm)
{
    nMixer* mixer = MixerArg(vm);
    if (!mixer)
        return SQ_ERROR;
    const int32_t channel = ScriptArgs(vm).GetInt(3);
    // For a null sound, the mixer still receives the call with nullptr, and its answer is pushed.
    if (IsNullSoundHandle(vm, 4))
        return PushBool(vm, mixer->ChannelStart(channel, nullptr));
    nSound* sound = GetObjectArg<nSound>(vm, 4, ObjectTypeSound);
    if (!sound)
        return SQ_ERROR;
    return PushBool(vm, mixer->ChannelStart(channel, sound));
}

SQInteger MixerChannelStartStream(HSQUIRRELVM vm)
{
    return ChannelCall(vm,
                       [vm](nMixer& mixer, int32_t channel)
                       {
                           const char* path = ScriptArgs(vm).GetString(4);
                           // The && short-circuits, so a missing or empty path answers false
                           // before the mixer is called.
                           return PushBool(vm, path && *path &&
                                                   mixer.ChannelStartStream(channel, nSampleFormat()));
                       });
}

SQInteger MixerChannelLockAndStream(HSQUIRRELVM vm)
{
    return ChannelCall(vm,
                       [vm](nMixer& mixer, int32_t channel)
                       {
                           // A channel already held answers false, and no stream is started on it.
                           if (!mixer.ChannelTryLock(channel))
                               return PushBool(vm, false);
                           // A call that answers false leaves nothing for the script to unlock.
                           const bool started = mixer.ChannelStartStream(channel, nSampleFormat());
                           if (!started)
                               mixer.ChannelUnlock(channel);
                           return PushBool(vm, started);
                       });
}

SQInteger MixerChannelGetSound(HSQUIRRELVM vm)
{
    return ChannelCall(vm,
                       [vm](nMixer& mixer, int32_t channel) -> SQInteger {
                           // Wraps whatever sound the channel holds, which may be null, in a new
                           // Sound handle.
                           return PushCObject(vm, mixer.ChannelGetSound(channel), ObjectTypeSound) ? 1
                                                                                                   : SQ_ERROR;
                       });
}

// The state goes out as an integer, matching the ChannelState constants.
SQInteger MixerChannelGetState(HSQUIRRELVM vm)
{
    return ChannelCall(vm, [vm](nMixer& mixer, int32_t channel)
                       { return PushInteger(vm, mixer.ChannelGetState(channel)); });
}

SQInteger MixerChannelStop(HSQUIRRELVM vm)
{
    return ChannelCall(vm,
                       [](nMixer& mixer, int32_t channel) -> SQInteger
                       {
                           mixer.ChannelStop(channel);
                           return 0;
                       });
}

// One instance per member pointer, for per-channel calls with no further argument, such as pause,
// resume and unlock.
template <void (nMixer::*Operation)(int32_t)> SQInteger ChannelVoidCall(HSQUIRRELVM vm)
{
    return ChannelCall(vm,
                       [](nMixer& mixer, int32_t channel) -> SQInteger
                       {
                           (mixer.*Operation)(channel);
                           return 0;
                       });
}

SQInteger MixerChannelLock(HSQUIRRELVM vm)
{
    nMixer* mixer = MixerArg(vm);
    if (!mixer)
        return SQ_ERROR;
    // ChannelLock takes no index, and the integer it returns goes to the script.
    return PushInteger(vm, mixer->ChannelLock());
}

SQInteger MixerChannelTryLock(HSQUIRRELVM vm)
{
    return ChannelCall(vm, [vm](nMixer& mixer, int32_t channel)
                       { return PushBool(vm, mixer.ChannelTryLock(channel)); });
}

// Gains and pitches below 0 mean nothing to a mixer; a panning is clamped to 0 .. 1 where it is heard.
template <void (nMixer::*Setter)(int32_t, float), nFloatRule Rule> SQInteger ChannelSetFloat(HSQUIRRELVM vm)
{
    return ChannelCall(vm,
                       [vm](nMixer& mixer, int32_t channel) -> SQInteger
                       {
                           float value = 0.0f;
                           // The value comes from argument 4. A value the rule refuses leaves the
                           // channel's setting unchanged.
                           if (GetFloatArg(ScriptArgs(vm), 4, Rule, value))
                               (mixer.*Setter)(channel, value);
                           return 0;
                       });
}

SQInteger MixerChannelSetLoopMode(HSQUIRRELVM vm)
{
    return ChannelCall(vm,
                       [vm](nMixer& mixer, int32_t channel) -> SQInteger
                       {
                           int32_t mode = LoopNone;
                           // Only modes from LoopNone to LoopRepeat pass; any other value leaves
                           // the loop mode unchanged.
                           if (GetEnumArg(ScriptArgs(vm), 4, LoopNone, LoopRepeat, mode))
                               mixer.ChannelSetLoopMode(channel, uint32_t(mode));
                           return 0;
                       });
}

SQInteger MixerChannelSetLoopPosition(HSQUIRRELVM vm)
{
    return ChannelCall(vm,
                       [vm](nMixer& mixer, int32_t channel) -> SQInteger
                       {
                           // The cast wraps a negative script integer: -1 reaches the mixer as
                           // 4294967295.
                           mixer.ChannelSetLoopPosition(channel, uint32_t(ScriptArgs(vm).GetInt(4)));
                           return 0;
                       });
}

// In these masks 'n' accepts an integer or a float, and 'i' only an integer.
const nNativeEntry MixerNatives[] = {
    {"EngineGetMixer", EngineGetMixer, ".x"},
    {"MixerSetGain", MixerSetGain, ".xn"},
    {"MixerMute", MixerCall<&nMixer::Mute>, ".x"},
    {"MixerUnmute", MixerCall<&nMixer::Unmute>, ".x"},
    {"MixerUpdate", MixerCall<&nMixer::Update>, ".x"},
    {"MixerSoundStart", MixerSoundStart, ".xx"},
    {"MixerStreamStart", MixerStreamStart, ".xs"},
    {"MixerChannelStart", MixerChannelStart, ".xix"},
    {"MixerChannelStartStream", MixerChannelStartStream, ".xis"},
    {"MixerChannelLockAndStream", MixerChannelLockAndStream, ".xis"},
    {"MixerChannelGetSound", MixerChannelGetSound, ".xi"},
    {"MixerChannelGetState", MixerChannelGetState, ".xi"},
    {"MixerChannelStop", MixerChannelStop, ".xi"},
    {"MixerChannelStopAll", MixerCall<&nMixer::ChannelStopAll>, ".x"},
    {"MixerChannelPause", ChannelVoidCall<&nMixer::ChannelPause>, ".xi"},
    {"MixerChannelResume", ChannelVoidCall<&nMixer::ChannelResume>, ".xi"},
    {"MixerChannelLock", MixerChannelLock, ".x"},
    {"MixerChannelTryLock", MixerChannelTryLock, ".xi"},
    {"MixerChannelUnlock", ChannelVoidCall<&nMixer::ChannelUnlock>, ".xi"},
    {"MixerChannelUnlockAll", MixerCall<&nMixer::ChannelUnlockAll>, ".x"},
    {"MixerChannelSetGain", ChannelSetFloat<&nMixer::ChannelSetGain, NotNegative>, ".xin"},
    {"MixerChannelSetPitch", ChannelSetFloat<&nMixer::ChannelSetPitch, PitchRule>, ".xin"},
    {"MixerChannelSetPanning", ChannelSetFloat<&nMixer::ChannelSetPanning, AnyFinite>, ".xin"},
    {"MixerChannelSetLoopMode", MixerChannelSetLoopMode, ".xii"},
    {"MixerChannelSetLoopPosition", MixerChannelSetLoopPosition, ".xii"},
};
} // namespace

void RegisterMixerApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, MixerNatives);
    RegisterIntegerConstant(vm, "LoopNone", LoopNone);
    RegisterIntegerConstant(vm, "LoopRepeat", LoopRepeat);
    RegisterIntegerConstant(vm, "ChannelStateInvalid", ChannelStateInvalid);
    RegisterIntegerConstant(vm, "ChannelStateStopped", ChannelStateStopped);
    RegisterIntegerConstant(vm, "ChannelStatePlaying", ChannelStatePlaying);
    RegisterIntegerConstant(vm, "ChannelStatePaused", ChannelStatePaused);
    RegisterIntegerConstant(vm, "MixerChannelInvalid", MixerChannelInvalid);
    RegisterIntegerConstant(vm, "MixerMaxChannel", nMixer::ChannelCount);
}
