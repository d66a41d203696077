#include "ui/nScene2D.h"

#include "script/nScriptVM.h"

// Its handles turn dead at once; the scene goes when its last use ends.
void nScene2D::LetGoWhileInUse()
{
    if (m_vm)
        m_vm->InvalidateNativeObject(this);
}
