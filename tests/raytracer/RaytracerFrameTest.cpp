/*
 * Renders whole frames through RaytracerFixture and checks their pixels, ray counts and log lines.
 * The checks cover: flat colours of simple scenes, a ball's pole caps, shadows, and a light turned
 * just before the frame. They also cover the tile plan with its antialias border, resampling at
 * edges, interlaced fields, refused frame sizes, repeatable frames across runs and worker masks,
 * and saving to TGA. Most tests build a scene with AddWall, MakePolygon and AddParallelLight, then
 * call Frame, which traces with the fixture's settings and leaves the ray count in lastRays.
 */
#include "RaytracerFixture.h"

#include "core/NmlFileFixture.h"

#include <cmath>

namespace
{

// The pixel of an empty view. Its last byte is 0, where every surface pixel below has 255.
const Pixel Background = {255, 63, 127, 0};
// The default wall under one parallel light; several different set-ups must land on exactly this
// pixel.
const Pixel LitWall = {191, 63, 127, 255};

// Colours (0.5, 0.5, 0.5, 1) at every corner, read under the material's "VertexColor" flag.
nMObject* AddGreyVertexColours(nMObject* wall)
{
    nGeometry& geometry = *wall->GetObject().GetGeometry();
    // One colour per binding, not per vertex: sizing to GetBindingTotal gives every polygon corner
    // its own entry.
    geometry.colors.Resize(geometry.GetBindingTotal());
    for (uint32_t i = 0; i < geometry.colors.GetCount(); ++i)
        *geometry.colors.At(i) = nColor(0.5f, 0.5f, 0.5f, 1.0f);
    RaytracerFixture::MaterialOf(wall).renderFlags |= MaterialVertexColor;
    return wall;
}

// One pixel colour for a whole frame, under each way a scene may be set up.
TEST_F(RaytracerFixture, FramesOfSimpleScenesHaveTheirExpectedColours)
{
    struct Case
    {
        const char* name;
        void (*build)(RaytracerFixture&);
        Pixel expected;
    };
    // Halving the light and grey vertex colours of 0.5 give the same pixel, about half of LitWall
    // in each colour byte: 95, 31, 63 against 191, 63, 127.
    const Case cases[] = {
        {"empty scene", [](RaytracerFixture&) {}, Background},
        {"lit wall",
         [](RaytracerFixture& f)
         {
             f.AddWall(10.0f);
             f.AddParallelLight();
         },
         LitWall},
        {"lit wall through its shader map",
         [](RaytracerFixture& f)
         {
             GiveFixedFunctionMap(MaterialOf(f.AddWall(10.0f)));
             f.AddParallelLight();
         },
         LitWall},
        {"light of half intensity counts once",
         [](RaytracerFixture& f)
         {
             GiveFixedFunctionMap(MaterialOf(f.AddWall(10.0f)));
             f.AddParallelLight()->GetLight().SetDiffuseIntensity(0.5f);
         },
         {95, 31, 63, 255}},
        {"vertex colours scale the diffuse colour",
         [](RaytracerFixture& f)
         {
             GiveFixedFunctionMap(MaterialOf(AddGreyVertexColours(f.AddWall(10.0f))));
             f.AddParallelLight();
         },
         {95, 31, 63, 255}},
        {"vertex colours without a shader map",
         [](RaytracerFixture& f)
         {
             MaterialOf(AddGreyVertexColours(f.AddWall(10.0f))).SetShaderMap(nullptr);
             f.AddParallelLight();
         },
         {95, 31, 63, 255}},
        {"self-illumination without lights",
         [](RaytracerFixture& f)
         {
             nMaterial& material = MaterialOf(f.AddWall(10.0f));
             // The red self-illumination shows up in the third byte, so Pixel bytes run blue,
             // green, red, alpha.
             material.selfIllumination = nColor(1.0f, 0.0f, 0.0f, 1.0f);
             GiveFixedFunctionMap(material);
         },
         {0, 0, 255, 255}},
        {"fog beyond its far end",
         [](RaytracerFixture& f)
         {
             f.AddWall(10.0f);
             f.AddParallelLight();
             // Fog runs from 1 to 2 and the wall is at 10, past its far end, so the wall shows the
             // fog colour alone.
             f.scene->SetFog(1.0f, 2.0f, nColor(0.0f, 1.0f, 0.0f, 1.0f));
         },
         {0, 255, 0, 255}},
        {"fog leaves the background alone",
         [](RaytracerFixture& f) { f.scene->SetFog(1.0f, 2.0f, nColor(0.0f, 1.0f, 0.0f, 1.0f)); },
         Background},
        {"ambient light without lights",
         [](RaytracerFixture& f)
         {
             f.AddWall(10.0f);
             // Full white ambient light at intensity 1 lights the wall exactly as one parallel
             // light does.
             f.scene->SetAmbientColor(nColor(1.0f, 1.0f, 1.0f, 1.0f));
             f.scene->SetAmbientIntensity(1.0f);
         },
         LitWall},
        {"a wall seen from behind is not there",
         [](RaytracerFixture& f)
         {
             // The corners run in the same order as the occluders below, which face +z, away from
             // the camera, so the polygon shows nothing.
             f.scene->NewObject("Back", f.MakePolygon({nVector(-100, -100, 10), nVector(100, -100, 10),
                                                       nVector(100, 100, 10), nVector(-100, 100, 10)}));
         },
         Background},
    };
    for (const Case& c : cases)
    {
        // The fixture was set up before the body ran. Tearing down and setting up again gives each
        // case a fresh scene.
        TearDown();
        SetUp();
        c.build(*this);
        bool traced = false;
        const nPicture picture = Frame(64, 48, &traced);
        // log.text is appended so that a failed trace shows why.
        ASSERT_TRUE(traced) << c.name << log.text;
        ASSERT_EQ(picture.GetWidth(), 64u);
        ASSERT_EQ(picture.GetHeight(), 48u);
        std::string why;
        EXPECT_TRUE(AllPixels(picture, c.expected, why)) << c.name << ": " << why;
    }
    // No line the log marks with [!] may appear.
    EXPECT_EQ(log.text.find("[!]"), std::string::npos) << log.text;
}

// A ball of unit radius, its poles on the z axis, built as the bundled demo's: every ring has
// twelve vertices, those of the pole rings all at the pole, so each polygon of a cap starts with
// two corners at one point.
nGeometry* MakeBall()
{
    // Ring 0 sits at z = -1 and ring 8 at z = +1, since z is -cos(theta) with theta running from 0
    // to pi. sin(theta) is 0 on both rings, so all twelve of their vertices fall on the pole.
    constexpr uint32_t Rings = 8;
    constexpr uint32_t Sections = 12;
    std::vector<nVector> positions;
    for (uint32_t ring = 0; ring <= Rings; ++ring)
        for (uint32_t section = 0; section < Sections; ++section)
        {
            const float theta = 3.14159265f * float(ring) / Rings;
            const float phi = 6.2831853f * float(section) / Sections;
            positions.emplace_back(std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi),
                                   -std::cos(theta));
        }
    std::vector<Corners> polygons;
    for (uint32_t ring = 0; ring < Rings; ++ring)
        for (uint32_t section = 0; section < Sections; ++section)
        {
            const uint32_t next = (section + 1) % Sections;
            // Each quad runs along one ring from a section to the next, then back along the next
            // ring. In ring 0 its first two corners coincide, and in ring 7 its last two do; 8 ×
            // 12 = 96 quads cover the ball.
            polygons.push_back({ring * Sections + section, ring * Sections + next,
                                (ring + 1) * Sections + next, (ring + 1) * Sections + section});
        }
    nGeometry* geometry = new nGeometry(nullptr);
    BuildGeometry(*geometry, positions, polygons);
    geometry->name = "ball";
    return geometry;
}

