#pragma once

#include "platform/nHIDSource.h"

#include <bitset>
#include <mutex>

union SDL_Event;

// The hardware source over SDL: its keyboard state and mouse for an SDL window, and its joysticks
// with their haptic devices. Without a window there is no pointer and no game device.
// SDL's state says only what is down when the events were last pumped, so the presses themselves
// are taken from the events as SDL queues them, whoever pumps, and kept until the next poll.
class nHIDSourceSDL : public nHIDSource
{
public:
    nHIDSourceSDL();
    ~nHIDSourceSDL() override;

    bool Open(void* window) override;
    void Update() override;
    nHIDKeyState PollKeys() override;
    nHIDPointerState PollPointer() override;
    int GetGameDeviceCount() const override;
    bool DescribeGameDevice(int index, nHIDDescriptor& descriptor) const override;
    std::unique_ptr<nHIDGameSource> OpenGameDevice(const nHIDDescriptor& descriptor) override;

private:
    static constexpr int ScancodesPerKey = 2;
    static constexpr int ScancodeCount = 512;
    static constexpr int PointerButtonCount = 3;

    void MapKeys();
    nHIDPointerState ReadPointer() const;
    // Starts taking presses from the events once SDL has an event loop.
    void WatchPresses();
    static int NotePress(void* source, SDL_Event* event);

    void* m_window = nullptr;
    bool m_gameDevicesOpen = false;
    bool m_hapticOpen = false;
    bool m_watching = false;
    int m_scancodes[SourceKeyCount][ScancodesPerKey] = {};
    // Written from whichever thread queues SDL's events, taken by the polls.
    std::mutex m_pressesMutex;
    std::bitset<ScancodeCount> m_keysPressed;
    std::bitset<PointerButtonCount> m_buttonsPressed; // left, right, middle
};
