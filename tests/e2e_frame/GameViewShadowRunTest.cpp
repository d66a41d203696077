#include "e2e/KestrunProcess.h"
#include "e2e_frame/FloorShadow.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

// The sun's shadows as a game shows them: a camera 2.5 units up looking along a row of posts 0.3
// x 3 x 0.3 units, 7 to 50 units away, over a grey floor, at 640 x 360. One run per shadow setting
// turns the sun through three heights (0.2, 0.6 and 1.2 radians) and two directions (from ahead on
// the left and ahead on the right, so that the shadows fall sideways and towards the camera, where
// they cover pixels), grabbing a frame at each.
//
// A post's shadow starts at its foot when, of the pixels whose floor point lies within half a unit
// of the post's footprint and in the post's exact shadow (the ray from the point to the sun meets
// the post), at least ShadowedShare are darker than midway between the lit floor and the floor
// under the ambient light alone. The four nearer posts have such pixels; the shadows of the two
// farther ones near their feet are thinner than a pixel from here and are not judged.
namespace
{
constexpr uint32_t Width = 640;
constexpr uint32_t Height = 360;
constexpr float Half = 0.15f;
constexpr float PostHeight = 3.0f;
constexpr std::array<std::array<float, 2>, 6> Posts = {
    {{-2.0f, 5.0f}, {2.0f, 9.0f}, {-2.5f, 15.0f}, {2.5f, 23.0f}, {-3.0f, 34.0f}, {3.0f, 48.0f}}};
constexpr size_t JudgedPosts = 4;
constexpr float FootReach = 0.5f;
constexpr double ShadowedShare = 0.75;
// The floor is grey 0.5 under a white ambient light of intensity 0.2.
constexpr double AmbientLevel = 0.5 * 0.2 * 255.0;
// "Very dark": below 60 of 255. Under the lowest sun the lit floor itself is darker than that, so
// the count is compared under the two higher ones.
constexpr int VeryDark = 60;
constexpr double LowAgainstDefault = 0.7;

using Sun = FloorShadow::Sun;
const std::vector<Sun>& Suns()
{
    static const std::vector<Sun> suns = {{0.2f, 2.27f},  {0.2f, -2.27f}, {0.6f, 2.27f},
                                          {0.6f, -2.27f}, {1.2f, 2.27f},  {1.2f, -2.27f}};
    return suns;
}

// What the launcher writes for its "Low" shadows.
const char* const Low = "<ShadowMapping=<Size=512><PSSM=<Split=2>><PCF=<Quality=1>>>";

const FloorShadow::View View{{0.0f, 2.5f, -2.0f}, {0.0f, 0.5f, 20.0f}, Width, Height};

std::vector<FloorShadow::Box> PostBoxes()
{
    std::vector<FloorShadow::Box> boxes;
    for (const auto& post : Posts)
        boxes.push_back(
            {{post[0] - Half, 0.0f, post[1] - Half}, {post[0] + Half, PostHeight, post[1] + Half}});
    return boxes;
}

struct Judged
{
    std::vector<double> shadowedShare;            // at each post's foot
    std::array<uint32_t, 3> veryDarkBesideFeet{}; // the first three posts
};

// The frame under the sun judged post by post.
Judged Judge(const FrameGrab::Frame& frame, const FloorShadow::Sun& sun)
{
    Judged judged;
    std::vector<FloorShadow::Box> boxes = PostBoxes();
    boxes.resize(JudgedPosts);
    judged.shadowedShare = FloorShadow::ShadowedAtFeet(frame, View, boxes, sun, AmbientLevel, FootReach);
    const float awayX = std::sin(sun.turn);
    const float awayZ = std::cos(sun.turn);
    for (uint32_t y = Height / 2; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
        {
            const size_t pixel = size_t(y) * Width + x;
            float floorX = 0.0f, floorZ = 0.0f;
            if (!FloorShadow::IsGrey(frame, pixel) || !FloorShadow::FloorAt(View, x, y, floorX, floorZ))
                continue;
            // The window beside each foot, away from the sun: 0.2 to 0.8 along the shadow from the
            // post's centre, 0.12 to either side.
            for (size_t post = 0; post < 3; ++post)
            {
                const float dx = floorX - Posts[post][0];
                const float dz = floorZ - Posts[post][1];
                const float along = dx * awayX + dz * awayZ;
                const float aside = dx * awayZ - dz * awayX;
                if (along >= 0.2f && along <= 0.8f && std::fabs(aside) <= 0.12f)
                    judged.veryDarkBesideFeet[post] += frame[pixel * 3] < VeryDark;
            }
        }
    return judged;
}

std::string At(float x, float y, float z)
{
    return "<X=" + std::to_string(x) + "><Y=" + std::to_string(y) + "><Z=" + std::to_string(z) + ">";
}

std::string Object(const char* id, int uid, const char* geometry)
{
    return std::string("<MObject=<MItem=<Id=\"") + id + "\"><UId=" + std::to_string(uid) +
           "><Active>><Object=<Item=<Position=" + At(0, 0, 0) + ">><Geometry=\"" + geometry + "\">>>";
}

std::string SunTurned(const Sun& sun)
{
    return "Vector(" + std::to_string(sun.height) + ", " + std::to_string(sun.turn) + ", 0.0)";
}

// Each technique runs the scenes, named by the parameter as engine.cfg gives "Technique".
class GameViewShadowRun : public testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("floor.nmg", FrameGrab::QuadGeometry(
                                             {"<Diffuse=<X=0.5><Y=0.5><Z=0.5><W=1.0>>"},
                                             {{{{-60, 0, -10}, {-60, 0, 120}, {60, 0, 120}, {60, 0, -10}}}}));
        std::vector<FrameGrab::QuadCorners> posts;
        for (const FloorShadow::Box& box : PostBoxes())
            for (const FrameGrab::QuadCorners& face : FrameGrab::BoxQuads(box.low, box.high))
                posts.push_back(face);
        directory.WriteFile("posts.nmg",
                            FrameGrab::QuadGeometry({"<Diffuse=<X=0.9><Y=0.5><Z=0.2><W=1.0>>"}, posts));
        std::string turns;
        for (const Sun& sun : Suns())
            turns += (turns.empty() ? "" : ", ") + SunTurned(sun);
        directory.WriteFile("s.nut", "class S {\n  frames = 0;\n  suns = [" + turns +
                                         "];\n"
                                         "  function OnRenderDone(s) {\n"
                                         "    if (++frames % 3 != 0) return;\n"
                                         "    local at = frames / 3 - 1;\n"
                                         "    local g = PictureNew();\n"
                                         "    RendererGrabDisplayToPicture(g_render, g);\n"
                                         "    PictureSaveTGA(g, \"sun\" + at + \".tga\");\n"
                                         "    if (at + 1 == suns.len()) { SceneEnd(s); return; }\n"
                                         "    ItemSetRotation(SceneFindItem(s, \"Sun\"), suns[at + 1]);\n"
                                         "  }\n}\n");
        const Sun& first = Suns().front();
        directory.WriteFile(
            "s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
                     "<Globals=<BackgroundColor=<X=0.0><Y=0.0><Z=0.0><W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z="
                     "1.0><W=1.0>>"
                     "<AmbientIntensity=0.2>><Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<"
                     "Item=<Position=" +
                         At(View.eye[0], View.eye[1], View.eye[2]) + "><Target=" +
                         At(View.target[0], View.target[1], View.target[2]) + "><ItemFlag=<HasTarget>>>>>" +
                         Object("Floor", 1, "floor.nmg") + Object("Posts", 2, "posts.nmg") +
                         "<MLight=<MItem=<Id=\"Sun\"><UId=3><Active>><Light=<Item=<Position=" + At(0, 30, 0) +
                         "><Rotation=" + At(first.height, first.turn, 0) +
                         ">><Type=\"Parallel\"><Shadow=\"Map\">>>><CurrentCamera=\"Cam\">>\n");
    }

