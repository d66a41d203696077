/*
 * Runs scene scripts whose OnSetup calls the engine's UI natives directly, then checks what they
 * print, which errors they raise, and that hostile arguments let the run end normally. Each test
 * builds a body of script statements. RunSetup wraps that body in class S with ui bound to the
 * scene's UI, writes it beside a fixed scene file, and runs the binary without renderer or mixer,
 * with the core data directory added. Results come back as [S] lines, compared through ScriptLines
 * or HasLine, and errors as [!] lines, searched by HasErrorHolding.
 */
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>>\n";

// A scene script whose OnSetup runs the body with the scene's 2D layer as "ui"; the run ends after
// its first frame.
std::string SetupScript(const std::string& body)
{
    // The body is pasted inside OnSetup as it stands, so it must be whole statements and may use
    // ui. OnUpdate ends the scene, so the run stops after its first update.
    return "class S {\n  function OnSetup(s) {\n    local ui = SceneGetUI(s);\n" + body +
           "\n  }\n  function OnUpdate(s) { SceneEnd(s); }\n}\n";
}

KestrunRun RunSetup(const std::string& body)
{
    // Only the two written files are in the run's directory; -CC adds the core data directory to
    // them.
    return RunKestrunWithFiles({{"s.nms", SceneFile}, {"s.nut", SetupScript(body)}},
                               {"s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"});
}

// Whether an error line of the run holds the text.
bool HasErrorHolding(const std::string& output, const std::string& text)
{
    // Each [!] line runs from its marker to the next newline. On a last line without one, find
    // gives npos and substr takes the rest of the output.
    for (size_t at = output.find("[!] "); at != std::string::npos; at = output.find("[!] ", at + 1))
        if (output.substr(at, output.find('\n', at) - at).find(text) != std::string::npos)
            return true;
    return false;
}

// Each print gives one line of the expected list, in order, so a print added or removed here must
// be matched there.
const char* const WindowChecks = R"(
    local w = UIAddWindow(ui, 7, 10, 20, 310, 200);
    local r = WindowGetRect(w), t = WindowGetCacheTexture(w);
    print("rect " + r.sx + " " + r.sy + " " + r.ex + " " + r.ey);
    print("cache " + TextureGetWidth(t) + "x" + TextureGetHeight(t));
    WindowSetSize(w, 600, 200);
    t = WindowGetCacheTexture(w);
    print("cache " + TextureGetWidth(t) + "x" + TextureGetHeight(t));
    WindowSetSize(w, 0, -5);
    local size = WindowGetSize(w);
    print("size " + size.x + "x" + size.y);
    WindowSetOpacity(w, 3);
    print("opacity " + WindowGetOpacity(w));
    WindowSetOpacity(w, -1);
    print("opacity " + WindowGetOpacity(w));
    local style = WindowGetStyle(w);
    WindowAddStyle(w, StyleMovable);
    local moving = WindowGetStyle(w);
    WindowRemoveStyle(w, StyleMovable);
    print("style " + (moving == (style | 512)) + " " + (WindowGetStyle(w) == style));
    print("font " + ObjectIsValid(UILoadFont("@core/default.ttf")) + " " + ObjectIsValid(UIGetFont("none.ttf")));
    print("constants " + StyleNonSkinned + " " + EventMove + " " + TextFormatLine);
    UISetInternalResolution(ui, 0, 480);
    local resolution = UIGetInternalResolution(ui);
    print("resolution " + resolution.x + "x" + resolution.y);
)";

TEST(UINativesRun, WindowsAnswerAsTheirScene)
{
    const KestrunRun run = RunSetup(WindowChecks);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The window placed at (10, 20) with size 310 x 200 reports its rect from 0, 0. Its cache
    // texture is 512 x 256, and 1024 x 256 once it is 600 wide. A size of 0 x -5 reads back as 1 x
    // 1, and opacities 3 and -1 read back as 1 and 0. StyleMovable adds the bit 512, and after a
    // width of 0 is asked, the internal resolution reads 1280 x 960.
    const std::vector<std::string> expected = {"rect 0 0 310 200",   "cache 512x256",    "cache 1024x256",
                                               "size 1x1",           "opacity 1",        "opacity 0",
                                               "style true true",    "font false false", "constants 64 13 0",
                                               "resolution 1280x960"};
    EXPECT_EQ(ScriptLines(run.output), expected) << run.output;
}

