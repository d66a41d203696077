/*
 * Plays the buffers handed to Write on an SDL audio device. SDL's thread calls Callback, and
 * through it Play, to fill each device period from the front of m_pending. Open starts the audio
 * subsystem and the device and then unpauses the device. Close tears both down and empties the
 * queue; Open and the destructor each call it first.
 */
#include "platform/nWaveOutSDL.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

nWaveOutSDL::~nWaveOutSDL()
{
    Close();
}

bool nWaveOutSDL::Open(nWaveOutClient* client, nString& failure)
{
    Close();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
    {
        failure = nString("SDL's audio could not start: ") + SDL_GetError() + ".";
        return false;
    }
    m_subsystemStarted = true;
    m_client = client;

    SDL_AudioSpec wanted{};
    wanted.freq = int(Rate);
    wanted.format = AUDIO_S16LSB;
    wanted.channels = 2;
    // 4096 frames of 4 bytes each: every callback asks for 16384 bytes, about 85 ms at 48000 Hz.
    wanted.samples = 4096;
    wanted.callback = &nWaveOutSDL::Callback;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    m_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (m_device == 0)
    {
        const char* driver = SDL_GetCurrentAudioDriver();
        failure = nString("The default sound device of SDL's '") + (driver ? driver : "") +
                  "' audio driver could not be opened: " + SDL_GetError() + ".";
        Close();
        return false;
    }
    // The device opens paused, so no callback runs before this line.
    SDL_PauseAudioDevice(m_device, 0);
    return true;
}

bool nWaveOutSDL::Write(const uint8_t* buffer, uint32_t size)
{
    if (m_device == 0 || !buffer)
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    // Only the pointer is queued, not the bytes; Play reads them later on the audio thread.
    m_pending.push_back(Pending{buffer, size, 0});
    return true;
}

void nWaveOutSDL::Close()
{
    // Closing the SDL device waits for a running callback and stops it for good, so nothing
    // touches the queue or the client afterwards.
    if (m_device != 0)
        SDL_CloseAudioDevice(m_device);
    m_device = 0;
    if (m_subsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    m_subsystemStarted = false;
    m_pending.clear();
    m_client = nullptr;
}

void nWaveOutSDL::Callback(void* user, uint8_t* stream, int length)
{
    static_cast<nWaveOutSDL*>(user)->Play(stream, uint32_t(std::max(length, 0)));
}

void nWaveOutSDL::Play(uint8_t* stream, uint32_t length)
{
    while (length > 0)
    {
        const uint8_t* finished = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_pending.empty())
                break;
            Pending& front = m_pending.front();
            // A buffer can span callbacks. Example: with 16384 bytes asked and a front buffer of
            // 10000, all 10000 are copied and reclaimed, then 6384 come from the next buffer,
            // whose played count keeps the position. A zero-size buffer copies nothing and is
            // reclaimed at once.
            const uint32_t count = std::min(length, front.size - front.played);
            std::memcpy(stream, front.buffer + front.played, count);
            front.played += count;
            stream += count;
            length -= count;
            if (front.played == front.size)
            {
                finished = front.buffer;
                m_pending.pop_front();
            }
        }
        // Runs outside the lock, so a client that calls Write from ReclaimBuffer does not block on
        // m_lock.
        if (finished && m_client)
            m_client->ReclaimBuffer(finished);
    }
    // An empty queue plays silence rather than stale data.
    std::memset(stream, 0, length);
}
