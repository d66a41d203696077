#include "e2e/KestrunProcess.h"
#include "e2e_frame/FloorShadow.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The three renderers hold each other to one picture. Every row of the table is a small scene, one
// feature on a grey floor seen from above by one camera, drawn by the GPU renderer forward and
// deferred and raytraced by a run with the null renderer (-R), all at 160 x 120, and compared on a
// grid of 20 x 15 cells of 8 x 8 pixels:
// - forward against deferred: every cell's mean within ForwardDeferredLevels per channel (the two
//   techniques light alike; the rows differ by at most two levels in a cell);
// - the raytrace against each GPU frame: no cell lit in one and dark in the other. A cell is dark
//   when its mean brightness lies within DarkAbove levels of the floor's ambient-only level (or
//   below it), lit when it lies LitAbove levels or more above it; the cells between, where an edge
//   of a light, a cone or a shadow falls, are not compared, since the raytracer's lighting (its
//   hard shadows, its antialiasing, its own falloff) need not match the GPU's to the level. An edge
//   that moves by a few pixels cannot turn a cell from one class into the other; a shadow that
//   starts a metre from its caster (about twelve pixels here) does.
// Terrains, which the raytracer does not trace, are compared forward against deferred only. The
// objects of a row cast the sun's shadow where only their presence is in question, so that an
// object missing from one renderer shows.
// Rows that show more are compared on it too:
// - thin posts seen by a low camera: in each of the three frames each post's shadow starts at its
//   foot: of the pixels whose floor point lies in the post's exact shadow within FootReach of its
//   footprint, at least FootShadowedShare are darker than midway between the lit floor and the
//   ambient-only floor (a shadow that starts half a unit out leaves most of them lit);
// - coloured lights and colours: in every cell lit in both a GPU frame and the raytrace, each
//   channel's share of the cell's sum of channels lies within ChannelShareTolerance of the
//   raytrace's (a light drawn grey, or a colour drawn white, moves the shares by ten times that).
namespace
{
constexpr uint32_t Width = 160;
constexpr uint32_t Height = 120;
constexpr uint32_t Cell = 8;
constexpr uint32_t Columns = Width / Cell;
constexpr uint32_t Rows = Height / Cell;
constexpr double ForwardDeferredLevels = 4.0;
// The floor is grey 0.5 under a white ambient light of intensity 0.2.
constexpr double AmbientLevel = 0.5 * 0.2 * 255.0;
constexpr double DarkAbove = 10.0;
constexpr double LitAbove = 30.0;
constexpr float FootReach = 0.5f;
constexpr double FootShadowedShare = 0.75;
constexpr double ChannelShareTolerance = 0.03;

std::string At(float x, float y, float z)
{
    return "<X=" + std::to_string(x) + "><Y=" + std::to_string(y) + "><Z=" + std::to_string(z) + ">";
}

std::string At(const FloorShadow::Vec& at)
{
    return At(at[0], at[1], at[2]);
}

// An object of the geometry file named, or of none (a script builds it) when the name is empty.
std::string Object(const char* id, int uid, const std::string& geometry,
                   const std::string& position = At(0, 0, 0))
{
    return std::string("<MObject=<MItem=<Id=\"") + id + "\"><UId=" + std::to_string(uid) +
           "><Active>><Object=<Item=<Position=" + position + ">>" +
           (geometry.empty() ? "" : "<Geometry=\"" + geometry + "\">") + ">>";
}

// A light at a position, aimed at a target when one is given, with the rest of its tags.
std::string Light(const std::string& position, const std::string& target, const std::string& tags,
                  const char* id = "Lamp", int uid = 20)
{
    const std::string aim = target.empty() ? "" : "<Target=" + target + "><ItemFlag=<HasTarget>>";
    return std::string("<MLight=<MItem=<Id=\"") + id + "\"><UId=" + std::to_string(uid) +
           "><Active>><Light=<Item=<Position=" + position + ">" + aim + ">" + tags + ">>";
}

const std::string Shadow = "<Shadow=\"Map\">";
// A point light over the floor's middle, a spot whose lamp stands behind and above the camera (out
// of its view), and a low sun from +x, bright enough to light the floor well: under it the box's
// shadow reaches four units, and the shadow that the lookup's old move towards the light detached
// from the box started two units from it.
std::string PointLamp(const std::string& tags = "")
{
    return Light(At(0, 4, 10), "", "<Type=\"Point\">" + tags);
}
const std::string Cone =
    "<Type=\"Spot\"><ConeAngle=0.3><EdgeAngle=0.05><VolumeRange=60.0><DiffuseIntensity=2.0>";
std::string SpotLamp(const std::string& tags = "")
{
    return Light(At(0, 16, 0), At(0, 0, 11), Cone + tags);
}
// A spot whose cone (with its edge) opens wider than a right angle, hung low over the floor.
const std::string WideCone =
    "<Type=\"Spot\"><ConeAngle=1.3><EdgeAngle=0.4><VolumeRange=60.0><DiffuseIntensity=2.0>";
std::string WideSpotLamp(const std::string& tags = "")
{
    return Light(At(0, 3, 10), At(0, 0, 10), WideCone + tags);
}
// A spot whose cone (with its edge) opens 143 degrees from its axis, hung low over the box: no
// perspective shadow map holds such a cone, yet the box's shadow falls where the raytrace puts it.
std::string WiderSpotLamp(const std::string& tags = "")
{
    return Light(At(0, 3, 10), At(0, 0, 10),
                 "<Type=\"Spot\"><ConeAngle=2.2><EdgeAngle=0.3><VolumeRange=60.0><DiffuseIntensity=2.0>" +
                     tags);
}
// A spot above and left of the box, whose shadow falls to its right, in the view.
std::string SideSpotLamp(const std::string& tags = "")
{
    return Light(At(-4, 6, 10), At(1.5f, 0, 10), Cone + tags);
}
// A light's colour.
std::string Colour(float red, float green, float blue)
{
    return "<Diffuse=" + At(red, green, blue) + ">";
}
std::string Sun(const std::string& tags = "")
{
    return "<MLight=<MItem=<Id=\"Sun\"><UId=20><Active>><Light=<Item=<Position=<X=0.0><Y=30.0><Z=0.0>>"
           "<Rotation=<X=0.35><Y=-1.5707963><Z=0.0>>><Type=\"Parallel\"><DiffuseIntensity=2.0>" +
           tags + ">>";
}

// The sun at a height above the horizon, turned about the vertical axis.
std::string SunAt(const FloorShadow::Sun& sun, const std::string& tags)
{
    return "<MLight=<MItem=<Id=\"Sun\"><UId=20><Active>><Light=<Item=<Position=" + At(0, 30, 0) +
           "><Rotation=" + At(sun.height, sun.turn, 0) + ">><Type=\"Parallel\"><DiffuseIntensity=2.0>" +
           tags + ">>";
}

// The item a skinned square's bone is bound to, and the binding of the square's bone 0 to it.
std::string BoneItem(const std::string& position)
{
    return "<MCamera=<MItem=<Id=\"Bone\"><UId=3><Active>><Camera=<Item=<Position=" + position + ">>>>";
}
const std::string BoundBone = "<Skins=<Skin=<UId=2><Bone=<Index=0><UId=3>>>>";

// A box standing on the floor right of the middle, casting the shadows.
const std::string Block = Object("Block", 2, "block.nmg", At(1.5f, 0, 10));

// What a row is compared on beyond its cells' classes.
enum class Check
{
    Classes,
    Feet,
    Channels,
};

struct Row
{
    const char* name;
    std::string items;
    std::string configuration; // more of engine.cfg
    bool traced = true;        // false for terrains
    std::string setup;         // the scene script's OnSetup body
    std::string skins;         // the scene's "Skins" block
    Check check = Check::Classes;
    FloorShadow::Sun sun{}; // the sun of a Feet row
};

const std::string SmallMapTwoSplits = "<ShadowMapping=<Size=512><PSSM=<Split=2>>>";

// The camera of the rows: fourteen units up, looking steeply down at (0, 0, 10), so that shadows on
// the floor show at their length; the floor reaches past the view. The posts' rows look from 2.5
// up along the floor, as a game does.
const FloorShadow::View HighView{{0.0f, 14.0f, 4.0f}, {0.0f, 0.0f, 10.0f}, Width, Height};
const FloorShadow::View LowView{{0.0f, 2.5f, -2.0f}, {0.0f, 0.5f, 20.0f}, Width, Height};

// Three posts 0.3 x 3 x 0.3, 7, 11 and 17 units ahead of the low camera, left, right and left.
const std::vector<FloorShadow::Box>& Posts()
{
    static const std::vector<FloorShadow::Box> posts = {{{-2.15f, 0.0f, 4.85f}, {-1.85f, 3.0f, 5.15f}},
                                                        {{1.85f, 0.0f, 8.85f}, {2.15f, 3.0f, 9.15f}},
                                                        {{-2.65f, 0.0f, 14.85f}, {-2.35f, 3.0f, 15.15f}}};
    return posts;
}

// The posts under a sun ahead of the camera, so that their shadows fall sideways and towards it.
Row PostsRow(const char* name, const FloorShadow::Sun& sun, const std::string& configuration)
{
    Row row{};
    row.name = name;
    row.items = Object("Posts", 2, "posts.nmg") + SunAt(sun, Shadow);
    row.configuration = configuration;
    row.check = Check::Feet;
    row.sun = sun;
    return row;
}

Row ChannelsRow(const char* name, const std::string& items)
{
    Row row{};
    row.name = name;
    row.items = items;
    row.check = Check::Channels;
    return row;
}

const std::vector<Row>& Table()
{
    static const std::vector<Row> rows = {
        {"point", PointLamp(), "", true, ""},
        {"point_range", PointLamp("<Range=9.0>"), "", true, ""},
        {"spot", SpotLamp(), "", true, ""},
        {"spot_range", SpotLamp("<Range=40.0>"), "", true, ""},
        {"spot_wide_range", WideSpotLamp("<Range=12.0>"), "", true, ""},
        {"point_shadow", Block + PointLamp(Shadow), "", true, ""},
        {"point_no_shadow", Block + PointLamp(), "", true, ""},
        {"spot_shadow", Block + SideSpotLamp(Shadow), "", true, ""},
        {"spot_no_shadow", Block + SideSpotLamp(), "", true, ""},
        {"spot_wide_shadow", Block + WiderSpotLamp(Shadow), "", true, ""},
        {"sun_no_shadow", Block + Sun(), "", true, ""},
        {"sun_two_splits", Block + Sun(Shadow), SmallMapTwoSplits, true, ""},
        {"sun_three_splits", Block + Sun(Shadow), "<ShadowMapping=<PSSM=<Split=3>>>", true, ""},
        {"sun_four_splits", Block + Sun(Shadow), "<ShadowMapping=<PSSM=<Split=4>>>", true, ""},
        {"skinned", Object("Skinned", 2, "skinned.nmg") + BoneItem(At(2.5f, 0, 0)), "", true, "", BoundBone},
        // Each vertex halfway between an unbound bone and one five to the right, the second weight
        // in the third slot: the square stands where the single bone above puts it.
        {"skinned_two_bones", Object("Skinned", 2, "skinned_two_bones.nmg") + BoneItem(At(5.0f, 0, 0)), "",
         true, "", "<Skins=<Skin=<UId=2><Bone=<Index=1><UId=3>>>>"},
        // One material file dresses a square bent by its bone and a box drawn as stored.
        {"shared_material",
         Object("Skinned", 2, "skinned_filed.nmg") + BoneItem(At(2.5f, 0, 0)) +
             Object("Filed", 4, "filed.nmg", At(-4.0f, 0, 0)) + Sun(Shadow),
         "", true, "", BoundBone},
        {"instance",
         "<Instance=<MItem=<Id=\"Placed\"><UId=2><Active>><Item=<Position=" + At(-1.5f, 0, 9) +
             ">><Template=\"template.nms\">>" + Sun(Shadow),
         "", true, ""},
        {"terrain_material",
         Sun() +
             "<MTerrain=<MItem=<Id=\"Ground\"><UId=4><Active>><Terrain=<Item=<Position=" + At(0, 0.3f, 18) +
             ">><Material=<Diffuse=<X=0.3><Y=0.6><Z=0.3><W=1.0>>>"
             "<Heightmap=<Width=32><Height=32><Data=\"hills.raw\"><Resolution=1.0>>>>",
         "", false, ""},
        {"terrain_default",
         Sun() + "<MTerrain=<MItem=<Id=\"Ground\"><UId=4><Active>><Terrain=<Item=<Position=" +
             At(0, 0.3f, 18) + ">><Heightmap=<Width=32><Height=32><Data=\"hills.raw\"><Resolution=1.0>>>>",
         "", false, ""},
        {"isosurface", Object("Blob", 2, "") + Sun(Shadow), "", true,
         "GeometryComputeIsoSurface(SceneFindItem(s, \"Blob\"), 1, [Vector(0.0, 1.0, 10.0)], [30.0]);"},
        {"material_file", Object("Filed", 2, "filed.nmg") + Sun(Shadow), "", true, ""},
        {"material_made", Object("Bare", 2, "bare.nmg") + Sun(Shadow), "", true, ""},
    };
    return rows;
}

// The rows whose frames show more than lit and dark cells, compared on it.
const std::vector<Row>& DetailTable()
{
    static const std::vector<Row> rows = {
        PostsRow("posts_low_sun_two_small_splits", {0.2f, 2.27f}, SmallMapTwoSplits),
        PostsRow("posts_high_sun_two_small_splits", {1.2f, -2.27f}, SmallMapTwoSplits),
        PostsRow("posts_low_sun", {0.2f, -2.27f}, ""),
        PostsRow("posts_high_sun", {1.2f, 2.27f}, ""),
        ChannelsRow("point_coloured", PointLamp(Colour(1.0f, 0.45f, 0.1f))),
        // A red and a blue lamp whose pools overlap in the middle.
        ChannelsRow("points_overlapping",
                    Light(At(-3, 4, 10), "", "<Type=\"Point\">" + Colour(1.0f, 0.2f, 0.1f)) +
                        Light(At(3, 4, 10), "", "<Type=\"Point\">" + Colour(0.1f, 0.3f, 1.0f), "Lamp2", 21)),
        // A ranged spot far to the left, out of the view, whose cone reaches into it.
        // Two self-lit squares of one colour under a dim lamp: one of a material's colours, one
        // of a shader map that gives the colour and no other channel (the renderers stand in the
        // material's own diffuse colour and the geometry's normal).
        ChannelsRow("self_coloured",
                    Object("Lit", 2, "self_coloured.nmg") + PointLamp("<DiffuseIntensity=0.4>")),
        ChannelsRow("spot_coloured_range",
                    Light(At(-14, 8, 10), At(0, 0, 10), Cone + "<Range=30.0>" + Colour(0.3f, 0.7f, 1.0f))),
    };
    return rows;
}

const FloorShadow::View& ViewOf(const Row& row)
{
    return row.check == Check::Feet ? LowView : HighView;
}

std::string Scene(const Row& row)
{
    const FloorShadow::View& view = ViewOf(row);
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>"
           "<Globals=<BackgroundColor=<X=0.0><Y=0.0><Z=0.0><W=1.0>><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1.0>"
           ">"
           "<AmbientIntensity=0.2>><Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item=<"
           "Position=" +
           At(view.eye) + "><Target=" + At(view.target) + "><ItemFlag=<HasTarget>>>>>" +
           Object("Floor", 1, "floor.nmg") + row.items + "><CurrentCamera=\"Cam\">" + row.skins + ">\n";
}

const std::string Grey = "<Diffuse=<X=0.5><Y=0.5><Z=0.5><W=1.0>><RenderMask=<DoubleSided>>";
const std::string SelfColour = "<X=1.0><Y=0.85><Z=0.5><W=1.0>";
const std::string Orange = "<Diffuse=<X=0.9><Y=0.5><Z=0.2><W=1.0>><RenderMask=<DoubleSided>>";

// The scene's script: it builds what the row's set-up builds, and grabs the third frame when the
// GPU draws it (a run with the null renderer raytraces every frame instead).
std::string Script(const Row& row, bool grab)
{
    return "class S {\n  frames = 0;\n  function OnSetup(s) { " + row.setup +
           " }\n  function OnRenderDone(s) {\n    if (++frames != 3) return;\n" +
           (grab ? "    local g = PictureNew();\n    RendererGrabDisplayToPicture(g_render, g);\n"
                   "    PictureSaveTGA(g, \"grab.tga\");\n"
                 : "") +
           "    SceneEnd(s);\n  }\n}\n";
}

// Heights of a 32 x 32 terrain: a ridge that rises to two units across its middle.
std::string Hills()
{
    std::string heights;
    for (int z = 0; z < 32; ++z)
        for (int x = 0; x < 32; ++x)
        {
            const float height = 2.0f * std::exp(-float((x - 16) * (x - 16)) / 40.0f);
            heights.append(reinterpret_cast<const char*>(&height), sizeof height);
        }
    return heights;
}

std::string Read(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A frame's mean per cell and channel.
using Cells = std::vector<std::array<double, 3>>;

Cells CellMeans(const FrameGrab::Frame& frame)
{
    Cells cells(size_t(Columns) * Rows, {0.0, 0.0, 0.0});
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
            for (int c = 0; c < 3; ++c)
                cells[size_t(y / Cell) * Columns + x / Cell][size_t(c)] +=
                    frame[(size_t(y) * Width + x) * 3 + size_t(c)] / double(Cell * Cell);
    return cells;
}

enum class Lighting
{
    Dark,
    Between,
    Lit,
};

Lighting ClassOf(const std::array<double, 3>& cell)
{
    const double brightness = (cell[0] + cell[1] + cell[2]) / 3.0;
    if (brightness <= AmbientLevel + DarkAbove)
        return Lighting::Dark;
    return brightness >= AmbientLevel + LitAbove ? Lighting::Lit : Lighting::Between;
}

// The grid as text, a row of cells a line: '#' lit, '.' dark, '-' between; '!' where the other
// frame's class is the opposite one.
std::string Map(const Cells& cells, const Cells& other)
{
    std::string map;
    for (uint32_t row = 0; row < Rows; ++row)
    {
        for (uint32_t column = 0; column < Columns; ++column)
        {
            const Lighting mine = ClassOf(cells[row * Columns + column]);
            const Lighting theirs = ClassOf(other[row * Columns + column]);
            const bool opposite = (mine == Lighting::Lit && theirs == Lighting::Dark) ||
                                  (mine == Lighting::Dark && theirs == Lighting::Lit);
            map += opposite ? '!' : mine == Lighting::Lit ? '#' : mine == Lighting::Dark ? '.' : '-';
        }
        map += '\n';
    }
    return map;
}

class AgreementRun : public testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile(
            "floor.nmg",
            FrameGrab::QuadGeometry({Grey}, {{{{-20, 0, -4}, {-20, 0, 40}, {20, 0, 40}, {20, 0, -4}}}}));
        directory.WriteFile(
            "block.nmg",
            FrameGrab::QuadGeometry({Orange}, FrameGrab::BoxQuads({-1.0f, 0.0f, -1.0f}, {1.0f, 1.5f, 1.0f})));
        // A self-lit square lying a unit above the floor, hung on one bone whose item stands 2.5 to
        // the right.
        std::string skinned = FrameGrab::QuadGeometry(
            {"<Diffuse=<X=0.0><Y=0.0><Z=0.0><W=1.0>><Self=<X=0.9><Y=0.9><Z=0.9><W=1.0>><RenderMask=<"
             "DoubleSided>>"},
            {{{{-2.5f, 1.0f, 9.0f}, {-2.5f, 1.0f, 11.0f}, {-0.5f, 1.0f, 11.0f}, {-0.5f, 1.0f, 9.0f}}}});
        skinned.insert(skinned.rfind('>'), "<Skin=<Bones=<Id=\"b0\">><Weights=<W=\"0,0,0,0:255,0,0,0\">"
                                           "<W=\"0,0,0,0:255,0,0,0\"><W=\"0,0,0,0:255,0,0,0\">"
                                           "<W=\"0,0,0,0:255,0,0,0\">>>");
        directory.WriteFile("skinned.nmg", skinned);
        std::string twoBones = skinned.substr(0, skinned.find("<Skin="));
        twoBones += "<Skin=<Bones=<Id=\"b0\"><Id=\"b1\">><Weights=<W=\"0,0,1,0:128,0,127,0\">"
                    "<W=\"0,0,1,0:128,0,127,0\"><W=\"0,0,1,0:128,0,127,0\"><W=\"0,0,1,0:128,0,127,0\">>>>";
        directory.WriteFile("skinned_two_bones.nmg", twoBones);
        directory.WriteFile("template.nms",
                            "<NML=1.0>\n<Scene=<Items=" + Object("Box", 0, "block.nmg") + ">>\n");
        directory.WriteFile("hills.raw", Hills());
        directory.WriteFile("white.nmt", "<NML=1.0>\n<Material=<Diffuse=<X=0.9><Y=0.9><Z=0.9><W=1.0>>"
                                         "<RenderMask=<DoubleSided>>>\n");
        const std::vector<FrameGrab::QuadCorners> box =
            FrameGrab::BoxQuads({-1.0f, 0.0f, 9.0f}, {1.0f, 1.0f, 11.0f});
        std::string filed = FrameGrab::QuadGeometry({"MATERIAL"}, box);
        filed.replace(filed.find("<Material=MATERIAL>"), std::string("<Material=MATERIAL>").size(),
                      "<MaterialRef=\"white.nmt\">");
        directory.WriteFile("filed.nmg", filed);
        std::string skinnedFiled = skinned.substr(0, skinned.find("<Materials=")) +
                                   "<Materials=<MaterialRef=\"white.nmt\">>" +
                                   skinned.substr(skinned.find("><AVertex=") + 1);
        directory.WriteFile("skinned_filed.nmg", skinnedFiled);
        std::string bare = FrameGrab::QuadGeometry({}, box);
        bare.erase(bare.find("<Materials=>"), std::string("<Materials=>").size());
        directory.WriteFile("bare.nmg", bare);
        std::vector<FrameGrab::QuadCorners> posts;
        for (const FloorShadow::Box& post : Posts())
            for (const FrameGrab::QuadCorners& face : FrameGrab::BoxQuads(post.low, post.high))
                posts.push_back(face);
        directory.WriteFile("posts.nmg", FrameGrab::QuadGeometry({Orange}, posts));
        directory.WriteFile(
            "self_coloured.nmg",
            FrameGrab::QuadGeometry(
                {"<Self=" + SelfColour + "><RenderMask=<DoubleSided>>",
                 "<ShaderMap=<Map=<Entry=<Type=\"Color\"><Param=<Color=" + SelfColour +
                     ">>>><Constant=<Block=<Index=0>>>><RenderMask=<DoubleSided>>"},
                {{{{-4.0f, 1.0f, 8.0f}, {-4.0f, 1.0f, 12.0f}, {-1.0f, 1.0f, 12.0f}, {-1.0f, 1.0f, 8.0f}}},
                 {{{1.0f, 1.0f, 8.0f}, {1.0f, 1.0f, 12.0f}, {4.0f, 1.0f, 12.0f}, {4.0f, 1.0f, 8.0f}}}}));
    }