// The camera looks at the ball's pole: no pixel in its disc shows the background.
TEST_F(RaytracerFixture, ABallWhosePoleCapsStartWithCoincidingCornersHasNoHole)
{
    // The checked block, columns and rows 20 to 43, must lie wholly inside the ball's disc, and
    // pixel (1, 1) outside it.
    scene->NewObject("Ball", MakeBall());
    AddParallelLight();
    const nPicture picture = Frame(64, 64);
    ASSERT_TRUE(picture.HasPixels());
    uint32_t holes = 0;
    for (uint32_t y = 20; y < 44; ++y)
        for (uint32_t x = 20; x < 44; ++x)
            holes += At(picture, x, y) == Background;
    EXPECT_EQ(holes, 0u);
    EXPECT_EQ(At(picture, 1, 1), Background);
}

TEST_F(RaytracerFixture, AnOccluderBehindTheCameraShadowsTheRightHalfOfTheWall)
{
    AddWall(10.0f);
    AddParallelLight(true);
    // Facing +z, towards the wall, over x >= 0 only.
    scene->NewObject("Occluder", MakePolygon({nVector(0, -100, -10), nVector(100, -100, -10),
                                              nVector(100, 100, -10), nVector(0, 100, -10)}));
    const nPicture picture = Frame(64, 48);
    ASSERT_TRUE(picture.HasPixels());
    for (uint32_t y : {0u, 24u, 47u})
    {
        EXPECT_EQ(At(picture, 8, y), LitWall) << y;
        // Column 56 of 64 lies right of the middle, where the occluder at z = -10 blocks the
        // light; nothing else lights it, so it is opaque black.
        EXPECT_EQ(At(picture, 56, y), (Pixel{0, 0, 0, 255})) << y;
    }
    // With shadows off in the settings, the same column is lit like the rest of the wall, so the
    // black came only from the occluder.
    settings.shadows = false;
    EXPECT_EQ(At(Frame(64, 48), 56, 24), LitWall);
}