    // The frames under each sun with the shadow setting given, judged.
    std::vector<Judged> Run(const std::string& shadows)
    {
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=640><Height=360><Technique=\"" +
                                              std::string(GetParam()) + "\">" + shadows + "\n");
        const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC",
                                                             FrameGrab::CoreData, "-C", "engine.cfg"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        std::vector<Judged> judged;
        for (size_t at = 0; at < Suns().size(); ++at)
        {
            FrameGrab::Frame frame;
            const bool read = FrameGrab::FrameOfTga(
                FrameGrab::ReadGrab(directory.Path() / ("sun" + std::to_string(at) + ".tga")), Width, Height,
                frame);
            EXPECT_TRUE(read) << shadows << " sun " << at;
            judged.push_back(read ? Judge(frame, Suns()[at])
                                  : Judged{std::vector<double>(JudgedPosts, 0.0), {}});
        }
        return judged;
    }

    void ExpectShadowsFromTheFeet(const std::vector<Judged>& judged, const std::string& shadows)
    {
        for (size_t at = 0; at < judged.size(); ++at)
            for (size_t post = 0; post < JudgedPosts; ++post)
                EXPECT_GE(judged[at].shadowedShare[post], ShadowedShare)
                    << shadows << ": the post at (" << Posts[post][0] << ", " << Posts[post][1]
                    << ") under the sun " << Suns()[at].height << " high, turned " << Suns()[at].turn;
    }

    // Every split count over the map sizes, the launcher's and the default's settings left out.
    void ExpectEverySplitCountFromTheFeet(std::initializer_list<int> sizes)
    {
        for (const int size : sizes)
            for (const int splits : {2, 3, 4})
                if (!(size == 512 && splits == 2) && !(size == 1024 && splits == 3))
                {
                    const std::string shadows = "<ShadowMapping=<Size=" + std::to_string(size) +
                                                "><PSSM=<Split=" + std::to_string(splits) + ">>>";
                    ExpectShadowsFromTheFeet(Run(shadows), shadows);
                }
    }

    TemporaryDirectory directory;
};

