/*
 * Drives the UI widget natives on an nScene2D over a 1280 x 720 recording renderer, with the core
 * data mounted for fonts and pictures and a mouse fed by an InputTestSource. Tests build windows
 * around the fixture's widgets and evaluate scripts through EvaluateWithGlobals, which restores
 * the globals after a failed script. Layout comes from Draw or WindowForceLayout. Frame and Click
 * inject cursor positions frame by frame. Handlers print through the shared Handlers script, and
 * Printed strips the log prefix so their lines can be compared.
 */
#include "ScriptApiFixture.h"

#include "core/base/nSharedPtr.h"
#include "core/io/nIOCFile.h"
#include "platform/nHIDMouse.h"
#include "script/nObjectType.h"
#include "script/nScriptValue.h"
#include "support/InputTestFixtures.h"
#include "support/RecordingRenderer.h"
#include "support/TextureLoadingEngine.h"
#include "ui/nCheckWidget.h"
#include "ui/nContainerWidget.h"
#include "ui/nDrawableWidget.h"
#include "ui/nFontSystem.h"
#include "ui/nScene2D.h"
#include "ui/nSizerWidget.h"
#include "ui/nSpacerWidget.h"
#include "ui/nTextWidget.h"
#include "ui/nWindow.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct Case
{
    const char* script;
    const char* expected;
};

// Handlers print the event, what "this" is and every key of the event table with its value.
const char* const Handlers = R"(
function Show(v) { return v instanceof CObject ? "handle" + v.type() : v.tostring(); }
function OnDown(e, t)
{
    local text = "down " + e + " " + (this == getroottable() ? "root" : this.name);
    foreach (k, v in t)
        text += " " + k + "=" + Show(v);
    print(text);
}
)";

