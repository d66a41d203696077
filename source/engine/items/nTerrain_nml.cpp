/*
 * Reads and writes the terrain's "Terrain" block of scene files. ParseTag walks the block's
 * children once, in file order, and hands each known tag to a setter or to ReadLayers or
 * ReadHeightmap; at the end it bumps the revision so pages made from earlier heights count as
 * stale. ReadHeightmap replaces the grid: it frees the old one, allocates the new size, fills it
 * from the named file, then computes normals and rebuilds the quadtree, in that order, since both
 * read the heights. SerializeTag writes the same tags back, naming the height file rather than
 * holding its heights.
 */
#include "engine/items/nTerrain.h"

#include "core/base/nLog.h"
#include "core/io/nIOHandle.h"
#include "core/io/nIOSystem.h"
#include "core/nml/nMetaTag.h"
#include "engine/Quenvar.h"
#include "engine/items/nItemTags.h"
#include "geometry/nMaterial.h"
#include "platform/nPlatform.h"

namespace
{
constexpr const char* Block = "Terrain";
constexpr const char* LayerTextureTags[nTerrain::LayerTextureCount] = {"Diffuse", "Normal", "Specular",
                                                                       "Self"};
// Indexed by the UVAxis values 0 to 2; ReadLayers maps a name to its index and SerializeTag maps
// the index back to a name.
constexpr const char* UVAxisNames[] = {"XZ", "XY", "ZY"};

// Gives the LayerTexture slot whose tag name matches, or -1 for any other name, which ReadLayers
// then tests against the UV tags.
int FindLayerTexture(const nString& name)
{
    for (int texture = 0; texture < nTerrain::LayerTextureCount; ++texture)
        if (name == LayerTextureTags[texture])
            return texture;
    return -1;
}
} // namespace

bool nTerrain::ParseTag(nMetaFile& file, nMetaTag& tag)
{
    if (!CheckBlockName(tag, Block, "Could not parse terrain. Root tag id is incorrect ("))
        return false;
    Quenvar* engine = GetEngine();
    nLinkedListIterator iterator;
    while (nMetaTag* child = tag.GetNextChild(iterator))
    {
        const nString& name = child->GetName();
        nString text;
        // Tags apply as they come, so a later tag overwrites an earlier one of the same name.
        // Width and Height go straight into the world size, and a Heightmap block after them
        // resets that size through AllocateHeightmap.
        if (name == "Item")
            nItem::ParseTag(file, *child);
        else if (name == "Width")
            ReadRealTag(*child, Block, m_worldWidth);
        else if (name == "Height")
            ReadRealTag(*child, Block, m_worldDepth);
        else if (name == "Material")
        {
            // Only a block that parses is installed, marked inline so it is written back as a
            // block; a failed one leaves the current material in place.
            nSharedPtr<nMaterial> material(new nMaterial(engine));
            if (material && material->ParseTag(file, *child))
                SetMaterial(material.Get(), true);
        }
        else if (name == "MaterialName")
        {
            // An empty name, or a terrain with no engine, clears the material rather than keeping
            // the old one.
            if (ReadStringTag(*child, Block, text))
                SetMaterial(engine && !text.IsEmpty() ? engine->LoadMaterial(text.GetText()) : nullptr,
                            false);
        }
        else if (name == "Layers")
            ReadLayers(*child);
        else if (name == "Blendmap")
        {
            if (ReadStringTag(*child, Block, text))
                SetBlendMap(text.GetText());
        }
        else if (name == "Heightmap")
            ReadHeightmap(*child);
        else
            LogUnknownTag(*child, Block);
    }
    ++m_revision;
    return true;
}

void nTerrain::ReadLayers(const nMetaTag& tag)
{
    nLinkedListIterator iterator;
    while (const nMetaTag* child = tag.GetNextChild(iterator))
    {
        if (child->GetName() != "Layer")
        {
            LogUnknownTag(*child, "Layers");
            continue;
        }
        int32_t index = 0;
        // The index is found before the parts are walked, so textures listed ahead of the Index
        // tag still reach the right layer; a missing or out-of-range index falls back to layer 0
        // and writes into it.
        const nMetaTag* indexTag = child->GetTypedTag("Index", TagTypeInteger);
        if (indexTag)
            indexTag->GetValue().GetInt(index);
        if (index < 0 || index >= LayerCount)
            index = 0;
        Layer& layer = m_layers[index];
        nLinkedListIterator parts;
        while (const nMetaTag* part = child->GetNextChild(parts))
        {
            const nString& name = part->GetName();
            const int texture = FindLayerTexture(name);
            nString text;
            if (texture >= 0)
            {
                if (ReadStringTag(*part, "Layer", text))
                    SetLayerTexture(index, texture, text.GetText());
            }
            else if (name == "UVAngle")
                ReadRealTag(*part, "Layer", layer.uvAngle);
            else if (name == "UVTiling")
                ReadRealTag(*part, "Layer", layer.uvTiling);
            else if (name == "UVAxis")
            {
                // A name other than XZ, XY or ZY leaves the axis as it was; the Index part was
                // already read, so it is skipped without a log line.
                if (!ReadStringTag(*part, "Layer", text))
                    continue;
                for (int32_t axis = 0; axis < 3; ++axis)
                    if (text == UVAxisNames[axis])
                        layer.uvAxis = axis;
            }
            else if (name != "Index")
                LogUnknownTag(*part, "Layer");
        }
    }
}

