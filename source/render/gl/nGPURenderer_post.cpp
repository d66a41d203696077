/*
 * Runs the post effects by passing results back and forth between the frame's two textures.
 * PostProcess takes effects in the order SSAO, antialiasing, bloom, noise. It runs each one that
 * the camera's settings enable and the registry does not exclude, then returns whichever frame
 * texture holds the result. Effects that write into the other frame texture flip the current
 * index. SSAO and bloom blend into a texture in place. Intermediate work goes through the FX FBO
 * and two reduced-size FX textures, and AttachToFx sets the viewport to suit each target.
 */
#include "render/gl/nGPURenderer.h"

#include "core/base/nLog.h"
#include "core/math/nRandom.h"
#include "core/nml/nMetaTag.h"
#include "render/gl/nEGLFBO.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nGPUProgramInputs.h"
#include "render/nRenderView.h"

namespace
{
constexpr uint32_t FactorOne = 1;
constexpr uint32_t FactorSourceAlpha = 2;
constexpr uint32_t FactorOneMinusSourceAlpha = 3;
constexpr float BlurAttenuation = 0.975f;
// Passes alternate between the two FX textures, so with four passes the last write lands in
// m_fxTextures[0], the texture Bloom reads back.
constexpr uint32_t BlurPasses = 4;

// Returns false for a null program; an empty name list passes any program that exists.
bool HasInputs(nEGLProgram* program, std::initializer_list<const char*> names)
{
    if (!program)
        return false;
    for (const char* name : names)
        if (!program->FindInput(name))
            return false;
    return true;
}

// The program must be bound: uniforms go to the current program.
void SetUserInput(nEGLProgram& program, const char* name, const float* values, uint32_t count)
{
    // A name the program lacks is skipped without notice, so optional inputs such as u_radius need
    // no check.
    if (const nGPUProgramInput* input = program.FindInput(name))
        nGPUProgramInputs::UploadFloats(program, *input, values, count);
}

void SetUserInput(nEGLProgram& program, const char* name, float value)
{
    SetUserInput(program, name, &value, 1);
}

bool HasEffect(const nRegistry& settings, const char* effect)
{
    // For example, "Bloom" searches the roots for the tag "PostProcess:Bloom".
    const nString path = nString("PostProcess:") + effect;
    return MetaFindTagInList(&settings.GetRoots(), path.GetText(), false) != nullptr;
}
} // namespace

// Each effect reads and writes the viewport's part of its textures only. The FX textures are the
// output's size over the FX scale, and their programs draw into the lower left 1 / FX scale of the
// viewport: the viewport's corner moves to its place in them.
bool nGPURenderer::AttachToFx(nEGLTexture* target)
{
    if (!m_fxFBO || !m_fxFBO->Bind())
        return false;
    m_fxFBO->SetColorTarget(target);
    const bool fx = target == m_fxTextures[0].get() || target == m_fxTextures[1].get();
    // An FX scale of 0 is treated as 1; frame textures always use scale 1.
    ApplyViewportAtScale(fx && m_fxScale ? m_fxScale : 1);
    return true;
}

void nGPURenderer::ApplyViewportAtScale(uint32_t scale)
{
    int32_t x = 0, y = 0, width = 0, height = 0;
    GetViewport(x, y, width, height);
    // Only the corner is divided. With scale 4, a viewport at (800, 400) of 400x300 becomes (200,
    // 100) and stays 400x300.
    SetDeviceViewport(x / int32_t(scale), y / int32_t(scale), width, height);
}