    virtual const std::vector<Row>& Rows() const { return Table(); }
    const Row& TheRow() const { return Rows()[GetParam()]; }

    // The row drawn by the GPU renderer with the technique given.
    FrameGrab::Frame Drawn(const char* technique)
    {
        const Row& row = TheRow();
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=160><Height=120><Technique=\"" +
                                              std::string(technique) + "\">" + row.configuration + "\n");
        directory.WriteFile("s.nut", Script(row, true));
        directory.WriteFile("s.nms", Scene(row));
        std::filesystem::remove(directory.Path() / "grab.tga");
        const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC",
                                                             FrameGrab::CoreData, "-C", "engine.cfg"});
        EXPECT_EQ(run.exitCode, 0) << technique << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << technique << run.output;
        FrameGrab::Frame frame;
        EXPECT_TRUE(FrameGrab::FrameOfTga(Read(directory.Path() / "grab.tga"), Width, Height, frame))
            << technique << run.output;
        return frame;
    }

    // The row's third frame raytraced by a run with the null renderer.
    FrameGrab::Frame Traced()
    {
        const Row& row = TheRow();
        directory.WriteFile("s.nut", Script(row, false));
        directory.WriteFile("s.nms", Scene(row));
        std::filesystem::remove_all(directory.Path() / "frames");
        const KestrunRun run =
            RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", FrameGrab::CoreData,
                                          "-R", "frames", "-Rw", "160", "-Rh", "120"});
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
        FrameGrab::Frame frame;
        EXPECT_TRUE(
            FrameGrab::FrameOfTga(Read(directory.Path() / "frames" / "out_00002.tga"), Width, Height, frame))
            << run.output;
        return frame;
    }

    void ExpectOnePicture();

    TemporaryDirectory directory;
};

