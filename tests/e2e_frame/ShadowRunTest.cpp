#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t Width = FrameGrab::Width;
constexpr uint32_t Height = FrameGrab::Height;
const std::string CoreData = FrameGrab::CoreData;
const char* const GrabScript = FrameGrab::Script;

struct Corner
{
    float x, y, z;
};

// A grey quad through the four corners, seen from either side.
std::string Quad(const std::array<Corner, 4>& corners)
{
    std::string vertices;
    for (const Corner& corner : corners)
        vertices += "<V=<X=" + std::to_string(corner.x) + "><Y=" + std::to_string(corner.y) +
                    "><Z=" + std::to_string(corner.z) + ">>";
    return "<NML=1.0>\n<Geometry=<Materials=<Material=<Diffuse=<X=0.5><Y=0.5><Z=0.5><W=1.0>>"
           "<RenderMask=<DoubleSided>>>><AVertex=<Count=4><Data=" +
           vertices +
           ">><APolygon=<Count=1><BindingCount=4><Data=<Polygon=<Count=4><Material=0><Index=0><Index=1>"
           "<Index=2><Index=3>>>>>\n";
}

// A grey square of side 2 x half, centred on (x, 0, z), facing the camera at the origin.
std::string Square(float x, float z, float half)
{
    return Quad({Corner{x - half, -half, z}, Corner{x - half, half, z}, Corner{x + half, half, z},
                 Corner{x + half, -half, z}});
}

std::string Object(const char* id, int uid, const char* geometry)
{
    return std::string("<MObject=<MItem=<Id=\"") + id + "\"><UId=" + std::to_string(uid) +
           "><Active>><Object=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>><Geometry=\"" + geometry + "\">>>";
}

// A spot light at (-3, 0, 0) facing +Z, whose cone takes in the ground around the screen centre.
std::string SpotLight(const std::string& shadow)
{
    return "<MLight=<MItem=<Id=\"Lamp\"><UId=3><Active>><Light=<Item=<Position=<X=-3.0><Y=0.0><Z=0.0>>>"
           "<Type=\"Spot\"><ConeAngle=0.6><EdgeAngle=0.1><VolumeRange=30.0>" +
           shadow + ">>";
}

std::string PointLight(const std::string& shadow, const char* position = "<X=-3.0><Y=0.0><Z=0.0>",
                       const char* id = "Lamp", int uid = 3)
{
    return std::string("<MLight=<MItem=<Id=\"") + id + "\"><UId=" + std::to_string(uid) +
           "><Active>><Light=<Item=<Position=" + position + ">><Type=\"Point\"><VolumeRange=30.0>" + shadow +
           ">>";
}

// A parallel light (the sun) aimed past the occluder's centre at the ground's centre: its shadow
// falls where the spot's does.
std::string SunLight(const std::string& shadow)
{
    return "<MLight=<MItem=<Id=\"Sun\"><UId=3><Active>><Light=<Item=<Position=<X=-4.5><Y=0.0><Z=-5.0>>"
           "<Target=<X=-1.5><Y=0.0><Z=5.0>><ItemFlag=<HasTarget>>><Type=\"Parallel\">" +
           shadow + ">>";
}

// The camera at the origin with the items given.
std::string SceneOf(const std::string& items)
{
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
           "<Globals=<BackgroundColor=<X=0.0><Y=0.0><Z=0.0><W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1.0>"
           ">"
           "<AmbientIntensity=0.2>><Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item=<"
           "Position="
           "<X=0.0><Y=0.0><Z=0.0>>>>>" +
           items + "><CurrentCamera=\"Cam\">>\n";
}

// The ground at z 10 and the occluder halfway between it and the light.
std::string Scene(const std::string& light)
{
    return SceneOf(Object("Ground", 1, "ground.nmg") + Object("Occluder", 2, "occluder.nmg") + light);
}

