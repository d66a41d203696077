/*
 * Opens and closes the SDL video subsystem and creates the SDL windows and GL contexts the
 * renderer draws into. OpenDisplay starts video once, sets the context attributes, then creates or
 * adopts the main window and hands it to WrapWindow, which gives each window its own context,
 * shared with the main one, and applies the default GL state. MakeCurrent switches between wrapped
 * windows and falls back to the main one, and PresentFrame swaps the current window. CloseDisplay
 * deletes the main window and stops video, and OpenDisplay also calls it when no context results.
 */
#include "render/gl/nEGLRenderer.h"

#include "core/base/nLog.h"
#include "render/gl/nEGLRenderWindow.h"
#include "render/nEngineServices.h"

#include <GL/gl.h>
#include <SDL2/SDL.h>

namespace
{
constexpr const char* WindowCaption = "Vornicade - GPU(EGL)";
constexpr uint32_t FallbackWidth = 1280;
constexpr uint32_t FallbackHeight = 720;
constexpr int32_t WindowPosition = 32;
constexpr int32_t ModeWithoutPresent = 1;
} // namespace

// The window is placed at 32,32, except fullscreen, which uses 0,0 and hides the cursor. Only a
// fullscreen failure is logged; a windowed failure returns null without a log, and WrapWindow then
// falls back.
void* nEGLRenderer::CreateWindow(uint32_t width, uint32_t height, uint32_t colourBits, uint32_t windowMode)
{
    // Set before the window is created so it applies to that window's pixel format.
    SDL_GL_SetAttribute(SDL_GL_BUFFER_SIZE, static_cast<int>(colourBits));
    uint32_t flags = SDL_WINDOW_OPENGL | (windowMode == WindowHidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    int position = WindowPosition;
    if (windowMode == WindowFullScreen)
    {
        flags |= SDL_WINDOW_FULLSCREEN;
        position = 0;
    }
    SDL_Window* window = SDL_CreateWindow(WindowCaption, position, position, static_cast<int>(width),
                                          static_cast<int>(height), flags);
    if (window == nullptr && windowMode == WindowFullScreen)
    {
        nLogHolder::Get() << "[!] failed to switch to fullscreen.\n";
        return nullptr;
    }
    if (window != nullptr && windowMode == WindowFullScreen)
        SDL_ShowCursor(SDL_DISABLE);
    return window;
}

nEGLRenderWindow* nEGLRenderer::WrapWindow(void* window, bool ownsWindow)
{
    // A null window, whether none was given or creation failed, is replaced by a shown 1280x720
    // 32-bit window owned by the wrapper. For example, a failed 3840x2160 fullscreen request from
    // OpenDisplay ends up here as a 1280x720 window.
    if (window == nullptr)
    {
        window = CreateWindow(FallbackWidth, FallbackHeight, 32, WindowShown);
        ownsWindow = true;
    }
    if (window == nullptr)
    {
        nLogHolder::Get() << "[!] no compatible display mode found.\n";
        return nullptr;
    }
    auto* renderWindow = new nEGLRenderWindow(static_cast<SDL_Window*>(window), ownsWindow);
    // When a main window exists, its context is made current first so the new context is created
    // sharing textures and programs with it; the first window gets an unshared context.
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, m_mainWindow != nullptr ? 1 : 0);
    if (m_mainWindow != nullptr)
        SDL_GL_MakeCurrent(m_mainWindow->GetWindow(), m_mainWindow->GetContext());
    SDL_GLContext context = SDL_GL_CreateContext(static_cast<SDL_Window*>(window));
    if (context == nullptr)
    {
        nLogHolder::Get() << "[!] could not create rendering context.\n";
        delete renderWindow;
        return nullptr;
    }
    renderWindow->SetContext(context);
    // GL state belongs to each context, so the new context is made current before SetInitialState
    // writes to it, and it stays current on return.
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), context);
    SetInitialState();
    return renderWindow;
}