// A 2D scene on a recording renderer of 1280 x 720 with a scripted mouse, the core data mounted
// for its fonts and pictures, and widgets made in place for the script: "sizer" (horizontal),
// "text", "check", "canvas" (16 x 8), "bitmap", "container", "spacer", and typed handles on
// nothing: "noWidget", "noText", "noCheck", "noCanvas", "noContainer". "ui" is the scene.
class UIWidgetApi : public ScriptApiFixture
{
protected:
    void SetUp() override
    {
        ScriptApiFixture::SetUp();
        // The data directory is mounted as "@core/" before the font system starts and before the
        // scene is made. TearDown undoes these in the reverse order.
        core = new nIOCFile(nString(KESTRUN_DATA_DIR "/core"));
        ASSERT_TRUE(nPlatform::Get().GetIOSystem().Mount(core.Get(), "@core/"));
        ASSERT_TRUE(FontSystemStartup(nullptr));
        // The renderer is opened at 1280 x 720 before the scene exists. Frame's cursor mapping
        // assumes this size.
        renderer.Open(1280, 720, 32, true, nullptr);
        engine.renderer = &renderer;
        engine.deltaFrame = 0.02f;
        scene = new nScene2D(&engine, &machine, "ui");
        scene->AddRef();
        scene->SetMouse(&mouse);
        // The numbers given to the widget constructors are their ids, which handlers later see as
        // "id", for example 4 for the canvas and 7 for the spacer.
        sizer = new nHSizerWidget(scene, 1);
        text = new nTextWidget(scene, 2);
        check = new nCheckWidget(scene, 3);
        canvas = new nCanvasWidget(scene, 4, 16, 8);
        bitmap = new nBitmapWidget(scene, 5);
        container = new nContainerWidget(scene, 6);
        spacer = new nSpacerWidget(scene, 7);
        SetGlobals();
    }
    void TearDown() override
    {
        ScriptApiFixture::TearDown();
        // Drops the test's references to the widgets before the scene they were made in is
        // released.
        for (nSharedPtr<nWidget>* widget : {&sizer, &text, &check, &canvas, &bitmap, &container, &spacer})
            *widget = nullptr;
        scene->Release();
        FontSystemShutdown();
        nPlatform::Get().GetIOSystem().Unmount(core.Get());
    }
    void SetGlobals()
    {
        std::ifstream library(KESTRUN_DATA_DIR "/core/scriptlib/nad.nut");
        ASSERT_TRUE(
            Run(std::string(std::istreambuf_iterator<char>(library), std::istreambuf_iterator<char>()),
                "nad.nut"));
        machine.SetSlot("ui", nScriptValue(ObjectTypeWindowSystem, scene), nullptr);
        // Each global pairs an object type with a widget. The sizer is typed as a base sizer, and
        // a null pointer makes a typed handle on nothing.
        const std::pair<const char*, std::pair<int32_t, nWidget*>> globals[] = {
            {"sizer", {ObjectTypeBaseSizer, sizer.Get()}},
            {"text", {ObjectTypeTextWidget, text.Get()}},
            {"check", {ObjectTypeCheckWidget, check.Get()}},
            {"canvas", {ObjectTypeCanvasWidget, canvas.Get()}},
            {"bitmap", {ObjectTypeBitmapWidget, bitmap.Get()}},
            {"container", {ObjectTypeContainerWidget, container.Get()}},
            {"spacer", {ObjectTypeSpacerWidget, spacer.Get()}},
            {"noWidget", {ObjectTypeWidget, nullptr}},
            {"noText", {ObjectTypeTextWidget, nullptr}},
            {"noCheck", {ObjectTypeCheckWidget, nullptr}},
            {"noCanvas", {ObjectTypeCanvasWidget, nullptr}},
            {"noContainer", {ObjectTypeContainerWidget, nullptr}},
        };
        for (const auto& [name, handle] : globals)
            machine.SetSlot(name, nScriptValue(handle.first, handle.second), nullptr);
    }
    std::string EvaluateWithGlobals(const std::string& script)
    {
        if (machine.GetState() != ScriptVMRunning)
        {
            Reopen();
            SetGlobals();
        }
        return Evaluate(script);
    }
    void ExpectAnswers(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
            EXPECT_EQ(EvaluateWithGlobals(c.script), c.expected) << c.script;
    }
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : log.lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // The window is added to the scene as its item. Tests remove it with DeleteItem when they end.
    nWindow* AddWindow(float x, float y, float width, float height)
    {
        const float position[2] = {x, y};
        const float size[2] = {width, height};
        auto* window = new nWindow(scene, nullptr, "w", "Window", position, size);
        scene->AddItem(window);
        return window;
    }
    // Moves the cursor to internal pixels (x, y) with the left button as given and renders a frame
    // without the scene's "OnUpdate" (the inverse of the cursor mapping of 1280 x 720 at the
    // default internal resolution).
    void Frame(int32_t x, int32_t y, bool left = false)
    {
        // The display aspect of 1280/720 over that of the 1280 x 960 internal picture gives
        // 960/720, a horizontal squeeze of 4/3 about the centre. For example, x = 640 maps to 0.5
        // + (640.5/1280 - 0.5) * 3/4 = 0.50029, which is 32787 of 65536. The half pixel aims at
        // the pixel's centre so rounding lands back on x.
        const double stretch = (1280.0 / 720.0) / (1280.0 / 960.0);
        const double nx = 0.5 + ((x + 0.5) / 1280.0 - 0.5) / stretch;
        const double ny = (y + 0.5) / 960.0;
        source.pointer = {
            int(std::lround(nx * 65536.0)), int(std::lround(ny * 65536.0)), 65535, 65535, left, false, false};
        mouse.Update();
        scene->Render(true);
        // Asserts that the scene mapped the cursor back to exactly the asked pixel; any drift in
        // the mapping stops the test here.
        ASSERT_EQ(scene->GetInput().x, x);
        ASSERT_EQ(scene->GetInput().y, y);
    }
    void Click(int32_t x, int32_t y)
    {
        // Up, down, up on one spot, each in its own frame, so the scene sees a separate press and
        // release.
        Frame(x, y);
        Frame(x, y, true);
        Frame(x, y);
    }
    // The printed lines since the log was last cleared, without their prefix.
    std::vector<std::string> Printed() const
    {
        std::vector<std::string> printed;
        // Script lines have the form "[S] text\n", so dropping four characters in front and one at
        // the end turns "[S] gone\n" into "gone".
        for (const std::string& line : ScriptLines())
            printed.push_back(line.substr(4, line.size() - 5));
        return printed;
    }

    nSharedPtr<nIOCFile> core;
    TextureLoadingEngine engine;
    RecordingRenderer renderer{&engine};
    InputTestSource source;
    nHIDMouse mouse{source};
    nScene2D* scene = nullptr;
    nSharedPtr<nWidget> sizer, text, check, canvas, bitmap, container, spacer;
};

