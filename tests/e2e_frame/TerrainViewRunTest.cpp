#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// A terrain of cells x cells lit by a sun and the ambient light, seen by the three cameras.
std::string TerrainScene(const std::string& cameras, int cells, float resolution, float ambient,
                         const std::string& diffuse)
{
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
           "<Globals=<BackgroundColor=<X=0.0><Y=0.0><Z=0.25><W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1."
           "0>><AmbientIntensity=" +
           std::to_string(ambient) + ">><Items=" + cameras +
           "<MTerrain=<MItem=<Id=\"Ground\"><UId=4><Active>><Terrain=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>"
           "<Material=<Diffuse=" +
           diffuse + ">><Heightmap=<Width=" + std::to_string(cells) + "><Height=" + std::to_string(cells) +
           "><Data=\"hills.raw\"><Resolution=" + std::to_string(resolution) +
           ">>>><MLight=<MItem=<Id=\"Sun\"><UId=5><Active>><Light=<Item=<Position=<X=0.0><Y=10.0><Z=0.0>>"
           "<Rotation=<X=1.2><Y=0.4><Z=0.0>>><Type=\"Parallel\">>>><CurrentCamera=\"Down\">>\n";
}

std::string Scene(int cells)
{
    return TerrainScene(Camera("Down", 0, 25.0f, 0.0f, 1.5707964f) +
                            Camera("Slant", 1, 40.0f, -40.0f, 0.7853982f) +
                            Camera("Low", 2, 3.0f, -14.0f, 0.15f),
                        cells, 1.0f, 0.2f, "<X=0.5><Y=0.45><Z=0.4><W=1.0>");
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
        return GrabViews(technique, HeightFile(cells), Scene(cells));
    }

    std::vector<std::string> GrabViews(const char* technique, const std::string& heights,
                                       const std::string& scene)
    {
        directory.WriteFile("engine.cfg", std::string("<NML=1.0>\n<Width=320><Height=240><Technique=\"") +
                                              technique + "\">\n");
        directory.WriteFile("hills.raw", heights);
        directory.WriteFile("s.nms", scene);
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
            EXPECT_GT(comparison.compared, size_t(Width * Height / 4))
                << "the small terrain shows too little ground";
            EXPECT_EQ(comparison.differing, 0u)
                << "of " << comparison.compared << "; the first " << comparison.first;
        }
        // Straight down the ground fills the view, as the small terrain's does.
        for (uint32_t y = 0; y < Height; y += 8)
            for (uint32_t x = 0; x < Width; x += 8)
                ASSERT_FALSE(Near(FrameGrab::PixelAt(large[0], x, y), Sky, 2))
                    << technique << ": sky at (" << x << ", " << y << ")";
    }
}
// The same hills over the same 64 x 64 units, given as height maps of 64, 256, 1024 and 2048 cells
// and lit by the same sun, are lit alike: seen straight down, at 45 degrees and low, each quarter of
// the frame holds about as many shaded pixels at every size, and no patch boundary lets the sky
// through. The larger maps are drawn in patches of several steps at once (the finest near the
// camera), the smallest as one patch.
constexpr float Extent = 64.0f;

float SumOfSines(float x, float z)
{
    return 1.5f * std::sin(0.35f * x) + 1.0f * std::sin(0.27f * z + 0.5f) + 0.6f * std::sin(0.21f * (x + z));
}

// Row j of the file lies at the far edge minus j cells; each height is the hills' at the cell's
// centre.
std::string SampledHeightFile(int cells)
{
    const float cell = Extent / float(cells);
    std::vector<float> heights(size_t(cells) * size_t(cells));
    for (int row = 0; row < cells; ++row)
        for (int column = 0; column < cells; ++column)
            heights[size_t(row) * size_t(cells) + size_t(column)] = SumOfSines(
                -Extent / 2 + (float(column) + 0.5f) * cell, Extent / 2 - (float(row) + 0.5f) * cell);
    std::string file(heights.size() * 4, '\0');
    std::memcpy(file.data(), heights.data(), file.size());
    return file;
}