// Default state of every new context: depth test and face culling on, blending off, and clockwise
// winding as the front face.
void nEGLRenderer::SetInitialState()
{
    EnableDepthTest(true);
    SetDepthFunc(1);
    EnableFaceCulling(true);
    SetCullFace(0);
    EnableBlending(false);
    SetBlendFunc(2, 3);
    glFrontFace(GL_CW);
}

// Wraps a window the caller made without taking ownership; a null window still falls back to an
// owned 1280x720 one.
void* nEGLRenderer::NewRenderWindow(const void* window)
{
    return WrapWindow(const_cast<void*>(window), false);
}

void nEGLRenderer::MakeCurrent(void* window)
{
    // A null argument selects the main window; if there is none, m_currentWindow becomes null and
    // no context is switched.
    m_currentWindow = window != nullptr ? static_cast<nEGLRenderWindow*>(window) : m_mainWindow;
    if (m_currentWindow != nullptr)
        SDL_GL_MakeCurrent(m_currentWindow->GetWindow(), m_currentWindow->GetContext());
}

void nEGLRenderer::DeleteRenderWindow(void* window)
{
    auto* renderWindow = static_cast<nEGLRenderWindow*>(window);
    // Clearing m_currentWindow keeps PresentFrame from swapping a deleted window; m_mainWindow is
    // not cleared here, so CloseDisplay nulls it itself.
    if (renderWindow == m_currentWindow)
        m_currentWindow = nullptr;
    delete renderWindow;
}

void nEGLRenderer::PresentFrame()
{
    // EndDisplayedFrame runs even when the swap is skipped, either because there is no current
    // window or because the engine is in ModeWithoutPresent.
    EndDisplayedFrame();
    if (m_currentWindow == nullptr || (m_engine != nullptr && m_engine->GetMode() == ModeWithoutPresent))
        return;
    SDL_GL_SwapWindow(m_currentWindow->GetWindow());
}

bool nEGLRenderer::OpenDisplay(uint32_t width, uint32_t height, uint32_t colourBits, uint32_t windowMode,
                               void* window)
{
    // The video subsystem is started once, and m_videoStarted lets CloseDisplay quit it only if it
    // was started.
    if (!m_videoStarted)
    {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            nLogHolder::Get() << "[!] Could not open the display: " << SDL_GetError() << "\n";
            return false;
        }
        m_videoStarted = true;
    }
    // The compatibility profile, 24-bit depth and double buffering must be requested before any
    // window or context is created below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // With WindowNone no window is made, so the open succeeds only if a GL context is already
    // current.
    if (windowMode != WindowNone)
    {
        // A window passed in stays the caller's; only a window created here is owned by the
        // wrapper.
        const bool ownsWindow = window == nullptr;
        if (window == nullptr)
            window = CreateWindow(width, height, colourBits, windowMode);
        m_mainWindow = WrapWindow(window, ownsWindow);
        m_currentWindow = m_mainWindow;
        MakeCurrent(nullptr);
    }
    // This one check covers a failed creation, a failed wrap and a missing context, and
    // CloseDisplay then undoes the subsystem start.
    if (SDL_GL_GetCurrentContext() == nullptr)
    {
        nLogHolder::Get() << "[!] Could not open the display: no window or GL context could be made.\n";
        CloseDisplay();
        return false;
    }
    // Renderer and vendor strings are read only on the first successful open and are kept across
    // later opens.
    if (m_glRendererName.IsEmpty())
    {
        m_glRendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        m_glVendorName = reinterpret_cast<const char*>(glGetString(GL_VENDOR));
    }
    m_adapterText = m_glRendererName;
    return true;
}

void nEGLRenderer::CloseDisplay()
{
    if (m_mainWindow != nullptr)
    {
        MakeCurrent(nullptr);
        DeleteRenderWindow(m_mainWindow);
    }
    m_mainWindow = nullptr;
    m_currentWindow = nullptr;
    if (m_videoStarted)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_videoStarted = false;
}
