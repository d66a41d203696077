#include "LauncherTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char* const Config = "<NML=1.0>\n<Width=1000>\n<Height=700>\n<Fullscreen=True>\n";

// Runs the real launcher window in a directory with a configuration and a stub runtime that
// leaves a marker, and presses one key in it.
class LauncherWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xvfb-run or xdotool is not installed";
        directory.Write("native/engine.cfg", Config);
        directory.Write("Kestrun", "#!/bin/sh\ntouch marker\n");
        std::filesystem::permissions(directory.path / "Kestrun", std::filesystem::perms::owner_all);
    }

    // Each test process starts its search for a free display elsewhere, so that tests running
    // side by side do not race for the same one.
    int Press(const std::string& key, const std::string& environment = "") const
    {
        const std::string command = "cd '" + directory.path.string() + "' && " + environment +
                                    " LSAN_OPTIONS=suppressions='" + LAUNCHER_LSAN_SUPPRESSIONS +
                                    "' xvfb-run -a -n " + std::to_string(100 + getpid() % 4000) + " sh '" +
                                    LAUNCHER_DRIVER_SCRIPT + "' '" + LAUNCHER_BINARY + "' " + key;
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The stub runtime may still be starting after the launcher has gone.
    bool MarkerAppears() const
    {
        for (int tries = 0; tries < 200 && !directory.Exists("marker"); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return directory.Exists("marker");
    }

    LauncherDirectory directory;
};

TEST_F(LauncherWindowTest, EscapeClosesWithoutWritingOrStarting)
{
    ASSERT_EQ(Press("Escape"), 0);
    EXPECT_EQ(directory.Read("native/engine.cfg"), Config);
    EXPECT_FALSE(directory.Exists("marker"));
}

TEST_F(LauncherWindowTest, ReturnLaunchesTheRuntimeAfterWriting)
{
    ASSERT_EQ(Press("Return"), 0);
    EXPECT_TRUE(MarkerAppears());
    const std::string saved = directory.Read("native/engine.cfg");
    EXPECT_EQ(saved.rfind("<NML=1.0>\n<Width=1000>\n<Height=700>\n<Fullscreen=True>\n<Technique=\"Forward\">\n", 0), 0u)
        << saved;
}

// The unreadable configuration's message is longer than the box left of the buttons holds: the
// window grows so that its last line shows.
TEST_F(LauncherWindowTest, ALongErrorMakesTheWindowTallEnoughForItsText)
{
    directory.Write("native/engine.cfg", "<NML=1.0>\n<Width=");
    ASSERT_EQ(Press("Escape", "GEOMETRY_FILE=geometry"), 0);
    const std::string geometry = directory.Read("geometry");
    const size_t at = geometry.find("HEIGHT=");
    ASSERT_NE(at, std::string::npos) << geometry;
    EXPECT_GT(std::stoi(geometry.substr(at + 7)), 370) << geometry;
}

// The window manager reads the window's own icon in two sizes: a list of width, height and
// width x height pixels (alpha in the top byte) per size.
TEST_F(LauncherWindowTest, TheWindowCarriesABigAndASmallIcon)
{
    if (std::system("command -v xprop >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xprop is not installed";
    ASSERT_EQ(Press("Escape", "ICON_FILE=icon"), 0);
    const std::string property = directory.Read("icon");
    const size_t equals = property.find('=');
    ASSERT_NE(equals, std::string::npos) << property;
    std::string list = property.substr(equals + 1);
    std::replace(list.begin(), list.end(), ',', ' ');
    std::vector<uint64_t> values;
    std::istringstream numbers(list);
    for (uint64_t value = 0; numbers >> value;)
        values.push_back(value);
    std::vector<std::string> sizes;
    for (size_t at = 0; at + 2 <= values.size();)
    {
        const uint64_t width = values[at];
        const uint64_t height = values[at + 1];
        ASSERT_LE(at + 2 + width * height, values.size()) << property;
        uint32_t opaque = 0;
        for (uint64_t pixel = 0; pixel < width * height; ++pixel)
            opaque += (values[at + 2 + pixel] >> 24) == 0xFF;
        EXPECT_GT(opaque, width * height / 2) << width << "x" << height;
        EXPECT_LT(opaque, width * height) << width << "x" << height;
        sizes.push_back(std::to_string(width) + "x" + std::to_string(height));
        at += 2 + width * height;
    }
    EXPECT_EQ(sizes, (std::vector<std::string>{"32x32", "16x16"})) << property;
}

}
