/*
 * Tests of the GPU renderer's frame-level work under a GL fixture: antialiasing and technique
 * keys, the ordered application of changed keys, material bookkeeping on close, batching and the
 * opaque/transparent split of primitives, forward light culling and passes, render targets chosen
 * by multisample support, frame clears and grabs, uniform uploads and output textures. Most tests
 * drive the fixture's FrameRenderer, which has no window of its own and records the text it writes
 * and each MaterialOpacity upload. The render-target tests instead open a renderer on the shared
 * window. SetUp loads the shader dictionary, sizes the frame to 320x240, sets up the default test
 * material and then clears the log, so each test reads only what it caused. Tests that set an
 * environment or view item set both back to null before returning.
 */
#include "GLFixture.h"
#include "OpenedOnSharedWindow.h"
#include "ShaderLibrarySupport.h"
#include "TriangleList.h"

#include "core/math/nFrustum.h"
#include "core/nml/nMetaTagValue.h"
#include "geometry/nGeometry.h"
#include "geometry/nTexture.h"
#include "platform/nPlatform.h"
#include "render/gl/TestMaterials.h"
#include "render/gl/nEGLDisplayList.h"
#include "render/gl/nEGLGeometry.h"
#include "render/gl/nEGLMaterial.h"
#include "render/gl/nEGLEntryPoints.h"
#include "render/gl/nEGLFBO.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nEGLRenderWindow.h"
#include "render/gl/nEGLTexture.h"
#include "render/gl/nEGLShader.h"
#include "render/gl/nShader.h"
#include "render/gl/nGPUGeometryStreams.h"
#include "render/gl/nGPULightCullDisplayListJob.h"
#include "render/gl/nGPUProgramInputs.h"
#include "render/gl/nShaderSemantic.h"
#include "render/nLightSource.h"
#include "render/nRenderItem.h"
#include "render/nRenderView.h"
#include "render/nRendererEnvironmentInterface.h"
#include "support/StubRenderView.h"

#include <SDL2/SDL.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Records what MaterialOpacity inputs receive.
class RecordingProgram : public nEGLProgram
{
public:
    // Keeps a reference to the caller's vector, which must outlive the program; FrameRenderer
    // passes its own opacities member.
    RecordingProgram(nGPURenderer* renderer, std::vector<float>& opacities)
        : nEGLProgram(renderer), m_opacities(opacities)
    {
    }
    // Compares each float upload with this program's MaterialOpacity input by location pointer and
    // records only the first value on a match. It still forwards every call to the base, so GL
    // receives the uniform either way.
    void SetUniformFloat(const nEGLShaderInputLocation* location, const float* values, uint32_t count) override
    {
        const nGPUProgramInput* opacity = FindInput(SemanticMaterialOpacity);
        if (opacity && opacity->location.get() == location)
            m_opacities.push_back(values[0]);
        nEGLProgram::SetUniformFloat(location, values, count);
    }

private:
    std::vector<float>& m_opacities;
};

// The GPU renderer on the shared window's context, without a window of its own; it records what
// it writes and the MaterialOpacity uploads of its programs.
class FrameRenderer : public nEGLRenderer
{
public:
    using nEGLRenderer::nEGLRenderer;
    // Every program the renderer makes records into the same opacities vector, so uploads from all
    // materials land in one list in draw order.
    nEGLProgram* NewProgram() override { return new RecordingProgram(this, opacities); }
    // Appends the text and ignores font, position, flags and colour, so DrawStatistics output can
    // be compared as one string.
    void Write(nRasterFont*, const char* text, float&, float&, nTextFlags, float, const nColor*, int32_t) override
    {
        written += text;
    }

    std::vector<float> opacities;
    std::string written;
};

// The same without multisampled renderbuffers.
class NoMultisampleRenderer : public FrameRenderer
{
public:
    using FrameRenderer::FrameRenderer;
    // Answers only the multisampled-targets query, and answers it with false; returning false
    // reports no answer for every other capability.
    bool QueryCapability(uint32_t capability, bool& value) override
    {
        if (capability != CapabilityMultisampledTargets)
            return false;
        value = false;
        return true;
    }
};