// The deferred frame's antialiasing belongs to the settings, not to the camera: it runs whenever
// "Antialiasing:Enable" is on, whether or not the camera asks for effects.
nEGLTexture* nGPURenderer::PostProcess()
{
    nEGLTexture* first = m_frameTextures[0].get();
    const nRegistry* settings = GetViewCamera() ? GetViewCamera()->GetViewSettings() : nullptr;
    // Settings count only when they carry a "PostProcess" tag. Without them, and with deferred
    // antialiasing off, frame texture 0 comes back untouched.
    if (settings && !MetaFindTagInList(&settings->GetRoots(), "PostProcess", false))
        settings = nullptr;
    if (!settings && !m_deferredAntialias)
        return first;
    // When settings are null (the antialiasing-only case), every effect reads as inactive.
    const auto active = [this, settings](const char* effect)
    {
        return settings && HasEffect(*settings, effect) &&
               !m_registry.GetBool((nString("PostProcess:Exclusion:") + effect).GetText(), false);
    };
    if (!m_fxFBO || !m_fxFBO->Bind())
    {
        // The flag makes a run of failures log once; the next successful bind clears it, so a
        // later failure logs again.
        if (!m_fxBindFailing)
            nLogHolder::Get() << "[!] Failed to set FX FBO.\n";
        m_fxBindFailing = true;
        return first;
    }
    m_fxBindFailing = false;
    // Index of the frame texture holding the latest result; SSAO runs while it is still 0.
    uint32_t current = 0;
    if (active("SSAO"))
        SSAO(settings->GetFloat("PostProcess:SSAO:Strength", 1.0f),
             settings->GetFloat("PostProcess:SSAO:Radius", 2.0f),
             settings->GetFloat("PostProcess:SSAO:Distance", 100.0f),
             settings->GetFloat("PostProcess:SSAO:BlurRadius", 8.0f));
    // Antialias returns true whenever it is called, so the index flips whenever deferred
    // antialiasing is on.
    if (m_deferredAntialias && Antialias(current, 1 - current))
        current = 1 - current;
    if (active("Bloom"))
    {
        float radius = settings->GetFloat("PostProcess:Bloom:Radius", 12.0f);
        if (radius < 0.0f)
        {
            // Each distinct negative value is logged once; the same value repeated frame after
            // frame logs only the first time.
            if (radius != m_reportedBloomRadius)
                nLogHolder::Get() << "[*] PostProcess:Bloom:Radius " << radius << " taken as 0.\n";
            m_reportedBloomRadius = radius;
            radius = 0.0f;
        }
        Bloom(current, settings->GetFloat("PostProcess:Bloom:Strength", 1.0f),
              settings->GetFloat("PostProcess:Bloom:Threshold", 0.95f),
              settings->GetFloat("PostProcess:Bloom:Exponent", 4.0f), radius);
    }
    if (active("Noise") &&
        Noise(current, 1 - current, settings->GetFloat("PostProcess:Noise:Strength", 0.25f),
              settings->GetFloat("PostProcess:Noise:Monochromatic", 0.0f),
              settings->GetFloat("PostProcess:Noise:LumaBias", 0.5f)))
        current = 1 - current;
    // Effects may leave additive blending or a scaled viewport behind; both are put back before
    // the frame is shown.
    SetBlendFunc(FactorSourceAlpha, FactorOneMinusSourceAlpha);
    ApplyViewportAtScale(1);
    return m_frameTextures[current].get();
}

// The fast path darkens the frame directly at full size; the other works in the FX textures and
// blurs the occlusion before it is laid over the frame.
void nGPURenderer::SSAO(float strength, float radius, float distance, float blurRadius)
{
    nEGLProgram* ssao = GetLibraryProgram(LibrarySsao);
    // A strength of 0 skips the effect. u_radius is not required, since setting it quietly does
    // nothing when absent.
    if (strength == 0.0f || !HasInputs(ssao, {"u_strength", "u_distance"}) || !ssao->Bind(nullptr))
        return;
    SetUserInput(*ssao, "u_strength", strength);
    SetUserInput(*ssao, "u_radius", radius);
    SetUserInput(*ssao, "u_distance", distance);
    if (m_registry.GetBool("PostProcess:SSAO:FastBlur", true))
    {
        if (!AttachToFx(m_frameTextures[0].get()))
            return;
        SetBlendFunc(FactorSourceAlpha, FactorOneMinusSourceAlpha);
        EnableBlending(true);
        // The FX scale is held at 1 only for this draw and restored afterwards, because this path
        // writes straight into the full-size frame.
        const uint32_t scale = m_fxScale;
        m_fxScale = 1;
        DrawFullscreenQuad(ssao, nullptr, nullptr);
        m_fxScale = scale;
        EnableBlending(false);
        return;
    }
    if (!AttachToFx(m_fxTextures[0].get()))
        return;
    DrawFullscreenQuad(ssao, nullptr, nullptr);
    // The unblurred occlusion is kept unless the blur actually draws, so a zero blur radius or a
    // missing blur program still overlays the raw occlusion.
    nEGLTexture* occlusion = m_fxTextures[0].get();
    nEGLProgram* blur = GetLibraryProgram(LibrarySsaoBlur);
    if (blurRadius > 0.0f && HasInputs(blur, {"u_blur_radius", "u_ao_radius"}) && blur->Bind(nullptr) &&
        AttachToFx(m_fxTextures[1].get()))
    {
        SetUserInput(*blur, "u_ao_radius", radius);
        // The blur radius is quartered; the default 8 gives 2.
        SetUserInput(*blur, "u_blur_radius", blurRadius * 0.25f);
        DrawFullscreenQuad(blur, occlusion, nullptr);
        occlusion = m_fxTextures[1].get();
    }
    if (AttachToFx(m_frameTextures[0].get()))
    {
        SetBlendFunc(FactorSourceAlpha, FactorOneMinusSourceAlpha);
        EnableBlending(true);
        DrawFullscreenQuad(GetLibraryProgram(LibrarySingleTexture), occlusion, nullptr);
    }
    // Blending is turned off even when the final attach failed.
    EnableBlending(false);
}

