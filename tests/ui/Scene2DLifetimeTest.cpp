/*
 * Tests that deleting or clearing 2D scene items leaves the scene holding nothing that points at
 * them: input records, the dragged window, pressed widgets, the cursor and the fade. The fixture's
 * constructor registers a Squirrel native, DeleteItem, so script handlers can delete the item
 * their event is about. The native reaches the scene through the file-scope g_scene pointer, which
 * the fixture sets on construction and clears on destruction. Tests drive the scene with Frame
 * calls and check its getters, the captured log and the printed script lines.
 */
#include "ui/Scene2DFixture.h"

#include "script/binding/nNativeArgs.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/nObjectType.h"

#include <string>
#include <vector>

namespace
{
using Lines = std::vector<std::string>;

// Only valid while a Scene2DLifetime fixture exists, so the native can only reach the scene of the
// running test.
nScene2D* g_scene = nullptr;

// DeleteItem(handle): what UIDeleteWindow will do, for handlers that delete what they stand on.
SQInteger DeleteItem(HSQUIRRELVM vm)
{
    void* item = nullptr;
    // Slot 2 must hold a window object handle; any other value fails the script call with
    // SQ_ERROR.
    if (!GetObjectArg(vm, 2, ObjectTypeWindow, item))
        return SQ_ERROR;
    g_scene->DeleteItem(static_cast<nItem2D*>(item));
    // Returning 0 pushes no result, so the script call yields null.
    return 0;
}

class Scene2DLifetime : public Scene2DFixture
{
protected:
    Scene2DLifetime()
    {
        // Set before any script runs, so a handler fired by any later Frame finds the scene.
        g_scene = scene;
        static const nNativeEntry native{"DeleteItem", DeleteItem, ".x"};
        RegisterNative(vm.GetHandle(), native);
        // Vanish deletes the window of its event's target from inside its own handler; Note only
        // prints the event number, which the tests compare through ScriptLines.
        RunScript(R"(
function Vanish(e, t) { print("vanish " + e); DeleteItem(t.window); }
function Note(e, t) { print("event " + e); }
)");
    }
    ~Scene2DLifetime() override { g_scene = nullptr; }
};
} // namespace

TEST_F(Scene2DLifetime, DeletingAnItemDropsEveryReferenceTheSceneHoldsToIt)
{
    nWindow* window = AddWindow("w", 100, 100, 200, 100);
    window->AddStyle(StyleMovable);
    nWidget* base = new FlatWidget(scene, 1);
    base->SetRect(nRect{0, 0, 200, 100});
    // Holds the widget past the window's deletion, so the check after the next frame can still
    // read it.
    nSharedPtr<nWidget> kept(base); // a script handle would keep the widget alive like this
    window->SetBaseWidget(base);
    // A press, then a one-pixel move with the button held, starts dragging the movable window, so
    // the scene's input now points at both the window and its base widget.
    Frame(150, 150, true);
    Frame(151, 150, true);
    EXPECT_EQ(scene->GetDraggedWindow(), window);
    EXPECT_EQ(scene->GetInput().widget.Get(), base);
    EXPECT_EQ(scene->GetInput().pressed[0].Get(), base);
    scene->DeleteItem(window);
    // Both the current and the previous frame's input are checked, since either could still hold
    // the deleted window.
    for (const nScene2DInput* input : {&scene->GetInput(), &scene->GetPreviousInput()})
    {
        EXPECT_EQ(input->window, nullptr);
        EXPECT_EQ(input->widget.Get(), nullptr);
        EXPECT_EQ(input->pressed[0].Get(), nullptr);
    }
    EXPECT_EQ(scene->GetDraggedWindow(), nullptr);
    // This frame must run without touching the freed window; afterwards the kept widget reports no
    // window.
    Frame(152, 150);
    EXPECT_EQ(base->GetWindow(), nullptr);

    log.text.clear();
    // The sprite was never added to the scene, so DeleteItem only logs and leaves it alone, which
    // matters because it lives on the stack.
    nSprite2D stranger(scene, nullptr, nullptr, "stranger");
    scene->DeleteItem(&stranger);
    EXPECT_EQ(log.text, "[*] 2D item 'stranger' is not in this scene and is not deleted.\n");
}

