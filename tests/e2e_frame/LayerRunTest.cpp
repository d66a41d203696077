#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

// A project's layers on the GPU renderer, one row per project: the window shows every layer, each
// drawn over the ones below it. The grab of a row's project is compared, pixel by pixel within one
// level, with the picture its layers make one over the other: each layer run alone, as the only
// layer of a project, and laid over the layers below wherever it drew (where it shows its own
// background, the picture below shows).
namespace
{
constexpr uint32_t Width = FrameGrab::Width;
constexpr uint32_t Height = FrameGrab::Height;
using FrameGrab::Pixel;

// Where a 3D layer drew nothing it shows this background when it runs alone; no row draws it.
const Pixel Unused{255, 0, 255};
const std::string UnusedBackground = "<X=1.0><Y=0.0><Z=1.0><W=1.0>";
const std::string Red = "<X=1.0><Y=0.0><Z=0.0><W=1.0>";

std::string Colour(float r, float g, float b)
{
    return "<X=" + std::to_string(r) + "><Y=" + std::to_string(g) + "><Z=" + std::to_string(b) + "><W=1.0>";
}

// A 3D scene seen from a camera at the origin looking along z, with the camera's registry (its
// post-process effects), more globals (fog) and items.
std::string Scene3D(const std::string& background, const std::string& items = "",
                    const std::string& cameraRegistry = "", const std::string& globals = "")
{
    return "<NML=1.0>\n<Scene=<Globals=<BackgroundColor=" + background +
           "><AmbientColor=<X=1.0><Y=1.0><Z=1.0><W=1.0>><AmbientIntensity=0.2>" + globals +
           "><Items=<MCamera=<MItem=<Id=\"Cam\"><UId=0><Active>><Camera=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>"
           ">" +
           (cameraRegistry.empty() ? "" : "<Registry=" + cameraRegistry + ">") + ">>>" + items +
           "><CurrentCamera=\"Cam\">>\n";
}

const std::string Lamp =
    "<MLight=<MItem=<Id=\"Lamp\"><UId=9><Active>><Light=<Item=<Position=<X=0.0><Y=0.0><Z=0.0>>>>>";

std::string Object(const char* geometry)
{
    return std::string("<MObject=<MItem=<Id=\"") + geometry +
           "\"><UId=1><Active>><Object=<Item=<Position=<X=0.0>"
           "<Y=0.0><Z=0.0>>><Geometry=\"" +
           geometry + "\">>>";
}

// A lit square of half-size half facing the camera, centred on (x, y, z), in the diffuse colour.
std::string LitSquare(const std::string& diffuse, float x, float y, float z, float half)
{
    return FrameGrab::QuadGeometry({"<Diffuse=" + diffuse + "><RenderMask=<DoubleSided>>"},
                                   {{{{x - half, y - half, z},
                                      {x - half, y + half, z},
                                      {x + half, y + half, z},
                                      {x + half, y - half, z}}}});
}

// A white square lighting itself, bright enough for Bloom's bright pass.
std::string GlowingSquare(float x, float y, float z, float half)
{
    return FrameGrab::QuadGeometry(
        {"<Diffuse=<X=0.0><Y=0.0><Z=0.0><W=1.0>><Self=<X=1.0><Y=1.0><Z=1.0><W=1.0>>"
         "<RenderMask=<DoubleSided>>"},
        {{{{x - half, y - half, z},
           {x - half, y + half, z},
           {x + half, y + half, z},
           {x + half, y - half, z}}}});
}

// A 2D scene whose one sprite covers pixels 80 to 239 across and 60 to 179 down: the sprite's
// texture is plain green, and the 2D scene's 1280 x 960 units are four to a pixel.
const std::string Sprite = R"(<NML=1.0>
<Scene2d=<Sprites=<Sprite2d=<Item2d=<Name="box"><Uid=0><Position=<X=320.0><Y=240.0>><Size=<X=640.0><Y=480.0>>>
	<Texture="green.tga">>>>
)";

