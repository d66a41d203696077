/*
 * Decides, while the sandbox is on, whether a script may run a command or touch a host path, and
 * logs one "[!]" line for each refusal. Paths are compared as generic strings without trailing
 * slashes: NamedPlace folds a path by its text alone, TruePlace also follows links, and IsWithin
 * tests a folder prefix that ends at a separator. AdmitsHostPath checks both forms against every
 * mounted host folder, so its refusal can tell a path named outside from one a link leads out.
 * Only then does it look up write closures, which FindClosure ignores while any HostWrites guard
 * lives.
 */
#include "core/io/nSandbox.h"

#include "core/base/nLog.h"
#include "core/io/nIOSystem.h"

#include <filesystem>
#include <system_error>

namespace
{
namespace fs = std::filesystem;

std::string WithoutTrailingSeparator(std::string path)
{
    // A lone "/" is kept so the root folder stays nonempty; "/a/b//" becomes "/a/b".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Where the path leads by its name alone: absolute, "." and ".." folded, links not followed.
std::string NamedPlace(const nString& hostPath)
{
    std::error_code error;
    // The error_code overload keeps a bad path from throwing; an empty or failing path yields an
    // empty string, which IsWithin never admits.
    const fs::path absolute = fs::absolute(hostPath.GetText() ? hostPath.GetText() : "", error);
    return error || hostPath.IsEmpty()
               ? std::string()
               : WithoutTrailingSeparator(absolute.lexically_normal().generic_string());
}

// Where the path truly leads: as NamedPlace, with every link on the way followed. Empty when it
// cannot be told, which no folder holds.
std::string TruePlace(const nString& hostPath)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(hostPath.GetText() ? hostPath.GetText() : "", error);
    if (error || hostPath.IsEmpty())
        return std::string();
    // weakly_canonical follows links through the part of the path that exists and folds the rest
    // by name, so a file not yet created still gets a place.
    const fs::path place = fs::weakly_canonical(absolute, error);
    return error ? std::string() : WithoutTrailingSeparator(place.generic_string());
}

bool IsWithin(const std::string& place, const std::string& folder)
{
    if (place.empty() || folder.empty() || place.compare(0, folder.size(), folder) != 0)
        return false;
    // The prefix must end at a separator: folder "/data" admits "/data" and "/data/x" but not
    // "/database". The root "/" already ends with one, so it admits any absolute place.
    return place.size() == folder.size() || place[folder.size()] == '/' || folder == "/";
}

} // namespace

void nSandbox::Disable()
{
    m_enabled = false;
    // Closures are dropped, so a later Enable needs CloseToWrites called again.
    m_closures.clear();
}

void nSandbox::CloseToWrites(const nString& hostPath, const char* what)
{
    // Only the pointer to what is stored, so the text it points to must outlive the sandbox.
    if (!hostPath.IsEmpty())
        m_closures.push_back({hostPath.GetText(), what});
}

bool nSandbox::AdmitsCommand(const char* function, const nString& command) const
{
    if (!m_enabled)
        return true;
    nLogHolder::Get() << "[!] -sandbox refuses " << function << "('" << command
                      << "'): scripts run no commands.\n";
    return false;
}

bool nSandbox::AdmitsHostPath(const char* function, const nString& hostPath, bool write) const
{
    if (!m_enabled)
        return true;
    const std::string named = NamedPlace(hostPath);
    const std::string place = TruePlace(hostPath);
    bool namedInside = false;
    bool inside = false;
    for (const nString& folder : m_files.GetHostFolders())
    {
        // Both tests run for every folder, so the reason below can tell a path named outside from
        // one a link leads out.
        namedInside = namedInside || IsWithin(named, NamedPlace(folder));
        inside = inside || IsWithin(place, TruePlace(folder));
    }
    std::string reason;
    if (!inside)
        reason = namedInside ? "a link leads it out of the mounted folders"
                             : "it lies outside the mounted folders";
    else if (const char* what = write ? FindClosure(hostPath) : nullptr)
        reason = std::string("scripts may not write ") + what;
    if (reason.empty())
        return true;
    nLogHolder::Get() << "[!] -sandbox refuses " << function << "('" << hostPath << "'): " << reason.c_str()
                      << ".\n";
    return false;
}

bool nSandbox::KeepsInside(const nString& folder, const nString& hostPath) const
{
    // An empty folder stands for the current working folder.
    return !m_enabled || IsWithin(TruePlace(hostPath), TruePlace(folder.IsEmpty() ? nString(".") : folder));
}

const char* nSandbox::FindClosure(const nString& hostPath) const
{
    // The counter is above zero while any HostWrites guard lives, and the host's own writes then
    // pass every closure.
    if (!m_enabled || m_hostWrites > 0)
        return nullptr;
    const std::string place = TruePlace(hostPath);
    for (const Closure& closure : m_closures)
        if (IsWithin(place, TruePlace(nString(closure.path.c_str()))))
            return closure.what;
    return nullptr;
}
