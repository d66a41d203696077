#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// A terrain large enough that the camera's nearness splits it into patches of its finest level,
// seen from three cameras: straight down, at 45 degrees and low over the ground. Each view is
// grabbed from the forward and the deferred frame and compared with the same hills on a 64 x 64
// terrain (one patch), wherever that smaller one shows ground: the two lay the same cells there.
namespace
{
constexpr uint32_t Width = FrameGrab::Width;
constexpr uint32_t Height = FrameGrab::Height;
using FrameGrab::Pixel;

const Pixel Sky{0, 0, 64};
const std::vector<std::string> Views = {"Down", "Slant", "Low"};

// How much of the hills stands at a distance from the centre line: all of it within 20, none
// beyond 28, so that the ground is flat some cells before the small terrain's edge and its edge
// cells are lit as the large terrain lights the same cells.
float Taper(float t)
{
    const float distance = std::fabs(t);
    if (distance <= 20.0f)
        return 1.0f;
    if (distance >= 28.0f)
        return 0.0f;
    return 0.5f * (1.0f + std::cos(3.14159265f * (distance - 20.0f) / 8.0f));
}

// Heights of hills at a point of the world, so that both terrains, centred on the origin, hold the
// same ground where they overlap.
float Hill(float x, float z)
{
    return 3.0f * std::sin(0.3f * x) * std::sin(0.25f * z) * Taper(x) * Taper(z);
}

// The raw heights of a cells x cells terrain of cell size 1: row j lies at z = cells / 2 - j.
std::string HeightFile(int cells)
{
    std::string file;
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
        {
            const float height = Hill(float(column - cells / 2), float(cells / 2 - row));
            char bytes[4];
            std::memcpy(bytes, &height, 4);
            file.append(bytes, 4);
        }
    return file;
}

std::string Camera(const char* name, int uid, float y, float z, float pitch)
{
    return std::string("<MCamera=<MItem=<Id=\"") + name + "\"><UId=" + std::to_string(uid) +
           "><Active>><Camera=<Item=<Position=<X=0.0><Y=" + std::to_string(y) + "><Z=" + std::to_string(z) +
           ">><Rotation=<X=" + std::to_string(pitch) + "><Y=0.0><Z=0.0>>>>>";
}

std::string Scene(int cells)
{
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
           "<Globals=<BackgroundColor=<X=0.0><Y=0.0><Z=0.25><W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1.0>>"
           "<AmbientIntensity=0.2>><Items=" +
           Camera("Down", 0, 25.0f, 0.0f, 1.5707964f) + Camera("Slant", 1, 40.0f, -40.0f, 0.7853982f) +
           Camera("Low", 2, 3.0f, -14.0f, 0.15f) +
           "<MTerrain=<MItem=<Id=\"Ground\"><UId=4><Active>><Terrain=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>"
           "<Material=<Diffuse=<X=0.5><Y=0.45><Z=0.4><W=1.0>>><Heightmap=<Width=" +
           std::to_string(cells) + "><Height=" + std::to_string(cells) +
           "><Data=\"hills.raw\"><Resolution=1.0>>>>"
           "<MLight=<MItem=<Id=\"Sun\"><UId=5><Active>><Light=<Item=<Position=<X=0.0><Y=10.0><Z=0.0>>"
           "<Rotation=<X=1.2><Y=0.4><Z=0.0>>><Type=\"Parallel\">>>"
           "><CurrentCamera=\"Down\">>\n";
}

class TerrainViewRun : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("s.nut", FrameGrab::CameraTourScript(Views));
    }

    // The three views of a cells x cells terrain under the technique.
    std::vector<std::string> Grab(int cells, const char* technique)
    {
        directory.WriteFile("engine.cfg", std::string("<NML=1.0>\n<Width=320><Height=240><Technique=\"") +
                                              technique + "\">\n");
        directory.WriteFile("hills.raw", HeightFile(cells));
        directory.WriteFile("s.nms", Scene(cells));
        for (const std::string& view : Views)
            std::filesystem::remove(directory.Path() / (view + ".tga"));
        const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC",
                                                             FrameGrab::CoreData, "-C", "engine.cfg"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        std::vector<std::string> grabs;
        for (const std::string& view : Views)
        {
            grabs.push_back(FrameGrab::ReadGrab(directory.Path() / (view + ".tga")));
            EXPECT_EQ(grabs.back().size(), 18u + Width * Height * 4u) << view << run.output;
        }
        return grabs;
    }

    TemporaryDirectory directory;
};

bool Near(const Pixel& a, const Pixel& b, int tolerance)
{
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > tolerance)
            return false;
    return true;
}

struct Comparison
{
    size_t compared = 0;
    size_t differing = 0;
    std::string first;
};

// The pixels where the reference shows ground, each against the grab, within the tolerance; a
// pixel next to the reference's sky is left out, since the small terrain's edge cuts its cells there.
constexpr int Band = 1;

Comparison CompareGround(const std::string& grab, const std::string& reference, int tolerance)
{
    std::vector<bool> nearSky(size_t(Width) * Height, false);
    for (int y = 0; y < int(Height); ++y)
        for (int x = 0; x < int(Width); ++x)
            if (Near(FrameGrab::PixelAt(reference, uint32_t(x), uint32_t(y)), Sky, 2))
                for (int dy = std::max(0, y - Band); dy <= std::min(int(Height) - 1, y + Band); ++dy)
                    for (int dx = std::max(0, x - Band); dx <= std::min(int(Width) - 1, x + Band); ++dx)
                        nearSky[size_t(dy) * Width + size_t(dx)] = true;
    Comparison result;
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
        {
            if (nearSky[size_t(y) * Width + x])
                continue;
            ++result.compared;
            const Pixel shown = FrameGrab::PixelAt(grab, x, y);
            const Pixel expected = FrameGrab::PixelAt(reference, x, y);
            if (!Near(shown, expected, tolerance) && result.differing++ == 0)
                result.first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows " +
                               FrameGrab::PixelText(shown) + ", expected " + FrameGrab::PixelText(expected);
        }
    return result;
}

TEST_F(TerrainViewRun, ALargeTerrainShowsTheGroundNearTheCameraAsTheSmallOneDoes)
{
    const std::vector<std::string> small = Grab(64, "Forward");
    ASSERT_FALSE(HasFailure());
    for (const char* technique : {"Forward", "Deferred"})
    {
        const std::vector<std::string> large = Grab(256, technique);
        ASSERT_FALSE(HasFailure()) << technique;
        for (size_t view = 0; view < large.size(); ++view)
        {
            SCOPED_TRACE(std::string(technique) + ", " + Views[view]);
            const Comparison comparison = CompareGround(large[view], small[view], 3);
            EXPECT_GT(comparison.compared, size_t(Width * Height / 4)) << "the small terrain shows too little ground";
            EXPECT_EQ(comparison.differing, 0u) << "of " << comparison.compared << "; the first " << comparison.first;
        }
        // Straight down the ground fills the view, as the small terrain's does.
        for (uint32_t y = 0; y < Height; y += 8)
            for (uint32_t x = 0; x < Width; x += 8)
                ASSERT_FALSE(Near(FrameGrab::PixelAt(large[0], x, y), Sky, 2))
                    << technique << ": sky at (" << x << ", " << y << ")";
    }
}
} // namespace
