/*
 * Tests that every save path (NML file, registry, archive, TGA, JPEG and raw file) replaces its
 * target only when the save completes, through a temporary named "<target>.saving-<pid>-<n>".
 * Saves run in forked children that are either limited to 1 KB files or killed part way, so the
 * parent can check that the previous contents survived and no temporary remains. NmlFileFixture
 * supplies a scratch directory in which the relative name "target" appears as
 * files.directory/target. Write handles change nothing until Commit. The next save of a file
 * removes temporaries whose writing process no longer exists.
 */
#include "NmlFileFixture.h"
#include "NmlLogCapture.h"

#include "core/io/nArchive.h"
#include "core/io/nIOHandle.h"
#include "core/io/nIOSystem.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nRegistry.h"
#include "core/picture/nPicture.h"
#include "core/picture/nPictureIOJpeglibCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// Written into the target before each save, so a test can tell whether the file was replaced.
const std::string Previous = "the previous file";

nIOSystem& System()
{
    return nPlatform::Get().GetIOSystem();
}

// Each save writes well over 1 KB to "target".
struct SaveKind
{
    const char* name;
    std::function<bool()> save;
};

// The 4000-character text, 6400 bytes of TGA pixels and 4000-byte block each exceed the 1 KB
// limit. The JPEG uses noise from a fixed seed so that its compressed size stays large and
// repeatable.
std::vector<SaveKind> SaveKinds()
{
    const std::string text(4000, 'x');
    return {
        {"nml", [text] {
             nMetaFile file;
             file.AddRootString("Text", text.c_str());
             return file.Save("target");
         }},
        {"registry", [text] {
             nRegistry registry;
             nMetaTagValue value;
             value.SetString(text.c_str());
             registry.SetKey("Display:Text", &value);
             return registry.Save("target");
         }},
        {"archive", [text] {
             nArchive archive;
             return archive.Create("target") &&
                    archive.AddEntry("entry", text.data(), static_cast<uint32_t>(text.size()), -1) &&
                    archive.Close();
         }},
        {"tga", [] {
             nPicture picture(40, 40, PixelFormatBGRA8);
             picture.Fill(0.5f, 0.5f, 0.5f, 1.0f);
             return nPicture::SaveTGA(picture, "target");
         }},
        {"jpeg", [] {
             nPicture noise(64, 64, PixelFormatRGB24);
             std::mt19937 random(3);
             for (size_t i = 0; i < noise.GetByteSize(); ++i)
                 noise.GetPixels()[i] = uint8_t(random());
             std::unique_ptr<nIOHandle> handle(System().Open("target", IOModeWrite));
             nPictureIOJpeglibCodec codec;
             // A JPEG written through a raw handle replaces the target only on the explicit
             // Commit.
             return handle && codec.Save(handle.get(), noise) && handle->Commit();
         }},
        {"file", [text] {
             nAutoArray<uint8_t> block(MemCategoryFilesystem);
             block.Resize(static_cast<uint32_t>(text.size()));
             return System().SaveFile("target", block);
         }},
    };
}

// The search resumes one character after each hit, so overlapping matches count: "aa" in "aaa"
// counts 2.
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Names only, in directory order, which is unspecified; callers that compare more than one name
// sort first.
std::vector<std::string> FilesIn(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    return names;
}

// Runs the save in a child process limited to 1 KB files (as "ulimit -f 1" would), with the
// size-limit signal ignored so that the write itself reports the failure. The child's exit
// status: 0 when the save failed with exactly one "[!]" line.
int SaveUnderSizeLimit(const SaveKind& kind)
{
    const pid_t child = fork();
    if (child == 0)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        NmlLogCapture log;
        const bool saved = kind.save();
        // _exit skips the parent's destructors and test teardown in the child. Exit status 0 means
        // the save failed and logged exactly one "[!]" line.
        _exit(!saved && CountOf(log.text, "[!]") == 1 ? 0 : 1);
    }
    int status = -1;
    waitpid(child, &status, 0);
    // 128 marks a child that did not exit normally, such as one killed by a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A child that begins saving "target", writes part of it and is killed; the temporary it leaves.
std::string TemporaryOfAKilledSave(const NmlFileFixture& files)
{
    const pid_t child = fork();
    if (child == 0)
    {
        std::unique_ptr<nIOHandle> handle(System().Open("target", IOModeWrite));
        if (handle)
            handle->WriteText("half a save");
        // SIGKILL gives the handle no chance to clean up, so its temporary stays; _exit runs only
        // if the raise returns.
        std::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // Temporaries carry the writer's pid, so the child's own temporary is the name starting with
    // this prefix. The function returns "" if there is none.
    const std::string prefix = "target.saving-" + std::to_string(child) + "-";
    for (const std::string& name : FilesIn(files.directory))
        if (name.rfind(prefix, 0) == 0)
            return name;
    return "";
}

// A child that has ended but that nobody has waited for yet: a zombie, until Reap.
pid_t AZombie()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child unreaped, so its pid stays in use as a
    // zombie until Reap.
    waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT);
    return child;
}

void Reap(pid_t child)
{
    int status = 0;
    waitpid(child, &status, 0);
}

} // namespace

TEST(SafeSave, AFailedWriteFailsEverySaveAndKeepsThePreviousFile)
{
    for (const SaveKind& kind : SaveKinds())
    {
        SCOPED_TRACE(kind.name);
        NmlFileFixture files;
        files.Write("target", Previous);
        EXPECT_EQ(SaveUnderSizeLimit(kind), 0);
        EXPECT_EQ(files.Read("target"), Previous);
        // The failed save also removed its temporary, leaving only the target.
        EXPECT_EQ(FilesIn(files.directory), std::vector<std::string>{"target"});
    }
}

