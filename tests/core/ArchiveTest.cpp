/*
 * Tests reading and writing the packed archive format through the platform's mount table. Each
 * test either writes archives with nArchive into a temporary host directory mounted as "arc@/", or
 * writes raw bytes there with WriteHost. The archives are then read back with nArchive, or mounted
 * through nIOArchive and opened by path. The checks cover the exact byte layout, compressed
 * entries, lookup of paths in any case, seeking in entry handles, and damaged or out-of-range
 * input. They also cover the older and aligned forms, writer refusals and a text index.
 */
#include "core/io/nArchive.h"
#include "core/io/nIOArchive.h"
#include "core/io/nIOCFile.h"
#include "core/io/nIOHandle.h"
#include "core/io/nIOSystem.h"
#include "core/base/nLog.h"
#include "core/base/nSharedPtr.h"
#include "platform/nPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Installed as the global log for its lifetime, so every line the archive code writes is collected
// in text.
class ArchiveLog : public nLog
{
public:
    ArchiveLog() { nLogHolder::Set(this); }
    ~ArchiveLog() override { nLogHolder::Set(nullptr); }
    void Output(const char* line, uint8_t) override { text += line; }
    // Error lines carry the "[!] " prefix, so any such line counts as an error.
    bool HasError() const { return text.find("[!] ") != std::string::npos; }
    std::string text;
};

// Four bytes, low byte first, the byte order the archive's length and header words use.
std::string U32(uint32_t value)
{
    return std::string{static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
                       static_cast<char>(value >> 24)};
}

// Layout of one raw entry: name length, name, a zero method byte, data length, then the data.
std::string RawEntry(const std::string& name, const std::string& data)
{
    return U32(static_cast<uint32_t>(name.size())) + name + std::string(1, '\0') + U32(static_cast<uint32_t>(data.size())) + data;
}

// Cycles through 97 distinct lines so the text compresses well, then trims it to exactly size
// bytes.
std::string Compressible(size_t size)
{
    std::string text;
    for (size_t i = 0; text.size() < size; ++i)
        text += "line " + std::to_string(i % 97) + " of the archive test\n";
    text.resize(size);
    return text;
}

// Archives live in a temporary directory mounted in the platform's mount table under "arc@/".
class ArchiveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X's with a unique suffix, so parallel runs do not share a
        // directory.
        std::string pattern = (fs::temp_directory_path() / "kestrun-arc-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_base = new nIOCFile(pattern.c_str());
        // Archive paths such as "arc@/t.vxa" then resolve to files in the temporary host
        // directory.
        ASSERT_TRUE(nPlatform::Get().GetIOSystem().Mount(m_base.Get(), "arc@/"));
    }
    void TearDown() override
    {
        // Unmounted before the directory is removed, so the mount never points at a deleted path.
        nPlatform::Get().GetIOSystem().Unmount(m_base.Get());
        fs::remove_all(m_dir);
    }

    std::string ReadHost(const std::string& name)
    {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void WriteHost(const std::string& name, const std::string& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
    }
    static std::string Load(nArchive& archive, const char* name)
    {
        const nArchiveEntry* entry = archive.FindEntry(name);
        if (!entry)
            return "<none>";
        std::string data(entry->len, '\0');
        return archive.LoadEntry(name, data.data(), static_cast<uint32_t>(data.size())) ? data : "<failed>";
    }

    fs::path m_dir;
    nSharedPtr<nIOBase> m_base;
    // As a member, the log is installed before SetUp runs, so it also catches lines from mounting.
    ArchiveLog m_log;
};

TEST_F(ArchiveTest, ARawEntryIsWrittenAsExactlyTheseBytes)
{
    nArchive archive;
    ASSERT_TRUE(archive.Create("arc@/t.vxa"));
    ASSERT_TRUE(archive.AddEntry("hello", "12345", 5, -1));
    ASSERT_TRUE(archive.Close());

    // The magic, two zero header words, the one raw entry and a closing word: nothing more is
    // written.
    const std::string expected = "DRAN" + U32(0) + U32(0) + RawEntry("hello", "12345") + U32(0xFFFFFFFFu);
    EXPECT_EQ(ReadHost("t.vxa"), expected);
    EXPECT_EQ(m_log.text, "Archive complete, closing.\n");

    ASSERT_TRUE(archive.Open("arc@/t.vxa"));
    // The "DRAN" magic counts as the current form.
    EXPECT_TRUE(archive.IsCurrentForm());
    const nArchiveEntry* entry = archive.FindEntry("hello");
    ASSERT_NE(entry, nullptr);
    // Data offset 26 = 12 header bytes + 4-byte name length + 5-byte name + 1 method byte + 4-byte
    // data length.
    EXPECT_EQ(entry->offset, 26u);
    EXPECT_EQ(Load(archive, "hello"), "12345");
}

