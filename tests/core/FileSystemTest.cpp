/*
 * Runs nIOSystem against real host directories under a fresh temporary folder, checking mounting,
 * path resolution, writes and whole-file transfers. Each test builds folders and files with Dir
 * and Put, wraps folders as nIOCFile back ends through Directory, mounts them with or without a
 * prefix, and compares results or exact log text. FileSystemLog registers with nLogHolder for the
 * fixture's lifetime and appends every output line to its text, so warnings can be matched
 * verbatim. TearDown deletes the whole temporary tree, including anything the tests wrote.
 */
#include "core/io/nIOCFile.h"
#include "core/io/nIOHandle.h"
#include "core/io/nIOSystem.h"
#include "core/base/nLog.h"
#include "core/base/nSharedPtr.h"
#include "platform/nHostFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

namespace fs = std::filesystem;

// Collects log output so tests can assert on it; lines arrive with their trailing newline, which
// the expected strings therefore include.
class FileSystemLog : public nLog
{
public:
    // Registering in the constructor and clearing in the destructor keeps nLogHolder from pointing
    // at this object once the fixture is gone.
    FileSystemLog() { nLogHolder::Set(this); }
    ~FileSystemLog() override { nLogHolder::Set(nullptr); }
    // The level byte is ignored; only the text is kept.
    void Output(const char* line, uint8_t) override { text += line; }
    std::string text;
};

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer
        // and gives each run its own folder.
        std::string pattern = (fs::temp_directory_path() / "kestrun-fs-XXXXXX").string();
        // An assertion failing in SetUp ends the test before any body code runs against a missing
        // root.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override { fs::remove_all(m_root); }

    // create_directories succeeds when the folder already exists, so calling Dir twice with one
    // name returns the same path.
    std::string Dir(const std::string& name)
    {
        fs::create_directories(m_root / name);
        return (m_root / name).string();
    }
    void Put(const std::string& dir, const std::string& relative, const std::string& content)
    {
        // Parent folders of the relative path are created first, so nested names such as
        // "Models/Sub/Mesh.nmg" work.
        fs::create_directories((fs::path(dir) / relative).parent_path());
        // The temporary stream is closed at the end of the statement, so the content is on disk
        // before the test reads it; binary mode keeps bytes unchanged.
        std::ofstream(fs::path(dir) / relative, std::ios::binary) << content;
    }
    static std::string ReadAll(nIOHandle* opened)
    {
        std::unique_ptr<nIOHandle> handle(opened);
        if (!handle)
            return "<none>";
        // The buffer is sized from GetSize and filled by a single Read.
        std::string text(static_cast<size_t>(handle->GetSize()), '\0');
        handle->Read(text.data(), text.size());
        return text;
    }
    // The returned pointer holds one reference; each mount adds one more, as the reference-count
    // test shows.
    nSharedPtr<nIOBase> Directory(const std::string& dir) { return nSharedPtr<nIOBase>(new nIOCFile(dir.c_str())); }

    fs::path m_root;
    // Declared before m_system, so the log is registered earlier and unregistered later than the
    // system, covering its whole lifetime.
    FileSystemLog m_log;
    nIOSystem m_system;
};

// Mounting one back-end object a second time is refused whether under another prefix or as a root,
// and each refusal logs one line.
TEST_F(FileSystemTest, MountingOneBackEndTwiceIsRefused)
{
    auto base = Directory(Dir("a"));
    ASSERT_TRUE(m_system.Mount(base.Get(), "@core/"));
    EXPECT_FALSE(m_system.Mount(base.Get(), "@other/"));
    EXPECT_FALSE(m_system.Mount(base.Get()));
    EXPECT_EQ(m_log.text, "[!] Filesystem is already mounted.\n[!] Filesystem is already mounted.\n");

    auto root = Directory(Dir("b"));
    ASSERT_TRUE(m_system.Mount(root.Get()));
    // A back end mounted as a root cannot then also take a prefix.
    EXPECT_FALSE(m_system.Mount(root.Get(), "@b/"));
}