// The items seen from six units up looking down at (0, 0, 10), under a sun shining from +x at the
// elevation given (radians).
std::string SunViewScene(const std::string& items, float elevation, const std::string& shadow)
{
    std::string text =
        SceneOf(items +
                "<MCamera=<MItem=<Id=\"High\"><UId=5><Active>><Camera=<Item=<Position=<X=0.0>"
                "<Y=6.0><Z=0.0>><Target=<X=0.0><Y=0.0><Z=10.0>><ItemFlag=<HasTarget>>>>>"
                "<MLight=<MItem=<Id=\"Sun\"><UId=3><Active>><Light=<Item=<Position=<X=0.0>"
                "<Y=30.0><Z=0.0>><Rotation=<X=" +
                std::to_string(elevation) + "><Y=-1.5707963><Z=0.0>>><Type=\"Parallel\">" + shadow + ">>");
    const std::string current = "<CurrentCamera=\"Cam\">";
    return text.replace(text.find(current), current.size(), "<CurrentCamera=\"High\">");
}

// A bright self-lit caster standing on a grey floor 40 units square, seen and lit as SunViewScene.
std::string CasterOnFloorScene(const std::string& caster, float elevation, const std::string& shadow)
{
    return SunViewScene(Object("Floor", 1, "floor.nmg") + Object("Caster", 2, caster.c_str()), elevation, shadow);
}

// The box between two corners, of a bright self-lit double-sided material, as six quads.
std::string BrightBox(const Corner& low, const Corner& high)
{
    return FrameGrab::QuadGeometry({"<Diffuse=<X=0.0><Y=0.0><Z=0.0><W=1.0>><Self=<X=0.8><Y=0.8><Z=0.8><W=1.0>>"
                                    "<RenderMask=<DoubleSided>>"},
                                   FrameGrab::BoxQuads({low.x, low.y, low.z}, {high.x, high.y, high.z}));
}

// The floor's ambient level (grey 0.5 under ambient 0.2) and ten levels more: "very dark".
constexpr int VeryDark = 26 + 10;

using Pixel = std::array<int, 3>; // R, G, B

// The launcher's "Low" shadows, and the most the sun's shadow takes.
const char* const SmallMapTwoSplits = "<ShadowMapping=<Size=512><PSSM=<Split=2>>>";
const char* const LargeMapFourSplits = "<ShadowMapping=<Size=4096><PSSM=<Split=4>>>";
const char* const WidestFilter = "<ShadowMapping=<PCF=<Quality=0>>>";
const char* const SmallMapFourSplits = "<ShadowMapping=<Size=512><PSSM=<Split=4>>>";

// Each scene runs under both techniques, named by the parameter as engine.cfg gives "Technique".
class ShadowRun : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("s.nut", GrabScript);
        directory.WriteFile("ground.nmg", Square(0.0f, 10.0f, 4.0f));
        directory.WriteFile("occluder.nmg", Square(-1.5f, 5.0f, 0.5f));
    }

    void Run(const std::string& scene, const std::string& configuration = "")
    {
        const std::string technique = GetParam();
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=320><Height=240><Technique=\"" + technique +
                                              "\">" + configuration + "\n");
        directory.WriteFile("s.nms", scene);
        FrameGrab::RunAndGrab(directory.Path(), run, grab);
    }

    // The red channel at (x, y), (0, 0) the top left pixel.
    int RedAt(uint32_t x, uint32_t y) const { return FrameGrab::PixelAt(grab, x, y)[0]; }

    // How many pixels of the grab are darker in red than in the frame before by more than the
    // tolerance, and by how much the deepest is.
    std::pair<uint32_t, int> DarkenedFrom(const std::string& before, int tolerance) const
    {
        uint32_t darkened = 0;
        int deepest = 0;
        for (uint32_t y = 0; y < Height; ++y)
            for (uint32_t x = 0; x < Width; ++x)
            {
                const int difference = FrameGrab::PixelAt(before, x, y)[0] - RedAt(x, y);
                darkened += difference > tolerance;
                deepest = std::max(deepest, difference);
            }
        return {darkened, deepest};
    }

    int BrightestOfCentreRow() const
    {
        int brightest = 0;
        for (uint32_t x = 0; x < Width; ++x)
            brightest = std::max(brightest, RedAt(x, Height / 2));
        return brightest;
    }

    TemporaryDirectory directory;
    KestrunRun run;
    std::string grab;
};

// The sun's shadow over floors, slopes and terrains, beside its casters: a suite of its own, so
// that its many frames run beside the other lights' shadows.
class SunShadowRun : public ShadowRun
{
};

