/*
 * Reads the keyboard, mouse and joysticks through SDL. MapKeys gives each source key up to two
 * scancodes; it runs at construction and again at Open, when the keyboard layout may be known.
 * Once SDL events are initialised, an event watch notes key and button presses into bitsets under
 * a mutex. PollKeys and PollPointer OR those bits with the current state and clear them, so a
 * press between polls is seen. Game devices are described by their SDL instance id, found again by
 * it, and opened as nHIDGameSourceSDL.
 */
#include "platform/nHIDSourceSDL.h"

#include "core/base/nLog.h"
#include "platform/nHIDDescriptor.h"
#include "platform/nHIDGameSourceSDL.h"

#include <SDL.h>

#include <cstring>

namespace
{
// SDL instance ids name one connection of a device, so they stand in the descriptor's identifier.
void StoreInstanceId(SDL_JoystickID id, nHIDDescriptor& descriptor)
{
    // Zeroing first means the bytes past the id are always zero.
    std::memset(descriptor.identifier, 0, sizeof(descriptor.identifier));
    std::memcpy(descriptor.identifier, &id, sizeof(id));
}

SDL_JoystickID LoadInstanceId(const nHIDDescriptor& descriptor)
{
    SDL_JoystickID id = -1;
    std::memcpy(&id, descriptor.identifier, sizeof(id));
    return id;
}

// Digits and letters follow the layout once SDL video knows it; until then the US positions.
SDL_Scancode ScancodeTyping(SDL_Keycode key, SDL_Scancode fallback)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return fallback;
    const SDL_Scancode scancode = SDL_GetScancodeFromKey(key);
    // A key with no scancode in the current layout falls back to its US position.
    return scancode == SDL_SCANCODE_UNKNOWN ? fallback : scancode;
}
} // namespace

nHIDSourceSDL::nHIDSourceSDL()
{
    // Mapping at construction lets PollKeys work before Open.
    MapKeys();
}