TEST_F(RaytracerFixture, ALightTurnedBeforeTheFrameCastsItsShadowFromWhereItNowPoints)
{
    AddWall(10.0f);
    nMLight* light = AddParallelLight(true);
    // Facing +z, towards the wall, over x <= 0 only.
    scene->NewObject("Occluder", MakePolygon({nVector(-100, -100, -10), nVector(0, -100, -10),
                                              nVector(0, 100, -10), nVector(-100, 100, -10)}));
    // Turned about y, the light moves the shadow's edge from the middle column (x = 0) to the
    // left. Nothing has updated its matrices when the frame starts; the first tile lies wholly
    // in the old shadow, so no lighting there would update them on the way.
    light->GetLight().SetRotation(nVector(0.0f, -0.1f, 0.0f));
    settings.jobWorkerMask = int32_t(0x40000000); // the tiles in their order, on this thread
    // Traced before anything has brought the light's matrices up to date. It must still match the
    // settled frame, so the frame itself has to place the light before any tile is lit.
    const nPicture turnedJustNow = Frame(64, 48);
    settings.jobWorkerMask = -1;
    // A mask with every bit set, so the tiles run on the workers.
    const nPicture onTheWorkers = Frame(64, 48);
    light->GetLight().GetWorldMatrix();
    // Traced after the light's world matrix has been read, this frame is the reference for the
    // other two.
    const nPicture settled = Frame(64, 48);
    ASSERT_TRUE(settled.HasPixels());
    EXPECT_TRUE(turnedJustNow.Equals(settled));
    EXPECT_TRUE(onTheWorkers.Equals(settled));
    for (uint32_t y : {0u, 24u, 47u})
    {
        EXPECT_EQ(At(settled, 8, y), (Pixel{0, 0, 0, 255})) << y;
        // Column 28 is left of the middle column 32, in the strip the turn moved out of the
        // shadow.
        EXPECT_NE(At(settled, 28, y), (Pixel{0, 0, 0, 255})) << y; // left of x = 0, lit now
    }
}

TEST_F(RaytracerFixture, TilesCoverTheFrameAndTheAntialiasPassSkipsTheBorder)
{
    std::vector<nRaytracerTile> tiles;
    // 33 rows and 33 columns split at 32. Tiles come band of rows by band of rows, each band's
    // columns in order, and the last band and last column are one pixel wide.
    nRaytracer::PlanTiles(33, 33, false, tiles);
    ASSERT_EQ(tiles.size(), 4u);
    const uint32_t expected[4][4] = {{0, 32, 0, 32}, {0, 32, 32, 33}, {32, 33, 0, 32}, {32, 33, 32, 33}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tiles[i].rowBegin, expected[i][0]);
        EXPECT_EQ(tiles[i].rowEnd, expected[i][1]);
        EXPECT_EQ(tiles[i].columnBegin, expected[i][2]);
        EXPECT_EQ(tiles[i].columnEnd, expected[i][3]);
    }
    // With the antialias pass the outer ring of pixels is left out, so 2 × 2 and 1 × 1 frames have
    // no interior and no tiles.
    nRaytracer::PlanTiles(2, 2, true, tiles);
    EXPECT_TRUE(tiles.empty());
    nRaytracer::PlanTiles(1, 1, true, tiles);
    EXPECT_TRUE(tiles.empty());
    // Width 35, height 3: only row 1 is inside. Columns 1 up to 33 form a 32-wide tile, followed
    // by column 33 alone, ending at 34.
    nRaytracer::PlanTiles(35, 3, true, tiles);
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].rowBegin, 1u);
    EXPECT_EQ(tiles[0].rowEnd, 2u);
    EXPECT_EQ(tiles[0].columnBegin, 1u);
    EXPECT_EQ(tiles[1].columnBegin, 33u);
    EXPECT_EQ(tiles[1].columnEnd, 34u);
}

