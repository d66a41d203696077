/*
 * Gives the base viewer this platform's renderer, mixer and input. It picks a renderer and a mixer
 * by their ID strings and opens them, and falls back to the engine's null mixer when the sound
 * device fails. Each frame it reads escape and pause from a key source, pumps window events and
 * follows the window's size. The base's Startup calls CreateRenderer and CreateMixer first, then
 * OpenRenderer and OpenMixer, and its Step calls ProcessMessages last in a frame.
 */
#include "viewer/QuenvarViewerDesktop.h"

#include "audio/nALMixer.h"
#include "audio/nMixer.h"
#include "audio/nSMixMixer.h"
#include "core/base/nLog.h"
#include "core/nml/nSettingCheck.h"
#include "platform/nHIDSourceSDL.h"
#include "platform/nStopSignal.h"
#include "platform/nWaveOutSDL.h"
#include "platform/nWindowEvents.h"
#include "render/gl/nEGLRenderer.h"
#include "render/nRenderer.h"

#include <cstring>
#include <new>

// Starting values: the OpenGL ES renderer and the OpenAL mixer, in a 1280 by 720 window.
QuenvarViewerDesktop::QuenvarViewerDesktop()
    : m_mixerOutputFile("mix_out.pcm"), m_keySource(std::make_unique<nHIDSourceSDL>())
{
    m_rendererId = "egl2";
    m_mixerId = "al";
    m_displayWidth = 1280;
    m_displayHeight = 720;
    m_fullScreen = false;
}

// The renderer and mixer the base releases must still be this viewer's when it does.
QuenvarViewerDesktop::~QuenvarViewerDesktop()
{
    Shutdown();
}

QuenvarViewerBase::OptionResult QuenvarViewerDesktop::ParseOption(int argc, char** argv, int& index)
{
    // Only -Mf belongs to this viewer. With argc 2 and "-Mf" at index 1, no path follows it (1 + 1
    // >= 2), so the option is refused; otherwise both arguments are taken and index moves past
    // them.
    if (std::strcmp(argv[index], "-Mf") != 0)
        return OptionUnknown;
    if (index + 1 >= argc)
    {
        nLogHolder::Get() << "[!] -Mf: Missing mixer output file.\n";
        return OptionRefused;
    }
    m_mixerOutputFile = argv[index + 1];
    index += 2;
    return OptionAccepted;
}

void QuenvarViewerDesktop::PrintOptionUsage() const
{
    nLog& log = nLogHolder::Get();
    log << "Software mixer:\n\n";
    log << "-Mf <path>         : Output file.\n";
    log << "\n";
}

bool QuenvarViewerDesktop::CreateRenderer()
{
    // The engine's null renderer is borrowed, not made: Shutdown compares against it so it is
    // never deleted, and m_windowRenderer stays null so no window size is followed.
    if (m_rendererId == "none")
    {
        m_renderer = &m_engine.GetNullRenderer();
        return true;
    }
    // Returning false after the list stops Startup.
    if (m_rendererId == "list")
    {
        nLog& log = nLogHolder::Get();
        log << "Available renderer ID:\n";
        log << "\n";
        log << "'none'\t\t\t\t: No video output.\n";
        log << "'egl2'\t\t\t\t: OpenGL ES 2.0 based hardware renderer.\n";
        log << "\n";
        return false;
    }
    if (m_rendererId == "egl2")
    {
        m_windowRenderer = new (std::nothrow) nEGLRenderer(&m_engine);
        m_renderer = m_windowRenderer;
        if (m_renderer)
            m_engine.SetRenderer(m_renderer);
        return m_renderer != nullptr;
    }
    return false;
}

bool QuenvarViewerDesktop::CreateMixer()
{
    // No mixer is made and the engine keeps the mixer it has, which OpenMixer then opens.
    if (m_mixerId == "none")
        return true;
    if (m_mixerId == "list")
    {
        nLog& log = nLogHolder::Get();
        log << "Available mixer ID:\n";
        log << "\n";
        log << "'none'\t\t\t\t: No sound output.\n";
        log << "'al'\t\t\t\t: OpenAL based hardware mixer.\n";
        log << "'soft'\t\t\t\t: Platform independent software mixer.\n";
        log << "'file' <output.wav>\t: Software mixer with output to file.\n";
        log << "\n";
        return false;
    }
    if (m_mixerId == "soft" || m_mixerId == "file")
        return CreateSoftwareMixer();
    if (m_mixerId == "al")
    {
        m_mixer = new nALMixer(&m_engine);
        m_engine.SetMixer(m_mixer);
        return true;
    }
    // An unknown ID fails the start-up with no line of its own.
    m_engine.SetMixer(nullptr);
    return false;
}

