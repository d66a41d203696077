/*
 * Keeps the handles of a managed item's instance's event methods in step with that instance,
 * dropping them when the instance goes and telling the holder each time the set of cached methods
 * may have changed.
 */
#include "script/units/nManagerScriptUnit.h"

#include "script/nScriptObject.h"

namespace
{
// Entry i is looked up for slot i and sets bit i of GetCachedMethods, so this order must match
// nItemScriptMethod.
const char* const MethodNames[ItemMethodCount] = {
    "OnLogicUpdate",     "OnUpdate",    "OnTrigger",     "OnActivate",   "OnPhysicStep",
    "OnPhysicSleepStep", "OnCollision", "OnCollisionEx", "OnRenderDone",
};
} // namespace

nManagerScriptUnit::~nManagerScriptUnit()
{
    DeleteMethods(m_methods, ItemMethodCount);
}

void nManagerScriptUnit::InstanceMade()
{
    for (uint32_t method = 0; method < ItemMethodCount; ++method)
        CacheMethod(m_methods[method], MethodNames[method]);
    CachedMethodsChanged();
}

void nManagerScriptUnit::ReleaseInstance()
{
    DeleteMethods(m_methods, ItemMethodCount);
    nScriptUnit::ReleaseInstance();
    CachedMethodsChanged();
}

uint32_t nManagerScriptUnit::GetCachedMethods() const
{
    return CachedMethodBits(m_methods, ItemMethodCount);
}
