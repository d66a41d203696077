/*
 * Checks how the desktop viewer reads its engine configuration and mounts host directories, using
 * the ViewerWorkingDirectory fixture under the alias QuenvarViewerConfiguration. A case writes its
 * files with Write and makes a fresh viewer with NewViewer. It then parses a command line and
 * calls MountConfiguration before LoadConfiguration, and reads the window settings back. Where
 * lines are compared, m_log is cleared first so each case is judged alone. Keys of the wrong kind,
 * out of range or unreadable fall back to the desktop defaults with one "taken as" line each,
 * while an unreadable file keeps every default.
 */
#include "viewer/ViewerWorkingDirectory.h"

using QuenvarViewerConfiguration = ViewerWorkingDirectory;

namespace
{

// The four window values a configuration can set, in the form ExpectWindow compares them.
struct WindowSettings
{
    bool fullScreen;
    int32_t width;
    int32_t height;
    float aspectRatio;
};

// The values used with no configuration: windowed, 1280 by 720, aspect ratio 1.
constexpr WindowSettings desktopDefaults{false, 1280, 720, 1.0f};

void ExpectWindow(const QuenvarViewerBase& viewer, const WindowSettings& expected)
{
    EXPECT_EQ(viewer.IsFullScreen(), expected.fullScreen);
    EXPECT_EQ(viewer.GetDisplayWidth(), expected.width);
    EXPECT_EQ(viewer.GetDisplayHeight(), expected.height);
    EXPECT_FLOAT_EQ(viewer.GetAspectRatio(), expected.aspectRatio);
}

} // namespace

// A key of another kind is the default with its line, but for the conversions the settings
// registry makes: an Integer where a Real belongs, a number where a Bool does.
TEST_F(QuenvarViewerConfiguration, WindowKeysAreUsedWithTheKindsTheirReadersTake)
{
    struct Case
    {
        const char* description;
        const char* tags;
        WindowSettings expected;
        const char* lines;
    };
    // Integer 1 becomes True and Integer 2 the Real 2.0. A quoted string, a Real for an Integer
    // and a Bool for a Real do not convert, and neither does a number with an exponent or trailing
    // text. Keys nested under another key and unknown keys such as Technique are not used, and
    // these two log no line.
    const Case cases[] = {
        {"every key",
         "<Fullscreen=True><Width=1024><Height=768><AspectRatio=1.6>",
         {true, 1024, 768, 1.6f},
         ""},
        {"numbers that convert", "<Fullscreen=1><AspectRatio=2>", {true, 1280, 720, 2.0f}, ""},
        {"every key of a kind that does not",
         "<Fullscreen=\"1\"><Width=1024.0><Height=\"768\"><AspectRatio=True>", desktopDefaults,
         "[*] Fullscreen \"1\" taken as False.\n[*] Width 1024.000 taken as 1280.\n"
         "[*] Height \"768\" taken as 720.\n[*] AspectRatio True taken as 1.000.\n"},
        {"numbers read short", "<Width=1e3><Height=1e30><AspectRatio=1.5x>", desktopDefaults,
         "[*] Width 1e3 taken as 1280.\n[*] Height 1e30 taken as 720.\n[*] AspectRatio 1.5x taken as "
         "1.000.\n"},
        {"some keys", "<Height=600><Technique=\"Deferred\">", {false, 1280, 600, 1.0f}, ""},
        {"keys below the top level", "<Window=<Width=640>>", desktopDefaults, ""},
        {"keys without values", "<Width><Height=>", desktopDefaults,
         "[*] Width (no value) taken as 1280.\n[*] Height (no value) taken as 720.\n"},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        m_log.text.clear();
        // Each file starts with the NML header line before the case's tags.
        Write("engine.cfg", std::string("<NML=1.0>\n") + testCase.tags);
        QuenvarViewerDesktop& viewer = NewViewer();
        ASSERT_TRUE(Parse(viewer, {"s.nms", "-C", "engine.cfg"}));
        // The program directory is empty here; the file named by -C is what gets loaded, under the
        // view@cfile/ prefix checked below.
        viewer.MountConfiguration(nString(""));
        // Loading succeeds even when every key falls back to its default.
        EXPECT_TRUE(viewer.LoadConfiguration());
        EXPECT_EQ(m_log.text, testCase.lines);
        ExpectWindow(viewer, testCase.expected);
        EXPECT_EQ(Text(viewer.GetConfiguration().GetFileName()), "view@cfile/engine.cfg");
    }
}

// The sizes reach the renderer unsigned and the aspect ratio divides every projection: a value
// they cannot use is replaced by the default where it is read, with one line naming it.
TEST_F(QuenvarViewerConfiguration, WindowKeysOutOfTheirRangesAreTakenAsTheDefaults)
{
    // Fifty nines overflow a float, so the aspect ratio reads as infinity and is logged as inf.
    const std::string infinite = std::string(50, '9') + ".0";
    struct Case
    {
        std::string tags;
        WindowSettings expected;
        std::string lines;
    };
    // Each key is judged alone, so a good Width survives a bad Height. Negative, zero and
    // 2000000000 sizes are refused, and 16385 is refused for Width while 16384 is kept for Height.
    // The aspect ratio must be positive and finite.
    const Case cases[] = {
        {"<Width=640><Height=-5>", {false, 640, 720, 1.0f}, "[*] Height -5 taken as 720.\n"},
        {"<Width=-1><Height=-1>", desktopDefaults, "[*] Width -1 taken as 1280.\n[*] Height -1 taken as 720.\n"},
        {"<Width=2000000000><Height=0>", desktopDefaults,
         "[*] Width 2000000000 taken as 1280.\n[*] Height 0 taken as 720.\n"},
        {"<Width=16385><Height=16384>", {false, 1280, 16384, 1.0f}, "[*] Width 16385 taken as 1280.\n"},
        {"<Width=1><Height=1><AspectRatio=0.0>", {false, 1, 1, 1.0f}, "[*] AspectRatio 0.000 taken as 1.000.\n"},
        {"<AspectRatio=-2.5>", desktopDefaults, "[*] AspectRatio -2.500 taken as 1.000.\n"},
        {"<AspectRatio=" + infinite + ">", desktopDefaults, "[*] AspectRatio inf taken as 1.000.\n"},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.tags);
        m_log.text.clear();
        Write("engine.cfg", "<NML=1.0>\n" + testCase.tags);
        QuenvarViewerDesktop& viewer = NewViewer();
        ASSERT_TRUE(Parse(viewer, {"s.nms", "-C", "engine.cfg"}));
        viewer.MountConfiguration(nString(""));
        EXPECT_TRUE(viewer.LoadConfiguration());
        EXPECT_EQ(m_log.text, testCase.lines);
        ExpectWindow(viewer, testCase.expected);
    }
}