TEST_F(FileSystemTest, SecondMountUnderATakenPrefixFailsSilentlyAndTheFirstStays)
{
    auto first = Directory(Dir("first"));
    auto second = Directory(Dir("second"));
    Put(Dir("first"), "f.txt", "one");
    ASSERT_TRUE(m_system.Mount(first.Get(), "@core/"));
    // Clears whatever the first Mount logged, so the next check sees only the second Mount's
    // output.
    m_log.text.clear();
    EXPECT_FALSE(m_system.Mount(second.Get(), "@core/"));
    EXPECT_EQ(m_log.text, "");
    // The refused second mount leaves the prefix bound to the first back end.
    EXPECT_EQ(m_system.FindMount("@core/"), first.Get());
    EXPECT_EQ(ReadAll(m_system.Open("@core/f.txt", IOModeRead)), "one");
}

TEST_F(FileSystemTest, APrefixAnswersAloneEvenWhenARootHoldsThePath)
{
    const std::string core = Dir("core");
    const std::string rootDir = Dir("root");
    // Creates a folder literally named "@core" inside the root directory, so the root does hold
    // the path.
    Put(rootDir, "@core/only-in-root.txt", "root");
    Put(core, "x.txt", "core");
    auto coreBase = Directory(core);
    auto rootBase = Directory(rootDir);
    ASSERT_TRUE(m_system.Mount(rootBase.Get()));
    ASSERT_TRUE(m_system.Mount(coreBase.Get(), "@core/"));

    // Once "@core/" is mounted, paths beginning with it go only to that back end; the root is not
    // consulted as a fallback.
    EXPECT_EQ(m_system.Open("@core/only-in-root.txt", IOModeRead), nullptr);
    EXPECT_FALSE(m_system.Exists("@core/only-in-root.txt"));
    EXPECT_EQ(ReadAll(m_system.Open("@core/x.txt", IOModeRead)), "core");
}

TEST_F(FileSystemTest, APrefixMatchesOnlyAsAWholePrefix)
{
    const std::string core = Dir("core");
    const std::string rootDir = Dir("root");
    Put(rootDir, "@co", "short");
    Put(rootDir, "@cor", "shorter");
    // The prefixed back end holds "co", so a partial match that routed "@co" into it would read
    // "wrong" instead of "short".
    Put(core, "co", "wrong");
    auto coreBase = Directory(core);
    auto rootBase = Directory(rootDir);
    ASSERT_TRUE(m_system.Mount(rootBase.Get()));
    ASSERT_TRUE(m_system.Mount(coreBase.Get(), "@core/"));

    EXPECT_EQ(ReadAll(m_system.Open("@co", IOModeRead)), "short");
    EXPECT_EQ(ReadAll(m_system.Open("@cor", IOModeRead)), "shorter");
}

// Later mounts are searched first: r2 answers "f.txt", while "only1.txt", missing from r2, falls
// through to r1.
TEST_F(FileSystemTest, RootsAndOverlappingPrefixesShadowNewestFirst)
{
    const std::string r1 = Dir("r1");
    const std::string r2 = Dir("r2");
    Put(r1, "f.txt", "r1");
    Put(r2, "f.txt", "r2");
    Put(r1, "only1.txt", "1");
    auto first = Directory(r1);
    auto second = Directory(r2);
    ASSERT_TRUE(m_system.Mount(first.Get()));
    ASSERT_TRUE(m_system.Mount(second.Get()));
    EXPECT_EQ(ReadAll(m_system.Open("f.txt", IOModeRead)), "r2");
    EXPECT_EQ(ReadAll(m_system.Open("only1.txt", IOModeRead)), "1");

    // "@a/" mounted after "@a/b/" shadows it: "@a/b/x" goes to "@a/" as "b/x".
    const std::string deep = Dir("deep");
    const std::string shallow = Dir("shallow");
    Put(deep, "x", "deep");
    Put(shallow, "b/x", "shallow");
    auto deepBase = Directory(deep);
    auto shallowBase = Directory(shallow);
    ASSERT_TRUE(m_system.Mount(deepBase.Get(), "@a/b/"));
    ASSERT_TRUE(m_system.Mount(shallowBase.Get(), "@a/"));
    // Mount order decides, not prefix length: the newer "@a/" wins over the longer "@a/b/".
    EXPECT_EQ(ReadAll(m_system.Open("@a/b/x", IOModeRead)), "shallow");
    m_system.Unmount(shallowBase.Get());
    // With "@a/" unmounted, the same path reaches "@a/b/" and reads "x" there.
    EXPECT_EQ(ReadAll(m_system.Open("@a/b/x", IOModeRead)), "deep");
}

