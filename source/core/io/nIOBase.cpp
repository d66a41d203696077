/*
 * Defaults for a back end: objects are allocated in the filesystem memory category, paths pass
 * through unchanged, and there are no write targets, no refusals, no host folder and an unknown
 * folder state. Holds falls back to opening the path for reading and releasing the probe at once.
 * Commit only closes the handle and reports success.
 */
#include "core/io/nIOBase.h"

#include "core/base/nMemory.h"
#include "core/io/nIOHandle.h"
#include "platform/nstring/nString.h"

#include <memory>

void* nIOBase::operator new(size_t size) noexcept
{
    return MemNew(size, MemCategoryFilesystem);
}

void nIOBase::operator delete(void* memory)
{
    MemDelete(memory, MemCategoryFilesystem);
}

void nIOBase::GetNativePath(nString& out, const nString& path)
{
    out = path;
}

void nIOBase::GetRelativePath(nString& out, const nString& nativePath)
{
    out = nativePath;
}

bool nIOBase::GetWriteTarget(nString&, const nString&)
{
    return false;
}

bool nIOBase::Holds(const nString& path)
{
    std::unique_ptr<nIOHandle> probe(Open(path, IOModeRead));
    return probe != nullptr;
}

bool nIOBase::Refuses(const nString&, int)
{
    return false;
}

bool nIOBase::GetHostFolder(nString&) const
{
    return false;
}

nIOFolderState nIOBase::GetFolderState(const nString&)
{
    return nIOFolderState::Unknown;
}

bool nIOBase::Commit(nIOHandle* handle)
{
    Close(handle);
    return true;
}
