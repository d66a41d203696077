/*
 * Keeps the four per-frame method handles of a scene's instance in step with it, and counts down a
 * tick budget that holds the scene's updates back.
 */
#include "script/units/nSceneScriptUnit.h"

#include "script/nScriptObject.h"

namespace
{
const char* const MethodNames[SceneMethodCount] = {"OnRenderDone", "OnRenderUI", "OnPhysicStep", "OnUpdate"};
} // namespace

nSceneScriptUnit::~nSceneScriptUnit()
{
    DeleteMethods(m_methods, SceneMethodCount);
}

void nSceneScriptUnit::InstanceMade()
{
    m_updateSuspend = 0;
    for (uint32_t method = 0; method < SceneMethodCount; ++method)
        CacheMethod(m_methods[method], MethodNames[method]);
    CachedMethodsChanged();
}

void nSceneScriptUnit::ReleaseInstance()
{
    DeleteMethods(m_methods, SceneMethodCount);
    nScriptUnit::ReleaseInstance();
    CachedMethodsChanged();
}

uint32_t nSceneScriptUnit::GetCachedMethods() const
{
    return CachedMethodBits(m_methods, SceneMethodCount);
}

bool nSceneScriptUnit::ConsumeUpdateSuspend(int32_t frameTicks)
{
    if (m_updateSuspend <= 0)
        return false;
    // With 50 ticks and 16 per frame, calls see 50, 34, 18 and 2 and answer true, leaving -14; the
    // fifth call answers false.
    m_updateSuspend -= frameTicks;
    return true;
}
