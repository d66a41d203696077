/*
 * Tests LauncherModel against configuration files written into a LauncherDirectory. Each test
 * writes an NML text (or none) at ConfigName, builds a model over it with a RecordingStarter, and
 * runs OnInitDialog. It then checks the controls the dialog shows, the lines the log captured, and
 * what Save, Launch or Exit leave on disk and in the starter. Read and save cases are tables run
 * through parameterized suites named by CaseName. Open replaces the fixture's model each time it
 * is called, so one test may open several configurations in turn, and SavedValue parses the
 * written file again to compare each key as a typed string.
 */
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "core/nml/nRegistryListener.h"
#include "launcher/LauncherModel.h"
#include "launcher/LauncherResolution.h"

#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// Every test reads and writes the configuration at this path under the test directory; the kept
// copy of a broken file is this path with ".bak" appended.
const char* const ConfigName = "native/engine.cfg";

// Prefixes the header line the NML reader expects; saved files are checked to begin with the same
// line.
std::string Nml(const std::string& body)
{
    return "<NML=1.0>\n" + body;
}

// gtest accepts only letters, digits and '_' in parameter names, so every other character becomes
// '_': "post-process scale 2" gives "post_process_scale_2".
template <typename Case> std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    std::string name = info.param.name;
    // The cast to unsigned char keeps isalnum defined for bytes above 127.
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

// The fixture owns everything a model is built with, and each test reaches the model either
// through the reference Open returns or through the model field.
class LauncherModelTest : public ::testing::Test
{
protected:
    // A null text leaves the configuration file missing.
    LauncherModel& Open(const char* config)
    {
        // With a null text nothing is written, so a file left by an earlier Open in the same test
        // stays; tests that want it missing call this first or remove the directory.
        if (config)
            directory.Write(ConfigName, config);
        // The model is given the file's full path, and OnInitDialog then runs as the dialog's
        // opening would; every test reads the controls only after it.
        model = std::make_unique<LauncherModel>(starter, directory.Path(ConfigName).c_str());
        model->OnInitDialog();
        return *model;
    }

    std::string Saved() const { return directory.Read(ConfigName); }

    // The value at the key of the saved file as "kind:value", or "missing".
    std::string SavedValue(const char* key) const
    {
        // The text is kept in a named string so the pointer handed to Parse stays valid while
        // parsing.
        const std::string saved = Saved();
        nMetaFile file;
        // "unreadable" differs from "missing", so a broken save is never taken for a key left out.
        if (!file.Parse(saved.c_str(), saved.size()))
            return "unreadable";
        // Keys are paths joined by ':', such as "ShadowMapping:PSSM:Split", as the save cases use
        // them.
        const nMetaTag* tag = MetaFindTagInList(&file.GetRoots(), key, false);
        if (!tag)
            return "missing";
        int32_t number = 0;
        bool flag = false;
        nString text;
        // Any tag type other than these three reads as "pure", so a test expecting a typed value
        // fails instead of matching by text.
        switch (tag->GetType())
        {
        case TagTypeInteger:
            tag->GetValue().GetInt(number);
            return "int:" + std::to_string(number);
        case TagTypeBool:
            tag->GetValue().GetBool(flag);
            return flag ? "bool:true" : "bool:false";
        case TagTypeString:
            tag->GetValue().GetString(text);
            // A string tag with no text gives "text:" rather than passing null to the
            // concatenation.
            return std::string("text:") + (text.GetText() ? text.GetText() : "");
        default:
            return "pure";
        }
    }

    // Collects what the code logs as text, so tests can compare whole lines such as "[*] Width -1
    // taken as 1024.\n".
    LauncherLogCapture log;
    LauncherDirectory directory;
    // Records each command the model starts and returns the result a test sets, so Launch can fail
    // without running anything.
    RecordingStarter starter;
    // Declared last, so it is destroyed before the starter, directory and log it was built with.
    std::unique_ptr<LauncherModel> model;
};

