/*
 * Builds an FLTK configuration window over a LauncherModel and keeps the two in step. The
 * constructor creates the widgets and fills them from the model's controls. DoModal shows the
 * window and runs the event loop. Each button routes through Run, which copies the widget states
 * back into the model, asks the model to act, and then either hides the window, which ends the
 * loop, or shows the model's error text. ShowError sizes the error box to its text and grows the
 * window to match.
 */
#include "launcher/ClauncherDlg.h"

#include "launcher/LauncherIcon.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

constexpr int WindowWidth = 400;
constexpr int WindowHeight = 370;
constexpr int LabelWidth = 130;
constexpr int RowHeight = 24;
constexpr int ErrorX = 10;
constexpr int ErrorY = 326;
constexpr int ErrorWidth = 150;
constexpr int ErrorMinimumHeight = 40;
constexpr int ErrorMargin = 4;

Fl_Choice* AddChoice(int x, int y, int width, const char* label)
{
    // The choice starts LabelWidth to the right and its label is drawn to the left, so the label
    // fills that gap: at x 20 and width 360 the choice spans x 150 to 380.
    auto* choice = new Fl_Choice(x + LabelWidth, y, width - LabelWidth, RowHeight, label);
    choice->align(FL_ALIGN_LEFT);
    return choice;
}

// Menu paths treat "/", "\\" and a leading "_" specially, and a repeated path replaces its item;
// a row is therefore added under its plain number and then given its text.
void AddRow(Fl_Choice* choice, uint32_t row, const char* text)
{
    const int index = choice->add(std::to_string(row).c_str());
    choice->replace(index, text);
}

Fl_Check_Button* AddCheck(int x, int y, int width, const char* label)
{
    return new Fl_Check_Button(x, y, width, RowHeight, label);
}

void Frame(Fl_Group* group)
{
    group->box(FL_ENGRAVED_FRAME);
    group->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
}

// The big and the small icon; the window keeps copies of the pictures.
void SetIcons(Fl_Window& window)
{
    constexpr int Big = 32;
    constexpr int Small = 16;
    const std::vector<uint8_t> big = DrawLauncherIcon(Big);
    const std::vector<uint8_t> small = DrawLauncherIcon(Small);
    // A depth of 4 reads the four red, green, blue and alpha bytes per pixel that DrawLauncherIcon
    // answers; the images point into the vectors, which live until the function returns.
    const Fl_RGB_Image bigImage(big.data(), Big, Big, 4);
    const Fl_RGB_Image smallImage(small.data(), Small, Small, 4);
    const Fl_RGB_Image* icons[] = {&bigImage, &smallImage};
    window.icons(icons, 2);
}

}

ClauncherDlg::ClauncherDlg(LauncherModel& model) : m_model(model)
{
    Build();
    ShowControls();
}

ClauncherDlg::~ClauncherDlg() = default;

int ClauncherDlg::DoModal()
{
    m_window->show();
    // The constructor's ShowControls ran before the window was shown and so only set the label;
    // this second call measures the text and sizes the box.
    ShowError();
    // Fl::run returns once no window is shown, which here happens when Run hides the window.
    return Fl::run();
}

void ClauncherDlg::Build()
{
    // Widgets created with new between here and end() become children of this window and are
    // deleted with it.
    m_window = std::make_unique<Fl_Double_Window>(WindowWidth, WindowHeight, "Configuration");
    SetIcons(*m_window);
    // Escape and the window's close box both end the dialog as Exit does.
    m_window->callback(OnExit, this);

    auto* graphics = new Fl_Group(10, 10, 380, 230, "Graphics");
    Frame(graphics);
    int y = 34;
    m_resolution = AddChoice(20, y, 360, "Screen resolution:");
    // Each choice is 28 pixels below the last: 34, 62, 90. The checks then step 30 and then 24
    // pixels, from 120 to 216, so the last one ends at 240, the group's bottom edge.
    m_antialiasing = AddChoice(20, y += RowHeight + 4, 360, "Antialiasing:");
    m_shadow = AddChoice(20, y += RowHeight + 4, 360, "Shadow:");
    m_fullscreen = AddCheck(20, y += RowHeight + 6, 360, "Run in fullscreen mode.");
    m_deferredLighting = AddCheck(20, y += RowHeight, 360, "Use deferred lighting.");
    m_highDynamicRange = AddCheck(20, y += RowHeight, 360, "Use HDR (high dynamic range) pipeline.");
    m_lowQualityPostProcess = AddCheck(20, y += RowHeight, 360, "Low-quality post-processing.");
    // This check is shown greyed, is not kept in a member and is never read by StoreControls; the
    // same holds for the deactivated Audio group below.
    AddCheck(20, y += RowHeight, 360, "Disable shader support.")->deactivate();
    graphics->end();

    auto* audio = new Fl_Group(10, 248, 380, 72, "Audio");
    Frame(audio);
    AddCheck(20, 268, 360, "Disable 3D sound support.");
    AddCheck(20, 268 + RowHeight, 360, "Disable hardware acceleration.");
    audio->end();
    audio->deactivate();

    // The box spans x 10 to 160, left of the buttons that start at 165, so growing it downward
    // never covers them.
    m_error = new Fl_Box(ErrorX, ErrorY, ErrorWidth, ErrorMinimumHeight);
    m_error->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    m_error->labelcolor(FL_RED);
    m_error->labelsize(12);

    // Fl_Return_Button also fires on the Enter key.
    auto* launch = new Fl_Return_Button(165, 332, 85, 28, "Launch");
    launch->callback(OnLaunch, this);
    auto* save = new Fl_Button(255, 332, 65, 28, "Save");
    save->callback(OnSave, this);
    auto* exit = new Fl_Button(325, 332, 65, 28, "Exit");
    exit->callback(OnExit, this);

    m_window->end();
}

