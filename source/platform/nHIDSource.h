#pragma once

#include "platform/nHIDSourceKey.h"

#include <memory>

struct nHIDDescriptor;
class nHIDGameSource;

// The pointer in the client coordinates of the input system's window; a client size of 0 means
// there is no window to measure against.
struct nHIDPointerState
{
    int x = 0;
    int y = 0;
    int clientWidth = 0;
    int clientHeight = 0;
    bool left = false;
    bool right = false;
    bool middle = false;
};

// Which keys a poll found down.
struct nHIDKeyState
{
    bool down[SourceKeyCount] = {};

    bool IsDown(nHIDSourceKey key) const { return key < SourceKeyCount && down[key]; }
};

// Where the input system reads the hardware. The devices hold their queues and rules; a source
// only answers what is down and where, so the rules run against scripted sources in tests.
// A poll reports a key or button down when it is down, or when it went down since the previous
// poll of its kind: a press and release that both fall between two polls is seen down once and
// released at the next poll, however short it was.
class nHIDSource
{
public:
    virtual ~nHIDSource() = default;

    // window: the platform window the devices belong to, or null
    virtual bool Open(void* window) = 0;
    virtual void Update() = 0;
    virtual nHIDKeyState PollKeys() = 0;
    virtual nHIDPointerState PollPointer() = 0;
    virtual int GetGameDeviceCount() const = 0;
    virtual bool DescribeGameDevice(int index, nHIDDescriptor& descriptor) const = 0;
    // null when the device cannot be opened
    virtual std::unique_ptr<nHIDGameSource> OpenGameDevice(const nHIDDescriptor& descriptor) = 0;
};
