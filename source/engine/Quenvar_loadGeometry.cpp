/*
 * Loads geometry through the shared resource loader, using the current cache's list for the
 * cpuOnly flag unless the caller bypasses the cache. ReadGeometry only reads. LoadGeometry then
 * asks the renderer for render data when setup-on-load is on and the geometry is not CPU-only,
 * while PreloadGeometry skips that step. Both run the geometry-loaded hook on any result. A list
 * of names being read stops a geometry from loading itself as its own proxy.
 */
#include "engine/Quenvar.h"

#include "core/base/nLog.h"
#include "engine/resources/nResourceLoader.h"
#include "geometry/nGeometry.h"

nGeometry* Quenvar::ReadGeometry(const char* path, bool cpuOnly, bool bypassCache)
{
    // A null list means the result is neither looked up in the cache nor stored in it.
    nResourceList<nGeometry>* list = bypassCache ? nullptr : &m_currentCache->GetGeometryList(cpuOnly);
    return LoadResource(*this, path, list, m_geometryNotFound, nCacheAdd::Append,
                        [this, cpuOnly](const nString& name)
                        {
                            // Names are compared as the file system compares them: a proxy may
                            // name its geometry in another letter case or with other separators.
                            nString key = name.ToLower();
                            // For example, "Models\Tree.geo" becomes the key "models/tree.geo".
                            key.Replace("\\", "/");
                            // A key already in the list is being read further up the stack, so
                            // reading it again would recurse without end.
                            if (m_geometriesLoading.Find(key))
                            {
                                nLogHolder::Get()
                                    << nString::Format("[*] Geometry '%s' is still loading and cannot be its "
                                                       "own proxy; the proxy is left out.\n",
                                                       name.GetText())
                                           .GetText();
                                return static_cast<nGeometry*>(nullptr);
                            }
                            auto* loaded = new nGeometry(this);
                            if (!loaded)
                                return loaded;
                            loaded->name = name;
                            loaded->cpuOnly = cpuOnly;
                            // The key and the load context stay pushed only while Load runs, so
                            // nested loads see them and they are gone afterwards, whether the read
                            // succeeds or fails.
                            m_geometriesLoading.PushBack(key);
                            PushLoadContext(loaded);
                            const bool read = loaded->Load(name.GetText());
                            PopLoadContext();
                            m_geometriesLoading.Remove(key);
                            if (read)
                                return loaded;
                            delete loaded;
                            return static_cast<nGeometry*>(nullptr);
                        });
}

nGeometry* Quenvar::LoadGeometry(const char* path, bool cpuOnly, bool bypassCache)
{
    nGeometry* geometry = ReadGeometry(path, cpuOnly, bypassCache);
    // Geometry returned from the cache may already have render data, so setup runs only when it
    // has none.
    if (geometry && !geometry->renderData && m_setupOnLoad && !cpuOnly)
        geometry->renderData = m_renderer->SetupGeometry(geometry);
    if (geometry && m_geometryLoaded)
        m_geometryLoaded(geometry);
    return geometry;
}

nGeometry* Quenvar::PreloadGeometry(const char* path)
{
    nGeometry* geometry = ReadGeometry(path, false, false);
    if (geometry && m_geometryLoaded)
        m_geometryLoaded(geometry);
    return geometry;
}
