/*
 * Sets the uniforms, textures and vertex attributes a GPU program lists, each chosen by the
 * input's semantic. Every setter walks the program's input list and switches on semantic, so a
 * program gets values only for the inputs it lists, and the helpers skip any input without a
 * resolved location. Float values pass through UploadFloats, which trims or pads them to the
 * input's declared component count; matrices, normal matrices and textures have their own helpers.
 * The setters split the work by source: the frame, the matrix state, the material, opacity, the
 * light, the display list's vertex layout, stored constants and textures, and the item's bones.
 */
#include "render/gl/nGPUProgramInputs.h"

#include "core/math/nMatrix3.h"
#include "core/math/nMatrix4.h"
#include "geometry/nMaterial.h"
#include "geometry/nTexture.h"
#include "render/gl/nEGLDisplayList.h"
#include "render/gl/nEGLMaterial.h"
#include "render/gl/nEGLProgram.h"
#include "render/gl/nEGLTexture.h"
#include "render/gl/nGPURenderer.h"
#include "render/gl/nShaderSemantic.h"
#include "render/nEngineServices.h"
#include "render/nLightSource.h"
#include "render/nRenderItem.h"
#include "render/nRenderView.h"
#include "render/nRendererEnvironmentInterface.h"

#include <cmath>

namespace
{
// Sizes the palette in SetBoneInputs; bone map entries from this index on are not uploaded.
constexpr uint32_t MaxBones = 16;
// Attribute data types of the back end's table.
constexpr uint32_t SignedByteData = 0;
constexpr uint32_t UnsignedByteData = 1;
// BindVertexInputs starts each attribute with this type; normals and tangents switch to the signed
// type, colours and skin data to the unsigned one.
constexpr uint32_t FloatData = 4;
// The type of an input whose declaration the code file holds.
constexpr uint32_t CodeDeclaredType = 1;

// Every upload helper checks this first, so an unresolved input is passed over without an error.
bool Resolved(const nGPUProgramInput& input)
{
    return input.location && input.location->location >= 0;
}

// Maps an input's type code to its float component count; any other code gives 0, and UploadFloats
// then uploads nothing.
uint32_t DeclaredComponents(uint32_t type)
{
    switch (type)
    {
    case 4:
        return 1;
    case 8:
        return 2;
    case 16:
        return 3;
    case 32:
        return 4;
    default:
        return 0;
    }
}

// Sends r, g, b, a; UploadFloats then trims the four values to the input's declared size.
void UploadColour(nEGLProgram& program, const nGPUProgramInput& input, const nColor& colour)
{
    const float values[4] = {colour.r, colour.g, colour.b, colour.a};
    nGPUProgramInputs::UploadFloats(program, input, values, 4);
}

// Count picks how many of x, y, z, w are sent, so 3 drops w.
void UploadVector(nEGLProgram& program, const nGPUProgramInput& input, const nVector& vector, uint32_t count)
{
    const float values[4] = {vector.x, vector.y, vector.z, vector.w};
    nGPUProgramInputs::UploadFloats(program, input, values, count);
}

void UploadFloat(nEGLProgram& program, const nGPUProgramInput& input, float value)
{
    nGPUProgramInputs::UploadFloats(program, input, &value, 1);
}

void UploadMatrix(nEGLProgram& program, const nGPUProgramInput& input, const nMatrix4& matrix)
{
    if (Resolved(input))
        program.SetUniformMatrix4(input.location.get(), matrix.m, 1);
}

// The normal matrix of a transform: the transpose of its inverse's upper 3 x 3.
void UploadNormalMatrix(nEGLProgram& program, const nGPUProgramInput& input, const nMatrix4& inverse)
{
    if (!Resolved(input))
        return;
    // The caller passes the inverse, so this helper inverts nothing: it takes the upper 3 x 3 and
    // transposes it.
    const nMatrix3 normal = inverse.GetMatrix3().Transpose();
    program.SetUniformMatrix3(input.location.get(), normal.m, 1);
}

void BindTexture(nEGLProgram& program, const nGPUProgramInput& input, const nEGLTexture* texture)
{
    if (Resolved(input))
        program.BindTextureUnit(input.location.get(), texture, input.unit);
}

// Takes elements 2, 6 and 10 of the matrix, with w = 0, so a later 4-component transform treats
// the result as a direction and ignores translation.
nVector WorldAxisZ(const nMatrix4& world)
{
    return nVector(world.m[2], world.m[6], world.m[10], 0.0f);
}
} // namespace