// A height file that does not exist goes to the engine's hook for missing height files. The grid is checked and allocated first (a grid the run's budget cannot hold has no
// heights), then filled from the file: a file that is missing or does not fit the grid leaves the
// terrain flat at 0, a surface that content still stands on.
void nTerrain::ReadHeightmap(const nMetaTag& tag)
{
    const nMetaTag* width = tag.GetTypedTag("Width", TagTypeInteger);
    const nMetaTag* height = tag.GetTypedTag("Height", TagTypeInteger);
    const nMetaTag* data = tag.GetTypedTag("Data", TagTypeString);
    const nMetaTag* resolution = tag.GetTypedTag("Resolution", TagTypeReal);
    // All four tags must be present with these types; if one is missing, nothing has been freed
    // yet and the current grid stays.
    if (!width || !height || !data || !resolution)
    {
        nLogHolder::Get() << "[!] Invalid heightmap information, incomplete <Heightmap> tag in <Terrain>.\n";
        return;
    }
    int32_t columns = 0, rows = 0;
    float cell = 0.0f;
    // These Width and Height values count cells along x and z, unlike the block's world Width and
    // Height.
    width->GetValue().GetInt(columns);
    height->GetValue().GetInt(rows);
    resolution->GetValue().GetFloat(cell);
    // The name is kept before any loading, so it is written back even when the file is missing or
    // the wrong size.
    data->GetValue().GetString(m_heightFileName);
    FreeHeightmap();
    nString path = m_heightFileName;
    Quenvar* engine = GetEngine();
    Quenvar::NotFoundHook notFound = engine ? engine->GetHeightmapNotFoundHook() : nullptr;
    if (notFound && !nPlatform::Get().GetIOSystem().Exists(path))
        notFound(path);
    // On failure the old heights are already freed, so the terrain is left without heights.
    if (!AllocateHeightmap(columns, rows, cell))
        return;
    LoadHeightFile(path.GetText());
    // With no region given, ComputeNormals covers the whole grid.
    ComputeNormals();
    BuildQuadtree();
}

nMetaTag* nTerrain::SerializeTag(nMetaFile& file) const
{
    nMetaTag* tag = new nMetaTag(Block);
    if (!tag)
    {
        nLogHolder::Get() << "[!] Could not serialize terrain. Failed to create root tag.\n";
        return nullptr;
    }
    // The order follows what ParseTag accepts: item, world size, material, layers, blend map,
    // height map.
    AddChildBlock(*tag, nItem::SerializeTag(file));
    tag->AddChildFloat("Width", m_worldWidth);
    tag->AddChildFloat("Height", m_worldDepth);
    // A material read inline goes back inline: its name names no file.
    if (m_material && m_inlineMaterial)
        AddChildBlock(*tag, m_material->SerializeTag(file));
    else if (m_material)
        tag->AddChildString("MaterialName", m_material->name.GetText() ? m_material->name.GetText() : "");
    if (nMetaTag* layers = tag->AddChild("Layers"))
        for (int32_t index = 0; index < LayerCount; ++index)
        {
            const Layer& layer = m_layers[index];
            // A layer with neither a diffuse nor a normal name is left out, along with its
            // specular and self names and its UV settings.
            if (layer.names[LayerDiffuse].IsEmpty() && layer.names[LayerNormal].IsEmpty())
                continue;
            nMetaTag* entry = layers->AddChild("Layer");
            if (!entry)
            {
                nLogHolder::Get() << "[!] Failed to serialize terrain layer " << index << ".\n";
                continue;
            }
            entry->AddChildInt("Index", index);
            for (int texture = 0; texture < LayerTextureCount; ++texture)
                if (!layer.names[texture].IsEmpty())
                    entry->AddChildString(LayerTextureTags[texture], layer.names[texture].GetText());
            entry->AddChildFloat("UVAngle", layer.uvAngle);
            entry->AddChildFloat("UVTiling", layer.uvTiling);
            // An axis outside 0 to 2 is written as XZ.
            entry->AddChildString("UVAxis",
                                  UVAxisNames[layer.uvAxis >= 0 && layer.uvAxis < 3 ? layer.uvAxis : 0]);
        }
    if (!m_blendMapName.IsEmpty())
        tag->AddChildString("Blendmap", m_blendMapName.GetText());
    // Only a terrain with heights writes this block. It records the grid size, resolution and file
    // name, not the heights, so heights set after loading are not carried by it.
    if (HasHeightmap())
        if (nMetaTag* heightmap = tag->AddChild("Heightmap"))
        {
            heightmap->AddChildInt("Width", m_gridWidth);
            heightmap->AddChildInt("Height", m_gridHeight);
            heightmap->AddChildFloat("Resolution", m_resolution);
            heightmap->AddChildString("Data", m_heightFileName.GetText() ? m_heightFileName.GetText() : "");
        }
    return tag;
}