TEST_F(ArchiveTest, ZlibEntriesRoundTripThroughTheMountTable)
{
    const std::string big = Compressible(200000);
    {
        nArchive archive;
        ASSERT_TRUE(archive.Create("arc@/z.vxa"));
        // The last argument -1 writes the raw layout; the other values used here are compression
        // levels.
        ASSERT_TRUE(archive.AddEntry("text/big.txt", big.data(), static_cast<uint32_t>(big.size()), 9));
        ASSERT_TRUE(archive.AddEntry("fast.bin", big.data(), 1000, 0));
        ASSERT_TRUE(archive.AddEntry("raw.bin", "abc", 3, -1));
    }

    // nIOArchive opens the archive through the mount table by its mounted path.
    nSharedPtr<nIOArchive> mounted(new nIOArchive("arc@/z.vxa"));
    ASSERT_TRUE(mounted->IsOpen());
    const nArchiveEntry* entry = mounted->GetArchive().FindEntry("text/big.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->method, ArchiveMethodZlib);
    // The repeated text shrinks below a tenth of its size.
    EXPECT_LT(entry->clen, entry->len / 10);

    nIOSystem& system = nPlatform::Get().GetIOSystem();
    ASSERT_TRUE(system.Mount(mounted.Get(), "zip@/"));
    nAutoArray<uint8_t> block(MemCategoryFilesystem);
    ASSERT_TRUE(system.LoadFile("zip@/text/big.txt", block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetData()), block.GetCount()), big);
    ASSERT_TRUE(system.LoadFile("zip@/fast.bin", block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetData()), block.GetCount()), big.substr(0, 1000));
    ASSERT_TRUE(system.LoadFile("zip@/raw.bin", block));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block.GetData()), block.GetCount()), "abc");

    // A missing entry, write mode and Delete are all refused: a mounted archive can only be read.
    EXPECT_EQ(system.Open("zip@/text/missing.txt", IOModeRead), nullptr);
    EXPECT_EQ(system.Open("zip@/raw.bin", IOModeWrite), nullptr);
    EXPECT_FALSE(system.Delete("zip@/raw.bin"));
    system.Unmount(mounted.Get());
    // The whole round trip must log no error.
    EXPECT_FALSE(m_log.HasError()) << m_log.text;
}