// Render item whose matrices and opacity are plain fields. updates counts the UpdateRenderMatrices
// calls, so a test can check that a draw refreshes each item once.
class TestItem : public nRenderItem
{
public:
    void UpdateRenderMatrices() override { ++updates; }
    const nMatrix4& GetRenderWorldMatrix() const override { return world; }
    const nMatrix4& GetRenderInverseMatrix() const override { return inverse; }
    float GetRenderOpacity() const override { return opacity; }

    nMatrix4 world;
    nMatrix4 inverse;
    float opacity = 1.0f;
    int updates = 0;
};

class TestLight : public StubLightSource
{
public:
    // Places the light on the x axis at x; tests set its type and range afterwards through
    // settings.
    explicit TestLight(float x) : StubLightSource(nLightSourceSettings::TypeNone, nMatrix4::FromTranslation(x, 0.0f, 0.0f)) {}
};

nItem* const ViewItem = reinterpret_cast<nItem*>(0x10);

class FrameTest : public GLFixture
{
protected:
    // The dictionary is loaded before the material is set up. The log is cleared last, so load and
    // setup messages stay out of each test's checks.
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_TRUE(frame.LoadShaderDictionary());
        frame.Resize(320, 240);
        material = MakeTestMaterial(&engine, TestMaterial::Default);
        material->renderData = frame.SetupMaterial(material.Get());
        log.clear();
    }
    // Close runs before the fixture's own teardown while the SetUp material is still alive, so
    // that material is among what Close reports and releases.
    void TearDown() override
    {
        frame.Close();
        GLFixture::TearDown();
    }

    std::unique_ptr<nEGLDisplayList> MakeList() { return MakeTriangleList(frame, material.Get()); }
    // Gives the geometry one display list per material, and splits what an opaque item and a
    // faded one (opacity 0.5) showing it make.
    void SplitItems(nGeometry& geometry, std::initializer_list<nMaterial*> materials, TestItem& opaqueItem,
                    TestItem& faded, nGPURenderPrimitiveList& opaque, nGPURenderPrimitiveList& transparent)
    {
        // The geometry's render data takes the new GPU geometry. Display lists are pushed in the
        // order given, one per material, and a material may repeat.
        auto* gpu = frame.NewGeometry();
        geometry.renderData = gpu;
        for (nMaterial* used : materials)
            gpu->GetDisplayLists().push_back(MakeTriangleList(frame, used));
        faded.opacity = 0.5f;
        nAutoList<nRenderablePrimitive*> entries;
        // Both entries use index 0 and the same geometry, so the two items differ only in opacity:
        // 0.5 for faded and 1 for the opaque item.
        entries.PushBack(new nRenderablePrimitive{0, &opaqueItem, &geometry});
        entries.PushBack(new nRenderablePrimitive{0, &faded, &geometry});
        ASSERT_TRUE(frame.SplitPrimitives(entries, opaque, transparent));
    }
    // The three overloads store a bool, float or string through a meta tag value. Setting a key
    // does not act on its own: tests follow it with SetRenderTechnique or a RegistryApplyChanges
    // message.
    static void SetKey(nRenderer& renderer, const char* key, bool on)
    {
        nMetaTagValue value;
        value.SetBool(on);
        renderer.GetRegistry().SetKey(key, &value);
    }
    static void SetKey(nRenderer& renderer, const char* key, float number)
    {
        nMetaTagValue value;
        value.SetFloat(number);
        renderer.GetRegistry().SetKey(key, &value);
    }
    static void SetKey(nRenderer& renderer, const char* key, const char* text)
    {
        nMetaTagValue value;
        value.SetString(text);
        renderer.GetRegistry().SetKey(key, &value);
    }
    // Counts occurrences of part in the log. Resuming at at + 1 also counts overlapping matches,
    // and an empty log gives 0.
    size_t Count(const std::string& part) const
    {
        size_t count = 0;
        for (size_t at = log.find(part); at != std::string::npos; at = log.find(part, at + 1))
            ++count;
        return count;
    }

    // Mounted for the fixture's lifetime, so it covers SetUp's dictionary load and later library
    // program loads.
    CoreDataMount core;
    // Declared after core, so it is constructed after the mount and destroyed before it.
    FrameRenderer frame{&engine};
    nSharedPtr<nMaterial> material;
};

