/*
 * Draws lines, triangles and camera-facing billboards straight from caller arrays with the
 * renderer's built-in library programs. Each draw first sets blending, depth and culling from its
 * blend mode and material flags in SetupImmediateState. It then binds its inputs through
 * nGPUImmediateInputs::Begin and draws in chunks bounded by nGPUImmediateBuffers. Afterwards it
 * unbinds the program, and RestoreImmediateState turns culling, depth test and depth write back on
 * and, unless the mode was opaque, switches blending off. Triangles reuse one index sequence for
 * every chunk. Billboards expand each point into four corners in the m_immediate scratch arrays,
 * which each chunk rewrites.
 */
#include "render/gl/nGPURenderer.h"

#include "core/math/nMatrix4.h"
#include "core/math/nVector.h"
#include "geometry/nMaterialRenderFlags.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nGPUImmediateInputs.h"
#include "render/gl/nShaderSemantic.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace nGPUImmediateInputs;

// Positions and colours are both read with the stride of a whole nVector, so each element supplies
// its first three floats as a position or all four as a colour.
constexpr uint32_t VectorStride = sizeof(nVector);
constexpr uint32_t UVStride = 2 * sizeof(float);
// Lines are drawn without indices; the same bound keeps every count within what GL takes.
constexpr uint32_t MaxChunkLines = nGPUImmediateBuffers::MaxChunkVertices / 2;

// One UV pair per corner, in the order DrawTurnedBillboards builds the corners: the two corners
// below the centre sample v = 1 and the two above sample v = 0.
const float QuadCornerUVs[4][2] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
} // namespace

void nGPURenderer::SetupImmediateState(int32_t blendMode, uint32_t renderFlags)
{
    // Only these two modes turn blending on; both use source alpha and differ only in the
    // destination factor. Any other mode leaves blending as it was.
    if (blendMode == BlendAlpha || blendMode == BlendAdditive)
    {
        EnableBlending(true);
        SetBlendFunc(BlendSourceAlpha, blendMode == BlendAlpha ? BlendOneMinusSourceAlpha : BlendOne);
    }
    // Each flag switches its state off when set, so zero flags draw with depth write, depth test
    // and face culling all on.
    EnableDepthWrite((renderFlags & MaterialNoZWrite) == 0);
    EnableDepthTest((renderFlags & MaterialNoZTest) == 0);
    EnableFaceCulling((renderFlags & MaterialDoubleSided) == 0);
}

void nGPURenderer::RestoreImmediateState(int32_t blendMode)
{
    // Blending is left alone for opaque draws because SetupImmediateState never turned it on for
    // them.
    EnableFaceCulling(true);
    EnableDepthTest(true);
    EnableDepthWrite(true);
    if (blendMode == BlendOpaque)
        return;
    EnableBlending(false);
    SetBlendFunc(BlendSourceAlpha, BlendOneMinusSourceAlpha);
}

void nGPURenderer::DrawLines(uint32_t count, const nVector* vertices, const nVector* colours,
                             int32_t blendMode, uint32_t renderFlags)
{
    // The program is picked before the checks, so a missing program also returns before any state
    // is touched.
    nEGLProgram* program = GetLibraryProgram(colours ? LibrarySimpleColor : LibrarySimple);
    if (count == 0 || !vertices || !program)
        return;
    SetupImmediateState(blendMode, renderFlags);
    if (nGPUImmediateInputs::Begin(*this, *program, false))
    {
        // Each line takes two vertices, so a chunk's arrays are bound at vertex 2 * first; for
        // example, the second chunk starts at vertex 2 * MaxChunkLines.
        for (uint32_t first = 0; first < count; first += MaxChunkLines)
        {
            const uint32_t lines = std::min(count - first, MaxChunkLines);
            nGPUImmediateInputs::BindArray(*program, SemanticPosition, 3, VectorStride, vertices + 2 * first);
            if (colours)
                nGPUImmediateInputs::BindArray(*program, SemanticVertexColor, 4, VectorStride,
                                               colours + 2 * first);
            DrawPrimitives(PrimitiveLines, 2 * lines, NoIndices, nullptr);
        }
        program->Unbind();
    }
    RestoreImmediateState(blendMode);
}

void nGPURenderer::DrawTriangles(uint32_t count, const nVector* vertices, const nVector* colours,
                                 const float* uvs, nTexture* texture, int32_t blendMode, uint32_t renderFlags)
{
    // Something must give the colour: without per-vertex colours, only a texture can.
    if (count == 0 || !vertices || (!colours && !texture))
        return;
    const uint32_t slot =
        texture ? (colours ? LibrarySingleTextureColor : LibrarySingleTexture) : LibrarySingleColor;
    nEGLProgram* program = GetLibraryProgram(slot);
    if (!program)
        return;
    // One sequence sized for the largest chunk serves every chunk, because each chunk rebinds its
    // arrays at its own first vertex and the same indices then address it.
    const uint16_t* indices =
        m_immediate.GetSequence(3 * std::min(count, nGPUImmediateBuffers::MaxChunkTriangles));
    if (!indices)
        return;
    SetupImmediateState(blendMode, renderFlags);
    if (nGPUImmediateInputs::Begin(*this, *program, false))
    {
        nGPUImmediateInputs::BindTexture(*program, texture);
        for (uint32_t first = 0; first < count; first += nGPUImmediateBuffers::MaxChunkTriangles)
        {
            const uint32_t triangles = std::min(count - first, nGPUImmediateBuffers::MaxChunkTriangles);
            const uint32_t vertex = 3 * first;
            nGPUImmediateInputs::BindArray(*program, SemanticPosition, 3, VectorStride, vertices + vertex);
            if (colours)
                nGPUImmediateInputs::BindArray(*program, SemanticVertexColor, 4, VectorStride,
                                               colours + vertex);
            if (uvs)
                nGPUImmediateInputs::BindArray(*program, SemanticUV0, 2, UVStride, uvs + 2 * size_t(vertex));
            DrawPrimitives(PrimitiveTriangles, 3 * triangles, IndexUnsignedShort, indices);
        }
        program->Unbind();
    }
    RestoreImmediateState(blendMode);
    m_statistics.trianglesDrawn += count;
}