// Counts occurrences of the prefix anywhere in the text, not only at line starts: "[!] a\n[!] b\n"
// with "[!] " gives 2.
size_t CountLines(const std::string& text, const std::string& prefix)
{
    size_t count = 0;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1))
        ++count;
    return count;
}

// One configuration text and the controls expected once it is read; row is an index into the
// dialog's resolution list and rowText is what that row shows.
struct ReadCase
{
    const char* name;
    const char* body; // null: no configuration file
    uint32_t row;
    const char* rowText;
    LauncherQuality antialiasing;
    LauncherQuality shadow;
    bool fullscreen;
    bool deferredLighting;
    bool highDynamicRange;
    bool lowQualityPostProcess;
};

// The rows show the defaults: row 5, "1024x768 (XGA)", shadow Medium, and low-quality post-process
// on unless Scale is 1. Samples map as 1 to None, 2 to Low, 3 to Medium, 16 to High. Shadow sizes
// map as 256 to None, 257 and 512 to Low, 513 to Medium, 1025 to High. Row 20 is the last table
// row, and 21 is the custom row a size outside the table adds.
const ReadCase ReadCases[] = {
    {"missing file", nullptr, 5, "1024x768 (XGA)", LauncherQualityNone, LauncherQualityMedium, false, false, false, true},
    {"not NML", "garbage", 5, "1024x768 (XGA)", LauncherQualityNone, LauncherQualityMedium, false, false, false, true},
    {"table row", "<Width=1280>\n<Height=720>\n", 8, "1280x720 (WXGA_922K)", LauncherQualityNone,
     LauncherQualityMedium, false, false, false, true},
    // As the runtime reads them: a Real where an Integer belongs, or a number the NML reader read
    // only the start of, is the default.
    {"decimal point", "<Width=1280.0>\n<Height=720.0>\n<ShadowMapping=\n\t<Size=2048.0>\n>\n", 5,
     "1024x768 (XGA)", LauncherQualityNone, LauncherQualityMedium, false, false, false, true},
    {"cut numbers", "<Antialiasing=\n\t<Enable=True>\n\t<Sample=1e30>\n>\n<PostProcess=\n\t<FX=\n\t\t<Scale=1e3>\n\t>\n>\n",
     5, "1024x768 (XGA)", LauncherQualityMedium, LauncherQualityMedium, false, false, false, true},
    {"text where a Bool belongs", "<Fullscreen=\"True\">\n<ShadowMapping=\n\t<Enable=\"False\">\n>\n", 5,
     "1024x768 (XGA)", LauncherQualityNone, LauncherQualityMedium, false, false, false, true},
    {"last row", "<Width=2560>\n<Height=1600>\n", 20, "2560x1600 (WQXGA)", LauncherQualityNone,
     LauncherQualityMedium, false, false, false, true},
    {"resolution not in the table", "<Width=1000>\n<Height=700>\n", 21, "1000x700 (custom)",
     LauncherQualityNone, LauncherQualityMedium, false, false, false, true},
    {"a width no window takes", "<Width=0>\n<Height=700>\n", 21, "1024x700 (custom)", LauncherQualityNone,
     LauncherQualityMedium, false, false, false, true},
    {"sixteen samples", "<Antialiasing=\n\t<Enable=True>\n\t<Sample=16>\n>\n", 5, "1024x768 (XGA)",
     LauncherQualityHigh, LauncherQualityMedium, false, false, false, true},
    {"one sample", "<Antialiasing=\n\t<Enable=True>\n\t<Sample=1>\n>\n", 5, "1024x768 (XGA)",
     LauncherQualityNone, LauncherQualityMedium, false, false, false, true},
    {"three samples", "<Antialiasing=\n\t<Enable=True>\n\t<Sample=3>\n>\n", 5, "1024x768 (XGA)",
     LauncherQualityMedium, LauncherQualityMedium, false, false, false, true},
    {"two samples", "<Antialiasing=\n\t<Enable=True>\n\t<Sample=2>\n>\n", 5, "1024x768 (XGA)",
     LauncherQualityLow, LauncherQualityMedium, false, false, false, true},
    {"antialiasing off", "<Antialiasing=\n\t<Enable=False>\n\t<Sample=8>\n>\n", 5, "1024x768 (XGA)",
     LauncherQualityNone, LauncherQualityMedium, false, false, false, true},
    {"shadow 256", "<ShadowMapping=\n\t<Size=256>\n>\n", 5, "1024x768 (XGA)", LauncherQualityNone,
     LauncherQualityNone, false, false, false, true},
    {"shadow 257", "<ShadowMapping=\n\t<Size=257>\n>\n", 5, "1024x768 (XGA)", LauncherQualityNone,
     LauncherQualityLow, false, false, false, true},
    {"shadow 512", "<ShadowMapping=\n\t<Size=512>\n>\n", 5, "1024x768 (XGA)", LauncherQualityNone,
     LauncherQualityLow, false, false, false, true},
    {"shadow 513", "<ShadowMapping=\n\t<Size=513>\n>\n", 5, "1024x768 (XGA)", LauncherQualityNone,
     LauncherQualityMedium, false, false, false, true},
    {"shadow 1025", "<ShadowMapping=\n\t<Size=1025>\n>\n", 5, "1024x768 (XGA)", LauncherQualityNone,
     LauncherQualityHigh, false, false, false, true},
    {"shadow off", "<ShadowMapping=\n\t<Enable=0>\n\t<Size=2048>\n>\n", 5, "1024x768 (XGA)",
     LauncherQualityNone, LauncherQualityNone, false, false, false, true},
    {"post-process scale 2", "<PostProcess=\n\t<FX=\n\t\t<Scale=2>\n\t>\n>\n", 5, "1024x768 (XGA)",
     LauncherQualityNone, LauncherQualityMedium, false, false, false, true},
    {"post-process scale 1", "<PostProcess=\n\t<FX=\n\t\t<Scale=1>\n\t>\n>\n", 5, "1024x768 (XGA)",
     LauncherQualityNone, LauncherQualityMedium, false, false, false, false},
    {"check boxes", "<Fullscreen=True>\n<Technique=\"Deferred\">\n<Texture=\n\t<Float=\n\t\t<Enable=True>\n\t>\n>\n",
     5, "1024x768 (XGA)", LauncherQualityNone, LauncherQualityMedium, true, true, true, true},
    {"technique in another case", "<Technique=\"deferred\">\n", 5, "1024x768 (XGA)", LauncherQualityNone,
     LauncherQualityMedium, false, false, false, true},
};