TEST_P(ShadowRun, TheOccluderShadowsTheGroundAtTheScreenCentreOnly)
{
    Run(Scene(SpotLight("<Shadow=\"Map\">")));
    EXPECT_NE(run.output.find("Creating shadow maps (1024x1024)."), std::string::npos) << run.output;
    EXPECT_NEAR(RedAt(Width / 2, Height / 2), 26, 6) << "ambient alone in the shadow";
    EXPECT_GT(BrightestOfCentreRow(), 80) << "the ground beside the shadow is lit";
    EXPECT_NEAR(RedAt(240, Height / 2), 140, 6) << "the ground lit at x 2";
}

TEST_P(ShadowRun, WithoutShadowOrWithShadowMappingOffTheCentreIsLit)
{
    Run(Scene(SpotLight("")));
    const int unshadowed = RedAt(Width / 2, Height / 2);
    EXPECT_GT(unshadowed, 60);
    EXPECT_NEAR(unshadowed, 148, 6);
    Run(Scene(SpotLight("<Shadow=\"Map\">")), "<ShadowMapping=<Enable=False>>");
    EXPECT_NEAR(RedAt(Width / 2, Height / 2), unshadowed, 2);
}
TEST_P(ShadowRun, APointLightCastsTheSameShadowThroughItsForwardFace)
{
    Run(Scene(PointLight("")));
    const int unshadowed = RedAt(Width / 2, Height / 2);
    EXPECT_GT(unshadowed, 60);
    EXPECT_NEAR(unshadowed, 148, 6);
    Run(Scene(PointLight("<Shadow=\"Map\">")));
    EXPECT_NEAR(RedAt(Width / 2, Height / 2), 26, 6) << "ambient alone in the shadow";
    EXPECT_GT(BrightestOfCentreRow(), 60) << "the ground beside the shadow is lit";
    EXPECT_NEAR(RedAt(240, Height / 2), 140, 6) << "the ground lit at x 2";
}

TEST_P(ShadowRun, TheSunShadowsTheGroundBehindTheOccluder)
{
    Run(Scene(SunLight("")));
    const int unshadowed = RedAt(Width / 2, Height / 2);
    EXPECT_GT(unshadowed, 60) << "lit without a shadow";
    Run(Scene(SunLight("<Shadow=\"Map\">")));
    EXPECT_NEAR(RedAt(Width / 2, Height / 2), 26, 6) << "ambient alone in the shadow";
    EXPECT_NEAR(RedAt(Width / 2 + 40, Height / 2), unshadowed, 6) << "the ground beside the shadow is lit";
    EXPECT_NEAR(RedAt(Width / 2, Height / 2 + 40), unshadowed, 6) << "and below it";
}

// A floor a unit below the camera runs to the foot of a wall at z 12; each light meets the floor
// at grazing angles: a point light level with the camera three units ahead, one up and to the
// left whose shadow faces meet on the floor in front of the camera, and a spot with a wide cone as
// far ahead as the first. Nothing stands between them, so turning a light's shadow on changes no
// pixel by more than a level: neither the floor, the seams of the point light's faces nor the
// wall's foot darkens. (Under the spot, whose texels are coarser, the wall's lowest row still
// darkens by two levels where the filter reaches the floor: its row leaves the wall out.)
TEST_P(ShadowRun, ALightsShadowLeavesAGrazingFloorAndTheFootOfAWallAsLit)
{
    directory.WriteFile("floor.nmg",
                        Quad({Corner{-6, -1, 1}, Corner{-6, -1, 12}, Corner{6, -1, 12}, Corner{6, -1, 1}}));
    directory.WriteFile("wall.nmg",
                        Quad({Corner{-6, -1, 12}, Corner{-6, 5, 12}, Corner{6, 5, 12}, Corner{6, -1, 12}}));
    const std::string floor = Object("Floor", 1, "floor.nmg");
    const std::string wall = Object("Wall", 2, "wall.nmg");
    struct Lamp
    {
        const char* name;
        const char* position;
        const char* kind;
        bool withWall;
    };
    const Lamp lamps[] = {
        {"point ahead", "<X=0.0><Y=0.0><Z=3.0>", "<Type=\"Point\"><VolumeRange=30.0>", true},
        {"point up and left", "<X=-2.0><Y=1.5><Z=7.0>", "<Type=\"Point\"><Range=12.0>", true},
        {"wide spot", "<X=0.0><Y=0.0><Z=3.0>",
         "<Type=\"Spot\"><ConeAngle=1.2><EdgeAngle=0.1><VolumeRange=30.0>", false},
    };
    for (const Lamp& lamp : lamps)
    {
        SCOPED_TRACE(lamp.name);
        const std::string room = lamp.withWall ? floor + wall : floor;
        auto light = [&lamp](const std::string& shadow)
        {
            return std::string("<MLight=<MItem=<Id=\"Lamp\"><UId=3><Active>><Light=<Item=<Position=") +
                   lamp.position + ">>" + lamp.kind + shadow + ">>";
        };
        Run(SceneOf(room + light("")));
        const std::string unshadowed = grab;
        ASSERT_GT(RedAt(Width / 2, Height * 3 / 4), 30) << "the floor is lit";
        Run(SceneOf(room + light("<Shadow=\"Map\">")));
        const auto [darkened, deepest] = DarkenedFrom(unshadowed, 1);
        EXPECT_EQ(darkened, 0u) << "the deepest by " << deepest;
    }
}

