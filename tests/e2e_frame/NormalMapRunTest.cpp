#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

// The raytracer samples a normal map where the GPU does. A floor repeats a striped normal map eight
// times each way under a low sun from +x: four texel columns tilt towards the sun, four away, so
// each stripe's edge lies on a texel boundary, where the filtered normal turns. Along rows of the
// frame, the GPU's and the raytrace's edges (where the brightness crosses the middle of the row's
// range) lie within a pixel of each other, whole-v seams included.
namespace
{
constexpr uint32_t Width = FrameGrab::Width;
constexpr uint32_t Height = FrameGrab::Height;
constexpr double EdgeTolerance = 1.0;

// 8 x 2 texels: columns 0 to 3 tilt 0.64 rad towards +u, columns 4 to 7 as far towards -u.
std::string Stripes()
{
    std::string file = FrameGrab::TextureHeader(8, 2);
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 8; ++x)
            file += std::string{char(230), char(128), char(x < 4 ? 204 : 51), char(255)}; // B, G, R, A
    return file;
}

// A floor 20 x 20 units whose u runs 0 to 8 along x and v 0 to 8 along z.
std::string Floor()
{
    const std::string vertices =
        "<V=<X=-10><Y=0><Z=0>><V=<X=-10><Y=0><Z=20>><V=<X=10><Y=0><Z=20>><V=<X=10><Y=0><Z=0>>";
    const std::string uvs = "<Value=<U=0><V=0>><Value=<U=0><V=8>><Value=<U=8><V=8>><Value=<U=8><V=0>>";
    return "<NML=1.0>\n<Geometry=<Materials=<Material=<Diffuse=<X=0.8><Y=0.8><Z=0.8><W=1.0>>"
           "<RenderMask=<DoubleSided>><TextureStage=<Index=0><Channel=\"Normal\"><Texture=\"stripes.tga\">"
           "<Active>>>><AVertex=<Count=4><Data=" +
           vertices +
           ">><APolygon=<Count=1><BindingCount=4><Data=<Polygon=<Count=4><Material=0><Index=0><Index=1>"
           "<Index=2><Index=3>>>><AUV=<Data=" +
           uvs + ">>>\n";
}

const std::string Scene =
    "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Globals=<BackgroundColor=<X=0.0><Y=0.0>"
    "<Z=0.0><W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1.0>><AmbientIntensity=0.2>><Items="
    "<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item=<Position=<X=0.0><Y=14.0><Z=4.0>>"
    "<Target=<X=0.0><Y=0.0><Z=10.0>><ItemFlag=<HasTarget>>>>>"
    "<MObject=<MItem=<Id=\"Floor\"><UId=1><Active>><Object=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>"
    "<Geometry=\"floor.nmg\">>>"
    "<MLight=<MItem=<Id=\"Sun\"><UId=2><Active>><Light=<Item=<Position=<X=0.0><Y=30.0><Z=0.0>>"
    "<Rotation=<X=0.35><Y=-1.5707963><Z=0.0>>><Type=\"Parallel\">>>><CurrentCamera=\"Cam\">>\n";

// Ends the scene at its third frame, which a raytracing run writes as out_00002.tga.
const char* const TracedScript =
    "class S {\n  frames = 0;\n  function OnRenderDone(s) { if (++frames == 3) SceneEnd(s); }\n}\n";

double Brightness(const FrameGrab::Frame& frame, uint32_t x, uint32_t y)
{
    const size_t at = (size_t(y) * Width + x) * 3;
    return (frame[at] + frame[at + 1] + frame[at + 2]) / 3.0;
}

// Where the row's brightness crosses the middle of its range, to a fraction of a pixel.
std::vector<double> Edges(const FrameGrab::Frame& frame, uint32_t y)
{
    double low = 255.0;
    double high = 0.0;
    for (uint32_t x = 0; x < Width; ++x)
    {
        low = std::min(low, Brightness(frame, x, y));
        high = std::max(high, Brightness(frame, x, y));
    }
    const double middle = (low + high) / 2.0;
    std::vector<double> edges;
    for (uint32_t x = 0; x + 1 < Width; ++x)
    {
        const double here = Brightness(frame, x, y);
        const double next = Brightness(frame, x + 1, y);
        if ((here < middle) != (next < middle))
            edges.push_back(x + (middle - here) / (next - here));
    }
    return edges;
}

class NormalMapRun : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("stripes.tga", Stripes());
        directory.WriteFile("floor.nmg", Floor());
        directory.WriteFile("s.nms", Scene);
    }

    FrameGrab::Frame Drawn(const char* technique)
    {
        directory.WriteFile("s.nut", FrameGrab::Script);
        directory.WriteFile("engine.cfg", std::string("<NML=1.0>\n<Width=320><Height=240><Technique=\"") +
                                              technique + "\">\n");
        std::filesystem::remove(directory.Path() / "grab.tga");
        const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC",
                                                             FrameGrab::CoreData, "-C", "engine.cfg"});
        return Read(run, directory.Path() / "grab.tga");
    }

    FrameGrab::Frame Traced()
    {
        directory.WriteFile("s.nut", TracedScript);
        std::filesystem::remove_all(directory.Path() / "frames");
        const KestrunRun run = RunKestrun(
            directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", FrameGrab::CoreData, "-R",
                               "frames", "-Rw", std::to_string(Width), "-Rh", std::to_string(Height)});
        return Read(run, directory.Path() / "frames" / "out_00002.tga");
    }

    FrameGrab::Frame Read(const KestrunRun& run, const std::filesystem::path& grab)
    {
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        FrameGrab::Frame frame;
        EXPECT_TRUE(FrameGrab::FrameOfTga(FrameGrab::ReadGrab(grab), Width, Height, frame)) << run.output;
        return frame;
    }

    TemporaryDirectory directory;
};

// How far the edge nearest to x lies from it.
double Distance(const std::vector<double>& edges, double x)
{
    double nearest = double(Width);
    for (double edge : edges)
        nearest = std::min(nearest, std::fabs(edge - x));
    return nearest;
}

TEST_F(NormalMapRun, TheRaytracesStripeEdgesLieWithinAPixelOfTheGPUs)
{
    const FrameGrab::Frame traced = Traced();
    ASSERT_FALSE(traced.empty());
    for (const char* technique : {"Forward", "Deferred"})
    {
        const FrameGrab::Frame drawn = Drawn(technique);
        ASSERT_FALSE(drawn.empty()) << technique;
        for (uint32_t y = 10; y < Height; y += 10)
        {
            const std::vector<double> expected = Edges(drawn, y);
            const std::vector<double> actual = Edges(traced, y);
            ASSERT_GE(expected.size(), 8u) << technique << ", row " << y;
            // An edge within a pixel of the frame's side may fall outside the other frame.
            for (const auto& [mine, theirs, whose] :
                 {std::tuple{&expected, &actual, "the GPU's"}, {&actual, &expected, "the raytrace's"}})
                for (double edge : *mine)
                    EXPECT_TRUE(edge < EdgeTolerance || edge > Width - 1 - EdgeTolerance ||
                                Distance(*theirs, edge) <= EdgeTolerance)
                        << technique << ", row " << y << ": " << whose << " edge at " << edge
                        << ", the nearest " << Distance(*theirs, edge) << " away";
        }
    }
}
} // namespace
