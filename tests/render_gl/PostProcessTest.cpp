/*
 * Tests an EGL renderer's post-process chain, its forward fog and how it reads its FX settings.
 * PostRenderer hands out UniformRecordingProgram instances, so every float upload to an input
 * whose name starts with 'u' lands in one string that Ran searches; it can also swap in an FBO
 * whose Bind fails. The fixture opens that renderer on the shared main window and points its view
 * at a StubRenderView whose settings are the effects registry. Each test then sets registry keys,
 * calls PostProcess or DrawFog, and checks the uploaded uniforms, the returned frame texture and
 * the log.
 */
#include "GLFixture.h"
#include "ShaderLibrarySupport.h"

#include "core/nml/nMetaTagValue.h"
#include "core/nml/nRegistry.h"
#include "render/gl/nEGLFBO.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nEGLRenderWindow.h"
#include "render/gl/nEGLRenderer.h"
#include "render/gl/nEGLShader.h"
#include "render/gl/nEGLTexture.h"
#include "render/nRenderView.h"
#include "support/StubRenderView.h"

#include <SDL2/SDL.h>

#include <string>

namespace
{
// Records the name of every user input that receives a value ("u_cutoff=0.5;").
class UniformRecordingProgram : public nEGLProgram
{
public:
    UniformRecordingProgram(nGPURenderer* renderer, std::string& record) : nEGLProgram(renderer), m_record(record) {}
    // Each upload is matched to its input by location pointer. Only inputs whose name begins with
    // 'u' are recorded, and only their first value, while the upload itself always goes on to the
    // base class.
    void SetUniformFloat(const nEGLShaderInputLocation* location, const float* values, uint32_t count) override
    {
        for (const nGPUProgramInput& input : GetInputs())
            if (input.location.get() == location && input.name.GetText()[0] == 'u')
                m_record += std::string(input.name.GetText()) + "=" + std::to_string(values[0]) + ";";
        nEGLProgram::SetUniformFloat(location, values, count);
    }

private:
    std::string& m_record;
};

// An FBO that cannot be bound until it is made bindable.
class UnbindableFBO : public nEGLFBO
{
public:
    // Fails while bindable is false without calling the base Bind; once it is true, the base
    // result is returned.
    bool Bind() override { return bindable && nEGLFBO::Bind(); }
    bool bindable = false;
};

class PostRenderer : public nEGLRenderer
{
public:
    using nEGLRenderer::nEGLRenderer;
    // Every program this renderer makes records into its uniforms string.
    nEGLProgram* NewProgram() override { return new UniformRecordingProgram(this, uniforms); }
    // The FBOs are made in the order multisample, FX, frame, shadow.
    nEGLFBO* NewFBO() override
    {
        // fbos counts every NewFBO call over the renderer's lifetime, so only the second FBO ever
        // made is replaced, and failFx must already be set when the FBOs are made.
        if (++fbos == 2 && failFx)
            return unbindableFx = new UnbindableFBO;
        return nEGLRenderer::NewFBO();
    }

    std::string uniforms;
    bool failFx = false;
    UnbindableFBO* unbindableFx = nullptr; // owned by the renderer
    int fbos = 0;
};

// Builds a float tag value and stores it under key; SetInt and SetBool do the same for their
// types.
void SetFloat(nRegistry& registry, const char* key, float number)
{
    nMetaTagValue value;
    value.SetFloat(number);
    registry.SetKey(key, &value);
}

void SetInt(nRegistry& registry, const char* key, int32_t number)
{
    nMetaTagValue value;
    value.SetInt(number);
    registry.SetKey(key, &value);
}

void SetBool(nRegistry& registry, const char* key, bool on)
{
    nMetaTagValue value;
    value.SetBool(on);
    registry.SetKey(key, &value);
}

// A non-null item pointer that this file only hands to SetViewItem as the view's identity.
nItem* const ViewItem = reinterpret_cast<nItem*>(0x10);

class PostProcessTest : public GLFixture
{
protected:
    // post is closed and the shared renderer made current again before the fixture's own teardown
    // runs.
    void TearDown() override
    {
        post.Close();
        renderer.MakeCurrent(nullptr);
        GLFixture::TearDown();
    }
    // The view gets the effects registry as its settings before it is attached. The record and log
    // are cleared afterwards, so uploads and lines from opening do not count toward a test's
    // checks.
    void Open()
    {
        ASSERT_TRUE(post.Open(320, 240, 32, true, renderer.GetMainWindow()->GetWindow())) << log;
        view.settings = &effects;
        post.SetViewItem(ViewItem, &view);
        post.uniforms.clear();
        log.clear();
    }
    // A substring search, so a name ending in "=" matches any value, and "0.5" matches a recorded
    // "0.500000".
    bool Ran(const char* input) const { return post.uniforms.find(input) != std::string::npos; }

