/*
 * Evaluates a material's shader-block graph at one ray hit, on the CPU, for the raytracer's
 * shading. EvaluateShaderBlock walks the graph depth first: it evaluates up to four inputs of a
 * block into local Values, then combines them by the block's kind into a vector, scalar, 3x3 or
 * 4x4 matrix, or texture reference. Geometry blocks read the hit's geometry, object and material.
 * The clock block reads m_frameTime, which Trace sets before a frame starts. The
 * anonymous-namespace helpers do the component-wise arithmetic and the matrix-times-vector
 * products that the arithmetic blocks share. A false result from any input is passed straight up,
 * so one failure anywhere fails the whole evaluation.
 */
#include "raytracer/nRaytracer.h"

#include "geometry/nGeometry.h"
#include "geometry/nMaterial.h"
#include "geometry/nTexture.h"
#include "raytracer/nRaytracerInterpolation.h"
#include "raytracer/nRaytracerShaderValue.h"
#include "render/shader/nComponentShaderBlocks.h"
#include "render/shader/nGeometryShaderBlocks.h"
#include "render/shader/nResourceShaderBlocks.h"
#include "render/shader/nShaderBlock.h"
#include "render/shader/nValueShaderBlocks.h"

#include <algorithm>
#include <cmath>

namespace
{
using Value = nRaytracerShaderValue;

// Only the first four inputs of a block are evaluated; the Build block indexes its inputs by
// output component, so it needs all four.
constexpr uint32_t MaxInputs = 4;

// A zero-length vector comes back unchanged instead of being divided by zero; (3, 0, 4) gives
// (0.6, 0, 0.8).
nVector Normalise(const nVector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? nVector(v.x / length, v.y / length, v.z / length) : v;
}

void SetColor(Value& out, const nColor& color)
{
    out.SetVector(color.r, color.g, color.b, color.a);
}

void SetMatrix3(Value& out, const nMatrix3& matrix)
{
    out.SetMatrix3(matrix);
}

void SetMatrix4(Value& out, const nMatrix4& matrix)
{
    out.SetMatrix4(matrix);
}

// x, y and z of a and b combined, w = 1.
template <typename Combine> void Componentwise(Value& out, const Value& a, const Value& b, Combine combine)
{
    out.SetVector(combine(a.vector[0], b.vector[0]), combine(a.vector[1], b.vector[1]),
                  combine(a.vector[2], b.vector[2]), 1.0f);
}

// m holds nine floats row by row, and each output component is one row dotted with v, so an
// identity m returns v with w set to 1.
void TransformByMatrix3(Value& out, const float* m, const float* v)
{
    out.SetVector(m[0] * v[0] + m[1] * v[1] + m[2] * v[2], m[3] * v[0] + m[4] * v[1] + m[5] * v[2],
                  m[6] * v[0] + m[7] * v[1] + m[8] * v[2], 1.0f);
}

// The vector's own w takes part.
void TransformByMatrix4(Value& out, const float* m, const float* v)
{
    float r[4];
    // m is read row-major, so a point with w = 1 picks up the translation held in m[3], m[7] and
    // m[11], and a direction with w = 0 does not; the model-view block writes its translation into
    // those same slots.
    for (int row = 0; row < 4; ++row)
        r[row] = m[row * 4] * v[0] + m[row * 4 + 1] * v[1] + m[row * 4 + 2] * v[2] + m[row * 4 + 3] * v[3];
    out.SetVector(r[0], r[1], r[2], r[3]);
}

// Dispatches on the pair of kinds. Two vectors multiply component by component, and two matrices
// of the same size give their product. A vector paired with a matrix, on either side, is always
// transformed as matrix times vector, so the operand order does not matter there. Any other pair
// leaves out as Reset left it.
void Multiply(Value& out, const Value& a, const Value& b)
{
    const bool aVector = a.kind == Value::KindVector;
    const bool bVector = b.kind == Value::KindVector;
    if (aVector && bVector)
        Componentwise(out, a, b, [](float x, float y) { return x * y; });
    else if (a.kind == Value::KindMatrix3 && b.kind == Value::KindMatrix3)
        SetMatrix3(out, a.GetMatrix3().Multiply(b.GetMatrix3()));
    else if (a.kind == Value::KindMatrix4 && b.kind == Value::KindMatrix4)
        SetMatrix4(out, a.GetMatrix4().Multiply(b.GetMatrix4()));
    else if (aVector && b.kind == Value::KindMatrix3)
        TransformByMatrix3(out, b.matrix, a.vector);
    else if (bVector && a.kind == Value::KindMatrix3)
        TransformByMatrix3(out, a.matrix, b.vector);
    else if (aVector && b.kind == Value::KindMatrix4)
        TransformByMatrix4(out, b.matrix, a.vector);
    else if (bVector && a.kind == Value::KindMatrix4)
        TransformByMatrix4(out, a.matrix, b.vector);
}

// The rotation that looks along the ray, undone.
nMatrix3 ViewRotation(const nVector& direction)
{
    // For a pure rotation the transpose is the inverse, so this maps world directions into the
    // frame that looks along the ray.
    return nMatrix3::FromDirection(direction).Transpose();
}
} // namespace