TEST_F(FileSystemTest, WindowsPathsFindFilesWhateverTheirCase)
{
    const std::string data = Dir("content");
    Put(data, "data/tex.tga", "pixels");
    Put(data, "Models/Sub/Mesh.nmg", "mesh");
    Put(data, "Effets/Fumée.npm", "smoke");
    auto base = Directory(data);
    ASSERT_TRUE(m_system.Mount(base.Get(), "@core/"));

    // Backslashes count as separators and each component matches the on-disk name in any case.
    EXPECT_EQ(ReadAll(m_system.Open("@core/Data\\Tex.TGA", IOModeRead)), "pixels");
    EXPECT_EQ(ReadAll(m_system.Open("@core/EFFETS\\FUMÉE.NPM", IOModeRead)), "smoke");
    // Case folding covers "É" but does not drop accents, so "fumee" names no file.
    EXPECT_EQ(m_system.Open("@core/effets/fumee.npm", IOModeRead), nullptr);
    EXPECT_EQ(ReadAll(m_system.Open("@core/models\\SUB/mesh.NMG", IOModeRead)), "mesh");
    EXPECT_EQ(m_system.Open("@core/data/missing.tga", IOModeRead), nullptr);

    // Writing reuses existing directories and files instead of making twins that differ in case.
    std::unique_ptr<nIOHandle> written(m_system.Open("@core/DATA\\TEX.tga", IOModeWrite));
    ASSERT_NE(written, nullptr);
    EXPECT_TRUE(written->WriteText("new"));
    EXPECT_TRUE(written->Commit());
    std::unique_ptr<nIOHandle> created(m_system.Open("@core/Data\\New.bin", IOModeWrite));
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->Commit());
    EXPECT_EQ(ReadAll(m_system.Open("@core/data/tex.tga", IOModeRead)), "new");
    // The new file lands in the existing "data" folder and keeps the case given for its own name.
    EXPECT_TRUE(fs::exists(fs::path(data) / "data" / "New.bin"));
    EXPECT_FALSE(fs::exists(fs::path(data) / "DATA"));

    nString native;
    m_system.GetNativePath(native, "@core/Data\\Tex.TGA");
    // The native path uses the on-disk spelling, not the one passed in.
    EXPECT_STREQ(native.GetText(), (data + "/data/tex.tga").c_str());
}

// Content made on Windows names one file in several ways: each names it once resolved, through a
// root or a prefix alike; a path no back end holds resolves to nothing.
TEST_F(FileSystemTest, EveryNameOfAFileResolvesToOneIdentity)
{
    const std::string data = Dir("content");
    Put(data, "Models/Mesh.nmg", "mesh");
    auto root = Directory(data);
    // A second nIOCFile over the same folder is a different back-end object, so it can be mounted
    // alongside the first.
    auto prefixed = Directory(data);
    ASSERT_TRUE(m_system.Mount(root.Get()));
    ASSERT_TRUE(m_system.Mount(prefixed.Get(), "@data/"));
    const nString identity = m_system.ResolveIdentity("Models/Mesh.nmg");
    // Identity is the canonical host path, so symbolic links in the temporary directory are
    // resolved too.
    EXPECT_EQ(identity, (fs::canonical(data) / "Models" / "Mesh.nmg").string().c_str());
    for (const char* alias : {"MODELS\\mesh.NMG", "./Models/../Models/Mesh.nmg", "@data/models/MESH.nmg"})
        EXPECT_EQ(m_system.ResolveIdentity(alias), identity) << alias;
    EXPECT_TRUE(m_system.ResolveIdentity("Models/Missing.nmg").IsEmpty());
    // A folder has no identity; only files resolve.
    EXPECT_TRUE(m_system.ResolveIdentity("Models").IsEmpty());
}

