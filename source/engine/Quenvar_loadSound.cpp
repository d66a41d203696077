#include "engine/Quenvar.h"

#include "audio/nSound.h"
#include "core/base/nLog.h"
#include "engine/resources/nResourceLoader.h"
#include "platform/nPlatform.h"

#include <new>

namespace
{
// A sound that loaded joins the current cache, which owns it from then on; one that did not is
// deleted here, so that nothing leaks and no caller keeps a sound without data.
nSound* NewLoadedSound(Quenvar& engine, const nString& name, const nString& identity)
{
    nLog& log = nLogHolder::Get();
    auto* sound = new (std::nothrow) nSound(&engine);
    if (!sound)
    {
        log << "[!] Could not allocate new sound.\n";
        return nullptr;
    }
    log << "Loading sound '" << name << "'.\n";
    bool loaded = false;
    if (LocateResourceFile(engine, name, "sound"))
    {
        sound->SetName(name);
        loaded = sound->Load(name);
        if (!loaded)
            log << "[!] Failed to load sound from '" << name << "'.\n";
    }
    if (loaded && engine.GetSoundLoadedHook())
        engine.GetSoundLoadedHook()(sound);
    if (loaded && engine.GetSetupOnLoad())
        sound->Setup();
    if (loaded && engine.GetResourceCache()->AddSound(sound, identity))
        return sound;
    delete sound;
    return nullptr;
}
} // namespace

nSound* Quenvar::LoadSound(const char* path)
{
    if (!path)
        return nullptr;
    nIOSystem& files = nPlatform::Get().GetIOSystem();
    nString name = nString(path).GetNormalizedPath();
    // By name, else by the file it names, so that one file named in two ways loads once.
    nString identity;
    auto findCached = [&]() -> nSound*
    {
        if (nSound* cached = m_currentCache->FindSound(name))
            return cached;
        identity = files.ResolveIdentity(name);
        return m_currentCache->FindSoundByIdentity(identity);
    };
    nSound* sound = findCached();
    m_eventSink->OnLoadBegin();
    if (!sound && m_soundNotFound && !files.Exists(name))
    {
        m_soundNotFound(name);
        nString relative;
        files.MakeRelativePath(relative, name);
        name = relative;
        sound = findCached();
    }
    if (!sound)
        sound = NewLoadedSound(*this, name, identity);
    const char* text = name.GetText() ? name.GetText() : "";
    m_eventSink->OnLoadProgress(nString::Format("Loading sound '%s'...", text).GetText(), -1.0f);
    m_eventSink->OnLoadEnd();
    return sound;
}
