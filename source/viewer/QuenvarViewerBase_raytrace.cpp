#include "viewer/QuenvarViewerBase.h"

#include "core/base/nLog.h"
#include "platform/nPlatform.h"
#include "raytracer/nRaytracer.h"

#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

namespace
{
// Frames are written through the host-directory mount of the working directory, so the path
// means what it meant on the command line.
constexpr const char* HostPrefix = "view@cfile/";
} // namespace

// A missing output directory would lose every frame, and failing start-up would change the exit
// code of runs that worked before: it is made here, and a directory that cannot be made is named
// once while the run goes on. A project run traces no frames, which would otherwise go unsaid.
void QuenvarViewerBase::PrepareRaytraceDirectory()
{
    if (m_raytraceOutputDirectory.IsEmpty())
        return;
    if (m_viewMode != ViewModeScene)
    {
        nLogHolder::Get() << "[*] -R raytraces scene runs only: this project run writes no frames.\n";
        return;
    }
    std::error_code error;
    const std::filesystem::path directory(m_raytraceOutputDirectory.GetText());
    if (std::filesystem::is_directory(directory, error))
        return;
    std::filesystem::create_directories(directory, error);
    if (error || !std::filesystem::is_directory(directory, error))
    {
        m_outputFailed = true;
        nLogHolder::Get() << "[!] Cannot create the raytrace output directory '" << m_raytraceOutputDirectory
                          << "'.\n";
    }
}

// A frame that cannot be written is said with its reason the first time; the frames after it,
// which most often fail for the same reason, are counted into the run's last line instead of
// repeating it every frame.
void QuenvarViewerBase::RaytraceFrame()
{
    const int32_t width = m_raytraceWidth > 0 ? m_raytraceWidth : m_displayWidth;
    const int32_t height = m_raytraceHeight > 0 ? m_raytraceHeight : m_displayHeight;
    nLogHolder::Get() << "[H] Raytracing frame " << m_frameCount << " (" << width << "x" << height
                      << ")...\n";
    ++m_raytracedFrames;
    std::unique_ptr<nRaytracer> raytracer(new (std::nothrow) nRaytracer(&m_engine));
    bool traced = raytracer && raytracer->SetScene(m_scene);
    if (traced)
    {
        nRaytracerSettings settings = raytracer->GetSettings();
        settings.antialiasGrid = m_raytraceAntialiasGrid;
        raytracer->SetSettings(settings);
        const nString path = nString::Format("%s%s/out_%05u.tga", HostPrefix,
                                             m_raytraceOutputDirectory.GetText(), m_frameCount);
        // The -R folder is closed to content, not to the frames the run writes there.
        const nSandbox::HostWrites hostWrites(nPlatform::Get().GetIOSystem().GetSandbox());
        traced = raytracer->TraceToFile(path.GetText(), width, height, m_raytraceFailures == 0);
    }
    if (traced)
        return;
    m_outputFailed = true;
    if (m_raytraceFailures++ == 0)
        nLogHolder::Get() << "[!] Raytracing frame " << m_frameCount << " failed.\n";
}

void QuenvarViewerBase::ReportRaytraceFailures() const
{
    if (m_raytraceFailures == 0)
        return;
    nLogHolder::Get() << "[!] " << m_raytraceFailures << " of " << m_raytracedFrames
                      << " raytraced frames were not written to '" << m_raytraceOutputDirectory << "'.\n";
}