// The detailed rows: a suite of their own, so that their frames run beside the others'.
class AgreementDetailRun : public AgreementRun
{
protected:
    const std::vector<Row>& Rows() const override { return DetailTable(); }
};

// Each channel's share of a cell's sum of channels.
std::array<double, 3> Shares(const std::array<double, 3>& cell)
{
    const double sum = std::max(cell[0] + cell[1] + cell[2], 1.0);
    return {cell[0] / sum, cell[1] / sum, cell[2] / sum};
}

// In every cell lit in both, the channels' shares of the drawn cell against the raytrace's; the
// text lists the cells that differ by more than the tolerance.
std::string ChannelsApart(const Cells& drawn, const Cells& traced, size_t& compared)
{
    std::string apart;
    compared = 0;
    for (size_t cell = 0; cell < drawn.size(); ++cell)
    {
        if (ClassOf(drawn[cell]) != Lighting::Lit || ClassOf(traced[cell]) != Lighting::Lit)
            continue;
        ++compared;
        const std::array<double, 3> mine = Shares(drawn[cell]);
        const std::array<double, 3> theirs = Shares(traced[cell]);
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(mine[c] - theirs[c]) > ChannelShareTolerance)
            {
                apart += "cell (" + std::to_string(cell % Columns) + ", " + std::to_string(cell / Columns) +
                         "): channel " + std::to_string(c) + " " + std::to_string(mine[c]) + " against " +
                         std::to_string(theirs[c]) + "\n";
                break;
            }
    }
    return apart;
}