// A flat floor seen from high above and behind, under a low sun that shadows nothing on it:
// turning the shadow on darkens no pixel of the floor by more than two levels, in any split,
// whether the sun shines along the view (where the splits' texels striped the floor) or across it
// (where they formed a moire), with the default splits and map, two splits of a small map and four
// of a large one.
TEST_P(SunShadowRun, ASunsShadowLeavesAnUnshadowedFlatFloorAsLit)
{
    directory.WriteFile("floor.nmg",
                        Quad({Corner{-40, 0, -10}, Corner{-40, 0, 60}, Corner{40, 0, 60}, Corner{40, 0, -10}}));
    const std::string camera = "<MCamera=<MItem=<Id=\"High\"><UId=5><Active>><Camera=<Item=<Position=<X=0.0>"
                               "<Y=20.0><Z=-6.0>><Target=<X=0.0><Y=0.0><Z=10.0>><ItemFlag=<HasTarget>>>>>";
    for (const char* rotation : {"<X=0.2><Y=0.0><Z=0.0>", "<X=0.2><Y=1.2><Z=0.0>"})
    {
        SCOPED_TRACE(rotation);
        auto scene = [&](const std::string& shadow)
        {
            std::string text = SceneOf(Object("Floor", 1, "floor.nmg") + camera +
                                       "<MLight=<MItem=<Id=\"Sun\"><UId=3><Active>><Light=<Item=<Position=<X=0.0>"
                                       "<Y=30.0><Z=0.0>><Rotation=" +
                                       rotation + ">><Type=\"Parallel\">" + shadow + ">>");
            const std::string current = "<CurrentCamera=\"Cam\">";
            return text.replace(text.find(current), current.size(), "<CurrentCamera=\"High\">");
        };
        Run(scene(""));
        const std::string unshadowed = grab;
        ASSERT_GT(RedAt(Width / 2, Height / 2), 30) << "the floor is lit";
        for (const char* map : {"", SmallMapTwoSplits, LargeMapFourSplits})
        {
            SCOPED_TRACE(map);
            Run(scene("<Shadow=\"Map\">"), map);
            const auto [darkened, deepest] = DarkenedFrom(unshadowed, 2);
            EXPECT_EQ(darkened, 0u) << "the deepest by " << deepest;
        }
    }
}

