/*
 * Turns a raw ray hit into shading inputs. ResolveHit fills in the hit position, the material, the
 * fan-triangle corners and a world-space shading normal, and the other methods read those fields.
 * Channel values come from a material's shader map root when there is one, else from its
 * constants. SampleStage picks texture coordinates by a stage's UV source and samples its texture.
 * EvaluateSurface builds the interpolated colour, or the smoothed and normal-mapped normal that
 * ResolveHit falls back on.
 */
#include "raytracer/nRaytracer.h"

#include "geometry/nGeometry.h"
#include "geometry/nMaterial.h"
#include "raytracer/nRaytracerInterpolation.h"
#include "raytracer/nRaytracerShaderValue.h"
#include "render/shader/nShaderMap.h"

#include <cmath>

namespace
{
nVector Transform3(const nMatrix3& m, const nVector& v)
{
    return nVector(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[3] * v.x + m.m[4] * v.y + m.m[5] * v.z,
                   m.m[6] * v.x + m.m[7] * v.y + m.m[8] * v.z);
}

// Uses only the upper-left 3x3 of a row-major 4x4 (elements 0-2, 4-6, 8-10), so the translation in
// 3, 7 and 11 is ignored, as directions need.
nVector Rotate(const nMatrix4& m, const nVector& v)
{
    return nVector(m.m[0] * v.x + m.m[1] * v.y + m.m[2] * v.z, m.m[4] * v.x + m.m[5] * v.y + m.m[6] * v.z,
                   m.m[8] * v.x + m.m[9] * v.y + m.m[10] * v.z);
}

// The transpose's product: for a rotation, the way back.
nVector TransformTransposed3(const nMatrix4& m, const nVector& v)
{
    return nVector(m.m[0] * v.x + m.m[4] * v.y + m.m[8] * v.z, m.m[1] * v.x + m.m[5] * v.y + m.m[9] * v.z,
                   m.m[2] * v.x + m.m[6] * v.y + m.m[10] * v.z);
}

nVector Normalise(const nVector& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero-length vector comes back unchanged instead of being divided by zero.
    return length > 0.0f ? nVector(v.x / length, v.y / length, v.z / length) : v;
}

float Finite(float value)
{
    // Only NaN is replaced with zero; infinities pass through.
    return std::isnan(value) ? 0.0f : value;
}

// The normal of the hit polygon's plane in object space, from the polygon normals when the
// geometry has them, else from the hit triangle.
nVector PolygonNormal(const nRaytracerHit& hit)
{
    const nGeometry& geometry = *hit.geometry;
    // Per-polygon normals are used only when the array reaches this polygon index; otherwise the
    // normal is rebuilt from vertex positions.
    if (hit.polygon < geometry.polygonNormals.GetCount())
        return *geometry.polygonNormals.At(hit.polygon);
    // Every fallback gives +Z, so a hit without usable corners or vertices still yields a unit
    // normal.
    if (!HitCornersIn(hit, geometry.bindings.GetCount()))
        return nVector(0.0f, 0.0f, 1.0f);
    // corners[2] is the fan's first binding, so (b - a) cross (c - a) follows the polygon's own
    // winding.
    const uint32_t a = *geometry.bindings.At(hit.corners[2]);
    const uint32_t b = *geometry.bindings.At(hit.corners[0]);
    const uint32_t c = *geometry.bindings.At(hit.corners[1]);
    const uint32_t count = geometry.vertices.GetCount();
    if (a >= count || b >= count || c >= count)
        return nVector(0.0f, 0.0f, 1.0f);
    const nVector& p0 = *geometry.vertices.At(a);
    return Normalise((*geometry.vertices.At(b) - p0).Cross(*geometry.vertices.At(c) - p0));
}
} // namespace

void nRaytracer::ResolveHit(nRaytracerHit& hit, bool withNormal) const
{
    hit.position =
        nVector(hit.origin.x + hit.direction.x * hit.distance, hit.origin.y + hit.direction.y * hit.distance,
                hit.origin.z + hit.direction.z * hit.distance);
    // Cleared first so that every early return below leaves no material or corners from an earlier
    // hit.
    hit.material = nullptr;
    hit.cornersValid = false;
    if (!hit.object || !hit.geometry)
        return;
    const nGeometry& geometry = *hit.geometry;
    if (hit.polygon >= geometry.polygons.GetCount())
        return;
    const nPolygon& polygon = *geometry.polygons.At(hit.polygon);
    hit.material = geometry.GetMaterial(polygon.material);
    // The barycentrics weigh the fan triangle's second, third and first corner.
    const uint64_t last = uint64_t(polygon.firstBinding) + hit.triangle + 2;
    // Fan triangle t uses bindings first, first+t+1 and first+t+2, so it exists only if t + 3 <=
    // bindingCount: a pentagon with 5 bindings has triangles 0 to 2. The 64-bit sum keeps the
    // bounds check from wrapping.
    if (uint32_t(hit.triangle) + 3 <= polygon.bindingCount && last < geometry.bindings.GetCount())
    {
        hit.corners[0] = polygon.firstBinding + hit.triangle + 1;
        hit.corners[1] = polygon.firstBinding + hit.triangle + 2;
        hit.corners[2] = polygon.firstBinding;
        hit.cornersValid = true;
    }
    if (!withNormal)
        return;
    const nRaytracerObject& object = *hit.object;
    // The plane's normal stands in while the shading normal is evaluated (a normal map may read it).
    hit.normal = Normalise(Transform3(object.normalToWorld, PolygonNormal(hit)));
    nVector normal;
    // A shader map normal root overrides the material's smoothing and normal-map flags entirely.
    if (hit.material && hit.material->shaderMap && hit.material->shaderMap->roots[nShaderMap::RootNormal])
    {
        const nColor value = EvaluateChannel(hit, nShaderMap::RootNormal);
        normal = nVector(value.r, value.g, value.b);
    }
    else
        normal = EvaluateSurface(hit, 0);
    // Both paths give object-space normals; normalToWorld may scale, so the result is
    // renormalised.
    normal = Normalise(Transform3(object.normalToWorld, normal));
    // Back faces get the flipped normal; the provisional plane normal set above is not flipped.
    hit.normal = hit.backFace ? nVector(-normal.x, -normal.y, -normal.z) : normal;
}