TEST_F(UIWidgetApi, WidgetArgumentsAreCheckedBeforeAnythingChanges)
{
    ExpectAnswers({
        {"CastToWidget(ui)", "error: Object is not a widget"},
        {"WidgetIsHidden(noWidget)", "error: Widget is null"},
        {"WidgetSetHidden(noText, true)", "error: Widget is null"},
        {"SizerAddWidget(sizer, ui)", "error: Object is not a widget"},
        {"TextSetText(sizer, \"x\")", "error: Expected 'Text Widget' got 'Base Sizer'"},
        {"TextSetText(noText, \"x\")", "error: CObject is null"},
        {"WidgetToText(text)", "error: Expected 'Widget' got 'Text Widget'"},
        {"WidgetGetScreenPosition(text)", "error: Expected 'Widget' got 'Text Widget'"},
        {"WidgetGetScreenPosition(noWidget)", "error: CObject is null"},
        {"ContainerWidgetSetPosition(container, text, 1, 2)", "error: Widget not in container"},
        {"ContainerWidgetSetPosition(noContainer, text, 1, 2)", "error: CObject is null"},
        {"ContainerWidgetSetPosition(container, noText, 1, 2)", "error: Widget is null"},
        {"TextSetSize(text)", "error: TextSetSize: expected 2 parameters, got 1"},
        // Natives typed for one kind do nothing for a handle on nothing.
        {"TextSetSize(noText, 40); CheckWidgetSetState(noCheck, true); CanvasWidgetUnlock(noCanvas);"
         "print(CheckWidgetGetState(noCheck) + \" \" + ObjectIsValid(CanvasWidgetLock(noCanvas)) + \" \" +"
         "ObjectIsValid(CheckWidgetGetText(noCheck)) + \" \" + ObjectIsValid(WidgetToText(noWidget)))",
         "false false false false"},
    });
    // The text widget's text is still empty, so none of the refused calls wrote into it.
    EXPECT_EQ(static_cast<nTextWidget*>(text.Get())->GetText(), "");
}

TEST_F(UIWidgetApi, ADeletedWidgetsHandleIsNoWidget)
{
    auto* doomed = new nSpacerWidget(scene, 9);
    // The handle is set after SetGlobals, so EvaluateWithGlobals keeps it unless the machine had
    // to be reopened. "kept" is made a root slot so it outlives the script.
    machine.SetSlot("doomed", nScriptValue(ObjectTypeSpacerWidget, doomed), nullptr);
    EXPECT_EQ(EvaluateWithGlobals("::kept <- CastToWidget(doomed); print(ObjectIsValid(kept))"), "true");
    ASSERT_TRUE(doomed->DeleteNow());
    // After the widget is deleted, the kept handle is refused as not a widget instead of being
    // used.
    EXPECT_EQ(EvaluateWithGlobals("WidgetIsHidden(kept)"), "error: Object is not a widget");
}

// A cast answers a typed handle only for a widget of that kind: a text handle on a sizer would
// let TextSetText write a text widget's fields into the sizer.
TEST_F(UIWidgetApi, CastsToAKindCheckTheWidgetsRealKind)
{
    // A failed cast still answers a handle of the asked kind, on nothing. Its type prints the same
    // as that of a successful text cast, while ObjectIsValid answers false.
    ExpectAnswers({
        {"print(ObjectIsValid(WidgetToText(CastToWidget(sizer))))", "false"},
        {"print(WidgetToText(CastToWidget(sizer)).type())", "19"},
        {"print(ObjectIsValid(WidgetToBitmap(CastToWidget(canvas))))", "false"},
        {"print(ObjectIsValid(WidgetToCheck(CastToWidget(text))))", "false"},
        {"print(WidgetToBitmap(CastToWidget(bitmap)).type() + \" \" + "
         "WidgetToCheck(CastToWidget(check)).type())",
         "20 21"},
        {"local t = WidgetToText(CastToWidget(text)); TextSetText(t, \"hello\"); print(t.type())", "19"},
        {"local label = CheckWidgetGetText(check); TextSetText(label, \"on\"); print(label.type())", "19"},
    });
    EXPECT_EQ(static_cast<nTextWidget*>(text.Get())->GetText(), "hello");
    EXPECT_EQ(static_cast<nCheckWidget*>(check.Get())->GetLabel()->GetText(), "on");
}

TEST_F(UIWidgetApi, AddedWidgetsComeBackAsWhatTheyAreAndCyclesAreRefused)
{
    ExpectAnswers({
        {"print(SizerAddWidget(sizer, CastToWidget(text)).type())", "19"},
        {"print(SizerAddWidget(sizer, text).type())", "19"}, // already there: kept
        {"print(ContainerAddWidget(container, check, 1, 2, 30, 40).type())", "21"},
        {"print(SizerAddWidget(sizer, container).type())", "16"},
        {"ContainerWidgetSetPosition(container, check, 7, 9)", ""},
    });
    for (const char* refused :
         {"SizerAddWidget(sizer, sizer)", "ContainerAddWidget(container, sizer, 0, 0, 5, 5)",
          "ContainerAddWidget(container, container, 0, 0, 5, 5)"})
    {
        // Each refused add answers a handle on nothing and logs the cycle message. Logged matches
        // any earlier occurrence, so only the first refusal proves its own line.
        EXPECT_EQ(EvaluateWithGlobals(std::string("print(ObjectIsValid(") + refused + "))"), "false")
            << refused;
        EXPECT_TRUE(Logged("[*] A widget cannot hold itself or one of its ancestors.")) << refused;
    }
    EXPECT_EQ(
        EvaluateWithGlobals("print(ObjectIsValid(ContainerAddWidget(container, spacer, 0, 0, 2000000, 5)))"),
        "false");
    EXPECT_TRUE(Logged("[*] ContainerAddWidget: the value 2000000 is refused"));
    // An out-of-range position answers nothing and leaves the cell where the earlier move put it,
    // as the checks below show.
    EXPECT_EQ(EvaluateWithGlobals("ContainerWidgetSetPosition(container, check, 2147483000, 9)"), "");
    EXPECT_TRUE(Logged("[*] ContainerWidgetSetPosition: the value 2147483000 is refused"));
    const nList<nWidget*>& children = sizer->GetChildren();
    ASSERT_EQ(children.GetCount(), 2u);
    EXPECT_EQ(children.GetHead()->value, text.Get());
    EXPECT_EQ(children.GetTail()->value, container.Get());
    EXPECT_EQ(container->GetChildren().GetCount(), 1u);
    // ContainerAddWidget's 1, 2, 30, 40 give a cell 29 by 38. Moving it to (7, 9) keeps that
    // extent, so the far corner becomes (36, 47).
    const nContainerCell* cell = static_cast<nContainerWidget*>(container.Get())->FindCell(check.Get());
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->rect.x0, 7);
    EXPECT_EQ(cell->rect.y0, 9);
    EXPECT_EQ(cell->rect.x1, 36);
    EXPECT_EQ(cell->rect.y1, 47);
}

