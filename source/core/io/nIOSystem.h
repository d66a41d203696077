#pragma once

#include "core/base/nAutoArray.h"
#include "core/base/nList.h"
#include "core/base/nSharedPtr.h"
#include "core/io/nIOBase.h"
#include "core/io/nSandbox.h"
#include "platform/nstring/nString.h"

#include <cstdint>
#include <vector>

class nIOHandle;
class nIOMountPoint;

// The mount table. A path that begins with a mount prefix is answered by that mount point alone,
// with the prefix removed; any other path by the root back ends, newest first. A back end is
// mounted at most once, under a prefix or as a root, and the table keeps a reference on it.
// Used from one thread at a time.
class nIOSystem
{
public:
    nIOSystem();
    nIOSystem(const nIOSystem&) = delete;
    nIOSystem& operator=(const nIOSystem&) = delete;
    ~nIOSystem();

    bool Mount(nIOBase* base, const char* prefix = nullptr);
    bool Unmount(nIOBase* base);
    bool UnmountPrefix(const char* prefix);
    void UnmountAll();
    nIOBase* FindMount(const char* prefix) const;
    const char* FindPrefix(const nIOBase* base) const;

    // The caller deletes the handle, which closes it.
    nIOHandle* Open(const nString& path, int mode);
    void CloseHandle(nIOHandle* handle);
    bool Exists(const nString& path);
    uint64_t GetFileSize(const nString& path);
    bool LoadFile(const nString& path, nAutoArray<uint8_t>& block);
    bool SaveFile(const nString& path, const nAutoArray<uint8_t>& block);
    bool CopyFile(const nString& from, const nString& to);
    bool MoveFile(const nString& from, const nString& to);
    bool Delete(const nString& path);
    // Whether the path's back end refuses it for the mode outright (every root back end, for a
    // path without a mount prefix), having said why in its own line when it was opened.
    bool Refuses(const nString& path, int mode);
    // The host folders whose files the mounted back ends serve.
    std::vector<nString> GetHostFolders() const;
    // What content may reach; every back end mounted here follows it.
    nSandbox& GetSandbox() { return m_sandbox; }
    // The path as a user knows the file: without the system's own mount prefix ("@core/",
    // "view@cfile/": those holding "@"); any other path, such as one under a prefix the user
    // chose on the command line, unchanged.
    nString StripSystemPrefix(const nString& path) const;
    void GetNativePath(nString& out, const nString& path);
    // After the path could not be opened for writing: one line naming the host files the write
    // was tried at (a path outside any mount prefix is taken inside the root back ends, an
    // absolute one too), or saying that none takes writes.
    void LogWriteTargets(const nString& path);
    // Content made on other systems names one file in several ways ("./a.nml", "A.NML",
    // "x/../a.nml", "x\\a.nml"): the file as the back end that holds it resolves it, with "." and
    // ".." folded away, names it one way, so that aliases of one file compare equal. Empty when
    // no back end holds a file at the path.
    nString ResolveIdentity(const nString& path);
    // Why no file can be written at the path, named as the user knows it: the first folder on its
    // way that no back end holds ("the folder 'a' does not exist") or that is a file ("'a' is a
    // file, not a folder"), or the path being a folder itself; empty when nothing is in the way, or
    // no back end can tell.
    nString FindWriteObstacle(const nString& path);
    void MakeRelativePath(nString& out, const nString& nativePath);

private:
    nIOHandle* OpenThroughMounts(const nString& path, int mode);
    const nIOMountPoint* FindMatchingMount(const nString& path) const;
    bool IsMounted(const nIOBase* base) const;
    // What the back ends that could take a write under the mount (or the roots, without one) say
    // of the folder: present when one holds it, else the last answer that is not unknown.
    nIOFolderState GetFolderState(const nIOMountPoint* mount, const nString& folder);

    // Oldest first; lookups walk from the tail so that the newest mount wins.
    nAutoList<nIOMountPoint*> m_mounts;
    nList<nSharedPtr<nIOBase>> m_roots;
    nSandbox m_sandbox{*this};
};