void AgreementRun::ExpectOnePicture()
{
    const FrameGrab::Frame forwardFrame = Drawn("Forward");
    const FrameGrab::Frame deferredFrame = Drawn("Deferred");
    ASSERT_FALSE(forwardFrame.empty());
    ASSERT_FALSE(deferredFrame.empty());
    const Cells forward = CellMeans(forwardFrame);
    const Cells deferred = CellMeans(deferredFrame);
    double worst = 0.0;
    size_t worstCell = 0;
    for (size_t cell = 0; cell < forward.size(); ++cell)
        for (int c = 0; c < 3; ++c)
            if (std::abs(forward[cell][size_t(c)] - deferred[cell][size_t(c)]) > worst)
            {
                worst = std::abs(forward[cell][size_t(c)] - deferred[cell][size_t(c)]);
                worstCell = cell;
            }
    EXPECT_LE(worst, ForwardDeferredLevels) << "forward and deferred differ most in the cell at column "
                                            << worstCell % Columns << ", row " << worstCell / Columns;
    const Row& row = TheRow();
    if (!row.traced)
        return;
    const FrameGrab::Frame tracedFrame = Traced();
    ASSERT_FALSE(tracedFrame.empty());
    const Cells traced = CellMeans(tracedFrame);
    size_t lit = 0;
    for (const auto& cell : traced)
        lit += ClassOf(cell) == Lighting::Lit;
    EXPECT_GT(lit, 0u) << "the raytrace shows something lit";
    for (const auto& [name, drawn] : {std::pair{"forward", &forward}, {"deferred", &deferred}})
    {
        const std::string map = Map(*drawn, traced);
        EXPECT_EQ(map.find('!'), std::string::npos)
            << name << " against the raytrace ('!': lit in one, dark in the other):\n"
            << map << "the raytrace:\n"
            << Map(traced, *drawn);
        if (row.check == Check::Channels)
        {
            size_t compared = 0;
            const std::string apart = ChannelsApart(*drawn, traced, compared);
            EXPECT_GT(compared, 0u) << name << ": no cell lit in both";
            EXPECT_EQ(apart, "") << name << "'s colours against the raytrace's";
        }
    }
    if (row.check != Check::Feet)
        return;
    for (const auto& [name, frame] :
         {std::pair{"forward", &forwardFrame}, {"deferred", &deferredFrame}, {"the raytrace", &tracedFrame}})
    {
        const std::vector<double> shadowed =
            FloorShadow::ShadowedAtFeet(*frame, ViewOf(row), Posts(), row.sun, AmbientLevel, FootReach);
        for (size_t post = 0; post < shadowed.size(); ++post)
            EXPECT_GE(shadowed[post], FootShadowedShare)
                << name << ": the share of the shadow at the foot of the post at ("
                << Posts()[post].low[0] + 0.15f << ", " << Posts()[post].low[2] + 0.15f << ") that is dark";
    }
}

TEST_P(AgreementRun, ForwardDeferredAndTheRaytraceShowOnePicture)
{
    ExpectOnePicture();
}

TEST_P(AgreementDetailRun, ForwardDeferredAndTheRaytraceShowOnePicture)
{
    ExpectOnePicture();
}

INSTANTIATE_TEST_SUITE_P(Table, AgreementRun, testing::Range(size_t(0), Table().size()),
                         [](const testing::TestParamInfo<size_t>& info)
                         { return std::string(Table()[info.param].name); });
INSTANTIATE_TEST_SUITE_P(Table, AgreementDetailRun, testing::Range(size_t(0), DetailTable().size()),
                         [](const testing::TestParamInfo<size_t>& info)
                         { return std::string(DetailTable()[info.param].name); });
} // namespace
