/*
 * Loads materials through the shared resource loader into the current cache's material list,
 * adding one only when its name is not already there. It also builds a default material the first
 * time it is asked for.
 */
#include "engine/Quenvar.h"

#include "engine/resources/nResourceLoader.h"
#include "geometry/nMaterial.h"

nMaterial* Quenvar::LoadMaterial(const char* path, bool bypassCache)
{
    // Bypassing the cache passes a null list, so the material is neither looked up nor kept.
    nResourceList<nMaterial>* list = bypassCache ? nullptr : &m_currentCache->GetMaterialList();
    nMaterial* material =
        LoadResource(*this, path, list, m_materialNotFound, nCacheAdd::UnlessPresent, [this](const nString& name) {
            auto* loaded = new nMaterial(this);
            if (!loaded)
                return loaded;
            loaded->name = name;
            PushLoadContext(loaded); // what the material's own loads (its textures) read it for
            const bool read = loaded->Load(name.GetText());
            PopLoadContext();
            if (read)
                return loaded;
            delete loaded;
            return static_cast<nMaterial*>(nullptr);
        });
    // The hook runs on every non-null result, whether it came from the cache or was read just now.
    if (material && m_materialLoaded)
        m_materialLoaded(material);
    return material;
}

nMaterial* Quenvar::GetDefaultMaterial()
{
    if (!m_defaultMaterial)
    {
        // It is built once and kept until FreeResourceCaches resets it.
        m_defaultMaterial = new nMaterial(this);
        if (m_defaultMaterial)
            m_defaultMaterial->BuildShaderMapFromStages();
    }
    return m_defaultMaterial.Get();
}
