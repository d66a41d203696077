/*
 * Draws the particles of every emitter entry in a list as camera-facing billboards. For each
 * emitter with a material and a nonzero capacity, four scratch arrays kept on the renderer grow to
 * that capacity. The source copies its particles into them, farthest first from the eye along the
 * view direction. Each colour is then tinted by the material, and the batch is drawn with a
 * world-space model matrix. A resize that fails ends the whole call, so later entries are not
 * drawn.
 */
#include "render/gl/nGPURenderer.h"

#include "geometry/nMaterial.h"
#include "render/nParticleSource.h"
#include "render/nRenderablePrimitive.h"

namespace
{
// Picks the first stage in order that is active and has a texture; returns null when no stage
// qualifies.
nTexture* FirstStageTexture(const nMaterial& material)
{
    for (const nTextureStage& stage : material.stages)
        if (stage.active && stage.texture)
            return stage.texture.Get();
    return nullptr;
}
} // namespace

void nGPURenderer::DrawParticles(const nAutoList<nRenderablePrimitive*>& entries)
{
    const nVector eye = m_inverseView.GetTranslation();
    // The inverse view's third column, normalized, is the direction along which the source orders
    // its particles.
    const nVector direction = m_inverseView.GetColumn(2, false).Normalized();
    nAutoArray<nVector>& positions = m_particlePositions;
    nAutoArray<nVector>& colours = m_particleColours;
    nAutoArray<float>& sizes = m_particleSizes;
    nAutoArray<float>& angles = m_particleAngles;
    for (auto* node = entries.GetHead(); node; node = node->next)
    {
        const nRenderablePrimitive& entry = *node->value;
        if (entry.kind != nRenderablePrimitive::KindEmitter || !entry.payload)
            continue;
        auto* source = static_cast<nParticleSource*>(entry.payload);
        const nMaterial* material = source->GetParticleMaterial();
        const uint32_t capacity = source->GetParticleCapacity();
        if (!material || capacity == 0)
            continue;
        // The arrays only ever grow, so a smaller emitter after a larger one reuses them. The
        // count of the positions array stands for all four, since they are resized together.
        if (positions.GetCount() < capacity &&
            (!positions.ResizeForOverwrite(capacity) || !colours.ResizeForOverwrite(capacity) ||
             !sizes.ResizeForOverwrite(capacity) || !angles.ResizeForOverwrite(capacity)))
            return;
        const uint32_t count = source->CopyParticlesFarthestFirst(
            eye, direction, positions.GetData(), colours.GetData(), sizes.GetData(), angles.GetData(), capacity);
        // The model's curves tint the material's own colour and opacity.
        const nColor& tint = material->diffuse;
        // For example, a diffuse alpha of 0.5 and a material opacity of 0.8 give 0.4, so a
        // particle of alpha 1 is drawn at 0.4.
        const float opacity = tint.a * material->opacity;
        for (uint32_t particle = 0; particle < count; ++particle)
        {
            nVector& colour = *colours.At(particle);
            colour = nVector(colour.x * tint.r, colour.y * tint.g, colour.z * tint.b, colour.w * opacity);
        }
        // Particles live in world space.
        SetModelMatrix(nMatrix4(), nullptr);
        DrawTurnedBillboards(count, positions.GetData(), colours.GetData(), sizes.GetData(), angles.GetData(),
                             FirstStageTexture(*material), 1.0f, int32_t(material->blendOp), material->renderFlags);
    }
}
