/*
 * Tests for widget layout, drawing and tree rules, run on a Scene2D fixture. The Widgets fixture
 * builds every widget through Make, which keeps a shared reference to it. Each test draws into a
 * 512 × 512 BGRA8 picture, or into a window's cache texture, then checks rectangles with
 * EXPECT_RECT and single pixels with Pixel. TextWidgets adds the core fonts and a one-colour skin
 * for tests that need text or a title band. Together the tests cover sizer slicing, alignment,
 * container cells, refused cycles and deletion, check pictures, text dirtiness and window titles.
 */
#include "geometry/nTexture.h"
#include "ui/CoreFonts.h"
#include "ui/Scene2DFixture.h"
#include "ui/nCheckWidget.h"
#include "ui/nContainerWidget.h"
#include "ui/nDrawableWidget.h"
#include "ui/nSizerWidget.h"
#include "ui/nSpacerWidget.h"
#include "ui/nTextWidget.h"

#include <string>

namespace
{

class Widgets : public Scene2DFixture
{
protected:
    // A widget the test holds (one reference) until the end of the test.
    template <typename T, typename... Arguments> T* Make(Arguments... arguments)
    {
        // The fixture's scene is always the first constructor argument, and the caller's arguments
        // follow it.
        T* widget = new T(scene, arguments...);
        // held owns the widget while the test works through the returned raw pointer, so a widget
        // that a parent drops is still valid to inspect.
        held.emplace_back(widget);
        return widget;
    }
    // One weight serves both axes, so the same widget can be sliced by a row sizer or by a column
    // sizer.
    FlatWidget* Flat(int32_t id, float weight)
    {
        FlatWidget* widget = Make<FlatWidget>(id);
        widget->SetFormattingSize(weight, weight);
        return widget;
    }
    // Compares all four corners exactly; EXPECT_RECT wraps it so that a failure prints the actual
    // corners.
    static bool SameRect(const nRect& rect, nRect expected)
    {
        return rect.x0 == expected.x0 && rect.y0 == expected.y0 && rect.x1 == expected.x1 &&
               rect.y1 == expected.y1;
    }
    // Reads the four bytes at a pixel as one word; the tests take its top byte (>> 24) as alpha.
    static uint32_t Pixel(const nPicture& picture, uint32_t x, uint32_t y)
    {
        return *reinterpret_cast<const uint32_t*>(picture.GetPixelAddress(x, y));
    }