nColor nRaytracer::EvaluateChannel(const nRaytracerHit& hit, uint32_t channel) const
{
    const nMaterial* material = hit.material;
    // Shader results have NaN cleared per component, so a bad evaluation shades as zero rather
    // than spreading NaN.
    if (material && material->shaderMap && channel < nShaderMap::RootCount)
        if (const nShaderBlock* root = material->shaderMap->roots[channel])
        {
            nRaytracerShaderValue value;
            EvaluateShaderBlock(hit, root, value, 0);
            return nColor(Finite(value.vector[0]), Finite(value.vector[1]), Finite(value.vector[2]),
                          Finite(value.vector[3]));
        }
    // Without a material only the four channels that read no material field get defaults; the rest
    // return all -1, as unknown channels do.
    if (!material && channel != nShaderMap::RootNormal && channel != nShaderMap::RootModulate &&
        channel != nShaderMap::RootConstant && channel != nShaderMap::RootOpacity)
        return nColor(-1.0f, -1.0f, -1.0f, -1.0f);
    switch (channel)
    {
    case nShaderMap::RootNormal:
        return nColor(0.0f, 0.0f, 1.0f, 1.0f);
    case nShaderMap::RootDiffuse:
        return material->diffuse;
    case nShaderMap::RootModulate:
        return nColor(1.0f, 1.0f, 1.0f, 1.0f);
    case nShaderMap::RootSpecular:
        return material->specular;
    case nShaderMap::RootGlossiness:
        return nColor(material->glossiness, 0.0f, 0.0f, 1.0f);
    case nShaderMap::RootConstant:
        return nColor(0.0f, 0.0f, 0.0f, 1.0f);
    case nShaderMap::RootOpacity:
        return nColor(1.0f, 0.0f, 0.0f, 1.0f);
    case nShaderMap::RootReflection:
        return nColor(material->reflection, 0.0f, 0.0f, 1.0f);
    default:
        return nColor(-1.0f, -1.0f, -1.0f, -1.0f);
    }
}

bool nRaytracer::ScreenPosition(const nVector& point, float& x, float& y) const
{
    const nVector local = point.MulMatrix4(m_cameraInverse);
    // A point at depth zero has no projection; x and y are left as the caller set them.
    if (local.z == 0.0f)
        return false;
    const float windowX = local.x * m_cameraZoom / local.z;
    const float windowY = local.y * m_cameraZoom / local.z;
    // Maps the window range [-scale, scale] to [0, 1], with y flipped: windowX = scaleX gives x =
    // 1, windowX = 0 gives 0.5.
    x = (windowX / m_cameraScaleX + 1.0f) * 0.5f;
    y = (1.0f - windowY / m_cameraScaleY) * 0.5f;
    return true;
}

