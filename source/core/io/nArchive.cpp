/*
 * Reads an archive. Open checks the four-byte tag, reads the DRAN header's alignment and end
 * padding, then takes the entry list from an index through LoadIndex or from ScanEntries, which
 * walks the file field by field. ReadU32 and SkipAlignment share the file handle, its size and the
 * alignment set at Open, so the header must be read before any entry. CheckEntry bounds each entry
 * by the file size and by a deflate ratio before the entry is kept. FindEntry and FindEntryForPath
 * search the list, and LoadEntry copies or inflates one entry's bytes into a caller's buffer.
 */
#include "core/io/nArchive.h"

#include "core/base/nAutoArray.h"
#include "core/io/nIOHandle.h"
#include "core/io/nIOSystem.h"
#include "core/base/nLog.h"
#include "platform/nPlatform.h"
#include "platform/nstring/nCaseFold.h"

#include <zlib.h>

#include <cstring>
#include <string>

namespace
{

// Deflate cannot expand data by more than about 1032 to 1; a decoded size beyond that bound is
// damage, not data, and is refused before anything is allocated for it.
constexpr uint64_t MaxInflationRatio = 1032;
// Added to the ratio bound in CheckEntry: a 10-byte stream may claim at most 10 * 1032 + 1024 =
// 11344 decoded bytes, and an empty stream still up to 1024.
constexpr uint64_t InflationSlack = 1024;

// Assembles the bytes lowest first, so 01 02 00 00 gives 0x0201 = 513 whatever the host's byte
// order.
uint32_t LittleEndianU32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

}

nArchive::nArchive() = default;

nArchive::~nArchive()
{
    // Close ends any archive being written with its end code and commits it; its result is dropped
    // here.
    Close();
}

// Back ends report a seek differently (the host's 0 for success, an archive's new position), so
// success is judged by where the file stands afterwards.
bool nArchive::SeekTo(int64_t position)
{
    m_file->Seek(position, IOSeekSet);
    return m_file->Tell() == position;
}

bool nArchive::ReadU32(uint32_t& value)
{
    uint8_t bytes[4];
    // A short read at the end of the file fails without touching value, so callers can tell a
    // truncated field from a zero.
    if (m_file->Read(bytes, sizeof(bytes)) != sizeof(bytes))
        return false;
    value = LittleEndianU32(bytes);
    return true;
}

bool nArchive::SkipAlignment()
{
    // With an alignment of 0, as in CRAN and in every archive this class writes, fields follow
    // each other with no gaps.
    if (m_alignment == 0)
        return true;
    const int64_t position = m_file->Tell();
    const int64_t remainder = position % m_alignment;
    if (remainder == 0)
        return true;
    // Moves up to the next multiple: at position 13 with A = 8 the remainder is 5 and the next
    // field starts at 13 + 3 = 16.
    const int64_t aligned = position + (m_alignment - remainder);
    // A gap that would run past the end of the file counts as truncation instead of a seek beyond
    // it.
    return aligned <= m_fileSize && SeekTo(aligned);
}

bool nArchive::CheckEntry(const nArchiveEntry& entry, const char* source) const
{
    // Summed in 64 bits so that an offset near 2^32 plus a large size cannot wrap below the file
    // size.
    const uint64_t end = static_cast<uint64_t>(entry.offset) + entry.GetStoredSize();
    if (end > static_cast<uint64_t>(m_fileSize))
    {
        nLogHolder::Get() << "[!] Entry '" << entry.name << "' of '" << source << "' lies beyond the end of the archive.\n";
        return false;
    }
    // Only zlib entries have a separate stored size; for raw ones len is itself the stored size
    // checked above.
    if (entry.method == ArchiveMethodZlib &&
        entry.len > static_cast<uint64_t>(entry.clen) * MaxInflationRatio + InflationSlack)
    {
        nLogHolder::Get() << "[!] Entry '" << entry.name << "' of '" << source << "' has an absurd size ("
                          << entry.len << " bytes from " << entry.clen << ").\n";
        return false;
    }
    return true;
}

void nArchive::LogEntry(const nArchiveEntry& entry) const
{
    nLogHolder::Get() << "New entry: '" << entry.name << "'\n";
    nLogHolder::Get() << "[method = " << entry.method << ", len = " << entry.len << ", clen = " << entry.clen
                      << ", offset = " << entry.offset << "].\n";
}

