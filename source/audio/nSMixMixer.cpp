/*
 * Runs the software mixer's channels and output. Open resets the queue of eight device buffers,
 * which the wave-out device thread shares under m_queueLock. ChannelStart checks a sound and
 * rewinds its voice. Update mixes one step, either into the WAV output file or into the oldest
 * free device buffer; a buffer that becomes full leaves the queue and goes to the device, and
 * ReclaimBuffer puts it back at the queue's tail. Close finishes the output file before it closes
 * the device.
 */
#include "audio/nSMixMixer.h"

#include "audio/nMixerData.h"
#include "audio/nSound.h"
#include "core/base/nLog.h"
#include "core/io/nIOHandle.h"

#include <algorithm>

nSMixMixer::nSMixMixer(nEngineServices* engine, std::unique_ptr<nWaveOut> device)
    : nMixer(engine), m_device(std::move(device))
{
}

nSMixMixer::~nSMixMixer()
{
    // The device thread must be stopped before the queue it shares goes away.
    Close();
}

bool nSMixMixer::Open()
{
    m_openFailure = nString();
    // On failure the device fills m_openFailure and the queue is left as it was. With no device,
    // Open succeeds but leaves m_deviceOpen false, so Update feeds only the file.
    if (m_device && !m_device->Open(this, m_openFailure))
        return false;
    std::lock_guard<std::mutex> guard(m_queueLock);
    for (int32_t index = 0; index < BufferCount; ++index)
    {
        m_filled[index] = 0;
        m_freeQueue[index] = uint8_t(index);
    }
    m_freeCount = BufferCount;
    m_deviceOpen = m_device != nullptr;
    return true;
}

void nSMixMixer::Close()
{
    FinishFile();
    if (m_device)
        m_device->Close();
    m_deviceOpen = false;
}

bool nSMixMixer::IsPlayable(const nSound* sound)
{
    const nSampleFormat& format = sound->GetFormat();
    return format.bitsPerSample == 16 && (format.channels == 1 || format.channels == 2) &&
           sound->GetFrameCount() > 0 && sound->GetBuffer();
}

bool nSMixMixer::IsFirstRefusal(const nSound& sound)
{
    const nString& name = sound.GetName();
    // emplace reports an insertion only for a new name; every sound with no name text shares the
    // empty entry.
    return m_refusedSounds.emplace(name.GetText() ? name.GetText() : "").second;
}

bool nSMixMixer::ChannelStart(int32_t channel, nSound* sound)
{
    if (!sound || !IsValidChannel(channel))
        return false;
    // This test comes before IsPlayable, which refuses such a sound too, so the log gives the
    // narrower reason.
    if (sound->GetFrameCount() == 0)
    {
        if (IsFirstRefusal(*sound))
            nLogHolder::Get() << "[!] Sound '" << sound->GetName() << "' cannot be played: it holds no samples.\n";
        return false;
    }
    if (!IsPlayable(sound))
    {
        if (IsFirstRefusal(*sound))
            nLogHolder::Get()
                << "[!] Sound '" << sound->GetName()
                << "' cannot be played: the software mixer takes 16-bit PCM of one or two channels.\n";
        return false;
    }
    ChannelStop(channel);
    m_channels[channel].sound = sound;
    m_voices[channel].position = 0;
    m_voices[channel].state = ChannelStatePlaying;
    return true;
}

bool nSMixMixer::ChannelStop(int32_t channel)
{
    if (!IsValidChannel(channel))
        return false;
    ChannelCloseStream(channel);
    // The record's sound stays set; only AdvanceVoice and ChannelStopSound clear it. Any valid
    // index answers true, whether the channel was playing or not.
    m_voices[channel].state = ChannelStateStopped;
    return true;
}

int32_t nSMixMixer::ChannelGetState(int32_t channel)
{
    return IsValidChannel(channel) ? m_voices[channel].state : ChannelStateInvalid;
}

bool nSMixMixer::UploadSample(nSound* sound)
{
    // The mix reads the sample's own buffer, so a sound needs nothing more from this mixer than
    // 16-bit samples.
    return sound && !sound->GetMixerData() && sound->WidenTo16Bits();
}

void nSMixMixer::FreeSample(nSound* sound)
{
    if (sound)
        sound->SetMixerData(nullptr);
}

void nSMixMixer::Update()
{
    // The step is taken on every Update, even with no output, so the carried remainder keeps pace.
    // Without a fixed step it is 0, and the file then gets one BufferSize per Update.
    const uint32_t bytes = TakeStepBytes();
    if (m_file)
        UpdateFile(m_hasFixedStep ? bytes : BufferSize);
    else if (m_deviceOpen)
        UpdateDevice(bytes);
}

void nSMixMixer::UpdateFile(uint32_t bytes)
{
    uint8_t piece[FilePieceSize];
    while (bytes > 0)
    {
        const uint32_t count = std::min(bytes, FilePieceSize);
        MixChannels(piece, count);
        // A short write drops the file and the rest of this step.
        if (m_file->Write(piece, count) != count)
        {
            AbandonFile();
            return;
        }
        m_dataBytes += count;
        bytes -= count;
    }
}

void nSMixMixer::UpdateDevice(uint32_t stepBytes)
{
    // With a fixed step of 1..BufferSize bytes, only that many bytes are mixed, and any fixed step
    // runs the loop once. Otherwise each free buffer is filled whole until none is left.
    const uint32_t first =
        m_hasFixedStep && stepBytes >= 1 && stepBytes <= BufferSize ? stepBytes : BufferSize;
    do
    {
        int32_t index;
        uint32_t filled;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            if (m_freeCount == 0)
                return;
            // The oldest free buffer: a partly filled one is always finished before the next.
            index = m_freeQueue[0];
            filled = m_filled[index];
        }
        // E.g. a step of 3200 bytes with 16000 bytes already in the buffer mixes 384 bytes, which
        // completes the buffer and sends it.
        const uint32_t count = std::min(first, BufferSize - filled);
        // Mixing happens outside the lock, so the device thread can reclaim buffers in the
        // meantime.
        MixChannels(m_buffers[index] + filled, count);
        filled += count;
        {
            std::lock_guard<std::mutex> guard(m_queueLock);
            m_filled[index] = filled;
            if (filled < BufferSize)
                continue;
            std::copy(m_freeQueue + 1, m_freeQueue + m_freeCount, m_freeQueue);
            --m_freeCount;
        }
        if (!m_device->Write(m_buffers[index], BufferSize))
        {
            nLogHolder::Get() << "[*] Sound device write failed.\n";
            // This returns the buffer to the queue's tail with its filled count reset, so it is
            // mixed again from its start.
            ReclaimBuffer(m_buffers[index]);
            return;
        }
    } while (!m_hasFixedStep);
}

void nSMixMixer::ReclaimBuffer(const uint8_t* buffer)
{
    for (int32_t index = 0; index < BufferCount; ++index)
    {
        if (m_buffers[index] != buffer)
            continue;
        std::lock_guard<std::mutex> guard(m_queueLock);
        m_filled[index] = 0;
        // Keeps the queue at no more than BufferCount entries.
        if (m_freeCount < BufferCount)
            m_freeQueue[m_freeCount++] = uint8_t(index);
        return;
    }
    nLogHolder::Get() << "[!] Could not reclaim specified buffer.\n";
}

uint32_t nSMixMixer::GetFreeBufferCount()
{
    std::lock_guard<std::mutex> guard(m_queueLock);
    return uint32_t(m_freeCount);
}
