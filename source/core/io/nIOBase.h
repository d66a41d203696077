#pragma once

#include "core/base/nSharedObject.h"

#include <cstddef>
#include <cstdint>

class nIOHandle;
class nSandbox;
class nString;

enum nIOMode : int
{
    IOModeRead = 1,
    IOModeWrite = 2,
};

enum nIOSeekOrigin : int
{
    IOSeekSet = 0,
    IOSeekCurrent = 1,
    IOSeekEnd = 2,
};

// Whether a back end holds a folder, as far as it can tell.
enum class nIOFolderState
{
    Unknown,
    Present,
    Missing,
    File, // the path holds a file, which no file can be written into
};

// A file-system back end mounted in the mount table. Paths handed to it are back-end paths: the
// mount table has already removed any mount prefix.
class nIOBase : public nSharedObject
{
public:
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* memory);

    nIOBase() = default;
    nIOBase(const nIOBase&) = delete;
    nIOBase& operator=(const nIOBase&) = delete;

    // The policy of the mount table that holds the back end; null while it is not mounted.
    void SetSandbox(const nSandbox* sandbox) { m_sandbox = sandbox; }

    virtual void GetNativePath(nString& out, const nString& path);
    virtual void GetRelativePath(nString& out, const nString& nativePath);
    // The host file a write of the path goes to; false for a back end that takes no writes.
    virtual bool GetWriteTarget(nString& out, const nString& path);
    // Asked when a file cannot be opened for writing, to say why; a back end that takes no writes
    // cannot tell.
    virtual nIOFolderState GetFolderState(const nString& folder);
    // Whether the back end has a file at the path, without reading it; the base opens it to see.
    virtual bool Holds(const nString& path);
    // Whether the back end refuses the path for the mode outright, as its Open says in a line of
    // its own: the callers' lines about a missing folder would then be about another place.
    virtual bool Refuses(const nString& path, int mode);
    // The host folder whose files the back end serves; false for one that serves no host folder.
    virtual bool GetHostFolder(nString& out) const;
    virtual nIOHandle* Open(const nString& path, int mode) = 0;
    virtual void Close(nIOHandle* handle) = 0;
    // Ends a handle opened for writing; see nIOHandle::Commit. The base only closes it.
    virtual bool Commit(nIOHandle* handle);
    virtual bool Delete(const nString& path) = 0;
    virtual int64_t Tell(nIOHandle* handle) = 0;
    virtual int64_t Seek(nIOHandle* handle, int64_t offset, int origin) = 0;
    virtual size_t Read(nIOHandle* handle, void* buffer, size_t size) = 0;
    virtual size_t Write(nIOHandle* handle, const void* buffer, size_t size) = 0;

protected:
    const nSandbox* GetSandbox() const { return m_sandbox; }

private:
    const nSandbox* m_sandbox = nullptr;
};
