#include "platform/nHIDSourceSDL.h"

#include <SDL.h>

#include <gtest/gtest.h>

namespace
{
// SDL's event loop without a window: events pushed here reach the source as a window's would.
struct InputTestSourceSDLFixture : testing::Test
{
    void SetUp() override { ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError(); }
    void TearDown() override
    {
        source.reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    static void PushKey(Uint32 type, SDL_Scancode scancode)
    {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static void PushButton(Uint32 type, Uint8 button)
    {
        SDL_Event event{};
        event.type = type;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.button = button;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    std::unique_ptr<nHIDSourceSDL> source = std::make_unique<nHIDSourceSDL>();
};
} // namespace

// SDL's key state is up again by the time the script polls: the press itself is what is kept.
TEST_F(InputTestSourceSDLFixture, AKeyPressedAndReleasedBetweenPollsIsDownOnceThenUp)
{
    EXPECT_FALSE(source->PollKeys().IsDown(SourceKeyA));
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_A);
    PushKey(SDL_KEYUP, SDL_SCANCODE_A);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER);
    PushKey(SDL_KEYUP, SDL_SCANCODE_KP_ENTER);
    SDL_PumpEvents();
    const nHIDKeyState first = source->PollKeys();
    EXPECT_TRUE(first.IsDown(SourceKeyA));
    EXPECT_TRUE(first.IsDown(SourceKeyReturn)); // either Enter key
    EXPECT_FALSE(first.IsDown(nHIDSourceKey(SourceKeyA + 1)));
    const nHIDKeyState second = source->PollKeys();
    EXPECT_FALSE(second.IsDown(SourceKeyA));
    EXPECT_FALSE(second.IsDown(SourceKeyReturn));
}

TEST_F(InputTestSourceSDLFixture, AClickBetweenPollsIsDownOnceThenUpForEachButton)
{
    source->PollPointer();
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE);
    const nHIDPointerState first = source->PollPointer();
    EXPECT_TRUE(first.left);
    EXPECT_FALSE(first.right);
    EXPECT_TRUE(first.middle);
    const nHIDPointerState second = source->PollPointer();
    EXPECT_FALSE(second.left);
    EXPECT_FALSE(second.middle);
}

// Each source keeps its own presses: the viewer's keys and the script's keyboard both see a tap.
TEST_F(InputTestSourceSDLFixture, EverySourceSeesThePressOnce)
{
    nHIDSourceSDL other;
    other.PollKeys();
    source->PollKeys();
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE);
    PushKey(SDL_KEYUP, SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(source->PollKeys().IsDown(SourceKeyEscape));
    EXPECT_TRUE(other.PollKeys().IsDown(SourceKeyEscape));
    EXPECT_FALSE(other.PollKeys().IsDown(SourceKeyEscape));
}