    CoreDataMount core;
    PostRenderer post{&engine};
    nRegistry effects;
    StubRenderView view;
};
} // namespace

TEST_F(PostProcessTest, WithoutAPostProcessTagTheFirstFrameTextureIsFinal)
{
    // With no effect keys the chain returns frame texture 0; once the view item is cleared, even a
    // noise strength runs nothing.
    Open();
    EXPECT_EQ(post.PostProcess(), post.GetFrameTexture(0));
    post.SetViewItem(nullptr, nullptr);
    SetFloat(effects, "PostProcess:Noise:Strength", 0.5f);
    EXPECT_EQ(post.PostProcess(), post.GetFrameTexture(0)) << "no view camera";
    EXPECT_TRUE(post.uniforms.empty()) << post.uniforms;
}

// Each row: the effects the camera asks for, the exclusions, which effects run and the texture
// the chain ends on.
TEST_F(PostProcessTest, EffectsRunUnlessExcludedAndNoiseFlipsTheFrameTexture)
{
    struct Case
    {
        bool ssao, bloom, noise;
        const char* excluded;
        bool excludedValue;
        bool ssaoRuns, bloomRuns, noiseRuns;
        uint32_t final;
    };
    // Bloom excluded with true leaves only SSAO; the same key set to false excludes nothing; noise
    // ends on frame texture 1; excluding noise leaves nothing to run and texture 0.
    const Case cases[] = {
        {true, true, false, "PostProcess:Exclusion:Bloom", true, true, false, false, 0},
        {true, true, false, "PostProcess:Exclusion:Bloom", false, true, true, false, 0},
        {true, false, true, nullptr, false, true, false, true, 1},
        {false, false, true, "PostProcess:Exclusion:Noise", true, false, false, false, 0},
    };
    Open();
    for (const Case& c : cases)
    {
        // Both registries are reset on each row, so one row's effects and exclusion do not carry
        // into the next.
        effects.Clear();
        post.GetRegistry().RemoveKey("PostProcess:Exclusion");
        if (c.ssao)
            SetFloat(effects, "PostProcess:SSAO:Strength", 1.0f);
        if (c.bloom)
            SetFloat(effects, "PostProcess:Bloom:Threshold", 0.5f);
        if (c.noise)
            SetFloat(effects, "PostProcess:Noise:Strength", 0.5f);
        if (c.excluded)
            SetBool(post.GetRegistry(), c.excluded, c.excludedValue);
        // The record is cleared just before PostProcess so each row checks only its own uploads.
        post.uniforms.clear();
        EXPECT_EQ(post.PostProcess(), post.GetFrameTexture(c.final)) << post.uniforms;
        EXPECT_EQ(Ran("u_distance="), c.ssaoRuns) << post.uniforms;
        EXPECT_EQ(Ran("u_cutoff=0.5"), c.bloomRuns) << post.uniforms;
        EXPECT_EQ(Ran("u_blur_d="), c.bloomRuns) << post.uniforms;
        EXPECT_EQ(Ran("u_mono="), c.noiseRuns) << post.uniforms;
    }
    // No row may log a warning line.
    EXPECT_EQ(log.find("[!]"), std::string::npos) << log;
}

TEST_F(PostProcessTest, ZeroStrengthsDoNothingAndTheForwardFrameIsNeverAntialiased)
{
    // Antialiasing is turned on before Open, yet with every strength at zero the chain still
    // returns frame texture 0 and uploads nothing.
    SetBool(post.GetRegistry(), "Antialiasing:Enable", true);
    Open();
    SetFloat(effects, "PostProcess:SSAO:Strength", 0.0f);
    SetFloat(effects, "PostProcess:Bloom:Strength", 0.0f);
    SetFloat(effects, "PostProcess:Noise:Strength", 0.0f);
    EXPECT_EQ(post.PostProcess(), post.GetFrameTexture(0));
    EXPECT_TRUE(post.uniforms.empty()) << post.uniforms;
}

