/*
 * Drives the mixer through OpenAL. Open picks a device, creates and makes current a context,
 * allocates one source per channel and resets every channel. Close tears these down and runs from
 * the destructor. Each channel index maps to a source in m_sources, and the overrides update the
 * nMixer records (loop mode, gain, pitch) that ChannelStart reapplies. Samples carry an
 * nALMixerData holding one OpenAL buffer, while streaming channels keep a Stream with staging
 * memory and their own buffers. Most calls do nothing, return false or report an invalid state
 * while the mixer is not open.
 */
#include "audio/nALMixer.h"

#include "audio/nALMixerData.h"
#include "audio/nSound.h"
#include "core/base/nLog.h"

#include <al.h>
#include <alc.h>

namespace
{
// This is how many times ChannelStart tries to attach a sound's buffer before giving up.
constexpr int StartTries = 4;

ALCdevice* Device(void* device)
{
    return static_cast<ALCdevice*>(device);
}

ALCcontext* Context(void* context)
{
    return static_cast<ALCcontext*>(context);
}

// Only 8-bit and 16-bit mono or stereo map to an OpenAL format. For example, 24-bit stereo returns
// AL_NONE, and UploadSample then logs the sample and uploads nothing.
ALenum BufferFormat(const nSampleFormat& format)
{
    if (format.channels == 1 && format.bitsPerSample == 8)
        return AL_FORMAT_MONO8;
    if (format.channels == 1 && format.bitsPerSample == 16)
        return AL_FORMAT_MONO16;
    if (format.channels == 2 && format.bitsPerSample == 8)
        return AL_FORMAT_STEREO8;
    if (format.channels == 2 && format.bitsPerSample == 16)
        return AL_FORMAT_STEREO16;
    return AL_NONE;
}
} // namespace

nALMixer::nALMixer(nEngineServices* engine) : nMixer(engine) {}

nALMixer::~nALMixer()
{
    Close();
}

bool nALMixer::Open()
{
    nLog& log = nLogHolder::Get();
    log << "[H] Starting OpenAL mixer...\n";
    // The failure text is cleared so that a successful open leaves no message from an earlier
    // failed attempt.
    m_openFailure = nString();
    ALCdevice* device = alcOpenDevice("Generic Software");
    if (!device)
    {
        log << "[*] Failed to open default device, performances might suffer.\n";
        // A null name asks OpenAL for its default device.
        device = alcOpenDevice(nullptr);
    }
    if (!device)
    {
        m_openFailure = "Failed to open default OpenAL device.";
        return false;
    }
    // The device is stored before the context is created, so the Close calls on the later failure
    // paths still reach alcCloseDevice.
    m_device = device;
    const ALCchar* specifier = alcGetString(device, ALC_DEVICE_SPECIFIER);
    log << "Device: " << (specifier ? specifier : "") << "\n";
    m_context = alcCreateContext(device, nullptr);
    if (!m_context)
    {
        m_openFailure = nString("Failed to create an OpenAL context on '") + (specifier ? specifier : "") + "'.";
        Close();
        return false;
    }
    alcMakeContextCurrent(Context(m_context));
    m_eax = alIsExtensionPresent("EAX2.0") == AL_TRUE;
    if (m_eax)
        log << "Audio device supports EAX2.0.\n";
    log << int(ChannelCount) << " mixer channel.\n";
    // Any pending error is cleared so that the check after alGenSources sees only its own result.
    alGetError();
    alGenSources(ChannelCount, m_sources);
    if (alGetError() != AL_NO_ERROR)
    {
        m_openFailure = nString("Failed to allocate OpenAL sources on '") + (specifier ? specifier : "") + "'.";
        Close();
        return false;
    }
    // Every channel is stopped and set to no loop, pitch 1, gain 1 and pan 0.5. The overrides also
    // write these values into the base records that ChannelStart reuses.
    for (int32_t channel = 0; channel < ChannelCount; ++channel)
    {
        ChannelStop(channel);
        ChannelSetLoopMode(channel, LoopNone);
        ChannelSetPitch(channel, 1.0f);
        ChannelSetGain(channel, 1.0f);
        ChannelSetPanning(channel, 0.5f);
    }
    SetMasterGain(1.0f);
    log << "[H] Done.\n\n";
    return true;
}

void nALMixer::Close()
{
    // Sources and context are released only while open, but the device is closed whenever one is
    // held, which covers a failed context creation. With every pointer reset afterwards, a second
    // Close does nothing.
    if (IsOpen())
    {
        ChannelStopAll();
        alDeleteSources(ChannelCount, m_sources);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Context(m_context));
    }
    if (m_device)
        alcCloseDevice(Device(m_device));
    m_device = nullptr;
    m_context = nullptr;
    m_eax = false;
}

