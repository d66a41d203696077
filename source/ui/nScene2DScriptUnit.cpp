/*
 * Caches the script instance's "OnUpdate" method on instantiation and deletes that cached handle
 * on release.
 */
#include "ui/nScene2DScriptUnit.h"

#include "script/nScriptObject.h"

nScene2DScriptUnit::~nScene2DScriptUnit()
{
    nScene2DScriptUnit::ReleaseInstance();
}

void nScene2DScriptUnit::InstanceMade()
{
    CacheMethod(m_onUpdate, "OnUpdate");
}

void nScene2DScriptUnit::ReleaseInstance()
{
    delete m_onUpdate;
    // Nulled so a second release deletes nothing.
    m_onUpdate = nullptr;
    nScriptUnit::ReleaseInstance();
}