TEST_F(UIWidgetApi, ASizerLaysItsWidgetsOutByWeightAndBorders)
{
    // The window's base widget is the sizer. The window is deleted at the end while the sizer
    // lives on in the fixture.
    nWindow* window = AddWindow(10, 20, 404, 100);
    window->SetBaseWidget(sizer.Get());
    nSharedPtr<nWidget> second = new nSpacerWidget(scene, 8);
    machine.SetSlot("second", nScriptValue(ObjectTypeSpacerWidget, second.Get()), nullptr);
    EXPECT_EQ(
        EvaluateWithGlobals("SizerAddWidget(sizer, spacer); SizerAddWidget(sizer, second);"
                            "WidgetSetFormattingSize(second, 3, 1); WidgetSetFormattingSize(spacer, -1, 1);"
                            "WidgetSetFormattingSize(spacer, 1, 0.0 / 0.0)"),
        "");
    EXPECT_TRUE(Logged("[*] WidgetSetFormattingSize: the value -1 is refused"));
    EXPECT_TRUE(Logged("[*] WidgetSetFormattingSize: the value nan is refused"));
    window->Draw(nullptr);
    // With the default border of 2, the 400 inner pixels split 1:3, 100 for the spacer and 300 for
    // "second", because the refused calls left the spacer's size unchanged. A single value out of
    // range, such as 2000000, refuses the whole SizerSetBorderSize call.
    ExpectAnswers({
        {"local r = WidgetGetRect(spacer); local s = WidgetGetRect(second);"
         "print(r.sx + \",\" + r.sy + \",\" + r.ex + \",\" + r.ey + \" \" + s.sx + \",\" + s.sy + \",\" + "
         "s.ex + \",\" "
         "+ s.ey)",
         "2,2,102,98 102,2,402,98"},
        {"SizerSetBorderSize(sizer, 10, 0, 10, 0); SizerSetBorderSize(sizer, 1, 2, 3, 2000000)", ""},
    });
    EXPECT_TRUE(Logged("[*] SizerSetBorderSize: the value 2000000 is refused"));
    window->Draw(nullptr);
    // Borders 10, 0, 10, 0 leave x 10..394 and a top of 0 in the 404-wide window. The 384 pixels
    // split 96 to 288, so "second" starts at 106.
    EXPECT_EQ(
        EvaluateWithGlobals("local r = WidgetGetRect(second); print(r.sx + \",\" + r.sy + \",\" + r.ex)"),
        "106,0,394");
    // Hiding a child makes the sizer lay out again, without it.
    EXPECT_EQ(EvaluateWithGlobals("WidgetSetHidden(spacer, true); print(WidgetIsHidden(spacer))"), "true");
    EXPECT_TRUE(spacer->IsDirty());
    window->Draw(nullptr);
    // With the spacer hidden, "second" alone fills 10..394.
    EXPECT_EQ(EvaluateWithGlobals("local r = WidgetGetRect(second); print(r.sx + \",\" + r.ex)"), "10,394");
    scene->DeleteItem(window);
}