// Lets gtest name a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const ReadCase& test, std::ostream* out)
{
    *out << test.name;
}

class LauncherReadTest : public LauncherModelTest, public ::testing::WithParamInterface<ReadCase>
{
};

// Each case reads one configuration and compares every control, so a change to any one mapping
// shows in every row of the table.
TEST_P(LauncherReadTest, ShowsTheConfigurationInTheControls)
{
    const ReadCase& test = GetParam();
    const std::string config = test.body ? Nml(test.body) : std::string();
    // A null body passes null to Open, so "missing file" really has no file rather than an empty
    // one.
    LauncherModel& launcher = Open(test.body ? config.c_str() : nullptr);
    const LauncherControls& controls = launcher.GetControls();
    EXPECT_EQ(controls.resolution, test.row);
    // The text is checked along with the index, which keeps a custom row's text, such as "1000x700
    // (custom)", matched to row 21.
    EXPECT_STREQ(launcher.GetResolutionRowText(controls.resolution).GetText(), test.rowText);
    EXPECT_EQ(controls.antialiasing, test.antialiasing);
    EXPECT_EQ(controls.shadow, test.shadow);
    EXPECT_EQ(controls.fullscreen, test.fullscreen);
    EXPECT_EQ(controls.deferredLighting, test.deferredLighting);
    EXPECT_EQ(controls.highDynamicRange, test.highDynamicRange);
    EXPECT_EQ(controls.lowQualityPostProcess, test.lowQualityPostProcess);
}