void ClauncherDlg::ShowControls()
{
    const LauncherControls& controls = m_model.GetControls();
    m_resolution->clear();
    for (uint32_t row = 0; row < m_model.GetResolutionRowCount(); ++row)
        AddRow(m_resolution, row, m_model.GetResolutionRowText(row).GetText());
    // Rows are added before the value is set, because the index must already exist. The index may
    // be the custom row, which the model counts only when it keeps a custom resolution.
    m_resolution->value(static_cast<int>(controls.resolution));
    // Both choices list the qualities in enum order, so a row index equals its LauncherQuality
    // value; StoreControls casts it back.
    for (Fl_Choice* choice : {m_antialiasing, m_shadow})
    {
        choice->clear();
        for (uint32_t quality = 0; quality < LauncherModel::QualityCount; ++quality)
            AddRow(choice, quality, LauncherModel::GetQualityName(static_cast<LauncherQuality>(quality)));
    }
    m_antialiasing->value(controls.antialiasing);
    m_shadow->value(controls.shadow);
    m_fullscreen->value(controls.fullscreen);
    m_deferredLighting->value(controls.deferredLighting);
    m_highDynamicRange->value(controls.highDynamicRange);
    m_lowQualityPostProcess->value(controls.lowQualityPostProcess);
    ShowError();
}

// The box grows to the height of its wrapped text, and the window with it, so a long message
// keeps its last line. Text is measured once the window is shown and the display open.
void ClauncherDlg::ShowError()
{
    const char* text = m_model.GetError().GetText();
    m_error->copy_label(text);
    // Before the window is shown only the label is stored; DoModal calls this again after show.
    if (!m_window->shown())
        return;
    int width = ErrorWidth - 2 * ErrorMargin;
    int height = 0;
    if (text && *text)
    {
        fl_font(m_error->labelfont(), m_error->labelsize());
        // With a non-zero width, fl_measure wraps the text at that width and answers the wrapped
        // height; an empty message keeps height 0.
        fl_measure(text, width, height, 0);
    }
    // The box needs 4 pixels of margin above and below. Text up to 32 pixels tall keeps the
    // 40-pixel box and the 370-pixel window (326 + 40 + 4 = 370). Text 45 pixels tall gives a
    // 53-pixel box and a 383-pixel window.
    const int boxHeight = std::max(ErrorMinimumHeight, height + 2 * ErrorMargin);
    m_error->size(ErrorWidth, boxHeight);
    m_window->size(WindowWidth, std::max(WindowHeight, ErrorY + boxHeight + ErrorMargin));
}

void ClauncherDlg::StoreControls()
{
    LauncherControls& controls = m_model.GetControls();
    controls.resolution = static_cast<uint32_t>(m_resolution->value());
    controls.antialiasing = static_cast<LauncherQuality>(m_antialiasing->value());
    controls.shadow = static_cast<LauncherQuality>(m_shadow->value());
    controls.fullscreen = m_fullscreen->value() != 0;
    controls.deferredLighting = m_deferredLighting->value() != 0;
    controls.highDynamicRange = m_highDynamicRange->value() != 0;
    controls.lowQualityPostProcess = m_lowQualityPostProcess->value() != 0;
}

void ClauncherDlg::Run(Command command)
{
    // The widgets are stored first, so the model acts on what is on screen, for Exit as well.
    StoreControls();
    bool close = false;
    switch (command)
    {
    case Command::Launch:
        close = m_model.OnLaunch();
        break;
    case Command::Save:
        close = m_model.OnSave();
        break;
    case Command::Exit:
        close = m_model.OnExit();
        break;
    }
    // Hiding the only window makes Fl::run in DoModal return.
    if (close)
        m_window->hide();
    else
        ShowError();
}

void ClauncherDlg::OnLaunch(Fl_Widget*, void* dialog)
{
    // The void pointer is the this that Build registered with each callback.
    static_cast<ClauncherDlg*>(dialog)->Run(Command::Launch);
}

void ClauncherDlg::OnSave(Fl_Widget*, void* dialog)
{
    static_cast<ClauncherDlg*>(dialog)->Run(Command::Save);
}

void ClauncherDlg::OnExit(Fl_Widget*, void* dialog)
{
    static_cast<ClauncherDlg*>(dialog)->Run(Command::Exit);
}