// Why a file cannot be opened for writing, named as the caller gave it: the first folder on its way
// that no back end that takes writes holds, or that is a file, or the path being a folder itself.
TEST_F(FileSystemTest, WhatStandsInTheWayOfAWriteIsNamedAsGiven)
{
    const std::string data = Dir("content");
    Dir("content/Out");
    std::ofstream(fs::path(data) / "afile") << "x";
    auto prefixed = Directory(data);
    auto root = Directory(Dir("root"));
    ASSERT_TRUE(m_system.Mount(prefixed.Get(), "@data/"));
    ASSERT_TRUE(m_system.Mount(root.Get(), "mine/"));
    // The temporary pointer dies at the end of the statement, but the mount table's own reference
    // keeps the back end alive.
    ASSERT_TRUE(m_system.Mount(Directory(data).Get()));
    // Only the first obstacle is named: for "nodir/deeper" it is "nodir". A prefix containing "@"
    // is dropped from the name while "mine/" is kept, doubled slashes stay as given, and an empty
    // text means the write can proceed.
    const std::pair<const char*, const char*> cases[] = {
        {"@data/nodir/deeper/x.tga", "the folder 'nodir' does not exist"},
        {"@data/out\\x.tga", ""},
        {"@data/x.tga", ""},
        {"mine/nodir/x.tga", "the folder 'mine/nodir' does not exist"},
        {"nodir/x.tga", "the folder 'nodir' does not exist"},
        {"Out/nodir/deeper/x.tga", "the folder 'Out/nodir' does not exist"},
        {"Out//nodir/x.tga", "the folder 'Out//nodir' does not exist"},
        {"afile/x.tga", "'afile' is a file, not a folder"},
        {"afile/deeper/x.tga", "'afile' is a file, not a folder"},
        {"@data/afile/x.tga", "'afile' is a file, not a folder"},
        {"Out", "'Out' is a folder"},
        {"Out/", "'Out' is a folder"},
        {"Out/x.tga", ""},
        {"x.tga", ""},
    };
    for (const auto& [path, obstacle] : cases)
    {
        const nString found = m_system.FindWriteObstacle(path);
        // An empty nString may return null text, so it is mapped to "" before comparing.
        EXPECT_STREQ(found.GetText() ? found.GetText() : "", obstacle) << path;
    }
}

// The folder taken away under an open save makes the save fail; the line names the file as the
// caller gave it, not the mounted directory's host path. A system prefix ("@" in it) is dropped.
TEST_F(FileSystemTest, AFailedSaveNamesThePathAsGiven)
{
    const std::string data = Dir("content");
    Dir("content/out");
    auto base = Directory(data);
    // This prefix contains "@", so the failure message leaves it out of the file name.
    ASSERT_TRUE(m_system.Mount(base.Get(), "view@cfile/"));
    std::unique_ptr<nIOHandle> handle(m_system.Open("view@cfile/out/save.nml", IOModeWrite));
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->WriteText("text"));
    // The folder disappears after Open succeeded, so the failure only surfaces at Commit.
    fs::remove_all(fs::path(data) / "out");
    EXPECT_FALSE(handle->Commit());
    // rfind at position 0 checks the log starts with this text; the host's error detail that
    // follows varies.
    EXPECT_EQ(m_log.text.rfind("[!] Failed to save 'out/save.nml': ", 0), 0u) << m_log.text;
}

TEST_F(FileSystemTest, DirectoriesDoNotOpenAsFiles)
{
    const std::string data = Dir("content");
    Dir("content/sub");
    auto base = Directory(data);
    ASSERT_TRUE(m_system.Mount(base.Get()));
    EXPECT_FALSE(m_system.Exists("sub"));
    // A folder reports size 0, the same as a missing file.
    EXPECT_EQ(m_system.GetFileSize("sub"), 0u);
}