void nALMixer::SetListener(const nVector* position, const nVector* velocity, const nMatrix3* orientation)
{
    if (!IsOpen())
        return;
    if (position)
        alListener3f(AL_POSITION, position->x, position->y, position->z);
    if (velocity)
        alListener3f(AL_VELOCITY, velocity->x, velocity->y, velocity->z);
    if (orientation)
    {
        // Column 2 is sent as the "at" vector and column 1 as the "up" vector, packed into the six
        // floats that AL_ORIENTATION takes.
        const nVector at = orientation->GetColumn(2);
        const nVector up = orientation->GetColumn(1);
        const ALfloat values[6] = {at.x, at.y, at.z, up.x, up.y, up.z};
        alListenerfv(AL_ORIENTATION, values);
    }
}

bool nALMixer::ChannelStart(int32_t channel, nSound* sound)
{
    if (!sound || !sound->GetMixerData() || !IsValidChannel(channel) || !IsOpen())
        return false;
    const ALuint source = m_sources[channel];
    // The source is silenced, paused and stopped before its buffer is swapped. The error flag is
    // then cleared so the loop below checks only the AL_BUFFER call.
    ChannelStop(channel);
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcePause(source);
    alSourceStop(source);
    alGetError();
    const ALuint buffer = static_cast<nALMixerData*>(sound->GetMixerData())->buffer;
    // Each failed attach logs a retry line. After the four tries, the failure is logged and false
    // is returned, leaving record.sound unchanged.
    for (int attempt = 0; attempt < StartTries; ++attempt)
    {
        alSourcei(source, AL_BUFFER, ALint(buffer));
        if (alGetError() != AL_NO_ERROR)
        {
            nLogHolder::Get() << "StartChannel() retrying.\n";
            continue;
        }
        alSourcePlay(source);
        nMixerChannel& record = m_channels[channel];
        // Settings stored in the channel record are reapplied after play starts, and the sound is
        // recorded only on success.
        ChannelSetLoopMode(channel, record.loopMode);
        ChannelSetGain(channel, record.gain);
        ChannelSetPitch(channel, record.pitch);
        ChannelSetPanning(channel, record.panning);
        record.sound = sound;
        return true;
    }
    nLogHolder::Get() << "[*] Failed to attach sound '" << sound->GetName() << "' to channel " << int(channel)
                      << ".\n";
    return false;
}

bool nALMixer::ChannelStop(int32_t channel)
{
    if (!IsValidChannel(channel))
        return false;
    if (!IsOpen())
        return true;
    alGetError();
    // Any open stream on the channel is closed, which unqueues and deletes its buffers, before the
    // source is stopped.
    ChannelCloseStream(channel);
    alSourceStop(m_sources[channel]);
    return true;
}

void nALMixer::ChannelPause(int32_t channel)
{
    if (IsValidChannel(channel) && IsOpen())
        alSourcePause(m_sources[channel]);
}

void nALMixer::ChannelResume(int32_t channel)
{
    if (IsValidChannel(channel) && IsOpen())
        alSourcePlay(m_sources[channel]);
}

int32_t nALMixer::ChannelGetState(int32_t channel)
{
    if (!IsValidChannel(channel) || !IsOpen())
        return ChannelStateInvalid;
    ALint state = 0;
    alGetSourcei(m_sources[channel], AL_SOURCE_STATE, &state);
    switch (state)
    {
    // A source that has never played (AL_INITIAL) counts as stopped.
    case AL_INITIAL:
    case AL_STOPPED:
        return ChannelStateStopped;
    case AL_PLAYING:
        return ChannelStatePlaying;
    case AL_PAUSED:
        return ChannelStatePaused;
    default:
        return ChannelStateInvalid;
    }
}

bool nALMixer::UploadSample(nSound* sound)
{
    // Every path returns true; OpenAL failures are only logged. The mixer data is attached before
    // the open check, so a sound uploaded while closed still carries a record for FreeSample to
    // clear.
    if (!sound)
        return true;
    FreeSample(sound);
    auto data = std::make_unique<nALMixerData>();
    nALMixerData* record = data.get();
    sound->SetMixerData(std::move(data));
    if (!IsOpen())
        return true;
    alGetError();
    alGenBuffers(1, &record->buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        nLogHolder::Get() << "[!] Failed to generate sound buffer.\n";
        return true;
    }
    const ALenum format = BufferFormat(sound->GetFormat());
    if (format == AL_NONE)
    {
        nLogHolder::Get() << "[!] Unsupported PCM format in sample '" << sound->GetName() << "'.\n";
        return true;
    }
    // The size is taken as bytes from GetSize, and the format's rate is passed as the sample
    // frequency.
    alBufferData(record->buffer, format, sound->GetBuffer(), ALsizei(sound->GetSize()),
                 ALsizei(sound->GetFormat().rate));
    if (alGetError() != AL_NO_ERROR)
        nLogHolder::Get() << "[!] Failed to upload sample to OpenAL buffer ('" << sound->GetName() << "').\n";
    return true;
}