// The result is false only for a null block or a chain deeper than MaxShaderDepth; a root at depth
// 0 fails once a chain reaches its 65th block. Any kind that yields nothing still answers true,
// with out reset. A block reached through two parents is evaluated once per parent.
bool nRaytracer::EvaluateShaderBlock(const nRaytracerHit& hit, const nShaderBlock* block, Value& out,
                                     uint32_t depth) const
{
    // Reset comes first, so even the failing return leaves out in a defined state.
    out.Reset();
    // Maps are acyclic when built through SetInput; the bound keeps any other from recursing without end.
    if (!block || depth >= MaxShaderDepth)
        return false;
    Value inputs[MaxInputs];
    // Blocks that declare more than four inputs have the rest ignored rather than overrunning
    // inputs.
    const uint32_t inputCount = std::min(block->GetInputCount(), MaxInputs);
    // An empty input slot is skipped and keeps its default-constructed Value, which the block then
    // reads like any other input.
    for (uint32_t i = 0; i < inputCount; ++i)
        if (const nShaderBlock* input = block->GetInput(i))
            if (!EvaluateShaderBlock(hit, input, inputs[i], depth + 1))
                return false;
    // Blocks with fewer than three inputs still read these aliases, getting the default values of
    // the unused slots.
    const Value& a = inputs[0];
    const Value& b = inputs[1];
    const Value& c = inputs[2];
    const nGeometry* geometry = hit.geometry;
    const nRaytracerObject* object = hit.object;
    const nMaterial* material = hit.material;
    switch (block->GetKind())
    {
    case ShaderBlockGeometryVertex:
        if (object)
        {
            // The world-space hit position is carried into object space by the object's inverse
            // transform; without an object, out stays reset.
            const nVector local = hit.position.MulMatrix4(object->inverse);
            out.SetVector(local.x, local.y, local.z, 1.0f);
        }
        break;
    case ShaderBlockGeometryNormal:
    {
        nVector normal;
        // If InterpolateVector reports no normal, out stays reset instead of being given a guessed
        // value.
        if (geometry && InterpolateVector(hit, geometry->vertexNormals, normal))
            out.SetVector(normal.x, normal.y, normal.z, 1.0f);
        break;
    }
    case ShaderBlockGeometryUV:
    {
        const uint32_t set = static_cast<const nGeometryUVShaderBlock*>(block)->uvSet;
        float u = 0.0f;
        float v = 0.0f;
        // The UV set index is checked against nUVMapCount before indexing uvSets; unlike most
        // vector blocks, this one leaves w at 0.
        if (geometry && set < nUVMapCount && InterpolateUV(hit, geometry->uvSets[set], u, v))
            out.SetVector(u, v, 0.0f, 0.0f);
        break;
    }
    case ShaderBlockGeometryVertexColor:
    {
        nColor colour;
        if (geometry && InterpolateColor(hit, geometry->colors, colour))
            out.SetVector(colour.r, colour.g, colour.b, 1.0f);
        break;
    }
    case ShaderBlockGeometryTangentFrame:
    {
        if (!geometry)
            break;
        nVector normal;
        if (!InterpolateVector(hit, geometry->vertexNormals, normal))
        {
            // The geometric normal taken back to object space.
            const nMatrix4& w = object ? object->world : nMatrix4();
            const nVector& n = hit.normal;
            // Uses the transpose of the upper 3x3 of world (elements 0, 4 and 8 form its first
            // column), which undoes a pure rotation.
            normal = nVector(w.m[0] * n.x + w.m[4] * n.y + w.m[8] * n.z,
                             w.m[1] * n.x + w.m[5] * n.y + w.m[9] * n.z,
                             w.m[2] * n.x + w.m[6] * n.y + w.m[10] * n.z);
        }
        // Both the interpolated and the fallback normal can be off unit length, and the tangent
        // frame is built around this normal.
        normal = Normalise(normal);
        nVector tangent;
        nVector bitangent;
        HitTangentFrame(hit, geometry->tangentFrames, normal, tangent, bitangent);
        nMatrix3 frame;
        // The columns are tangent, bitangent and normal, so the matrix carries tangent-space
        // vectors into the normal's space.
        frame.SetColumns(tangent, bitangent, normal);
        SetMatrix3(out, frame);
        break;
    }
    case ShaderBlockTexture:
        // Only a reference to the texture is produced; it means something only as the first input
        // of a sampler block.
        out.kind = Value::KindTexture;
        out.texture = static_cast<const nTextureShaderBlock*>(block)->texture.Get();
        break;
    case ShaderBlockSampler2d:
        if (a.kind == Value::KindTexture && a.texture)
        {
            // Filtered as the GPU does, so that its texels lie where the GPU frame shows them; the GPU's
            // material textures repeat whatever the block's wrap flags say, and so does this.
            float sample[4];
            a.texture->SampleColorAtTexelCentres(b.vector[0], b.vector[1], true, true, sample);
            out.SetVector(sample[0], sample[1], sample[2], sample[3]);
        }
        else
            out.SetVector(0.0f, 0.0f, 0.0f, 1.0f);
        break;
    case ShaderBlockConstant:
    {
        const float* value = static_cast<const nConstantShaderBlock*>(block)->value;
        out.SetVector(value[0], value[1], value[2], value[3]);
        break;
    }
    case ShaderBlockColor:
    {
        const float* color = static_cast<const nColorShaderBlock*>(block)->color;
        out.SetVector(color[0], color[1], color[2], color[3]);
        break;
    }
    case ShaderBlockMaterialParam:
        if (!material)
            break;
        // Colour parameters fill all four channels including alpha, and scalar parameters go
        // through SetScalar; an unknown index leaves out reset.
        switch (static_cast<const nMaterialParamShaderBlock*>(block)->paramIndex)
        {
        case nMaterialParamShaderBlock::ParamDiffuse:
            SetColor(out, material->diffuse);
            break;
        case nMaterialParamShaderBlock::ParamSpecular:
            SetColor(out, material->specular);
            break;
        case nMaterialParamShaderBlock::ParamSelfIllumination:
            SetColor(out, material->selfIllumination);
            break;
        case nMaterialParamShaderBlock::ParamAmbient:
            SetColor(out, material->ambient);
            break;
        case nMaterialParamShaderBlock::ParamGlossiness:
            out.SetScalar(material->glossiness);
            break;
        case nMaterialParamShaderBlock::ParamOpacity:
            out.SetScalar(material->opacity);
            break;
        case nMaterialParamShaderBlock::ParamReflection:
            out.SetScalar(material->reflection);
            break;
        default:
            break;
        }
        break;
    case ShaderBlockScreenUV:
        // Every hit gets the same fixed value here, whatever its place on screen.
        out.SetVector(0.5f, 0.5f, 0.5f, 1.0f);
        break;
    case ShaderBlockViewVector:
        out.SetVector(hit.direction.x, hit.direction.y, hit.direction.z, 1.0f);
        break;
    case ShaderBlockNormalViewMatrix:
        if (object)
            SetMatrix3(out, ViewRotation(hit.direction).Multiply(object->rotation));
        break;
    case ShaderBlockNormalMatrix:
        if (object)
            SetMatrix3(out, object->rotation);
        break;
    case ShaderBlockModelViewMatrix:
        if (object)
        {
            nMatrix4 view = nMatrix4::FromMatrix3(ViewRotation(hit.direction));
            // The translation slots, the ones TransformByMatrix4 reads, hold the negated ray
            // origin.
            view.m[3] = -hit.origin.x;
            view.m[7] = -hit.origin.y;
            view.m[11] = -hit.origin.z;
            SetMatrix4(out, view.Multiply(object->world));
        }
        break;
    case ShaderBlockModelMatrix:
        if (object)
            SetMatrix4(out, object->world);
        break;
    case ShaderBlockMix:
    {
        // c's x weights a and its complement weights b: k = 1 gives a, and k = 0.25 gives 0.25 a +
        // 0.75 b.
        const float k = c.vector[0];
        out.SetVector(a.vector[0] * k + b.vector[0] * (1.0f - k), a.vector[1] * k + b.vector[1] * (1.0f - k),
                      a.vector[2] * k + b.vector[2] * (1.0f - k), 1.0f);
        break;
    }
    case ShaderBlockAdd:
        Componentwise(out, a, b, [](float x, float y) { return x + y; });
        break;
    case ShaderBlockMultiply:
        Multiply(out, a, b);
        break;
    case ShaderBlockSubtract:
        Componentwise(out, a, b, [](float x, float y) { return x - y; });
        break;
    case ShaderBlockDivide:
        Componentwise(out, a, b, [](float x, float y) { return x / y; });
        break;
    case ShaderBlockDot:
        // Only x, y and z take part, so w never affects the dot product.
        out.SetScalar(a.vector[0] * b.vector[0] + a.vector[1] * b.vector[1] + a.vector[2] * b.vector[2]);
        break;
    case ShaderBlockCross:
        out.SetVector(a.vector[1] * b.vector[2] - a.vector[2] * b.vector[1],
                      a.vector[2] * b.vector[0] - a.vector[0] * b.vector[2],
                      a.vector[0] * b.vector[1] - a.vector[1] * b.vector[0], 1.0f);
        break;
    case ShaderBlockClamp:
        out.kind = Value::KindVector;
        for (int i = 0; i < 4; ++i)
            out.vector[i] = std::fmin(std::fmax(a.vector[i], b.vector[i]), c.vector[i]);
        break;
    case ShaderBlockNormalize:
    {
        const float length =
            std::sqrt(a.vector[0] * a.vector[0] + a.vector[1] * a.vector[1] + a.vector[2] * a.vector[2]);
        out.SetVector(a.vector[0] / length, a.vector[1] / length, a.vector[2] / length, 1.0f);
        break;
    }
    case ShaderBlockSwizzle:
    {
        const uint32_t* selectors = static_cast<const nSwizzleShaderBlock*>(block)->selectors;
        out.kind = Value::KindVector;
        for (int i = 0; i < 4; ++i)
        {
            const uint32_t selector = selectors[i];
            // Selectors 1 to 4 pick a's x to w; any other value gives 0 for x, y and z and 1 for
            // w, so {3, 2, 1, 0} yields (a.z, a.y, a.x, 1).
            out.vector[i] = selector >= 1 && selector <= 4 ? a.vector[selector - 1] : (i == 3 ? 1.0f : 0.0f);
        }
        break;
    }
    case ShaderBlockBuild:
    {
        const uint32_t* selectors = static_cast<const nBuildShaderBlock*>(block)->selectors;
        out.kind = Value::KindVector;
        for (uint32_t i = 0; i < 4; ++i)
        {
            const uint32_t selector = selectors[i];
            // Output component i comes from its own input i, not from a. The subtraction indexes
            // vector, which relies on BuildX to BuildW being consecutive values. BuildOne gives 1,
            // and any other selector gives 0.
            out.vector[i] = selector == nBuildShaderBlock::BuildOne ? 1.0f
                            : selector >= nBuildShaderBlock::BuildX && selector <= nBuildShaderBlock::BuildW
                                ? inputs[i].vector[selector - nBuildShaderBlock::BuildX]
                                : 0.0f;
        }
        break;
    }
    case ShaderBlockSinus:
        // Sine, cosine and power read only the x components of their inputs.
        out.SetScalar(std::sin(a.vector[0]));
        break;
    case ShaderBlockCosinus:
        out.SetScalar(std::cos(a.vector[0]));
        break;
    case ShaderBlockPow:
        out.SetScalar(std::pow(a.vector[0], b.vector[0]));
        break;
    case ShaderBlockAbs:
        // Non-vector inputs leave out reset; w is set to 1 rather than taken from a.
        if (a.kind == Value::KindVector)
            out.SetVector(std::fabs(a.vector[0]), std::fabs(a.vector[1]), std::fabs(a.vector[2]), 1.0f);
        break;
    case ShaderBlockUnpackColorToVector:
        // Maps 0..1 onto -1..1, so 0.75 becomes 0.5; packing below is the inverse, turning -1 into
        // 0 and 1 into 1.
        out.SetVector((a.vector[0] - 0.5f) * 2.0f, (a.vector[1] - 0.5f) * 2.0f, (a.vector[2] - 0.5f) * 2.0f,
                      1.0f);
        break;
    case ShaderBlockPackVectorToColor:
        out.SetVector((a.vector[0] + 1.0f) * 0.5f, (a.vector[1] + 1.0f) * 0.5f, (a.vector[2] + 1.0f) * 0.5f,
                      1.0f);
        break;
    case ShaderBlockClock:
        // m_frameTime is read from the engine once per Trace, so every hit of a frame sees the
        // same time.
        out.SetScalar(m_frameTime);
        break;
    default: // skinning, render buffer, viewport: nothing on the CPU
        break;
    }
    // Reached for every kind, including those that produce nothing.
    return true;
}