    // A picture of 512 pixels lets a draw at 500..600 check clipping at the far edge.
    nPicture target{512, 512, PixelFormatBGRA8};
    std::vector<nSharedPtr<nWidget>> held;
};

#define EXPECT_RECT(rect, ...)                                                                               \
    EXPECT_TRUE(SameRect(rect, nRect{__VA_ARGS__}))                                                          \
        << (rect).x0 << "," << (rect).y0 << "," << (rect).x1 << "," << (rect).y1

TEST_F(Widgets, SizersSliceTheirCellByWeightsAndSkipHiddenChildren)
{
    nHSizerWidget* row = Make<nHSizerWidget>(1);
    FlatWidget* one = Flat(2, 1.0f);
    FlatWidget* hidden = Flat(3, 5.0f);
    FlatWidget* three = Flat(4, 3.0f);
    // The casts give the initializer list a single element type, nWidget*.
    for (nWidget* child :
         {static_cast<nWidget*>(one), static_cast<nWidget*>(hidden), static_cast<nWidget*>(three)})
        ASSERT_TRUE(row->AddWidget(child));
    EXPECT_FALSE(row->AddWidget(one)); // no duplicates
    hidden->SetHidden(true);
    // The row keeps 2 pixels on each side, leaving 400. The visible weights 1 and 3 add up to 4,
    // so one gets 100 pixels (2..102) and three gets 300 (102..402); the hidden weight of 5 is
    // left out of the sum.
    row->Draw(target, 0, 10, 404, 60); // 2-pixel margins: 400 pixels inside
    EXPECT_RECT(row->GetRect(), 2, 12, 402, 58);
    EXPECT_RECT(one->GetRect(), 2, 12, 102, 58);
    EXPECT_RECT(three->GetRect(), 102, 12, 402, 58);
    // A hidden child is neither drawn nor left marked dirty.
    EXPECT_EQ(hidden->draws, 0);
    EXPECT_FALSE(hidden->IsDirty());

    // A column does the same downwards; its own formatting size multiplies its children's.
    nVSizerWidget* column = Make<nVSizerWidget>(5);
    FlatWidget* top = Flat(6, 1.0f);
    FlatWidget* bottom = Flat(7, 1.0f);
    column->AddWidget(top);
    column->AddWidget(bottom);
    column->SetFormattingSize(2.0f, 3.0f);
    float x = 0.0f, y = 0.0f;
    // Down the column the weights add up to 1 + 1 = 2, and 2 × 3 gives y = 6; across it the width
    // of 1 times 2 gives x = 2.
    column->GetFormattingSize(x, y);
    EXPECT_EQ(x, 2.0f);
    EXPECT_EQ(y, 6.0f);
    // Inside the 2-pixel margins the column is 200 pixels high, and equal weights split it into
    // two halves of 100.
    column->Draw(target, 0, 0, 104, 204);
    EXPECT_RECT(top->GetRect(), 2, 2, 102, 102);
    EXPECT_RECT(bottom->GetRect(), 2, 102, 102, 202);

    // Weights that add up to nothing give empty slices.
    one->SetFormattingSize(0.0f, 0.0f);
    three->SetFormattingSize(0.0f, 0.0f);
    // Invalidate makes the row lay out again; with a weight sum of 0 each slice comes out 0 wide
    // rather than failing on a division.
    row->Invalidate();
    row->Draw(target, 0, 0, 404, 50);
    EXPECT_EQ(one->GetRect().Width(), 0);
    EXPECT_EQ(three->GetRect().Width(), 0);
}

TEST_F(Widgets, AlignmentsPlaceADrawableInItsCell)
{
    // Every pixel of the 10 × 10 picture is opaque 0xFF0000FF.
    WritePicture("ten.tga", 10, 10, [](uint32_t, uint32_t) { return 0xFF0000FFu; });
    nBitmapWidget* bitmap = Make<nBitmapWidget>(1);
    ASSERT_TRUE(bitmap->SetPicture("ten.tga"));
    const struct
    {
        int32_t horizontal, vertical;
        nRect expected;
    } cases[] = {
        {WidgetAlignMiddle, WidgetAlignMiddle, {45, 20, 55, 30}},
        {WidgetAlignRight, WidgetAlignBottom, {90, 40, 100, 50}},
        {WidgetAlignStretch, WidgetAlignStretch, {0, 0, 100, 50}},
        {WidgetAlignLeft, WidgetAlignTop, {0, 0, 10, 10}},
        {WidgetAlignDefault, WidgetAlignRight, {0, 0, 10, 10}}, // 4 means nothing vertically
    };
    for (const auto& entry : cases)
    {
        bitmap->SetHorizontalAlign(entry.horizontal);
        bitmap->SetVerticalAlign(entry.vertical);
        // Invalidate is needed so the new alignments take effect on this Draw.
        bitmap->Invalidate();
        // Clearing to alpha 0 before each case lets the check 10 pixels to the right tell where
        // the picture ends.
        target.Fill(0.0f, 0.0f, 0.0f, 0.0f);
        bitmap->Draw(target, 0, 0, 100, 50);
        EXPECT_RECT(bitmap->GetRect(), entry.expected.x0, entry.expected.y0, entry.expected.x1,
                    entry.expected.y1);
        // Stretching places the picture at the cell's origin and draws it at its own size.
        EXPECT_EQ(Pixel(target, uint32_t(entry.expected.x0), uint32_t(entry.expected.y0)), 0xFF0000FFu);
        // Ten pixels to the right of the origin is just past a 10-pixel picture, so the stretch
        // case also shows that the picture is not scaled.
        EXPECT_EQ(Pixel(target, uint32_t(entry.expected.x0 + 10), uint32_t(entry.expected.y0)) >> 24, 0u);
    }
    // A picture that fails to load leaves the widget with no picture at all, and the earlier one
    // is not kept.
    EXPECT_FALSE(bitmap->SetPicture("missing.tga"));
    EXPECT_EQ(bitmap->GetPicture(), nullptr);

    // A canvas clipped by the target picture draws only what is inside it.
    nCanvasWidget* canvas = Make<nCanvasWidget>(2, 30, 30);
    canvas->Lock()->Fill(0.0f, 1.0f, 0.0f, 1.0f);
    canvas->Unlock();
    canvas->SetHorizontalAlign(WidgetAlignLeft);
    canvas->SetVerticalAlign(WidgetAlignTop);
    // A top-left canvas of 30 pixels starts at 500 and is clipped at 511, the target's last pixel,
    // which must hold the opaque green fill.
    canvas->Draw(target, 500, 500, 600, 600);
    EXPECT_EQ(Pixel(target, 511, 511), 0xFF00FF00u);
    // A negative width leaves the canvas without pixels.
    EXPECT_TRUE(Make<nCanvasWidget>(3, -4, 10)->Lock()->GetPixels() == nullptr);
}

TEST_F(Widgets, ContainersPlaceCellsFromTheirOrigin)
{
    nContainerWidget* container = Make<nContainerWidget>(1);
    FlatWidget* a = Flat(2, 1.0f);
    FlatWidget* b = Flat(3, 1.0f);
    // Cell coordinates are relative to the container, so drawing it at (100, 200) shifts a to
    // 100..120, 200..210 and b to 130..140, 205..225.
    ASSERT_NE(container->AddWidget(a, 0, 0, 20, 10), nullptr);
    ASSERT_NE(container->AddWidget(b, 30, 5, 40, 25), nullptr);
    EXPECT_EQ(container->AddWidget(nullptr, 0, 0, 1, 1), nullptr);
    EXPECT_NE(log.text.find("[!] Cannot create a cell for a NULL widget."), std::string::npos);
    EXPECT_EQ(container->FindChild(3), b);
    container->Draw(target, 100, 200, 300, 400);
    EXPECT_RECT(a->GetRect(), 100, 200, 120, 210);
    EXPECT_RECT(b->GetRect(), 130, 205, 140, 225);

    // Moving a cell keeps its 10 × 20 size: (50, 60) becomes 50..60, 60..80.
    EXPECT_TRUE(container->SetWidgetPosition(b, 50, 60));
    EXPECT_RECT(container->FindCell(b)->rect, 50, 60, 60, 80);
    // The container is not one of its own cells, so moving it fails.
    EXPECT_FALSE(container->SetWidgetPosition(container, 1, 1));
    container->Draw(target, 0, 0, 300, 400);
    EXPECT_RECT(b->GetRect(), 50, 60, 60, 80);

    // A widget added elsewhere leaves its cell.
    nHSizerWidget* row = Make<nHSizerWidget>(4);
    // Adding b to the row takes its cell out of the container and leaves one cell there.
    ASSERT_TRUE(row->AddWidget(b));
    EXPECT_EQ(container->FindCell(b), nullptr);
    EXPECT_EQ(container->GetCells().GetCount(), 1u);
    EXPECT_EQ(b->GetParent(), row);
}

TEST_F(Widgets, ATreeRefusesCyclesAndDeletedWidgetsLeaveTheirHolders)
{
    nHSizerWidget* outer = Make<nHSizerWidget>(1);
    nVSizerWidget* inner = Make<nVSizerWidget>(2);
    ASSERT_TRUE(outer->AddWidget(inner));
    // Adding the outer sizer to its own child would make a cycle, so it is refused.
    EXPECT_FALSE(inner->AddWidget(outer));
    EXPECT_FALSE(inner->AddWidget(inner));
    EXPECT_NE(log.text.find("[*] A widget cannot hold itself or one of its ancestors."), std::string::npos);

    nWindow* window = AddWindow("w", 0, 0, 200, 100);
    window->SetBaseWidget(outer);
    // The leaf is made with new rather than Make, so no fixture reference keeps it alive and
    // DeleteNow can remove it.
    auto* leaf = new FlatWidget(scene, 3);
    ASSERT_TRUE(inner->AddWidget(leaf));
    EXPECT_EQ(window->GetChild(3), leaf);
    // Deletion detaches the leaf from its sizer, and the window can no longer find it by id.
    EXPECT_TRUE(leaf->DeleteNow());
    EXPECT_EQ(inner->GetChildren().GetCount(), 0u);
    EXPECT_EQ(window->GetChild(3), nullptr);

    auto* base = new nHSizerWidget(scene, 4);
    window->SetBaseWidget(base);
    // Deleting a window's base widget clears the window's base.
    EXPECT_TRUE(base->DeleteNow());
    EXPECT_EQ(window->GetBaseWidget(), nullptr);

    nCheckWidget* check = Make<nCheckWidget>(5);
    // The label is part of the check widget and can only go with it.
    EXPECT_FALSE(check->GetLabel()->DeleteNow());
    EXPECT_NE(log.text.find("[*] A widget that is part of another widget is deleted with it."),
              std::string::npos);
}

class TextWidgets : public Widgets
{
protected:
    // Eight pictures of 8 x 8 pixels of one colour, a black interior and red titles.
    void SetPlainSkin(uint32_t pixel, int32_t titleTop, int32_t titleHeight, int32_t titleSize)
    {
        // All eight skin parts share one picture path.
        const char* paths[Scene2DSkinPartCount];
        for (uint32_t part = 0; part < Scene2DSkinPartCount; ++part)
            paths[part] = "skin.tga";
        WritePicture("skin.tga", 8, 8, [pixel](uint32_t, uint32_t) { return pixel; });
        ASSERT_TRUE(
            scene->SetSkin(paths, 0xFF000000u, 0xFF0000FFu, titleTop, titleHeight, titleSize, "default.ttf"));
    }