// Ground rising towards -x, faced by the sun from +x: steeply (at 1.3 radians) beside the camera,
// so that its box holds the camera, under a low and a high sun, and gently (at 0.3) under a sun
// halfway up. Nothing stands between them, so turning the shadow on darkens no pixel by more than
// two levels, with the default splits and map, two splits of a small map, four of a large one and
// the widest filter. (The splits once covered only the depths of the box's faces seen inside the
// view, which start far away, and left the steep slope near the camera dark; the widest filter
// reached past the slope's depth offset, into acne.)
TEST_P(SunShadowRun, ASunsShadowLeavesASlopeFacingItAsLit)
{
    struct Slope
    {
        float tilt;
        float elevation;
    };
    for (const Slope slope : {Slope{1.3f, 0.2f}, Slope{1.3f, 1.2f}, Slope{0.3f, 0.6f}})
    {
        SCOPED_TRACE(std::to_string(slope.tilt) + " " + std::to_string(slope.elevation));
        const float rise = 8.0f * std::tan(slope.tilt);
        directory.WriteFile("slope.nmg", Quad({Corner{-8, rise, -5}, Corner{-8, rise, 35}, Corner{8, -rise, 35},
                                               Corner{8, -rise, -5}}));
        Run(SunViewScene(Object("Slope", 1, "slope.nmg"), slope.elevation, ""));
        const std::string unshadowed = grab;
        ASSERT_GT(RedAt(40, Height / 2), 30) << "the slope is lit";
        for (const char* map : {"", SmallMapTwoSplits, LargeMapFourSplits, WidestFilter})
        {
            SCOPED_TRACE(map);
            Run(SunViewScene(Object("Slope", 1, "slope.nmg"), slope.elevation, "<Shadow=\"Map\">"), map);
            const auto [darkened, deepest] = DarkenedFrom(unshadowed, 2);
            EXPECT_EQ(darkened, 0u) << "the deepest by " << deepest;
        }
    }
}

// A terrain 48 cells square whose ground rises from both sides to a ridge along z through x 0 (two
// units up over four), straight below the camera's centre column, under a sun from +x halfway up,
// which meets the slope behind the ridge at a graze, while the terrain's normals, smoothed across
// the ridge, turn that slope towards the sun. Turning the shadow on darkens no pixel by more than two
// levels farther than twelve pixels from the ridge's column, with the default splits and map, two
// splits of a small map and four of a large one. (Within a texel or two of the ridge, on the slope
// behind it, the filter still reads the ridge's sunny side, which lacks the steep side's caster
// offset.) The look-up once lifted by the smoothed normal's slope and striped the slope behind
// the ridge up to 35 pixels from it.
TEST_P(SunShadowRun, ASunsShadowLeavesTheSlopeBehindATerrainsRidgeLit)
{
    constexpr int Cells = 48;
    std::string heights;
    for (int row = 0; row < Cells; ++row)
        for (int column = 0; column < Cells; ++column)
        {
            const float height = std::max(0.0f, 2.0f - std::fabs(float(column - Cells / 2)) * 0.5f);
            char bytes[4];
            std::memcpy(bytes, &height, 4);
            heights.append(bytes, 4);
        }
    directory.WriteFile("ridge.raw", heights);
    const std::string terrain =
        "<MTerrain=<MItem=<Id=\"Ground\"><UId=4><Active>><Terrain=<Item=<Position=<X=0.0><Y=-0.5><Z=16.0>>>"
        "<Material=<Diffuse=<X=0.5><Y=0.5><Z=0.5><W=1.0>>><Heightmap=<Width=48><Height=48>"
        "<Data=\"ridge.raw\"><Resolution=1.0>>>>";
    Run(SunViewScene(terrain, 0.6f, ""));
    const std::string unshadowed = grab;
    for (const char* map : {"", SmallMapTwoSplits, LargeMapFourSplits})
    {
        SCOPED_TRACE(map);
        Run(SunViewScene(terrain, 0.6f, "<Shadow=\"Map\">"), map);
        uint32_t farthest = 0;
        for (uint32_t y = 0; y < Height; ++y)
            for (uint32_t x = 0; x < Width; ++x)
                if (FrameGrab::PixelAt(unshadowed, x, y)[0] - RedAt(x, y) > 2)
                    farthest = std::max(farthest, uint32_t(std::abs(int(x) - int(Width / 2))));
        EXPECT_LE(farthest, 12u) << "pixels from the ridge's column";
    }
}

