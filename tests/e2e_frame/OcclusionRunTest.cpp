#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// Screen-space ambient occlusion as a game's view meets it, with and without "PostProcess:SSAO" on
// the camera, forward and deferred: flat surfaces occlude nothing of themselves, near or far, head
// on or grazing, while a corner still darkens; and no pixel of a frame's edge rows stands out.
namespace
{
constexpr uint32_t Width = FrameGrab::Width;
constexpr uint32_t Height = FrameGrab::Height;

using FrameGrab::QuadCorners;

// The mean brightness of a frame and its grain: the mean absolute difference between neighbouring
// pixels, across and down.
struct Look
{
    double mean = 0.0;
    double grain = 0.0;
};

double Brightness(const FrameGrab::Frame& frame, uint32_t width, uint32_t x, uint32_t y)
{
    const size_t at = (size_t(y) * width + x) * 3;
    return (frame[at] + frame[at + 1] + frame[at + 2]) / 3.0;
}

Look LookOf(const FrameGrab::Frame& frame)
{
    Look look;
    double steps = 0.0;
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
        {
            const double here = Brightness(frame, Width, x, y);
            look.mean += here / double(Width * Height);
            if (x + 1 < Width)
                look.grain += std::fabs(here - Brightness(frame, Width, x + 1, y)), ++steps;
            if (y + 1 < Height)
                look.grain += std::fabs(here - Brightness(frame, Width, x, y + 1)), ++steps;
        }
    look.grain /= steps;
    return look;
}

// A grey room under a sun, seen by four cameras: "Near" 0.34 units from the far wall (z 0.34),
// facing it; "Far" looking back and down along the floor five units below, which reaches from the
// bottom of its frame to the horizon; "Wall" five units from the far wall, turned 40 degrees from
// it; "Corner" a little over a unit from where the far wall meets a side wall (x 3), which shows in
// its frame at column 250. Each camera but "Wall" sees only its own surfaces.
const std::string Room = FrameGrab::QuadGeometry(
    {"<Diffuse=<X=0.6><Y=0.6><Z=0.6><W=1.0>><RenderMask=<DoubleSided>>"},
    {QuadCorners{
         {{-50.0f, -4.5f, 0.34f}, {-50.0f, 50.0f, 0.34f}, {3.0f, 50.0f, 0.34f}, {3.0f, -4.5f, 0.34f}}},
     QuadCorners{{{3.0f, -4.5f, 0.34f}, {3.0f, 50.0f, 0.34f}, {3.0f, 50.0f, -3.0f}, {3.0f, -4.5f, -3.0f}}},
     QuadCorners{{{-2000.0f, -5.0f, -2000.0f},
                  {-2000.0f, -5.0f, 0.0f},
                  {2000.0f, -5.0f, 0.0f},
                  {2000.0f, -5.0f, -2000.0f}}}});
const std::vector<std::string> RoomViews = {"Near", "Far", "Wall", "Corner"};
constexpr size_t FlatViews = 3;
constexpr uint32_t CreaseColumn = 250;

std::string Camera(const char* name, int uid, float x, float z, float pitch, float yaw, float zoom,
                   const std::string& registry)
{
    return std::string("<MCamera=<MItem=<Id=\"") + name + "\"><UId=" + std::to_string(uid) +
           "><Active>><Camera=<Item=<Position=<X=" + std::to_string(x) + "><Y=0.0><Z=" + std::to_string(z) +
           ">><Rotation=<X=" + std::to_string(pitch) + "><Y=" + std::to_string(yaw) + "><Z=0.0>>" + registry +
           "><ZoomFactor=" + std::to_string(zoom) + ">>>";
}

std::string RoomScene(bool ssao)
{
    const std::string registry = ssao ? "<Registry=<PostProcess=<SSAO=<Strength=1.0>>>>" : "";
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Globals=<BackgroundColor=<X=0.0><"
           "Y=0.0>"
           "<Z=0.0><W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1.0>><AmbientIntensity=0.3>><Items=" +
           Camera("Near", 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, registry) +
           Camera("Far", 1, 0.0f, 0.0f, 0.25f, 3.1415927f, 2.0f, registry) +
           Camera("Wall", 5, -10.0f, -4.66f, 0.0f, -0.7f, 1.0f, registry) +
           Camera("Corner", 2, 2.0f, -1.0f, 0.0f, 0.0f, 1.0f, registry) +
           "<MObject=<MItem=<Id=\"Room\"><UId=3><Active>><Object=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>"
           "<Geometry=\"room.nmg\">>><MLight=<MItem=<Id=\"Sun\"><UId=4><Active>><Light=<Item=<Position=<X=0."
           "0>"
           "<Y=10.0><Z=0.0>><Rotation=<X=1.1><Y=0.7><Z=0.0>>><Type=\"Parallel\"><Shadow=\"Map\">>>>"
           "<CurrentCamera=\"Near\">>\n";
}

// The settings the launcher writes for its qualities, beside the renderer's defaults.
const std::vector<std::pair<const char*, std::string>> Qualities = {
    {"default", ""},
    {"Low", "<Antialiasing=<Enable=True><Sample=2>><ShadowMapping=<Enable=True><Size=512><PSSM=<Split=2>>"
            "<PCF=<Quality=1>>>"},
    {"High", "<Antialiasing=<Enable=True><Sample=8>><ShadowMapping=<Enable=True><Size=2048><PSSM=<Split=4>>"
             "<PCF=<Quality=0>>>"}};

class OcclusionRun : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
    }

    // Runs the scene under the settings and reads the frame each camera named grabbed.
    std::vector<FrameGrab::Frame> Grab(const std::string& scene, const std::string& settings,
                                       const std::vector<std::string>& views, uint32_t width = Width,
                                       uint32_t height = Height)
    {
        directory.WriteFile("s.nms", scene);
        directory.WriteFile("s.nut", FrameGrab::CameraTourScript(views));
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=" + std::to_string(width) +
                                              "><Height=" + std::to_string(height) + "><Technique=\"" +
                                              GetParam() + "\">" + settings + "\n");
        for (const std::string& view : views)
            std::filesystem::remove(directory.Path() / (view + ".tga"));
        const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC",
                                                             FrameGrab::CoreData, "-C", "engine.cfg"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        std::vector<FrameGrab::Frame> frames;
        for (const std::string& view : views)
        {
            frames.emplace_back();
            EXPECT_TRUE(FrameGrab::FrameOfTga(FrameGrab::ReadGrab(directory.Path() / (view + ".tga")), width,
                                              height, frames.back()))
                << view << run.output;
        }
        return frames;
    }

    TemporaryDirectory directory;
};