// SDL quits its event loop, and drops every watch, when its last user quits it: the source holds
// the loop while it watches.
nHIDSourceSDL::~nHIDSourceSDL()
{
    // Only a source that added the watch releases its reference on the events subsystem, which
    // keeps SDL's init count balanced.
    if (!m_watching)
        return;
    SDL_DelEventWatch(&NotePress, this);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

void nHIDSourceSDL::WatchPresses()
{
    // Watching starts only after events were initialised elsewhere; the source's own
    // SDL_InitSubSystem then adds a reference. If that init fails, m_watching stays false and the
    // next poll tries again.
    if (m_watching || SDL_WasInit(SDL_INIT_EVENTS) == 0 || SDL_InitSubSystem(SDL_INIT_EVENTS) != 0)
        return;
    SDL_AddEventWatch(&NotePress, this);
    m_watching = true;
}

int nHIDSourceSDL::NotePress(void* source, SDL_Event* event)
{
    // The pressed bitset is sized by ScancodeCount, so it must cover every SDL scancode.
    static_assert(ScancodeCount == SDL_NUM_SCANCODES);
    auto& self = *static_cast<nHIDSourceSDL*>(source);
    // Key repeats are skipped: a held key is already seen through the keyboard state.
    if (event->type == SDL_KEYDOWN && event->key.repeat == 0)
    {
        const int scancode = event->key.keysym.scancode;
        // A watch runs on whichever thread pushes the event, so the bitsets are shared with the
        // polls only under the mutex.
        const std::lock_guard<std::mutex> lock(self.m_pressesMutex);
        if (scancode >= 0 && scancode < ScancodeCount)
            self.m_keysPressed.set(size_t(scancode));
    }
    else if (event->type == SDL_MOUSEBUTTONDOWN)
    {
        // Bits 0, 1 and 2 stand for left, right and middle, the order in which PollPointer reads
        // them back.
        const int buttons[PointerButtonCount] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
        const std::lock_guard<std::mutex> lock(self.m_pressesMutex);
        for (int button = 0; button < PointerButtonCount; ++button)
            if (event->button.button == buttons[button])
                self.m_buttonsPressed.set(size_t(button));
    }
    return 1;
}

bool nHIDSourceSDL::Open(void* window)
{
    // The window is stored before anything can fail, so ReadPointer uses it even when joystick
    // set-up fails.
    m_window = window;
    MapKeys();
    WatchPresses();
    // Without a window only keys and pointer are served. A repeated Open leaves open game devices
    // as they are.
    if (window == nullptr || m_gameDevicesOpen)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    {
        nLogHolder::Get() << "[!] Input: cannot open game devices: " << SDL_GetError() << "\n";
        return false;
    }
    m_gameDevicesOpen = true;
    // Force feedback is optional: its failure is logged, Open still succeeds, and game sources are
    // told it is missing.
    m_hapticOpen = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    if (!m_hapticOpen)
        nLogHolder::Get() << "[*] Input: no force feedback: " << SDL_GetError() << "\n";
    return true;
}

void nHIDSourceSDL::Update()
{
    if (m_gameDevicesOpen)
        SDL_JoystickUpdate();
}

nHIDKeyState nHIDSourceSDL::PollKeys()
{
    WatchPresses();
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    nHIDKeyState keys;
    // One lock covers both reading and clearing the pressed bits, so no press noted between the
    // two is lost.
    const std::lock_guard<std::mutex> lock(m_pressesMutex);
    for (int key = 0; key < SourceKeyCount; ++key)
    {
        for (int scancode : m_scancodes[key])
        {
            // A source key is down when any of its scancodes is held now or was pressed since the
            // last poll; Return, for example, counts from either Return or keypad Enter. Scancodes
            // beyond SDL's state array are ignored.
            if (scancode != SDL_SCANCODE_UNKNOWN && scancode < count &&
                (state[scancode] != 0 || m_keysPressed.test(size_t(scancode))))
                keys.down[key] = true;
        }
    }
    // Clearing after every poll makes a short press show exactly once.
    m_keysPressed.reset();
    return keys;
}

nHIDPointerState nHIDSourceSDL::PollPointer()
{
    WatchPresses();
    nHIDPointerState pointer = ReadPointer();
    const std::lock_guard<std::mutex> lock(m_pressesMutex);
    // A click shorter than the poll interval still reads as down for one poll.
    pointer.left = pointer.left || m_buttonsPressed.test(0);
    pointer.right = pointer.right || m_buttonsPressed.test(1);
    pointer.middle = pointer.middle || m_buttonsPressed.test(2);
    m_buttonsPressed.reset();
    return pointer;
}

// The cursor relative to the window: SDL's own coordinates while the window has the mouse, else
// the desktop position less the window's, so a held drag outside the window keeps counting.
nHIDPointerState nHIDSourceSDL::ReadPointer() const
{
    nHIDPointerState pointer;
    // Without a window every field stays zero, and the client size of 0 tells the mouse not to
    // push axes.
    if (m_window == nullptr)
        return pointer;
    SDL_Window* window = static_cast<SDL_Window*>(m_window);
    Uint32 buttons = 0;
    if (SDL_GetMouseFocus() == window)
        buttons = SDL_GetMouseState(&pointer.x, &pointer.y);
    else
    {
        int windowX = 0;
        int windowY = 0;
        buttons = SDL_GetGlobalMouseState(&pointer.x, &pointer.y);
        SDL_GetWindowPosition(window, &windowX, &windowY);
        pointer.x -= windowX;
        pointer.y -= windowY;
    }
    SDL_GetWindowSize(window, &pointer.clientWidth, &pointer.clientHeight);
    pointer.left = (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) != 0;
    pointer.right = (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) != 0;
    pointer.middle = (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) != 0;
    return pointer;
}

int nHIDSourceSDL::GetGameDeviceCount() const
{
    if (!m_gameDevicesOpen)
        return 0;
    const int count = SDL_NumJoysticks();
    // SDL_NumJoysticks reports errors as negative numbers, which count as no devices.
    return count > 0 ? count : 0;
}

bool nHIDSourceSDL::DescribeGameDevice(int index, nHIDDescriptor& descriptor) const
{
    if (index < 0 || index >= GetGameDeviceCount())
        return false;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(index);
    // A device SDL gives no instance id is not described.
    if (id < 0)
        return false;
    const char* name = SDL_JoystickNameForIndex(index);
    // A missing name becomes an empty string.
    descriptor.name = name != nullptr ? name : "";
    descriptor.flags = 0;
    StoreInstanceId(id, descriptor);
    if (m_hapticOpen)
    {
        // Whether a joystick has force feedback is known only with it open.
        if (SDL_Joystick* joystick = SDL_JoystickOpen(index))
        {
            if (SDL_JoystickIsHaptic(joystick) == SDL_TRUE)
                descriptor.flags |= nHIDDescriptor::FlagForceFeedback;
            SDL_JoystickClose(joystick);
        }
    }
    return true;
}

std::unique_ptr<nHIDGameSource> nHIDSourceSDL::OpenGameDevice(const nHIDDescriptor& descriptor)
{
    const SDL_JoystickID id = LoadInstanceId(descriptor);
    const int count = GetGameDeviceCount();
    for (int index = 0; index < count; ++index)
    {
        // Matching by instance id finds the same connection even if device indices shifted after
        // it was described.
        if (SDL_JoystickGetDeviceInstanceID(index) != id)
            continue;
        SDL_Joystick* joystick = SDL_JoystickOpen(index);
        if (joystick == nullptr)
            return nullptr;
        return std::make_unique<nHIDGameSourceSDL>(joystick, m_hapticOpen);
    }
    // A device unplugged after it was described is no longer listed, so null is returned.
    return nullptr;
}

void nHIDSourceSDL::MapKeys()
{
    // The second scancode defaults to unknown, which PollKeys skips.
    const auto map = [this](nHIDSourceKey key, SDL_Scancode first, SDL_Scancode second = SDL_SCANCODE_UNKNOWN)
    {
        m_scancodes[key][0] = first;
        m_scancodes[key][1] = second;
    };
    map(SourceKeyUp, SDL_SCANCODE_UP);
    map(SourceKeyDown, SDL_SCANCODE_DOWN);
    map(SourceKeyLeft, SDL_SCANCODE_LEFT);
    map(SourceKeyRight, SDL_SCANCODE_RIGHT);
    map(SourceKeyLeftShift, SDL_SCANCODE_LSHIFT);
    map(SourceKeyRightShift, SDL_SCANCODE_RSHIFT);
    map(SourceKeyLeftControl, SDL_SCANCODE_LCTRL);
    map(SourceKeyRightControl, SDL_SCANCODE_RCTRL);
    map(SourceKeyAlt, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    map(SourceKeyLeftSystem, SDL_SCANCODE_LGUI);
    map(SourceKeyRightSystem, SDL_SCANCODE_RGUI);
    // SDL's F1 to F12 scancodes are consecutive, so key F1+i maps to scancode F1+i.
    for (int i = 0; i < 12; ++i)
        map(nHIDSourceKey(SourceKeyF1 + i), SDL_Scancode(SDL_SCANCODE_F1 + i));
    map(SourceKeyPause, SDL_SCANCODE_PAUSE);
    map(SourceKeyScrollLock, SDL_SCANCODE_SCROLLLOCK);
    map(SourceKeyNumLock, SDL_SCANCODE_NUMLOCKCLEAR);
    map(SourceKeyNumpad0, SDL_SCANCODE_KP_0);
    // SDL places keypad 0 after keypad 9, so keypad 0 is mapped alone and keys 1 to 9 run from
    // KP_1.
    for (int i = 1; i <= 9; ++i)
        map(nHIDSourceKey(SourceKeyNumpad0 + i), SDL_Scancode(SDL_SCANCODE_KP_1 + i - 1));
    map(SourceKeyEscape, SDL_SCANCODE_ESCAPE);
    map(SourceKeySpace, SDL_SCANCODE_SPACE);
    map(SourceKeyTab, SDL_SCANCODE_TAB);
    map(SourceKeyBackspace, SDL_SCANCODE_BACKSPACE);
    map(SourceKeyPageUp, SDL_SCANCODE_PAGEUP);
    map(SourceKeyPageDown, SDL_SCANCODE_PAGEDOWN);
    map(SourceKeyReturn, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER);
    // Digit 0 also sits after 9 among SDL's scancodes, while keycodes SDLK_0 to SDLK_9 are
    // consecutive. Digit i therefore falls back to SDL_SCANCODE_1 + i - 1.
    map(SourceKeyDigit0, ScancodeTyping(SDLK_0, SDL_SCANCODE_0));
    for (int i = 1; i <= 9; ++i)
        map(nHIDSourceKey(SourceKeyDigit0 + i),
            ScancodeTyping(SDLK_0 + i, SDL_Scancode(SDL_SCANCODE_1 + i - 1)));
    // Letter keycodes run from SDLK_a and their scancodes from A to Z in order, so one offset
    // serves both.
    for (int i = 0; i < 26; ++i)
        map(nHIDSourceKey(SourceKeyA + i), ScancodeTyping(SDLK_a + i, SDL_Scancode(SDL_SCANCODE_A + i)));
}