// A white terrain under a bright sun and some ambient light: the ground facing the sun is white,
// the slopes turned away from it are shaded.
std::string LitScene(int cells)
{
    return TerrainScene(Camera("Down", 0, 40.0f, 0.0f, 1.5707964f) +
                            Camera("Slant", 1, 30.0f, -30.0f, 0.7853982f) +
                            Camera("Low", 2, 4.0f, -30.0f, 0.12f),
                        cells, Extent / float(cells), 0.3f, "<X=1.0><Y=1.0><Z=1.0><W=1.0>");
}

// The shaded pixels (below 250) of each quarter of the frame, every second pixel of every second
// row: left top, right top, left bottom, right bottom.
std::array<int, 4> ShadedByQuarter(const std::string& grab)
{
    std::array<int, 4> counts{};
    for (uint32_t y = 0; y < Height; y += 2)
        for (uint32_t x = 0; x < Width; x += 2)
        {
            const FrameGrab::Pixel pixel = FrameGrab::PixelAt(grab, x, y);
            if (pixel != Sky && std::max({pixel[0], pixel[1], pixel[2]}) < 250)
                ++counts[(y >= Height / 2 ? 2 : 0) + (x >= Width / 2 ? 1 : 0)];
        }
    return counts;
}

// Sky seen through the ground: a sky pixel with ground above it in its column.
int SkyBelowGround(const std::string& grab)
{
    int holes = 0;
    for (uint32_t x = 0; x < Width; ++x)
    {
        bool ground = false;
        for (uint32_t y = 0; y < Height; ++y)
        {
            const bool sky = FrameGrab::PixelAt(grab, x, y) == Sky;
            holes += sky && ground;
            ground = ground || !sky;
        }
    }
    return holes;
}

class TerrainSizesRun : public TerrainViewRun, public testing::WithParamInterface<const char*>
{
};

TEST_P(TerrainSizesRun, TheSameHillsAreLitAlikeAtEveryMapSizeWithoutSeams)
{
    constexpr int QuarterSamples = int(Width / 2) * int(Height / 2) / 4;
    const std::vector<int> sizes = {64, 256, 1024, 2048};
    std::vector<std::vector<std::array<int, 4>>> shaded(Views.size());
    for (int cells : sizes)
    {
        const std::vector<std::string> grabs =
            GrabViews(GetParam(), SampledHeightFile(cells), LitScene(cells));
        for (size_t view = 0; view < Views.size(); ++view)
        {
            ASSERT_EQ(grabs[view].size(), 18u + Width * Height * 4u) << cells << " cells, " << Views[view];
            shaded[view].push_back(ShadedByQuarter(grabs[view]));
            EXPECT_EQ(SkyBelowGround(grabs[view]), 0) << cells << " cells, " << Views[view];
        }
    }
    for (size_t view = 0; view < Views.size(); ++view)
        for (int quarter = 0; quarter < 4; ++quarter)
        {
            std::string counts;
            int fewest = QuarterSamples, most = 0;
            for (size_t size = 0; size < sizes.size(); ++size)
            {
                const int count = shaded[view][size][size_t(quarter)];
                fewest = std::min(fewest, count);
                most = std::max(most, count);
                counts += " " + std::to_string(sizes[size]) + ": " + std::to_string(count);
            }
            EXPECT_LT(most - fewest, QuarterSamples / 20) << Views[view] << ", quarter " << quarter << counts;
        }
    // The sun shades some of the ground in every view, so the counts are worth comparing.
    for (size_t view = 0; view < Views.size(); ++view)
    {
        const std::array<int, 4>& smallest = shaded[view][0];
        EXPECT_GT(smallest[0] + smallest[1] + smallest[2] + smallest[3], 90) << Views[view];
    }
}

std::string TechniqueName(const testing::TestParamInfo<const char*>& info)
{
    return info.param;
}
INSTANTIATE_TEST_SUITE_P(Techniques, TerrainSizesRun, testing::Values("Forward", "Deferred"), TechniqueName);
} // namespace