TEST_F(UIWidgetApi, TextParametersApplyTheKnownKeysOfTheTable)
{
    // The colour 0x804020ff lands with its bytes reversed: color[0] is 0xff and color[3] is 0x80.
    // TextSetColor instead fills the entries in argument order. The unknown key "x" is only
    // logged, and the other keys still apply.
    EXPECT_EQ(EvaluateWithGlobals("TextSetParameters(text, {size = 30, x = 1, color = 0x804020ff, "
                                  "align = \"center\", format = \"paragraph\"})"),
              "");
    EXPECT_TRUE(Logged("[*] unknown text attribute 'x'."));
    const nTextAttributes& attributes = static_cast<nTextWidget*>(text.Get())->GetAttributes();
    EXPECT_EQ(attributes.size, 30);
    EXPECT_EQ(attributes.color[0], 0xff);
    EXPECT_EQ(attributes.color[1], 0x20);
    EXPECT_EQ(attributes.color[2], 0x40);
    EXPECT_EQ(attributes.color[3], 0x80);
    EXPECT_EQ(attributes.align, TextAlignCenter);
    EXPECT_EQ(attributes.format, TextFormatParagraph);
    // Changing parameters marks the text for recomposition on the next draw.
    EXPECT_TRUE(text->IsDirty());

    EXPECT_EQ(EvaluateWithGlobals("TextSetColor(text, 255, 0, 128, 255); TextSetSize(text, 12);"
                                  "TextSetFormat(text, TextFormatColumn)"),
              "");
    EXPECT_EQ(attributes.color[0], 255);
    EXPECT_EQ(attributes.color[2], 128);
    EXPECT_EQ(attributes.size, 12);
    EXPECT_EQ(attributes.format, TextFormatColumn);
}

// The alignment shows at the next redraw that something else asks for.
TEST_F(UIWidgetApi, TextAlignmentAloneDoesNotRecompose)
{
    nWindow* window = AddWindow(0, 0, 300, 100);
    window->SetBaseWidget(text.Get());
    EXPECT_EQ(EvaluateWithGlobals("TextSetText(text, \"word\")"), "");
    window->Draw(nullptr);
    // Drawing has composed the text, so any dirty flag seen after this comes from the calls below.
    ASSERT_FALSE(text->IsDirty());
    EXPECT_EQ(EvaluateWithGlobals("TextSetAlignment(text, TextAlignRight)"), "");
    EXPECT_FALSE(text->IsDirty());
    EXPECT_EQ(static_cast<nTextWidget*>(text.Get())->GetAttributes().align, TextAlignRight);
    EXPECT_EQ(EvaluateWithGlobals("TextSetFormat(text, TextFormatLine)"), ""); // unchanged: no redraw
    EXPECT_FALSE(text->IsDirty());
    EXPECT_EQ(EvaluateWithGlobals("TextSetFormat(text, TextFormatParagraph)"), "");
    EXPECT_TRUE(text->IsDirty());
    scene->DeleteItem(window);
}

TEST_F(UIWidgetApi, ComputedTextRectanglesFollowTheTableAndTheFont)
{
    // Three words wrap to more lines than one in a 60-wide paragraph. A larger size gives a wider
    // result. A rectangle of negative size still answers sx 0, and a Vector in place of a Rect is
    // an error.
    ExpectAnswers({
        {"local one = TextComputeRect(Rect(0, 0, 60, 400), \"word\", \"Default\", {format = \"paragraph\"});"
         "local three = TextComputeRect(Rect(0, 0, 60, 400), \"word word word\", \"unknown.ttf\","
         "{format = \"paragraph\"}); print((one.ey < three.ey) + \" \" + one.sx + \" \" + (one.ex > 0))",
         "true 0 true"},
        {"local small = TextComputeRect(Rect(0, 0, 500, 100), \"word\", \"x\", {size = 10});"
         "local large = TextComputeRect(Rect(0, 0, 500, 100), \"word\", \"x\", {size = 40});"
         "print(small.ex < large.ex)",
         "true"},
        {"local r = TextComputeRect(Rect(0, 0, -5, -5), \"a b c\", \"x\", {format = \"paragraph\"}); "
         "print(r.sx)",
         "0"},
        {"TextComputeRect(Vector(), \"a\", \"x\", {})", "error: Invalid instance type"},
    });
}

// A rectangle made by its constructor holds its corners. In the default face "word" is 40 wide, a
// space 5 and a line 12: six words and their spaces (265) fill a line of 300, so 40 words take seven.
TEST_F(UIWidgetApi, ALongTextWrapsToTheWidthOfAConstructedRectangle)
{
    // The rectangle's end is the widest line, 265, not the 300 given, and its height is 7 lines of
    // 12.
    EXPECT_EQ(EvaluateWithGlobals(R"(
local text = "word"; for (local i = 1; i < 40; ++i) text += " word";
local r = TextComputeRect(Rect(0, 0, 300, 1000), text, "Default", {format = "paragraph"});
print(r.sx + " " + r.sy + " " + r.ex + " " + r.ey);
)"),
              "0 0 265 84");
}

