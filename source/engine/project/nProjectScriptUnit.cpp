/*
 * Caches the project script's OnSetup and OnUpdate method objects when its instance is made, and
 * frees them on release.
 */
#include "engine/project/nProjectScriptUnit.h"

#include "script/nScriptObject.h"

nProjectScriptUnit::~nProjectScriptUnit()
{
    nProjectScriptUnit::ReleaseInstance();
}

void nProjectScriptUnit::InstanceMade()
{
    CacheMethod(m_onSetup, "OnSetup");
    CacheMethod(m_onUpdate, "OnUpdate");
}

void nProjectScriptUnit::ReleaseInstance()
{
    delete m_onSetup;
    delete m_onUpdate;
    // Nulled so the getters answer null afterwards and a repeated release does not free twice.
    m_onSetup = nullptr;
    m_onUpdate = nullptr;
    nScriptUnit::ReleaseInstance();
}
