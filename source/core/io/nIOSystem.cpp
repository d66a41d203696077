/*
 * Routes paths to back ends. FindMatchingMount picks the newest mount whose prefix matches, and
 * only that back end is asked, with the prefix cut off; any other path goes to the root back ends
 * from newest to oldest. Mount and Unmount keep each back end in at most one place and point it at
 * the shared sandbox only while it is mounted. LoadFile, SaveFile, CopyFile, MoveFile and Delete
 * are built on Open, with SaveFile finishing through Commit. Refuses, LogWriteTargets,
 * FindWriteObstacle and StripSystemPrefix explain a failed write in the terms of the path the user
 * gave.
 */
#include "core/io/nIOSystem.h"

#include "core/io/nIOHandle.h"
#include "core/io/nIOMountPoint.h"
#include "core/base/nLog.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

nIOSystem::nIOSystem() = default;

nIOSystem::~nIOSystem()
{
    // Each back end's sandbox pointer is cleared before the table, and the m_sandbox it points at,
    // goes away.
    UnmountAll();
}

bool nIOSystem::IsMounted(const nIOBase* base) const
{
    // Both lists are searched, since a back end may sit under a prefix or among the roots.
    for (auto* node = m_mounts.GetHead(); node; node = node->next)
        if (node->value->GetBase() == base)
            return true;
    for (auto* node = m_roots.GetHead(); node; node = node->next)
        if (node->value.Get() == base)
            return true;
    return false;
}

bool nIOSystem::Mount(nIOBase* base, const char* prefix)
{
    if (!base)
    {
        nLogHolder::Get() << "[!] No filesystem to mount.\n";
        return false;
    }
    if (IsMounted(base))
    {
        nLogHolder::Get() << "[!] Filesystem is already mounted.\n";
        return false;
    }
    // A non-empty prefix mounts under it, and a prefix already in use is refused without a log
    // line. A null or empty prefix makes a root.
    if (prefix && *prefix)
    {
        if (FindMount(prefix))
            return false;
        auto* mount = new nIOMountPoint(prefix, base);
        if (!mount)
            return false;
        if (!m_mounts.PushBack(mount))
        {
            delete mount;
            return false;
        }
    }
    else if (!m_roots.PushBack(nSharedPtr<nIOBase>(base)))
        return false;
    // The sandbox is set only once the mount succeeded, so a refused mount leaves the back end
    // unchanged.
    base->SetSandbox(&m_sandbox);
    return true;
}

bool nIOSystem::Unmount(nIOBase* base)
{
    if (!base || !IsMounted(base))
        return false;
    // The table's reference may be the last one: keep the back end alive until the walk is over.
    nSharedPtr<nIOBase> keep(base);
    base->SetSandbox(nullptr);
    bool removed = false;
    for (auto* node = m_mounts.GetHead(); node;)
    {
        // next is saved before any removal, so the walk never reads a removed node. Both lists are
        // walked in full, and any removal makes the result true.
        auto* next = node->next;
        if (node->value->GetBase() == base)
            removed = m_mounts.RemoveNode(node) || removed;
        node = next;
    }
    for (auto* node = m_roots.GetHead(); node;)
    {
        auto* next = node->next;
        if (node->value.Get() == base)
            removed = m_roots.RemoveNode(node) || removed;
        node = next;
    }
    return removed;
}

bool nIOSystem::UnmountPrefix(const char* prefix)
{
    // FindMount gives null for an unknown or null prefix, and Unmount then returns false.
    return Unmount(FindMount(prefix));
}

void nIOSystem::UnmountAll()
{
    // Every back end loses its sandbox pointer before the lists are cleared, since clearing may
    // drop the table's last reference.
    for (auto* node = m_mounts.GetHead(); node; node = node->next)
        node->value->GetBase()->SetSandbox(nullptr);
    for (auto* node = m_roots.GetHead(); node; node = node->next)
        node->value->SetSandbox(nullptr);
    m_mounts.Clear();
    m_roots.Clear();
}

nIOBase* nIOSystem::FindMount(const char* prefix) const
{
    if (!prefix)
        return nullptr;
    for (auto* node = m_mounts.GetTail(); node; node = node->prev)
        if (std::strcmp(node->value->GetPrefix().GetText(), prefix) == 0)
            return node->value->GetBase();
    return nullptr;
}

const char* nIOSystem::FindPrefix(const nIOBase* base) const
{
    for (auto* node = m_mounts.GetTail(); node; node = node->prev)
        if (node->value->GetBase() == base)
            return node->value->GetPrefix().GetText();
    return nullptr;
}

