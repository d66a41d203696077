/*
 * Reads a geometry from a parsed tag tree. ParseTag checks that the root is "Geometry", clears the
 * geometry and reads each known chunk: materials, vertices, polygons, normals, tangents, skin,
 * colours, UVs, proxies and LOD settings. Where a binary chunk and its text variant could both be
 * present, the binary one wins. Text polygons are filtered only once every chunk is in. A result
 * without vertices or polygons fails, and one without materials gets a single default material.
 * ReadMaterials sizes the material array in a first pass and fills it in file order in a second;
 * ReadSkin rebuilds bone names, bind matrices and normalised per-vertex weights.
 */
#include "geometry/nGeometry.h"

#include "core/base/nLog.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "render/nEngineServices.h"

#include <chrono>
#include <cstdio>

bool nGeometry::ParseTag(nMetaFile& file, nMetaTag& tag)
{
    const auto start = std::chrono::steady_clock::now();
    nLog& log = nLogHolder::Get();
    log << nString::Format("[H] Loading geometry '%s'.\n", file.GetFileName().GetText()).GetText();
    // The box is reset before the root check, so a file rejected at its root tag leaves a box at
    // the origin rather than the previous one.
    box = nMinMax(nVector(0.0f, 0.0f, 0.0f, 1.0f), nVector(0.0f, 0.0f, 0.0f, 1.0f));
    if (tag.GetName() != "Geometry")
    {
        log << "[!] Could not parse material. Root tag id is incorrect (" << tag.GetName() << ")...\n";
        return false;
    }
    Clear();
    if (const nMetaTag* chunk = tag.GetTag("Materials"))
        ReadMaterials(file, *chunk);
    // The binary "Vertex" chunk takes precedence; "AVertex" is read only when it is absent.
    if (const nMetaTag* chunk = tag.GetTag("Vertex"))
        ReadVertex(*chunk);
    else if (const nMetaTag* textChunk = tag.GetTag("AVertex"))
        ReadTextVertex(*textChunk);
    // Polygons from a binary chunk are checked as they are read; others are scanned once all chunks are in.
    bool polygonsUsable = false;
    // polygonsUsable is true only when the binary reader reports its polygons usable; text
    // polygons always go through the scan after the loop.
    if (const nMetaTag* chunk = tag.GetTag("Polygon"))
        polygonsUsable = ReadPolygon(*chunk);
    else if (const nMetaTag* textChunk = tag.GetTag("APolygon"))
        ReadTextPolygon(*textChunk);
    if (const nMetaTag* chunk = tag.GetTag("PNormal"))
        ReadPolygonNormals(*chunk);
    if (const nMetaTag* chunk = tag.GetTag("VNormal"))
        ReadVertexNormals(*chunk);
    if (const nMetaTag* chunk = tag.GetTag("VTangent"))
        ReadVertexTangents(*chunk);
    // The skin must come after the vertices, because ReadSkin sizes its weight array by the vertex
    // count read so far.
    if (const nMetaTag* chunk = tag.GetTag("Skin"))
        ReadSkin(*chunk);
    if (const nMetaTag* chunk = tag.GetTag("RGB"))
        ReadColors(*chunk);
    else if (const nMetaTag* textChunk = tag.GetTag("ARGB"))
        ReadTextColors(*textChunk);
    if (const nMetaTag* chunk = tag.GetTag("UV"))
        ReadUV(*chunk);
    else if (const nMetaTag* textChunk = tag.GetTag("AUV"))
        ReadTextUV(*textChunk);
    // LoadProxy returns null when it cannot resolve a name, so a present but unusable proxy tag
    // clears any proxy held before.
    if (const nMetaTag* chunk = tag.GetTag("LodProxy"))
        lodProxy = LoadProxy(*chunk);
    if (const nMetaTag* chunk = tag.GetTag("ShadowProxy"))
        shadowProxy = LoadProxy(*chunk);
    nLinkedListIterator iterator;
    // Every direct child is scanned, so a later "LodDistance", "LodNull" or "ShadowNull" overrides
    // an earlier one; the flags are set or cleared from the tag's boolean.
    while (const nMetaTag* child = tag.GetNextChild(iterator))
    {
        if (child->GetName() == "LodDistance")
            child->GetValue().GetFloat(lodDistance);
        else if (child->GetName() == "LodNull")
            flags = child->GetBool() ? flags | FlagLodNull : flags & ~uint32_t(FlagLodNull);
        else if (child->GetName() == "ShadowNull")
            flags = child->GetBool() ? flags | FlagShadowNull : flags & ~uint32_t(FlagShadowNull);
    }
    if (!polygonsUsable)
        DropUnusablePolygons();
    if (vertices.GetCount() == 0)
    {
        log << nString::Format("[!] No vertice in geometry '%s'.\n", GetNameText()).GetText();
        return false;
    }
    if (polygons.GetCount() == 0)
    {
        log << nString::Format("[!] No polygon in geometry '%s'.\n", GetNameText()).GetText();
        return false;
    }
    // A missing material is not an error: one slot is allocated and only a warning is logged.
    if (materials.GetCount() == 0)
    {
        AllocateMaterials(1, true);
        log << nString::Format("[*] Expected at least one material in geometry '%s'.\n", GetNameText())
                   .GetText();
    }
    Check();
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    log << nString::Format("Done in %ldms. %u vertice, %u polygon(s), %u material(s).\n", long(elapsed),
                           vertices.GetCount(), polygons.GetCount(), materials.GetCount())
               .GetText();
    return true;
}