TEST_F(QuenvarViewerConfiguration, WithoutAPathTheProgramDirectoryHoldsTheConfiguration)
{
    const std::string configuration = "<NML=1.0>\n<Width=640>";
    Write("program/native/engine.cfg", configuration);
    Write("native/engine.cfg", "<NML=1.0>\n<Width=320>");
    const std::string programDirectory = (m_directory / "program").string() + "/";
    struct Case
    {
        const char* description;
        std::string programDirectory;
        int32_t width;
    };
    const Case cases[] = {
        {"the program's directory", programDirectory, 640},
        {"no directory stands for the working directory", "", 320},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        QuenvarViewerDesktop& viewer = NewViewer();
        ASSERT_TRUE(Parse(viewer, {"s.nms"}));
        // Without -C the path is @config/native/engine.cfg whichever directory is given. That
        // directory decides where @config points: the program's copy holds 640 and the working
        // directory's holds 320.
        viewer.MountConfiguration(nString(testCase.programDirectory.c_str()));
        EXPECT_EQ(Text(viewer.GetConfigurationPath()), "@config/native/engine.cfg");
        EXPECT_TRUE(viewer.LoadConfiguration());
        EXPECT_EQ(viewer.GetDisplayWidth(), testCase.width);
        EXPECT_EQ(m_log.text, "");
    }
}

TEST_F(QuenvarViewerConfiguration, UnreadableConfigurationKeepsTheDefaults)
{
    // The file is cut off after "<Height=", so it is not valid NML even though Width=640 comes
    // first.
    Write("broken.cfg", "<NML=1.0>\n<Width=640><Height=");
    std::filesystem::create_directories(m_directory / "folder.cfg");
    struct Case
    {
        const char* description;
        std::initializer_list<const char*> arguments;
        bool logsError;
    };
    // Only a file named with -C that cannot be read logs an error; a missing default file fails
    // silently.
    const Case cases[] = {
        {"a missing file", {"s.nms", "-C", "missing.cfg"}, true},
        {"a missing default file", {"s.nms"}, false},
        {"a directory", {"s.nms", "-C", "folder.cfg"}, true},
        {"a file that is no NML", {"s.nms", "-C", "broken.cfg"}, true},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        m_log.text.clear();
        QuenvarViewerDesktop& viewer = NewViewer();
        ASSERT_TRUE(Parse(viewer, testCase.arguments));
        viewer.MountConfiguration(nString(m_directory.c_str()));
        // Loading fails in every case and no key is kept, not even the Width=640 before the break
        // in broken.cfg.
        EXPECT_FALSE(viewer.LoadConfiguration());
        ExpectWindow(viewer, desktopDefaults);
        EXPECT_EQ(m_log.text.find("[!] ") != std::string::npos, testCase.logsError) << m_log.text;
    }
}

TEST_F(QuenvarViewerConfiguration, MountOptionsMountHostDirectoriesAtOnce)
{
    Write("core/file.txt", "core");
    Write("mine/sub/file.txt", "mine");
    struct Case
    {
        const char* description;
        std::initializer_list<const char*> arguments;
        const char* path;
        const char* content;
        const char* log;
    };
    // -CC mounts a directory at @core/ and -MC at the name given, during parsing itself, so files
    // are read without any MountConfiguration call. Lookups accept backslashes and other letter
    // case, an empty name mounts at the root, and a name already taken keeps its first directory
    // with one error line.
    const Case cases[] = {
        {"core", {"s.nms", "-CC", "core"}, "@core/file.txt", "core", ""},
        {"a named mount", {"s.nms", "-MC", "mine", "mnt/"}, "mnt/sub/file.txt", "mine", ""},
        {"paths in the style of Windows", {"s.nms", "-MC", "mine", "@m/"}, "@m/SUB\\File.txt", "mine", ""},
        {"an unnamed mount is a root", {"s.nms", "-MC", "mine", ""}, "sub/file.txt", "mine", ""},
        {"a taken name keeps the first directory",
         {"s.nms", "-CC", "core", "-CC", "mine"},
         "@core/file.txt",
         "core",
         "[!] Failed to mount 'mine' as '@core/'.\n"},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.description);
        QuenvarViewerDesktop& viewer = NewViewer();
        // Parsing still succeeds when a mount fails; only the log shows it.
        EXPECT_TRUE(Parse(viewer, testCase.arguments));
        EXPECT_EQ(ReadVirtual(testCase.path), testCase.content);
        EXPECT_EQ(m_log.text, testCase.log);
    }
}
