/*
 * Builds a geometry from polygons given corner by corner. BeginPolygon opens a polygon, the Push
 * calls add positions and per-corner attributes to it, and EndPolygon files it with its material
 * index. Instantiate joins corners lying within the merge threshold (compared with squared
 * distance) into shared vertices, taking corners in order of distance from the first corner. It
 * then lays out polygons and bindings, copies the per-corner normals, colours and UV sets into the
 * bindings, and copies the template's material slots. The finished geometry is checked and given
 * its box. Every failure logs a line, and Instantiate then returns null.
 */
#include "geometry/nGeometryTemplate.h"

#include "core/base/nLog.h"
#include "geometry/nGeometry.h"
#include "geometry/nMaterial.h"
#include "geometry/nTripleKeyMap.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace
{
// Marks a position that has not yet found its vertex, and the end of a cell's chain. As the
// largest index, it is also the starting bound of Search.
constexpr uint32_t NoVertex = UINT32_MAX;

// Beyond this a cell coordinate is clamped; positions that far out in cells are either equal on
// that axis or too far apart to merge, so the clamp never hides a neighbour.
constexpr double MaxCellCoordinate = 4.0e18;

float SquaredDistance(const nVector& a, const nVector& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// Opens vertices for corners taken in some order, each corner joining the first vertex opened
// within the threshold. A position met before gets the same answer again: the vertices opened
// since then all come later. Otherwise the vertices are found through cells 2.5 roots of the
// threshold wide: a vertex within the threshold of a corner lies in the corner's cell or in the
// neighbour on the side of the cell that the corner is nearer, on each axis, so eight cells hold
// every candidate. Each cell lists its vertices in opening order, so a walk stops at the first
// within reach.
class nCornerWeld
{
public:
    // The threshold is a squared distance, so the reach is its root. A threshold of 0.04 gives a
    // reach of 0.2 and cells 0.5 wide.
    explicit nCornerWeld(float threshold) : m_threshold(threshold), m_cellSize(2.5 * std::sqrt(double(threshold))) {}

    uint32_t Add(const nVector& position)
    {
        // A non-finite position, or a negative threshold, opens a vertex that is never recorded,
        // so it never joins another vertex and none joins it.
        if (!nTripleKeyMap::IsFinite(position) || !(m_threshold >= 0.0f))
            return Open(position);
        // The reference stays valid through Search and Open, because they change only m_cells and
        // the vectors, never m_positions.
        uint32_t& known = m_positions.FindOrAdd(nTripleKeyMap::PositionKey(position), NoVertex);
        // With a zero threshold, only a position already met with the same key shares a vertex.
        if (known == NoVertex)
            known = m_threshold == 0.0f ? Open(position) : Search(position);
        return known;
    }

    std::vector<nVector> vertices;

private:
    struct Chain
    {
        uint32_t head, tail;
    };

    uint32_t Search(const nVector& position)
    {
        int64_t own[3], near[3];
        const float coordinates[3] = {position.x, position.y, position.z};
        for (int axis = 0; axis < 3; ++axis)
        {
            // For example, with cells 0.5 wide, x = 1.1 scales to 2.2: its own cell is 2, and the
            // fraction 0.2 is below a half, so the near neighbour is cell 1.
            const double scaled = double(coordinates[axis]) / m_cellSize;
            const double cell = std::clamp(std::floor(scaled), -MaxCellCoordinate, MaxCellCoordinate);
            own[axis] = int64_t(cell);
            near[axis] = scaled - cell < 0.5 ? own[axis] - 1 : own[axis] + 1;
        }
        uint32_t best = NoVertex;
        for (int corner = 0; corner < 8; ++corner)
        {
            // Each bit of corner picks the own or the near cell on one axis, giving eight
            // combinations. Negative cells wrap through the cast to distinct unsigned keys.
            const nTripleKeyMap::Key key{uint64_t(corner & 1 ? near[0] : own[0]),
                                         uint64_t(corner & 2 ? near[1] : own[1]),
                                         uint64_t(corner & 4 ? near[2] : own[2])};
            const uint32_t* chain = m_cells.Find(key);
            // A walk stops at the best index found so far. The answer is therefore the
            // lowest-numbered vertex within the threshold across all eight cells, which is the
            // first opened.
            for (uint32_t vertex = chain ? m_chains[*chain].head : NoVertex; vertex < best;
                 vertex = m_next[vertex])
                if (SquaredDistance(position, vertices[vertex]) <= m_threshold)
                {
                    best = vertex;
                    break;
                }
        }
        if (best != NoVertex)
            return best;
        const uint32_t vertex = Open(position);
        // A new vertex is listed only in its own cell; later corners reach it through their
        // neighbour cells.
        const uint32_t chain = m_cells.FindOrAdd({uint64_t(own[0]), uint64_t(own[1]), uint64_t(own[2])},
                                                 uint32_t(m_chains.size()));
        if (chain == m_chains.size())
            m_chains.push_back({vertex, vertex});
        else
        {
            m_next[m_chains[chain].tail] = vertex;
            m_chains[chain].tail = vertex;
        }
        return vertex;
    }

    uint32_t Open(const nVector& position)
    {
        // The w component is set to 1, whatever the input carried.
        vertices.push_back(nVector(position.x, position.y, position.z, 1.0f));
        m_next.push_back(NoVertex);
        return uint32_t(vertices.size() - 1);
    }

    float m_threshold;
    double m_cellSize;
    nTripleKeyMap m_positions{1024}; // the vertex each position met so far joined
    nTripleKeyMap m_cells{1024};     // the chain of each cell
    // Walks start at a chain's head, and new vertices are appended at its tail.
    std::vector<Chain> m_chains;
    std::vector<uint32_t> m_next; // the next vertex of the same cell
};

// Corners sorted by squared distance to the first one, nearest first; equal distances keep
// polygon order, and a distance that is not a number comes last.
std::vector<uint32_t> SortByDistanceToFirst(const std::vector<nVector>& corners)
{
    // Every key is measured from corner 0. Instantiate never passes an empty list, and the loop
    // does not run on one.
    std::vector<float> keys(corners.size());
    for (size_t i = 0; i < corners.size(); ++i)
        keys[i] = SquaredDistance(corners[i], corners[0]);
    std::vector<uint32_t> order(corners.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](uint32_t a, uint32_t b)
                     { return !std::isnan(keys[a]) && (std::isnan(keys[b]) || keys[a] < keys[b]); });
    return order;
}

template <typename T>
void FillAttribute(nGeometry& geometry, nAutoArray<T>& array,
                   const std::vector<T>& (*values)(const nGeometryTemplate::Polygon&),
                   const std::vector<std::unique_ptr<nGeometryTemplate::Polygon>>& polygons)
{
    // The first polygon decides: if it carries none of this attribute, the array is left as it is
    // for the whole geometry.
    if (values(*polygons.front()).empty())
        return;
    // The array holds one value per binding, that is, per corner.
    if (!array.Resize(geometry.bindings.GetCount()))
    {
        nLogHolder::Get() << nString::Format(
                                 "[!] Failed to allocate attribute array while creating geometry '%s'.\n",
                                 geometry.GetNameText())
                                 .GetText();
        return;
    }
    for (uint32_t p = 0; p < polygons.size(); ++p)
    {
        const std::vector<T>& polygonValues = values(*polygons[p]);
        // A polygon whose value count differs from its corner count is skipped. Its run keeps
        // whatever the resize left there.
        if (polygonValues.size() != polygons[p]->vertices.size())
        {
            nLogHolder::Get() << nString::Format("[*] Incoherent normal count in polygon %u\n", p).GetText();
            continue;
        }
        // Values go to the polygon's own run. A second polygon with firstBinding 3 and four
        // corners fills entries 3 to 6.
        std::copy(polygonValues.begin(), polygonValues.end(),
                  array.At(geometry.polygons.At(p)->firstBinding));
    }
}

nLog& Log()
{
    return nLogHolder::Get();
}
} // namespace