INSTANTIATE_TEST_SUITE_P(Configurations, LauncherReadTest, ::testing::ValuesIn(ReadCases),
                         CaseName<ReadCase>);

// 1000x700 is not in the table, so the list holds the table plus one custom row; the texts at 0, 7
// and 18 pin the table's order.
TEST_F(LauncherModelTest, ResolutionListHoldsTheTableAndOnlyANeededCustomRow)
{
    LauncherModel& launcher = Open(Nml("<Width=1000>\n<Height=700>\n").c_str());
    ASSERT_EQ(launcher.GetResolutionRowCount(), LauncherResolutionCount + 1);
    EXPECT_STREQ(launcher.GetResolutionRowText(0).GetText(), "320x200 (CGA)");
    EXPECT_STREQ(launcher.GetResolutionRowText(7).GetText(), "1366x768 (HD)");
    EXPECT_STREQ(launcher.GetResolutionRowText(18).GetText(), "2048x1152 (QWXGA)");

    // With the registry cleared, ReadSettings finds no Width or Height, the resolution falls to a
    // table row, and the custom row goes; the index past the table then gives empty text.
    launcher.GetRegistry().Clear();
    launcher.ReadSettings();
    EXPECT_EQ(launcher.GetResolutionRowCount(), LauncherResolutionCount);
    EXPECT_TRUE(launcher.GetResolutionRowText(LauncherResolutionCount).IsEmpty());
}

// A missing file logs nothing and opening creates none.
TEST_F(LauncherModelTest, MissingFileStaysSilentAndUnreadableFileGivesAnEmptyRegistry)
{
    Open(nullptr);
    EXPECT_EQ(log.text, "");
    EXPECT_FALSE(directory.Exists(ConfigName));

    // The text breaks after a first good tag, which must not survive as half a configuration.
    Open(Nml("<Width=1280>\n<Height=").c_str());
    // The first good Width is dropped with the rest, leaving no roots and the default row 5.
    EXPECT_EQ(model->GetRegistry().GetRoots().GetCount(), 0u);
    EXPECT_EQ(model->GetControls().resolution, 5u);
}

// The runtime reads the same file: a size no window takes is shown as the default, with the line
// the runtime gives, and never reaches a custom row.
TEST_F(LauncherModelTest, SizesNoWindowTakesAreShownAsTheDefaultWithOneLineEach)
{
    struct Case
    {
        const char* body;
        const char* rowText;
        const char* lines;
    };
    // One bad side is replaced while the other is kept, so 640 with -5 shows "640x768 (custom)".
    // Real values print as read, so 1280.0 logs as "1280.000" and a huge real logs as "inf".
    const Case cases[] = {
        {"<Width=640>\n<Height=-5>\n", "640x768 (custom)", "[*] Height -5 taken as 768.\n"},
        {"<Width=-1>\n<Height=-1>\n", "1024x768 (XGA)", "[*] Width -1 taken as 1024.\n[*] Height -1 taken as 768.\n"},
        {"<Width=2000000000>\n<Height=-5>\n", "1024x768 (XGA)",
         "[*] Width 2000000000 taken as 1024.\n[*] Height -5 taken as 768.\n"},
        {"<Width=100000>\n<Height=100000>\n", "1024x768 (XGA)",
         "[*] Width 100000 taken as 1024.\n[*] Height 100000 taken as 768.\n"},
        {"<Width=99999999999999999999999999999999999999999999.0>\n<Height=16384>\n", "1024x16384 (custom)",
         "[*] Width inf taken as 1024.\n"},
        {"<Width=1280.0>\n<Height=720>\n", "1024x720 (custom)", "[*] Width 1280.000 taken as 1024.\n"},
        {"<Width=1e30>\n<Height=\"big\">\n", "1024x768 (XGA)",
         "[*] Width 1e30 taken as 1024.\n[*] Height \"big\" taken as 768.\n"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.body);
        // The log is cleared before each Open, so the expected lines come only from this read.
        log.text.clear();
        LauncherModel& launcher = Open(Nml(test.body).c_str());
        EXPECT_STREQ(launcher.GetResolutionRowText(launcher.GetControls().resolution).GetText(), test.rowText);
        EXPECT_EQ(log.text, test.lines);
    }
}

