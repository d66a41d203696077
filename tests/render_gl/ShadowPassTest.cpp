/*
 * Tests how an EGL renderer lays out shadow maps in its atlas for spot, point and parallel lights,
 * how it clamps the atlas size, and what its forward light pass uploads for a lit item.
 * ShadowRenderer makes RecordingProgram instances that log float and matrix uploads by semantic
 * into Uploads, and makes its fourth FBO a CountingFBO so shadow map draws can be counted. The
 * fixture opens it on the shared main window with Camera as the view and one triangle list at z =
 * 10 as the only primitive. Tests either call RenderShadowMap and project points through a split's
 * shadowMatrix with InAtlas, or run LightPass and read the records back.
 */
#include "GLFixture.h"
#include "ShaderLibrarySupport.h"
#include "TriangleList.h"

#include "core/math/nFrustum.h"
#include "core/nml/nMetaTagValue.h"
#include "core/nml/nRegistry.h"
#include "geometry/nTexture.h"
#include "render/gl/TestMaterials.h"
#include "render/gl/nEGLDisplayList.h"
#include "render/gl/nEGLFBO.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nEGLRenderWindow.h"
#include "render/gl/nEGLShader.h"
#include "render/gl/nEGLTexture.h"
#include "render/gl/nShaderSemantic.h"
#include "render/nLightSource.h"
#include "render/nRenderItem.h"
#include "render/nRenderView.h"
#include "render/nRendererEnvironmentInterface.h"
#include "support/StubRenderView.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
constexpr float Pi = 3.14159265358979f;

// What the light programs receive: the semantic and first value of every float upload, the
// semantic of every matrix upload.
struct Uploads
{
    // One entry per float upload, in order, so a semantic uploaded twice appears twice.
    std::vector<std::pair<uint32_t, float>> floats;
    std::vector<uint32_t> matrices;

    bool HasFloat(uint32_t semantic) const
    {
        return std::any_of(floats.begin(), floats.end(), [&](const auto& upload) { return upload.first == semantic; });
    }
    // Returns the value of the last upload with this semantic, or -1 when there was none.
    float LastFloat(uint32_t semantic) const
    {
        float value = -1.0f;
        for (const auto& upload : floats)
            if (upload.first == semantic)
                value = upload.second;
        return value;
    }
    bool HasMatrix(uint32_t semantic) const
    {
        return std::find(matrices.begin(), matrices.end(), semantic) != matrices.end();
    }
};

class RecordingProgram : public nEGLProgram
{
public:
    RecordingProgram(nGPURenderer* renderer, Uploads& uploads) : nEGLProgram(renderer), m_uploads(uploads) {}
    // An upload is recorded only when its location belongs to one of the program's inputs, and
    // only its first value; the upload is forwarded to the base class either way.
    void SetUniformFloat(const nEGLShaderInputLocation* location, const float* values, uint32_t count) override
    {
        if (const nGPUProgramInput* input = InputAt(location))
            m_uploads.floats.emplace_back(input->semantic, values[0]);
        nEGLProgram::SetUniformFloat(location, values, count);
    }
    void SetUniformMatrix4(const nEGLShaderInputLocation* location, const float* values, uint32_t count) override
    {
        if (const nGPUProgramInput* input = InputAt(location))
            m_uploads.matrices.push_back(input->semantic);
        nEGLProgram::SetUniformMatrix4(location, values, count);
    }

private:
    // A linear search by location pointer, returning null for a location that no input has.
    const nGPUProgramInput* InputAt(const nEGLShaderInputLocation* location)
    {
        for (const nGPUProgramInput& input : GetInputs())
            if (input.location.get() == location)
                return &input;
        return nullptr;
    }
    Uploads& m_uploads;
};

// Counts the times it is bound: the shadow FBO is bound once per shadow map drawn.
class CountingFBO : public nEGLFBO
{
public:
    explicit CountingFBO(int& binds) : m_binds(binds) {}
    // Counts before binding, so a Bind that fails is counted too.
    bool Bind() override
    {
        ++m_binds;
        return nEGLFBO::Bind();
    }

private:
    int& m_binds;
};

class ShadowRenderer : public nEGLRenderer
{
public:
    using nEGLRenderer::nEGLRenderer;
    // Every program this renderer makes records into its uploads.
    nEGLProgram* NewProgram() override { return new RecordingProgram(this, uploads); }
    // The FBOs are made in the order multisample, FX, frame, shadow.
    nEGLFBO* NewFBO() override { return ++fbos == 4 ? new CountingFBO(shadowBinds) : nEGLRenderer::NewFBO(); }