const nIOMountPoint* nIOSystem::FindMatchingMount(const nString& path) const
{
    // Matches decides the fit. Walking from the tail makes the newest matching mount win.
    for (auto* node = m_mounts.GetTail(); node; node = node->prev)
        if (node->value->Matches(path))
            return node->value;
    return nullptr;
}

nIOHandle* nIOSystem::Open(const nString& path, int mode)
{
    nIOHandle* handle = OpenThroughMounts(path, mode);
    // A back end that opens through the system again names the handle first; this outer call
    // holds the path the caller gave.
    if (handle)
        handle->SetShownPath(StripSystemPrefix(path));
    return handle;
}

nIOHandle* nIOSystem::OpenThroughMounts(const nString& path, int mode)
{
    if (path.IsEmpty())
        return nullptr;
    if (const nIOMountPoint* mount = FindMatchingMount(path))
        return mount->GetBase()->Open(nString(path.GetText() + mount->GetPrefix().GetLength()), mode);
    // The first root that opens the path wins, so a newer root shadows an older one that has the
    // same path.
    for (auto* node = m_roots.GetTail(); node; node = node->prev)
        if (nIOHandle* handle = node->value->Open(path, mode))
            return handle;
    return nullptr;
}

void nIOSystem::CloseHandle(nIOHandle* handle)
{
    // A handle whose back end is no longer mounted is not closed here.
    if (handle && IsMounted(handle->GetBase()))
        handle->Close();
}

// A probe: a path a back end refuses is not there, and only the open that follows says why.
bool nIOSystem::Exists(const nString& path)
{
    if (path.IsEmpty())
        return false;
    if (const nIOMountPoint* mount = FindMatchingMount(path))
        return mount->GetBase()->Holds(nString(path.GetText() + mount->GetPrefix().GetLength()));
    for (auto* node = m_roots.GetTail(); node; node = node->prev)
        if (node->value->Holds(path))
            return true;
    return false;
}