// A sample count the renderer takes as another, a key given twice or in another letter case: the
// dialog shows what a run uses, with the run's line.
TEST_F(LauncherModelTest, KeysTheRuntimeReadsAsOthersAreShownAsItReadsThem)
{
    struct Case
    {
        const char* body;
        LauncherQuality antialiasing;
        const char* rowText;
        const char* lines;
    };
    // Sample 3 is taken as 4 and shows Medium, and -8 is taken as 0 and shows None. A Width given
    // twice keeps the first, 800. A lower-case "width" is not read, so Width falls to 1024 while
    // Height 600 is kept, giving a custom row.
    const Case cases[] = {
        {"<Antialiasing=<Enable=True><Sample=3>>\n", LauncherQualityMedium, "1024x768 (XGA)",
         "[*] Antialiasing:Sample 3 taken as 4.\n"},
        {"<Antialiasing=<Enable=True><Sample=-8>>\n", LauncherQualityNone, "1024x768 (XGA)",
         "[*] Antialiasing:Sample -8 taken as 0.\n"},
        {"<Width=800>\n<Height=600>\n<Width=1024>\n", LauncherQualityNone, "800x600 (SVGA)",
         "[*] Width 1024 taken as 800 (the key is given twice; the first is read).\n"},
        {"<width=800>\n<Height=600>\n", LauncherQualityNone, "1024x600 (custom)",
         "[*] width 800 taken as 1024 (keys match letter case: this one is 'Width').\n"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.body);
        log.text.clear();
        LauncherModel& launcher = Open(Nml(test.body).c_str());
        EXPECT_EQ(launcher.GetControls().antialiasing, test.antialiasing);
        EXPECT_STREQ(launcher.GetResolutionRowText(launcher.GetControls().resolution).GetText(), test.rowText);
        EXPECT_EQ(log.text, test.lines);
    }
}

// expected pairs a key path with the string SavedValue must return for it.
struct SaveCase
{
    const char* name;
    const char* body;
    std::vector<std::pair<const char*, const char*>> expected;
};

