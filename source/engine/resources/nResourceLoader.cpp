/*
 * Carries one load's name and identity through the steps LoadResource runs: the path is
 * normalised, a missing file is redirected through the not-found hook, the identity is resolved
 * lazily, and the event sink and core listeners hear the load begin and end.
 */
#include "engine/resources/nResourceLoader.h"

#include "core/base/nLog.h"
#include "platform/nPlatform.h"

bool LocateResourceFile(Quenvar& engine, const nString& name, const char* kind)
{
    if (nPlatform::Get().GetIOSystem().Exists(name))
        return true;
    // The line is written only when the engine answers that this name and kind was not reported
    // before.
    if (engine.IsFirstMissing(name, kind))
        nLogHolder::Get() << "[!] Failed to locate '" << name << "', could not load " << kind << ".\n";
    return false;
}

nResourceLoader::nResourceLoader(Quenvar& engine, const char* path)
    : m_engine(engine), m_hasPath(path != nullptr)
{
    if (path)
        m_name = nString(path).GetNormalizedPath();
}

bool nResourceLoader::Redirect(Quenvar::NotFoundHook notFound)
{
    nIOSystem& files = nPlatform::Get().GetIOSystem();
    // Without a hook, or when the file exists, the name stays as it is and the caller skips its
    // second cache lookup.
    if (!notFound || files.Exists(m_name))
        return false;
    notFound(m_name);
    nString relative;
    files.MakeRelativePath(relative, m_name);
    m_name = relative;
    // The identity resolved for the old name no longer holds, so the next GetIdentity resolves the
    // new one.
    m_resolved = false;
    return true;
}

const nString& nResourceLoader::GetIdentity()
{
    if (!m_resolved)
    {
        m_identity = nPlatform::Get().GetIOSystem().ResolveIdentity(m_name);
        m_resolved = true;
    }
    return m_identity;
}

void nResourceLoader::Begin()
{
    Quenvar::EventInterface* sink = m_engine.GetEventSink();
    if (sink)
    {
        sink->OnLoadBegin();
        sink->OnLoadProgress(
            nString::Format("Loading resource '%s'...", m_name.GetText() ? m_name.GetText() : "").GetText(),
            -1.0f);
    }
    m_engine.SendCoreMessage(CoreMessageLoadBegin, nullptr);
}

void nResourceLoader::Finish(const nCoreEventData& data)
{
    m_engine.SendCoreMessage(CoreMessageLoadEnd, &data);
}

void nResourceLoader::End()
{
    if (Quenvar::EventInterface* sink = m_engine.GetEventSink())
        sink->OnLoadEnd();
}