TEST_F(Scene2DLifetime, AHandlerMayDeleteTheItemItsEventIsAbout)
{
    nWindow* window = AddWindow("w", 100, 100, 200, 100);
    nWidget* base = new FlatWidget(scene, 1);
    base->SetRect(nRect{0, 0, 200, 100});
    window->SetBaseWidget(base);
    base->SetEventHandler(EventLeftMouseDown, Function("Vanish"), nullptr);
    window->SetEventHandler(EventMouseEnter, Function("Note"), nullptr);
    // The first frame enters the window, so Note prints; the second presses, and Vanish deletes
    // the window during its own button-down dispatch.
    Frame(150, 150);
    Frame(150, 150, true);
    EXPECT_EQ(scene->GetItemCount(), 0u);
    // Later frames, including a move away, must not reach the deleted window or widget.
    Frame(150, 150);
    Frame(400, 400);

    nSprite2D* sprite = AddSprite("s", 100, 100, 100, 100);
    sprite->SetEventHandler(EventLeftMouseClick, Function("Vanish"), nullptr);
    sprite->SetEventHandler(EventRightMouseClick, Function("Note"), nullptr);
    // Both buttons go down in this frame and come up in the next. The left click's Vanish deletes
    // the sprite, so the right-click Note never prints, as the expected lines show.
    Frame(150, 150, true, true);
    Frame(150, 150);
    EXPECT_EQ(scene->GetItemCount(), 0u);
    EXPECT_EQ(ScriptLines(), (Lines{"event 10", "vanish 4", "vanish 1"}));
}

TEST_F(Scene2DLifetime, ClearSendsOnDeleteAndForgetsItemsCursorAndFade)
{
    WritePicture("cursor.tga", 8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    scene->SetCursor("cursor.tga");
    nWindow* window = AddWindow("w", 100, 100, 200, 100);
    window->AddStyle(StyleMovable);
    scene->SetFade(0.5f);
    scene->SetFadeColor(10, 20, 30);
    // The press makes the scene hold the window as pointed-at before Clear runs.
    Frame(150, 150, true);
    scene->Clear();
    EXPECT_EQ(scene->GetItemCount(), 0u);
    EXPECT_EQ(scene->GetCursor(), nullptr);
    EXPECT_EQ(scene->GetDraggedWindow(), nullptr);
    EXPECT_EQ(scene->GetWindowBelowCursor(), nullptr);
    EXPECT_EQ(scene->GetFade(), 0.0f);
    EXPECT_EQ(scene->GetFadeColor().r, 0.0f);
    EXPECT_FALSE(scene->IsSkinComplete());
    // A frame after Clear must run with no items and no cursor.
    Frame(151, 150);
}

TEST_F(Scene2DLifetime, AWidgetThatGoesAwayLeavesNoPressedWidgetBehind)
{
    nWindow* window = AddWindow("w", 100, 100, 200, 100);
    nWidget* base = new FlatWidget(scene, 1);
    base->SetRect(nRect{0, 0, 200, 100});
    auto* inner = new FlatWidget(scene, 2);
    inner->SetRect(nRect{0, 0, 100, 100});
    base->AddChild(inner);
    window->SetBaseWidget(base);
    Frame(150, 150, true);
    EXPECT_EQ(scene->GetInput().pressed[0].Get(), inner);
    // The scene's pressed slot is cleared at once, before any frame runs.
    base->RemoveChild(inner);
    EXPECT_EQ(scene->GetInput().pressed[0].Get(), nullptr);
    Frame(150, 150);
}

// The cursor fades out once after resting longer than the delay, and any move brings it back.
TEST_F(Scene2DLifetime, TheCursorHidesAfterItsDelayAndShowsOnAMove)
{
    WritePicture("cursor.tga", 8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    scene->SetCursor("cursor.tga");
    nWindow* cursor = scene->GetCursor();
    scene->SetCursorAutoHideDelay(1.0f);
    // engine.clock is the time the scene reads. At 0.9 s the rest is still under the 1 s delay, so
    // no fade list has started.
    engine.clock = 0.0f;
    Frame(100, 100);
    engine.clock = 0.9f;
    Frame(100, 100);
    EXPECT_TRUE(cursor->IsCommandListDone());
    // At 1.5 s the delay has passed and a fade command list is running.
    engine.clock = 1.5f;
    Frame(100, 100);
    EXPECT_FALSE(cursor->IsCommandListDone());
    // Ten frames finish the fade: opacity reaches zero and the visible flag is cleared.
    for (int frame = 0; frame < 10; ++frame)
        Frame(100, 100);
    EXPECT_FALSE(cursor->HasFlag(SpriteFlagVisible));
    EXPECT_NEAR(cursor->GetOpacity(), 0.0f, 1e-5f);
    // A one-pixel move brings back full opacity and visibility at once and ends the list.
    Frame(101, 100);
    EXPECT_TRUE(cursor->HasFlag(SpriteFlagVisible));
    EXPECT_FLOAT_EQ(cursor->GetOpacity(), 1.0f);
    EXPECT_TRUE(cursor->IsCommandListDone());

    // A delay of 0 turns auto-hide off: ten seconds at rest leave the cursor shown.
    scene->SetCursorAutoHideDelay(0.0f);
    engine.clock = 10.0f;
    Frame(101, 100);
    EXPECT_TRUE(cursor->HasFlag(SpriteFlagVisible));
}