namespace nGPUProgramInputs
{
// Sends values to a resolved input; a code-declared input takes the caller's count, and any other
// input takes its declared component count.
void UploadFloats(nEGLProgram& program, const nGPUProgramInput& input, const float* values, uint32_t count)
{
    if (!Resolved(input))
        return;
    // A "User" input is declared by the code file alone: its size is what the caller gives.
    if (input.type == CodeDeclaredType)
    {
        // A count outside 1..4 sends nothing for a code-declared input.
        if (count >= 1 && count <= 4)
            program.SetUniformFloat(input.location.get(), values, count);
        return;
    }
    const uint32_t components = DeclaredComponents(input.type);
    if (components == 0)
        return;
    // Missing components default to 0, except the fourth, which defaults to 1. For example, a
    // 3-float fog colour sent to a 4-component input becomes (r, g, b, 1), and a 4-float colour
    // sent to a 2-component input becomes (r, g).
    float declared[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (uint32_t i = 0; i < count && i < components; ++i)
        declared[i] = values[i];
    program.SetUniformFloat(input.location.get(), declared, components);
}

// Without a view camera the view semantics are not uploaded, and without an environment the
// ambient colour is not, so those uniforms keep their previous values.
void SetFrameInputs(nEGLProgram& program, const nGPURenderer& renderer)
{
    nRenderView* view = renderer.GetViewCamera();
    nRendererEnvironmentInterface* environment = renderer.GetEnvironment();
    // If GetWindowSize writes nothing, both sizes stay 1 and the divisions below stay finite.
    uint32_t windowWidth = 1;
    uint32_t windowHeight = 1;
    renderer.GetWindowSize(windowWidth, windowHeight);
    // The frame's textures are the window's size, whatever output texture is set.
    const uint32_t outputWidth = windowWidth;
    const uint32_t outputHeight = windowHeight;
    int32_t viewport[4] = {};
    renderer.GetSampledViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    for (nGPUProgramInput& input : program.GetInputs())
    {
        switch (input.semantic)
        {
        case SemanticClock:
            // The clock is 0 without an engine.
            UploadFloat(program, input, renderer.GetEngine() ? renderer.GetEngine()->GetClock() : 0.0f);
            break;
        case SemanticViewVector:
            if (view)
                UploadVector(program, input, WorldAxisZ(view->GetViewWorldMatrix()), 3);
            break;
        case SemanticZNear:
            if (view)
                UploadFloat(program, input, view->GetViewZNear());
            break;
        case SemanticZFar:
            if (view)
                UploadFloat(program, input, view->GetViewZFar());
            break;
        case SemanticZoomFactor:
            if (view)
                UploadFloat(program, input, view->GetViewZoom());
            break;
        case SemanticAmbientColor:
            if (environment)
                UploadColour(program, input, environment->GetAmbientColor());
            break;
        case SemanticFogColor:
        {
            const nColor& fog = renderer.GetFogColour();
            const float values[3] = {fog.r, fog.g, fog.b};
            UploadFloats(program, input, values, 3);
            break;
        }
        case SemanticFogNear:
            UploadFloat(program, input, renderer.GetFogNear());
            break;
        case SemanticFogFar:
            UploadFloat(program, input, renderer.GetFogFar());
            break;
        case SemanticFogInverseRange:
            UploadFloat(program, input,
                        renderer.IsFogEnabled() ? 1.0f / (renderer.GetFogFar() - renderer.GetFogNear())
                                                : 0.0f);
            break;
        case SemanticFxScale:
            UploadFloat(program, input, static_cast<float>(renderer.GetFXScale()));
            break;
        case SemanticInverseBufferSize:
        {
            // For example, a 1280 x 720 window gives (1/1280, 1/720).
            const float values[2] = {1.0f / static_cast<float>(outputWidth),
                                     1.0f / static_cast<float>(outputHeight)};
            UploadFloats(program, input, values, 2);
            break;
        }
        case SemanticViewport:
        {
            const float values[4] = {static_cast<float>(viewport[0]), static_cast<float>(viewport[1]),
                                     static_cast<float>(viewport[2]), static_cast<float>(viewport[3])};
            UploadFloats(program, input, values, 4);
            break;
        }
        case SemanticInverseViewportSize:
        {
            // A zero viewport side gives 0 in place of a division by zero.
            const float values[2] = {viewport[2] ? 1.0f / static_cast<float>(viewport[2]) : 0.0f,
                                     viewport[3] ? 1.0f / static_cast<float>(viewport[3]) : 0.0f};
            UploadFloats(program, input, values, 2);
            break;
        }
        case SemanticDisplayBufferRatio:
        {
            // Height over width, then 1; for example, 1280 x 720 gives (0.5625, 1).
            const float values[2] = {static_cast<float>(outputHeight) / static_cast<float>(outputWidth),
                                     1.0f};
            UploadFloats(program, input, values, 2);
            break;
        }
        case SemanticViewportRatio:
        {
            // This equals the display buffer ratio above, because both read the window size.
            const float values[2] = {static_cast<float>(windowHeight) / static_cast<float>(windowWidth),
                                     1.0f};
            UploadFloats(program, input, values, 2);
            break;
        }
        case SemanticViewDepthOffset:
            // The view depth offset is always sent as 0.
            UploadFloat(program, input, 0.0f);
            break;
        case SemanticDepthBuffer:
            BindTexture(program, input, renderer.GetFrameDepthTexture());
            break;
        case SemanticGBuffer0:
        case SemanticGBuffer0 + 1:
        case SemanticGBuffer0 + 2:
        case SemanticGBuffer0 + 3:
            // The four semantics from SemanticGBuffer0 pick G-buffer textures 0 to 3.
            BindTexture(program, input, renderer.GetGBufferTexture(input.semantic - SemanticGBuffer0));
            break;
        case SemanticNoiseMap:
            BindTexture(program, input, renderer.GetNoiseTexture());
            break;
        default:
            break;
        }
    }
}

// The view matrix sent to the program is inverseView, so model-view is inverseView x model and
// model-view-projection is projection x inverseView x model.
void SetMatrixInputs(nEGLProgram& program, const nMatrix4& projection, const nMatrix4& view,
                     const nMatrix4& inverseView, const nMatrix4& model, const nMatrix4& inverseModel)
{
    for (nGPUProgramInput& input : program.GetInputs())
    {
        switch (input.semantic)
        {
        case SemanticModelMatrix:
            UploadMatrix(program, input, model);
            break;
        case SemanticViewMatrix:
            UploadMatrix(program, input, inverseView);
            break;
        case SemanticModelViewMatrix:
            UploadMatrix(program, input, inverseView.Multiply(model));
            break;
        case SemanticModelViewProjectionMatrix:
            // The products are formed for each matching input, so a program with both model-view
            // and model-view-projection inputs multiplies inverseView x model twice.
            UploadMatrix(program, input, projection.Multiply(inverseView.Multiply(model)));
            break;
        case SemanticNormalMatrix:
            UploadNormalMatrix(program, input, inverseModel);
            break;
        case SemanticNormalViewMatrix:
            // UploadNormalMatrix needs the inverse of inverseView x model, which is inverseModel x
            // view, given that view and inverseView are inverses.
            UploadNormalMatrix(program, input, inverseModel.Multiply(view));
            break;
        default:
            break;
        }
    }
}

void SetMaterialInputs(nEGLProgram& program, const nEGLMaterial& gpuMaterial)
{
    const nMaterial* material = gpuMaterial.GetMaterial();
    // Without a source material nothing is uploaded, and the inputs keep what the previous batch
    // set.
    if (!material)
        return;
    for (nGPUProgramInput& input : program.GetInputs())
    {
        switch (input.semantic)
        {
        case SemanticMaterialDiffuse:
            UploadColour(program, input, material->diffuse);
            break;
        case SemanticMaterialSpecular:
            UploadColour(program, input, material->specular);
            break;
        // Each from the colour of its own name: crossed, default materials lit flat white.
        case SemanticMaterialSelf:
            UploadColour(program, input, material->selfIllumination);
            break;
        case SemanticMaterialAmbient:
            UploadColour(program, input, material->ambient);
            break;
        case SemanticMaterialGlossiness:
            UploadFloat(program, input, material->glossiness);
            break;
        case SemanticMaterialReflection:
            UploadFloat(program, input, material->reflection);
            break;
        case SemanticMaterialAlphaThreshold:
            UploadFloat(program, input, material->alphaThreshold);
            break;
        default:
            break;
        }
    }
}

// Sets only the opacity input, separately from SetMaterialInputs.
void SetOpacityInput(nEGLProgram& program, float opacity)
{
    for (nGPUProgramInput& input : program.GetInputs())
    {
        if (input.semantic == SemanticMaterialOpacity)
            UploadFloat(program, input, opacity);
    }
}

void SetLightInputs(nEGLProgram& program, const nGPURenderer& renderer, nLightSource& light)
{
    nLightSourceSettings settings;
    light.GetLightSettings(settings);
    const nMatrix4& world = light.GetLightWorldMatrix();
    const nMatrix4& worldToView = renderer.GetInverseViewMatrix();
    const nVector position = world.GetTranslation();
    nVector viewPosition;
    const nVector worldPosition(position.x, position.y, position.z, 1.0f);
    // The position, with w = 1, takes the world-to-view translation, while the z axis from
    // WorldAxisZ, with w = 0, takes only the rotation.
    worldToView.TransformVector4Array(&viewPosition, &worldPosition, 1);
    nVector viewDirection;
    const nVector axis = WorldAxisZ(world);
    worldToView.TransformVector4Array(&viewDirection, &axis, 1);
    // A reported size of 0 is taken as 1, keeping the inverse finite; for example, 1024 gives
    // (1/1024, 1/1024).
    const uint32_t shadowMapSize = renderer.GetShadowMapSize() ? renderer.GetShadowMapSize() : 1;
    const float inverseShadowSize = 1.0f / static_cast<float>(shadowMapSize);
    for (nGPUProgramInput& input : program.GetInputs())
    {
        switch (input.semantic)
        {
        case SemanticLightDiffuseColor:
        {
            // Colours are multiplied by their intensity and sent as RGB; for example, diffuse (1,
            // 0.5, 0) at intensity 2 becomes (2, 1, 0).
            const float intensity = settings.diffuseIntensity;
            const float values[3] = {settings.diffuse.r * intensity, settings.diffuse.g * intensity,
                                     settings.diffuse.b * intensity};
            UploadFloats(program, input, values, 3);
            break;
        }
        case SemanticLightSpecularColor:
        {
            const float intensity = settings.specularIntensity;
            const float values[3] = {settings.specular.r * intensity, settings.specular.g * intensity,
                                     settings.specular.b * intensity};
            UploadFloats(program, input, values, 3);
            break;
        }
        case SemanticLightSpotEdge:
            // The cosine of the outer angle, cone plus edge; for example, cone 0.5 and edge 0.1
            // radians give cos 0.6 ≈ 0.825, below the cone's cos 0.5 ≈ 0.878.
            UploadFloat(program, input, std::cos(settings.coneAngle + settings.edgeAngle));
            break;
        case SemanticLightSpotCone:
            UploadFloat(program, input, std::cos(settings.coneAngle));
            break;
        case SemanticLightViewDirection:
            UploadVector(program, input, viewDirection, 3);
            break;
        case SemanticLightViewPosition:
            UploadVector(program, input, viewPosition, 3);
            break;
        case SemanticLightRange:
            UploadFloat(program, input, settings.range);
            break;
        case SemanticViewToLightMatrix:
            // The light's inverse matrix times the renderer's view matrix.
            UploadMatrix(program, input, light.GetLightInverseMatrix().Multiply(renderer.GetViewMatrix()));
            break;
        case SemanticLightShadowColor:
            UploadColour(program, input, settings.shadowColor);
            break;
        case SemanticLightShadowBias:
            UploadFloat(program, input, settings.shadowBias);
            break;
        case SemanticLightProjectionMap:
            // Without a projection map a null texture is bound.
            BindTexture(program, input,
                        settings.projectionMap
                            ? static_cast<const nEGLTexture*>(settings.projectionMap->GetRenderData())
                            : nullptr);
            break;
        case SemanticInverseShadowMapSize:
        {
            const float values[2] = {inverseShadowSize, inverseShadowSize};
            UploadFloats(program, input, values, 2);
            break;
        }
        default:
            // Shadow maps, shadow matrices and PSSM slice distances are ranges of 6, 6 and 4
            // consecutive semantics, matched here by offset from their first member.
            if (input.semantic >= SemanticLightShadowMap0 && input.semantic < SemanticLightShadowMap0 + 6)
                BindTexture(program, input, renderer.GetShadowMap(input.semantic - SemanticLightShadowMap0));
            else if (input.semantic >= SemanticLightShadowMatrix0 &&
                     input.semantic < SemanticLightShadowMatrix0 + 6)
            {
                // The programs project view-space positions.
                if (const nGPURenderer::ShadowSplit* split =
                        renderer.GetShadowSplit(light, input.semantic - SemanticLightShadowMatrix0))
                    UploadMatrix(program, input, split->shadowMatrix.Multiply(renderer.GetViewMatrix()));
            }
            else if (input.semantic >= SemanticLightPSSMSliceDistance0 &&
                     input.semantic < SemanticLightPSSMSliceDistance0 + 4)
            {
                // GetShadowSplit returns null unless this light is the one last drawn into the
                // atlas and the index is below its split count; in that case the uniform keeps its
                // previous value.
                if (const nGPURenderer::ShadowSplit* split =
                        renderer.GetShadowSplit(light, input.semantic - SemanticLightPSSMSliceDistance0))
                    UploadFloat(program, input, split->farDistance);
            }
            break;
        }
    }
}

// Each resolved attribute input gets its element of the display list's layout: a byte offset
// within one vertex of layout.stride bytes, passed in the pointer argument.
void BindVertexInputs(nEGLProgram& program, const nEGLDisplayList& displayList)
{
    const nGPUVertexLayout& layout = displayList.GetLayout();
    for (nGPUProgramInput& input : program.GetInputs())
    {
        if (input.kind != nGPUProgramInput::Attribute || !Resolved(input))
            continue;
        uint32_t components = 0;
        uint32_t type = FloatData;
        bool normalised = false;
        int32_t offset = -1;
        switch (input.semantic)
        {
        case SemanticPosition:
            components = 3, offset = layout.offsets[nGPUVertexLayout::Position];
            break;
        case SemanticNormal:
            components = 3, type = SignedByteData, normalised = true;
            offset = layout.offsets[nGPUVertexLayout::Normal];
            break;
        case SemanticUV0:
        case SemanticUV1:
        case SemanticUV2:
            // UV0 to UV2 map onto consecutive layout slots from UV0.
            components = 2, offset = layout.offsets[nGPUVertexLayout::UV0 + input.semantic - SemanticUV0];
            break;
        case SemanticVertexColor:
            components = 4, type = UnsignedByteData, normalised = true;
            offset = layout.offsets[nGPUVertexLayout::Colour];
            break;
        case SemanticTangent:
        case SemanticBitangent:
            components = 3, type = SignedByteData, normalised = true;
            offset = layout.offsets[nGPUVertexLayout::TangentFrame];
            // Tangent and bitangent share the tangent frame slot: the bitangent's three signed
            // bytes start 4 bytes after the tangent's.
            if (offset >= 0 && input.semantic == SemanticBitangent)
                offset += 4;
            break;
        case SemanticBoneIndex:
        case SemanticBoneWeight:
            components = 4, type = UnsignedByteData, normalised = input.semantic == SemanticBoneWeight;
            offset = layout.offsets[nGPUVertexLayout::Skin];
            // Indices and weights share the skin slot, with the weights 4 bytes after the indices;
            // only the weights are normalised, so the indices arrive unscaled.
            if (offset >= 0 && input.semantic == SemanticBoneWeight)
                offset += 4;
            break;
        default:
            // Other semantics are not vertex data, so continue skips the attribute call.
            continue;
        }
        // A negative offset means the layout lacks that element, so the attribute is set with 0
        // components and no data.
        if (offset < 0)
            program.SetVertexAttribute(input.location.get(), 0, type, false, 0, nullptr);
        else
            program.SetVertexAttribute(input.location.get(), components, type, normalised, layout.stride,
                                       reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)));
    }
}