// Each sample count maps to a level: 2 gives 1, 3 gives 2, 6 gives 3, 16 gives 4 and 1 gives 0.
// Alpha-to-coverage is on exactly when the level is non-zero. Deferred forces level 0 and falls
// back to Forward once render-to-texture is off.
TEST_F(FrameTest, AntialiasingSamplesGiveTheirLevelsAndDeferredNeedsRenderToTexture)
{
    SetKey(frame, "Antialiasing:Enable", true);
    const std::pair<float, uint32_t> cases[] = {{2.0f, 1}, {3.0f, 2}, {6.0f, 3}, {16.0f, 4}, {1.0f, 0}};
    for (const auto& [samples, level] : cases)
    {
        SetKey(frame, "Antialiasing:Sample", samples);
        // Reapplied after each key change, since storing the key alone does not update the sample
        // level.
        frame.SetRenderTechnique(nGPURenderer::TechniqueNone, true);
        EXPECT_EQ(frame.GetSampleLevel(), level) << samples;
        EXPECT_EQ(frame.IsAlphaToCoverage(), level != 0) << samples;
    }
    SetKey(frame, "Technique", "Deferred");
    frame.SetRenderTechnique(nGPURenderer::TechniqueNone, true);
    EXPECT_EQ(frame.GetTechnique(), uint32_t(nGPURenderer::TechniqueDeferred));
    EXPECT_EQ(frame.GetSampleLevel(), 0u) << "the deferred targets are never multisampled";
    frame.SetRenderToTexture(false);
    frame.SetRenderTechnique(nGPURenderer::TechniqueNone, true);
    EXPECT_EQ(frame.GetTechnique(), uint32_t(nGPURenderer::TechniqueForward));
}

// Five keys touching FX scale, splits, technique, shadow size and samples are set, but only the
// apply message acts on them. It reports progress in two steps, then creates shadow maps, creates
// library programs, switches technique and sets up materials, once each and in that order.
TEST_F(FrameTest, ChangedKeysAreAppliedOnceEachInTheirOrderOnTheApplyMessage)
{
    SetRegistryInt(frame, "PostProcess:FX:Scale", 2);
    SetRegistryInt(frame, "ShadowMapping:PSSM:Split", 2);
    SetKey(frame, "Technique", "Forward");
    SetRegistryInt(frame, "ShadowMapping:Size", 512);
    SetKey(frame, "Antialiasing:Sample", 2.0f);
    EXPECT_TRUE(log.empty()) << "a key change only marks work: " << log;
    engine.progress.clear();
    frame.OnMessage(RegistryApplyChanges, nullptr);
    EXPECT_EQ(engine.progress, (std::vector<std::string>{"begin", "Applying configuration changes 0.000000",
                                                         "Compiling material changes 1.000000", "end"}))
        << "the progress display is closed once the work is done";
    // Positions in the log set the order: shadows before programs, programs before the technique
    // switch, and the switch before material setup.
    const size_t shadows = log.find("Creating shadow maps (512x512).\n");
    const size_t library = log.find("Creating program '");
    const size_t technique = log.find("[H] Switching rendering technique.\n");
    const size_t materials = log.find("[H] Setup material 'default'.\n");
    ASSERT_NE(shadows, std::string::npos) << log;
    EXPECT_LT(shadows, library);
    EXPECT_LT(library, technique);
    EXPECT_LT(technique, materials);
    ASSERT_NE(materials, std::string::npos) << log;
    EXPECT_EQ(Count("Creating shadow maps"), 1u);
    EXPECT_EQ(Count("Switching rendering technique"), 1u);
    EXPECT_EQ(Count("Setup material 'default'"), 1u);
    EXPECT_EQ(frame.GetFXScale(), 2u);

    // A second apply with nothing changed must log nothing.
    log.clear();
    frame.OnMessage(RegistryApplyChanges, nullptr);
    EXPECT_TRUE(log.empty()) << "the work is done once: " << log;

    // A PCF quality change rebuilds programs and materials but leaves the 512x512 shadow maps
    // alone.
    SetRegistryInt(frame, "ShadowMapping:PCF:Quality", 2);
    frame.OnMessage(RegistryApplyChanges, nullptr);
    EXPECT_NE(log.find("Creating program '"), std::string::npos);
    EXPECT_NE(log.find("[H] Setup material 'default'.\n"), std::string::npos);
    EXPECT_EQ(log.find("Creating shadow maps"), std::string::npos);

    log.clear();
    // A key named "Anti" still leads to exactly one technique switch.
    SetKey(frame, "Anti", true);
    frame.OnMessage(RegistryApplyChanges, nullptr);
    EXPECT_EQ(Count("Switching rendering technique"), 1u) << log;
}