bool nArchive::Open(const char* path, const char* indexPath)
{
    // Dropping any earlier archive first means a failed Open leaves nothing open and no stale
    // entries.
    Close();
    if (!path)
    {
        nLogHolder::Get() << "[!] No archive to open.\n";
        return false;
    }
    m_file.reset(nPlatform::Get().GetIOSystem().Open(path, IOModeRead));
    if (!m_file)
    {
        nLogHolder::Get() << "[!] Failed to open archive '" << path << "'.\n";
        return false;
    }
    // Taken once; SkipAlignment, ScanEntries and CheckEntry all bound against this value.
    m_fileSize = m_file->GetSize();

    char magic[4] = {};
    const bool read = m_file->Read(magic, sizeof(magic)) == sizeof(magic);
    if (read && std::memcmp(magic, "CRAN", 4) == 0)
    {
        // The older form has no header fields after the tag, so entries start right after it and
        // nothing is aligned.
        m_currentForm = false;
        m_alignment = 0;
        m_endPadding = 0;
    }
    else if (read && std::memcmp(magic, "DRAN", 4) == 0)
    {
        m_currentForm = true;
        // The alignment must be read first because SkipAlignment uses it to place the end padding
        // field; after the 8 bytes read so far, A = 4 needs no gap.
        if (!ReadU32(m_alignment) || !SkipAlignment() || !ReadU32(m_endPadding))
        {
            nLogHolder::Get() << "[!] Archive '" << path << "' ends inside its header.\n";
            Close();
            return false;
        }
    }
    else
    {
        nLogHolder::Get() << "[!] Invalid archive type '" << path << "'.\n";
        Close();
        return false;
    }

    // With an index the file is not scanned; LoadIndex checks its entries against this archive
    // because m_file is set by now. Its result is not used, so Open succeeds with an empty list
    // when the index cannot be read.
    if (indexPath)
    {
        LoadIndex(indexPath);
        if (m_verbose)
        {
            nListIterator<nArchiveEntry*> iterator;
            while (const nArchiveEntry* entry = m_entries.Next(iterator))
                LogEntry(*entry);
        }
        return true;
    }
    ScanEntries(path);
    return true;
}

// Stops at a name length above the limit (the end code is one), at the end of the file, or at
// the first entry that the file cannot hold; the entries before it stay usable.
void nArchive::ScanEntries(const char* path)
{
    if (m_verbose)
        nLogHolder::Get() << "No index provided, please wait while scanning archive...\n";
    // Each pass reads one entry: name length, name, flags byte, decoded size, stored size for
    // zlib, then the data, with alignment skipped before each field.
    while (m_file->Tell() < m_fileSize)
    {
        uint32_t nameLength = 0;
        // The length bound also keeps the read below inside name, which holds MaxNameLength + 1
        // bytes.
        if (!SkipAlignment() || !ReadU32(nameLength) || nameLength > MaxNameLength)
            break;
        char name[MaxNameLength + 1];
        uint8_t flags = 0;
        nArchiveEntry scanned;
        if (!SkipAlignment() || m_file->Read(name, nameLength) != nameLength || !SkipAlignment() || m_file->Read(&flags, 1) != 1 ||
            !SkipAlignment() || !ReadU32(scanned.len))
        {
            nLogHolder::Get() << "[!] Archive '" << path << "' ends inside an entry.\n";
            break;
        }
        // The name is copied from the byte range, so the buffer needs no terminator.
        scanned.name.Set(name, name + nameLength);
        scanned.lookupKey = LookupKey(scanned.name);
        // Only the lowest flag bit is read: any odd flags byte means zlib.
        scanned.method = (flags & 1) ? ArchiveMethodZlib : ArchiveMethodRaw;
        if (scanned.method == ArchiveMethodZlib)
        {
            if (!SkipAlignment() || !ReadU32(scanned.clen))
            {
                nLogHolder::Get() << "[!] Archive '" << path << "' ends inside an entry.\n";
                break;
            }
        }
        else
            scanned.clen = scanned.len;
        if (!SkipAlignment())
        {
            nLogHolder::Get() << "[!] Archive '" << path << "' ends inside an entry.\n";
            break;
        }
        const int64_t offset = m_file->Tell();
        // Entry offsets are stored in 32 bits, so data starting past 4 GiB ends the scan instead
        // of getting a cut-down offset.
        if (offset < 0 || offset > static_cast<int64_t>(UINT32_MAX))
            break;
        scanned.offset = static_cast<uint32_t>(offset);
        // A failed check stops the scan because the next entry's position is computed from this
        // one's size.
        if (!CheckEntry(scanned, path))
            break;

        auto* entry = new (std::nothrow) nArchiveEntry(scanned);
        // An entry that cannot be allocated is left out, but the scan goes on, since the next
        // entry's position is already known.
        if (!entry || !m_entries.PushBack(entry))
        {
            delete entry;
            nLogHolder::Get() << "[!] Could not allocate new index entry.\n";
        }
        else if (m_verbose)
            LogEntry(*entry);
        // Jumps over the data instead of reading it; CheckEntry has already kept this position
        // inside the file.
        if (!SeekTo(offset + scanned.GetStoredSize()))
            break;
    }
    if (m_verbose)
        nLogHolder::Get() << "Done, index table built.\n\n";
}

