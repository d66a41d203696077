/*
 * Keeps what every back end shares: a record per channel (sound, pitch, gain, panning, loop
 * settings, lock flag), the mute state and the throttle on the channels-full message. Record
 * access goes through GetChannelRecord or GetChannel, which give null for an invalid index.
 * Starting a sound takes the lowest channel that the back end reports stopped and hands it to the
 * back end's ChannelStart.
 */
#include "audio/nMixer.h"

#include "core/base/nLog.h"
#include "platform/nPlatform.h"

nMixer::nMixer(nEngineServices* engine) : m_engine(engine) {}

nMixer::~nMixer() = default;

// These do nothing here; a back end overrides the ones it needs, as the software mixer does with
// Update.
void nMixer::ChannelStreamNoOp(int32_t) {}
void nMixer::Update() {}
void nMixer::NoOp21() {}
void nMixer::NoOp22() {}

nMixerChannel* nMixer::GetChannelRecord(int32_t channel)
{
    return IsValidChannel(channel) ? &m_channels[channel] : nullptr;
}

const nMixerChannel* nMixer::GetChannel(int32_t channel) const
{
    return IsValidChannel(channel) ? &m_channels[channel] : nullptr;
}

namespace
{
// A null record, which GetChannelRecord gives for an invalid index, is ignored, so every setter
// silently skips such an index.
template <typename T> void SetChannelField(nMixerChannel* record, T nMixerChannel::*field, T value)
{
    if (record)
        record->*field = value;
}
} // namespace

void nMixer::ChannelSetPitch(int32_t channel, float pitch)
{
    SetChannelField(GetChannelRecord(channel), &nMixerChannel::pitch, pitch);
}

void nMixer::ChannelSetGain(int32_t channel, float gain)
{
    SetChannelField(GetChannelRecord(channel), &nMixerChannel::gain, gain);
}

void nMixer::ChannelSetPanning(int32_t channel, float panning)
{
    SetChannelField(GetChannelRecord(channel), &nMixerChannel::panning, panning);
}

void nMixer::ChannelSetLoopMode(int32_t channel, uint32_t mode)
{
    SetChannelField(GetChannelRecord(channel), &nMixerChannel::loopMode, mode);
}

void nMixer::ChannelSetLoopPosition(int32_t channel, uint32_t position)
{
    SetChannelField(GetChannelRecord(channel), &nMixerChannel::loopPosition, position);
}

// A game that fires more sounds than there are channels is refused on every shot: the line comes
// at most once a second, with what was refused since it was last said.
void nMixer::ReportChannelsFull()
{
    nPlatform& platform = nPlatform::Get();
    const uint64_t now = platform.GetClock();
    // The first refusal is always said, because m_channelsFullReported starts false; later ones
    // within one clock frequency of ticks only count. E.g. said at 0 s, refused at 0.3 s and 0.7
    // s, then at 1.2 s the line reads "(2 more sounds refused ...)" and both the count and the
    // tick restart.
    if (m_channelsFullReported && now - m_channelsFullReportTick < platform.GetClockFrequency())
    {
        ++m_channelsFullRefused;
        return;
    }
    nLog& log = nLogHolder::Get();
    if (m_channelsFullRefused == 0)
        log << "[!] All channels in use.\n";
    else
        log << "[!] All channels in use (" << m_channelsFullRefused
            << (m_channelsFullRefused == 1 ? " more sound" : " more sounds") << " refused since this was last said).\n";
    m_channelsFullReported = true;
    m_channelsFullReportTick = now;
    m_channelsFullRefused = 0;
}

int32_t nMixer::FindFreeChannel()
{
    for (int32_t channel = 0; channel < ChannelCount; ++channel)
        if (ChannelGetState(channel) == ChannelStateStopped)
            return channel;
    ReportChannelsFull();
    return -1;
}

int32_t nMixer::SoundStart(nSound* sound)
{
    const int32_t channel = FindFreeChannel();
    if (channel < 0 || !ChannelStart(channel, sound))
        return -1;
    return channel;
}

int32_t nMixer::StreamStart(const nSampleFormat&)
{
    FindFreeChannel();
    return -1;
}

bool nMixer::ChannelStartStream(int32_t, const nSampleFormat&)
{
    return false;
}

nSound* nMixer::ChannelGetSound(int32_t channel) const
{
    const nMixerChannel* record = GetChannel(channel);
    return record ? record->sound : nullptr;
}

void nMixer::ChannelStopAll()
{
    for (int32_t channel = 0; channel < ChannelCount; ++channel)
        ChannelStop(channel);
}

void nMixer::ChannelStopSound(const nSound* sound)
{
    if (!sound)
        return;
    for (int32_t channel = 0; channel < ChannelCount; ++channel)
    {
        if (m_channels[channel].sound != sound)
            continue;
        ChannelStop(channel);
        // The sound is cleared here because the software mixer's ChannelStop only changes the
        // voice state, and a sound that is going away must not stay reachable through
        // ChannelGetSound.
        m_channels[channel].sound = nullptr;
    }
}

bool nMixer::ChannelTryLock(int32_t channel)
{
    nMixerChannel* record = GetChannelRecord(channel);
    // The lock is only a flag on the record; starting a sound does not consult it.
    if (!record || record->locked)
        return false;
    record->locked = true;
    return true;
}

void nMixer::ChannelUnlock(int32_t channel)
{
    if (nMixerChannel* record = GetChannelRecord(channel))
        record->locked = false;
}

bool nMixer::ChannelIsLocked(int32_t channel) const
{
    const nMixerChannel* record = GetChannel(channel);
    return record && record->locked;
}

void nMixer::ChannelUnlockAll()
{
    for (nMixerChannel& record : m_channels)
        record.locked = false;
}

int32_t nMixer::ChannelLock()
{
    const int32_t channel = FindFreeChannel();
    // FindFreeChannel ignores locks, so a locked stopped channel at a lower index hides the free
    // ones: with channel 0 stopped and locked and channel 1 stopped, the answer is -1.
    if (channel < 0 || m_channels[channel].locked)
        return -1;
    m_channels[channel].locked = true;
    return channel;
}

void nMixer::Mute()
{
    // The gain is saved only on the first Mute, so a second Mute does not save the 0 that the
    // first one set.
    if (!m_muted)
        m_savedGain = GetMasterGain();
    m_muted = true;
    SetMasterGain(0.0f);
}

void nMixer::Unmute()
{
    m_muted = false;
    // Restores the gain saved by the first Mute; with no Mute before it, that gain is 1.0.
    SetMasterGain(m_savedGain);
}
