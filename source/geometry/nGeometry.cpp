/*
 * Manages a geometry's storage. Memory comes from the geometry allocator, and destruction is
 * announced to the engine before and after the data is cleared. The file also handles the material
 * slots and their ownership, the layout of polygons over their runs of bindings, the skin arrays,
 * bounds, and freeing data group by group under the keep flags. The layout is built in a fixed
 * order: SetPolygonCount first, then each polygon's bindingCount, then AllocateBindings.
 * ReleaseData frees what the keep flags do not hold, and Clear also drops the skin and the keep
 * flags themselves.
 */
#include "geometry/nGeometry.h"

#include "core/base/nLog.h"
#include "core/base/nMemory.h"
#include "geometry/nGeometryOctreeNode.h"
#include "render/nCoreEventData.h"
#include "render/nEngineServices.h"

// Because this allocator is noexcept, a null return makes the new-expression yield null without
// running the constructor, so callers must check the pointer.
void* nGeometry::operator new(size_t size) noexcept
{
    return MemAllocGeometry(size);
}

void nGeometry::operator delete(void* memory) noexcept
{
    MemFreeGeometry(memory);
}

nGeometry::nGeometry(nEngineServices* engine) : engine(engine) {}

nGeometry::~nGeometry()
{
    // The same event data goes with both messages. Destroying is sent while the geometry still
    // holds its data, and destroyed is sent once Clear has freed it.
    const nCoreEventData data(this);
    if (engine)
        engine->SendCoreMessage(CoreMessageResourceDestroying, &data);
    Clear();
    if (engine)
        engine->SendCoreMessage(CoreMessageResourceDestroyed, &data);
    renderData = nullptr;
    DeleteOctree();
}

nMaterial* nGeometry::GetMaterial(uint32_t index) const
{
    if (materials.GetCount() == 0)
        return nullptr;
    // An index past the end falls back to slot 0. With 3 slots, index 7 returns slot 0's material.
    return materials.At(index < materials.GetCount() ? index : 0)->Get();
}

bool nGeometry::AllocateMaterials(uint32_t count, bool createDefaults)
{
    // The old slots are freed first, which drops this geometry's ownership of their materials.
    FreeMaterialSlots();
    if (!materials.Resize(count))
    {
        nLogHolder::Get() << nString::Format("[!] Could not allocate material array for geometry '%s'.\n",
                                             GetNameText())
                                 .GetText();
        return false;
    }
    // Each default material is owned by this geometry and marked as embedded in it.
    if (createDefaults)
        for (uint32_t i = 0; i < count; ++i)
            if (auto* material = new nMaterial(engine))
            {
                material->owner = this;
                material->embedded = true;
                material->BuildShaderMapFromStages();
                *materials.At(i) = material;
            }
    // A count of zero is logged, but the call still succeeds.
    if (materials.GetCount() == 0)
        nLogHolder::Get()
            << nString::Format("[!] No material slot in geometry %s\n", GetNameText()).GetText();
    return true;
}

bool nGeometry::HasMaterialFlags(uint32_t mask) const
{
    for (uint32_t i = 0; i < materials.GetCount(); ++i)
        if (const nMaterial* material = materials.At(i)->Get(); material && (material->renderFlags & mask))
            return true;
    return false;
}

bool nGeometry::HasMaterialWithout(uint32_t mask) const
{
    // Empty slots are skipped, so a geometry whose slots are all empty gives false.
    for (uint32_t i = 0; i < materials.GetCount(); ++i)
        if (const nMaterial* material = materials.At(i)->Get(); material && !(material->renderFlags & mask))
            return true;
    return false;
}

bool nGeometry::SetPolygonCount(uint32_t count)
{
    DeleteTree(); // it names polygons that are about to go
    // The bindings and binding offsets index the old polygons, so they are freed as well.
    // AllocateBindings has to be called again once the new polygons have their counts.
    bindings.Free();
    bindingOffsets.Free();
    polygons.Free();
    return polygons.Resize(count);
}

bool nGeometry::AllocateBindings()
{
    if (!bindings.Resize(0) || !bindings.Resize(GetBindingTotal()))
        return false;
    // Each polygon's run starts where the previous run ended. Binding counts 3, 4 and 3 give
    // firstBinding 0, 3 and 7, out of a total of 10.
    uint32_t next = 0;
    for (uint32_t i = 0; i < polygons.GetCount(); ++i)
    {
        polygons.At(i)->firstBinding = next;
        next += polygons.At(i)->bindingCount;
    }
    return true;
}

