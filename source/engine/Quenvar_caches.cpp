/*
 * Keeps a default resource cache and a list of extra caches made on demand, with one of them
 * selected as the current cache that loads read from. Selecting null or deleting the current cache
 * points it back at the default, and freeing all caches resets it the same way. It also keeps a
 * set of the missing files already reported.
 */
#include "engine/Quenvar.h"

#include "core/base/nLog.h"
#include "geometry/nMaterial.h"
#include "render/nRenderer.h"

nResourceCache* Quenvar::NewResourceCache()
{
    auto* cache = new nResourceCache();
    // If the list cannot take the cache, it is deleted here, so the caller gets null and nothing
    // leaks.
    if (!m_extraCaches.PushBack(cache))
    {
        delete cache;
        return nullptr;
    }
    return cache;
}

nResourceCache* Quenvar::SetResourceCache(nResourceCache* cache)
{
    nResourceCache* previous = m_currentCache;
    // The previous cache is returned so a caller can put it back after a scoped switch.
    m_currentCache = cache ? cache : m_defaultCache.get();
    return previous;
}

bool Quenvar::DeleteResourceCache(nResourceCache* cache)
{
    // The default cache is not in this list, so asking to delete it returns false.
    auto* node = m_extraCaches.Find(cache);
    if (!node)
        return false;
    if (m_currentCache == cache)
        m_currentCache = m_defaultCache.get();
    return m_extraCaches.RemoveNode(node);
}

void Quenvar::FreeResourceCaches()
{
    // One is added to the count for the default cache, which is not in the list.
    nLogHolder::Get() << "Freeing " << m_extraCaches.GetCount() + 1 << " resource cache(s)...\n";
    // The renderer's output texture goes with the rest, while the renderer is still open.
    m_renderer->SetOutputTexture(nullptr);
    m_defaultMaterial = nullptr;
    // The current cache is reset before the extra caches are cleared, so it does not point into a
    // cleared cache.
    m_currentCache = m_defaultCache.get();
    m_extraCaches.Clear();
    m_defaultCache->Clear();
    nLogHolder::Get() << "Done.\n";
}

bool Quenvar::IsFirstMissing(const nString& name, const char* kind)
{
    const std::string key = std::string(kind) + '\n' + (name.GetText() ? name.GetText() : "");
    // The set's insert reports true only the first time a kind and name pair is seen. A null name
    // counts as empty.
    return m_missingFilesSaid.insert(key).second;
}
