#include "viewer/QuenvarViewerBase.h"

#include "core/nml/nSettingCheck.h"
#include "viewer/StartupFile.h"

void QuenvarViewerBase::MountConfiguration(const nString& programDirectory)
{
    if (!m_configurationPath.IsEmpty())
        return;
    MountHostDirectory(programDirectory.IsEmpty() ? "./" : programDirectory.GetText(), "@config/");
    m_configurationPath = "@config/native/engine.cfg";
}

// A key whose tag holds another kind of value is ignored like a missing one, so each getter is
// handed the current setting as its default. The window's sizes reach the renderer unsigned and
// the aspect ratio divides every projection: a value they cannot use gives the default instead.
bool QuenvarViewerBase::LoadConfiguration()
{
    nString path;
    if (!FindStartupFile(m_configurationPath, path) || !m_configuration.Load(path.GetText()))
        return false;
    m_fullScreen = m_configuration.GetBool("Fullscreen;", m_fullScreen);
    m_displayWidth = nSettingCheck("Width").Within(m_configuration.GetInt("Width;", m_displayWidth), 1,
                                                   LargestDisplaySide, m_displayWidth);
    m_displayHeight = nSettingCheck("Height").Within(m_configuration.GetInt("Height;", m_displayHeight), 1,
                                                     LargestDisplaySide, m_displayHeight);
    m_aspectRatio = nSettingCheck("AspectRatio")
                        .Positive(m_configuration.GetFloat("AspectRatio;", m_aspectRatio), m_aspectRatio);
    return true;
}
