/*
 * Turns each source poll into the mouse's function queues. The axis queues are emptied, and each
 * of the three buttons queues 1 while it is down. When its record's bounce filter is on, a button
 * queues only on the update it goes down, and release resets held. The pointer position is pushed
 * after being scaled to the client size.
 */
#include "platform/nHIDMouse.h"

#include "platform/nHIDSource.h"

#include <cstdint>

namespace
{
// The 64-bit product avoids overflow. For example, x 400 in an 800-wide window gives 400*65535/800
// = 32767.
int32_t ScaleToAxis(int position, int extent)
{
    return static_cast<int32_t>(int64_t(position) * 65535 / extent);
}
} // namespace

nHIDMouse::nHIDMouse(nHIDSource& source) : m_source(source) {}

bool nHIDMouse::Update()
{
    GetFunction(DeviceAxisX)->Empty();
    GetFunction(DeviceAxisY)->Empty();
    GetFunction(DeviceAxisZ)->Empty();

    const nHIDPointerState pointer = m_source.PollPointer();
    const bool down[3] = {pointer.left, pointer.right, pointer.middle};
    for (int button = 0; button < 3; ++button)
    {
        nHIDFunctionRecord& record = *GetFunction(DeviceButton0 + button);
        record.Empty();
        if (!down[button])
        {
            record.held = 0;
            continue;
        }
        // A refused push ends the update with false, so the later buttons and both axes go
        // unpushed.
        if (!(record.bounceFilter && record.held) && !record.Push(1))
            return false;
        record.held = 1;
    }

    // A client size of 0 means there is no window; skipping it also avoids dividing by zero.
    if (pointer.clientWidth != 0)
        GetFunction(DeviceAxisX)->Push(ScaleToAxis(pointer.x, pointer.clientWidth));
    if (pointer.clientHeight != 0)
        GetFunction(DeviceAxisY)->Push(ScaleToAxis(pointer.y, pointer.clientHeight));
    return true;
}

bool nHIDMouse::HasFunction(int function) const
{
    switch (function)
    {
    case DeviceAxisX:
    case DeviceAxisY:
    case DeviceAxisZ:
    case DeviceButton0:
    case DeviceButton1:
    case DeviceButton2:
        return true;
    default:
        return false;
    }
}
