/*
 * Tests for the script natives that drive windows and widgets, run against two 2D scenes that have
 * no engine. The fixture builds the scene bound as g_ui, plus a second scene with one window in
 * it, for calls that cross scenes. Before each evaluation, Eval binds the globals again. Order,
 * FindItem and FindWindow read the scene's item list directly, so each test can check the scene
 * state after the script's own printed output or error text.
 */
#include "ScriptApiFixture.h"

#include "script/nObjectType.h"
#include "script/nScriptValue.h"
#include "ui/nScene2D.h"
#include "ui/nSizerWidget.h"
#include "ui/nWindow.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// A 2D scene without engine as "g_ui", and one item of a second scene as "g_other".
class UIWindowApiTest : public ScriptApiFixture
{
protected:
    void SetUp() override
    {
        ScriptApiFixture::SetUp();
        ui = std::make_unique<nScene2D>(nullptr, &machine, "ui");
        other = std::make_unique<nScene2D>(nullptr, &machine, "other");
        // AddItem returns the item it was given as an nItem2D pointer, so the cast back to nWindow
        // is needed to keep it for later binding.
        otherWindow =
            static_cast<nWindow*>(other->AddItem(new nWindow(other.get(), nullptr, "elsewhere", "Window")));
        ui->SetMouse(nullptr);
        other->SetMouse(nullptr);
    }

    void TearDown() override
    {
        // Both scenes were built with a pointer to the machine, so they are destroyed before the
        // base fixture tears the machine down.
        other.reset();
        ui.reset();
        ScriptApiFixture::TearDown();
    }

    // Evaluate with the scenes bound again after an error reopened the machine.
    std::string Eval(const std::string& text)
    {
        // After a script error the machine is no longer running, and the next evaluation would
        // fail without this reopen.
        if (machine.GetState() != ScriptVMRunning)
            Reopen();
        // The slots are set on every call, so they exist after a reopen as well as on a first run.
        machine.SetSlot("g_ui", nScriptValue(ObjectTypeWindowSystem, ui.get()), nullptr);
        machine.SetSlot("g_other", nScriptValue(ObjectTypeWindow, static_cast<nItem2D*>(otherWindow)),
                        nullptr);
        machine.SetSlot("g_otherui", nScriptValue(ObjectTypeWindowSystem, other.get()), nullptr);
        return Evaluate(text);
    }

    // The names of the scene's items in list order.
    std::string Order() const
    {
        std::string names;
        // Items are named after their ids, and the tests use single-digit ids, so the result "213"
        // means item 2 is at the head and item 3 is at the tail.
        for (auto* node = ui->GetItems().GetHead(); node; node = node->next)
            names += node->value->GetName().GetText();
        return names;
    }

    nItem2D* FindItem(const char* name) const
    {
        for (auto* node = ui->GetItems().GetHead(); node; node = node->next)
            if (node->value->GetName() == name)
                return node->value;
        return nullptr;
    }

    nWindow* FindWindow(const char* name) const
    {
        nItem2D* item = FindItem(name);
        // A named item that is not a window, such as a sprite, yields null here rather than a
        // wrong cast.
        return item && item->GetType() == Item2DWindow ? static_cast<nWindow*>(item) : nullptr;
    }

    std::unique_ptr<nScene2D> ui;
    std::unique_ptr<nScene2D> other;
    nWindow* otherWindow = nullptr;
};

// Three windows with ids 1 to 3 and the same rectangle, added in that order, so the starting
// Order() is "123".
const char* const ThreeWindows =
    "a <- UIAddWindow(g_ui, 1, 0, 0, 8, 8); b <- UIAddWindow(g_ui, 2, 0, 0, 8, 8);"
    "c <- UIAddWindow(g_ui, 3, 0, 0, 8, 8);";

TEST_F(UIWindowApiTest, AnInternalResolutionThatIsNotPositiveIsRefusedAndTheOldOneKept)
{
    // Neither refused call changes anything, so the first print still shows the starting
    // (1280,960,0,1).
    EXPECT_EQ(Eval("UISetInternalResolution(g_ui, 0, 480); UISetInternalResolution(g_ui, 640, -2);"
                   "print(V(UIGetInternalResolution(g_ui)));"
                   "UISetInternalResolution(g_ui, 640, 480); print(V(UIGetInternalResolution(g_ui)))"),
              "(1280,960,0,1)(640,480,0,1)");
}

