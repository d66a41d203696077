/*
 * Builds a new archive in the DRAN form. Create opens the output and writes the tag with an
 * alignment and end padding of 0. AddEntry and AddFile then append entries one after another, each
 * as name length, name, flags byte, decoded size, compressed size when zlib is used, and data, and
 * record each entry in the list so names stay unique. Close writes the end code and commits the
 * file; until then m_writeMode keeps LoadEntry from reading.
 */
#include "core/io/nArchive.h"

#include "core/base/nAutoArray.h"
#include "core/io/nIOHandle.h"
#include "core/io/nIOSystem.h"
#include "core/base/nLog.h"
#include "platform/nPlatform.h"

#include <zlib.h>

#include <new>

bool nArchive::WriteBytes(const void* data, uint32_t size)
{
    // A zero size writes nothing and succeeds, so an empty name whose text may be null still
    // writes cleanly.
    return size == 0 || m_file->Write(data, size) == size;
}

bool nArchive::WriteU32(uint32_t value)
{
    // Splits the value lowest byte first: 513 becomes 01 02 00 00, the layout LittleEndianU32
    // reads back.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return WriteBytes(bytes, sizeof(bytes));
}

bool nArchive::Create(const char* path)
{
    // Close ends any archive being written and clears the entries, so names from an earlier
    // archive do not block new ones.
    Close();
    if (path)
        m_file.reset(nPlatform::Get().GetIOSystem().Open(path, IOModeWrite));
    if (!m_file)
    {
        nLogHolder::Get() << "[!] Failed to open '" << path << "' as output archive.\n";
        return false;
    }
    // The writer always writes A = 0 and E = 0, so its files have no gaps and no end padding;
    // values kept from an archive read before must not shape this one.
    m_alignment = 0;
    m_endPadding = 0;
    // The header is 12 bytes (tag, alignment, end padding), so the first entry starts at offset
    // 12.
    if (!WriteBytes("DRAN", 4) || !WriteU32(m_alignment) || !WriteU32(m_endPadding))
    {
        nLogHolder::Get() << "[!] Failed to write the header of '" << path << "'.\n";
        Close();
        return false;
    }
    m_currentForm = true;
    m_writeMode = true;
    return true;
}

bool nArchive::AddEntry(const nString& name, const void* data, uint32_t size, int level)
{
    // Empty data is refused, so every entry written has at least one byte; this also keeps the
    // percentage below from dividing by zero.
    if (!m_writeMode || size == 0 || !data)
    {
        nLogHolder::Get() << "[!] Cannot write '" << name << "' (r/w mode error).\n";
        return false;
    }
    // A longer name would end the entry list for every reader of the archive.
    if (name.GetLength() > MaxNameLength)
    {
        nLogHolder::Get() << "[!] Cannot write '" << name << "' (name longer than " << MaxNameLength << " bytes).\n";
        return false;
    }
    // Names must be unique only by exact match; names that differ in case are both accepted and
    // then share one LookupKey.
    if (FindEntry(name))
    {
        nLogHolder::Get() << "[!] An entry with alias '" << name << "' already exists.\n";
        return false;
    }
    auto* entry = new (std::nothrow) nArchiveEntry;
    // The entry is listed before anything is written so that a failed write can take it out again
    // through node.
    auto* node = entry ? m_entries.PushBack(entry) : nullptr;
    if (!node)
    {
        delete entry;
        nLogHolder::Get() << "[!] Failed to allocate new index entry.\n";
        return false;
    }
    entry->name = name;
    entry->lookupKey = LookupKey(name);

    // written carries the first failure forward, and the && chains skip every later write once it
    // is false.
    bool written = WriteU32(name.GetLength()) && WriteBytes(name.GetText(), name.GetLength());
    if (m_verbose)
        nLogHolder::Get() << "[H] Adding '" << name << "' to archive...\n";

    nAutoArray<uint8_t> compressed(MemCategoryFilesystem);
    uLongf compressedSize = 0;
    bool isCompressed = false;
    if (written && level >= 0)
    {
        // compressBound gives the worst-case output size, so one compress2 call is enough; the
        // UINT32_MAX test keeps the size representable in the 32-bit field.
        compressedSize = compressBound(size);
        isCompressed = compressedSize <= UINT32_MAX && compressed.Resize(static_cast<uint32_t>(compressedSize)) &&
                       compress2(compressed.GetData(), &compressedSize, static_cast<const Bytef*>(data), size, level) == Z_OK;
        if (!isCompressed && m_verbose)
            nLogHolder::Get() << "No compression achieved for '" << name << "', adding uncompressed.\n";
    }

    const uint8_t flags = isCompressed ? 1 : 0;
    written = written && WriteBytes(&flags, 1) && WriteU32(size);
    if (isCompressed)
        written = written && WriteU32(static_cast<uint32_t>(compressedSize));
    // The data begins where the header fields end, and that position is the offset recorded for
    // the entry.
    const int64_t offset = m_file->Tell();
    if (written && (offset < 0 || offset > static_cast<int64_t>(UINT32_MAX)))
        written = false;
    entry->method = isCompressed ? ArchiveMethodZlib : ArchiveMethodRaw;
    entry->offset = static_cast<uint32_t>(offset);
    entry->len = size;
    // A raw entry keeps clen at 0, as SaveIndex writes it; GetStoredSize uses len for such
    // entries.
    entry->clen = isCompressed ? static_cast<uint32_t>(compressedSize) : 0;
    if (isCompressed && m_verbose)
        nLogHolder::Get() << "Was " << size / 1000 << " KB, is now " << entry->clen / 1000 << " KB ("
                          << static_cast<unsigned int>(static_cast<uint64_t>(entry->clen) * 100 / size) << "%).\n";
    written = written && (isCompressed ? WriteBytes(compressed.GetData(), entry->clen) : WriteBytes(data, size));
    if (!written)
    {
        nLogHolder::Get() << "[!] Failed to write '" << name << "' to archive.\n";
        // Taking the entry out of the list lets the same name be added again.
        m_entries.RemoveNode(node);
        return false;
    }
    return true;
}

bool nArchive::AddFile(const char* path, const char* alias, int level)
{
    nAutoArray<uint8_t> block(MemCategoryFilesystem);
    if (!path || !nPlatform::Get().GetIOSystem().LoadFile(path, block))
        return false;
    // Without an alias the entry is named by the path as given; AddEntry refuses an empty file.
    return AddEntry(alias ? alias : path, block.GetData(), block.GetCount(), level);
}

bool nArchive::Close()
{
    bool closed = true;
    if (m_writeMode && m_file)
    {
        const uint32_t endCode = 0xFFFFFFFFu;
        // The end code's bytes are all FF, so its layout is the same in any byte order.
        WriteBytes(&endCode, sizeof(endCode));
        closed = m_file->Commit();
        if (closed)
            nLogHolder::Get() << "Archive complete, closing.\n";
    }
    // Also runs for an archive opened for reading; the alignment and end padding are kept until
    // the next Open or Create sets them.
    m_file.reset();
    m_fileSize = 0;
    m_entries.Clear();
    m_writeMode = false;
    return closed;
}