void nGeometry::BuildPolygonBindingOffsets()
{
    // If the resize fails, the function returns without filling anything. Otherwise it writes the
    // same running sums that AllocateBindings stores in firstBinding.
    if (!bindingOffsets.Resize(polygons.GetCount()))
        return;
    uint32_t next = 0;
    for (uint32_t i = 0; i < polygons.GetCount(); ++i)
    {
        *bindingOffsets.At(i) = next;
        next += polygons.At(i)->bindingCount;
    }
}

bool nGeometry::AllocateSkin(uint32_t count)
{
    boneNames.Free();
    boneMatrices.Free();
    // Names and matrices share one count, and GetBoneCount reads it from the names.
    return boneNames.Resize(count) && boneMatrices.Resize(count);
}

uint32_t nGeometry::GetUVSetCount() const
{
    // Only filled sets are counted, not the highest index: a geometry with only set 2 filled gives
    // 1.
    uint32_t count = 0;
    for (const nAutoArray<nUV>& set : uvSets)
        if (set.GetCount())
            ++count;
    return count;
}

uint32_t nGeometry::GetBindingTotal() const
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < polygons.GetCount(); ++i)
        total += polygons.At(i)->bindingCount;
    return total;
}

void nGeometry::DeleteOctree()
{
    delete octree;
    // The pointer is reset, so a second call deletes nothing.
    octree = nullptr;
}

void nGeometry::FreeMaterialSlots()
{
    for (uint32_t i = 0; i < materials.GetCount(); ++i)
        if (nMaterial* material = materials.At(i)->Get(); material && material->owner == this)
            material->owner = nullptr;
    materials.Free();
}

void nGeometry::ReleaseData()
{
    if (!(keepFlags & KeepMaterials))
        FreeMaterialSlots();
    if (!(keepFlags & KeepTopology))
    {
        DeleteTree();
        vertices.Free();
        vertexNormals.Free();
        tangentFrames.Free();
        polygons.Free();
        bindings.Free();
        polygonNormals.Free();
        polygonTangents.Free();
        // KeepBindingOffsets matters only when the topology is being released; otherwise the
        // offsets stay anyway.
        if (!(keepFlags & KeepBindingOffsets))
            bindingOffsets.Free();
    }
    if (!(keepFlags & KeepOctree))
        DeleteOctree();
    if (!(keepFlags & KeepProxies))
    {
        // Dropping the proxies also resets the LOD distance and clears both null-proxy flags.
        lodProxy = nullptr;
        shadowProxy = nullptr;
        lodDistance = DefaultLodDistance;
        flags &= ~uint32_t(FlagLodNull | FlagShadowNull);
    }
    if (!(keepFlags & KeepRenderData))
        renderData = nullptr;
    if (!(keepFlags & KeepMapping))
    {
        for (nAutoArray<nUV>& set : uvSets)
            set.Free();
        colors.Free();
    }
}

void nGeometry::ReleaseUploadedData()
{
    // The flag is set only when polygons exist and are actually about to be freed, so an empty
    // geometry keeps false.
    if (polygons.GetCount() != 0 && !(keepFlags & KeepTopology))
        polygonsReleasedAfterUpload = true;
    ReleaseData();
}

void nGeometry::Clear()
{
    // ReleaseData leaves the skin arrays alone, so they are freed here. Zeroing keepFlags makes
    // ReleaseData free every group, and the keep flags set earlier are lost.
    boneNames.Free();
    boneMatrices.Free();
    weights.Free();
    keepFlags = 0;
    ReleaseData();
}

bool nGeometry::ComputeMinMaxFromVertices(const nAutoArray<nVector>& points, nMinMax& result,
                                          const nMatrix4* matrix)
{
    // On empty input the function returns false and leaves the result untouched, which lets
    // callers seed it with a fallback.
    if (points.GetCount() == 0)
        return false;
    for (uint32_t i = 0; i < points.GetCount(); ++i)
    {
        nVector point = *points.At(i);
        if (matrix)
            point = point.MulMatrix4(*matrix);
        // The first point seeds both min and max; every later point widens them.
        if (i == 0)
            result = nMinMax(point, point);
        else
        {
            result.min = result.min.Min(point);
            result.max = result.max.Max(point);
        }
    }
    return true;
}

nMinMax nGeometry::GetMinMax(const nMatrix4* matrix) const
{
    // The stored box is the fallback. It is returned unchanged when there are no vertices and no
    // matrix, or when the two-corner array cannot be allocated.
    nMinMax result = box;
    if (ComputeMinMaxFromVertices(vertices, result, matrix))
        return result;
    if (matrix)
    {
        nAutoArray<nVector> corners(2, MemCategoryGeometry);
        // Only the stored box's min and max points are passed through the matrix and bounded.
        if (corners.GetCount() == 2)
        {
            *corners.At(0) = box.min;
            *corners.At(1) = box.max;
            ComputeMinMaxFromVertices(corners, result, matrix);
        }
    }
    return result;
}