TEST_F(UIWindowApiTest, CanvasSidesOutsideOneTo8192GiveANullHandle)
{
    // Zero, negative, above 8192, huge and NaN sides are all refused, while 8192 and small sides
    // succeed.
    const std::pair<const char*, const char*> cases[] = {
        {"0, 16", "false"},        {"16, -1", "false"}, {"8193, 1", "false"}, {"1e30, 1", "false"},
        {"0.0 / 0.0, 1", "false"}, {"1, 8192", "true"}, {"3, 2", "true"},
    };
    for (const auto& [size, valid] : cases)
        EXPECT_EQ(Eval(std::string("print(ObjectIsValid(UIAddCanvasWidget(g_ui, 1, ") + size + ")))"), valid)
            << size;
}

TEST_F(UIWindowApiTest, MovingBesideAnotherItemNeedsAnotherItemOfTheSameScene)
{
    ASSERT_EQ(Eval(ThreeWindows), "");
    // The cases run in sequence on one scene. From 123, moving a in front of b gives 213, so
    // "front" means later in the list. Moving c to the back of b then gives 321. A move relative
    // to the item itself, or to g_other from another scene, leaves the order unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"WindowMoveToFrontOf(a, b)", "213"}, {"WindowMoveToBackOf(c, b)", "321"},
        {"WindowMoveToFrontOf(c, a)", "213"}, {"WindowMoveToFrontOf(a, a)", "213"},
        {"WindowMoveToBackOf(b, b)", "213"},  {"WindowMoveToFrontOf(c, g_other)", "213"},
        {"WindowMoveToBackOf(a, b)", "123"},  {"WindowMoveToFront(a)", "231"},
        {"WindowMoveToBack(a)", "123"},
    };
    for (const auto& [call, order] : cases)
    {
        EXPECT_EQ(Eval(call), "") << call;
        EXPECT_EQ(Order(), order) << call;
    }
    // A null handle raises an error, and the last check confirms the order was left at 123.
    EXPECT_EQ(Eval("WindowMoveToBackOf(a, NullWindow)"), "error: CObject is null");
    EXPECT_EQ(Eval("WindowMoveToFrontOf(NullWindow, NullWindow)"), "error: CObject is null");
    EXPECT_EQ(Order(), "123");
}

TEST_F(UIWindowApiTest, ParentsNeverFormACycle)
{
    // b under a, then c under b, are accepted. Putting a under c would close a cycle and a under
    // itself is a self-cycle, so both are refused. a stays without a parent, c keeps b, and
    // passing NullWindow clears c's parent.
    EXPECT_EQ(
        Eval(std::string(ThreeWindows) +
             "WindowSetParent(b, a); WindowSetParent(c, b); WindowSetParent(a, c); WindowSetParent(a, a);"
             "print(ObjectIsValid(WindowGetParent(a)) + \" \" + WindowCompare(WindowGetParent(c), b));"
             "WindowSetParent(c, NullWindow); print(\" \" + ObjectIsValid(WindowGetParent(c)))"),
        "false true false");
}

TEST_F(UIWindowApiTest, ADeletedBaseWidgetLeavesEveryWindowThatHeldIt)
{
    ASSERT_EQ(Eval(std::string(ThreeWindows) +
                   "x <- UIAddSpacerWidget(g_ui, 9); WindowSetBaseWidget(a, x);"
                   "s <- UIAddHorizontalSizerWidget(g_ui, 4); WindowSetBaseWidget(b, s);"),
              "");
    nWindow* a = FindWindow("1");
    nWindow* b = FindWindow("2");
    ASSERT_TRUE(a && b && a->GetBaseWidget() && b->GetBaseWidget());
    // The spacer joins the sizer of the other window while the first still holds it as its base.
    ASSERT_TRUE(static_cast<nSizerWidget*>(b->GetBaseWidget())->AddWidget(a->GetBaseWidget()));
    // Deleting the spacer both clears a's base widget and removes it from the sizer that b holds.
    EXPECT_EQ(Eval("UIDeleteWidget(g_ui, x); print(ObjectIsValid(x))"), "false");
    EXPECT_EQ(a->GetBaseWidget(), nullptr);
    EXPECT_TRUE(b->GetBaseWidget()->GetChildren().IsEmpty());
    // Layout of both windows succeeds after the delete. Only the final call errors, because x is
    // now invalid.
    EXPECT_EQ(Eval("WindowForceLayout(a); WindowForceLayout(b); WindowSetBaseWidget(c, x)"),
              "error: Object is not a widget");
}