void nGeometry::ReadMaterials(nMetaFile& file, const nMetaTag& tag)
{
    // The first pass counts only "Material" and "MaterialRef" children, so the array has exactly
    // one slot per reference or embedded material and no others.
    uint32_t count = 0;
    nLinkedListIterator iterator;
    while (const nMetaTag* child = tag.GetNextChild(iterator))
        if (child->GetName() == "Material" || child->GetName() == "MaterialRef")
            ++count;
    if (!AllocateMaterials(count, false))
        return;
    uint32_t slot = 0;
    iterator = nLinkedListIterator();
    while (nMetaTag* child = tag.GetNextChild(iterator))
    {
        if (child->GetName() == "Material")
        {
            // nMaterial's operator new is noexcept, so a failed allocation shows up here as null
            // instead of as an exception.
            auto* material = new nMaterial(engine);
            if (!material)
                continue;
            // Owner and embedded are set, and the material is stored in its slot, before it is
            // parsed; its ParseTag result is not checked, so a material that fails to parse still
            // occupies its slot.
            material->owner = this;
            material->embedded = true;
            *materials.At(slot++) = material;
            material->ParseTag(file, *child);
        }
        else if (child->GetName() == "MaterialRef")
        {
            nString reference;
            if (engine && child->GetValue().GetString(reference) && reference.GetText())
                *materials.At(slot) = engine->LoadMaterial(reference.GetText(), false);
            // The slot advances even when the reference cannot be loaded, so later materials keep
            // their file positions and that slot keeps whatever the allocation left in it.
            ++slot;
        }
    }
}

nGeometry* nGeometry::LoadProxy(const nMetaTag& tag)
{
    nString proxyName;
    if (!engine || !tag.GetValue().GetString(proxyName) || !proxyName.GetText())
        return nullptr;
    // The proxy is loaded in the same cpuOnly mode as this geometry.
    return engine->LoadGeometry(proxyName.GetText(), cpuOnly, false);
}