const nArchiveEntry* nArchive::FindEntry(const nString& name) const
{
    // Linear search comparing with nString::Equals; with several entries of one name the first in
    // list order wins.
    for (auto* node = m_entries.GetHead(); node; node = node->next)
        if (node->value->name.Equals(name))
            return node->value;
    return nullptr;
}

const nArchiveEntry* nArchive::FindEntryForPath(const nString& path) const
{
    // An exact name is preferred even when other entries share its key.
    if (const nArchiveEntry* exact = FindEntry(path))
        return exact;
    const nString key = LookupKey(path);
    const nArchiveEntry* found = nullptr;
    for (auto* node = m_entries.GetHead(); node; node = node->next)
    {
        const nArchiveEntry* entry = node->value;
        // Taking the least name by strcmp makes the pick independent of list order: between
        // 'data/a.txt' and 'Data/A.txt', which share a key, 'Data/A.txt' wins because 'D' sorts
        // before 'd'.
        if (entry->lookupKey.Equals(key) &&
            (!found || std::strcmp(entry->name.GetText(), found->name.GetText()) < 0))
            found = entry;
    }
    return found;
}

nString nArchive::LookupKey(const nString& path)
{
    std::string joined;
    // A null text is treated as empty and yields an empty key.
    const char* text = path.GetText() ? path.GetText() : "";
    while (*text)
    {
        const char* end = text;
        // Both separators split components, so 'a\b' and 'a/b' give the same key.
        while (*end && *end != '/' && *end != '\\')
            ++end;
        const std::string component(text, end);
        // Dropping empty and '.' components turns './a//b/' into 'a/b'; '..' is kept as it stands.
        if (!component.empty() && component != ".")
        {
            if (!joined.empty())
                joined += '/';
            joined += component;
        }
        // Steps over the separator, but never past the terminator at the end of the text.
        text = *end ? end + 1 : end;
    }
    return FoldCase(joined.c_str());
}

bool nArchive::LoadEntry(const nString& name, void* out, uint32_t capacity)
{
    // An archive being written has its file open for writing, so entries cannot be read back from
    // it.
    if (m_writeMode)
    {
        nLogHolder::Get() << "[!] Cannot load '" << name << "' (r/w mode error).\n";
        return false;
    }
    // Found by exact name only, so callers holding a path pass the name that FindEntryForPath
    // returned.
    const nArchiveEntry* entry = FindEntry(name);
    if (!entry)
    {
        nLogHolder::Get() << "[!] Could not find '" << name << "'.\n";
        return false;
    }
    if (!m_file)
    {
        nLogHolder::Get() << "[!] Cannot load '" << name << "' (no archive is open).\n";
        return false;
    }
    // An empty entry may be loaded into a null out; any other needs room for len bytes, so a
    // capacity of 100 refuses an entry with len 101.
    if (capacity < entry->len || (!out && entry->len > 0))
    {
        nLogHolder::Get() << "[!] No room to load '" << name << "'.\n";
        return false;
    }
    if (!SeekTo(entry->offset))
    {
        nLogHolder::Get() << "[!] Failed to seek to '" << name << "'.\n";
        return false;
    }
    if (entry->method == ArchiveMethodRaw)
    {
        if (m_file->Read(out, entry->len) != entry->len)
        {
            nLogHolder::Get() << "[!] Failed to load raw source.\n";
            return false;
        }
        return true;
    }

    // The stored stream is read whole into a temporary buffer that is freed on every return.
    nAutoArray<uint8_t> compressed(MemCategoryFilesystem);
    if (!compressed.ResizeForOverwrite(entry->clen))
    {
        nLogHolder::Get() << "[!] Failed to allocated compressed memory support.\n";
        return false;
    }
    if (m_file->Read(compressed.GetData(), entry->clen) != entry->clen)
    {
        nLogHolder::Get() << "[!] Failed to load compressed source.\n";
        return false;
    }
    // Gives uncompress a target when out is null, which the check above allows only for an entry
    // of len 0.
    Bytef emptyTarget = 0;
    // decodedSize carries the room in and the produced size out; a stream that decodes to fewer
    // bytes than len returns Z_OK yet is refused by the comparison below.
    uLongf decodedSize = entry->len;
    const int result = uncompress(out ? static_cast<Bytef*>(out) : &emptyTarget, &decodedSize,
                                  compressed.GetData(), entry->clen);
    if (result != Z_OK || decodedSize != entry->len)
    {
        if (!entry->damageReported)
            nLogHolder::Get() << "[!] Failed to decompress '" << name << "' (damaged data).\n";
        entry->damageReported = true;
        return false;
    }
    return true;
}
