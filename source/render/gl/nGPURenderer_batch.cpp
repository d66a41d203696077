/*
 * Draws lists of render primitives and fullscreen quads through GL programs and keeps depth,
 * blend, culling and multisample state in step with each pass and material. DrawPrimitives clears
 * the batch cache in m_batch, walks the list and sends each object or terrain page to DrawBatch.
 * DrawBatch compares its program, display list, material, item, patch and opacity with the cached
 * ones and re-sends only the inputs that depend on what changed, then records the new values.
 * ResetBatchState runs before and after each list, so no list inherits another's bindings.
 * DrawFullscreenQuad binds outside the batch cache and restores depth state when it finishes.
 */
#include "render/gl/nGPURenderer.h"

#include "core/math/nMatrix4.h"
#include "geometry/nMaterial.h"
#include "render/gl/nEGLDisplayList.h"
#include "render/gl/nEGLMaterial.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nEGLVBO.h"
#include "render/gl/nGPUProgramInputs.h"
#include "render/gl/nGPUTerrainCache.h"
#include "render/gl/nShaderSemantic.h"
#include "render/nRenderItem.h"
#include "render/nTerrainPatch.h"

namespace
{
// Factors, depth functions and faces of the back end's tables.
constexpr uint32_t FactorOne = 1;
constexpr uint32_t FactorSourceAlpha = 2;
constexpr uint32_t FactorOneMinusSourceAlpha = 3;
constexpr uint32_t DepthAlways = 0;
constexpr uint32_t DepthLess = 1;
constexpr uint32_t PrimitiveTriangles = 1;
constexpr uint32_t PolygonFill = 0;
constexpr uint32_t PolygonLines = 1;

bool IsTransparentPass(const nGPUPass& pass)
{
    return pass.blendClass == nGPUPass::BlendTransparent;
}

// The factors a transparent pass draws with when the material asks for nothing else.
void PassBlendFactors(nGPURenderer& renderer, const nGPUPass& pass)
{
    // A base pass blends over what lies behind it, and a later lighting pass adds its light scaled
    // by alpha; these are the same factors ApplyPassState sets for a transparent pass, so
    // restoring to them undoes any material override.
    if (pass.lighting == nGPUPass::Base)
        renderer.SetBlendFunc(FactorSourceAlpha, FactorOneMinusSourceAlpha);
    else
        renderer.SetBlendFunc(FactorSourceAlpha, FactorOne);
}

nMaterial* MaterialOf(const nEGLDisplayList& displayList)
{
    // The display list's user word holds the material pointer.
    return reinterpret_cast<nMaterial*>(displayList.GetUserWord());
}
} // namespace

// A base opaque pass only turns on depth testing; every other pass turns on blending, and a
// transparent one also stops depth writes.
void nGPURenderer::ApplyPassState(const nGPUPass& pass)
{
    const bool transparent = IsTransparentPass(pass);
    if (pass.lighting == nGPUPass::Base)
    {
        if (!transparent)
        {
            EnableDepthTest(true);
            return;
        }
        // A transparent base surface is still depth tested but not written, so it does not hide
        // what draws after it.
        EnableDepthWrite(false);
        EnableBlending(true);
        SetBlendFunc(FactorSourceAlpha, FactorOneMinusSourceAlpha);
        return;
    }
    if (transparent)
        EnableDepthWrite(false);
    EnableBlending(true);
    if (transparent)
        SetBlendFunc(FactorSourceAlpha, FactorOne);
    else
        SetBlendFunc(FactorOne, FactorOne);
}

void nGPURenderer::ApplyMaterialState(const nMaterial& material, const nGPUPass& pass, bool forceBlend)
{
    // Culling and multisample changes apply to any pass; blend factors change only on transparent
    // passes and are restored by RestoreMaterialState.
    if (material.renderFlags & MaterialDoubleSided)
        EnableFaceCulling(false);
    if ((material.renderFlags & MaterialAlphaTest) && m_alphaToCoverage)
        EnableMultisample(true);
    if (!IsTransparentPass(pass))
        return;
    // For example, a material with no blend op on an item at opacity 0.5 gets forceBlend true and
    // so draws with alpha blending; at opacity 1 it keeps the pass factors.
    const uint32_t blend =
        material.blendOp == MaterialBlendNone && forceBlend ? MaterialBlendAlpha : material.blendOp;
    if (blend == MaterialBlendAlpha)
        SetBlendFunc(FactorSourceAlpha,
                     pass.lighting == nGPUPass::Base ? FactorOneMinusSourceAlpha : FactorOne);
    else if (blend == MaterialBlendAdditive)
        SetBlendFunc(FactorOne, FactorOne);
}

