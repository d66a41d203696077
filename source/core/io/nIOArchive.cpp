/*
 * Serves an opened archive as a read-only back end. The constructor opens the archive and resolves
 * its path once. Every lookup goes through FindEntryForPath, so paths that differ in separators,
 * '.' components or case reach the same entry. Open inflates the whole entry into the handle's
 * buffer. Tell, Seek and Read work only on that buffer and the handle's position and never touch
 * the archive file again.
 */
#include "core/io/nIOArchive.h"

#include "core/io/nIOArchiveHandle.h"
#include "core/base/nLog.h"
#include "platform/nPlatform.h"

#include <algorithm>
#include <cstring>

nIOArchive::nIOArchive(const char* archivePath, const char* indexPath)
{
    m_open = m_archive.Open(archivePath, indexPath);
    if (m_open)
        m_identity = nPlatform::Get().GetIOSystem().ResolveIdentity(nString(archivePath));
}

void nIOArchive::GetNativePath(nString& out, const nString& path)
{
    const nArchiveEntry* entry = m_archive.FindEntryForPath(path);
    // A path that names no entry is returned unchanged.
    out = entry ? m_identity + "/" + entry->name : path;
}

bool nIOArchive::Holds(const nString& path)
{
    return m_archive.FindEntryForPath(path) != nullptr;
}

nIOHandle* nIOArchive::Open(const nString& path, int mode)
{
    // Any mode other than reading yields no handle, as does a path with no entry.
    if (mode != IOModeRead)
        return nullptr;
    const nArchiveEntry* entry = m_archive.FindEntryForPath(path);
    if (!entry)
        return nullptr;
    auto* handle = new nIOArchiveHandle(this);
    if (!handle)
        return nullptr;
    if (!handle->data.ResizeForOverwrite(entry->len))
    {
        nLogHolder::Get() << "[!] Failed to allocate memory to load '" << path << "'.\n";
        delete handle;
        return nullptr;
    }
    handle->size = entry->len;
    // Loaded by the entry's stored name, the exact match that LoadEntry requires.
    if (!m_archive.LoadEntry(entry->name, handle->data.GetData(), handle->data.GetCount()))
    {
        delete handle;
        return nullptr;
    }
    return handle;
}

void nIOArchive::Close(nIOHandle*)
{
}

bool nIOArchive::Delete(const nString&)
{
    return false;
}

int64_t nIOArchive::Tell(nIOHandle* handle)
{
    return handle ? static_cast<nIOArchiveHandle*>(handle)->position : -1;
}

int64_t nIOArchive::Seek(nIOHandle* handle, int64_t offset, int origin)
{
    if (!handle)
        return -1;
    auto* entry = static_cast<nIOArchiveHandle*>(handle);
    const int64_t size = entry->size;
    // Any offset beyond +-2^33 lands on the same bound, and position + offset can no longer wrap.
    constexpr int64_t OffsetBound = int64_t(1) << 33;
    offset = std::clamp(offset, -OffsetBound, OffsetBound);
    int64_t target = entry->position;
    if (origin == IOSeekSet)
        target = offset;
    else if (origin == IOSeekCurrent)
        target = entry->position + offset;
    else if (origin == IOSeekEnd)
        target = size - offset;
    // Clamped into 0 to size: with size 100, IOSeekCurrent by +150 from 20 stops at 100. An
    // unknown origin leaves the position where it was.
    entry->position = static_cast<uint32_t>(std::clamp<int64_t>(target, 0, size));
    return entry->position;
}

size_t nIOArchive::Read(nIOHandle* handle, void* buffer, size_t size)
{
    if (!handle || !buffer)
        return 0;
    auto* entry = static_cast<nIOArchiveHandle*>(handle);
    // Seek and Read never move position past size, so this subtraction cannot wrap, and at the end
    // count is 0.
    const size_t count = std::min<size_t>(size, entry->size - entry->position);
    if (count > 0)
        std::memcpy(buffer, entry->data.GetData() + entry->position, count);
    entry->position += static_cast<uint32_t>(count);
    return count;
}

size_t nIOArchive::Write(nIOHandle*, const void*, size_t)
{
    return 0;
}