    Uploads uploads;
    int fbos = 0;
    // The number of shadow FBO binds; LightPass resets it.
    int shadowBinds = 0;
};

// A perspective camera at the origin looking down +Z, 90 degrees wide, near 1 and far 100.
class Camera : public StubRenderView
{
public:
    // The frustum gets a 90-degree field of view with near 1 and far 100. The projection entries
    // are then set so depth runs from 0 to 1: with w = z, (100z/99 − 100/99)/z is 0 at z = 1 and 1
    // at z = 100.
    Camera()
    {
        frustum.SetPerspective(Pi / 2.0f, 1.0f, 100.0f, &matrix, 1.0f, 1.0f);
        projection.m[10] = 100.0f / 99.0f;
        projection.m[11] = -100.0f / 99.0f;
        projection.m[14] = 1.0f;
        projection.m[15] = 0.0f;
    }
};

// A light placed and turned by its world matrix; a spot's cone spans z-near 0.5 to its volume range.
class SceneLight : public StubLightSource
{
public:
    // The frustum's full angle is twice cone plus edge, 2 × (0.6 + 0.1) = 1.4 radians, and it
    // reaches from zNear out to the volume range 30.
    SceneLight(int32_t type, const nMatrix4& placed) : StubLightSource(type, placed)
    {
        settings.coneAngle = 0.6f;
        settings.edgeAngle = 0.1f;
        settings.volumeRange = 30.0f;
        settings.shadowRange = 100.0f;
        settings.shadowDistribution = 0.5f;
        settings.shadowMode = nLightSourceSettings::ShadowMapMode;
        frustum.SetPerspective(2.0f * (settings.coneAngle + settings.edgeAngle), zNear, settings.volumeRange, &world,
                               1.0f, 1.0f);
    }
};

class Item : public StubRenderItem
{
public:
    // An item translated along the camera's axis; the fixture's item sits at z = 10.
    explicit Item(float z) : StubRenderItem(nMatrix4::FromTranslation(0.0f, 0.0f, z)) {}
};

// Where a world point lands in the atlas, after the divide.
nVector InAtlas(const nMatrix4& shadowMatrix, const nVector& point)
{
    // The point is taken with w = 1 and the result divided by its w, giving atlas x, atlas y and
    // window depth.
    nVector out;
    const nVector in(point.x, point.y, point.z, 1.0f);
    shadowMatrix.TransformVector4Array(&out, &in, 1);
    return nVector(out.x / out.w, out.y / out.w, out.z / out.w);
}

// A non-null item pointer that this file only hands to SetViewItem as the view's identity.
nItem* const ViewItem = reinterpret_cast<nItem*>(0x10);

class ShadowPassTest : public GLFixture
{
protected:
    // The renderer is opened and given the camera as its view before ApplyView. The material's
    // render data comes from this renderer, and the triangle list is built with that material. The
    // log is then cleared so setup lines do not count.
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_TRUE(shadows.Open(320, 240, 32, true, renderer.GetMainWindow()->GetWindow())) << log;
        shadows.SetViewItem(ViewItem, &camera);
        shadows.ApplyView();
        material = MakeTestMaterial(&engine, TestMaterial::Default);
        material->renderData = shadows.SetupMaterial(material.Get());
        list = MakeTriangleList(shadows, material.Get());
        // The primitive list holds a single entry pointing at the item and the triangle list.
        ASSERT_TRUE(primitives.Resize(1));
        *primitives.At(0) = nGPURenderPrimitive{0, &item, list.get(), nullptr};
        log.clear();
    }
    void TearDown() override
    {
        shadows.SetEnvironment(nullptr);
        list.reset();
        material = nullptr;
        shadows.Close();
        renderer.MakeCurrent(nullptr);
        GLFixture::TearDown();
    }

    void SetInt(const char* key, int32_t number)
    {
        nMetaTagValue value;
        value.SetInt(number);
        shadows.GetRegistry().SetKey(key, &value);
    }
    // One forward light pass over the item with the light as the only one reaching the camera.
    void LightPass(nLightSource& light, uint32_t blendClass)
    {
        // The environment lives only for this call, so it is removed from the renderer before
        // returning.
        StubLightEnvironment environment{&light};
        shadows.SetEnvironment(&environment);
        // Uploads, shadow binds and statistics are reset so the checks after a call see only this
        // pass.
        shadows.uploads = Uploads();
        shadows.shadowBinds = 0;
        shadows.ResetStatistics();
        shadows.ForwardLightPass(primitives, blendClass);
        shadows.SetEnvironment(nullptr);
    }

    CoreDataMount core;
    ShadowRenderer shadows{&engine};
    Camera camera;
    Item item{10.0f};
    nSharedPtr<nMaterial> material;
    std::unique_ptr<nEGLDisplayList> list;
    nGPURenderPrimitiveList primitives{MemCategoryRenderer};
};