// The "file" mixer opens no device: its sound goes only to the output file.
bool QuenvarViewerDesktop::CreateSoftwareMixer()
{
    // Only the "file" mixer goes into m_fileMixer, which Step feeds each frame's clock step and
    // Shutdown checks for a failed write. If its file does not open, Startup fails, and Shutdown
    // still deletes the mixer through m_mixer.
    const bool toFile = m_mixerId == "file";
    auto* mixer = new nSMixMixer(&m_engine, toFile ? nullptr : std::make_unique<nWaveOutSDL>());
    m_mixer = mixer;
    m_engine.SetMixer(mixer);
    if (!toFile)
        return true;
    m_fileMixer = mixer;
    return mixer->OpenOutputFile(m_mixerOutputFile);
}

bool QuenvarViewerDesktop::OpenRenderer()
{
    if (!m_engine.GetRenderer()->Open(uint32_t(m_displayWidth), uint32_t(m_displayHeight), 32, !m_fullScreen,
                                      nullptr))
        return false;
    // The opened window's size is the baseline FollowWindowSize compares against, so the first
    // frame does not resize what just opened.
    if (m_windowRenderer)
        m_windowRenderer->GetWindowSize(m_windowWidth, m_windowHeight);
    return true;
}

void QuenvarViewerDesktop::FollowWindowSize()
{
    if (!m_windowRenderer || !m_windowRenderer->IsOpen())
        return;
    uint32_t width = 0, height = 0;
    m_windowRenderer->GetWindowSize(width, height);
    if (width == m_windowWidth && height == m_windowHeight)
        return;
    // The size is kept even when it is not applied, so a minimised window is not handled again
    // each frame. When it comes back at 1280 by 720 after reading 0 by 0, the sizes differ and the
    // output is resized.
    m_windowWidth = width;
    m_windowHeight = height;
    // A minimised window keeps its frame for when it comes back.
    if (width <= 1 || height <= 1 || width > uint32_t(LargestDisplaySide) || height > uint32_t(LargestDisplaySide))
        return;
    ResizeOutput(width, height);
}

// A machine without a sound device (audio off, a virtual machine) still runs the game: the
// engine's null mixer takes the place of a mixer whose device cannot open, after one line.
bool QuenvarViewerDesktop::OpenMixer()
{
    nMixer* mixer = m_engine.GetMixer();
    if (mixer->Open())
        return true;
    nLogHolder::Get() << "[!] Mixer '" << m_mixerId << "': " << mixer->GetOpenFailure()
                      << " The run goes on without sound.\n";
    // The engine drops the mixer before it is deleted, and m_fileMixer is cleared so Step and
    // Shutdown never reach the freed one.
    m_engine.SetMixer(nullptr);
    delete m_mixer;
    m_mixer = nullptr;
    m_fileMixer = nullptr;
    return m_engine.GetMixer()->Open();
}

// Pause toggles when the key goes down, not on every frame it is held.
bool QuenvarViewerDesktop::ProcessMessages()
{
    if (IsStopRequested())
        return false;
    if (m_keySource)
    {
        m_keySource->Update();
        const nHIDKeyState keys = m_keySource->PollKeys();
        if (!m_ignoreEscape && keys.IsDown(SourceKeyEscape))
            return false;
        const bool pauseDown = keys.IsDown(SourceKeyPause);
        // The clock scale swaps between 1 and 0: 1 - 1 = 0 pauses, and 1 - 0 = 1 resumes.
        if (pauseDown && !m_pauseHeld)
            m_engine.SetClockScale(1.0f - m_engine.GetClockScale());
        m_pauseHeld = pauseDown;
    }
    // The window's size is followed even on the frame that sees it close.
    const bool open = PumpWindowEvents();
    FollowWindowSize();
    return open;
}
