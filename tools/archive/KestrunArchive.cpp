// Packs a folder into one data archive, or lists an archive's entries:
//
//   kestrun_archive pack <folder> <archive.vxa>
//   kestrun_archive list <archive.vxa>
//
// Every regular file under the folder becomes one zlib entry named by its path relative to the
// folder with forward slashes ("fonts/profiler_base.nml"), in byte order of the names, so the same
// folder always packs to the same archive. An empty file cannot be an entry: it is named and left
// out. The archive is written beside its target and replaces it only once it is whole, so a failed
// pack leaves an earlier archive as it was. The listing has one line per entry: the size, the size
// stored, the method and the name.
//
// Exit code: 0 done, 1 a file or the archive could not be read or written (after a "[!]" line),
// 2 a wrong command line.

#include "core/base/nLog.h"
#include "core/base/nSharedPtr.h"
#include "core/io/nArchive.h"
#include "core/io/nIOCFile.h"
#include "platform/nPlatform.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace
{

namespace fs = std::filesystem;

constexpr int CompressionLevel = 9;
// The archive is written under its target's name with this added, and renamed once whole.
constexpr const char* PackingSuffix = ".packing";

struct PackedFile
{
    std::string name; // in the archive
    fs::path path;    // on the host
};

// The folder's regular files by name, the archive itself left out (it may be written inside the
// folder); false after a "[!]" line when the folder cannot be walked or a name cannot be an entry.
bool ListFolder(const fs::path& folder, const fs::path& archive, std::vector<PackedFile>& files)
{
    std::error_code error;
    if (!fs::is_directory(folder, error))
    {
        std::printf("[!] '%s' is not a folder.\n", folder.c_str());
        return false;
    }
    const fs::path leftOut[] = {archive, archive.string() + PackingSuffix};
    fs::recursive_directory_iterator walk(folder, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error))
    {
        std::error_code ignored;
        if (!walk->is_regular_file(ignored) ||
            std::any_of(std::begin(leftOut), std::end(leftOut),
                        [&](const fs::path& path) { return fs::equivalent(walk->path(), path, ignored); }))
            continue;
        const std::string name = walk->path().lexically_relative(folder).generic_string();
        if (name.size() > nArchive::MaxNameLength)
        {
            std::printf("[!] '%s' has a name longer than %u bytes.\n", name.c_str(), nArchive::MaxNameLength);
            return false;
        }
        if (walk->file_size(ignored) == 0)
        {
            std::printf("[*] '%s' is left out: an archive holds no empty file.\n", name.c_str());
            continue;
        }
        files.push_back({name, walk->path()});
    }
    if (error)
    {
        std::printf("[!] Could not read the folder '%s': %s.\n", folder.c_str(), error.message().c_str());
        return false;
    }
    std::sort(files.begin(), files.end(), [](const PackedFile& a, const PackedFile& b) { return a.name < b.name; });
    return true;
}

int Pack(const fs::path& folder, const fs::path& target)
{
    std::vector<PackedFile> files;
    if (!ListFolder(folder, target, files))
        return 1;
    std::error_code error;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), error);
    const fs::path packing = target.string() + PackingSuffix;
    bool packed = true;
    {
        nArchive archive;
        if (!archive.Create(packing.c_str()))
            return 1;
        for (const PackedFile& file : files)
            packed = packed && archive.AddFile(file.path.c_str(), file.name.c_str(), CompressionLevel);
        packed = archive.Close() && packed;
    }
    if (packed)
        fs::rename(packing, target, error);
    if (!packed || error)
    {
        if (error)
            std::printf("[!] Could not move the archive to '%s': %s.\n", target.c_str(), error.message().c_str());
        fs::remove(packing, error);
        return 1;
    }
    std::printf("Packed %zu files into '%s' (%ju bytes).\n", files.size(), target.c_str(),
                static_cast<uintmax_t>(fs::file_size(target, error)));
    return 0;
}

int List(const fs::path& path)
{
    nArchive archive;
    if (!archive.Open(path.c_str()))
        return 1;
    nListIterator<nArchiveEntry*> iterator;
    while (const nArchiveEntry* entry = archive.GetEntries().Next(iterator))
        std::printf("%10u %10u %-4s %s\n", entry->len, entry->GetStoredSize(),
                    entry->method == ArchiveMethodZlib ? "zlib" : "raw", entry->name.GetText());
    return 0;
}

}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "pack" && argc == 4) || (command == "list" && argc == 3)))
    {
        std::fprintf(stderr, "usage: kestrun_archive pack <folder> <archive.vxa>\n"
                             "       kestrun_archive list <archive.vxa>\n");
        return 2;
    }
    // Host paths as given, relative to the working folder: the user's own, absolute or leading out
    // of it, as Kestrun takes the paths of its command line.
    nSharedPtr<nIOCFile> host(new nIOCFile(nString("")));
    for (int argument = 2; argument < argc; ++argument)
        host->Admit(nString(argv[argument]));
    if (command == "pack")
        host->Admit(nString(argv[3]) + PackingSuffix);
    nPlatform::Get().GetIOSystem().Mount(host.Get());
    return command == "pack" ? Pack(argv[2], argv[3]) : List(argv[2]);
}