// The SetUp material and this one are both alive at Close, so the leak report counts 2 and the
// material list ends empty.
TEST_F(FrameTest, ClosingWithLiveMaterialsReleasesThem)
{
    nSharedPtr<nMaterial> second = MakeTestMaterial(&engine, TestMaterial::DiffuseTexture);
    second->renderData = frame.SetupMaterial(second.Get());
    log.clear();
    frame.Close();
    EXPECT_NE(log.find("[!] Cleaning leaked resources:\n[!]   - 2 materials.\n"), std::string::npos) << log;
    EXPECT_TRUE(frame.GetMaterials().IsEmpty());
}

// All 100 primitives share one list and one material, so only the item changes between draws. The
// draw gives one program, list and material change, 100 item changes and 100 lists drawn in one
// queue pass, and each item's matrices are updated once.
TEST_F(FrameTest, ItemsOfOneListAndMaterialChangeOnlyTheItem)
{
    std::unique_ptr<nEGLDisplayList> list = MakeList();
    std::vector<TestItem> items(100);
    nGPURenderPrimitiveList primitives(MemCategoryRenderer);
    ASSERT_TRUE(primitives.Resize(100));
    for (uint32_t index = 0; index < 100; ++index)
        *primitives.At(index) = nGPURenderPrimitive{0, &items[index], list.get(), nullptr};
    frame.ResetStatistics();
    frame.DrawPrimitiveList(primitives, nGPUPass{nGPUPass::Base, nGPUPass::BlendOpaque, 2, nullptr});
    const nGPURenderer::BatchCounters& counters = frame.GetBatchCounters();
    EXPECT_EQ(counters.programChanges, 1u);
    EXPECT_EQ(counters.listChanges, 1u);
    EXPECT_EQ(counters.materialChanges, 1u);
    EXPECT_EQ(counters.itemChanges, 100u);
    EXPECT_EQ(frame.GetStatistics().listsDrawn, 100u);
    EXPECT_EQ(frame.GetStatistics().queuePasses, 1u);
    EXPECT_EQ(items[42].updates, 1);

    float x = 0.0f;
    float y = 0.0f;
    // The statistics text ends with the batching block. Each percentage is a change count over 100
    // draws, so 1 change reads 1.00% and 100 changes read 100.00%.
    frame.DrawStatistics(nFontPair{}, x, y);
    const std::string batching = "Batching System\n\nProgram change = 1.00% (1)\nList change = 1.00% (1)\n"
                                 "Material change = 1.00% (1)\nItem change = 100.00% (100)\n\n"
                                 "Terrain System\n\nCache miss = 0.00% (0 Query)\n\nTechnique: Forward\n\n";
    ASSERT_GE(frame.written.size(), batching.size());
    EXPECT_EQ(frame.written.substr(frame.written.size() - batching.size()), batching);
}

