#pragma once

#include "platform/nstring/nString.h"

#include <string>
#include <vector>

class nIOSystem;

// What content (a run's scripts, and the paths its data names) may reach on the host. While it is
// off, content has the user's rights: scripts run commands, and the io and system libraries and
// FileRename take any host path. While it is on: no command runs; a host path that content names
// must lie inside a host folder of the mount table; the mount table's host folders follow no link
// out of themselves; and the places the host closed to content (its configuration, its output
// folder, the program and its core data) are read but not written. The mount table owns it; the
// host turns it on and hands it to the script machine.
class nSandbox
{
public:
    explicit nSandbox(const nIOSystem& files) : m_files(files) {}
    nSandbox(const nSandbox&) = delete;
    nSandbox& operator=(const nSandbox&) = delete;

    void Enable() { m_enabled = true; }
    // Back to the user's rights, every closed place open again.
    void Disable();
    bool IsEnabled() const { return m_enabled; }

    // A host file, or a folder with all it holds, that content may read but not write while the
    // sandbox is on; what names it in the refusal ("the -R output folder").
    void CloseToWrites(const nString& hostPath, const char* what);

    // Requests of a script function (named in the refusal, which is one "[!]" line): the command
    // line it would run, or the host path it would open as the C library does.
    bool AdmitsCommand(const char* function, const nString& command) const;
    bool AdmitsHostPath(const char* function, const nString& hostPath, bool write) const;

    // For the host folders of the mount table, which check their own paths first: whether the host
    // path still lies inside the folder once its links are followed (always, while off).
    bool KeepsInside(const nString& folder, const nString& hostPath) const;
    // What closes the host path to writes (the "what" it was closed with), null when nothing does.
    const char* FindClosure(const nString& hostPath) const;

    // While one lives, the host writes its own output into the places it closed to content.
    class HostWrites
    {
    public:
        explicit HostWrites(nSandbox& sandbox) : m_sandbox(sandbox) { ++m_sandbox.m_hostWrites; }
        ~HostWrites() { --m_sandbox.m_hostWrites; }
        HostWrites(const HostWrites&) = delete;
        HostWrites& operator=(const HostWrites&) = delete;

    private:
        nSandbox& m_sandbox;
    };

private:
    struct Closure
    {
        std::string path;
        const char* what;
    };

    const nIOSystem& m_files;
    bool m_enabled = false;
    int m_hostWrites = 0;
    std::vector<Closure> m_closures;
};