TEST_F(UIWindowApiTest, ABaseWidgetMovesToTheWindowThatTakesItWithinItsScene)
{
    // Giving x to b takes it from a, so a no longer finds child 9.
    ASSERT_EQ(Eval(std::string(ThreeWindows) +
                   "x <- UIAddSpacerWidget(g_ui, 9); WindowSetBaseWidget(a, x);"
                   "WindowSetBaseWidget(b, x); print(ObjectIsValid(WindowGetChild(a, 9)) +"
                   "\" \" + ObjectIsValid(WindowGetChild(b, 9)))"),
              "false true");
    EXPECT_EQ(FindWindow("1")->GetBaseWidget(), nullptr);
    // A window of another scene does not take the widget, yet no error is reported.
    EXPECT_EQ(Eval("WindowSetBaseWidget(g_other, x)"), "");
    EXPECT_EQ(otherWindow->GetBaseWidget(), nullptr);
    // Deleting the window that holds x as its base leaves the widget handle valid.
    EXPECT_EQ(Eval("UIDeleteWindow(g_ui, b); print(ObjectIsValid(x))"), "true");
    EXPECT_EQ(Eval("UIDeleteWidget(g_ui, x); print(ObjectIsValid(x))"), "false");
}

// A script may keep widgets of a 2D scene that is gone (a project's machine outlives its scenes):
// releasing or deleting them later touches nothing of the scene.
TEST_F(UIWindowApiTest, WidgetsAScriptKeepsOutliveTheirScene)
{
    ASSERT_EQ(Eval("x <- UIAddSpacerWidget(g_ui, 1); y <- UIAddCheckWidget(g_ui, 2, \"l\", \"f\", true);"),
              "");
    // The scene is destroyed while the script still holds x and y.
    ui.reset();
    // Deleting y through a different scene only invalidates the handle, and dropping x releases it
    // without touching the destroyed scene.
    EXPECT_EQ(Eval("UIDeleteWidget(g_otherui, y); x = null; print(ObjectIsValid(y))"), "false");
}

TEST_F(UIWindowApiTest, NativesWithoutTheNullCheckAnswerNothingForANullHandle)
{
    // Each case has its own expected answer. Most natives answer a default such as true, false or
    // null for a null handle, while WindowIsShown raises an error. Passing a null Window where a
    // Window System is expected, or a title request for a sprite, fails the type check.
    const std::pair<const char*, const char*> cases[] = {
        {"print(WindowIsCommandListDone(NullWindow))", "true"},
        {"print(ObjectIsValid(WindowGetChild(NullWindow, 1)))", "false"},
        {"print(WindowGetOpacity(NullWindow) == null)", "true"},
        {"print(ObjectIsValid(UIAddCheckWidget(WindowGetParent(a), 1, \"l\", \"f\", true)))",
         "error: Expected 'Window System' got 'Window'"},
        {"print(WindowCompare(NullWindow, NullWindow) + \" \" + WindowCompare(a, NullWindow))", "true false"},
        {"print(WindowGetTitle(UIAddSprite(g_ui, 7, WindowGetCacheTexture(a), 0, 0, 4, 4)))",
         "error: Sprite is not a window"},
        {"print(ObjectIsValid(WindowGetChild(UIAddSprite(g_ui, 7, WindowGetCacheTexture(a), 0, 0, 4, 4), "
         "1)))",
         "false"},
        {"WindowShow(NullWindow, true); WindowSetEventHandler(NullWindow, 1, print); print(\"ignored\")",
         "ignored"},
        {"print(WindowIsShown(NullWindow))", "error: CObject is null"},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(Eval(std::string(ThreeWindows) + script), expected) << script;
}

TEST_F(UIWindowApiTest, ItemsAreNamedAfterTheirIdAndKeepTheirValues)
{
    // The packed colour is checked component by component below.
    EXPECT_EQ(Eval(std::string(ThreeWindows) +
                   "local s = UIAddSprite(g_ui, 7, WindowGetCacheTexture(a), 1, 2, 30, 40);"
                   "WindowSetBackgroundColor(a, -2130771904); UISetGlobalFadeEffect(g_ui, 2.5);"
                   "WindowSetPivot(s, 5, 10); WindowCentre(s); print(V(WindowGetPosition(s)))"),
              "(630,470,0,1)");
    ASSERT_NE(FindItem("7"), nullptr);
    const float* colour = FindWindow("1")->GetBackgroundColor();
    EXPECT_FLOAT_EQ(colour[0], 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(colour[1], 0.0f);
    EXPECT_FLOAT_EQ(colour[2], 1.0f);
    EXPECT_FLOAT_EQ(colour[3], 128.0f / 255.0f);
    // A fade of 2.5 reads back as 1.0.
    EXPECT_EQ(ui->GetFade(), 1.0f);
}
} // namespace
