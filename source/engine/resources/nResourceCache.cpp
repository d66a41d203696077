/*
 * Keeps loaded resources in seven per-type lists, plus a sound list with an identity map for
 * lookup by source file. Sounds are found by name through a linear walk, or by identity through a
 * hash lookup; AddSound enters a sound in both. Purge and Clear go over the same seven lists in
 * different orders. Clear also empties the map and the sound list.
 */
#include "engine/resources/nResourceCache.h"

#include "audio/nSound.h"
#include "core/base/nLog.h"
#include "platform/nPlatform.h"

nResourceCache::~nResourceCache()
{
    Clear();
}

nSound* nResourceCache::FindSound(const nString& name) const
{
    // An empty name never matches, not even a sound whose name is empty.
    if (name.IsEmpty())
        return nullptr;
    // Linear walk; with repeated names, the first match wins.
    for (auto* node = m_sounds.GetHead(); node; node = node->next)
        if (node->value->GetName() == name)
            return node->value;
    return nullptr;
}

nSound* nResourceCache::FindSoundByIdentity(const nString& identity) const
{
    if (identity.IsEmpty())
        return nullptr;
    const auto found = m_soundIdentities.find(identity.GetText());
    return found == m_soundIdentities.end() ? nullptr : found->second;
}

bool nResourceCache::AddSound(nSound* sound, const nString& identity)
{
    if (!sound || !m_sounds.PushBack(sound))
        return false;
    // try_emplace keeps the first sound for an identity. A later sound of the same identity is
    // listed but cannot be found by identity.
    if (!identity.IsEmpty())
        m_soundIdentities.try_emplace(identity.GetText(), sound);
    return true;
}

uint32_t nResourceCache::Purge()
{
    nResourceListBase* const lists[] = {&m_particleModels, &m_gpuGeometries, &m_cpuGeometries, &m_materials,
                                        &m_gpuTextures,    &m_cpuTextures,   &m_pictures};
    uint32_t purged = 0;
    // The purged count is summed over all seven lists.
    for (nResourceListBase* list : lists)
        purged += list->RemoveUnshared();
    nLogHolder::Get() << "[H] " << purged << " resource(s) purged.\n";
    return purged;
}

void nResourceCache::Clear()
{
    nResourceListBase* const lists[] = {&m_gpuGeometries, &m_cpuGeometries, &m_materials,     &m_gpuTextures,
                                        &m_cpuTextures,   &m_pictures,      &m_particleModels};
    for (nResourceListBase* list : lists)
        list->Clear();
    // The map is emptied before the sound list, so no entry remains pointing at a sound the list
    // has already disposed of.
    m_soundIdentities.clear();
    m_sounds.Clear();
}

bool PictureCacheUnregister(nResourceList<nPicture>& pictures, const nString& name)
{
    nResourceListBase::Node* node = pictures.FindNodeByName(name.GetText());
    // The identity fallback runs only when the name misses and is not empty. A null node from both
    // lookups reaches RemoveNode, which answers false.
    if (!node && !name.IsEmpty())
        node = pictures.FindNodeByIdentity(nPlatform::Get().GetIOSystem().ResolveIdentity(name));
    return pictures.RemoveNode(node);
}