// Saving writes what the controls mean. High antialiasing saves Sample 8, and one sample saves
// Enable false with Sample 1 kept. Shadow None keeps the size but writes no PSSM or PCF. A size of
// 300 (Low) saves 512 with Split 2 and Quality 1, and 4096 (High) saves 2048 with Split 4,
// replacing Quality 3 with 0. Keys the dialog does not show survive the save.
const SaveCase SaveCases[] = {
    {"sixteen samples save eight", "<Antialiasing=\n\t<Enable=True>\n\t<Sample=16>\n>\n",
     {{"Antialiasing:Enable", "bool:true"}, {"Antialiasing:Sample", "int:8"}}},
    {"one sample saves antialiasing off", "<Antialiasing=\n\t<Enable=True>\n\t<Sample=1>\n>\n",
     {{"Antialiasing:Enable", "bool:false"}, {"Antialiasing:Sample", "int:1"}}},
    {"shadow 256 saves shadows off and keeps the size", "<ShadowMapping=\n\t<Size=256>\n>\n",
     {{"ShadowMapping:Enable", "bool:false"},
      {"ShadowMapping:Size", "int:256"},
      {"ShadowMapping:PSSM:Split", "missing"},
      {"ShadowMapping:PCF:Quality", "missing"}}},
    {"low shadow", "<ShadowMapping=\n\t<Size=300>\n>\n",
     {{"ShadowMapping:Enable", "bool:true"},
      {"ShadowMapping:Size", "int:512"},
      {"ShadowMapping:PSSM:Split", "int:2"},
      {"ShadowMapping:PCF:Quality", "int:1"}}},
    {"high shadow", "<ShadowMapping=\n\t<Size=4096>\n\t<PCF=\n\t\t<Quality=3>\n\t>\n>\n",
     {{"ShadowMapping:Size", "int:2048"}, {"ShadowMapping:PSSM:Split", "int:4"}, {"ShadowMapping:PCF:Quality", "int:0"}}},
    {"scale 2 saves 4", "<PostProcess=\n\t<FX=\n\t\t<Scale=2>\n\t>\n>\n", {{"PostProcess:FX:Scale", "int:4"}}},
    {"scale 1 stays", "<PostProcess=\n\t<FX=\n\t\t<Scale=1>\n\t>\n>\n", {{"PostProcess:FX:Scale", "int:1"}}},
    {"custom resolution kept", "<Width=1000>\n<Height=700>\n", {{"Width", "int:1000"}, {"Height", "int:700"}}},
    {"an unusable width saves the default", "<Width=-1>\n<Height=700>\n", {{"Width", "int:1024"}, {"Height", "int:700"}}},
    {"check boxes", "<Fullscreen=True>\n<Technique=\"Deferred\">\n<Texture=\n\t<Float=\n\t\t<Enable=1>\n\t>\n>\n",
     {{"Fullscreen", "bool:true"}, {"Technique", "text:Deferred"}, {"Texture:Float:Enable", "bool:true"}}},
    {"other keys kept", "<PostProcess=\n\t<SSAO=\n\t\t<FastBlur=True>\n\t>\n>\n<Gamma=2.200000>\n",
     {{"PostProcess:SSAO:FastBlur", "bool:true"}, {"PostProcess:FX:Scale", "int:4"}}},
};

// Same naming as for read cases.
void PrintTo(const SaveCase& test, std::ostream* out)
{
    *out << test.name;
}

class LauncherSaveTest : public LauncherModelTest, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(LauncherSaveTest, SavesWhatTheControlsShow)
{
    const SaveCase& test = GetParam();
    LauncherModel& launcher = Open(Nml(test.body).c_str());
    ASSERT_TRUE(launcher.OnSave());
    // rfind from position 0 returns 0 only when the header is a prefix of the saved text.
    EXPECT_EQ(Saved().rfind("<NML=1.0>\n", 0), 0u);
    for (const auto& [key, value] : test.expected)
        EXPECT_EQ(SavedValue(key), value) << key;
    // Save writes the file but must never start the runtime.
    EXPECT_TRUE(starter.started.empty());
}

INSTANTIATE_TEST_SUITE_P(Configurations, LauncherSaveTest, ::testing::ValuesIn(SaveCases),
                         CaseName<SaveCase>);

// The whole default file is compared byte for byte, pinning key order, tab indentation and that
// antialiasing off writes no Sample.
TEST_F(LauncherModelTest, SaveWithoutAFileCreatesTheDirectoryAndWritesEveryKey)
{
    LauncherModel& launcher = Open(nullptr);
    ASSERT_TRUE(launcher.OnSave());
    EXPECT_EQ(Saved(), "<NML=1.0>\n"
                       "<Width=1024>\n"
                       "<Height=768>\n"
                       "<Fullscreen=False>\n"
                       "<Technique=\"Forward\">\n"
                       "<Texture=\n\t<Float=\n\t\t<Enable=False>\n\t>\n>\n"
                       "<Antialiasing=\n\t<Enable=False>\n>\n"
                       "<ShadowMapping=\n\t<Enable=True>\n\t<Size=1024>\n\t<PSSM=\n\t\t<Split=3>\n\t>\n"
                       "\t<PCF=\n\t\t<Quality=1>\n\t>\n>\n"
                       "<PostProcess=\n\t<FX=\n\t\t<Scale=4>\n\t>\n>\n");
}

// Keeps the key of each RegistryKeyChanged message, in order, and ignores every other message.
class KeyRecorder : public nRegistryListener
{
public:
    void OnMessage(nRegistryMessage message, const char* key) override
    {
        if (message == RegistryKeyChanged)
            keys.emplace_back(key);
    }

