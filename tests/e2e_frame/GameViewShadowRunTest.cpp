#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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
constexpr float Zoom = 3.2f; // the camera's default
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

struct Sun
{
    float height;
    float turn; // about the vertical axis; the light travels along (sin, -, cos) of it
};
const std::vector<Sun>& Suns()
{
    static const std::vector<Sun> suns = {{0.2f, 2.27f}, {0.2f, -2.27f}, {0.6f, 2.27f},
                                          {0.6f, -2.27f}, {1.2f, 2.27f}, {1.2f, -2.27f}};
    return suns;
}

const char* const Low = "<ShadowMapping=<Size=512><PSSM=<Split=2>>>";

using Vec = std::array<float, 3>;
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Cross(const Vec& a, const Vec& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Normalised(const Vec& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

const Vec Eye = {0.0f, 2.5f, -2.0f};
const Vec Target = {0.0f, 0.5f, 20.0f};

// Where the pixel's ray meets the floor; false for a ray that does not go down.
bool FloorAt(uint32_t x, uint32_t y, float& floorX, float& floorZ)
{
    const Vec forward = Normalised(Sub(Target, Eye));
    const Vec right = Normalised(Cross({0.0f, 1.0f, 0.0f}, forward));
    const Vec up = Cross(forward, right);
    const float screenX = (float(x) + 0.5f) / float(Width) * 2.0f - 1.0f;
    const float screenY = 1.0f - (float(y) + 0.5f) / float(Height) * 2.0f;
    const float across = screenX / (Zoom * float(Height) / float(Width));
    const float upwards = screenY / Zoom;
    Vec ray;
    for (int c = 0; c < 3; ++c)
        ray[size_t(c)] = forward[size_t(c)] + right[size_t(c)] * across + up[size_t(c)] * upwards;
    if (ray[1] >= 0.0f)
        return false;
    const float t = -Eye[1] / ray[1];
    floorX = Eye[0] + ray[0] * t;
    floorZ = Eye[2] + ray[2] * t;
    return true;
}

// Whether the ray from the floor point towards the sun meets the post.
bool InShadowOf(const std::array<float, 2>& post, float floorX, float floorZ, const Sun& sun)
{
    const Vec toSun = {-std::sin(sun.turn) * std::cos(sun.height), std::sin(sun.height),
                       -std::cos(sun.turn) * std::cos(sun.height)};
    const Vec from = {floorX, 0.0f, floorZ};
    const Vec low = {post[0] - Half, 0.0f, post[1] - Half};
    const Vec high = {post[0] + Half, PostHeight, post[1] + Half};
    float enter = 0.0f, leave = 1e9f;
    for (size_t c = 0; c < 3; ++c)
    {
        if (std::fabs(toSun[c]) < 1e-9f)
        {
            if (from[c] < low[c] || from[c] > high[c])
                return false;
            continue;
        }
        float a = (low[c] - from[c]) / toSun[c];
        float b = (high[c] - from[c]) / toSun[c];
        if (a > b)
            std::swap(a, b);
        enter = std::max(enter, a);
        leave = std::min(leave, b);
    }
    return enter <= leave;
}

bool IsFloor(const FrameGrab::Pixel& pixel) { return pixel[0] == pixel[1] && pixel[1] == pixel[2]; }

struct Judged
{
    std::array<double, JudgedPosts> shadowedShare{};     // of the exact shadow's pixels at the foot
    std::array<uint32_t, 3> veryDarkBesideFeet{};          // the first three posts
};

// The frame under the sun judged post by post.
Judged Judge(const std::string& grab, const Sun& sun)
{
    int lit = 0;
    for (uint32_t y = Height / 2; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
            if (const FrameGrab::Pixel pixel = FrameGrab::PixelAt(grab, Width, Height, x, y); IsFloor(pixel))
                lit = std::max(lit, pixel[0]);
    const double midway = (AmbientLevel + lit) / 2.0;
    const float awayX = std::sin(sun.turn);
    const float awayZ = std::cos(sun.turn);
    std::array<uint32_t, JudgedPosts> inShadow{};
    std::array<uint32_t, JudgedPosts> shadowed{};
    Judged judged;
    for (uint32_t y = Height / 2; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
        {
            const FrameGrab::Pixel pixel = FrameGrab::PixelAt(grab, Width, Height, x, y);
            float floorX = 0.0f, floorZ = 0.0f;
            if (!IsFloor(pixel) || !FloorAt(x, y, floorX, floorZ))
                continue;
            for (size_t post = 0; post < JudgedPosts; ++post)
            {
                const float dx = floorX - Posts[post][0];
                const float dz = floorZ - Posts[post][1];
                if (std::max(std::fabs(dx), std::fabs(dz)) <= Half + FootReach &&
                    InShadowOf(Posts[post], floorX, floorZ, sun))
                {
                    ++inShadow[post];
                    shadowed[post] += pixel[0] < midway;
                }
                // The window beside the foot, away from the sun: 0.2 to 0.8 along the shadow from
                // the post's centre, 0.12 to either side.
                const float along = dx * awayX + dz * awayZ;
                const float aside = dx * awayZ - dz * awayX;
                if (post < 3 && along >= 0.2f && along <= 0.8f && std::fabs(aside) <= 0.12f)
                    judged.veryDarkBesideFeet[post] += pixel[0] < VeryDark;
            }
        }
    for (size_t post = 0; post < JudgedPosts; ++post)
        judged.shadowedShare[post] = inShadow[post] ? double(shadowed[post]) / inShadow[post] : 0.0;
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
        directory.WriteFile("floor.nmg", FrameGrab::QuadGeometry({"<Diffuse=<X=0.5><Y=0.5><Z=0.5><W=1.0>>"},
                                                                 {{{{-60, 0, -10}, {-60, 0, 120}, {60, 0, 120},
                                                                    {60, 0, -10}}}}));
        std::vector<FrameGrab::QuadCorners> posts;
        for (const auto& post : Posts)
            for (const FrameGrab::QuadCorners& face :
                 FrameGrab::BoxQuads({post[0] - Half, 0.0f, post[1] - Half}, {post[0] + Half, PostHeight, post[1] + Half}))
                posts.push_back(face);
        directory.WriteFile("posts.nmg", FrameGrab::QuadGeometry({"<Diffuse=<X=0.9><Y=0.5><Z=0.2><W=1.0>>"}, posts));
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
            "s.nms",
            "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
            "<Globals=<BackgroundColor=<X=0.0><Y=0.0><Z=0.0><W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1.0>>"
            "<AmbientIntensity=0.2>><Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item=<Position=" +
                At(Eye[0], Eye[1], Eye[2]) + "><Target=" + At(Target[0], Target[1], Target[2]) +
                "><ItemFlag=<HasTarget>>>>>" + Object("Floor", 1, "floor.nmg") + Object("Posts", 2, "posts.nmg") +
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
            const std::string grab = FrameGrab::ReadGrab(directory.Path() / ("sun" + std::to_string(at) + ".tga"));
            EXPECT_EQ(grab.size(), 18u + Width * Height * 4u) << shadows << " sun " << at;
            judged.push_back(grab.size() == 18u + Width * Height * 4u ? Judge(grab, Suns()[at]) : Judged());
        }
        return judged;
    }

    void ExpectShadowsFromTheFeet(const std::vector<Judged>& judged, const std::string& shadows)
    {
        for (size_t at = 0; at < judged.size(); ++at)
            for (size_t post = 0; post < JudgedPosts; ++post)
                EXPECT_GE(judged[at].shadowedShare[post], ShadowedShare)
                    << shadows << ": the post at (" << Posts[post][0] << ", " << Posts[post][1] << ") under the sun "
                    << Suns()[at].height << " high, turned " << Suns()[at].turn;
    }

    TemporaryDirectory directory;
};

// The other settings, a suite of their own so that their many runs go beside the others.
class GameViewShadowSweepRun : public GameViewShadowRun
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
            EXPECT_GE(low[at].veryDarkBesideFeet[post], LowAgainstDefault * byDefault[at].veryDarkBesideFeet[post])
                << "very dark pixels beside the post at (" << Posts[post][0] << ", " << Posts[post][1]
                << ") under the sun " << Suns()[at].height << " high, turned " << Suns()[at].turn << ", against "
                << byDefault[at].veryDarkBesideFeet[post] << " at the default";
        }
    }
}

// "Medium" is the default's setting; "High" a 2048 map in four splits under the widest filter.
TEST_P(GameViewShadowSweepRun, EverySplitCountAndMapSizeCastsEachPostsShadowFromItsFoot)
{
    std::vector<std::string> settings = {"<ShadowMapping=<Size=2048><PSSM=<Split=4><PCF=<Quality=0>>>>"};
    for (const int size : {512, 1024, 2048, 4096})
        for (const int splits : {2, 3, 4})
            if (!(size == 512 && splits == 2) && !(size == 1024 && splits == 3))
                settings.push_back("<ShadowMapping=<Size=" + std::to_string(size) + "><PSSM=<Split=" +
                                   std::to_string(splits) + ">>>");
    for (const std::string& shadows : settings)
        ExpectShadowsFromTheFeet(Run(shadows), shadows);
}

INSTANTIATE_TEST_SUITE_P(Techniques, GameViewShadowRun, testing::Values("Forward", "Deferred"),
                         [](const testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Techniques, GameViewShadowSweepRun, testing::Values("Forward", "Deferred"),
                         [](const testing::TestParamInfo<const char*>& info)
                         { return std::string(info.param); });
} // namespace