// As the host-directory back end: a path that names no entry exactly finds one through
// backslashes, empty and "." components, and letters (accented ones too) in another case; among
// names that differ only in case, the first in byte order.
TEST_F(ArchiveTest, WindowsPathsFindEntriesWhateverTheirCase)
{
    {
        nArchive archive;
        ASSERT_TRUE(archive.Create("arc@/w.vxa"));
        ASSERT_TRUE(archive.AddEntry("Media/Fumée.npm", "smoke", 5, 9));
        ASSERT_TRUE(archive.AddEntry("media/twin.txt", "lower", 5, -1));
        ASSERT_TRUE(archive.AddEntry("Media/Twin.txt", "upper", 5, -1));
        ASSERT_TRUE(archive.AddEntry("ÉTÉ/Ωmega.nut", "greek", 5, -1));
    }
    nSharedPtr<nIOArchive> mounted(new nIOArchive("arc@/w.vxa"));
    ASSERT_TRUE(mounted->IsOpen());
    nIOSystem& system = nPlatform::Get().GetIOSystem();
    ASSERT_TRUE(system.Mount(mounted.Get(), "win@/"));
    const std::pair<const char*, const char*> cases[] = {
        {"win@/Media/Fumée.npm", "smoke"},  {"win@/MEDIA\\FUMÉE.NPM", "smoke"},
        {"win@/.\\media//fumée.npm", "smoke"}, {"win@/media/twin.txt", "lower"},
        {"win@/Media/Twin.txt", "upper"},   {"win@/MEDIA/TWIN.TXT", "upper"},
        {"win@/été\\ωMEGA.NUT", "greek"},     {"win@/Media/Fumee.npm", "<none>"},
        {"win@/Media", "<none>"},
    };
    for (const auto& [path, expected] : cases)
    {
        std::unique_ptr<nIOHandle> handle(system.Open(path, IOModeRead));
        // The handle's size gives the buffer length, so a failed open reads nothing.
        std::string data(handle ? static_cast<size_t>(handle->GetSize()) : 0, '\0');
        if (handle)
            handle->Read(data.data(), data.size());
        EXPECT_EQ(handle ? data : "<none>", expected) << path;
    }
    // Every spelling of an entry is one file, no other entry's; a path without entry is none.
    const nString smoke = system.ResolveIdentity("win@/Media/Fumée.npm");
    // The identity ignores the spelling of the path, so two spellings of one entry compare equal.
    EXPECT_EQ(system.ResolveIdentity("win@/.\\MEDIA\\FUMÉE.NPM"), smoke);
    EXPECT_NE(system.ResolveIdentity("win@/Media/Twin.txt"), smoke);
    // "Media/Twin.txt" and "media/twin.txt" are different entries, so they resolve to different
    // identities.
    EXPECT_NE(system.ResolveIdentity("win@/Media/Twin.txt"), system.ResolveIdentity("win@/media/twin.txt"));
    // An accent-free spelling matches no entry and gives an empty identity.
    EXPECT_TRUE(system.ResolveIdentity("win@/Media/Fumee.npm").IsEmpty());
    system.Unmount(mounted.Get());
    EXPECT_FALSE(m_log.HasError()) << m_log.text;
}