    std::vector<std::string> keys;
};

// Every control is set away from its default, so each key is written and reported.
TEST_F(LauncherModelTest, WritesTheKeysInOrderAndTellsTheListeners)
{
    LauncherModel& launcher = Open(nullptr);
    KeyRecorder recorder;
    // The recorder is a local while the model lives in the fixture, so it is removed before the
    // test ends to keep the registry from holding it after it is gone.
    launcher.GetRegistry().PushBack(&recorder);
    LauncherControls& controls = launcher.GetControls();
    controls.resolution = 15;
    controls.antialiasing = LauncherQualityLow;
    controls.shadow = LauncherQualityHigh;
    controls.fullscreen = true;
    controls.deferredLighting = true;
    controls.highDynamicRange = true;
    controls.lowQualityPostProcess = false;
    ASSERT_TRUE(launcher.WriteSettings());
    launcher.GetRegistry().Remove(&recorder);

    // Row 15 saves 1920x1080, Low antialiasing saves Sample 2, and low-quality post-process off
    // saves Scale 1.
    EXPECT_EQ(recorder.keys, (std::vector<std::string>{"Width", "Height", "Fullscreen", "Technique",
                                                        "Texture:Float:Enable", "Antialiasing:Enable",
                                                        "Antialiasing:Sample", "ShadowMapping:Enable",
                                                        "ShadowMapping:Size", "ShadowMapping:PSSM:Split",
                                                        "ShadowMapping:PCF:Quality", "PostProcess:FX:Scale"}));
    nRegistry& registry = launcher.GetRegistry();
    EXPECT_EQ(registry.GetInt("Width", 0), 1920);
    EXPECT_EQ(registry.GetInt("Height", 0), 1080);
    EXPECT_EQ(registry.GetString("Technique", ""), "Deferred");
    EXPECT_EQ(registry.GetInt("Antialiasing:Sample", 0), 2);
    EXPECT_EQ(registry.GetInt("PostProcess:FX:Scale", 0), 1);
}

// Hand edits that broke the file are the user's work: the replacement never silently loses them.
TEST_F(LauncherModelTest, AnUnreadableFileIsKeptAsBakBeforeItIsReplaced)
{
    // The same broken text is run once through Save and once through Launch, and the .bak is
    // removed first so each round proves its own copy.
    const std::string broken = Nml("<Width=1280>\n<Height=");
    for (const bool launch : {false, true})
    {
        std::filesystem::remove(directory.Path(ConfigName + std::string(".bak")));
        log.text.clear();
        LauncherModel& launcher = Open(broken.c_str());
        EXPECT_STREQ(launcher.GetError().GetText(), "Could not read engine.cfg; Launch or Save keeps it as engine.cfg.bak.");
        // The log gives the reader's reason once and does not call the file missing.
        EXPECT_EQ(log.text.find("[!] Could not access file"), std::string::npos) << log.text;
        // Exactly two error lines: the reader's reason and the parse failure, with no "could not
        // access".
        EXPECT_EQ(CountLines(log.text, "[!] "), 2u) << log.text;
        EXPECT_NE(log.text.find("Mangled definition, metatag 'Height'.\n[!] Could not parse file '"), std::string::npos)
            << log.text;
        EXPECT_TRUE(launch ? launcher.OnLaunch() : launcher.OnSave());
        // The copy holds the broken bytes unchanged, while the new file is written from the empty
        // registry with the default Width 1024.
        EXPECT_EQ(directory.Read(ConfigName + std::string(".bak")), broken);
        EXPECT_EQ(SavedValue("Width"), "int:1024");
        EXPECT_TRUE(launcher.GetError().IsEmpty());
    }

    // A readable file has no copy to keep.
    std::filesystem::remove(directory.Path(ConfigName + std::string(".bak")));
    // A file that read well is replaced without leaving any .bak.
    ASSERT_TRUE(Open(Nml("<Width=1280>\n").c_str()).OnSave());
    EXPECT_FALSE(directory.Exists(ConfigName + std::string(".bak")));
}

