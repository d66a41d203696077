#include "viewer/QuenvarViewerBase.h"

#include "api/ScriptApi.h"
#include "core/base/nLog.h"
#include "core/base/nSharedPtr.h"
#include "core/io/nIOCFile.h"
#include "core/picture/nPictureIOCodec.h"
#include "platform/nPlatform.h"
#include "platform/nProgramDirectory.h"
#include "viewer/Banner.h"

MissingResources QuenvarViewerBase::s_missingResources;

QuenvarViewerBase::QuenvarViewerBase()
    : m_dataSourcePath("./"), m_inputPath("scene.nms"), m_project(&m_engine, RegisterScriptApi)
{
    m_project.GetVM().SetListener(&m_scriptErrorListener, false);
}

QuenvarViewerBase::~QuenvarViewerBase()
{
    Shutdown();
}

QuenvarViewerBase::OptionResult QuenvarViewerBase::ParseOption(int, char**, int&)
{
    return OptionUnknown;
}

void QuenvarViewerBase::PrintOptionUsage() const {}

void QuenvarViewerBase::OnGeometryMissing(nString& name)
{
    s_missingResources.Add("geometry", name);
}

void QuenvarViewerBase::OnTextureMissing(nString& name)
{
    s_missingResources.Add("texture", name);
}

void QuenvarViewerBase::OnSoundMissing(nString& name)
{
    s_missingResources.Add("sound", name);
}

void QuenvarViewerBase::OnHeightmapMissing(nString& name)
{
    s_missingResources.Add("heightmap", name);
}

bool QuenvarViewerBase::PreInitialise()
{
    s_missingResources.Clear();
    m_engine.SetGeometryNotFoundHook(OnGeometryMissing);
    m_engine.SetTextureNotFoundHook(OnTextureMissing);
    m_engine.SetSoundNotFoundHook(OnSoundMissing);
    m_engine.SetHeightmapNotFoundHook(OnHeightmapMissing);
    PrintBanner();
    PictureRegisterIOCodecs();
    m_workingDirectory = new nIOCFile(nString());
    if (!nPlatform::Get().GetIOSystem().Mount(m_workingDirectory.Get(), "view@cfile/"))
        nLogHolder::Get() << "[!] Failed to mount '' as 'view@cfile/'.\n";
    return true;
}

// The host reaches these through "view@cfile/" (StartupFile.h, the raytraced frames).
void QuenvarViewerBase::AdmitCommandLinePaths()
{
    if (!m_workingDirectory)
        return;
    m_workingDirectory->Admit(m_configurationPath);
    if (m_dataSourceKind == DataSourceArchive)
        m_workingDirectory->Admit(m_dataSourcePath);
    m_workingDirectory->Admit(m_raytraceOutputDirectory);
}

// Set before the first file of the content is read. The configuration was read already, as the
// user's own file; scripts may not change what the next run reads from it, nor the program and the
// core data, whose files and scripts every later run executes with the user's rights.
void QuenvarViewerBase::ApplySandbox()
{
    if (!m_sandboxed)
        return;
    nIOSystem& files = nPlatform::Get().GetIOSystem();
    nSandbox& sandbox = files.GetSandbox();
    nString configuration;
    files.GetNativePath(configuration, m_configurationPath);
    sandbox.CloseToWrites(configuration, "the configuration file");
    sandbox.CloseToWrites(m_raytraceOutputDirectory, "the -R output folder");
    sandbox.CloseToWrites(GetProgramDirectory(), "the program's folder");
    nString coreFolder;
    if (const nIOBase* core = files.FindMount("@core/"); core && core->GetHostFolder(coreFolder))
        sandbox.CloseToWrites(coreFolder, "the core data folder");
    sandbox.Enable();
    m_project.GetVM().SetSandbox(&sandbox);
    nLogHolder::Get()
        << "[H] Sandbox: scripts run no commands and reach files only inside the mounted folders.\n";
}

// The mount table outlives the run: a later run in this process starts with the user's rights.
void QuenvarViewerBase::LiftSandbox()
{
    if (!m_sandboxed)
        return;
    m_project.GetVM().SetSandbox(nullptr);
    nPlatform::Get().GetIOSystem().GetSandbox().Disable();
}

bool QuenvarViewerBase::MountHostDirectory(const char* root, const char* mountName)
{
    // The mount table takes its own reference; a refused back end goes with this one.
    const nSharedPtr<nIOCFile> directory(new nIOCFile(nString(root)));
    if (directory && nPlatform::Get().GetIOSystem().Mount(directory.Get(), mountName))
        return true;
    nLogHolder::Get() << "[!] Failed to mount '" << root << "' as '" << mountName << "'.\n";
    return false;
}

void QuenvarViewerBase::ScriptErrorListener::OnError(const char* text)
{
    nLogHolder::Get() << "[!] Script error: " << (text ? text : "") << "\n";
}

void QuenvarViewerBase::ScriptErrorListener::OnCompileError(const char* description, const char* source,
                                                            int32_t line)
{
    nLogHolder::Get() << "[!] Script compile error in '" << (source ? source : "") << "' line " << int(line)
                      << ": " << (description ? description : "") << "\n";
}

void QuenvarViewerBase::ScriptErrorListener::OnRuntimeError(const char* text)
{
    nLogHolder::Get() << "[!] Script runtime error: " << (text ? text : "") << "\n";
}