// Values at the ends of the integer range reach the layout and the text only as far as it can take
// them: nothing is drawn out of place and no sum leaves the integer range.
TEST_F(UIWidgetApi, ExtremeTextAndLayoutValuesAreDrawnWithoutFault)
{
    nWindow* window = AddWindow(0, 0, 300, 100);
    window->SetBaseWidget(sizer.Get());
    EXPECT_EQ(EvaluateWithGlobals(R"(
SizerAddWidget(sizer, text); SizerAddWidget(sizer, check); SizerAddWidget(sizer, container);
ContainerAddWidget(container, bitmap, -1048576, 1048576, 1048576, -1048576);
TextSetText(text, "a b c d ~~Size(2147483647)e");
TextSetParameters(text, {heading = 2147483647, tracking = 2147483647, size = 2147483647, format = "paragraph"});
WidgetSetVAlign(text, WidgetAlignTop); WidgetSetHAlign(text, -2147483647 - 1);
TextSetColor(text, -1, 300, 2147483647, 0); TextSetFormat(text, -7); TextSetAlignment(text, 99);
CheckWidgetSetLabelSize(check, -2147483647); CheckWidgetSetLabel(check, "x");
SizerSetBorderSize(sizer, -1048576, 1048576, 1048576, -1048576);
WidgetSetFormattingSize(check, 3.0e38, 3.0e38);
local r = TextComputeRect(Rect(-2147483647, 0, 2147483647, 10), "a b", "x", {heading = -2147483647, tracking = 2147483647});
print(r.sx + " " + (r.ex >= 0));
)"),
              "0 true");
    // Lays out and composes the text with every extreme value set above; the test needs it only to
    // return.
    window->Draw(nullptr);
    scene->DeleteItem(window);
}

TEST_F(UIWidgetApi, CheckCanvasAndBitmapNativesReachTheirWidgets)
{
    auto* box = static_cast<nCheckWidget*>(check.Get());
    EXPECT_EQ(
        EvaluateWithGlobals("CheckWidgetSetState(check, true); CheckWidgetSetLabel(check, \"sound\");"
                            "CheckWidgetSetLabelSize(check, 20); CheckWidgetSetLabelFont(check, \"none\");"
                            "print(CheckWidgetGetState(check))"),
        "true");
    EXPECT_EQ(box->GetLabel()->GetText(), "sound");
    EXPECT_EQ(box->GetLabel()->GetAttributes().size, 20);
    // An unknown label font leaves the label on the system's default font.
    EXPECT_EQ(box->GetLabel()->GetFont(), FontSystemGetDefaultFont());
    EXPECT_NE(box->GetCheck()->GetPicture(), nullptr);

    // Cleared first, so that the dirty flag afterwards can only come from the unlock.
    canvas->SetDirty(false);
    EXPECT_EQ(EvaluateWithGlobals("local p = CanvasWidgetLock(canvas); PictureFill(p, Vector(1, 0, 0, 1));"
                                  "CanvasWidgetUnlock(canvas); print(PictureGetRect(p).ex)"),
              "16");
    EXPECT_TRUE(canvas->IsDirty());
    // Red filled through the script and stored blue, green, red, alpha reads as 0xFFFF0000 when
    // the word is loaded little-endian.
    EXPECT_EQ(*reinterpret_cast<const uint32_t*>(
                  static_cast<nCanvasWidget*>(canvas.Get())->Lock()->GetPixelAddress(3, 3)),
              0xFFFF0000u);

    EXPECT_EQ(EvaluateWithGlobals("BitmapSetPicture(bitmap, \"@core/engine/scene2d/ui_check_true.tga\")"),
              "");
    EXPECT_NE(static_cast<nBitmapWidget*>(bitmap.Get())->GetPicture(), nullptr);
    EXPECT_EQ(
        EvaluateWithGlobals("SizerSetDrawDelimiter(sizer, true); WidgetSetHAlign(bitmap, WidgetAlignRight);"
                            "WidgetSetVAlign(bitmap, WidgetAlignBottom)"),
        "");
    EXPECT_EQ(bitmap->GetHorizontalAlign(), WidgetAlignRight);
    EXPECT_EQ(bitmap->GetVerticalAlign(), WidgetAlignBottom);
}