TEST_F(ArchiveTest, ArchiveHandlesSeekWithinTheEntry)
{
    const std::string data = "0123456789abcdefghij";
    {
        nArchive archive;
        ASSERT_TRUE(archive.Create("arc@/s.vxa"));
        // Compressed at level 6, so seeking works on the decoded bytes of the entry.
        ASSERT_TRUE(archive.AddEntry("e", data.data(), static_cast<uint32_t>(data.size()), 6));
    }
    nSharedPtr<nIOArchive> mounted(new nIOArchive("arc@/s.vxa"));
    std::unique_ptr<nIOHandle> handle(mounted->Open("e", IOModeRead));
    ASSERT_NE(handle, nullptr);

    struct Case { int64_t offset; int origin; int64_t expected; };
    // For a 20-byte entry, End counts the offset back from the end, Set counts from the start, and
    // Current counts from the position. Each result is clamped to 0..20: for example, 30 back from
    // the end gives 0. An unknown origin, tried while at 0, leaves the handle at 0.
    const Case cases[] = {
        {0, IOSeekEnd, 20}, {10, IOSeekEnd, 10}, {30, IOSeekEnd, 0}, {-5, IOSeekEnd, 20},
        {5, IOSeekSet, 5},  {-1, IOSeekSet, 0},  {25, IOSeekSet, 20}, {3, IOSeekSet, 3},
        {4, IOSeekCurrent, 7}, {-10, IOSeekCurrent, 0}, {0, 7, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(handle->Seek(c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
        EXPECT_EQ(handle->Tell(), c.expected);
    }
    handle->Seek(15, IOSeekSet);
    char buffer[16] = {};
    // From position 15 only 5 of the 20 bytes remain. A further read at the end gives 0.
    EXPECT_EQ(handle->Read(buffer, sizeof(buffer)), 5u);
    EXPECT_STREQ(buffer, "fghij");
    EXPECT_EQ(handle->Read(buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(handle->GetSize(), 20);
}

TEST_F(ArchiveTest, ArchiveHandleSeeksByExtremeOffsetsStayInsideTheEntry)
{
    {
        nArchive archive;
        ASSERT_TRUE(archive.Create("arc@/x.vxa"));
        ASSERT_TRUE(archive.AddEntry("e", "0123456789", 10, -1));
    }
    nSharedPtr<nIOArchive> mounted(new nIOArchive("arc@/x.vxa"));
    std::unique_ptr<nIOHandle> handle(mounted->Open("e", IOModeRead));
    ASSERT_NE(handle, nullptr);

    // Position plus offset once overflowed 64 bits and wrapped to the wrong end of the entry.
    struct Case { int64_t offset; int origin; int64_t expected; };
    // Each extreme offset must land at the clamped end of the 10-byte entry, as the exact sum
    // would. INT64_MAX forward gives 10, and INT64_MIN from the end gives 10.
    const Case cases[] = {
        {4, IOSeekSet, 4},         {INT64_MAX, IOSeekCurrent, 10}, {INT64_MIN, IOSeekCurrent, 0},
        {INT64_MIN, IOSeekEnd, 10}, {INT64_MAX, IOSeekEnd, 0},       {INT64_MAX, IOSeekSet, 10},
        {INT64_MIN, IOSeekSet, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(handle->Seek(c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
        EXPECT_EQ(handle->Tell(), c.expected);
    }
}

TEST_F(ArchiveTest, DamagedCompressedBytesFailTheLoad)
{
    const std::string big = Compressible(50000);
    {
        nArchive archive;
        ASSERT_TRUE(archive.Create("arc@/d.vxa"));
        ASSERT_TRUE(archive.AddEntry("big", big.data(), static_cast<uint32_t>(big.size()), 6));
    }
    // The compressed data begins at byte 28, so flipping bytes 100 to 139 damages the stream but
    // not its header.
    std::string bytes = ReadHost("d.vxa");
    // Damage the middle of the stream, past the zlib header at offset 12 + 4 + 3 + 1 + 4 + 4.
    for (size_t i = 100; i < 140; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    WriteHost("d.vxa", bytes);

    nArchive archive;
    ASSERT_TRUE(archive.Open("arc@/d.vxa"));
    m_log.text.clear();
    // The damaged stream makes the load fail and logs an error, and an entry handle cannot be
    // opened either.
    EXPECT_EQ(Load(archive, "big"), "<failed>");
    EXPECT_TRUE(m_log.HasError());

    nSharedPtr<nIOArchive> mounted(new nIOArchive("arc@/d.vxa"));
    EXPECT_EQ(mounted->Open("big", IOModeRead), nullptr);
}

TEST_F(ArchiveTest, SizesAndOffsetsBeyondTheFileAreRefused)
{
    struct Case { const char* what; std::string bytes; uint32_t entries; };
    const std::string good = RawEntry("a", "xyz");
    // Each file keeps a good entry "a", followed by a bad entry or header. Open keeps the good
    // entry, drops the bad one and logs an error. The last file's alignment word is larger than
    // the file itself, so it yields no entries.
    const Case cases[] = {
        {"raw data past the end", "DRAN" + U32(0) + U32(0) + good + U32(4) + "name" + std::string(1, '\0') + U32(1000) + "abc", 1},
        {"zlib data past the end", "DRAN" + U32(0) + U32(0) + good + U32(1) + "z" + std::string(1, '\1') + U32(10) + U32(5000) + "ab", 1},
        {"absurd decoded size", "DRAN" + U32(0) + U32(0) + good + U32(1) + "z" + std::string(1, '\1') + U32(0xFFFFFFF0u) + U32(2) + "ab", 1},
        {"cut inside a name", "DRAN" + U32(0) + U32(0) + good + U32(20) + "short", 1},
        {"alignment beyond the file", "DRAN" + U32(0x40000000u) + U32(0), 0},
    };
    for (const Case& c : cases)
    {
        WriteHost("bad.vxa", c.bytes);
        m_log.text.clear();
        nArchive archive;
        // When no entries are expected, Open may also fail outright.
        EXPECT_TRUE(archive.Open("arc@/bad.vxa") || c.entries == 0) << c.what;
        EXPECT_EQ(archive.GetEntries().GetCount(), c.entries) << c.what;
        EXPECT_TRUE(m_log.HasError()) << c.what;
        if (c.entries == 1)
        {
            EXPECT_EQ(Load(archive, "a"), "xyz") << c.what;
        }
    }
}

TEST_F(ArchiveTest, OlderFormAndAlignedFieldsAreRead)
{
    // The older "CRAN" form has no header words: entries follow the magic directly.
    WriteHost("c.vxa", "CRAN" + RawEntry("first", "12") + RawEntry("second", "345") + U32(0xFFFFFFFFu));
    nArchive older;
    ASSERT_TRUE(older.Open("arc@/c.vxa"));
    EXPECT_FALSE(older.IsCurrentForm());
    ASSERT_NE(older.FindEntry("first"), nullptr);
    // Data offset 18 = 4-byte magic + name length + 5-byte name + method byte + data length.
    EXPECT_EQ(older.FindEntry("first")->offset, 4u + 4u + 5u + 1u + 4u);
    EXPECT_EQ(Load(older, "second"), "345");

    // Alignment 8: E at 8, then each field at the next multiple of 8, gaps zero-filled.
    const std::string pad3(3, '\0');
    const std::string pad4(4, '\0');
    const std::string pad7(7, '\0');
    // With alignment 8, the fields start at 16 (name length), 24 (name), 32 (method), 40 (data
    // length) and 48 (data), and the closing word at 56.
    const std::string aligned = "DRAN" + U32(8) + U32(0) + pad4 + U32(5) + pad4 + "hello" + pad3 + std::string(1, '\0') + pad7 +
                                U32(5) + pad4 + "12345" + pad3 + U32(0xFFFFFFFFu);
    WriteHost("a.vxa", aligned);
    nArchive archive;
    ASSERT_TRUE(archive.Open("arc@/a.vxa"));
    EXPECT_EQ(archive.GetAlignment(), 8u);
    ASSERT_NE(archive.FindEntry("hello"), nullptr);
    EXPECT_EQ(archive.FindEntry("hello")->offset, 48u);
    EXPECT_EQ(Load(archive, "hello"), "12345");
}

TEST_F(ArchiveTest, AnArchiveCreatedAfterReadingAnAlignedOneHasNoAlignmentOrPadding)
{
    // A and E of the archive read before once shaped the new file; a damaged E of 2^30 asked
    // Close for a gigabyte of padding.
    for (const uint32_t endPadding : {16u, 0x40000000u})
    {
        // Header words: alignment 8, then the end padding under test.
        WriteHost("p.vxa", "DRAN" + U32(8) + U32(endPadding) + U32(0xFFFFFFFFu));
        nArchive archive;
        ASSERT_TRUE(archive.Open("arc@/p.vxa"));
        EXPECT_EQ(archive.GetAlignment(), 8u);
        EXPECT_EQ(archive.GetEndPadding(), endPadding);

        // Create on an object that has already read an archive must start from zero alignment and
        // zero end padding.
        ASSERT_TRUE(archive.Create("arc@/n.vxa"));
        ASSERT_TRUE(archive.AddEntry("hello", "12345", 5, -1));
        ASSERT_TRUE(archive.Close());
        // The bytes are identical to a fresh unaligned archive, with no padding in any case.
        EXPECT_EQ(ReadHost("n.vxa"), "DRAN" + U32(0) + U32(0) + RawEntry("hello", "12345") + U32(0xFFFFFFFFu));
    }
}

TEST_F(ArchiveTest, WriterRefusals)
{
    nArchive archive;
    // Writing before Create is refused as a mode error.
    EXPECT_FALSE(archive.AddEntry("early", "x", 1, -1));
    EXPECT_EQ(m_log.text, "[!] Cannot write 'early' (r/w mode error).\n");

    ASSERT_TRUE(archive.Create("arc@/w.vxa"));
    m_log.text.clear();
    // An entry with no data is refused with the same message.
    EXPECT_FALSE(archive.AddEntry("empty", "", 0, -1));
    EXPECT_EQ(m_log.text, "[!] Cannot write 'empty' (r/w mode error).\n");
    ASSERT_TRUE(archive.AddEntry("twice", "x", 1, -1));
    m_log.text.clear();
    EXPECT_FALSE(archive.AddEntry("twice", "y", 1, -1));
    EXPECT_EQ(m_log.text, "[!] An entry with alias 'twice' already exists.\n");
    // A 512-character name is refused.
    EXPECT_FALSE(archive.AddEntry(std::string(512, 'n').c_str(), "y", 1, -1));
    m_log.text.clear();
    // Loading while the archive is being written is refused.
    EXPECT_FALSE(archive.LoadEntry("twice", nullptr, 0));
    EXPECT_EQ(m_log.text, "[!] Cannot load 'twice' (r/w mode error).\n");
    ASSERT_TRUE(archive.Close());

    ASSERT_TRUE(archive.Open("arc@/w.vxa"));
    // The refused entries left nothing behind, so only "twice" is stored.
    EXPECT_EQ(archive.GetEntries().GetCount(), 1u);
    m_log.text.clear();
    EXPECT_FALSE(archive.LoadEntry("missing", nullptr, 0));
    EXPECT_EQ(m_log.text, "[!] Could not find 'missing'.\n");

    // A file without a known magic is refused as an invalid type.
    WriteHost("j.vxa", "JUNKJUNK");
    m_log.text.clear();
    EXPECT_FALSE(archive.Open("arc@/j.vxa"));
    EXPECT_EQ(m_log.text, "[!] Invalid archive type 'arc@/j.vxa'.\n");
    m_log.text.clear();
    EXPECT_FALSE(archive.Open(nullptr));
    EXPECT_EQ(m_log.text, "[!] No archive to open.\n");
    m_log.text.clear();
    // Constructing an nIOArchive on a missing file leaves it closed and logs the path.
    nSharedPtr<nIOArchive> missing(new nIOArchive("arc@/none.vxa"));
    EXPECT_FALSE(missing->IsOpen());
    EXPECT_EQ(m_log.text, "[!] Failed to open archive 'arc@/none.vxa'.\n");
}

TEST_F(ArchiveTest, AnIndexDescribesTheEntries)
{
    const std::string big = Compressible(5000);
    {
        nArchive archive;
        ASSERT_TRUE(archive.Create("arc@/i.vxa"));
        ASSERT_TRUE(archive.AddEntry("raw", "raw data", 8, -1));
        ASSERT_TRUE(archive.AddEntry("zip", big.data(), static_cast<uint32_t>(big.size()), 6));
        // SaveIndex writes a text index that the two-argument Open below reads instead of scanning
        // the archive.
        ASSERT_TRUE(archive.SaveIndex("arc@/i.idx"));
    }
    nArchive archive;
    ASSERT_TRUE(archive.Open("arc@/i.vxa", "arc@/i.idx"));
    EXPECT_EQ(archive.GetEntries().GetCount(), 2u);
    EXPECT_EQ(Load(archive, "raw"), "raw data");
    EXPECT_EQ(Load(archive, "zip"), big);
    EXPECT_NE(m_log.text.find("[|] Done, found 2 entries.\n"), std::string::npos);

    // Only "ok" is whole and in range: its offset 24 points at "raw data" in i.vxa. "far" points
    // past the file, "odd" names an unknown method, and "half" lacks fields. Each of these is
    // dropped with a line naming it, and the unknown tag only draws a warning.
    WriteHost("bad.idx", "<NML=1.0>\n<Index=\n"
                         "<Entry=<ID=\"ok\"><CompLen=0><Len=8><Offset=24><Method=\"Raw\">>\n"
                         "<Entry=<ID=\"far\"><CompLen=0><Len=8><Offset=100000><Method=\"Raw\">>\n"
                         "<Entry=<ID=\"odd\"><CompLen=0><Len=8><Offset=20><Method=\"Lzma\">>\n"
                         "<Entry=<ID=\"half\"><Len=8>>\n"
                         "<Other>\n"
                         ">\n");
    m_log.text.clear();
    ASSERT_TRUE(archive.Open("arc@/i.vxa", "arc@/bad.idx"));
    EXPECT_EQ(archive.GetEntries().GetCount(), 1u) << m_log.text;
    EXPECT_EQ(Load(archive, "ok"), "raw data");
    EXPECT_NE(m_log.text.find("[!] Incomplete index entry.\n"), std::string::npos);
    EXPECT_NE(m_log.text.find("[*] Unexpected tag <Other> in <Index>.\n"), std::string::npos);
    EXPECT_NE(m_log.text.find("'far'"), std::string::npos);
    EXPECT_NE(m_log.text.find("'Lzma'"), std::string::npos);
}

}