TEST_F(RaytracerFixture, PixelsCloseToTheirNeighboursKeepTheirColourAndEdgesAreResampled)
{
    // Two walls side by side whose colours differ by 0.04 (0.0048 squared): below the threshold.
    scene->NewObject("Left", MakePolygon({nVector(-100, -100, 10), nVector(-100, 100, 10),
                                          nVector(0, 100, 10), nVector(0, -100, 10)},
                                         nColor(0.5f, 0.5f, 0.5f, 1.0f)));
    scene->NewObject("Right", MakePolygon({nVector(0, -100, 10), nVector(0, 100, 10), nVector(100, 100, 10),
                                           nVector(100, -100, 10)},
                                          nColor(0.54f, 0.54f, 0.54f, 1.0f)));
    AddParallelLight();
    // A grid of 2 resamples each flagged pixel with 2 × 2 rays.
    settings.antialiasGrid = 2;
    Frame(16, 8);
    // Below the threshold no pixel is resampled: one ray per pixel, 16 × 8 = 128.
    EXPECT_EQ(lastRays, 16u * 8u);
    // 0.06 apart (0.0108 squared): the two columns at the seam are resampled, 2 x 2 rays each.
    MaterialOf(scene->FindObject("Right")).diffuse = nColor(0.56f, 0.56f, 0.56f, 1.0f);
    const nPicture picture = Frame(16, 8);
    // The border rows 0 and 7 are skipped, so the seam's two columns over rows 1 to 6 give 2 × 6
    // pixels × 4 rays = 48 more rays.
    EXPECT_EQ(lastRays, 16u * 8u + 2u * 6u * 4u);
    // Pixels away from the seam keep their first-pass colour.
    EXPECT_EQ(At(picture, 2, 4)[0], uint8_t(0.5f * 255.0f));
}

TEST_F(RaytracerFixture, InterlacedFieldsMergeIntoTheFullFrame)
{
    AddWall(10.0f);
    AddParallelLight();
    // A second wall over the upper left, so rows differ.
    scene->NewObject("Patch", MakePolygon({nVector(-100, 0.1f, 9), nVector(-100, 100, 9),
                                           nVector(0.3f, 100, 9), nVector(0.3f, 0.1f, 9)},
                                          nColor(0.1f, 0.9f, 0.3f, 1.0f)));
    settings.antialiasThreshold = 1e9f; // no resampling: the frames must match pixel for pixel
    const nPicture whole = Frame(20, 14);

    // A copy of the fixture's settings, so interlacing is the only difference from the whole
    // frame.
    nRaytracerSettings interlaced = settings;
    interlaced.interlaced = true;
    nRaytracer raytracer(nullptr);
    raytracer.SetSettings(interlaced);
    ASSERT_TRUE(raytracer.SetScene(scene));
    nPicture picture;
    EXPECT_FALSE(raytracer.Trace(picture, 20, 7));
    EXPECT_NE(log.text.find("[!] Interlaced frame height must be a multiple of 2.\n"), std::string::npos);
    // The first Trace of a sequence succeeds but leaves the picture empty. The second fills all 14
    // rows from both fields.
    raytracer.StartInterlacedSequence();
    ASSERT_TRUE(raytracer.Trace(picture, 20, 14));
    EXPECT_FALSE(picture.HasPixels());
    ASSERT_TRUE(raytracer.Trace(picture, 20, 14));
    ASSERT_EQ(picture.GetHeight(), 14u);
    EXPECT_TRUE(picture.Equals(whole));

    // Without interlacing an odd height is fine.
    bool traced = false;
    EXPECT_EQ(Frame(20, 7, &traced).GetHeight(), 7u);
    EXPECT_TRUE(traced);
}

