#pragma once

#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// What the frame runs share: the window's size, the core data and the script that grabs a frame.
namespace FrameGrab
{
constexpr uint32_t Width = 320;
constexpr uint32_t Height = 240;
inline const std::string CoreData = KESTRUN_DATA_DIR "/core";

// Grabs the third frame once it is on the window, then ends the scene.
inline const char* const Script = R"(
class S {
  frames = 0;
  function OnRenderDone(s) {
    frames++;
    if (frames != 3) return;
    local g = PictureNew();
    RendererGrabDisplayToPicture(g_render, g);
    print("saved " + PictureSaveTGA(g, "grab.tga"));
    SceneEnd(s);
  }
}
)";

using Pixel = std::array<int, 3>; // R, G, B

// The pixel at (x, y) of a grab of width x height, (0, 0) the top left; (-1, -1, -1) when the grab
// is not a whole frame of that size.
inline Pixel PixelAt(const std::string& grab, uint32_t width, uint32_t height, uint32_t x, uint32_t y)
{
    if (grab.size() != 18u + size_t(width) * height * 4u)
        return {-1, -1, -1};
    const bool bottomUp = (static_cast<uint8_t>(grab[17]) & 0x20) == 0;
    const uint32_t row = bottomUp ? height - 1 - y : y;
    const size_t at = 18 + (size_t(row) * width + x) * 4;
    return {static_cast<uint8_t>(grab[at + 2]), static_cast<uint8_t>(grab[at + 1]), static_cast<uint8_t>(grab[at])};
}

inline Pixel PixelAt(const std::string& grab, uint32_t x, uint32_t y)
{
    return PixelAt(grab, Width, Height, x, y);
}

// The pixels of the grab within [x0, x1) x [y0, y1) whose three channels are all above 200.
inline int WhitePixels(const std::string& grab, int x0, int y0, int x1, int y1)
{
    int white = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
        {
            const Pixel pixel = PixelAt(grab, uint32_t(x), uint32_t(y));
            white += pixel[0] > 200 && pixel[1] > 200 && pixel[2] > 200;
        }
    return white;
}

inline std::string PixelText(const Pixel& pixel)
{
    return "(" + std::to_string(pixel[0]) + ", " + std::to_string(pixel[1]) + ", " + std::to_string(pixel[2]) + ")";
}

// A scene script that shows each camera in turn, grabbing its third frame into "<camera>.tga", and
// ends the scene after the last one.
inline std::string CameraTourScript(const std::vector<std::string>& cameras)
{
    std::string names;
    for (const std::string& camera : cameras)
        names += (names.empty() ? "\"" : ", \"") + camera + "\"";
    return "class S {\n"
           "  frames = 0;\n"
           "  cameras = [" + names + "];\n"
           "  function OnRenderDone(s) {\n"
           "    if (++frames % 3 != 0) return;\n"
           "    local shown = frames / 3 - 1;\n"
           "    local g = PictureNew();\n"
           "    RendererGrabDisplayToPicture(g_render, g);\n"
           "    print(\"saved \" + PictureSaveTGA(g, cameras[shown] + \".tga\"));\n"
           "    if (shown + 1 == cameras.len()) { SceneEnd(s); return; }\n"
           "    SceneSetCurrentCamera(s, ItemCastToCamera(SceneFindItem(s, cameras[shown + 1])));\n"
           "  }\n"
           "}\n";
}

