/*
 * Finds and reads the engine configuration. MountConfiguration must run before LoadConfiguration:
 * without "-C" it mounts the program folder and sets the default path. LoadConfiguration reads the
 * document and the window fields from it. CopyConfigurationToRenderer later copies the loaded
 * document into the renderer's registry, and does nothing if no load succeeded.
 */
#include "viewer/QuenvarViewerBase.h"

#include "core/base/nLog.h"
#include "core/nml/nMetaTag.h"
#include "core/nml/nSettingCheck.h"
#include "render/nRenderer.h"
#include "viewer/StartupFile.h"

void QuenvarViewerBase::MountConfiguration(const nString& programDirectory)
{
    // Recorded so that only a file the user named is reported as missing.
    m_configurationNamed = !m_configurationPath.IsEmpty();
    if (m_configurationNamed)
        return;
    MountHostDirectory(programDirectory.IsEmpty() ? "./" : programDirectory.GetText(), "@config/");
    m_configurationPath = "@config/native/engine.cfg";
}

// Each window key is checked where it is read: the sizes reach the renderer unsigned and the aspect
// ratio divides every projection, so a value they cannot use gives the current setting instead.
bool QuenvarViewerBase::LoadConfiguration()
{
    nString path;
    if (!FindStartupFile(m_configurationPath, path))
    {
        if (m_configurationNamed)
            nLogHolder::Get() << "[!] Configuration file '" << m_configurationPath
                              << "' not found: the defaults are used.\n";
        return false;
    }
    // A file that is found but cannot be read returns false here without a line and leaves
    // m_configurationLoaded unset.
    if (!m_configuration.Load(path.GetText()))
        return false;
    m_configurationLoaded = true;
    m_fullScreen = nSettingCheck("Fullscreen").Flag(m_configuration, m_fullScreen);
    m_displayWidth = nSettingCheck("Width").Within(m_configuration, 1, LargestDisplaySide, m_displayWidth);
    m_displayHeight = nSettingCheck("Height").Within(m_configuration, 1, LargestDisplaySide, m_displayHeight);
    m_aspectRatio = nSettingCheck("AspectRatio").Positive(m_configuration, m_aspectRatio);
    return true;
}

void QuenvarViewerBase::CopyConfigurationToRenderer()
{
    if (!m_configurationLoaded)
        return;
    nRegistry& settings = m_engine.GetRenderer()->GetRegistry();
    // Cleared first so that the registry holds only this document's roots. Each root is
    // deep-cloned, and a clone the registry refuses is deleted.
    settings.Clear();
    settings.SetFileName(m_configuration.GetFileName().GetText());
    nLinkedListIterator iterator;
    while (const nMetaTag* root = m_configuration.GetNextRoot(iterator))
        if (nMetaTag* copy = root->Clone(true); copy && !settings.AddRoot(copy))
            delete copy;
}