// Reverses ApplyMaterialState for the same material and pass.
void nGPURenderer::RestoreMaterialState(const nMaterial& material, const nGPUPass& pass)
{
    if (material.renderFlags & MaterialDoubleSided)
        EnableFaceCulling(true);
    if ((material.renderFlags & MaterialAlphaTest) && m_alphaToCoverage)
        EnableMultisample(false);
    if (IsTransparentPass(pass))
        PassBlendFactors(*this, pass);
}

// Leaves nothing bound that a later draw could inherit: the program's attribute arrays, the
// list's buffers and the material's state.
void nGPURenderer::ResetBatchState()
{
    // Uses m_batchPass, the pass the cached material was applied under, not the pass about to
    // start.
    if (m_batch.material && m_batch.material->GetMaterial())
        RestoreMaterialState(*m_batch.material->GetMaterial(), m_batchPass);
    if (m_batch.program)
        m_batch.program->Unbind();
    if (m_batch.displayList)
    {
        if (nEGLVBO* buffer = m_batch.displayList->GetVertexBuffer())
            buffer->Unbind();
        if (nEGLVBO* buffer = m_batch.displayList->GetIndexBuffer())
            buffer->Unbind();
    }
    // A default cache makes the next DrawBatch see every field as changed and bind everything
    // afresh.
    m_batch = BatchCache();
}

void nGPURenderer::DrawPrimitiveList(const nGPURenderPrimitiveList& list, const nGPUPass& pass)
{
    // Ages the cache once per list, before any page of this list is acquired.
    if (m_terrainCache)
        m_terrainCache->Age();
    DrawPrimitives(list, pass);
}

void nGPURenderer::DrawPrimitives(const nGPURenderPrimitiveList& list, const nGPUPass& pass)
{
    ResetBatchState();
    // Must follow the reset, so the old batch is restored under the pass it was drawn with.
    m_batchPass = pass;
    for (uint32_t index = 0; index < list.GetCount(); ++index)
    {
        const nGPURenderPrimitive& primitive = *list.At(index);
        if (!primitive.item)
            continue;
        // Refreshes the item's matrices before its world and inverse matrices are read below.
        primitive.item->UpdateRenderMatrices();
        if (primitive.kind == nRenderablePrimitive::KindObject && primitive.displayList)
        {
            SetModelMatrix(primitive.item->GetRenderWorldMatrix(), &primitive.item->GetRenderInverseMatrix());
            DrawBatch(primitive.displayList, primitive.item, nullptr, pass);
        }
        else if (primitive.kind == nRenderablePrimitive::KindTerrainNode && primitive.patch && m_terrainCache)
        {
            // A patch with no page is skipped for this list.
            nEGLDisplayList* page = m_terrainCache->Acquire(*primitive.patch);
            if (!page)
                continue;
            nMatrix4 placement;
            primitive.patch->GetPatchPlacement(placement);
            // The page draws at the item's world matrix times the patch's placement; no inverse is
            // supplied for it.
            SetModelMatrix(primitive.item->GetRenderWorldMatrix().Multiply(placement), nullptr);
            DrawBatch(page, primitive.item, primitive.patch, pass);
        }
    }
    // Leaves no program, buffer or material state bound past the list.
    ResetBatchState();
    ++m_statistics.queuePasses;
}