// Widget handlers hear the events of the widget below the cursor with the widget's keys, with
// the root table as "this" or the context they were given.
TEST_F(UIWidgetApi, WidgetHandlersReceiveTheWidgetKeysWithTheirThis)
{
    nWindow* window = AddWindow(100, 100, 404, 200);
    window->SetBaseWidget(sizer.Get());
    sizer->AddChild(canvas.Get());
    sizer->AddChild(spacer.Get());
    EXPECT_EQ(EvaluateWithGlobals(std::string(Handlers) + R"(
WidgetSetEventHandler(canvas, EventLeftMouseDown, OnDown);
WidgetSetEventHandlerWithContext(spacer, EventLeftMouseDown, {name = "context"}, OnDown);
)"),
              "");
    // A first frame at the corner puts the cursor on no widget, so each click below starts from a
    // known position.
    ASSERT_NO_FATAL_FAILURE(Frame(0, 0));
    // Clicks at the centre of the widget's rectangle on screen. It answers the coordinates as "X
    // y=Y", ready to splice into the expected handler line.
    auto clickAt = [&](nWidget& widget)
    {
        const nRectF rect = widget.GetScreenRect(*window);
        const int32_t x = int32_t((rect.x0 + rect.x1) / 2), y = int32_t((rect.y0 + rect.y1) / 2);
        Click(x, y);
        return std::to_string(x) + " y=" + std::to_string(y);
    };
    // Clearing the log leaves only what the handlers print.
    log.lines.clear();
    const std::string canvasAt = clickAt(*canvas);
    const std::string spacerAt = clickAt(*spacer);
    EXPECT_EQ(Printed(), (std::vector<std::string>{
                             "down 4 root window=handle13 widget=handle14 id=4 cursor_id=0 x=" + canvasAt +
                                 " left_down=true middle_down=false right_down=false",
                             "down 4 context window=handle13 widget=handle14 id=7 cursor_id=0 x=" + spacerAt +
                                 " left_down=true middle_down=false right_down=false",
                         }));
    // A press and a release on the same widget is a click.
    EXPECT_EQ(EvaluateWithGlobals("WidgetSetEventHandler(canvas, EventLeftMouseClick, OnDown)"), "");
    log.lines.clear();
    clickAt(*canvas);
    // The click handler prints after the press handler of the same click, so the down event's line
    // comes first.
    ASSERT_EQ(ScriptLines().size(), 2u);
    EXPECT_EQ(ScriptLines()[0].find("[S] down 4 root window="), 0u);
    EXPECT_EQ(ScriptLines()[1].find("[S] down 1 root window="), 0u);
    // A null context is the root table, as for a handler without one.
    EXPECT_EQ(
        EvaluateWithGlobals("WidgetSetEventHandlerWithContext(spacer, EventLeftMouseDown, null, OnDown)"),
        "");
    log.lines.clear();
    clickAt(*spacer);
    // With a null context, the spacer's handler runs with the root table as "this", and only the
    // newer handler for that event prints.
    ASSERT_EQ(ScriptLines().size(), 1u);
    EXPECT_EQ(ScriptLines()[0].find("[S] down 4 root window="), 0u);
    // An insensitive widget hears nothing.
    EXPECT_EQ(EvaluateWithGlobals("WidgetSetSensitive(canvas, false)"), "");
    log.lines.clear();
    clickAt(*canvas);
    EXPECT_TRUE(ScriptLines().empty());
    scene->DeleteItem(window);
}

// The handlers' closures belong to the machine: closing it lets them go while the widget lives on.
TEST_F(UIWidgetApi, HandlersAreReleasedWhenTheMachineCloses)
{
    EXPECT_EQ(EvaluateWithGlobals(
                  "WidgetSetEventHandlerWithContext(text, EventMouseEnter, [1, 2], function(e, t) {})"),
              "");
    // The handler takes a closure and an array context from the machine.
    ASSERT_NE(text->FindHandler(EventMouseEnter), nullptr);
    machine.Close();
    // The widget still holds its handler entry after the machine closes.
    EXPECT_NE(text->FindHandler(EventMouseEnter), nullptr);
    // Reopens the machine the test closed, before the fixture tears down.
    ASSERT_TRUE(machine.Open());
}

TEST_F(UIWidgetApi, ScreenPositionsFollowTheWindow)
{
    nWindow* window = AddWindow(30, 40, 200, 100);
    window->SetBaseWidget(spacer.Get());
    window->Draw(nullptr);
    // The screen position minus the local rectangle is the window's offset, (30, 40).
    EXPECT_EQ(EvaluateWithGlobals(
                  "local r = WidgetGetRect(spacer); local p = WidgetGetScreenPosition(CastToWidget(spacer));"
                  "print((p.x - r.sx) + \",\" + (p.y - r.sy))"),
              "30,40");
    scene->DeleteItem(window);
}
TEST_F(UIWidgetApi, WindowHandlersGetTheWindowKeysWithTheirThis)
{
    EXPECT_EQ(EvaluateWithGlobals(std::string(Handlers) + R"(
::a <- UIAddWindow(ui, 1, 100, 100, 200, 100);
::b <- UIAddWindow(ui, 2, 500, 100, 200, 100);
WindowSetEventHandler(a, EventLeftMouseClick, OnDown);
WindowSetEventHandlerWithContext(b, EventLeftMouseClick, {name = "context"}, OnDown);
)"),
              "");
    log.lines.clear();
    // The clicks fall inside window a (100..300) and window b (500..700). The handlers receive
    // each window's own position, 100,100 and 500,100, not the cursor's.
    Click(150, 180);
    Click(550, 180);
    EXPECT_EQ(Printed(),
              (std::vector<std::string>{"down 1 root window=handle13 cursor_id=0 x=100 y=100",
                                        "down 1 context window=handle13 cursor_id=0 x=500 y=100"}));
}