TEST(SafeSave, EverySaveReplacesTheFileAndKeepsItsPermissions)
{
    for (const SaveKind& kind : SaveKinds())
    {
        SCOPED_TRACE(kind.name);
        NmlFileFixture files;
        files.Write("target", Previous);
        // The replacement must carry over the 0640 mode of the file it replaces. The size check
        // below proves the contents are new.
        fs::permissions(files.directory + "/target", fs::perms(0640));
        NmlLogCapture log;
        EXPECT_TRUE(kind.save());
        EXPECT_EQ(CountOf(log.text, "[!]"), 0u) << log.text;
        EXPECT_GT(files.Read("target").size(), 1024u);
        EXPECT_EQ(fs::status(files.directory + "/target").permissions(), fs::perms(0640));
        EXPECT_EQ(FilesIn(files.directory), std::vector<std::string>{"target"});
    }
}

TEST(SafeSave, AWriteHandleClosedWithoutCommitChangesNothing)
{
    NmlFileFixture files;
    files.Write("target", Previous);
    {
        std::unique_ptr<nIOHandle> handle(System().Open("target", IOModeWrite));
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(handle->WriteText("half a save"));
    }
    EXPECT_EQ(files.Read("target"), Previous);
    std::unique_ptr<nIOHandle> created(System().Open("new", IOModeWrite));
    ASSERT_NE(created, nullptr);
    created->Close();
    // Commit after Close fails, and "new" is never created.
    EXPECT_FALSE(created->Commit());
    EXPECT_EQ(FilesIn(files.directory), std::vector<std::string>{"target"});
}

TEST(SafeSave, SavingOverALinkReplacesTheFileItNames)
{
    NmlFileFixture files;
    files.Write("real", Previous);
    // The save writes through the link into "real" and leaves the link itself in place.
    fs::create_symlink(files.directory + "/real", files.directory + "/target");
    nMetaFile file;
    file.AddRootInt("Value", 7);
    ASSERT_TRUE(file.Save("target"));
    EXPECT_TRUE(fs::is_symlink(files.directory + "/target"));
    EXPECT_EQ(files.Read("real"), "<NML=1.0>\n<Value=7>\n");
}

TEST(SafeSave, OnlyTheWriteModeTruncatesAndUnknownModesAreRefused)
{
    NmlFileFixture files;
    files.Write("target", Previous);
    // Each of these mode values makes Open return null. The read handle that follows leaves the
    // contents intact.
    for (int mode : {0, 3, 4, -1})
        EXPECT_EQ(System().Open("target", mode), nullptr) << mode;
    std::unique_ptr<nIOHandle> read(System().Open("target", IOModeRead));
    EXPECT_NE(read, nullptr);
    read.reset();
    EXPECT_EQ(files.Read("target"), Previous);
}

// A save killed in the middle leaves its temporary; the next save of the file removes those whose
// process is gone (also a zombie, and one whose id a later process took), and leaves the rest.
TEST(SafeSave, TheNextSaveRemovesTheTemporariesOfSavesWhoseProcessIsGone)
{
    NmlFileFixture files;
    files.Write("target", Previous);
    const std::string killed = TemporaryOfAKilledSave(files);
    ASSERT_FALSE(killed.empty());
    EXPECT_EQ(files.Read("target"), Previous);

    const pid_t zombie = AZombie();
    const std::string living = std::to_string(getpid());
    const std::string prefix = "target.saving-";
    // The killed child's pid, taken from between the prefix and the last '-':
    // "target.saving-1234-5" gives "1234".
    const std::string dead = killed.substr(prefix.size(), killed.rfind('-') - prefix.size());
    const std::string gone[] = {"target.saving-" + std::to_string(zombie) + "-0",
                                "target.saving-" + living + "-7"};
    // Each kept name differs from "target.saving-<pid>-<n>" for a gone pid in some way, such as
    // another base name, a suffix, a non-digit or doubled counter, a leading zero, a missing
    // counter or pid 0. The first kept name is a fresh file under a living pid.
    const std::string kept[] = {
        "target.saving-" + living + "-8",   "other.saving-" + dead + "-0",
        "target.saving-" + dead + "-0.bak", "target.saving-" + dead + "-x",
        "target.saving-0" + dead + "-0",    "target.saving-" + dead,
        "target.saving--" + dead + "-0",    "target.saving-" + dead + "-00",
        "xtarget.saving-" + dead + "-0",    "target.saving-0-0",
    };
    for (const std::string& name : gone)
        files.Write(name, "left");
    for (const std::string& name : kept)
        files.Write(name, "kept");
    // This process started after the hour-old write: the writer that had its id is gone.
    const timespec anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    // Access and modification times are set an hour back, so this file predates the process now
    // holding the pid.
    ASSERT_EQ(utimensat(AT_FDCWD, (files.directory + "/" + gone[1]).c_str(), anHourAgo, 0), 0);
    // A link and a directory with temporary-style names are left alone, as the expected list below
    // shows.
    fs::create_symlink(files.directory + "/other.saving-" + dead + "-0",
                       files.directory + "/target.saving-" + dead + "-1");
    fs::create_directory(files.directory + "/target.saving-" + dead + "-2");

    nMetaFile file;
    file.AddRootInt("Value", 7);
    ASSERT_TRUE(file.Save("target"));
    // The zombie is reaped only after the save, so it existed while the save ran.
    Reap(zombie);
    EXPECT_EQ(files.Read("target"), "<NML=1.0>\n<Value=7>\n");
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.insert(expected.end(),
                    {"target", "target.saving-" + dead + "-1", "target.saving-" + dead + "-2"});
    std::vector<std::string> present = FilesIn(files.directory);
    std::sort(expected.begin(), expected.end());
    std::sort(present.begin(), present.end());
    EXPECT_EQ(present, expected);
}
