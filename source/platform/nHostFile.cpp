/*
 * Maps paths from content written on Windows onto a case-sensitive host file system, and opens,
 * deletes and renames files there. HostResolvePath tries the joined path as written first. Only if
 * that path is missing does it walk the path one component at a time, asking FindWithoutCase to
 * list each directory for an entry that differs only in case. The other functions take an already
 * resolved path and refuse an empty one.
 */
#include "platform/nHostFile.h"

#include "platform/nstring/nCaseFold.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

bool PathExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// Among the entries of a directory that equal the name without regard to case, the smallest in
// byte order, so the choice does not depend on the directory's listing order.
bool FindWithoutCase(const std::string& directory, const std::string& name, std::string& found)
{
    // An empty directory stands for the working directory, since Join leaves a path with no root
    // unprefixed. A directory that cannot be listed returns false, the same as finding no match.
    DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
    if (!listing)
        return false;
    const nString wanted = FoldCase(name.c_str());
    bool any = false;
    while (const dirent* entry = ::readdir(listing))
    {
        if (!FoldCase(entry->d_name).Equals(wanted))
            continue;
        // Keeps the smallest match in byte order: with both "Data" and "data" present, "Data" wins
        // whatever order readdir lists them in.
        if (!any || std::strcmp(entry->d_name, found.c_str()) < 0)
            found = entry->d_name;
        any = true;
    }
    ::closedir(listing);
    return any;
}

std::string Join(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    if (directory.back() == '/')
        return directory + name;
    return directory + "/" + name;
}

}

nString HostResolvePath(const nString& root, const nString& path)
{
    std::string relative = path.GetText() ? path.GetText() : "";
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    const std::string base = root.GetText() ? root.GetText() : "";
    const std::string direct = Join(base, relative);
    if (relative.empty() || PathExists(direct))
        return nString(direct.c_str());

    // The leading empty component is skipped below, so a path that starts with "/" and has no root
    // must begin from "/".
    std::string resolved = base.empty() ? (relative[0] == '/' ? "/" : "") : base;
    size_t start = 0;
    bool matching = true;
    while (start <= relative.size())
    {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        const std::string component = relative.substr(start, end - start);
        start = end + 1;
        if (component.empty())
            continue;
        std::string next = Join(resolved, component);
        // Once a component matches nothing, matching stays false and every later component is
        // appended as written. Example: with root "data", "data/Maps/Town.MAP" missing and
        // "data/maps/town.map" present, the walk yields "data/maps" and then "data/maps/town.map".
        if (matching && !PathExists(next))
        {
            std::string found;
            if (FindWithoutCase(resolved, component, found))
                next = Join(resolved, found);
            else
                matching = false;
        }
        resolved = next;
    }
    return nString(resolved.c_str());
}

FILE* HostOpenFile(const nString& hostPath, bool write)
{
    if (hostPath.IsEmpty())
        return nullptr;
    FILE* file = std::fopen(hostPath.GetText(), write ? "wb" : "rb");
    if (!file)
        return nullptr;
    struct stat info;
    // The check runs on the descriptor that was actually opened; anything other than a regular
    // file is closed and reported as nullptr.
    if (::fstat(::fileno(file), &info) != 0 || !S_ISREG(info.st_mode))
    {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

bool HostDeleteFile(const nString& hostPath)
{
    return !hostPath.IsEmpty() && ::unlink(hostPath.GetText()) == 0;
}

bool HostRenameFile(const nString& from, const nString& to)
{
    if (from.IsEmpty() || to.IsEmpty())
        return false;
    // With RENAME_NOREPLACE, an existing target fails with EEXIST, which returns false through the
    // errno test below.
    if (::renameat2(AT_FDCWD, from.GetText(), AT_FDCWD, to.GetText(), RENAME_NOREPLACE) == 0)
        return true;
    // File systems without the no-replace flag: check, then rename.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (PathExists(to.GetText()))
        return false;
    return std::rename(from.GetText(), to.GetText()) == 0;
}
