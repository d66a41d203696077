#pragma once

#include <cstdint>

class nMaterial;
class nMatrix4;

// One vertex of a terrain page, laid out as the renderer's page buffers hold it (24 bytes): the
// position from the patch's corner, the packed unit normal (three signed bytes, component x 127)
// and the blend-map coordinates.
struct nTerrainPageVertex
{
    float x, y, z;
    int8_t normal[4];
    float u, v;
};
static_assert(sizeof(nTerrainPageVertex) == 24, "a page vertex is 24 bytes");

// Names the content of one page: the terrain, its node and the revision of the terrain's heights.
struct nTerrainPatchKey
{
    const void* terrain = nullptr;
    const void* node = nullptr;
    uint64_t revision = 0;

    bool operator==(const nTerrainPatchKey& other) const
    {
        return terrain == other.terrain && node == other.node && revision == other.revision;
    }
};

// A terrain patch as the renderer draws it: the payload of a kind 2 draw entry. It fills one page:
// a grid of PageSize x PageSize vertices, then a skirt along each of the grid's four edges.
// Grid vertex (i, j) lies at (i s, height, -j s) from the patch's corner, s being the patch's step
// between points in the terrain's units, except that a patch narrower than the page repeats its
// last column and row there (zero-area quads). Skirt vertex k of an edge hangs straight below the
// edge's k-th grid vertex (along i for a row, along j for a column), as low as the terrain's
// lowest point on that edge line: a neighbour drawn at another step meets the patch along a
// different line of heights, and the skirt fills the crack between the two. An edge on the
// terrain's own border has nothing beside it, and its skirt stays at the grid. The placement
// moves the corner to its place in the terrain item's own space without scaling, so the normals
// the page holds stay the terrain's.
class nTerrainPatch
{
public:
    static constexpr uint32_t PageSize = 65;
    static constexpr uint32_t GridVertexCount = PageSize * PageSize;
    enum Edge : uint32_t
    {
        EdgeFirstRow,
        EdgeLastRow,
        EdgeFirstColumn,
        EdgeLastColumn,
        EdgeCount,
    };
    static constexpr uint32_t PageVertexCount = GridVertexCount + EdgeCount * PageSize;

    // The grid vertex the k-th vertex of an edge's skirt hangs below.
    static constexpr uint32_t EdgeGridVertex(uint32_t edge, uint32_t k)
    {
        switch (edge)
        {
        case EdgeFirstRow:
            return k;
        case EdgeLastRow:
            return (PageSize - 1) * PageSize + k;
        case EdgeFirstColumn:
            return k * PageSize;
        default:
            return k * PageSize + PageSize - 1;
        }
    }
    static constexpr uint32_t SkirtVertex(uint32_t edge, uint32_t k)
    {
        return GridVertexCount + edge * PageSize + k;
    }

    virtual nTerrainPatchKey GetPatchKey() const = 0;
    // PageVertexCount vertices: the grid row by row, then the skirts edge by edge.
    virtual void FillPatchPage(nTerrainPageVertex* vertices) const = 0;
    virtual void GetPatchPlacement(nMatrix4& placement) const = 0;
    // Null when the terrain has none.
    virtual nMaterial* GetPatchMaterial() const = 0;

protected:
    ~nTerrainPatch() = default;
};