uint64_t nIOSystem::GetFileSize(const nString& path)
{
    // The handle is deleted, and with that closed, on every return.
    std::unique_ptr<nIOHandle> handle(Open(path, IOModeRead));
    if (!handle)
        return 0;
    const int64_t size = handle->GetSize();
    // A negative size from a failed query gives 0, the same as an empty file.
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

bool nIOSystem::LoadFile(const nString& path, nAutoArray<uint8_t>& block)
{
    std::unique_ptr<nIOHandle> handle(Open(path, IOModeRead));
    if (!handle)
    {
        nLogHolder::Get() << "[!] Failed to open '" << path << "'.\n";
        return false;
    }
    const int64_t size = handle->GetSize();
    // The size must fit the 32-bit count the block takes, and a negative size means it could not
    // be told. Example: a 5 GB file exceeds UINT32_MAX (about 4.29e9) and is reported as an
    // allocation failure.
    if (size < 0 || size > static_cast<int64_t>(UINT32_MAX) || !block.ResizeForOverwrite(static_cast<uint32_t>(size)))
    {
        nLogHolder::Get() << "[!] Failed to allocate memory to load '" << path << "'.\n";
        return false;
    }
    // An empty file succeeds without a read; otherwise only a full read counts.
    return size == 0 || handle->Read(block.GetData(), static_cast<size_t>(size)) == static_cast<size_t>(size);
}

bool nIOSystem::SaveFile(const nString& path, const nAutoArray<uint8_t>& block)
{
    std::unique_ptr<nIOHandle> handle(Open(path, IOModeWrite));
    if (!handle)
    {
        nLogHolder::Get() << "[!] Failed to open '" << path << "'.\n";
        return false;
    }
    const size_t size = static_cast<size_t>(block.GetSize());
    // The count Write returns is not checked here; a back end that records a failed write, as
    // nIOCFile does, reports it through Commit.
    if (size != 0)
        handle->Write(block.GetData(), size);
    return handle->Commit();
}

bool nIOSystem::CopyFile(const nString& from, const nString& to)
{
    nAutoArray<uint8_t> block(MemCategoryFilesystem);
    // The whole source is held in memory between the load and the save.
    return LoadFile(from, block) && SaveFile(to, block);
}

bool nIOSystem::MoveFile(const nString& from, const nString& to)
{
    // Two names of one file ("a.txt" and "A.TXT", "./a.txt"): the copy would land on the source
    // and the delete would then lose it.
    nString fromNative;
    nString toNative;
    GetNativePath(fromNative, from);
    GetNativePath(toNative, to);
    std::error_code error;
    // When either path has no native form, or equivalent fails (as for a target that does not
    // exist yet), the move goes on with copy and delete. Two names of one file count as already
    // moved.
    if (!fromNative.IsEmpty() && !toNative.IsEmpty() &&
        std::filesystem::equivalent(fromNative.GetText(), toNative.GetText(), error))
        return true;
    // The source is deleted only once the copy has been saved.
    return CopyFile(from, to) && Delete(from);
}

bool nIOSystem::Delete(const nString& path)
{
    if (path.IsEmpty())
        return false;
    if (const nIOMountPoint* mount = FindMatchingMount(path))
    {
        const nString rest(path.GetText() + mount->GetPrefix().GetLength());
        // The reference keeps the back end alive through both the probe and the delete.
        nSharedPtr<nIOBase> base(mount->GetBase());
        // The read probe makes a missing or refused path fail before any delete. It is closed
        // again before deleting, so no handle of this call is open on the file.
        std::unique_ptr<nIOHandle> probe(base->Open(rest, IOModeRead));
        if (!probe)
            return false;
        probe.reset();
        return base->Delete(rest);
    }
    // Only the newest root that can open the path deletes it; older roots with the same path keep
    // their file.
    for (auto* node = m_roots.GetTail(); node; node = node->prev)
    {
        nSharedPtr<nIOBase> base = node->value;
        std::unique_ptr<nIOHandle> probe(base->Open(path, IOModeRead));
        if (!probe)
            continue;
        probe.reset();
        return base->Delete(path);
    }
    return false;
}

bool nIOSystem::Refuses(const nString& path, int mode)
{
    if (path.IsEmpty())
        return false;
    if (const nIOMountPoint* mount = FindMatchingMount(path))
        return mount->GetBase()->Refuses(nString(path.GetText() + mount->GetPrefix().GetLength()), mode);
    // The roots refuse only when each one does. The first that accepts returns false, and with no
    // roots at all nothing is refused.
    bool refused = false;
    for (auto* node = m_roots.GetTail(); node; node = node->prev)
    {
        if (!node->value->Refuses(path, mode))
            return false;
        refused = true;
    }
    return refused;
}

std::vector<nString> nIOSystem::GetHostFolders() const
{
    std::vector<nString> folders;
    // folder is reused across back ends; only a back end that returns true appends it.
    nString folder;
    for (auto* node = m_mounts.GetHead(); node; node = node->next)
        if (node->value->GetBase()->GetHostFolder(folder))
            folders.push_back(folder);
    for (auto* node = m_roots.GetHead(); node; node = node->next)
        if (node->value->GetHostFolder(folder))
            folders.push_back(folder);
    return folders;
}

nString nIOSystem::StripSystemPrefix(const nString& path) const
{
    const nIOMountPoint* mount = FindMatchingMount(path);
    // Only a prefix containing "@" is a system prefix; a prefix the user chose stays in the shown
    // path. Example: "@core/x.nml" under "@core/" shows as "x.nml".
    if (!mount || mount->GetPrefix().FindChar('@') < 0)
        return path;
    return nString(path.GetText() + mount->GetPrefix().GetLength());
}

void nIOSystem::GetNativePath(nString& out, const nString& path)
{
    if (const nIOMountPoint* mount = FindMatchingMount(path))
    {
        mount->GetBase()->GetNativePath(out, nString(path.GetText() + mount->GetPrefix().GetLength()));
        return;
    }
    // Without a mount, the first root that holds the path gives the native path. When none holds
    // it, the path is returned as given.
    for (auto* node = m_roots.GetTail(); node; node = node->prev)
        if (node->value->Holds(path))
        {
            node->value->GetNativePath(out, path);
            return;
        }
    out = path;
}

void nIOSystem::LogWriteTargets(const nString& path)
{
    nString targets;
    // Each back end that takes writes adds its host file, quoted and comma-separated. One that
    // returns false adds nothing.
    auto add = [&targets](nIOBase& base, const nString& inside)
    {
        nString host;
        if (base.GetWriteTarget(host, inside))
            targets += nString(targets.IsEmpty() ? "'" : ", '") + host + "'";
    };
    if (const nIOMountPoint* mount = FindMatchingMount(path))
        add(*mount->GetBase(), nString(path.GetText() + mount->GetPrefix().GetLength()));
    else
        for (auto* node = m_roots.GetTail(); node; node = node->prev)
            add(*node->value, path);
    // Empty targets mean that no back end asked takes writes for the path.
    if (targets.IsEmpty())
        nLogHolder::Get() << "[!] No host folder takes a write of '" << StripSystemPrefix(path)
                          << "' (an archive is read-only).\n";
    else
        nLogHolder::Get() << "[!] The write of '" << StripSystemPrefix(path) << "' was tried at " << targets
                          << ".\n";
}

nString nIOSystem::ResolveIdentity(const nString& path)
{
    nIOBase* holder = nullptr;
    nString rest = path;
    // Under a mount only that mount's back end may hold the path. Otherwise it is the newest root
    // that holds it.
    if (const nIOMountPoint* mount = FindMatchingMount(path))
    {
        rest = nString(path.GetText() + mount->GetPrefix().GetLength());
        holder = mount->GetBase()->Holds(rest) ? mount->GetBase() : nullptr;
    }
    else
        for (auto* node = m_roots.GetTail(); node && !holder; node = node->prev)
            holder = node->value->Holds(path) ? node->value.Get() : nullptr;
    if (!holder)
        return nString();
    nString native;
    holder->GetNativePath(native, rest);
    // Backslashes become slashes first, so "x\\a.nml" splits into components on every host.
    std::string text(native.GetText() ? native.GetText() : "", native.GetLength());
    for (char& c : text)
        if (c == '\\')
            c = '/';
    std::error_code error;
    // weakly_canonical resolves the part that exists on disk. If it fails, a purely textual
    // normalisation still folds "." and "..".
    std::filesystem::path resolved = std::filesystem::weakly_canonical(text, error);
    if (error)
        resolved = std::filesystem::path(text).lexically_normal();
    // generic_string uses "/" throughout, so two aliases of one file give equal text.
    return nString(resolved.generic_string().c_str());
}

nIOFolderState nIOSystem::GetFolderState(const nIOMountPoint* mount, const nString& folder)
{
    if (mount)
        return mount->GetBase()->GetFolderState(folder);
    nIOFolderState state = nIOFolderState::Unknown;
    // The walk stops at the first Present. Otherwise each later, older root's definite answer
    // replaces an earlier one, so the oldest root that knows decides.
    for (auto* node = m_roots.GetTail(); node && state != nIOFolderState::Present; node = node->prev)
    {
        const nIOFolderState answer = node->value->GetFolderState(folder);
        if (answer != nIOFolderState::Unknown)
            state = answer;
    }
    return state;
}

// The folders are asked from the top down, so that the one named is the one to make (or to move
// the file out of), not a folder deeper down that is missing only because of it.
nString nIOSystem::FindWriteObstacle(const nString& path)
{
    const nIOMountPoint* mount = FindMatchingMount(path);
    const nString prefix = mount ? mount->GetPrefix() : nString();
    // rest is the path after the mount prefix. Trailing separators are dropped, so "a/b/" is
    // checked as the folder "a/b" itself.
    std::string rest(path.GetText() + prefix.GetLength(), path.GetLength() - prefix.GetLength());
    while (!rest.empty() && (rest.back() == '/' || rest.back() == '\\'))
        rest.pop_back();
    // shown rebuilds the first length characters with the prefix, then strips a system prefix for
    // the message.
    auto shown = [&](size_t length) { return StripSystemPrefix(prefix + nString(rest.substr(0, length).c_str())); };
    // Starting the search at 1 skips a leading separator, so "/a/b" first asks about "/a".
    // Example: "a/b/c.txt" asks about "a", then "a/b". If "a" is Missing, the answer names 'a',
    // and "a/b" is never asked.
    for (size_t end = rest.find_first_of("/\\", 1); end != std::string::npos; end = rest.find_first_of("/\\", end + 1))
    {
        if (rest[end - 1] == '/' || rest[end - 1] == '\\')
            continue; // "a//b" names the folder "a" once
        switch (GetFolderState(mount, nString(rest.substr(0, end).c_str())))
        {
        case nIOFolderState::Present:
            continue;
        case nIOFolderState::Missing:
            return nString("the folder '") + shown(end) + "' does not exist";
        case nIOFolderState::File:
            return nString("'") + shown(end) + "' is a file, not a folder";
        case nIOFolderState::Unknown:
            // A back end that cannot tell ends the search with no answer, instead of guessing at
            // deeper folders.
            return nString();
        }
    }
    // When every folder on the way is present, a write is still blocked if the full path is itself
    // a folder.
    if (!rest.empty() && GetFolderState(mount, nString(rest.c_str())) == nIOFolderState::Present)
        return nString("'") + shown(rest.size()) + "' is a folder";
    return nString();
}

void nIOSystem::MakeRelativePath(nString& out, const nString& nativePath)
{
    nString normalized = nativePath;
    // NormalizePath is applied once here, before any root compares the path.
    normalized.NormalizePath();
    for (auto* node = m_roots.GetTail(); node; node = node->prev)
    {
        nString relative;
        node->value->GetRelativePath(relative, normalized);
        // An empty or unchanged answer is skipped, and the next older root is tried.
        if (relative.IsEmpty() || relative == normalized)
            continue;
        // A leading slash left by the cut is removed: with root "/data", "/data/x" gives "x".
        out = relative.GetText()[0] == '/' ? nString(relative.GetText() + 1) : relative;
        return;
    }
    // When no root gives an answer, the normalised path is kept.
    out = normalized;
}