nColor nRaytracer::SampleStage(const nRaytracerHit& hit, uint32_t kind) const
{
    const nMaterial* material = hit.material;
    if (!material)
        return nColor(1.0f, 1.0f, 1.0f, 1.0f);
    // A missing stage, or a hit without an object, falls back to the material's flat colour for
    // the three colour channels and to white otherwise.
    const nTextureStage* stage = material->GetChannel(kind, true);
    if (!stage || !hit.object)
    {
        switch (kind)
        {
        case ChannelDiffuse:
            return material->diffuse;
        case ChannelSpecular:
            return material->specular;
        case ChannelSelfIllumination:
            return material->selfIllumination;
        default:
            return nColor(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    const nGeometry& geometry = *hit.geometry;
    const nRaytracerObject& object = *hit.object;
    float u = 0.5f;
    float v = 0.5f;
    switch (stage->uvSource)
    {
    case nTextureStage::UVSourceUVMap:
        // An out-of-range UV set or a failed interpolation returns white.
        if (stage->uvSet >= nUVMapCount || !InterpolateUV(hit, geometry.uvSets[stage->uvSet], u, v))
            return nColor(1.0f, 1.0f, 1.0f, 1.0f);
        break;
    case nTextureStage::UVSourceLocalNormal:
    {
        // The world normal is turned back to object space, then each axis maps from [-1, 1] to [0,
        // 1]: a normal along +X samples u = 1, v = 0.5.
        const nVector local = Normalise(TransformTransposed3(object.world, hit.normal));
        u = (local.x + 1.0f) * 0.5f;
        v = (local.y + 1.0f) * 0.5f;
        break;
    }
    case nTextureStage::UVSourceFrontMap:
    {
        float x = 0.5f;
        float y = 0.5f;
        ScreenPosition(hit.position, x, y);
        // Centred on the screen and scaled by height over width: at 1920 by 1080, x = 1 gives u =
        // 0.5625 * 0.5 + 0.5 = 0.78125. If ScreenPosition fails, x and y stay 0.5.
        u = (m_frameHeight / m_frameWidth) * (x - 0.5f) + 0.5f;
        v = y;
        break;
    }
    case nTextureStage::UVSourceSphericalEnvironment:
    {
        // The view direction mirrored about the normal, both in object space, as a sphere map.
        const nVector view = Normalise(Rotate(object.inverse, hit.direction));
        const nVector normal = Normalise(TransformTransposed3(object.world, hit.normal));
        const float along = 2.0f * (view.x * normal.x + view.y * normal.y + view.z * normal.z);
        const nVector r(view.x - normal.x * along, view.y - normal.y * along, view.z - normal.z * along);
        // With unit view and normal, m is zero only when r is (0, 0, -1); u and v then stay 0.5.
        const float m = 2.0f * std::sqrt(r.x * r.x + r.y * r.y + (r.z + 1.0f) * (r.z + 1.0f));
        if (m > 0.0f)
        {
            u = r.x / m + 0.5f;
            v = r.y / m + 0.5f;
        }
        break;
    }
    default:
        break;
    }
    // w = 1 lets the stage's UV matrix translate as well as scale and rotate.
    const nVector transformed = nVector(u, v, 0.0f, 1.0f).MulMatrix4(stage->uvMatrix);
    // Filtered and wrapped as the GPU does, so that its texels lie where the GPU frame shows them.
    float sample[4];
    stage->texture->SampleColorAtTexelCentres(transformed.x, transformed.y, stage->wrapU != 0,
                                              stage->wrapV != 0, sample);
    return nColor(sample[0], sample[1], sample[2], sample[3]);
}

float nRaytracer::GetMaterialOpacity(const nRaytracerHit& hit) const
{
    const nMaterial* material = hit.material;
    if (!material)
        return 1.0f;
    // An opacity of 0.5 with a sampled alpha of 0.4 gives 0.2.
    const float stage = material->IsChannelActive(ChannelOpacity) ? SampleStage(hit, ChannelOpacity).a : 1.0f;
    return material->opacity * stage;
}

nVector nRaytracer::EvaluateSurface(const nRaytracerHit& hit, uint32_t mode) const
{
    const nGeometry& geometry = *hit.geometry;
    // Mode 1 returns the interpolated vertex colour, starting from white; any other mode computes
    // the surface normal.
    if (mode == 1)
    {
        nColor colour(1.0f, 1.0f, 1.0f, 1.0f);
        InterpolateColor(hit, geometry.colors, colour);
        return nVector(colour.r, colour.g, colour.b, colour.a);
    }
    const nMaterial* material = hit.material;
    const uint32_t flags = material ? material->renderFlags : 0;
    // Flags are zero without a material, so this return also guards the material dereferences
    // below.
    if (!(flags & (MaterialSmoothing | MaterialNormalMapTangent)))
        return PolygonNormal(hit);
    nVector normal;
    if (!InterpolateVector(hit, geometry.vertexNormals, normal))
        normal = PolygonNormal(hit);
    normal = Normalise(normal);
    if (!material->GetChannel(ChannelNormal, true))
        return normal;
    const nColor sample = SampleStage(hit, ChannelNormal);
    // Texel values map from [0, 1] to [-1, 1]: 0.5 gives 0 and 1 gives 1.
    const nVector mapped(sample.r * 2.0f - 1.0f, sample.g * 2.0f - 1.0f, sample.b * 2.0f - 1.0f);
    // Without the tangent flag the map's vector is taken as an object-space normal, replacing the
    // interpolated one.
    if (!(flags & MaterialNormalMapTangent))
        return mapped;
    nVector tangent;
    nVector bitangent;
    HitTangentFrame(hit, geometry.tangentFrames, normal, tangent, bitangent);
    // x runs along the tangent, y along the bitangent and z along the normal; ResolveHit
    // normalises the result after the world transform.
    return nVector(tangent.x * mapped.x + bitangent.x * mapped.y + normal.x * mapped.z,
                   tangent.y * mapped.x + bitangent.y * mapped.y + normal.y * mapped.z,
                   tangent.z * mapped.x + bitangent.z * mapped.y + normal.z * mapped.z);
}