struct Layer
{
    std::string file;    // its scene's file name
    std::string content; // the scene file
    // Where it shows this when it runs alone, it drew nothing.
    Pixel background;
};

const Layer RedLayer{"red.nms", Scene3D(Red), {255, 0, 0}};
const Layer SpriteLayer{"sprite.n2d", Sprite, {0, 0, 0}};

struct Row
{
    const char* name;
    std::vector<Layer> layers;                              // the first drawn (the largest z order) first
    std::string configuration;                              // more of engine.cfg
    std::vector<std::pair<std::string, std::string>> files; // geometries
    // The grab is taken right after the project script renders the stack itself, before the
    // first frame step has drawn anything.
    bool renderedByScript = false;
};

const std::string Deferred = "<Technique=\"Deferred\">";
const std::string Antialiasing = "<Antialiasing=<Enable=True><Sample=4.0>>";

const std::vector<Row>& Rows()
{
    static const std::vector<Row> rows = {
        {"colour_under_sprite", {RedLayer, SpriteLayer}, "", {}},
        {"two_lit_layers",
         {{"lower.nms", Scene3D(Colour(0.0f, 0.0f, 0.25f), Object("left.nmg") + Lamp), {0, 0, 64}},
          {"upper.nms", Scene3D(UnusedBackground, Object("right.nmg") + Lamp), Unused}},
         "",
         // The upper layer's square stands behind the lower one's, and still covers it where they
         // overlap: each layer has a depth buffer of its own.
         {{"left.nmg", LitSquare("<X=0.8><Y=0.8><Z=0.8><W=1.0>", -0.6f, 0.0f, 5.0f, 1.0f)},
          {"right.nmg", LitSquare("<X=0.2><Y=0.5><Z=0.9><W=1.0>", 1.2f, 0.3f, 10.0f, 2.0f)}}},
        {"colour_under_sprite_antialiased", {RedLayer, SpriteLayer}, Antialiasing, {}},
        {"colour_under_sprite_deferred", {RedLayer, SpriteLayer}, Deferred, {}},
        {"colour_under_sprite_deferred_antialiased", {RedLayer, SpriteLayer}, Deferred + Antialiasing, {}},
        {"bloom_under_sprite",
         {{"glow.nms",
           Scene3D(Colour(0.25f, 0.0f, 0.0f), Object("glow.nmg"),
                   "<PostProcess=<Bloom=<Strength=1.0><Threshold=0.5><Radius=24.0>>>"),
           {64, 0, 0}},
          SpriteLayer},
         "",
         {{"glow.nmg", GlowingSquare(-1.5f, 0.0f, 5.0f, 0.6f)}}},
        {"fog_on_an_upper_layer",
         {RedLayer,
          {"fogged.nms",
           Scene3D(UnusedBackground, Object("near.nmg") + Lamp, "",
                   "<FogColor=<X=0.0><Y=0.0><Z=1.0><W=1.0>><FogNear=4.0><FogFar=12.0>"),
           Unused},
          SpriteLayer},
         "",
         {{"near.nmg", LitSquare("<X=0.8><Y=0.8><Z=0.8><W=1.0>", -1.0f, -1.0f, 8.0f, 1.5f)}}},
        {"rendered_by_the_project_script", {RedLayer, SpriteLayer}, "", {}, true},
    };
    return rows;
}

// The project adds one layer per scene, the first the largest z order, and grabs what the
// window shows: after its third frame, or right after it rendered the stack itself.
std::string ProjectScript(const std::vector<Layer>& layers, bool renderedByScript)
{
    std::string setup;
    for (size_t i = 0; i < layers.size(); ++i)
        setup += "ProjectAddLayer(p, ProjectInstantiateScene(p, \"" + layers[i].file + "\"), " +
                 std::to_string(layers.size() - i) + ".0);\n";
    return "class Main\n{\n  frames = 0;\n  function OnSetup(p)\n  {\n" + setup +
           "  }\n  function OnUpdate(p)\n  {\n" +
           (renderedByScript ? "    ProjectRender(p);\n" : "    if (++frames < 4) return;\n") +
           "    local g = PictureNew();\n    RendererGrabDisplayToPicture(g_render, g);\n"
           "    print(\"saved \" + PictureSaveTGA(g, \"grab.tga\"));\n    ProjectEnd(p);\n  }\n}\n";
}

