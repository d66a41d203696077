/*
 * Builds and walks the terrain's level-of-detail quadtree and turns its nodes into patches.
 * BuildQuadtree starts a root over the whole grid, and BuildNode splits each node into four with
 * half the sample stride until the stride reaches 0 or the depth limit, taking each box from the
 * sampled heights. Render walks down from the root, dropping nodes outside the camera's frustum
 * and opening near ones, and queues each chosen node. A queued node answers for its patch key,
 * page of vertices, placement and material through the nTerrainPatch overrides. BuildPatch makes a
 * standalone geometry for a node instead.
 */
#include "engine/items/nTerrain.h"

#include "core/base/nLog.h"
#include "core/math/nFrustum.h"
#include "core/math/nMatrix4.h"
#include "engine/Quenvar.h"
#include "engine/items/nCamera.h"
#include "geometry/nGeometry.h"
#include "render/nRenderer.h"

#include <algorithm>
#include <limits>
#include <new>

namespace
{
// The points from first to first + count, every step, the last one always included.
template <typename Visit> void ForEachSample(int32_t first, int32_t count, int32_t step, Visit&& visit)
{
    // Offsets grow by step and are clamped to count, so the last point is visited once even when
    // step does not divide count: first 0, count 10, step 4 visits 0, 4, 8 and 10. A step of 0
    // with a positive count never ends, and BuildNode never makes a node of stride 0.
    for (int32_t offset = 0;; offset = std::min(offset + step, count))
    {
        visit(first + offset);
        if (offset == count)
            break;
    }
}
} // namespace

nTerrain::QuadNode::QuadNode(nTerrain& terrain, int32_t column, int32_t row, int32_t columns, int32_t rows,
                             int32_t stride)
    : terrain(&terrain), column(column), row(row), columns(columns), rows(rows), stride(stride)
{
}

nTerrain::QuadNode::~QuadNode() = default;

// The root samples every w / 64 points, but at least every point, so that small grids draw too.
void nTerrain::BuildQuadtree()
{
    m_root.reset();
    if (!HasHeightmap())
        return;
    // The stride depends only on the width and halves at each level: a grid 1024 cells wide gives
    // strides 16, 8, 4, 2 and 1, so five levels, the last sampling every point.
    m_root = BuildNode(0, 0, m_gridWidth, m_gridHeight, std::max(m_gridWidth / 64, 1), 0);
}

std::unique_ptr<nTerrain::QuadNode> nTerrain::BuildNode(int32_t column, int32_t row, int32_t columns,
                                                        int32_t rows, int32_t stride, int32_t depth)
{
    // Stride 0 ends the recursion below a node of stride 1, MaxTreeDepth caps it for large
    // strides, and an empty region comes from halving a single row or column.
    if (stride == 0 || depth == MaxTreeDepth || columns == 0 || rows == 0)
        return nullptr;
    // A failed allocation gives a null subtree instead of throwing.
    std::unique_ptr<QuadNode> node(new (std::nothrow) QuadNode(*this, column, row, columns, rows, stride));
    if (!node)
        return nullptr;
    // The height range covers only the points this node samples: every stride along both axes,
    // plus the last row and column.
    float lowest = At(column, row);
    float highest = lowest;
    ForEachSample(row, rows, stride,
                  [&](int32_t j)
                  {
                      ForEachSample(column, columns, stride,
                                    [&](int32_t i)
                                    {
                                        lowest = std::min(lowest, At(i, j));
                                        highest = std::max(highest, At(i, j));
                                    });
                  });
    const float halfWidth = m_worldWidth * 0.5f;
    const float halfDepth = m_worldDepth * 0.5f;
    // Rows run toward -z. With resolution 1, depth 100 and rows 0 to 50, z runs from 50 - 50 = 0
    // to 50 - 0 = 50, so the min corner takes the larger row.
    node->box = nMinMax(nVector(float(column) * m_resolution - halfWidth, lowest,
                                -(float(row + rows) * m_resolution - halfDepth)),
                        nVector(float(column + columns) * m_resolution - halfWidth, highest,
                                -(float(row) * m_resolution - halfDepth)));
    // The odd cell goes to the right and lower halves, so 5 columns split into 2 and 3. With one
    // column, the left children get no columns and come back null.
    const int32_t half = stride / 2;
    const int32_t left = columns / 2, top = rows / 2;
    node->children[0] = BuildNode(column, row, left, top, half, depth + 1);
    node->children[1] = BuildNode(column + left, row, columns - left, top, half, depth + 1);
    node->children[2] = BuildNode(column, row + top, left, rows - top, half, depth + 1);
    node->children[3] = BuildNode(column + left, row + top, columns - left, rows - top, half, depth + 1);
    return node;
}

void nTerrain::GetMinMax(nMinMax& out)
{
    if (m_root)
        out = m_root->box;
    else
        nItem::GetMinMax(out);
}