// In the first test, points (−3, 0, z) map to the atlas centre, so this spot's axis runs along +Z.
// The item at (0, 0, 10) is then atan(3/10), about 17 degrees, off that axis.
const nMatrix4 SpotPlace = nMatrix4::FromTranslation(-3.0f, 0.0f, 0.0f);
} // namespace

TEST_F(ShadowPassTest, TheSpotsAxisMapsToTheAtlasCentre)
{
    SceneLight spot(nLightSourceSettings::TypeSpot, SpotPlace);
    // A spot gets exactly one split: split 0 exists and split 1 is null.
    ASSERT_TRUE(shadows.RenderShadowMap(spot));
    const nGPURenderer::ShadowSplit* split = shadows.GetShadowSplit(spot, 0);
    ASSERT_NE(split, nullptr);
    EXPECT_EQ(shadows.GetShadowSplit(spot, 1), nullptr);
    // Points at 2, 10 and 29 lie between the light's near plane 0.5 and its range 30.
    for (float along : {2.0f, 10.0f, 29.0f})
    {
        const nVector mapped = InAtlas(split->shadowMatrix, nVector(-3.0f, 0.0f, along));
        EXPECT_NEAR(mapped.x, 0.5f, 1e-4f) << along;
        EXPECT_NEAR(mapped.y, 0.5f, 1e-4f) << along;
        EXPECT_GT(mapped.z, 0.5f) << "window depth past the near plane";
        EXPECT_LT(mapped.z, 1.0f) << "and short of the volume range";
    }
}

// A cone (with its edge) at or past 84 degrees from its axis gets a map that opens 84 degrees, one
// line for the light however often its map is drawn; a narrower one keeps its own. Each row: the
// cone's angle from its axis and whether the map is held.
TEST_F(ShadowPassTest, AWideSpotsMapOpensNoWiderThanItCanHold)
{
    // Angles are cone plus edge, in radians, and the map is held from atan(10), about 84.3
    // degrees. So 1.3 radians (about 74.5 degrees) keeps its own angle and 1.5 (about 85.9
    // degrees) is held.
    const std::pair<float, bool> cases[] = {
        {1.3f, false}, {1.5f, true}, {1.7f, true}, {2.5f, true}, {3.1f, true}};
    std::vector<std::unique_ptr<SceneLight>> lights; // each its own light
    for (const auto& [angle, held] : cases)
    {
        SceneLight& spot =
            *lights.emplace_back(std::make_unique<SceneLight>(nLightSourceSettings::TypeSpot, SpotPlace));
        // coneAngle is set so that cone plus the 0.1 edge equals the row's angle.
        spot.settings.coneAngle = angle - 0.1f;
        log.clear();
        ASSERT_TRUE(shadows.RenderShadowMap(spot));
        // The map is drawn twice so the test can check that the wide-cone note is logged once per
        // light.
        ASSERT_TRUE(shadows.RenderShadowMap(spot));
        const nGPURenderer::ShadowSplit* split = shadows.GetShadowSplit(spot, 0);
        ASSERT_NE(split, nullptr);
        // 45 degrees off the axis to +x and to -y, and 80 degrees off it to +x.
        const nVector side = InAtlas(split->shadowMatrix, nVector(-3.0f + 5.0f, 0.0f, 5.0f));
        const nVector below = InAtlas(split->shadowMatrix, nVector(-3.0f, -5.0f, 5.0f));
        const nVector far =
            InAtlas(split->shadowMatrix, nVector(-3.0f + 5.0f * std::tan(80.0f * Pi / 180.0f), 0.0f, 5.0f));
        // A point 45 degrees off the axis lands at 0.5 + 0.5 × tan 45° / tan(half-angle). A held
        // map opens to a tangent of 10, giving 0.55; 1.3 radians gives 0.5 + 0.5 / 3.602 ≈ 0.639.
        const float reach = held ? 0.5f + 0.5f * 0.1f : 0.5f + 0.5f / std::tan(angle);
        EXPECT_NEAR(side.x, reach, 1e-3f) << angle;
        EXPECT_NEAR(side.y, 0.5f, 1e-4f) << angle;
        // A point below the axis lands at 1 − reach, so atlas y runs opposite to world y.
        EXPECT_NEAR(below.y, 1.0f - reach, 1e-3f) << angle;
        if (held)
        {
            // 80 degrees is past a 1.3 radian cone, so only held maps are checked there.
            EXPECT_GT(far.x, 0.5f) << angle;
            EXPECT_LT(far.x, 1.0f) << angle << ": 80 degrees is within the map";
        }
        const size_t told = log.find("[*] A spot light's cone opens ");
        EXPECT_EQ(told != std::string::npos, held) << angle << log;
        if (told != std::string::npos)
        {
            // There is no second note after the first, even though the map was drawn twice.
            EXPECT_EQ(log.find("[*]", told + 1), std::string::npos) << "one line a light: " << log;
        }
    }
}

