#pragma once

#include "platform/nHIDSource.h"
#include "viewer/QuenvarViewerBase.h"

#include <cstdint>
#include <memory>

class nEGLRenderer;

// The viewer of the desktop program: window, renderer and mixer of this platform, and the output
// file of the "file" mixer.
class QuenvarViewerDesktop : public QuenvarViewerBase
{
public:
    QuenvarViewerDesktop();
    ~QuenvarViewerDesktop() override;

    bool OpenRenderer() override;
    bool OpenMixer() override;
    bool ProcessMessages() override;
    OptionResult ParseOption(int argc, char** argv, int& index) override;
    void PrintOptionUsage() const override;
    bool CreateRenderer() override;
    bool CreateMixer() override;

    const nString& GetMixerOutputFile() const { return m_mixerOutputFile; }
    // Where escape and pause are read; the viewer keeps it.
    void SetKeySource(std::unique_ptr<nHIDSource> source) { m_keySource = std::move(source); }

private:
    bool CreateSoftwareMixer();
    // A window the player or the window manager resized is drawn at its new size from the next
    // frame on, and the pointer, read across the window, lands where the frame shows things.
    void FollowWindowSize();

    nString m_mixerOutputFile;
    std::unique_ptr<nHIDSource> m_keySource;
    bool m_pauseHeld = false;
    nEGLRenderer* m_windowRenderer = nullptr; // m_renderer again when it draws into a window
    uint32_t m_windowWidth = 0;               // the window's size when last looked at
    uint32_t m_windowHeight = 0;
};