// Updating the item only refreshes its cached matrices, so the box is asked of a const renderable.
void nTerrain::GetWorldMinMax(nMinMax& box) const
{
    auto& self = const_cast<nTerrain&>(*this);
    if (!m_root)
    {
        self.nItem::GetMinMax(box);
        return;
    }
    const nMatrix4& world = self.GetWorldMatrix();
    const nMinMax& local = m_root->box;
    // Each of the eight corners, chosen by the bits of corner, is moved to world space and
    // enclosed, so a rotated terrain gets a world box wider than the turned box.
    for (int corner = 0; corner < 8; ++corner)
    {
        const nVector point =
            nVector(corner & 1 ? local.max.x : local.min.x, corner & 2 ? local.max.y : local.min.y,
                    corner & 4 ? local.max.z : local.min.z)
                .MulMatrix4(world);
        if (corner == 0)
            box = nMinMax(point, point);
        else
            box.Extend(point);
    }
}

void nTerrain::Render(nCamera* camera, nItem* viewItem, nAutoList<nRenderablePrimitive*>* drawList, int32_t,
                      bool)
{
    if (!m_root)
        return;
    const nMatrix4& world = GetWorldMatrix();
    // The eye is the camera's position, else the view item's stored one, else the terrain's own.
    // Only a camera supplies a frustum, so without one nothing is culled. The pass and cull
    // arguments are ignored.
    nVector eye = world.GetTranslation();
    if (camera)
        eye = camera->GetWorldMatrix().GetTranslation();
    else if (viewItem)
        eye = viewItem->GetStoredWorldMatrix().GetTranslation();
    QueueNode(*m_root, camera ? &camera->GetViewFrustum() : nullptr, world, eye, drawList);
}

// A node no farther from the eye than its own diagonal is too coarse and gives way to its children.
void nTerrain::QueueNode(QuadNode& node, const nFrustum* frustum, const nMatrix4& world, const nVector& eye,
                         nAutoList<nRenderablePrimitive*>* drawList)
{
    if (frustum && frustum->TestMinMax(node.box, &world) == nFrustum::Outside)
        return;
    const nVector centre = ((node.box.min + node.box.max) * 0.5f).MulMatrix4(world);
    // The centre is moved to world space but the diagonal stays in terrain units. A node of 64 by
    // 64 cells at resolution 1 with heights spanning 10 has a diagonal of about 91, so an eye
    // within 91 of its centre opens it.
    const float diagonal = (node.box.max - node.box.min).Length();
    if (node.HasChildren() && (centre - eye).Length() <= diagonal)
    {
        for (std::unique_ptr<QuadNode>& child : node.children)
            if (child)
                QueueNode(*child, frustum, world, eye, drawList);
        return;
    }
    // A node with no children is queued at any distance, and the node itself is the patch the
    // entry carries.
    AppendDrawEntry(drawList, nRenderablePrimitive::KindTerrainNode, static_cast<nItem*>(this),
                    static_cast<nTerrainPatch*>(&node));
}

nGeometry* nTerrain::BuildPatch(QuadNode& node)
{
    Quenvar* engine = GetEngine();
    nSharedPtr<nGeometry> geometry(new nGeometry(engine));
    if (!geometry)
        return nullptr;
    uint32_t across = 0, down = 0;
    // Counting through ForEachSample includes the clamped last point: 10 columns at stride 4 give
    // 4 points across, so 3 quads.
    ForEachSample(0, node.columns, node.stride, [&](int32_t) { ++across; });
    ForEachSample(0, node.rows, node.stride, [&](int32_t) { ++down; });
    const uint32_t quads = (across - 1) * (down - 1);
    // If any allocation fails, the method returns null and node.patch stays as it was.
    if (!geometry->vertices.Resize(across * down) || !geometry->SetPolygonCount(quads))
        return nullptr;
    uint32_t vertex = 0;
    // Vertices go row by row in grid units: x is the column index, z minus the row index, and y
    // the stored height, neither scaled by the resolution nor centred.
    ForEachSample(node.row, node.rows, node.stride,
                  [&](int32_t j)
                  {
                      ForEachSample(node.column, node.columns, node.stride,
                                    [&](int32_t i) {
                                        *geometry->vertices.At(vertex++) =
                                            nVector(float(i), At(i, j), -float(j));
                                    });
                  });
    for (uint32_t quad = 0; quad < quads; ++quad)
        geometry->polygons.At(quad)->bindingCount = 4;
    if (!geometry->AllocateBindings() || !geometry->AllocateMaterials(1, true))
        return nullptr;
    uint32_t* binding = geometry->bindings.GetData();
    for (uint32_t y = 0; y + 1 < down; ++y)
        for (uint32_t x = 0; x + 1 < across; ++x)
        {
            // Each quad binds its corner, then the one below (first + across is the same column on
            // the next row), then below-right, then right.
            const uint32_t first = y * across + x;
            *binding++ = first;
            *binding++ = first + across;
            *binding++ = first + across + 1;
            *binding++ = first + 1;
        }
    geometry->BuildPolygonBindingOffsets();
    geometry->ComputePolygonNormal(true);
    geometry->ComputeVertexNormals(true, -1.0f);
    geometry->box = geometry->GetMinMax(nullptr);
    // The node's patch holds the geometry, so the returned pointer stays valid as long as that
    // does.
    if (engine)
        geometry->renderData = engine->GetRenderer()->SetupGeometry(geometry.Get());
    node.patch = geometry;
    return node.patch.Get();
}