TEST_F(ShadowPassTest, EachPointFaceSeesTheWayItLooksInItsOwnCell)
{
    SceneLight point(nLightSourceSettings::TypePoint, nMatrix4::FromTranslation(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(shadows.RenderShadowMap(point));
    // The atlas is cut into three columns 1/3 wide and two rows 0.5 high; the lower bounds 0.33
    // and 0.66 sit just under 1/3 and 2/3.
    const float cells[6][2] = {{0.0f, 0.0f}, {0.33f, 0.0f}, {0.66f, 0.0f},
                               {0.0f, 0.5f}, {0.33f, 0.5f}, {0.66f, 0.5f}};
    std::set<std::vector<int>> directions;
    for (uint32_t face = 0; face < 6; ++face)
    {
        const nGPURenderer::ShadowSplit* split = shadows.GetShadowSplit(point, face);
        ASSERT_NE(split, nullptr) << face;
        // Column 2 of the split's camera world matrix is taken as the face's view direction;
        // rounding it gives an axis direction such as (0, 0, −1).
        const nVector forward = split->cameraWorld.GetColumn(2, false);
        directions.insert(
            {int(std::lround(forward.x)), int(std::lround(forward.y)), int(std::lround(forward.z))});
        // A point 5 units from the light at (1, 2, 3), along that direction, must land inside the
        // face's cell.
        const nVector mapped =
            InAtlas(split->shadowMatrix,
                    nVector(1.0f + 5.0f * forward.x, 2.0f + 5.0f * forward.y, 3.0f + 5.0f * forward.z));
        EXPECT_GT(mapped.x, cells[face][0]) << face;
        EXPECT_LT(mapped.x, cells[face][0] + 1.0f / 3.0f) << face;
        EXPECT_GT(mapped.y, cells[face][1]) << face;
        EXPECT_LT(mapped.y, cells[face][1] + 0.5f) << face;
    }
    EXPECT_EQ(directions.size(), 6u) << "the six faces look along the six axis directions";
}

// The camera looks down +Z from the origin (near 1, far 100); the light looks down and ahead.
// Each row: the split setting and the ends the splits get.
TEST_F(ShadowPassTest, EachParallelSplitHoldsItsSliceInItsCell)
{
    struct Case
    {
        int32_t setting;
        std::vector<float> ends;
    };
    // The ends match an even mix of logarithmic and uniform splits of 1 to 100. For three splits,
    // (100^(1/3) + 34)/2 ≈ 19.32 and (100^(2/3) + 67)/2 ≈ 44.27. A setting of −5 gives two splits
    // and 9 gives four.
    const Case cases[] = {
        {3, {19.32f, 44.27f, 100.0f}},
        {-5, {30.25f, 100.0f}},
        {9, {14.46f, 30.25f, 53.44f, 100.0f}},
    };
    // Four cells, each half the atlas wide and high, in reading order.
    const float cells[4][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.0f, 0.5f}, {0.5f, 0.5f}};
    const nMatrix4 turned = nMatrix4::ComposeEuler(nVector(0.0f, 40.0f, 0.0f), nVector(0.9f, 0.3f, 0.0f),
                                                   nVector(1.0f, 1.0f, 1.0f, 0.0f), 0);
    SceneLight sun(nLightSourceSettings::TypeParallel, turned);
    for (const Case& row : cases)
    {
        SetInt("ShadowMapping:PSSM:Split", row.setting);
        ASSERT_TRUE(shadows.RenderShadowMap(sun));
        // The split one past the last is null, so the number of splits is exact.
        EXPECT_EQ(shadows.GetShadowSplit(sun, uint32_t(row.ends.size())), nullptr) << row.setting;
        // Each split starts where the last one ended, beginning at the camera's near distance 1.
        float start = 1.0f;
        for (uint32_t split = 0; split < row.ends.size(); ++split)
        {
            const nGPURenderer::ShadowSplit* record = shadows.GetShadowSplit(sun, split);
            ASSERT_NE(record, nullptr) << row.setting << " " << split;
            EXPECT_NEAR(record->farDistance, row.ends[split], 0.01f) << row.setting << " " << split;
            // The sample points are the axis at mid depth, 0.9 of the half width at the far end
            // (the 90-degree camera is as wide as it is deep), and 0.9 of the half height below
            // the axis at the near end.
            for (const nVector& point : {nVector(0.0f, 0.0f, 0.5f * (start + record->farDistance)),
                                         nVector(0.9f * record->farDistance, 0.0f, record->farDistance),
                                         nVector(0.0f, -0.9f * start, start)})
            {
                const nVector mapped = InAtlas(record->shadowMatrix, point);
                EXPECT_GT(mapped.x, cells[split][0]) << row.setting << " " << split;
                EXPECT_LT(mapped.x, cells[split][0] + 0.5f) << row.setting << " " << split;
                EXPECT_GT(mapped.y, cells[split][1]) << row.setting << " " << split;
                EXPECT_LT(mapped.y, cells[split][1] + 0.5f) << row.setting << " " << split;
                EXPECT_GT(mapped.z, 0.5f);
                EXPECT_LT(mapped.z, 1.0f);
            }
            start = record->farDistance;
        }
    }
}

// The forward pass's parallel program picks a split by view depth: it needs every split's end and
// matrix, as many as the dictionary text it was built with names.
TEST_F(ShadowPassTest, AShadowedParallelLightGivesItsProgramEachSplitsEndAndMatrix)
{
    const nMatrix4 turned = nMatrix4::ComposeEuler(nVector(0.0f, 40.0f, 0.0f), nVector(0.9f, 0.3f, 0.0f),
                                                   nVector(1.0f, 1.0f, 1.0f, 0.0f), 0);
    SceneLight sun(nLightSourceSettings::TypeParallel, turned);
    // No split setting is stored in this fixture, and the pass gives three splits with the same
    // ends as setting 3.
    LightPass(sun, nGPUPass::BlendOpaque);
    EXPECT_EQ(log.find("[!]"), std::string::npos) << log;
    const float ends[3] = {19.32f, 44.27f, 100.0f};
    for (uint32_t split = 0; split < 3; ++split)
    {
        // Slice distances and shadow matrices use consecutive semantics from index 0, and a fourth
        // slice distance must not be uploaded.
        EXPECT_NEAR(shadows.uploads.LastFloat(SemanticLightPSSMSliceDistance0 + split), ends[split], 0.01f)
            << split;
        EXPECT_TRUE(shadows.uploads.HasMatrix(SemanticLightShadowMatrix0 + split)) << split;
    }
    EXPECT_FALSE(shadows.uploads.HasFloat(SemanticLightPSSMSliceDistance0 + 3));
}

// Each row: the pass's blend class, whether the light keeps its shadow in the transparent pass,
// whether the light's cone reaches the item, whether a shadow is drawn and read, and the item's
// draws (the opaque pass sums the base terms and the item's first light in one).
TEST_F(ShadowPassTest, OnlyLightsThatReachSomethingAndMayCastThereDrawAShadow)
{
    struct Case
    {
        uint32_t blendClass;
        bool castAll;
        bool reaches;
        bool shadowed;
        uint32_t draws;
    };
    // A spot moved to z = 50 has the item at z = 10 behind it, so its cone misses the item and no
    // map is drawn, yet the light is still counted. A transparent pass draws a shadow only when
    // shadowCastAll is set.
    const Case cases[] = {
        {nGPUPass::BlendOpaque, false, true, true, 1},
        {nGPUPass::BlendTransparent, false, true, false, 2},
        {nGPUPass::BlendTransparent, true, true, true, 2},
        {nGPUPass::BlendOpaque, false, false, false, 1},
    };
    for (const Case& row : cases)
    {
        SceneLight spot(nLightSourceSettings::TypeSpot,
                        row.reaches ? SpotPlace : nMatrix4::FromTranslation(-3.0f, 0.0f, 50.0f));
        spot.settings.shadowCastAll = row.castAll;
        LightPass(spot, row.blendClass);
        const std::string label = std::to_string(row.blendClass) + (row.castAll ? " all" : "") +
                                  (row.reaches ? " reaching" : " out of reach");
        // Shadow maps drawn are counted by the shadow FBO's binds; the shadow bias float marks the
        // shadowed program.
        EXPECT_EQ(shadows.shadowBinds, row.shadowed ? 1 : 0) << label << ": shadow maps drawn";
        EXPECT_EQ(shadows.uploads.HasFloat(SemanticLightShadowBias), row.shadowed)
            << label << ": shadowed program";
        EXPECT_EQ(shadows.GetStatistics().lightsProcessed, 1u) << label << ": counted all the same";
        EXPECT_EQ(shadows.GetStatistics().listsDrawn, row.draws) << label;
    }
}

TEST_F(ShadowPassTest, AProjectedSpotWithoutShadowStillProjectsItsTexture)
{
    // A 4 × 4 BGRA texture with render data from this renderer serves as the projection map.
    nSharedPtr<nTexture> texture(new nTexture(&engine, 0, 0));
    texture->Allocate(4, 4, PixelFormatBGRA8);
    texture->SetRenderData(shadows.SetupTexture(texture.Get()));
    SceneLight spot(nLightSourceSettings::TypeSpot, SpotPlace);
    // Shadow mode 0 turns the shadow map off and leaves only the projection.
    spot.settings.shadowMode = 0;
    spot.settings.projectionMap = texture.Get();
    LightPass(spot, nGPUPass::BlendOpaque);
    EXPECT_FALSE(shadows.uploads.HasFloat(SemanticLightShadowBias)) << "the unshadowed projected program";
    // The shadow matrix is still uploaded and a split still recorded, with the spot's axis landing
    // at the atlas centre.
    EXPECT_TRUE(shadows.uploads.HasMatrix(SemanticLightShadowMatrix0));
    const nGPURenderer::ShadowSplit* split = shadows.GetShadowSplit(spot, 0);
    ASSERT_NE(split, nullptr);
    const nVector mapped = InAtlas(split->shadowMatrix, nVector(-3.0f, 0.0f, 10.0f));
    EXPECT_NEAR(mapped.x, 0.5f, 1e-4f);
    EXPECT_NEAR(mapped.y, 0.5f, 1e-4f);
}

// Each row: the setting, the size the atlas gets and whether a line says so. The largest size
// is checked without an atlas: one of that size would take a gigabyte.
TEST_F(ShadowPassTest, TheAtlasSizeIsHeldToWhatTheDeviceTakes)
{
    const uint32_t largest = shadows.GetMaxTextureSize();
    // Guarantees that the 512 row stays below the device limit and is kept as it is.
    ASSERT_GE(largest, 1024u);
    struct Case
    {
        int32_t setting;
        uint32_t size;
        bool logged;
    };
    // 0 and −3 are raised to 16 with a note, 512 is kept without one, and 100000 is cut to the
    // device's largest size with a note.
    const Case cases[] = {{0, 16, true}, {-3, 16, true}, {512, 512, false}, {100000, largest, true}};
    for (const Case& row : cases)
    {
        SetInt("ShadowMapping:Size", row.setting);
        nMetaTagValue mapping;
        // Shadow mapping is enabled only for sizes under 4096, so the largest row sets the size
        // without building an atlas.
        mapping.SetBool(row.size < 4096);
        shadows.GetRegistry().SetKey("ShadowMapping:Enable", &mapping);
        log.clear();
        shadows.CreateShadowMaps();
        EXPECT_EQ(shadows.GetShadowMapSize(), row.size) << row.setting;
        const size_t noted = log.find("[*] ShadowMapping:Size ");
        EXPECT_EQ(noted != std::string::npos, row.logged) << log;
        if (noted != std::string::npos)
        {
            EXPECT_EQ(log.find("[*]", noted + 1), std::string::npos) << "one line: " << log;
        }
        if (row.size >= 4096)
            continue;
        ASSERT_NE(shadows.GetShadowMap(0), nullptr) << row.setting;
        // The width of the atlas texture's level 0 must equal the reported size.
        glBindTexture(GL_TEXTURE_2D, shadows.GetShadowMap(0)->GetName());
        GLint width = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, GLint(row.size)) << row.setting;
    }
}
