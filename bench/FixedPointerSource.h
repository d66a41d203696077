#pragma once

#include "platform/nHIDGameSource.h"
#include "platform/nHIDSource.h"

#include <memory>

// Input that never changes: the pointer where the benchmark put it, no key down, no game device.
class FixedPointerSource : public nHIDSource
{
public:
    explicit FixedPointerSource(const nHIDPointerState& pointer) : m_pointer(pointer) {}

    bool Open(void*) override { return true; }
    void Update() override {}
    nHIDKeyState PollKeys() override { return {}; }
    nHIDPointerState PollPointer() override { return m_pointer; }
    int GetGameDeviceCount() const override { return 0; }
    bool DescribeGameDevice(int, nHIDDescriptor&) const override { return false; }
    std::unique_ptr<nHIDGameSource> OpenGameDevice(const nHIDDescriptor&) override { return nullptr; }

private:
    nHIDPointerState m_pointer;
};