int32_t nTerrain::QuadNode::GetPageStep() const
{
    const int32_t span = std::max(columns, rows);
    // A page of PageSize points spans PageSize - 1 steps, so covering is the span divided by that,
    // rounded up: with PageSize - 1 = 16 and a span of 40, (40 + 15) / 16 = 3, and 16 steps of 3
    // reach 48.
    const int32_t covering = (span + int32_t(PageSize) - 2) / int32_t(PageSize - 1);
    return std::max({stride, covering, 1});
}

nTerrainPatchKey nTerrain::QuadNode::GetPatchKey() const
{
    return {terrain, this, terrain->GetRevision()};
}

void nTerrain::QuadNode::FillPatchPage(nTerrainPageVertex* vertices) const
{
    const int32_t step = GetPageStep();
    const float resolution = terrain->GetResolution();
    const float gridWidth = float(terrain->GetGridWidth());
    const float gridDepth = float(terrain->GetGridDepth());
    for (uint32_t j = 0; j < PageSize; ++j)
    {
        // Offsets clamp to the node's last row and column, so page points past the region repeat
        // the edge points instead of reading beyond the node.
        const int32_t down = std::min(int32_t(j) * step, rows);
        for (uint32_t i = 0; i < PageSize; ++i)
        {
            const int32_t across = std::min(int32_t(i) * step, columns);
            const int32_t pointColumn = column + across, pointRow = row + down;
            const PackedNormal& normal =
                *terrain->m_normals.At(uint32_t(pointRow * (terrain->m_gridWidth + 1) + pointColumn));
            nTerrainPageVertex& vertex = vertices[j * PageSize + i];
            // Positions are relative to the node's corner and scaled by the resolution, to match
            // GetPatchPlacement. u and v run from 0 to 1 over the whole grid, so neighbouring
            // nodes agree at shared points.
            vertex.x = float(across) * resolution;
            vertex.y = terrain->GetPointHeight(pointColumn, pointRow);
            vertex.z = -float(down) * resolution;
            vertex.normal[0] = normal.x;
            vertex.normal[1] = normal.y;
            vertex.normal[2] = normal.z;
            vertex.normal[3] = 0;
            vertex.u = float(pointColumn) / gridWidth;
            vertex.v = float(pointRow) / gridDepth;
        }
    }
    // Each skirt vertex copies its edge vertex, then drops to the lowest height on that edge's
    // line, never rising above the edge. On the terrain's border the low is the highest float, so
    // the skirt stays level with the edge.
    for (uint32_t edge = 0; edge < EdgeCount; ++edge)
    {
        const float low = GetSkirtLow(edge);
        for (uint32_t k = 0; k < PageSize; ++k)
        {
            nTerrainPageVertex& skirt = vertices[SkirtVertex(edge, k)];
            skirt = vertices[EdgeGridVertex(edge, k)];
            skirt.y = std::min(skirt.y, low);
        }
    }
}

float nTerrain::QuadNode::GetSkirtLow(uint32_t edge) const
{
    const bool alongRow = edge == EdgeFirstRow || edge == EdgeLastRow;
    const int32_t line = edge == EdgeFirstRow      ? row
                         : edge == EdgeLastRow     ? row + rows
                         : edge == EdgeFirstColumn ? column
                                                   : column + columns;
    const int32_t border = alongRow ? terrain->GetGridDepth() : terrain->GetGridWidth();
    float low = std::numeric_limits<float>::max();
    if (line == 0 || line == border)
        return low;
    const int32_t first = alongRow ? column : row;
    const int32_t last = first + (alongRow ? columns : rows);
    // Every point from first to last counts, not just the page's samples, so the skirt reaches at
    // least as low as a neighbour that samples the line more finely.
    for (int32_t point = first; point <= last; ++point)
        low = std::min(low, alongRow ? terrain->At(point, line) : terrain->At(line, point));
    return low;
}

// A translation only: the normals are the terrain's own, which a scale in the placement would
// bend (the normal matrix divides by it), so the pages hold positions in terrain units.
void nTerrain::QuadNode::GetPatchPlacement(nMatrix4& placement) const
{
    // The node's point (column, row) sits at x = column r - width / 2 and z = depth / 2 - row r,
    // so the page vertex at 0 lands there; y stays 0 because the heights are absolute.
    placement = nMatrix4::FromTranslation(
        float(column) * terrain->GetResolution() - terrain->GetWorldWidth() * 0.5f, 0.0f,
        terrain->GetWorldDepth() * 0.5f - float(row) * terrain->GetResolution());
}

nMaterial* nTerrain::QuadNode::GetPatchMaterial() const
{
    return terrain->GetDrawMaterial();
}
