#pragma once

#include "GLFixture.h"
#include "render/gl/nEGLRenderWindow.h"

// A renderer opened on the shared window (a context of its own, no window of its own), closed and
// the shared context made current again at the end.
template <typename Renderer> class OpenedOnSharedWindow
{
public:
    OpenedOnSharedWindow(GLTestRenderer& shared, ModeEngine& engine) : m_shared(shared), renderer(&engine) {}
    ~OpenedOnSharedWindow()
    {
        renderer.Close();
        m_shared.MakeCurrent(nullptr);
    }
    OpenedOnSharedWindow(const OpenedOnSharedWindow&) = delete;
    OpenedOnSharedWindow& operator=(const OpenedOnSharedWindow&) = delete;
    bool Open() { return renderer.Open(320, 240, 32, true, m_shared.GetMainWindow()->GetWindow()); }

private:
    GLTestRenderer& m_shared;

public:
    Renderer renderer;
};