void nGPURenderer::DrawBillboards(uint32_t count, const nVector* positions, const nVector* colours,
                                  const float* sizes, nTexture* texture, float scale, int32_t blendMode,
                                  uint32_t renderFlags)
{
    DrawTurnedBillboards(count, positions, colours, sizes, nullptr, texture, scale, blendMode, renderFlags);
}

void nGPURenderer::DrawTurnedBillboards(uint32_t count, const nVector* positions, const nVector* colours,
                                        const float* sizes, const float* angles, nTexture* texture, float scale,
                                        int32_t blendMode, uint32_t renderFlags)
{
    if (count == 0 || !positions)
        return;
    // Without a texture the simple colour program is used, and quads without caller colours are
    // drawn white.
    const uint32_t slot =
        texture ? (colours ? LibrarySingleTextureColor : LibrarySingleTexture) : LibrarySimpleColor;
    nEGLProgram* program = GetLibraryProgram(slot);
    if (!program)
        return;
    // The scratch arrays and quad indices are sized for one chunk. The arrays are bound once,
    // outside the loop, because each chunk refills that same storage before it draws.
    const uint32_t chunk = std::min(count, nGPUImmediateBuffers::MaxChunkQuads);
    const uint16_t* indices = m_immediate.GetQuadIndices(chunk);
    if (!indices || !m_immediate.ReserveQuads(chunk))
        return;
    // Columns 0 and 1 of the view matrix are taken as the camera's right and up axes, so each quad
    // is built facing the camera.
    const nVector viewRight = GetViewMatrix().GetColumn(0, false);
    const nVector viewUp = GetViewMatrix().GetColumn(1, false);
    static const nVector White(1.0f, 1.0f, 1.0f, 1.0f);

    SetupImmediateState(blendMode, renderFlags);
    if (nGPUImmediateInputs::Begin(*this, *program, false))
    {
        nGPUImmediateInputs::BindTexture(*program, texture);
        nGPUImmediateInputs::BindArray(*program, SemanticPosition, 3, 0, m_immediate.GetPositions());
        nGPUImmediateInputs::BindArray(*program, SemanticUV0, 2, 0, m_immediate.GetUVs());
        nGPUImmediateInputs::BindArray(*program, SemanticVertexColor, 4, 0, m_immediate.GetColours());
        for (uint32_t first = 0; first < count; first += chunk)
        {
            const uint32_t quads = std::min(count - first, chunk);
            float* position = m_immediate.GetPositions();
            float* uv = m_immediate.GetUVs();
            float* colour = m_immediate.GetColours();
            for (uint32_t quad = first; quad < first + quads; ++quad)
            {
                const float extent = (sizes ? sizes[quad] : 1.0f) * scale;
                const nVector& quadColour = colours ? colours[quad] : White;
                const float angle = angles ? angles[quad] : 0.0f;
                // A zero angle skips the trigonometry and keeps the axes unturned.
                const float cosine = angle == 0.0f ? 1.0f : std::cos(angle);
                const float sine = angle == 0.0f ? 0.0f : std::sin(angle);
                // Both axes are turned by the angle within the camera plane; for example, an angle
                // of π/2 gives right = viewUp and up = -viewRight.
                const nVector right = viewRight * cosine + viewUp * sine;
                const nVector up = viewUp * cosine - viewRight * sine;
                // The corners follow the QuadCornerUVs order, and each is scaled by extent, so a
                // quad spans 2 * extent along each axis: size 1 with scale 0.5 gives a quad one
                // unit wide.
                const nVector corners[4] = {-right - up, right - up, right + up, up - right};
                for (uint32_t corner = 0; corner < 4; ++corner)
                {
                    const nVector at = positions[quad] + corners[corner] * extent;
                    *position++ = at.x;
                    *position++ = at.y;
                    *position++ = at.z;
                    *uv++ = QuadCornerUVs[corner][0];
                    *uv++ = QuadCornerUVs[corner][1];
                    *colour++ = quadColour.x;
                    *colour++ = quadColour.y;
                    *colour++ = quadColour.z;
                    *colour++ = quadColour.w;
                }
            }
            // Six indices per quad, for the two triangles over its four corners.
            DrawPrimitives(PrimitiveTriangles, 6 * quads, IndexUnsignedShort, indices);
        }
        program->Unbind();
    }
    RestoreImmediateState(blendMode);
}