// The patches of one terrain share its item but each has its own placement, so a patch that
// differs from the last one sends the model matrix as a new item would.
void nGPURenderer::DrawBatch(nEGLDisplayList* displayList, nRenderItem* item, const nTerrainPatch* patch,
                             const nGPUPass& pass)
{
    // A program is only found when the list, material and GPU material all exist, so past the
    // check below they can be dereferenced.
    nMaterial* material = displayList ? MaterialOf(*displayList) : nullptr;
    auto* gpuMaterial = material ? static_cast<nEGLMaterial*>(material->renderData.Get()) : nullptr;
    nEGLProgram* program =
        gpuMaterial ? gpuMaterial->UseProgram(pass.programIndex, displayList->IsSkinned()) : nullptr;
    if (!program || !item)
        return;
    const bool programChanged = program != m_batch.program;
    const bool listChanged = displayList != m_batch.displayList;
    const bool materialChanged = gpuMaterial != m_batch.material;
    const bool itemChanged = item != m_batch.item || patch != m_batch.patch;
    const float opacity = item->GetRenderOpacity();
    if (programChanged)
    {
        // An unlinked pass draws nothing; the next batch binds afresh.
        if (!program->Bind(m_batch.program))
        {
            m_batch.program = nullptr;
            return;
        }
        nGPUProgramInputs::BindConstantInputs(*program);
        ++m_counters.programChanges;
    }
    if (listChanged)
    {
        // Only the old list's vertex buffer is unbound; then the new list's index and vertex
        // buffers are bound.
        if (m_batch.displayList)
        {
            if (nEGLVBO* buffer = m_batch.displayList->GetVertexBuffer())
                buffer->Unbind();
        }
        if (nEGLVBO* buffer = displayList->GetIndexBuffer())
            buffer->Bind();
        if (nEGLVBO* buffer = displayList->GetVertexBuffer())
            buffer->Bind();
        ++m_counters.listChanges;
    }
    if (materialChanged)
    {
        // Undoes the old material's culling, multisample and blend changes before the new material
        // applies its own.
        if (m_batch.material && m_batch.material->GetMaterial())
            RestoreMaterialState(*m_batch.material->GetMaterial(), pass);
        ApplyMaterialState(*material, pass, opacity < 1.0f);
        ++m_counters.materialChanges;
    }
    if (programChanged)
    {
        nGPUProgramInputs::SetFrameInputs(*program, *this);
        if (pass.light)
            nGPUProgramInputs::SetLightInputs(*program, *this, *pass.light);
    }
    // The program gets the material's opacity times the item's, e.g. 0.5 × 0.8 = 0.4.
    if (programChanged || materialChanged || opacity != m_batch.opacity)
        nGPUProgramInputs::SetOpacityInput(*program, material->opacity * opacity);
    if (programChanged || materialChanged)
    {
        nGPUProgramInputs::SetMaterialInputs(*program, *gpuMaterial);
        nGPUProgramInputs::BindTextureInputs(*program);
    }
    if (programChanged || listChanged)
        nGPUProgramInputs::BindVertexInputs(*program, *displayList);
    // The matrices use the model matrix the caller set through SetModelMatrix before this call.
    if (programChanged || itemChanged)
    {
        nGPUProgramInputs::SetMatrixInputs(*program, m_projection, m_view, m_inverseView, m_model,
                                           m_inverseModel);
        ++m_counters.itemChanges;
    }
    // Bone inputs depend on both the list's skinning and the item's pose, so either change resends
    // them.
    if (programChanged || listChanged || itemChanged)
        nGPUProgramInputs::SetBoneInputs(*program, *displayList, *item);
    // Recorded only after a successful bind, so the next call compares against what is actually
    // bound.
    m_batch.lighting = pass.lighting;
    m_batch.programIndex = pass.programIndex;
    m_batch.displayList = displayList;
    m_batch.material = gpuMaterial;
    m_batch.program = program;
    m_batch.item = item;
    m_batch.patch = patch;
    m_batch.opacity = opacity;
    // Wireframe applies to this draw alone; fill mode returns straight after.
    if (m_wireframe)
        SetPolygonMode(PolygonLines);
    displayList->Draw();
    if (m_wireframe)
        SetPolygonMode(PolygonFill);
    ++m_statistics.listsDrawn;
    // Counts three indices per triangle: 300 indices add 100.
    m_statistics.trianglesDrawn += displayList->GetIndexCount() / 3;
}

