#include "core/base/nUseCounted.h"

void nUseCounted::DestroyWhenUnused()
{
    if (!IsInUse())
    {
        delete this;
        return;
    }
    m_destroyWhenUnused = true;
    LetGoWhileInUse();
}

// The holder is read first: the object may be gone when its holder's use ends.
void nUseCounted::EndUse()
{
    nUseCounted* holder = m_useHolder;
    if (--m_useDepth == 0 && m_destroyWhenUnused)
    {
        m_destroyWhenUnused = false; // the destructor's own uses end again
        delete this;
    }
    if (holder)
        holder->EndUse();
}