// With material opacity 0.8, the opaque item uploads 0.8 and the faded item uploads 0.8 x 0.5 =
// 0.4. Only the faded item lands in the transparent list.
TEST_F(FrameTest, OpacityFollowsTheItemAndSendsItToTheTransparentList)
{
    material->opacity = 0.8f;
    nGeometry geometry(&engine);
    TestItem opaqueItem;
    TestItem faded;
    nGPURenderPrimitiveList opaque(MemCategoryRenderer);
    nGPURenderPrimitiveList transparent(MemCategoryRenderer);
    SplitItems(geometry, {material.Get()}, opaqueItem, faded, opaque, transparent);
    ASSERT_EQ(opaque.GetCount(), 1u);
    ASSERT_EQ(transparent.GetCount(), 1u);
    EXPECT_EQ(transparent.At(0)->item, &faded);

    // Both primitives are drawn in one opaque-class pass with the opaque one first, so the
    // recorded uploads come in that order.
    nGPURenderPrimitiveList both(MemCategoryRenderer);
    ASSERT_TRUE(both.Resize(2));
    *both.At(0) = *opaque.At(0);
    *both.At(1) = *transparent.At(0);
    frame.opacities.clear();
    frame.DrawPrimitiveList(both, nGPUPass{nGPUPass::Base, nGPUPass::BlendOpaque, 2, nullptr});
    ASSERT_EQ(frame.opacities.size(), 2u);
    EXPECT_FLOAT_EQ(frame.opacities[0], 0.8f);
    EXPECT_FLOAT_EQ(frame.opacities[1], 0.4f);
}

// Opaque primitives follow one another by material (one program per pass), transparent ones by
// display list as before.
TEST_F(FrameTest, OpaquePrimitivesAreGroupedByMaterialAndTransparentOnesByDisplayList)
{
    nSharedPtr<nMaterial> other(new nMaterial(&engine));
    nGeometry geometry(&engine);
    TestItem opaqueItem;
    TestItem faded;
    nGPURenderPrimitiveList opaque(MemCategoryRenderer);
    nGPURenderPrimitiveList transparent(MemCategoryRenderer);
    // Materials alternate m, o, m, o across the four lists. Grouping by material must bring the
    // two m lists together, which leaves exactly one change between the groups.
    SplitItems(geometry, {material.Get(), other.Get(), material.Get(), other.Get()}, opaqueItem, faded, opaque,
               transparent);
    ASSERT_EQ(opaque.GetCount(), 4u);
    ASSERT_EQ(transparent.GetCount(), 4u);
    // The display list's user word identifies its material here.
    auto materialOf = [](const nGPURenderPrimitive& primitive) { return primitive.displayList->GetUserWord(); };
    uint32_t materialChanges = 0;
    for (uint32_t index = 1; index < 4; ++index)
    {
        const nGPURenderPrimitive& before = *opaque.At(index - 1);
        const nGPURenderPrimitive& after = *opaque.At(index);
        // Inside one material group the lists keep ascending address order. The transparent lists
        // are checked for ascending addresses across all four.
        if (materialOf(before) != materialOf(after))
            ++materialChanges;
        else
            EXPECT_LT(before.displayList, after.displayList) << index;
        EXPECT_LT(transparent.At(index - 1)->displayList, transparent.At(index)->displayList) << index;
    }
    EXPECT_EQ(materialChanges, 1u);
}

// With range 5, the expected cut-off lies between 5.9 and 6.1 on both sides of the item. A light
// at 50 sent through ForwardLightPass is still counted as processed, while only the base pass
// draws.
TEST_F(FrameTest, APointLightKeepsWhatItsRangeReaches)
{
    std::unique_ptr<nEGLDisplayList> list = MakeList();
    TestItem item;
    nGPURenderPrimitiveList primitives(MemCategoryRenderer);
    ASSERT_TRUE(primitives.Resize(1));
    *primitives.At(0) = nGPURenderPrimitive{0, &item, list.get(), nullptr};
    for (const auto& [x, kept] : {std::pair{5.9f, 1u}, {6.1f, 0u}, {-5.9f, 1u}})
    {
        TestLight light(x);
        light.settings.type = nLightSourceSettings::TypePoint;
        light.settings.range = 5.0f;
        // The job filters the primitives against the light, and its output holds the ones kept.
        nGPULightCullDisplayListJob job(light, primitives);
        job.Run(nPlatform::Get().GetJobQueue());
        EXPECT_EQ(job.GetOutput().GetCount(), kept) << x;
    }

    TestLight far(50.0f);
    far.settings.type = nLightSourceSettings::TypePoint;
    far.settings.range = 5.0f;
    StubLightEnvironment environment{&far};
    StubRenderView view;
    frame.SetEnvironment(&environment);
    frame.SetViewItem(ViewItem, &view);
    frame.ResetStatistics();
    frame.ForwardLightPass(primitives, nGPUPass::BlendOpaque);
    EXPECT_EQ(frame.GetStatistics().lightsProcessed, 1u) << "a light that reaches nothing still counts";
    EXPECT_EQ(frame.GetStatistics().listsDrawn, 1u) << "the base pass only";
    frame.SetEnvironment(nullptr);
    frame.SetViewItem(nullptr, nullptr);
}