// The grab the run left in the folder, empty when there is none.
inline std::string ReadGrab(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the folder's s.nms (or the input the arguments name) on the GPU renderer with its
// engine.cfg and reads the frame its script grabbed. Every run sets its technique up and says so,
// whichever it is.
inline void RunAndGrab(const std::filesystem::path& folder, KestrunRun& run, std::string& grab,
                       const std::vector<std::string>& input = {"s.nms"})
{
    std::filesystem::remove(folder / "grab.tga");
    std::vector<std::string> arguments = input;
    arguments.insert(arguments.end(), {"-r", "egl2", "-m", "none", "-CC", CoreData, "-C", "engine.cfg"});
    run = RunKestrun(folder, arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Switching rendering technique."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("SetRenderTechnique(): 320x240"), std::string::npos) << run.output;
    std::ifstream in(folder / "grab.tga", std::ios::binary);
    grab.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_EQ(grab.size(), 18u + Width * Height * 4u) << run.output;
}

// The header of an uncompressed 32-bit TGA of width x height texels, top row first; the texels
// follow as B, G, R, A bytes.
inline std::string TextureHeader(uint8_t width, uint8_t height)
{
    std::string file(18, '\0');
    file[2] = 2;
    file[12] = char(width);
    file[14] = char(height);
    file[16] = 32;
    file[17] = 0x28;
    return file;
}

// A TGA of width x height texels of one colour, given as B, G, R, A bytes.
inline std::string PlainTexture(uint8_t width, uint8_t height, const std::string& bgra)
{
    std::string file = TextureHeader(width, height);
    for (int texel = 0; texel < width * height; ++texel)
        file += bgra;
    return file;
}

inline void ExpectNear(const Pixel& actual, const Pixel& expected, int tolerance, const std::string& where)
{
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance)
            << where << ": (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ")";
}
// Four corners (x, y, z) of a polygon.
using QuadCorners = std::array<std::array<float, 3>, 4>;

// The six faces of the box between two opposite corners.
inline std::vector<QuadCorners> BoxQuads(const std::array<float, 3>& low, const std::array<float, 3>& high)
{
    auto corner = [&](int i)
    { return std::array<float, 3>{(i & 1) ? high[0] : low[0], (i & 2) ? high[1] : low[1], (i & 4) ? high[2] : low[2]}; };
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<QuadCorners> quads;
    for (const auto& face : faces)
        quads.push_back({corner(face[0]), corner(face[1]), corner(face[2]), corner(face[3])});
    return quads;
}

// A frame as R, G, B bytes, top row first.
using Frame = std::vector<uint8_t>;

// An uncompressed 32-bit TGA of width x height pixels (B, G, R, A, either row order) as a frame;
// false for anything else.
inline bool FrameOfTga(const std::string& tga, uint32_t width, uint32_t height, Frame& frame)
{
    if (tga.size() != 18u + size_t(width) * height * 4u || uint8_t(tga[2]) != 2 || uint8_t(tga[16]) != 32)
        return false;
    const bool bottomUp = (static_cast<uint8_t>(tga[17]) & 0x20) == 0;
    frame.assign(size_t(width) * height * 3, 0);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint32_t row = bottomUp ? height - 1 - y : y;
        for (uint32_t x = 0; x < width; ++x)
        {
            const size_t from = 18 + (size_t(row) * width + x) * 4;
            const size_t to = (size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c)
                frame[to + size_t(c)] = static_cast<uint8_t>(tga[from + size_t(2 - c)]);
        }
    }
    return true;
}

// One geometry of four-cornered polygons: polygon i takes material i, or the last material when
// there are fewer materials than polygons.
inline std::string QuadGeometry(const std::vector<std::string>& materials,
                                const std::vector<QuadCorners>& quads)
{
    std::string materialTags;
    for (const std::string& material : materials)
        materialTags += "<Material=" + material + ">";
    std::string vertices;
    std::string polygons;
    for (size_t q = 0; q < quads.size(); ++q)
    {
        const size_t material = materials.empty() ? 0 : std::min(q, materials.size() - 1);
        polygons += "<Polygon=<Count=4><Material=" + std::to_string(material) + ">";
        for (size_t i = 0; i < 4; ++i)
        {
            const std::array<float, 3>& c = quads[q][i];
            vertices += "<V=<X=" + std::to_string(c[0]) + "><Y=" + std::to_string(c[1]) +
                        "><Z=" + std::to_string(c[2]) + ">>";
            polygons += "<Index=" + std::to_string(q * 4 + i) + ">";
        }
        polygons += ">";
    }
    return "<NML=1.0>\n<Geometry=<Materials=" + materialTags +
           "><AVertex=<Count=" + std::to_string(quads.size() * 4) + "><Data=" + vertices +
           ">><APolygon=<Count=" + std::to_string(quads.size()) +
           "><BindingCount=" + std::to_string(quads.size() * 4) + "><Data=" + polygons + ">>>\n";
}
} // namespace FrameGrab