class LayerRun : public testing::TestWithParam<size_t>
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        directory.WriteFile("green.tga", FrameGrab::PlainTexture(16, 16, std::string("\x00\xFF\x00\xFF", 4)));
        directory.WriteFile(
            "game.ngp",
            "<NML=1.0>\n<Environment=<Name=\"Layers\"><ScriptUnit=<Script=\"main.nut\"><Class=\"Main\">>>");
    }

    std::string RunProject(const Row& row, const std::vector<Layer>& layers, bool renderedByScript)
    {
        directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=320><Height=240>" + row.configuration + "\n");
        for (const auto& [name, content] : row.files)
            directory.WriteFile(name, content);
        for (const Layer& layer : layers)
            directory.WriteFile(layer.file, layer.content);
        directory.WriteFile("main.nut", ProjectScript(layers, renderedByScript));
        KestrunRun run;
        std::string grab;
        FrameGrab::RunAndGrab(directory.Path(), run, grab, {"game.ngp", "-P"});
        return grab;
    }

    TemporaryDirectory directory;
};

TEST_P(LayerRun, TheWindowShowsEachLayerOverTheOnesBelowIt)
{
    const Row& row = Rows()[GetParam()];
    const std::string stack = RunProject(row, row.layers, row.renderedByScript);
    ASSERT_FALSE(HasFailure());
    std::vector<std::string> alone;
    for (const Layer& layer : row.layers)
    {
        alone.push_back(RunProject(row, {layer}, false));
        ASSERT_FALSE(HasFailure()) << layer.file;
    }
    size_t differing = 0;
    std::string first;
    for (uint32_t y = 0; y < Height; ++y)
        for (uint32_t x = 0; x < Width; ++x)
        {
            Pixel expected = FrameGrab::PixelAt(alone[0], x, y);
            for (size_t i = 1; i < alone.size(); ++i)
                if (const Pixel drawn = FrameGrab::PixelAt(alone[i], x, y); drawn != row.layers[i].background)
                    expected = drawn;
            const Pixel shown = FrameGrab::PixelAt(stack, x, y);
            bool near = true;
            for (int c = 0; c < 3; ++c)
                near = near && std::abs(shown[c] - expected[c]) <= 1;
            if (!near && differing++ == 0)
                first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") shows (" +
                        std::to_string(shown[0]) + ", " + std::to_string(shown[1]) + ", " +
                        std::to_string(shown[2]) + "), expected (" + std::to_string(expected[0]) + ", " +
                        std::to_string(expected[1]) + ", " + std::to_string(expected[2]) + ")";
        }
    EXPECT_EQ(differing, 0u) << "pixels more than a level from the layers' picture; the first " << first;
    // Every layer shows somewhere: a row whose upper layers drew nothing would prove nothing.
    for (size_t i = 1; i < alone.size(); ++i)
    {
        size_t drawn = 0;
        for (uint32_t y = 0; y < Height; ++y)
            for (uint32_t x = 0; x < Width; ++x)
                drawn += FrameGrab::PixelAt(alone[i], x, y) != row.layers[i].background;
        EXPECT_GT(drawn, 1000u) << row.layers[i].file;
    }
}

INSTANTIATE_TEST_SUITE_P(Projects, LayerRun, testing::Range(size_t(0), Rows().size()),
                         [](const testing::TestParamInfo<size_t>& info) { return Rows()[info.param].name; });
} // namespace