void nGPURenderer::Blur(float distance)
{
    nEGLProgram* blur = GetLibraryProgram(LibraryFxBlur);
    nEGLTexture* from = m_fxTextures[0].get();
    nEGLTexture* to = m_fxTextures[1].get();
    for (uint32_t pass = 0; pass < BlurPasses; ++pass)
    {
        // The swap below happens even when a pass cannot draw, so the alternation, and the final
        // texture, stay the same.
        if (blur && blur->Bind(nullptr) && AttachToFx(to))
        {
            SetUserInput(*blur, "u_pass", static_cast<float>(pass));
            SetUserInput(*blur, "u_blur_d", distance);
            SetUserInput(*blur, "u_attenuation", BlurAttenuation);
            DrawFullscreenQuad(blur, from, nullptr);
        }
        std::swap(from, to);
    }
}

bool nGPURenderer::Antialias(uint32_t source, uint32_t destination)
{
    // The & 1 keeps both indices within the two frame textures.
    if (AttachToFx(m_frameTextures[destination & 1].get()))
        DrawFullscreenQuad(GetLibraryProgram(LibrarySsaa), m_frameTextures[source & 1].get(), nullptr);
    return true;
}

// The exponent has no input to reach: it is read for the settings' sake and changes nothing.
// The radius is in output pixels, so each blur step covers radius / FxScale FX texels.
void nGPURenderer::Bloom(uint32_t texture, float strength, float threshold, float, float radius)
{
    nEGLProgram* cutoff = GetLibraryProgram(LibrarySingleTextureCutoff);
    nEGLProgram* toneMapping = GetLibraryProgram(LibraryToneMapping);
    if (strength == 0.0f || !HasInputs(cutoff, {"u_cutoff"}) || !HasInputs(toneMapping, {"u_strength"}))
        return;
    nEGLTexture* frame = m_frameTextures[texture & 1].get();
    // The cutoff pass writes the parts of the frame brighter than the threshold into
    // m_fxTextures[0], and the blur works on that.
    if (!cutoff->Bind(nullptr) || !AttachToFx(m_fxTextures[0].get()))
        return;
    SetUserInput(*cutoff, "u_cutoff", threshold);
    DrawFullscreenQuad(cutoff, frame, nullptr);
    // A scale of 0 is treated as 1. For example, a radius of 12 at scale 4 blurs by 3 FX texels.
    Blur(radius / static_cast<float>(m_fxScale ? m_fxScale : 1));
    if (!toneMapping->Bind(nullptr) || !AttachToFx(frame))
        return;
    SetUserInput(*toneMapping, "u_strength", strength);
    // One-one blending adds the blurred glow onto the frame, so bloom can only brighten it.
    SetBlendFunc(FactorOne, FactorOne);
    EnableBlending(true);
    DrawFullscreenQuad(toneMapping, m_fxTextures[0].get(), nullptr);
    EnableBlending(false);
}

bool nGPURenderer::Noise(uint32_t source, uint32_t destination, float strength, float monochromatic,
                         float lumaBias)
{
    nEGLProgram* noise = GetLibraryProgram(LibraryNoise);
    // Returns false without drawing when strength is 0, an input is missing or binding fails; the
    // caller then keeps its index.
    if (strength == 0.0f || !HasInputs(noise, {"u_strength", "u_mono", "u_bias", "u_random"}) ||
        !AttachToFx(m_frameTextures[destination & 1].get()) || !noise->Bind(nullptr))
        return false;
    SetUserInput(*noise, "u_strength", strength);
    SetUserInput(*noise, "u_mono", monochromatic);
    SetUserInput(*noise, "u_bias", lumaBias);
    // Two fresh values on every call, so the grain changes from frame to frame.
    const float random[2] = {RandomFloat(1.0f), RandomFloat(1.0f)};
    SetUserInput(*noise, "u_random", random, 2);
    DrawFullscreenQuad(noise, m_frameTextures[source & 1].get(), nullptr);
    return true;
}