// Inputs of type 2 send value[0] truncated to an int; all other inputs send their four stored
// values through UploadFloats, which trims them to the declared size.
void BindConstantInputs(nEGLProgram& program)
{
    for (nGPUProgramInput& input : program.GetInputs())
    {
        if (input.semantic != SemanticConstant || !Resolved(input))
            continue;
        if (input.type == 2)
        {
            const int32_t value = static_cast<int32_t>(input.value[0]);
            program.SetUniformInt(input.location.get(), &value, 1);
        }
        else
            UploadFloats(program, input, input.value, 4);
    }
}

void BindTextureInputs(nEGLProgram& program)
{
    for (nGPUProgramInput& input : program.GetInputs())
    {
        // An asset texture is bound through its render data, and a native texture is bound
        // directly; inputs without either are skipped.
        if (input.semantic == SemanticTexture && input.texture)
            BindTexture(program, input, static_cast<const nEGLTexture*>(input.texture->GetRenderData()));
        else if (input.semantic == SemanticNativeTexture && input.nativeTexture)
            BindTexture(program, input, input.nativeTexture);
    }
}

// Each entry of the display list's bone map is an index into the item's bone matrices, and an
// index at or past the item's bone count gets a default-constructed matrix. For example, map {3,
// 0, 9} with 5 bones sends bones[3], bones[0], then a default matrix.
void SetBoneInputs(nEGLProgram& program, const nEGLDisplayList& displayList, const nRenderItem& item)
{
    uint32_t boneCount = 0;
    const nMatrix4* bones = item.GetRenderBoneMatrices(boneCount);
    if (!bones)
        return;
    // The whole palette goes to the one input found with the bone matrix semantic.
    nGPUProgramInput* input = program.FindInput(SemanticBoneMatrix);
    if (!input || !Resolved(*input))
        return;
    const nAutoArray<uint16_t>& map = displayList.GetBoneMap();
    float palette[MaxBones * 16];
    uint32_t count = 0;
    for (; count < map.GetCount() && count < MaxBones; ++count)
    {
        const uint16_t bone = *map.At(count);
        const nMatrix4 matrix = bone < boneCount ? bones[bone] : nMatrix4();
        for (uint32_t i = 0; i < 16; ++i)
            palette[count * 16 + i] = matrix.m[i];
    }
    // An empty bone map uploads nothing.
    if (count)
        program.SetUniformMatrix4(input->location.get(), palette, count);
}
} // namespace nGPUProgramInputs