TEST_F(FileSystemTest, SizesExistenceAndWholeFileTransfers)
{
    const std::string data = Dir("content");
    Put(data, "empty.txt", "");
    Put(data, "five.txt", "12345");
    auto base = Directory(data);
    ASSERT_TRUE(m_system.Mount(base.Get(), "@d/"));

    // GetFileSize gives 0 for a missing file as well, so 0 alone cannot tell missing from empty.
    EXPECT_EQ(m_system.GetFileSize("@d/missing"), 0u);
    EXPECT_EQ(m_system.GetFileSize("@d/five.txt"), 5u);

    nAutoArray<uint8_t> block(MemCategoryFilesystem);
    // An empty file loads successfully with zero elements, unlike a missing one.
    EXPECT_TRUE(m_system.LoadFile("@d/empty.txt", block));
    EXPECT_EQ(block.GetCount(), 0u);

    EXPECT_FALSE(m_system.LoadFile("@d/missing", block));
    // A failed load names the path with its prefix, unlike the failed-save message above.
    EXPECT_EQ(m_log.text, "[!] Failed to open '@d/missing'.\n");
    m_log.text.clear();
    // No back end is mounted under "@nowhere/", so the save fails at opening.
    EXPECT_FALSE(m_system.SaveFile("@nowhere/x", block));
    EXPECT_EQ(m_log.text, "[!] Failed to open '@nowhere/x'.\n");

    EXPECT_TRUE(m_system.CopyFile("@d/five.txt", "@d/copy.txt"));
    EXPECT_EQ(ReadAll(m_system.Open("@d/copy.txt", IOModeRead)), "12345");
    EXPECT_TRUE(m_system.MoveFile("@d/copy.txt", "@d/moved.txt"));
    EXPECT_FALSE(m_system.Exists("@d/copy.txt"));
    EXPECT_EQ(ReadAll(m_system.Open("@d/moved.txt", IOModeRead)), "12345");

    EXPECT_TRUE(m_system.Delete("@d/moved.txt"));
    EXPECT_FALSE(fs::exists(fs::path(data) / "moved.txt"));
    // Deleting an already removed file reports false.
    EXPECT_FALSE(m_system.Delete("@d/moved.txt"));
}

// Moving a file onto another name of itself copied it onto itself and then deleted it.
TEST_F(FileSystemTest, MovingAFileOntoItselfKeepsIt)
{
    const std::string data = Dir("content");
    Put(data, "keep.txt", "data");
    // The folder lets the alias through "sub/.." name an existing path.
    Dir("content/sub");
    auto base = Directory(data);
    ASSERT_TRUE(m_system.Mount(base.Get(), "@d/"));
    for (const char* alias : {"@d/keep.txt", "@d/KEEP.TXT", "@d/./keep.txt", "@d/sub/../keep.txt"})
    {
        // Each alias resolves to the source file itself, so the move succeeds and leaves the file
        // in place.
        EXPECT_TRUE(m_system.MoveFile("@d/keep.txt", alias)) << alias;
        EXPECT_EQ(ReadAll(m_system.Open("@d/keep.txt", IOModeRead)), "data") << alias;
    }
}

TEST_F(FileSystemTest, HandlesSeekTellAndSize)
{
    const std::string data = Dir("content");
    Put(data, "ten.bin", "0123456789");
    auto base = Directory(data);
    ASSERT_TRUE(m_system.Mount(base.Get()));
    std::unique_ptr<nIOHandle> handle(m_system.Open("ten.bin", IOModeRead));
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->GetSize(), 10);
    // Seek returns 0 on success; -3 from the end of 10 bytes puts the position at 7.
    EXPECT_EQ(handle->Seek(-3, IOSeekEnd), 0);
    EXPECT_EQ(handle->Tell(), 7);
    char bytes[8] = {};
    // Eight bytes are asked for but only three remain; the zeroed buffer terminates the string for
    // the comparison.
    EXPECT_EQ(handle->Read(bytes, sizeof(bytes)), 3u);
    EXPECT_STREQ(bytes, "789");
    handle->Rewind();
    EXPECT_EQ(handle->Tell(), 0);
}