// The text widget is given new text with no later layout. The narrow spacer is deleted before a
// second layout, after which its handle is no longer valid.
const char* const WidgetChecks = R"(
    local w = UIAddWindow(ui, 8, 0, 0, 404, 100);
    local sizer = UIAddHorizontalSizerWidget(ui, 1);
    local narrow = UIAddSpacerWidget(ui, 2), wide = UIAddSpacerWidget(ui, 3);
    WidgetSetFormattingSize(narrow, 1, 1);
    WidgetSetFormattingSize(wide, 3, 1);
    SizerAddWidget(sizer, narrow);
    SizerAddWidget(sizer, wide);
    WindowSetBaseWidget(w, sizer);
    WindowForceLayout(w);
    foreach (spacer in [narrow, wide]) {
      local r = WidgetGetRect(spacer);
      print("spacer " + r.sx + " " + r.sy + " " + r.ex + " " + r.ey);
    }
    local text = SizerAddWidget(sizer, UIAddStaticTextWidget(ui, 4, "hello", "Default"));
    TextSetText(text, "changed");
    print("text accepted");
    print("cast " + ObjectIsValid(WidgetToText(CastToWidget(sizer))));
    local check = UIAddCheckWidget(ui, 5, "label", "Default", false);
    CheckWidgetSetState(check, true);
    print("check " + CheckWidgetGetState(check));
    local narrowRect = Rect();
    narrowRect.ex = 40;
    narrowRect.ey = 400;
    local one = TextComputeRect(narrowRect, "word", "Default", {format = "paragraph"});
    local three = TextComputeRect(narrowRect, "word word word", "Default", {format = "paragraph"});
    print("paragraph " + ((one.ey - one.sy) < (three.ey - three.sy)));
    UIDeleteWidget(ui, narrow);
    WindowForceLayout(w);
    print("deleted " + ObjectIsValid(narrow));
)";

TEST(UINativesRun, WidgetsLayOutInTheirWindow)
{
    const KestrunRun run = RunSetup(WidgetChecks);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The formatting widths 1 and 3 share the 400 columns inside the 404-wide window's 2-pixel
    // margins. The narrow spacer gets 100 (2 to 102) and the wide one 300 (102 to 402), both on
    // rows 2 to 98. The sizer is not a text widget, so the cast is false.
    const std::vector<std::string> expected = {"spacer 2 2 102 98", "spacer 102 2 402 98", "text accepted",
                                               "cast false",        "check true",          "paragraph true",
                                               "deleted false"};
    EXPECT_EQ(ScriptLines(run.output), expected) << run.output;
}

TEST(UINativesRun, BadArgumentsStopTheScriptWithTheirError)
{
    // A call that stops the script, and a text its error line must hold.
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Each case gets its own run, after a 64 x 64 window w with id 1. The last case deletes a
    // spacer and then uses its handle.
    const Case cases[] = {
        {"WindowGetTitle(UIAddSprite(ui, 1, WindowGetCacheTexture(w), 0, 0, 8, 8))",
         "Sprite is not a window"},
        {"WindowGetZOrder(NullWindow)", "CObject is null"},
        {"WindowGetRect(NullWindow)", "CObject is null"},
        {"WindowMoveToFrontOf(w, NullWindow)", "CObject is null"},
        {"UIAddWindow(ui, 1, 2, 3)", "UIAddWindow: expected 6 parameters, got 4"},
        {"UIDeleteWidget(ui, w)", "Object is not a widget"},
        {"WindowSetBaseWidget(w, PictureNew())", "Object is not a widget"},
        {"CastToWidget(PictureNew())", "Object is not a widget"},
        {"WidgetIsHidden(WindowGetChild(w, 99))", "Widget is null"},
        {"ContainerWidgetSetPosition(UIAddContainerWidget(ui, 1), UIAddSpacerWidget(ui, 2), 1, 2)",
         "Widget not in container"},
        {"TextSetText(UIAddHorizontalSizerWidget(ui, 1), \"x\")", "Expected 'Text Widget' got 'Base Sizer'"},
        {"local x = UIAddSpacerWidget(ui, 1); UIDeleteWidget(ui, x); WidgetIsHidden(x)",
         "Object is not a widget"},
    };
    for (const Case& c : cases)
    {
        // The print after the call shows whether the script went on past the error.
        const KestrunRun run = RunSetup(
            std::string("    local w = UIAddWindow(ui, 1, 0, 0, 64, 64);\n    ") + c.call +
            ";\n    print(\"went on\");");
        // These runs must end with 3 when the script stops with an error, unlike the 0 of the runs
        // above.
        EXPECT_EQ(run.exitCode, 3) << c.call << "\n" << run.output;
        EXPECT_TRUE(HasErrorHolding(run.output, c.error)) << c.call << "\n" << run.output;
        EXPECT_FALSE(HasLine(run.output, "[S] went on")) << c.call;
    }
}