    // The tests compare widget and title fonts against fonts.font.
    CoreFonts fonts;
};

TEST_F(TextWidgets, CheckWidgetsSwapTheirPictureWithTheirState)
{
    nCheckWidget* check = Make<nCheckWidget>(1);
    check->SetState(true);
    ASSERT_NE(check->GetCheck()->GetPicture(), nullptr);
    // With no picture of this name in the content, the path falls back to the @core one.
    EXPECT_EQ(check->GetCheck()->GetPicturePath(), "@core/engine/scene2d/ui_check_true.tga");
    const nPicture* on = check->GetCheck()->GetPicture();
    check->SetState(false);
    EXPECT_TRUE(check->IsDirty());
    EXPECT_EQ(check->GetCheck()->GetPicturePath(), "@core/engine/scene2d/ui_check_false.tga");
    // The pointer differs, so a new picture was loaded for the new state.
    EXPECT_NE(check->GetCheck()->GetPicture(), on);
    EXPECT_FALSE(check->GetState());

    // The content's own picture comes first.
    files.Write("engine/scene2d/readme.txt", "");
    // Once ui_check_true.tga exists under the same relative path in the content, SetState(true)
    // picks it over the @core one.
    WritePicture("engine/scene2d/ui_check_true.tga", 8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    check->SetState(true);
    EXPECT_EQ(check->GetCheck()->GetPicturePath(), "engine/scene2d/ui_check_true.tga");

    // The picture takes one and a half times its width, the label the rest.
    check->GetLabel()->SetText("Sound");
    check->Measure();
    check->Draw(target, 0, 0, 200, 40);
    EXPECT_RECT(check->GetCheck()->GetRect(), 4, 16, 12, 24); // centred in (2, 2) to (14, 38)
    EXPECT_GE(check->GetLabel()->GetRect().x0, 14);
}

TEST_F(TextWidgets, TextWidgetsMeasureDrawAndInvalidateOnChange)
{
    nTextWidget* text = Make<nTextWidget>(1);
    EXPECT_EQ(text->GetFont(), fonts.font);
    text->SetText("Hello");
    text->Measure();
    int32_t width = 0, height = 0;
    // Measuring at size 16 matches the widget's default, which SetSize(16) below confirms by not
    // marking it dirty.
    fonts.font->GetTextExtent("Hello", 16, width, height);
    EXPECT_EQ(text->GetMeasuredWidth(), width);
    text->SetHorizontalAlign(WidgetAlignLeft);
    text->SetVerticalAlign(WidgetAlignTop);
    target.Fill(0.0f, 0.0f, 0.0f, 0.0f);
    // Top-left alignment puts the rectangle at the cell's x0 and makes it exactly as wide as the
    // measured text.
    text->Draw(target, 10, 20, 200, 60);
    EXPECT_FALSE(text->IsDirty());
    EXPECT_EQ(text->GetRect().x0, 10);
    EXPECT_EQ(text->GetRect().Width(), width);
    // Any non-zero alpha inside the cell shows that glyphs were drawn.
    bool covered = false;
    for (uint32_t y = 20; y < 60; ++y)
        for (uint32_t x = 10; x < 200; ++x)
            covered = covered || (Pixel(target, x, y) >> 24) != 0;
    EXPECT_TRUE(covered);

    // Setting the same text again leaves the widget clean.
    text->SetText("Hello");
    EXPECT_FALSE(text->IsDirty());
    // Colour components are scaled by 255 into bytes, so 1/255 becomes 1.
    text->SetColor(1.0f / 255.0f, 2.0f / 255.0f, 254.0f / 255.0f, 1.0f);
    EXPECT_TRUE(text->IsDirty());
    const nTextAttributes& attributes = text->GetAttributes();
    EXPECT_EQ(attributes.color[0], 1);
    EXPECT_EQ(attributes.color[1], 2);
    EXPECT_EQ(attributes.color[2], 254);
    EXPECT_EQ(attributes.color[3], 255);
    text->SetColor(0.5f, 0.0f, 0.0f, 1.0f);
    // 0.5 × 255 = 127.5 is stored as 127.
    EXPECT_EQ(text->GetAttributes().color[0], 127);
    text->SetDirty(false);
    text->SetSize(16);
    EXPECT_FALSE(text->IsDirty());
    text->SetSize(20);
    EXPECT_TRUE(text->IsDirty());
    text->SetDirty(false);
    text->SetAlignment(TextAlignRight); // shows at the next redraw only
    EXPECT_FALSE(text->IsDirty());
    EXPECT_EQ(text->GetAttributes().align, TextAlignRight);
    // A paragraph format changes the layout, so unlike the alignment change it marks the widget
    // dirty.
    text->SetFormat(TextFormatParagraph);
    EXPECT_TRUE(text->IsDirty());
}

// A paragraph that overflows its half of a sizer keeps to it: its rectangle is where it is drawn,
// and the one-line text below it takes the clicks on itself.
TEST_F(TextWidgets, AnOverflowingParagraphLeavesTheTextBelowItToItself)
{
    nWindow* window = AddWindow("w", 0, 0, 400, 200);
    auto* sizer = Make<nVSizerWidget>(1);
    auto* paragraph = Make<nTextWidget>(2);
    // Two hundred words are far more than half of a 400 × 200 window can hold, so the paragraph
    // must overflow.
    std::string words = "word0";
    for (int word = 1; word < 200; ++word)
        words += " word" + std::to_string(word);
    paragraph->SetText(words.c_str());
    paragraph->SetFormat(TextFormatParagraph);
    auto* line = Make<nTextWidget>(3);
    line->SetText("Continue");
    ASSERT_TRUE(sizer->AddWidget(paragraph));
    ASSERT_TRUE(sizer->AddWidget(line));
    window->SetBaseWidget(sizer);
    window->Draw(nullptr);
    const nRect cut = paragraph->GetRect(); // centred in (2, 2) to (398, 100), cut at both ends
    // The paragraph's rows stay within the upper half, y 2..100.
    EXPECT_RECT(cut, cut.x0, 2, cut.x1, 100);
    EXPECT_GE(cut.x0, 2);
    EXPECT_LE(cut.x1, 398);
    const nRect rect = line->GetRect();
    EXPECT_GE(rect.y0, 100);
    // A hit at the centre of the line must return the line itself and not the overflowing
    // paragraph above it.
    EXPECT_EQ(sizer->HitTest(*window, float(rect.x0 + rect.x1) / 2.0f, float(rect.y0 + rect.y1) / 2.0f),
              line);

    // Text taller than a cell of no height keeps an empty rectangle at the cell's edge.
    line->SetVerticalAlign(WidgetAlignTop);
    line->Invalidate();
    // The cell runs from y = 10 to 10, so it has no height; the top-aligned rectangle collapses
    // onto y = 10.
    line->Draw(target, 10, 10, 100, 10);
    EXPECT_EQ(line->GetRect().y0, 10);
    EXPECT_EQ(line->GetRect().y1, 10);
}

// A top-aligned capital's top rows are the first rows of its cell, in a window without decoration
// or below a skin's title band of 20 pixels; a line that does not fit its cell stays cut at it.
TEST_F(TextWidgets, ACapitalAtTheTopOfItsCellKeepsItsTopRows)
{
    SetPlainSkin(0xFF404040u, 2, 20, 16);
    // Scans rows from the top and returns the first row holding a pixel whose three low bytes all
    // exceed 200, or −1 if there is none.
    auto topmostWhiteRow = [](const nTexture& cache)
    {
        for (uint32_t y = 0; y < cache.GetHeight(); ++y)
            for (uint32_t x = 0; x < cache.GetWidth(); ++x)
                if (const uint32_t pixel = Pixel(cache, x, y);
                    (pixel & 0xFFu) > 200 && ((pixel >> 8) & 0xFFu) > 200 && ((pixel >> 16) & 0xFFu) > 200)
                    return int32_t(y);
        return -1;
    };
    const struct
    {
        uint32_t style;
        int32_t cellTop; // in the window, below the widget area's top
    } cases[] = {{StyleNoDecoration, 40}, {0, 24}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.cellTop);
        nWindow* window = AddWindow("w", 0, 0, 200, 120);
        window->AddStyle(row.style);
        window->SetBackgroundColor(0.0f, 0.0f, 0.0f, 1.0f);
        const int32_t areaTop = window->GetWidgetArea().y0;
        auto* box = Make<nContainerWidget>(1);
        auto* capital = Make<nTextWidget>(2);
        capital->SetText("E");
        capital->SetSize(32);
        capital->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        capital->SetVerticalAlign(WidgetAlignTop);
        // Subtracting areaTop makes the cell's top land at cellTop in window coordinates, with or
        // without decoration.
        ASSERT_NE(box->AddWidget(capital, 10, row.cellTop - areaTop, 100, row.cellTop - areaTop + 60),
                  nullptr);
        window->SetBaseWidget(box);
        window->Draw(nullptr);
        EXPECT_EQ(capital->GetRect().y0, row.cellTop);
        EXPECT_EQ(topmostWhiteRow(*window->GetCacheTexture()), row.cellTop);

        // A cell lower than the line: the line is cut at the cell as before.
        box->FindCell(capital)->rect.y1 = row.cellTop - areaTop + 10;
        window->Invalidate();
        window->Draw(nullptr);
        EXPECT_EQ(topmostWhiteRow(*window->GetCacheTexture()), row.cellTop);
        // The window is deleted so that the next case starts with a fresh one.
        scene->DeleteItem(window);
    }
}

TEST_F(TextWidgets, AWindowTitleIsACentredTextInTheScenesTitleStyle)
{
    SetPlainSkin(0xFF000000u, 4, 24, 20);
    nWindow* window = AddWindow("w", 0, 0, 200, 100);
    auto* title = static_cast<nTextWidget*>(window->GetTitleWidget());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetType(), WidgetTypeText);
    // The title widget has id −1, and its default text is "Window".
    EXPECT_EQ(title->GetId(), -1);
    EXPECT_EQ(title->GetText(), "Window");
    EXPECT_EQ(title->GetAttributes().size, 20);
    EXPECT_EQ(title->GetAttributes().color[0], 255);
    EXPECT_EQ(title->GetAttributes().color[2], 0);
    EXPECT_EQ(title->GetFont(), fonts.font);
    EXPECT_EQ(title->GetHorizontalAlign(), WidgetAlignMiddle);
    window->SetTitle("Options");
    EXPECT_EQ(window->GetTitle(), "Options");

