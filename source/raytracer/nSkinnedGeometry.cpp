/*
 * Makes a posed copy of a geometry for the raytracer: every array is copied, then each vertex
 * position is moved by the bones its weight names, and each corner's normal and tangent frame by
 * the bones of the vertex that corner binds. Blend does the weighing for a point or a direction,
 * and CopyArray copies one array and reports whether all of it arrived. The bounding box is
 * recomputed from the moved positions last.
 */
#include "raytracer/nSkinnedGeometry.h"

#include "core/base/nLog.h"
#include "core/math/nMatrix4.h"
#include "geometry/nGeometry.h"

#include <utility>

namespace
{
// The vertex carried by each of its bones, weighed; a vertex no bone moves stays where it is.
// Every slot counts, as on the GPU: files that give each bone a fixed slot leave earlier slots
// empty. Directions come out unnormalised.
nVector Blend(const nSkinWeight* weight, const nMatrix4* matrices, uint32_t count, const nVector& value,
              bool isPoint)
{
    // A null weight means the vertex has no skin data, so it is returned unchanged.
    if (!weight)
        return value;
    nVector sum(0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    for (int k = 0; k < 4; ++k)
    {
        // A slot counts only when its weight is positive (a NaN weight fails the negated test too)
        // and its bone has a matrix; for example, weights 0, 0.5, 0, 0.5 use slots 1 and 3.
        if (!(weight->weights[k] > 0.0f) || weight->bones[k] >= count)
            continue;
        const nMatrix4& matrix = matrices[weight->bones[k]];
        nVector moved = value;
        // Points take the whole matrix, translation included; directions take only its 3x3 part,
        // so they follow rotation and scale but not translation.
        if (isPoint)
            moved.ApplyMatrix4(matrix);
        else
            moved = nVector(value.x, value.y, value.z).MulMatrix3(matrix.GetMatrix3());
        sum += moved * weight->weights[k];
        // The total holds only the slots used. For example, weights 0.6 and 0.2 with a third bone
        // out of range give a total of 0.8, and the sum is scaled by 1/0.8 so it stays a weighted
        // average.
        total += weight->weights[k];
    }
    // Weights of bones without a matrix are left out, so the others place the vertex alone.
    return total != 0.0f ? sum * (1.0f / total) : value;
}

template <typename T> bool CopyArray(nAutoArray<T>& target, const nAutoArray<T>& source)
{
    // The copy is made first and its count compared, so a short allocation is caught and the
    // target keeps its old content.
    nAutoArray<T> copy(source);
    if (copy.GetCount() != source.GetCount())
        return false;
    target = std::move(copy);
    return true;
}
} // namespace

nGeometry* CreateSkinnedGeometry(const nGeometry& source, const nMatrix4* skinMatrices, uint32_t count)
{
    nGeometry* copy = new nGeometry(source.engine);
    bool ok = copy != nullptr;
    if (ok)
    {
        copy->name = source.name;
        copy->cpuOnly = true;
        copy->flags = source.flags;
        copy->box = source.box;
        // Chained with &&, the copying stops at the first array that fails.
        ok = CopyArray(copy->materials, source.materials) && CopyArray(copy->vertices, source.vertices) &&
             CopyArray(copy->polygons, source.polygons) && CopyArray(copy->bindings, source.bindings) &&
             CopyArray(copy->bindingOffsets, source.bindingOffsets) &&
             CopyArray(copy->vertexNormals, source.vertexNormals) &&
             CopyArray(copy->tangentFrames, source.tangentFrames) && CopyArray(copy->colors, source.colors);
        for (uint32_t set = 0; ok && set < nUVMapCount; ++set)
            ok = CopyArray(copy->uvSets[set], source.uvSets[set]);
    }
    if (!ok)
    {
        nLogHolder::Get() << "[!] Failed to allocate skinned geometry copy.\n";
        delete copy;
        return nullptr;
    }
    const uint32_t vertexCount = copy->vertices.GetCount();
    // Weights are used only when there is exactly one per vertex; otherwise every vertex and
    // corner keeps its stored value.
    const bool weighted = source.weights.GetCount() == vertexCount;
    auto weightOf = [&](uint32_t vertex)
    { return weighted && vertex < vertexCount ? source.weights.At(vertex) : nullptr; };
    // Positions are moved in place in the copy; the source is only read.
    for (uint32_t v = 0; v < vertexCount; ++v)
        *copy->vertices.At(v) = Blend(weightOf(v), skinMatrices, count, *copy->vertices.At(v), true);
    // Corner attributes follow the vertex each corner names.
    const uint32_t bindingCount = copy->bindings.GetCount();
    for (uint32_t b = 0; b < bindingCount; ++b)
    {
        const nSkinWeight* weight = weightOf(*copy->bindings.At(b));
        // A corner past the end of the normal or tangent array has no such attribute and is
        // skipped, so those arrays may be shorter than the bindings.
        if (b < copy->vertexNormals.GetCount())
        {
            nVector& normal = *copy->vertexNormals.At(b);
            const nVector blended = Blend(weight, skinMatrices, count, normal, false);
            const float length = blended.Length();
            // Normals are renormalised after blending, and a zero-length result keeps the stored
            // normal; the tangents below stay unnormalised.
            normal = length > 0.0f ? blended * (1.0f / length) : normal;
        }
        if (b < copy->tangentFrames.GetCount())
        {
            nTangentFrame& frame = *copy->tangentFrames.At(b);
            frame.tangent = Blend(weight, skinMatrices, count, frame.tangent, false);
            frame.bitangent = Blend(weight, skinMatrices, count, frame.bitangent, false);
        }
    }
    // The box comes from the posed positions, because bones can move vertices outside the stored
    // box.
    nGeometry::ComputeMinMaxFromVertices(copy->vertices, copy->box, nullptr);
    return copy;
}