void nGeometryTemplate::BeginPolygon()
{
    // Any polygon that was begun but never ended is thrown away.
    m_current = std::make_unique<Polygon>();
}

nGeometryTemplate::Polygon* nGeometryTemplate::CurrentForPush()
{
    // This is logged on every push made without an open polygon, not just once.
    if (!m_current)
        Log() << "[!] You must begin a polygon before pushing attributes.\n";
    return m_current.get();
}

bool nGeometryTemplate::PushVertex(const nVector& position)
{
    Polygon* polygon = CurrentForPush();
    if (!polygon)
        return false;
    // Corners past the limit of 127 are dropped, and the limit is reported once per polygon; the
    // count then fits the 16-bit binding count.
    if (polygon->vertices.size() >= nGeometry::MaxPolygonBindings)
    {
        if (!polygon->tooManyVerticesReported)
            Log() << nString::Format("[!] A polygon holds at most %u vertices.\n",
                                     nGeometry::MaxPolygonBindings)
                         .GetText();
        polygon->tooManyVerticesReported = true;
        return false;
    }
    // The w component is forced to 1, so welded vertices carry the same w.
    polygon->vertices.push_back(nVector(position.x, position.y, position.z, 1.0f));
    return true;
}

bool nGeometryTemplate::PushNormal(const nVector& normal)
{
    Polygon* polygon = CurrentForPush();
    // No count is checked here. A mismatch with the vertex count is caught when attributes are
    // filled at instantiation.
    if (polygon)
        polygon->normals.push_back(nVector(normal.x, normal.y, normal.z, 1.0f));
    return polygon != nullptr;
}