// Sizes, ids, colours, styles and handler values of every kind: each is refused or taken, and the
// run ends normally (the sanitizers watch the binary).
TEST(UINativesRun, HostileValuesNeverCrash)
{
    // Every value goes to every setter, so a setter that crashes on any of the eight values shows
    // up as a run that does not end with 0.
    const KestrunRun run = RunSetup(R"(
    local values = [0, -1, 0x7FFFFFFF, -0x80000000, 1e30, -1e30, 0.0 / 0.0, 1.0 / 0.0];
    local t = WindowGetCacheTexture(UIAddWindow(ui, 0, 0, 0, 8, 8));
    foreach (v in values) {
      // An id or a place that is no number makes nothing; the setters below get the value instead.
      UIDeleteWindow(ui, UIAddWindow(ui, v, v, v, 16, 16));
      UIDeleteWindow(ui, UIAddSprite(ui, v, t, v, v, v, v));
      UIDeleteWindow(ui, UIAddWindow(ui, v, 0, 0, 16, 16));
      UIDeleteWindow(ui, UIAddSprite(ui, v, t, 0, 0, 16, 16));
      local w = UIAddWindow(ui, 1, 0, 0, 16, 16);
      local s = UIAddSprite(ui, 2, t, 0, 0, 16, 16);
      WindowSetPosition(s, v, v);
      WindowSetScale(w, v, v);
      WindowSetPivot(w, v, v);
      WindowSetRotation(w, v);
      WindowSetZOrder(w, v);
      WindowSetOpacity(w, v);
      WindowSetStyle(w, v);
      WindowSetBackgroundColor(w, v);
      WindowGetScreenRect(s);
      WindowCentre(s);
      WindowForceLayout(w);
      WindowCompose(w);
      WindowSetEventHandler(w, v, function(e, t) {});
      WindowSetEventHandlerWithContext(s, v, v, function(e, t) {});
      UISetInternalResolution(ui, v, v);
      UISetGlobalFadeEffect(ui, v);
      UISetGlobalFadeColor(ui, v, v, v);
      UISetCursorAutoHideDelay(ui, v);
      UIAddCanvasWidget(ui, v, v, v);
      UIDeleteWindow(ui, w);
    }
    // Sizes one at a time: the largest window holds a cache of 8192 x 8192 pixels.
    foreach (v in [0, -1, 0.0 / 0.0, -1e30, 1e30]) {
      UIDeleteWindow(ui, UIAddWindow(ui, 1, 0, 0, v, v));
      local w = UIAddWindow(ui, 1, 0, 0, 16, 16);
      WindowSetSize(w, v, v);
      WindowForceLayout(w);
      UIDeleteWindow(ui, w);
    }
    UIRender(ui);
    local a = UIAddWindow(ui, 1, 0, 0, 8, 8), b = UIAddWindow(ui, 2, 0, 0, 8, 8);
    WindowSetParent(b, a);
    WindowSetParent(a, b);
    WindowSetParent(a, a);
    UIDeleteWindow(ui, a);
    UIDeleteWindow(ui, NullWindow);
    WindowSetEventHandlerWithContext(b, EventMove, null, function(e, t) {});
    print("survived " + ObjectIsValid(WindowGetParent(b)) + " " + ObjectIsValid(UIAddCanvasWidget(ui, 1, 9000, 4)));
)");
    // "survived false false" means b has no valid parent once a is deleted, and a canvas 9000 wide
    // is not made.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] survived false false")) << run.output;
}
} // namespace
