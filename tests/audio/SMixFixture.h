/*
 * Bundles a stub engine with an nSMixMixer that is made current in it, and keeps every sound it
 * makes alive until the fixture ends. Tests build 16-bit sounds with MakeSound, start them on
 * channels, and call Mix to run the mixer straight into a stereo 16-bit array, with no device
 * involved.
 */
#pragma once

#include "audio/nSMixMixer.h"
#include "audio/nSound.h"
#include "support/StubEngineServices.h"

#include <cstring>
#include <memory>
#include <vector>

// A software mixer current in a stub engine, with sounds made from given 16-bit samples.
struct SMixFixture
{
    // engine is declared before mixer, so it is constructed first and its address is ready to pass
    // in.
    explicit SMixFixture(std::unique_ptr<nWaveOut> device = nullptr) : mixer(&engine, std::move(device))
    {
        engine.mixer = &mixer;
    }

    nSound* MakeSound(const std::vector<int16_t>& samples, uint32_t channels = 1, uint32_t rate = 48000)
    {
        nSampleFormat format;
        format.channels = channels;
        format.rate = rate;
        auto sound = std::make_unique<nSound>(&engine);
        sound->SetName("tone");
        // Alloc takes a frame count: 4 samples in 2 channels make 2 frames. The copy is skipped
        // for an empty vector.
        uint8_t* buffer = sound->Alloc(uint32_t(samples.size() / channels), format);
        if (!samples.empty())
            std::memcpy(buffer, samples.data(), samples.size() * sizeof(int16_t));
        sound->Setup();
        sounds.push_back(std::move(sound));
        return sounds.back().get();
    }

    // Interleaved left/right samples of the next frames.
    std::vector<int16_t> Mix(uint32_t frames)
    {
        // Two 16-bit sides make 4 bytes per frame, so 3 frames need 12 bytes.
        std::vector<int16_t> out(frames * 2);
        mixer.MixChannels(reinterpret_cast<uint8_t*>(out.data()), frames * 4);
        return out;
    }

    StubEngineServices engine;
    nSMixMixer mixer;
    std::vector<std::unique_ptr<nSound>> sounds;
};