// A low wall 24 units long running away from the camera, 0.6 high, under a sun low and high: on
// every sampled row its shadow starts at its foot (the floor two pixels beside it is very dark)
// and the blur of its far edge widens smoothly as the depth grows, never by a jump where the
// shadow passes from one split into the next, with the default splits and map, two splits of a
// small map, four of a large one, the widest filter and four splits of a small map.
TEST_P(SunShadowRun, ASunsShadowStartsAtItsCasterAndBlursWithoutASeam)
{
    directory.WriteFile("floor.nmg",
                        Quad({Corner{-20, 0, -5}, Corner{-20, 0, 35}, Corner{20, 0, 35}, Corner{20, 0, -5}}));
    directory.WriteFile("wall.nmg", BrightBox({0.9f, 0.0f, 2.0f}, {1.1f, 0.6f, 26.0f}));
    for (const float elevation : {0.2f, 1.2f})
        for (const char* map : {"", SmallMapTwoSplits, LargeMapFourSplits, WidestFilter, SmallMapFourSplits})
        {
            SCOPED_TRACE(std::to_string(elevation) + " " + map);
            Run(CasterOnFloorScene("wall.nmg", elevation, "<Shadow=\"Map\">"), map);
            int previousBlur = -1;
            for (uint32_t y = 10; y < Height; y += 10)
            {
                const int lit = RedAt(2, y);
                uint32_t wall = 0;
                while (wall < Width && RedAt(wall, y) < 150)
                    ++wall;
                ASSERT_LT(wall, Width) << "the wall at row " << y;
                ASSERT_GT(wall, 2u);
                EXPECT_LE(RedAt(wall - 2, y), VeryDark) << "beside the wall's foot at row " << y;
                uint32_t x = wall - 1;
                while (x > 0 && RedAt(x, y) <= VeryDark)
                    --x;
                int blur = 0;
                for (; x > 0 && RedAt(x, y) < lit - 3; --x)
                    ++blur;
                if (previousBlur >= 0)
                {
                    EXPECT_LE(std::abs(blur - previousBlur), 2) << "the far edge's blur at row " << y;
                }
                previousBlur = blur;
            }
        }
}

// A post and a low wall on a floor that ends at z 20, under a low sun, and beyond the floor's end
// a box that moves away from the camera by 0.3 units a frame, so that the depths the view shows
// grow every frame. The shadows of the post and the wall, near the camera, stay put: of five
// frames, each against the one before, at most one (where the splits' depths take their next
// step) changes a pixel of the frame's lower half by more than two levels, with the default splits
// and map, two splits of a small map and four of a large one. (The splits once followed the
// depths every frame, and each frame moved 700 to 1,700 pixels of those shadows.)
TEST_P(SunShadowRun, AStillShadowStaysPutWhileTheViewsDepthsChange)
{
    directory.WriteFile("floor.nmg",
                        Quad({Corner{-20, 0, -5}, Corner{-20, 0, 20}, Corner{20, 0, 20}, Corner{20, 0, -5}}));
    directory.WriteFile("post.nmg", BrightBox({0.65f, 0.0f, 9.85f}, {0.95f, 2.5f, 10.15f}));
    directory.WriteFile("wall.nmg", BrightBox({0.9f, 0.0f, 2.0f}, {1.1f, 0.6f, 18.0f}));
    directory.WriteFile("mover.nmg", BrightBox({-1.0f, 0.0f, 21.0f}, {0.0f, 2.0f, 22.0f}));
    constexpr int Frames = 6;
    directory.WriteFile("s.nut", R"(
class S {
  frames = 0;
  function OnRenderDone(s) {
    frames++;
    if (frames < 3) return;
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    PictureSaveTGA(g, "frame" + (frames - 3) + ".tga");
    ItemSetPosition(SceneFindItem(s, "Mover"), Vector(0.0, 0.0, (frames - 2) * 0.3));
    if (frames - 3 == )" + std::to_string(Frames - 1) + R"() {
      PictureSaveTGA(g, "grab.tga");
      SceneEnd(s);
    }
  }
}
)");
    const std::string items = Object("Floor", 1, "floor.nmg") + Object("Post", 2, "post.nmg") +
                              Object("Wall", 6, "wall.nmg") + Object("Mover", 7, "mover.nmg");
    for (const char* map : {"", SmallMapTwoSplits, LargeMapFourSplits})
    {
        SCOPED_TRACE(map);
        Run(SunViewScene(items, 0.4f, "<Shadow=\"Map\">"), map);
        std::vector<std::string> frames;
        for (int frame = 0; frame < Frames; ++frame)
            frames.push_back(FrameGrab::ReadGrab(directory.Path() / ("frame" + std::to_string(frame) + ".tga")));
        int changed = 0;
        for (int frame = 1; frame < Frames; ++frame)
        {
            uint32_t moved = 0;
            for (uint32_t y = Height / 2; y < Height; ++y)
                for (uint32_t x = 0; x < Width; ++x)
                    moved += std::abs(FrameGrab::PixelAt(frames[frame], x, y)[0] -
                                      FrameGrab::PixelAt(frames[frame - 1], x, y)[0]) > 2;
            changed += moved > 0;
        }
        EXPECT_LE(changed, 1) << "frames whose still shadows moved";
    }
}