// A flat wall 0.34 units away, one five units away at a slant and a floor reaching away five units
// below keep their brightness within two levels and their grain within one of the frame without
// SSAO; the corner's strip of wall beside the crease darkens by ten levels or more.
TEST_P(OcclusionRun, FlatSurfacesNearAndFarStayAsTheyAreWhileACornerDarkens)
{
    directory.WriteFile("room.nmg", Room);
    for (const auto& [quality, settings] : Qualities)
    {
        SCOPED_TRACE(quality);
        const std::vector<FrameGrab::Frame> plain = Grab(RoomScene(false), settings, RoomViews);
        const std::vector<FrameGrab::Frame> occluded = Grab(RoomScene(true), settings, RoomViews);
        for (size_t view = 0; view < RoomViews.size(); ++view)
            ASSERT_TRUE(plain[view].size() == occluded[view].size() && !plain[view].empty())
                << RoomViews[view];
        for (size_t view = 0; view < FlatViews; ++view)
        {
            const Look before = LookOf(plain[view]);
            const Look after = LookOf(occluded[view]);
            EXPECT_NEAR(after.mean, before.mean, 2.0) << RoomViews[view];
            EXPECT_NEAR(after.grain, before.grain, 1.0) << RoomViews[view];
        }
        double darkening = 0.0;
        for (uint32_t y = 60; y < 180; ++y)
            for (uint32_t x = CreaseColumn - 10; x < CreaseColumn; ++x)
                darkening +=
                    Brightness(plain[FlatViews], Width, x, y) - Brightness(occluded[FlatViews], Width, x, y);
        EXPECT_GE(darkening / (120.0 * 10.0), 10.0) << "the corner";
    }
}

// The frame's edge rows, in a suite of their own so that the two run side by side.
class OcclusionEdgeRun : public OcclusionRun
{
};

// A flat floor receding to the top of frames of even and odd size: no pixel of the top three rows
// is more than ten levels darker than its row's mean.
TEST_P(OcclusionEdgeRun, NoPixelOfTheTopRowsStandsOutOnARecedingFloor)
{
    directory.WriteFile(
        "room.nmg",
        FrameGrab::QuadGeometry({"<Diffuse=<X=0.0><Y=0.0><Z=0.0><W=1.0>><Self=<X=0.5><Y=0.5><Z=0.5><W=1.0>>"
                                 "<RenderMask=<DoubleSided>>"},
                                {QuadCorners{{{-60.0f, -1.0f, 0.5f},
                                              {-60.0f, -1.0f, 500.0f},
                                              {60.0f, -1.0f, 500.0f},
                                              {60.0f, -1.0f, 0.5f}}}}));
    for (const auto& [width, height] : {std::pair{320u, 240u}, {321u, 241u}})
        for (float pitch : {0.34f, 0.37f})
        {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height) + ", pitch " +
                         std::to_string(pitch));
            const std::string scene =
                "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Globals=<BackgroundColor=<X="
                "0.0>"
                "<Y=0.0><Z=0.0><W=1.0>><AmbientIntensity=0.0>><Items=" +
                Camera("Floor", 0, 0.0f, 0.0f, pitch, 0.0f, 3.2f,
                       "<Registry=<PostProcess=<SSAO=<Strength=1.0>>>>") +
                "<MObject=<MItem=<Id=\"Room\"><UId=3><Active>><Object=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>"
                "<Geometry=\"room.nmg\">>>><CurrentCamera=\"Floor\">>\n";
            const std::vector<FrameGrab::Frame> frames = Grab(scene, "", {"Floor"}, width, height);
            ASSERT_EQ(frames[0].size(), size_t(width) * height * 3);
            for (uint32_t y = 0; y < 3; ++y)
            {
                double mean = 0.0;
                for (uint32_t x = 0; x < width; ++x)
                    mean += Brightness(frames[0], width, x, y) / double(width);
                int standing = 0;
                std::string first;
                for (uint32_t x = 0; x < width; ++x)
                    if (Brightness(frames[0], width, x, y) < mean - 10.0 && standing++ == 0)
                        first = std::to_string(x);
                EXPECT_EQ(standing, 0) << "row " << y << " (mean " << mean << "), the first at " << first;
            }
        }
}

std::string TechniqueName(const testing::TestParamInfo<const char*>& info)
{
    return info.param;
}
INSTANTIATE_TEST_SUITE_P(Techniques, OcclusionRun, testing::Values("Forward", "Deferred"), TechniqueName);
INSTANTIATE_TEST_SUITE_P(Techniques, OcclusionEdgeRun, testing::Values("Forward", "Deferred"), TechniqueName);
} // namespace