bool nGeometryTemplate::PushColor(const nColor& color)
{
    Polygon* polygon = CurrentForPush();
    if (polygon)
        polygon->colors.push_back(color);
    return polygon != nullptr;
}

bool nGeometryTemplate::PushUV(int32_t set, const nUV& uv)
{
    Polygon* polygon = CurrentForPush();
    if (!polygon)
        return false;
    if (set < 0 || set >= int32_t(nUVMapCount))
    {
        // std::exchange returns the old value, so the range error is logged only the first time
        // for this template.
        if (!std::exchange(m_uvSetReported, true))
            Log() << nString::Format("[!] UV set %d is out of range.\n", set).GetText();
        return false;
    }
    polygon->uvSets[set].push_back(uv);
    return true;
}

bool nGeometryTemplate::EndPolygon(uint32_t material)
{
    if (!m_current)
    {
        Log() << "[!] You must begin a polygon before ending it.\n";
        return false;
    }
    // The material index is not checked here; Instantiate replaces one outside the table with 0.
    // Moving the polygon out leaves none open, so the next pushes need BeginPolygon.
    m_current->material = material;
    m_polygons.push_back(std::move(m_current));
    return true;
}

void nGeometryTemplate::Clear()
{
    // The materials, the merge threshold and the UV report flag survive Clear.
    m_current.reset();
    m_polygons.clear();
}

bool nGeometryTemplate::SetVertexMergeThreshold(float threshold)
{
    // Only NaN is refused. A negative threshold is stored, and it turns off welding, since Add
    // opens a vertex for every corner.
    if (std::isnan(threshold))
    {
        Log() << "[!] The vertex merge threshold must be a number.\n";
        return false;
    }
    m_mergeThreshold = threshold;
    return true;
}