// The other settings, in suites of their own so that their many runs go beside the others.
class GameViewShadowSweepRun : public GameViewShadowRun
{
};
class GameViewShadowMap2048Run : public GameViewShadowRun
{
};
class GameViewShadowMap4096Run : public GameViewShadowRun
{
};

// The launcher's "Low" (a 512 map in two splits) against the default (1024, three): the splits
// once started at the near plane, since the depths they cover came from the boxes of the queued
// culling systems, each joining all its objects (a floor and a post taller than the eye make one
// box that holds the camera): the first split then ended eight units out, the posts beyond fell
// into a split of half-unit texels, and their shadows started a unit from their feet or vanished.
TEST_P(GameViewShadowRun, AtLowEachPostsShadowStartsAtItsFootAsDarkAsAtTheDefault)
{
    const std::vector<Judged> low = Run(Low);
    const std::vector<Judged> byDefault = Run("");
    ExpectShadowsFromTheFeet(low, "Low");
    ExpectShadowsFromTheFeet(byDefault, "the default");
    for (size_t at = 0; at < Suns().size(); ++at)
    {
        if (Suns()[at].height < 0.5f)
            continue;
        for (size_t post = 0; post < 3; ++post)
        {
            EXPECT_GT(byDefault[at].veryDarkBesideFeet[post], 0u);
            EXPECT_GE(low[at].veryDarkBesideFeet[post],
                      LowAgainstDefault * byDefault[at].veryDarkBesideFeet[post])
                << "very dark pixels beside the post at (" << Posts[post][0] << ", " << Posts[post][1]
                << ") under the sun " << Suns()[at].height << " high, turned " << Suns()[at].turn
                << ", against " << byDefault[at].veryDarkBesideFeet[post] << " at the default";
        }
    }
}

// "Medium" is the default's setting.
TEST_P(GameViewShadowSweepRun, EverySplitCountOfSmallMapsCastsEachPostsShadowFromItsFoot)
{
    ExpectEverySplitCountFromTheFeet({512, 1024});
}

// "High" is a 2048 map in four splits under the widest filter.
TEST_P(GameViewShadowMap2048Run, HighAndEverySplitCountCastEachPostsShadowFromItsFoot)
{
    const std::string high = "<ShadowMapping=<Size=2048><PSSM=<Split=4><PCF=<Quality=0>>>>";
    ExpectShadowsFromTheFeet(Run(high), high);
    ExpectEverySplitCountFromTheFeet({2048});
}

TEST_P(GameViewShadowMap4096Run, EverySplitCountCastsEachPostsShadowFromItsFoot)
{
    ExpectEverySplitCountFromTheFeet({4096});
}

// The tests are named by the technique, as engine.cfg names it.
std::string TechniqueName(const testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Techniques, GameViewShadowRun, testing::Values("Forward", "Deferred"),
                         TechniqueName);
INSTANTIATE_TEST_SUITE_P(Techniques, GameViewShadowSweepRun, testing::Values("Forward", "Deferred"),
                         TechniqueName);
INSTANTIATE_TEST_SUITE_P(Techniques, GameViewShadowMap2048Run, testing::Values("Forward", "Deferred"),
                         TechniqueName);
INSTANTIATE_TEST_SUITE_P(Techniques, GameViewShadowMap4096Run, testing::Values("Forward", "Deferred"),
                         TechniqueName);
} // namespace