void nALMixer::FreeSample(nSound* sound)
{
    if (!sound || !sound->GetMixerData())
        return;
    const ALuint buffer = static_cast<nALMixerData*>(sound->GetMixerData())->buffer;
    // A record whose buffer is 0, or a closed mixer, skips the OpenAL calls, and the record is
    // detached either way.
    if (IsOpen() && buffer != 0)
    {
        // A buffer still attached to a source cannot be deleted.
        for (int32_t channel = 0; channel < ChannelCount; ++channel)
        {
            ALint attached = 0;
            alGetSourcei(m_sources[channel], AL_BUFFER, &attached);
            if (ALuint(attached) != buffer)
                continue;
            alSourceStop(m_sources[channel]);
            alSourcei(m_sources[channel], AL_BUFFER, 0);
            // The channel's sound is cleared only when it still points to this sound, because
            // another sound could share the buffer id check.
            if (m_channels[channel].sound == sound)
                m_channels[channel].sound = nullptr;
        }
        alDeleteBuffers(1, &buffer);
    }
    sound->SetMixerData(nullptr);
}

void nALMixer::SetMasterGain(float gain)
{
    if (IsOpen())
        alListenerf(AL_GAIN, gain * 0.8f < 0.01f ? 0.01f : gain * 0.8f);
}

float nALMixer::GetMasterGain()
{
    ALfloat gain = 0.0f;
    if (IsOpen())
        alGetListenerf(AL_GAIN, &gain);
    // While closed, the gain stays 0, so 0 is returned.
    return gain * 1.25f;
}

bool nALMixer::ChannelOpenStream(int32_t channel, const nSampleFormat& format)
{
    if (!IsValidChannel(channel) || !IsOpen())
        return false;
    Stream& stream = m_streams[channel];
    // A null staging pointer marks a closed stream. Reopening an open stream keeps its buffers and
    // its earlier format, and ignores the new format. m_streamCounter is a single member shared by
    // every channel and is reset on each fresh open.
    if (!stream.staging)
    {
        stream.counters[0] = stream.counters[1] = 0;
        stream.free = StreamBufferCount;
        stream.staging = std::make_unique<uint8_t[]>(StreamStagingSize);
        stream.format = format;
        alGenBuffers(StreamBufferCount, stream.buffers);
        m_streamCounter = 0;
        alSourcei(m_sources[channel], AL_LOOPING, AL_FALSE);
    }
    return true;
}

void nALMixer::ChannelCloseStream(int32_t channel)
{
    if (!IsValidChannel(channel) || !IsOpen())
        return;
    Stream& stream = m_streams[channel];
    if (!stream.staging)
        return;
    // Clearing the staging memory first marks the stream closed for ChannelOpenStream and
    // ChannelSetLoopMode.
    stream.staging.reset();
    const ALuint source = m_sources[channel];
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    // Queued buffers are unqueued one by one before deletion, since OpenAL does not delete buffers
    // still queued on a source.
    for (ALint index = 0; index < queued; ++index)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
    alDeleteBuffers(StreamBufferCount, stream.buffers);
    stream.free = StreamBufferCount;
}

void nALMixer::ChannelSetPitch(int32_t channel, float pitch)
{
    // The base record is written before the channel and open checks, so ChannelStart can later
    // apply the value to the source.
    nMixer::ChannelSetPitch(channel, pitch);
    if (IsValidChannel(channel) && IsOpen())
        alSourcef(m_sources[channel], AL_PITCH, pitch);
}

void nALMixer::ChannelSetGain(int32_t channel, float gain)
{
    nMixer::ChannelSetGain(channel, gain);
    if (IsValidChannel(channel) && IsOpen())
        alSourcef(m_sources[channel], AL_GAIN, gain);
}

void nALMixer::ChannelSetLoopMode(int32_t channel, uint32_t mode)
{
    nMixer::ChannelSetLoopMode(channel, mode);
    if (IsValidChannel(channel) && IsOpen())
        alSourcei(m_sources[channel], AL_LOOPING,
                  !m_streams[channel].staging && mode != 0 ? AL_TRUE : AL_FALSE);
}