TEST_F(FileSystemTest, RelativePathsOfHostPaths)
{
    const std::string data = Dir("content");
    auto base = Directory(data);
    ASSERT_TRUE(m_system.Mount(base.Get()));

    nString relative;
    // A host path inside the mounted root comes back relative to it.
    m_system.MakeRelativePath(relative, (data + "/models/a.nmg").c_str());
    EXPECT_STREQ(relative.GetText(), "models/a.nmg");

    std::string backslashed = data + "\\models\\\\a.nmg";
    m_system.MakeRelativePath(relative, backslashed.c_str());
    // Backslashes become slashes and the doubled separator collapses.
    EXPECT_STREQ(relative.GetText(), "models/a.nmg");

    m_system.MakeRelativePath(relative, "C:\\Other\\\\b.nmg");
    // A path outside every mount keeps its content, with separators normalised and the drive
    // letter lowercased.
    EXPECT_STREQ(relative.GetText(), "c:/Other/b.nmg");

    // A sibling whose name merely begins with the root's is not inside it.
    const std::string sibling = data + "x/models/a.nmg";
    m_system.MakeRelativePath(relative, sibling.c_str());
    EXPECT_STREQ(relative.GetText(), sibling.c_str());
}

TEST_F(FileSystemTest, PathsNeverLeaveTheMountedDirectory)
{
    const std::string data = Dir("content");
    Put(m_root.string(), "secret.txt", "outside");
    Put(data, "models/a.txt", "inside");
    auto base = Directory(data);
    ASSERT_TRUE(m_system.Mount(base.Get(), "@data/"));

    // ".." that stays inside the mount is resolved silently.
    EXPECT_EQ(ReadAll(m_system.Open("@data/models/../models/./a.txt", IOModeRead)), "inside");
    EXPECT_EQ(m_log.text, "");
    for (const char* path : {"@data/../secret.txt", "@data/models/../../secret.txt", "@data/..\\secret.txt"})
    {
        m_log.text.clear();
        EXPECT_EQ(ReadAll(m_system.Open(path, IOModeRead)), "<none>") << path;
        // path + 6 skips "@data/", so the message names the path after the prefix.
        EXPECT_EQ(m_log.text, "[!] '" + std::string(path + 6) + "' leads out of the mounted directory '" + data +
                                  "'; refused.\n");
    }
    // Writes that leave the mount are refused too, and nothing is created outside it.
    EXPECT_EQ(m_system.Open("@data/../new.txt", IOModeWrite), nullptr);
    EXPECT_FALSE(fs::exists(m_root / "new.txt"));
    // The back end refuses escaping paths even when called directly, without going through the
    // system.
    EXPECT_FALSE(base->Delete("../secret.txt"));
    EXPECT_TRUE(fs::exists(m_root / "secret.txt"));
}

TEST_F(FileSystemTest, TheTableHoldsOneReferencePerMountUntilUnmounted)
{
    auto base = Directory(Dir("a"));
    auto other = Directory(Dir("b"));
    ASSERT_TRUE(m_system.Mount(base.Get(), "@a/"));
    ASSERT_TRUE(m_system.Mount(other.Get()));
    // Two references: the test's pointer and the mount table's.
    EXPECT_EQ(base->GetRefCount(), 2u);
    EXPECT_STREQ(m_system.FindPrefix(base.Get()), "@a/");
    // A root mount has no prefix, so FindPrefix returns null.
    EXPECT_EQ(m_system.FindPrefix(other.Get()), nullptr);

    EXPECT_TRUE(m_system.UnmountPrefix("@a/"));
    // Unmounting drops the table's reference.
    EXPECT_EQ(base->GetRefCount(), 1u);
    EXPECT_EQ(m_system.FindMount("@a/"), nullptr);
    m_system.UnmountAll();
    EXPECT_EQ(other->GetRefCount(), 1u);
    // After unmounting, the same back end can be mounted again.
    EXPECT_TRUE(m_system.Mount(base.Get(), "@a/"));
}

TEST_F(FileSystemTest, RenameRefusesAnExistingTarget)
{
    const std::string data = Dir("content");
    Put(data, "from.txt", "from");
    Put(data, "taken.txt", "taken");
    // Renaming onto an existing file fails and leaves the target's content untouched.
    EXPECT_FALSE(HostRenameFile((data + "/from.txt").c_str(), (data + "/taken.txt").c_str()));
    std::ifstream taken(fs::path(data) / "taken.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(taken), {}), "taken");
    EXPECT_TRUE(HostRenameFile((data + "/from.txt").c_str(), (data + "/free.txt").c_str()));
    EXPECT_TRUE(fs::exists(fs::path(data) / "free.txt"));
}

}