nGeometry* nGeometryTemplate::Instantiate(nEngineServices* engine, const char* name) const
{
    if (m_materials.empty())
    {
        Log() << "[!] Cannot instantiate a geometry with no material array.\n";
        return nullptr;
    }
    // The corner sort and the attribute fill both read the first polygon, so it must hold a
    // vertex.
    if (m_polygons.empty() || m_polygons.front()->vertices.empty())
    {
        Log() << (m_polygons.empty()
                      ? "[!] Cannot instantiate a geometry without polygons.\n"
                      : "[!] Cannot instantiate a geometry whose first polygon has no vertex.\n");
        return nullptr;
    }
    auto* geometry = new nGeometry(engine);
    // Null is possible here because the geometry allocator is noexcept.
    if (!geometry)
    {
        Log() << "[!] Geometry allocation error.\n";
        return nullptr;
    }
    geometry->name = name ? name : "";

    // Corners are flattened in polygon order, which is also the order of bindings, so corner i
    // becomes binding i.
    std::vector<nVector> corners;
    for (const auto& polygon : m_polygons)
        corners.insert(corners.end(), polygon->vertices.begin(), polygon->vertices.end());
    nCornerWeld weld(m_mergeThreshold);
    std::vector<uint32_t> cornerVertices(corners.size());
    // The order matters: with a threshold of 0.01, corners at x = 0, 0.3 and 0.05 are taken as 0,
    // 2, 1. Corner 2 joins vertex 0, and corner 1 opens vertex 1.
    for (uint32_t corner : SortByDistanceToFirst(corners))
        cornerVertices[corner] = weld.Add(corners[corner]);

    // The vertices are sized without initialising them, because the copy below overwrites every
    // one. SetPolygonCount also frees any earlier bindings.
    if (!geometry->vertices.ResizeForOverwrite(uint32_t(weld.vertices.size())) ||
        !geometry->SetPolygonCount(uint32_t(m_polygons.size())))
    {
        Log() << nString::Format("[!] Failed to allocate attribute array while creating geometry '%s'.\n",
                                 geometry->GetNameText())
                     .GetText();
        delete geometry;
        return nullptr;
    }
    std::copy(weld.vertices.begin(), weld.vertices.end(), geometry->vertices.GetData());
    for (uint32_t p = 0; p < m_polygons.size(); ++p)
    {
        nPolygon& polygon = *geometry->polygons.At(p);
        polygon.bindingCount = uint16_t(m_polygons[p]->vertices.size());
        polygon.material = uint16_t(m_polygons[p]->material);
        // The check uses the original 32-bit material index, not the 16-bit value already stored.
        if (m_polygons[p]->material >= m_materials.size())
        {
            Log() << nString::Format(
                         "[*] Polygon %u is referencing a material outside of the material table.\n", p)
                         .GetText();
            polygon.material = 0;
        }
    }
    // AllocateBindings needs the binding counts just written, so it must come after the loop
    // above.
    if (!geometry->AllocateBindings())
    {
        Log() << nString::Format("[!] Failed to allocate attribute array while creating geometry '%s'.\n",
                                 geometry->GetNameText())
                     .GetText();
        delete geometry;
        return nullptr;
    }
    // Because corner order matches binding order, the joined vertex numbers are copied straight
    // in.
    std::copy(cornerVertices.begin(), cornerVertices.end(), geometry->bindings.GetData());

    using Values = const nGeometryTemplate::Polygon&;
    FillAttribute<nVector>(
        *geometry, geometry->vertexNormals, [](Values p) -> const std::vector<nVector>& { return p.normals; },
        m_polygons);
    FillAttribute<nColor>(
        *geometry, geometry->colors, [](Values p) -> const std::vector<nColor>& { return p.colors; },
        m_polygons);
    FillAttribute<nUV>(
        *geometry, geometry->uvSets[0], [](Values p) -> const std::vector<nUV>& { return p.uvSets[0]; },
        m_polygons);
    FillAttribute<nUV>(
        *geometry, geometry->uvSets[1], [](Values p) -> const std::vector<nUV>& { return p.uvSets[1]; },
        m_polygons);
    FillAttribute<nUV>(
        *geometry, geometry->uvSets[2], [](Values p) -> const std::vector<nUV>& { return p.uvSets[2]; },
        m_polygons);

    // No default materials are created, since every slot is filled from the template right below.
    if (!geometry->AllocateMaterials(uint32_t(m_materials.size()), false))
    {
        Log() << nString::Format("[!] Failed to allocate material array when creating geometry '%s'.\n",
                                 geometry->GetNameText())
                     .GetText();
        delete geometry;
        return nullptr;
    }
    // The geometry shares the template's materials rather than owning copies of them.
    for (uint32_t m = 0; m < m_materials.size(); ++m)
        *geometry->materials.At(m) = m_materials[m];
    geometry->Check();
    // The box comes from the welded vertices, with no matrix applied.
    geometry->box = geometry->GetMinMax(nullptr);
    return geometry;
}
