#pragma once

#include "core/base/nList.h"
#include "core/io/nIOBase.h"
#include "platform/nstring/nString.h"

// A directory of the host file system. Back-end paths may use "\" and another letter case than
// the files on disk (content made on Windows); see HostResolvePath. A file opened for writing is
// a new file beside the target that Commit renames over it.
class nIOCFile : public nIOBase
{
public:
    explicit nIOCFile(const nString& root) : m_root(root) {}

    const nString& GetRoot() const { return m_root; }
    // A path named on the command line (an output folder, a configuration or archive file): the
    // working directory, mounted with an empty root, reaches it and what lies inside it even when it
    // leads out of the working directory.
    void Admit(const nString& hostPath);

    void GetNativePath(nString& out, const nString& path) override;
    void GetRelativePath(nString& out, const nString& nativePath) override;
    bool GetWriteTarget(nString& out, const nString& path) override;
    nIOFolderState GetFolderState(const nString& folder) override;
    bool Holds(const nString& path) override;
    bool Refuses(const nString& path, int mode) override;
    bool GetHostFolder(nString& out) const override;
    nIOHandle* Open(const nString& path, int mode) override;
    void Close(nIOHandle* handle) override;
    bool Commit(nIOHandle* handle) override;
    bool Delete(const nString& path) override;
    int64_t Tell(nIOHandle* handle) override;
    int64_t Seek(nIOHandle* handle, int64_t offset, int origin) override;
    size_t Read(nIOHandle* handle, void* buffer, size_t size) override;
    size_t Write(nIOHandle* handle, const void* buffer, size_t size) override;

private:
    enum class Reach
    {
        Inside,
        ClimbsOut,
        LinkLeadsOut, // only in the sandbox
        Closed,       // only in the sandbox: a write where the host closed it to content
    };

    // Whether the path stays where this directory may reach for the mode; Contains says so when
    // it does not. closure names what closed it to writes.
    Reach Check(const nString& path, int mode, const char** closure = nullptr) const;
    bool Reaches(const nString& path) const { return Check(path, IOModeRead) == Reach::Inside; }
    bool Contains(const nString& path, int mode) const;
    bool IsAdmitted(const nString& path) const;
    nString DescribeRoot() const;

    nString m_root;
    nList<nString> m_admitted;
};