// A bright post 0.3 units thick and 2.5 high, ten units ahead, under the sun low, halfway and
// high: with two splits of a small map (the launcher's "Low") its shadow is as dark as with three,
// at least four fifths as many of its pixels very dark (no more than a fifth of the way from the
// ambient level to the lit floor's, which the bottom left corner shows).
TEST_P(SunShadowRun, TwoSplitsShadowAPostAsDarklyAsThree)
{
    directory.WriteFile("floor.nmg",
                        Quad({Corner{-20, 0, -5}, Corner{-20, 0, 35}, Corner{20, 0, 35}, Corner{20, 0, -5}}));
    directory.WriteFile("post.nmg", BrightBox({0.65f, 0.0f, 9.85f}, {0.95f, 2.5f, 10.15f}));
    auto veryDarkPixels = [&]
    {
        const int ambient = 26;
        const int veryDark = ambient + (RedAt(2, Height - 2) - ambient) / 5;
        uint32_t count = 0;
        for (uint32_t y = 0; y < Height; ++y)
            for (uint32_t x = 0; x < Width; ++x)
                count += RedAt(x, y) <= veryDark;
        return count;
    };
    for (const float elevation : {0.2f, 0.6f, 1.2f})
    {
        SCOPED_TRACE(elevation);
        Run(CasterOnFloorScene("post.nmg", elevation, "<Shadow=\"Map\">"),
            "<ShadowMapping=<Size=512><PSSM=<Split=3>>>");
        const uint32_t threeSplits = veryDarkPixels();
        EXPECT_GT(threeSplits, 50u);
        Run(CasterOnFloorScene("post.nmg", elevation, "<Shadow=\"Map\">"), SmallMapTwoSplits);
        EXPECT_GE(veryDarkPixels() * 5, threeSplits * 4) << "against " << threeSplits << " with three splits";
    }
}

// A spot light and a point light above it, both shadowing, in one frame: each still casts the
// occluder's shadow where it alone does (the spot's at the centre, the point light's below and
// to the left), and lights what the other's shadow covers as it alone does.
TEST_P(ShadowRun, ASpotAndAPointLightShadowTogetherAsEachAlone)
{
    const std::string point = PointLight("<Shadow=\"Map\">", "<X=-1.5><Y=3.0><Z=0.0>", "Bulb", 4);
    const uint32_t pointShadowX = 100;
    const uint32_t pointShadowY = 220;
    Run(Scene(SpotLight("<Shadow=\"Map\">")));
    const int spotInPointShadow = RedAt(pointShadowX, pointShadowY);
    EXPECT_GT(spotInPointShadow, 60) << "the spot lights the ground there";
    Run(Scene(point));
    const int pointInSpotShadow = RedAt(Width / 2, Height / 2);
    EXPECT_GT(pointInSpotShadow, 60) << "the point light lights the centre";
    EXPECT_NEAR(RedAt(pointShadowX, pointShadowY), 26, 6) << "ambient alone in the point light's shadow";
    Run(Scene(SpotLight("<Shadow=\"Map\">") + point));
    EXPECT_NEAR(RedAt(Width / 2, Height / 2), pointInSpotShadow, 2);
    EXPECT_NEAR(RedAt(pointShadowX, pointShadowY), spotInPointShadow, 2);
}

INSTANTIATE_TEST_SUITE_P(Techniques, ShadowRun, testing::Values("Forward", "Deferred"),
                         [](const testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Techniques, SunShadowRun, testing::Values("Forward", "Deferred"),
                         [](const testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });
} // namespace