void nGeometry::ReadSkin(const nMetaTag& tag)
{
    // Earlier skin data is freed first, so a skin read twice does not mix old and new bones.
    boneNames.Free();
    boneMatrices.Free();
    weights.Free();
    if (const nMetaTag* bones = tag.GetTag("Bones"))
    {
        if (!AllocateSkin(bones->GetChildCount()))
        {
            nLogHolder::Get() << "[!] Failed to allocate bone id list.\n";
            return;
        }
        uint32_t index = 0;
        nLinkedListIterator iterator;
        while (const nMetaTag* bone = bones->GetNextChild(iterator))
            bone->GetValue().GetString(*boneNames.At(index++));
    }
    const uint32_t boneCount = GetBoneCount();
    // Bind matrices are read only when there is one per bone; a bind that fails to parse becomes a
    // default-constructed matrix rather than a partially read one.
    if (const nMetaTag* binds = tag.GetTag("Binds");
        binds && boneCount && binds->GetChildCount() == boneCount)
    {
        uint32_t index = 0;
        nLinkedListIterator iterator;
        while (const nMetaTag* bind = binds->GetNextChild(iterator))
            if (!boneMatrices.At(index++)->Parse(bind))
                *boneMatrices.At(index - 1) = nMatrix4();
    }
    const nMetaTag* weightTag = tag.GetTag("Weights");
    if (!weightTag && boneCount != 0)
        nLogHolder::Get() << "[!] Geometry '" << GetNameText()
                          << "' has bones but no weights: it is drawn as stored.\n";
    if (!weightTag || boneCount == 0)
        return;
    // A mismatch only warns: the array below is sized by the vertex count, not by the record
    // count.
    if (weightTag->GetChildCount() != vertices.GetCount())
        nLogHolder::Get() << nString::Format("[*] Incoherent weight count (%u for %u vertice (is the skin "
                                             "being declared before the vertice?)).\n",
                                             weightTag->GetChildCount(), vertices.GetCount())
                                 .GetText();
    // One record per vertex: extra records are dropped, missing ones stay on the first bone.
    if (!weights.Resize(vertices.GetCount()))
    {
        nLogHolder::Get() << "[!] Failed to allocate skin weights array.\n";
        return;
    }
    for (uint32_t v = 0; v < weights.GetCount(); ++v)
        weights.At(v)->weights[0] = 1.0f;
    uint32_t index = 0;
    nLinkedListIterator iterator;
    while (const nMetaTag* child = weightTag->GetNextChild(iterator))
    {
        if (index >= weights.GetCount())
            break;
        nSkinWeight& weight = *weights.At(index++);
        nString text;
        // Each record reads "b0,b1,b2,b3:w0,w1,w2,w3", with weights as 0–255 bytes; a record
        // missing any of the eight fields is skipped and keeps its default weighting.
        int bones[4] = {};
        int bytes[4] = {};
        // An empty text has no characters at all, not even an empty C string.
        if (!child->GetValue().GetString(text) || !text.GetText() ||
            std::sscanf(text.GetText(), "%d,%d,%d,%d:%d,%d,%d,%d", &bones[0], &bones[1], &bones[2], &bones[3],
                        &bytes[0], &bytes[1], &bytes[2], &bytes[3]) != 8)
            continue;
        float sum = 0.0f;
        for (int i = 0; i < 4; ++i)
        {
            // Take "0,1,7,2:128,64,32,0" with 3 bones. Bone 7 is unknown, so it maps to bone 0
            // with weight 0, and the weights become 128/255, 64/255, 0 and 0. Normalising by their
            // sum of 192/255 gives 0.667 and 0.333.
            const bool known = bones[i] >= 0 && uint32_t(bones[i]) < boneCount && bones[i] <= UINT16_MAX;
            weight.bones[i] = uint16_t(known ? bones[i] : 0);
            weight.weights[i] = known && bytes[i] > 0 ? float(bytes[i]) / 255.0f : 0.0f;
            sum += weight.weights[i];
        }
        // When no weight is left (every bone unknown or every byte zero), slot 0 takes the full
        // weight.
        if (sum > 0.0f)
            for (float& w : weight.weights)
                w /= sum;
        else
            weight.weights[0] = 1.0f;
    }
}