// Opaque items take their base terms and their first light in one draw, and each further light
// that reaches them once more; transparent items keep a base draw and one draw per light, in order.
TEST_F(FrameTest, AnOpaqueItemsFirstLightIsDrawnWithItsBaseTerms)
{
    // There are three point lights of range 5: the one at 50 reaches nothing, and the ones at 1
    // and -1 reach the item. Opaque gives 2 draws, base plus first light and then the second
    // light. Transparent gives 3 draws, base and then one per light. All three lights count as
    // processed either way.
    std::unique_ptr<nEGLDisplayList> list = MakeList();
    TestItem item;
    nGPURenderPrimitiveList primitives(MemCategoryRenderer);
    ASSERT_TRUE(primitives.Resize(1));
    *primitives.At(0) = nGPURenderPrimitive{0, &item, list.get(), nullptr};
    TestLight far(50.0f);
    TestLight first(1.0f);
    TestLight second(-1.0f);
    for (TestLight* light : {&far, &first, &second})
    {
        light->settings.type = nLightSourceSettings::TypePoint;
        light->settings.range = 5.0f;
    }
    StubLightEnvironment environment{&far, &first, &second};
    StubRenderView view;
    frame.SetEnvironment(&environment);
    frame.SetViewItem(ViewItem, &view);
    for (const auto& [blendClass, draws] : {std::pair{uint32_t(nGPUPass::BlendOpaque), 2u},
                                            {uint32_t(nGPUPass::BlendTransparent), 3u}})
    {
        frame.ResetStatistics();
        frame.ForwardLightPass(primitives, blendClass);
        EXPECT_EQ(frame.GetStatistics().lightsProcessed, 3u) << blendClass;
        EXPECT_EQ(frame.GetStatistics().listsDrawn, draws) << blendClass;
    }
    frame.SetEnvironment(nullptr);
    frame.SetViewItem(nullptr, nullptr);
}
} // namespace

namespace
{
// Reads one integer GL state value; it stays 0 if the query writes nothing.
GLint Binding(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}
} // namespace

// With the multisample capability denied, antialiasing falls back to render-to-texture. There is
// no multisample colour buffer, the sample level is 0, and the frame FBO is bound once the frame
// begins.
TEST_F(FrameTest, WithoutMultisampledRenderbuffersTheFrameRendersIntoItsTexture)
{
    OpenedOnSharedWindow<NoMultisampleRenderer> opened(renderer, engine);
    SetKey(opened.renderer, "Antialiasing:Enable", true);
    ASSERT_TRUE(opened.Open()) << log;
    EXPECT_NE(log.find("[*] Insufficient RBO support, falling back to RTT: No hardware MSAA.\n"), std::string::npos)
        << log;
    EXPECT_EQ(opened.renderer.GetMultisampleColourRBO(), nullptr);
    EXPECT_EQ(opened.renderer.GetSampleLevel(), 0u);
    ASSERT_TRUE(opened.renderer.BeginFrame());
    EXPECT_EQ(opened.renderer.GetCurrentTarget(), opened.renderer.GetFrameFBO());
    EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING_EXT), GLint(opened.renderer.GetFrameFBO()->GetName()));
    opened.renderer.EndFrame();
}

// With 4 samples the frame starts on the multisample FBO, which must report more than one sample
// and be complete.
TEST_F(FrameTest, AntialiasingRendersIntoMultisampledRenderbuffers)
{
    OpenedOnSharedWindow<FrameRenderer> opened(renderer, engine);
    SetKey(opened.renderer, "Antialiasing:Enable", true);
    SetKey(opened.renderer, "Antialiasing:Sample", 4.0f);
    ASSERT_TRUE(opened.Open()) << log;
    ASSERT_NE(opened.renderer.GetMultisampleColourRBO(), nullptr);
    ASSERT_TRUE(opened.renderer.BeginFrame());
    EXPECT_EQ(opened.renderer.GetCurrentTarget(), opened.renderer.GetMultisampleFBO());
    EXPECT_GT(Binding(GL_SAMPLES), 1) << "the frame target is multisampled";
    EXPECT_EQ(EGL().CheckFramebufferStatus(GL_FRAMEBUFFER_EXT), GLenum(GL_FRAMEBUFFER_COMPLETE_EXT));
    opened.renderer.RenderQueue();
    opened.renderer.EndFrame();
}

