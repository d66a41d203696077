#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

// Fog over alpha-blended particles in front of far rocks, with an alpha-blended pane far away
// beside them. The particles write their depth, so the fog behind them is the fog at their own
// depth (none, this near), whichever technique draws the frame; the pane writes none, so the fog
// over it is the fog of what lies behind it. Forward and deferred frames agree cell by cell, as
// the agreement table holds them: 8 x 8 cells of a 160 x 120 frame, every cell's mean within four
// levels per channel.
namespace
{
constexpr uint32_t Width = 160;
constexpr uint32_t Height = 120;
constexpr uint32_t Cell = 8;
constexpr double ForwardDeferredLevels = 4.0;

FrameGrab::QuadCorners Pane(float x0, float y0, float x1, float y1, float z)
{
    return {{{x0, y0, z}, {x0, y1, z}, {x1, y1, z}, {x1, y0, z}}};
}

const std::string Rocks =
    FrameGrab::QuadGeometry({"<Diffuse=<X=0.6><Y=0.55><Z=0.5><W=1.0>><RenderMask=<DoubleSided>>"},
                            {Pane(-60, -20, -10, 40, 150), Pane(5, -40, 40, 10, 200)});
const std::string Glass =
    FrameGrab::QuadGeometry({"<Diffuse=<X=0.2><Y=0.8><Z=0.3><W=1.0>><Opacity=0.5><BlendOp=\"Alpha\">"
                             "<RenderMask=<DoubleSided>>"},
                            {Pane(45, 10, 100, 60, 180)});
// One orange particle of size 3, 70% opaque, ten units ahead: it covers the middle of the frame,
// the rocks' shapes behind it included.
const char* const Fire =
    "<NML=1.0>\n<ParticleModel=<TTL=10.0><Material=<Diffuse=<X=1.0><Y=0.5><Z=0.1><W=0.7>>"
    "<BlendOp=\"Alpha\"><RenderMask=<DoubleSided>>><SizeCurve=<Curve=<Knot=<Count=2>"
    "<Knot=\"0:3.0\"><Knot=\"10:3.0\">>>>>\n";

std::string Object(const char* name, int uid, const char* geometry)
{
    return std::string("<MObject=<MItem=<Id=\"") + name + "\"><UId=" + std::to_string(uid) +
           "><Active>><Object=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>><Geometry=\"" + geometry + "\">>>";
}

const std::string Scene = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Globals=<"
                          "BackgroundColor=<X=0.0><Y=0.0><Z=0.0>"
                          "<W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1.0>><AmbientIntensity=0.3>><Items=<"
                          "MCamera=<MItem=<Id=\"Cam\">"
                          "<UId=0><Active>><Camera=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>>>" +
                          Object("Rocks", 1, "rocks.nmg") + Object("Glass", 2, "glass.nmg") +
                          "<MEmitter=<MItem=<Id=\"Fire\"><UId=3><Active>><Emitter=<Item=<Position=<X=0.0><Y="
                          "0.0><Z=10.0>>><SpeedMin=0.0>"
                          "<SpeedMax=0.0><BirthRate=1000.0><PoolSize=1><ParticleModel=\"fire.npm\">>><MLight="
                          "<MItem=<Id=\"Sun\"><UId=5>"
                          "<Active>><Light=<Item=<Position=<X=0.0><Y=10.0><Z=0.0>><Rotation=<X=0.2><Y=0.1><Z="
                          "0.0>>><Type=\"Parallel\">>>>"
                          "<CurrentCamera=\"Cam\">>\n";

// The fog of the scene that the player met: dark blue, from 60 to 320 units.
std::string Script(bool fog)
{
    std::string script = FrameGrab::Script;
    if (fog)
        script.insert(
            script.find("class S {") + 9,
            "\n  function OnSetup(s) { SceneSetFog(s, true, Vector(0.02, 0.02, 0.06), 60.0, 320.0); }");
    return script;
}

using Means = std::vector<std::array<double, 3>>;

Means CellMeans(const FrameGrab::Frame& frame)
{
    Means means((Width / Cell) * (Height / Cell), {0.0, 0.0, 0.0});
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c)
                means[(y / Cell) * (Width / Cell) + x / Cell][size_t(c)] +=
                    frame[(size_t(y) * Width + x) * 3 + size_t(c)] / double(Cell * Cell);
    return means;
}

class FogParticlesRun : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("rocks.nmg", Rocks);
        directory.WriteFile("glass.nmg", Glass);
        directory.WriteFile("fire.npm", Fire);
        directory.WriteFile("s.nms", Scene);
    }

    FrameGrab::Frame Run(const char* technique, bool fog)
    {
        directory.WriteFile("s.nut", Script(fog));
        directory.WriteFile("engine.cfg", std::string("<NML=1.0>\n<Width=160><Height=120><Technique=\"") +
                                              technique + "\">\n");
        std::filesystem::remove(directory.Path() / "grab.tga");
        const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC",
                                                             FrameGrab::CoreData, "-C", "engine.cfg"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        FrameGrab::Frame frame;
        EXPECT_TRUE(
            FrameGrab::FrameOfTga(FrameGrab::ReadGrab(directory.Path() / "grab.tga"), Width, Height, frame))
            << technique << run.output;
        return frame;
    }

    TemporaryDirectory directory;
};

TEST_F(FogParticlesRun, DeferredFogOverParticlesAndAPaneAgreesWithForward)
{
    const FrameGrab::Frame forward = Run("Forward", true);
    const FrameGrab::Frame deferred = Run("Deferred", true);
    const FrameGrab::Frame unfogged = Run("Forward", false);
    ASSERT_FALSE(HasFailure());
    const Means forwardMeans = CellMeans(forward);
    const Means deferredMeans = CellMeans(deferred);
    for (size_t cell = 0; cell < forwardMeans.size(); ++cell)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(deferredMeans[cell][size_t(c)], forwardMeans[cell][size_t(c)], ForwardDeferredLevels)
                << "cell (" << cell % (Width / Cell) << ", " << cell / (Width / Cell) << "), channel " << c;
    // The fog is there: the left rock, outside the particle, is darker than without it; the
    // particle's middle, at a depth the fog has not reached, is not.
    const auto red = [](const FrameGrab::Frame& frame, uint32_t x, uint32_t y)
    { return int(frame[(size_t(y) * Width + x) * 3]); };
    EXPECT_LT(red(forward, 10, 30), red(unfogged, 10, 30) - 30);
    EXPECT_NEAR(red(forward, 80, 60), red(unfogged, 80, 60), 2);
}
} // namespace