TEST_F(RaytracerFixture, FramesRefuseBadSizesAGoneSceneAndStaySilentWithoutACamera)
{
    AddWall(10.0f);
    nRaytracer raytracer(nullptr);
    ASSERT_TRUE(raytracer.SetScene(scene));
    nPicture picture;
    // A zero width is refused and logged with its size, and a negative height is refused as well.
    EXPECT_FALSE(raytracer.Trace(picture, 0, 10));
    EXPECT_FALSE(raytracer.Trace(picture, 10, -1));
    EXPECT_NE(log.text.find("[!] Cannot raytrace a frame of 0x10 pixels.\n"), std::string::npos) << log.text;
    // 100000 × 100000 gets past the size check, but its floating-point buffer fails to allocate.
    EXPECT_FALSE(raytracer.Trace(picture, 100000, 100000));
    EXPECT_NE(log.text.find("[!] Failed to allocate floating point frame buffer.\n"), std::string::npos);

    // Without a camera the trace fails but logs nothing; the log is cleared first to show that.
    scene->SetCurrentCamera(nullptr);
    log.text.clear();
    EXPECT_FALSE(raytracer.Trace(picture, 4, 4));
    EXPECT_EQ(log.text, "");

    // The scene is released after SetScene; Trace must then report that it no longer exists rather
    // than trace it.
    scene->Release();
    scene = nullptr;
    EXPECT_FALSE(raytracer.Trace(picture, 4, 4));
    EXPECT_NE(log.text.find("[!] The raytraced scene no longer exists.\n"), std::string::npos) << log.text;
}

TEST_F(RaytracerFixture, AFrameLogsItsRaysAndIsTheSameOnEveryRunAndWorkerCount)
{
    AddWall(10.0f);
    AddParallelLight(true);
    scene->NewObject("Occluder", MakePolygon({nVector(0, -100, -10), nVector(100, -100, -10),
                                              nVector(100, 100, -10), nVector(0, 100, -10)}));
    // Global illumination, jittered 2 × 2 antialiasing, a sample set of side 3 and ambient
    // occlusion are all on. Every random choice in a frame must therefore repeat for the pictures
    // and ray counts to match.
    settings.globalIllumination = true;
    settings.sampleSetSideCount = 3;
    settings.antialiasJitter = true;
    settings.antialiasGrid = 2;
    settings.ambientOcclusion = true;
    const nPicture first = Frame(24, 16);
    EXPECT_NE(log.text.find("Raytracing done. Took "), std::string::npos);
    EXPECT_NE(log.text.find(" ms. Ray/s = "), std::string::npos);
    const uint64_t rays = lastRays;
    EXPECT_TRUE(Frame(24, 16).Equals(first));
    EXPECT_EQ(lastRays, rays);
    // A mask no worker has: the waiting thread runs every tile itself.
    settings.jobWorkerMask = int32_t(0x40000000);
    EXPECT_TRUE(Frame(24, 16).Equals(first));
    EXPECT_EQ(lastRays, rays);
}

TEST_F(RaytracerFixture, TraceToFileWritesTheFrameAsTGA)
{
    AddWall(10.0f);
    AddParallelLight();
    NmlFileFixture files;
    nRaytracer raytracer(nullptr);
    ASSERT_TRUE(raytracer.SetScene(scene));
    // This raytracer uses its own default settings, not the fixture's.
    ASSERT_TRUE(raytracer.TraceToFile("frame.tga", 8, 6));
    nPicture read;
    ASSERT_TRUE(nPicture::Load(read, nString("frame.tga")));
    EXPECT_EQ(read.GetWidth(), 8u);
    EXPECT_EQ(At(read, 3, 3), LitWall);
    // The first field of an interlaced sequence leaves nothing to save.
    nRaytracerSettings interlaced;
    interlaced.interlaced = true;
    raytracer.SetSettings(interlaced);
    EXPECT_FALSE(raytracer.TraceToFile("field.tga", 8, 6));
    EXPECT_TRUE(raytracer.TraceToFile("field.tga", 8, 6));
}

} // namespace