// The quad covers the viewport, so it reads the frame's textures where the viewport lies in them:
// the whole output spans 0 to the window's share of it, and the viewport its own part of that.
void nGPURenderer::ViewportTextureSpan(float (&u)[2], float (&v)[2]) const
{
    uint32_t windowWidth = 1;
    uint32_t windowHeight = 1;
    GetWindowSize(windowWidth, windowHeight);
    int32_t x = 0, y = 0, width = 0, height = 0;
    GetSampledViewport(x, y, width, height);
    // With the window 800 wide and the output 1024, a viewport at x 0 and width 1024 gives u from
    // 0 to 800 / 1024 = 0.78125.
    const float perPixelU = float(windowWidth) / float(m_outputWidth) / float(m_outputWidth);
    const float perPixelV = float(windowHeight) / float(m_outputHeight) / float(m_outputHeight);
    u[0] = float(x) * perPixelU;
    u[1] = float(x + width) * perPixelU;
    v[0] = float(y) * perPixelV;
    v[1] = float(y + height) * perPixelV;
}

// A pass that writes an FX texture puts the viewport's corner at corner / FxScale, dropping the
// remainder, so its texel k holds the output pixels from corner + k FxScale on. A pass that reads
// one takes its corner where that texel lies: otherwise each pass would move the picture by the
// remainder (Bloom's blur four times over), and the glow would stand off its source.
void nGPURenderer::GetSampledViewport(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const
{
    GetViewport(x, y, width, height);
    // Without FX sampling or with a scale below 2, the viewport is used unchanged.
    if (!m_samplingFx || m_fxScale < 2)
        return;
    const int32_t scale = int32_t(m_fxScale);
    // Integer division drops the remainder: with scale 4, x 10 becomes 8; width and height stay as
    // they are.
    x = x / scale * scale;
    y = y / scale * scale;
}

void nGPURenderer::DrawFullscreenQuad(nEGLProgram* program, nEGLTexture* texture, nLightSource* light)
{
    if (!program)
        return;
    // Set only while this quad draws, so GetSampledViewport snaps the corner just for reads of the
    // FX textures.
    m_samplingFx = texture && (texture == m_fxTextures[0].get() || texture == m_fxTextures[1].get());
    SetDepthFunc(DepthAlways);
    EnableDepthWrite(false);
    // Clears buffer bindings before the attribute arrays below are given as pointers into these
    // local arrays.
    ReleaseBufferBindings();
    if (program->Bind(nullptr))
    {
        float u[2];
        float v[2];
        ViewportTextureSpan(u, v);
        // Two triangles spanning -1 to 1 on both axes cover the viewport; no index buffer is used.
        const float positions[6][3] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0},
                                       {-1, -1, 0}, {1, 1, 0},  {-1, 1, 0}};
        const float uvs[6][2] = {{u[0], v[0]}, {u[1], v[0]}, {u[1], v[1]},
                                 {u[0], v[0]}, {u[1], v[1]}, {u[0], v[1]}};
        for (nGPUProgramInput& input : program->GetInputs())
        {
            if (input.kind != nGPUProgramInput::Attribute || !input.location)
                continue;
            if (input.semantic == SemanticPosition)
                program->SetVertexAttribute(input.location.get(), 3, 4, false, 0, positions);
            else if (input.semantic == SemanticUV0)
                program->SetVertexAttribute(input.location.get(), 2, 4, false, 0, uvs);
        }
        // The texture goes to the program's native texture input, if it has one, before texture
        // inputs are bound.
        if (texture)
            if (nGPUProgramInput* input = program->FindInput(SemanticNativeTexture))
                input->nativeTexture = texture;
        nGPUProgramInputs::BindConstantInputs(*program);
        nGPUProgramInputs::BindTextureInputs(*program);
        // Light inputs are sent only when there is both a light and a view item.
        if (light && GetViewItem())
            nGPUProgramInputs::SetLightInputs(*program, *this, *light);
        // Every matrix input is identity, since the positions already span the viewport.
        const nMatrix4 identity;
        nGPUProgramInputs::SetMatrixInputs(*program, identity, identity, identity, identity, identity);
        nGPUProgramInputs::SetFrameInputs(*program, *this);
        DrawPrimitives(PrimitiveTriangles, 6, NoIndices, nullptr);
        program->Unbind();
    }
    // Runs whether or not the bind succeeded, returning to depth writes and the less-than test.
    m_samplingFx = false;
    EnableDepthWrite(true);
    SetDepthFunc(DepthLess);
}