TEST_F(PostProcessTest, BloomBlursFourPassesOverItsRadiusInFxTexels)
{
    Open();
    SetFloat(effects, "PostProcess:Bloom:Radius", 24.0f);
    post.PostProcess();
    // Four blur passes, recorded as u_pass 0 to 3.
    for (const char* pass : {"u_pass=0.0", "u_pass=1.0", "u_pass=2.0", "u_pass=3.0"})
        EXPECT_TRUE(Ran(pass)) << pass << " in " << post.uniforms;
    // The radius 24 divided by the FX scale 4 gives 6, recorded as "u_blur_d=6.000000". With no
    // threshold key set, the cutoff is the default 0.95.
    EXPECT_TRUE(Ran("u_blur_d=6.0")) << "24 output pixels at FX scale 4: " << post.uniforms;
    EXPECT_TRUE(Ran("u_cutoff=0.95")) << "the default threshold: " << post.uniforms;

    post.uniforms.clear();
    // A negative radius is used as 0 and noted once. A second frame with the same radius adds no
    // line, while a new negative value notes again, so find is used on the grown log.
    SetFloat(effects, "PostProcess:Bloom:Radius", -1.0f);
    post.PostProcess();
    EXPECT_TRUE(Ran("u_blur_d=0.0")) << post.uniforms;
    post.PostProcess();
    EXPECT_EQ(log, "[*] PostProcess:Bloom:Radius -1.000 taken as 0.\n") << "once while the radius stays";
    SetFloat(effects, "PostProcess:Bloom:Radius", -2.0f);
    post.PostProcess();
    EXPECT_NE(log.find("[*] PostProcess:Bloom:Radius -2.000 taken as 0.\n"), std::string::npos) << log;
}

TEST_F(PostProcessTest, AnFXFBOThatCannotBeBoundLeavesTheFrameUnprocessed)
{
    // Set before Open so that the FBO built second is the unbindable one.
    post.failFx = true;
    Open();
    SetFloat(effects, "PostProcess:Noise:Strength", 0.5f);
    // Each of the three frames falls back to frame texture 0 and runs nothing, with a single log
    // line for the lasting failure.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(post.PostProcess(), post.GetFrameTexture(0));
    EXPECT_EQ(log, "[!] Failed to set FX FBO.\n") << "once while the failure lasts";
    EXPECT_TRUE(post.uniforms.empty()) << post.uniforms;

    ASSERT_TRUE(post.unbindableFx);
    // Once the FBO is bindable the noise effect runs with strength 0.5; making it fail again logs
    // a second line.
    post.unbindableFx->bindable = true;
    post.PostProcess();
    EXPECT_TRUE(Ran("u_strength=0.5")) << post.uniforms;
    post.unbindableFx->bindable = false;
    post.PostProcess();
    EXPECT_EQ(log, "[!] Failed to set FX FBO.\n[!] Failed to set FX FBO.\n") << "again for a new failure";
}

TEST_F(PostProcessTest, AnFXScaleBelowOneIsTakenAsTheDefault)
{
    // A scale of 0 is stored before opening; the renderer opens with scale 4 and notes the change.
    // post.Open is called directly, without the fixture's view setup.
    SetInt(post.GetRegistry(), "PostProcess:FX:Scale", 0);
    ASSERT_TRUE(post.Open(320, 240, 32, true, renderer.GetMainWindow()->GetWindow())) << log;
    EXPECT_EQ(post.GetFXScale(), 4u);
    EXPECT_NE(log.find("[*] PostProcess:FX:Scale 0 taken as 4.\n"), std::string::npos) << log;
}

// The forward fog reads the depth texture: it is off the frame target during the quad and back on
// it afterwards; without fog nothing is drawn.
TEST_F(PostProcessTest, ForwardFogDrawsWithTheDepthTextureBackOnTheFrameTargetAfterwards)
{
    Open();
    // Before SetFog, no fog uniform is uploaded.
    post.DrawFog();
    EXPECT_FALSE(Ran("u_fog_near=")) << post.uniforms;
    const nColor blue(0.0f, 0.0f, 1.0f, 1.0f);
    // Near 5 and far 15 give an inverse range of 1 / (15 − 5) = 0.1, recorded as "0.100000".
    post.SetFog(true, &blue, 5.0f, 15.0f);
    post.DrawFog();
    EXPECT_TRUE(Ran("u_fog_near=5.0")) << post.uniforms;
    EXPECT_TRUE(Ran("u_fog_inverse_range=0.1")) << post.uniforms;
    GLint depth = 0;
    // The extension entry point is looked up once through SDL and kept in a static for later runs
    // of the test.
    static const auto attachment = reinterpret_cast<PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVEXTPROC>(
        SDL_GL_GetProcAddress("glGetFramebufferAttachmentParameterivEXT"));
    ASSERT_NE(attachment, nullptr);
    // After DrawFog, the bound framebuffer's depth attachment must be the frame depth texture
    // again.
    attachment(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME_EXT, &depth);
    EXPECT_EQ(GLuint(depth), post.GetFrameDepthTexture()->GetName());
    // With fog suppressed, DrawFog uploads nothing even though fog is still set.
    post.SetFogSuppressed(true);
    post.uniforms.clear();
    post.DrawFog();
    EXPECT_TRUE(post.uniforms.empty()) << post.uniforms;
}