// Without samples to resolve, the multisampled target would only add a full-screen copy.
TEST_F(FrameTest, WithoutAntialiasingTheForwardFrameRendersStraightIntoItsTexture)
{
    OpenedOnSharedWindow<FrameRenderer> opened(renderer, engine);
    ASSERT_TRUE(opened.Open()) << log;
    EXPECT_EQ(opened.renderer.GetSampleLevel(), 0u);
    EXPECT_EQ(opened.renderer.GetMultisampleColourRBO(), nullptr);
    ASSERT_TRUE(opened.renderer.BeginFrame());
    EXPECT_EQ(opened.renderer.GetCurrentTarget(), opened.renderer.GetFrameFBO());
    EXPECT_EQ(Binding(GL_FRAMEBUFFER_BINDING_EXT), GLint(opened.renderer.GetFrameFBO()->GetName()));
    opened.renderer.RenderQueue();
    opened.renderer.EndFrame();
}

// A clear issued before BeginFrame sets the colour that frame starts from, and so does the next
// frame while nothing has been presented. After PresentFrame, a frame with no clear before it
// starts black. The grab copies the cleared frame into a 320x240 texture.
TEST_F(FrameTest, AClearBetweenFramesIsTheColourTheNextFrameStartsFrom)
{
    OpenedOnSharedWindow<FrameRenderer> opened(renderer, engine);
    ASSERT_TRUE(opened.Open()) << log;
    opened.renderer.ClearFrame(0.0f, 0.0f, 1.0f, 1.0f, 0.0f, nRenderer::ClearColour | nRenderer::ClearDepth);
    ASSERT_TRUE(opened.renderer.BeginFrame());
    opened.renderer.RenderQueue();
    opened.renderer.EndFrame();
    EXPECT_EQ(PixelAt(10, 10), 0x0000FFFFu);

    nSharedPtr<nTexture> texture(new nTexture(&engine, 0, 0));
    texture->Allocate(320, 240, PixelFormatBGRA8);
    texture->SetRenderData(opened.renderer.SetupTexture(texture.Get()));
    opened.renderer.GrabDisplayToTexture(texture.Get());
    std::vector<uint8_t> pixels(320 * 240 * 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<nEGLTexture*>(texture->GetRenderData())->GetName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // (120 * 320 + 160) * 4 is the first byte of the centre pixel. Read back as RGBA, byte 2 is
    // blue and byte 0 is red.
    EXPECT_EQ(pixels[(120 * 320 + 160) * 4 + 2], 255) << "the grab holds the frame";
    EXPECT_EQ(pixels[(120 * 320 + 160) * 4 + 0], 0);

    ASSERT_TRUE(opened.renderer.BeginFrame());
    opened.renderer.RenderQueue();
    opened.renderer.EndFrame();
    EXPECT_EQ(PixelAt(10, 10), 0x0000FFFFu)
        << "a frame begun before the present draws over the one before it";

    opened.renderer.PresentFrame();
    ASSERT_TRUE(opened.renderer.BeginFrame());
    opened.renderer.RenderQueue();
    opened.renderer.EndFrame();
    EXPECT_EQ(PixelAt(10, 10), 0x000000FFu) << "a displayed frame without a clear before it starts black";
}

namespace
{
// A uniform as GL holds it, read through the entry point the driver gives.
std::vector<float> UniformValues(const nEGLProgram& program, const nGPUProgramInput* input)
{
    // Looked up once through SDL. If the lookup fails, the function returns the -1 fill unchanged.
    static const auto getUniform = reinterpret_cast<PFNGLGETUNIFORMFVPROC>(SDL_GL_GetProcAddress("glGetUniformfv"));
    // The -1 fill shows which components the uniform did not write.
    std::vector<float> values(4, -1.0f);
    if (input && input->location && getUniform)
        getUniform(program.GetName(), input->location->location, values.data());
    return values;
}
} // namespace

// A float input takes the first of the values it is given, a vec4 given three gets w 1: GL refuses
// a value of another size. The viewport goes up as its corner and size in pixels.
TEST_F(FrameTest, InputsGoUpAsTheirDeclaredTypes)
{
    nShader shader;
    shader.vertexCode = "%out.position% = vec4(a_position, 1.0);";
    shader.fragmentCode = "%out.color% = vec4(ratio) + viewport;";
    shader.AddInput("a_position", 16, SemanticPosition, nShaderInput::Attribute, nShaderInput::VertexStage);
    shader.AddInput("ratio", 4, SemanticDisplayBufferRatio, nShaderInput::Uniform, nShaderInput::FragmentStage);
    shader.AddInput("viewport", 32, SemanticViewport, nShaderInput::Uniform, nShaderInput::FragmentStage);
    // The fragment code reads both uniforms, so both stay active inputs after linking.
    nSharedPtr<nEGLProgram> frameInputs(frame.NewMaterialProgram(&shader));
    ASSERT_TRUE(frameInputs && frameInputs->Bind(nullptr)) << log;
    GLint device[4] = {};
    glGetIntegerv(GL_VIEWPORT, device);
    // GL's own viewport is read before this call so it can be restored below.
    frame.SetViewport(8, 4, 160, 120);
    nGPUProgramInputs::SetFrameInputs(*frameInputs, frame);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // 0.75 is height over width for both the 320x240 frame and the 160x120 viewport.
    EXPECT_FLOAT_EQ(UniformValues(*frameInputs, frameInputs->FindInput(SemanticDisplayBufferRatio))[0], 0.75f);
    EXPECT_EQ(UniformValues(*frameInputs, frameInputs->FindInput(SemanticViewport)),
              (std::vector<float>{8.0f, 4.0f, 160.0f, 120.0f}));
    frameInputs->Unbind();
    // Puts the context's viewport back for later code on the shared context.
    glViewport(device[0], device[1], device[2], device[3]);

    // The fog colour has alpha 0 and must arrive with w 1. The range 1 to 3 gives an inverse range
    // of 1 / (3 - 1) = 0.5.
    const nColor fog(0.25f, 0.5f, 0.75f, 0.0f);
    frame.SetFog(true, &fog, 1.0f, 3.0f);
    nSharedPtr<nEGLProgram> fogProgram(frame.LoadLibraryProgram("@core/shaders/egl2/fs_fog.nsa"));
    ASSERT_TRUE(fogProgram && fogProgram->Bind(nullptr)) << log;
    nGPUProgramInputs::SetFrameInputs(*fogProgram, frame);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(UniformValues(*fogProgram, fogProgram->FindInput(SemanticFogColor)),
              (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_FLOAT_EQ(UniformValues(*fogProgram, fogProgram->FindInput(SemanticFogInverseRange))[0], 0.5f);
    fogProgram->Unbind();
}

// The GPU renderer only keeps an output texture for its size: a game that sets one is told once
// that its frames still go to the window.
TEST_F(FrameTest, AnOutputTextureSetsTheOutputSizeAndIsToldOnce)
{
    // Setting null first logs nothing. Two rounds of setting and clearing a 64x32 texture log the
    // notice only once, and the texture's size becomes the output size.
    nSharedPtr<nTexture> texture(new nTexture(&engine, 0, 0));
    texture->Allocate(64, 32, PixelFormatBGRA8);
    frame.SetOutputTexture(nullptr);
    EXPECT_TRUE(log.empty()) << log;
    for (int i = 0; i < 2; ++i)
    {
        frame.SetOutputTexture(texture.Get());
        frame.SetOutputTexture(nullptr);
    }
    EXPECT_EQ(log, "[*] The GPU renderer draws nothing into an output texture: its frames go to the window, and "
                   "the texture only sets the output size.\n");
    frame.SetOutputTexture(texture.Get());
    uint32_t width = 0, height = 0;
    frame.GetOutputSize(width, height);
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 32u);
    frame.SetOutputTexture(nullptr);
}