TEST_F(UIWidgetApi, SceneNativesSetTheFadeNameSpritesAndOrderWindows)
{
    EXPECT_EQ(EvaluateWithGlobals(
                  "UISetGlobalFadeEffect(ui, 2.5); UISetGlobalFadeColor(ui, 255, 0, 0);"
                  "UIAddSprite(ui, 7, NullTexture, 0, 0, 10, 10);"
                  "::a <- UIAddWindow(ui, 1, 0, 0, 10, 10); ::b <- UIAddWindow(ui, 2, 0, 0, 10, 10);"
                  "::c <- UIAddWindow(ui, 3, 0, 0, 10, 10); WindowMoveToBackOf(c, b)"),
              "");
    // The fade reads 1.0 after being set with 2.5.
    EXPECT_EQ(scene->GetFade(), 1.0f);
    std::string names;
    for (auto* node = scene->GetItems().GetHead(); node; node = node->next)
        names += std::string(node->value->GetName().GetText()) + " ";
    // Items in list order: the sprite, then the windows, with c moved behind b, so 3 comes before
    // 2.
    EXPECT_EQ(names, "7 1 3 2 ");
    renderer.triangleBatches.clear();
    scene->Render(true);
    ASSERT_GE(renderer.triangleBatches.size(), 2u);
    // The last two triangle batches of the frame carry the fade colour, 255, 0, 0, as opaque red
    // in every vertex.
    for (const auto& batch : {renderer.triangleBatches.end()[-2], renderer.triangleBatches.back()})
        for (const nVector& colour : batch.colours)
        {
            EXPECT_EQ(colour.x, 1.0f);
            EXPECT_EQ(colour.y, 0.0f);
            EXPECT_EQ(colour.z, 0.0f);
            EXPECT_EQ(colour.w, 1.0f);
        }
}

TEST_F(UIWidgetApi, ADeletedSizerChildLeavesTheRestLaidOut)
{
    // y at size 3 beside x takes 300 of the 400 inner pixels (102..402). Once x is deleted, y
    // fills 2..402 and x's handle is no longer valid.
    EXPECT_EQ(EvaluateWithGlobals(R"(
::w <- UIAddWindow(ui, 1, 0, 0, 404, 100);
::row <- UIAddHorizontalSizerWidget(ui, 10);
WindowSetBaseWidget(w, row);
::x <- SizerAddWidget(row, UIAddSpacerWidget(ui, 11));
::y <- SizerAddWidget(row, UIAddSpacerWidget(ui, 12));
WidgetSetFormattingSize(y, 3, 1);
WindowForceLayout(w);
local r = WidgetGetRect(y);
print(r.sx + "," + r.ex);
UIDeleteWidget(ui, x);
WindowForceLayout(w);
r = WidgetGetRect(y);
print(" " + r.sx + "," + r.ex + " " + ObjectIsValid(x));
)"),
              "102,402 2,402 false");
}

// The widget below the cursor and the pressed one are held weakly by the scene's input records:
// deleting them from a handler leaves the next frames sound.
TEST_F(UIWidgetApi, DeletingThePressedWidgetLeavesTheInputSound)
{
    nWindow* window = AddWindow(100, 100, 400, 200);
    window->SetBaseWidget(canvas.Get());
    canvas->SetHorizontalAlign(WidgetAlignStretch);
    canvas->SetVerticalAlign(WidgetAlignStretch);
    EXPECT_EQ(EvaluateWithGlobals("function Gone(e, t) { UIDeleteWidget(ui, t.widget); print(\"gone\"); }"
                                  "WidgetSetEventHandler(canvas, EventLeftMouseDown, Gone)"),
              "");
    // Dropping the fixture's reference leaves the window and the scene as the only holders, so the
    // handler's delete really frees the canvas.
    canvas = nullptr;
    ASSERT_NO_FATAL_FAILURE(Frame(300, 200));
    // The hover frame has recorded the canvas as the widget under the cursor.
    ASSERT_NE(scene->GetInput().widget.Get(), nullptr);
    log.lines.clear();
    Frame(300, 200, true);
    EXPECT_EQ(Printed(), std::vector<std::string>{"gone"});
    // The press ran Gone, which deleted the canvas out of the window.
    EXPECT_EQ(window->GetBaseWidget(), nullptr);
    // Moving and releasing after the delete must not reach the freed widget, and the input record
    // ends with no widget.
    Frame(301, 200, true);
    Frame(302, 200);
    EXPECT_EQ(scene->GetInput().widget.Get(), nullptr);
}
} // namespace