    window->Draw(nullptr);
    const nRect rect = title->GetRect();
    EXPECT_GT(rect.Width(), 20);
    // Between 8-pixel corners in a 200-pixel window the centre is 8 + 184 / 2 = 100.
    EXPECT_NEAR((rect.x0 + rect.x1) / 2, 8 + (200 - 8 - 8) / 2, 1); // centred between the corners
    bool red = false;
    const nTexture* cache = window->GetCacheTexture();
    for (int32_t y = rect.y0; y < rect.y1; ++y)
        for (int32_t x = rect.x0; x < rect.x1; ++x)
            red = red || ((Pixel(*cache, uint32_t(x), uint32_t(y)) >> 16) & 0xFF) > 200;
    EXPECT_TRUE(red);

    // A new title is drawn on a freshly composed band and uploaded.
    window->Draw(nullptr);
    window->SetTitle("A");
    window->Draw(nullptr);
    EXPECT_TRUE(window->HasFlag(SpriteFlagComposePending));
    EXPECT_LT(title->GetRect().Width(), rect.Width());
    red = false;
    // Columns left of the shorter title but inside the old one must hold no red, which shows that
    // the old text was cleared.
    for (int32_t y = rect.y0; y < rect.y1; ++y)
        for (int32_t x = rect.x0; x < title->GetRect().x0; ++x)
            red = red || ((Pixel(*cache, uint32_t(x), uint32_t(y)) >> 16) & 0xFF) > 200;
    EXPECT_FALSE(red);
}

} // namespace