// The controls change but Exit must not write; the \r\n line ending and "2.2" would both differ
// after any rewrite.
TEST_F(LauncherModelTest, ExitLeavesTheFileByteIdentical)
{
    // Tabs, key order and a real value written unlike the writer would: any rewrite shows.
    const std::string config = Nml("<Width=1280>\r\n<Height=720>\n<Gamma=2.2>\n");
    LauncherModel& launcher = Open(config.c_str());
    launcher.GetControls().resolution = 0;
    launcher.GetControls().shadow = LauncherQualityNone;
    launcher.GetControls().fullscreen = true;
    EXPECT_TRUE(launcher.OnExit());
    // Destroying the model before reading shows a write made at teardown as well.
    model.reset();
    EXPECT_EQ(Saved(), config);
    EXPECT_TRUE(starter.started.empty());
}

TEST_F(LauncherModelTest, LaunchWritesTheFileAndStartsTheRuntime)
{
    LauncherModel& launcher = Open(Nml("<Width=1280>\n<Height=720>\n").c_str());
    launcher.GetControls().fullscreen = true;
    EXPECT_TRUE(launcher.OnLaunch());
    // The starter records the command rather than running it, and the file is written with the
    // changed control before the start.
    EXPECT_EQ(starter.started, std::vector<std::string>{"./Kestrun"});
    EXPECT_EQ(SavedValue("Fullscreen"), "bool:true");
    EXPECT_EQ(SavedValue("Width"), "int:1280");
}

TEST_F(LauncherModelTest, FailedStartIsReportedAndTheFileStaysSaved)
{
    LauncherModel& launcher = Open(nullptr);
    // The start fails after the file is written, so the error names the runtime and the defaults
    // remain on disk.
    starter.result = false;
    EXPECT_FALSE(launcher.OnLaunch());
    EXPECT_STREQ(launcher.GetError().GetText(), "Could not start ./Kestrun.");
    EXPECT_EQ(SavedValue("Width"), "int:1024");
}

// Each setup makes the write fail in its own way; none may start the runtime or touch the file.
TEST_F(LauncherModelTest, FailedWriteIsReportedAndStartsNothing)
{
    struct Case
    {
        const char* name;
        const char* blocker; // a directory placed where the write must go
        const char* config;
    };
    // Writing a file under "native/engine.cfg/keep" makes the configuration path a directory, and
    // writing "native" as a file blocks its parent. The third text, already carrying its header,
    // gives Antialiasing a value where the save needs it to hold keys.
    const Case cases[] = {
        {"configuration is a directory", "native/engine.cfg/keep", nullptr},
        {"native is a file", nullptr, nullptr},
        {"a key runs through a value", nullptr, "<NML=1.0>\n<Antialiasing=5>\n"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Removing "native" resets the previous round's blocker before this one is placed.
        std::filesystem::remove_all(directory.path / "native");
        if (test.blocker)
            directory.Write(test.blocker, "");
        else if (!test.config)
            directory.Write("native", "not a directory");
        LauncherModel& launcher = Open(test.config);
        // Cleared after Open, so the error line checked comes from the launch.
        log.text.clear();
        EXPECT_FALSE(launcher.OnLaunch());
        EXPECT_EQ(launcher.GetError(), nString::Format("Could not write %s.", directory.Path(ConfigName).c_str()));
        EXPECT_NE(log.text.find("[!] "), std::string::npos);
        EXPECT_TRUE(starter.started.empty());
        if (test.config)
        {
            // The failed write leaves the readable file exactly as it was.
            EXPECT_EQ(Saved(), test.config);
        }

        // Save fails the same way and reports the same path.
        EXPECT_FALSE(launcher.OnSave());
        EXPECT_EQ(launcher.GetError(), nString::Format("Could not write %s.", directory.Path(ConfigName).c_str()));
    }
}

}
