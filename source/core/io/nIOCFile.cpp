/*
 * Serves a host directory as a back end. Every path is first judged by Check: a path that climbs
 * above the root with "..", an absolute path under the working directory, and, while the sandbox
 * is on, a path a link leads out of or a write into a place the host closed are all refused.
 * Contains turns a refusal into one log line, while Holds, Refuses and GetFolderState stay silent.
 * A read opens the resolved host file directly. A write goes to a replacement whose stream the
 * handle carries: Commit puts it over the target, and Close abandons it.
 */
#include "core/io/nIOCFile.h"

#include "core/base/nLog.h"
#include "core/io/nIOCFileHandle.h"
#include "core/io/nSandbox.h"
#include "platform/nHostFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace
{

// A null handle gives a null stream, so Tell, Seek, Read and Write fail instead of dereferencing
// it. Any other handle is cast as one this back end opened.
FILE* StreamOf(nIOHandle* handle)
{
    return handle ? static_cast<nIOCFileHandle*>(handle)->stream : nullptr;
}

// Content names files inside what the user mounted: a ".." that climbs above the mounted
// directory would let it read or write anywhere.
bool StaysInside(const nString& path)
{
    // Depth moves per component: a name goes one level down, while "." and empty components (from
    // "a//b" or a leading slash) stay. A ".." goes one level up, and going below zero means the
    // path climbs out. Example: "a/../../b" gives depths 1, 0, -1 and is refused, while "a/b/../c"
    // ends at 2.
    int depth = 0;
    // A null text is walked as an empty path, which stays inside.
    const char* text = path.GetText() ? path.GetText() : "";
    while (*text)
    {
        const char* end = text;
        while (*end && *end != '/' && *end != '\\')
            ++end;
        const size_t length = static_cast<size_t>(end - text);
        if (length == 2 && text[0] == '.' && text[1] == '.')
        {
            if (--depth < 0)
                return false;
        }
        else if (length > 0 && !(length == 1 && text[0] == '.'))
            ++depth;
        // Steps past the separator, or stays on the terminator so that the loop ends. Both "/" and
        // "\" separate components.
        text = *end ? end + 1 : end;
    }
    return true;
}

bool IsAbsolute(const nString& path)
{
    // Only a leading "/" or "\" marks the path absolute; nothing else is tested.
    return path.GetLength() > 0 && (path.GetText()[0] == '/' || path.GetText()[0] == '\\');
}

}

// A directory mounted with a root contains its paths, an absolute one too (it is taken under the
// root). The working directory, mounted with an empty root, would take an absolute path as the
// host's: only what the user named on the command line may lead out of it. In the sandbox a link
// inside may not lead out either, except on the user's own paths, and no path the host closed to
// content is written, the user's own paths included.
nIOCFile::Reach nIOCFile::Check(const nString& path, int mode, const char** closure) const
{
    // An admitted path skips the textual climb test. For any other path, an absolute one counts as
    // climbing out only with an empty root, since a mounted root takes it under itself.
    const bool admitted = IsAdmitted(path);
    if (!admitted && !(StaysInside(path) && !(m_root.IsEmpty() && IsAbsolute(path))))
        return Reach::ClimbsOut;
    const nSandbox* sandbox = GetSandbox();
    // Without a sandbox, or with it off, a path that passed the climb test is inside for every
    // mode.
    if (!sandbox || !sandbox->IsEnabled())
        return Reach::Inside;
    // The link and closure tests work on the host path HostResolvePath gives, the same one Open
    // and Delete use.
    const nString hostPath = HostResolvePath(m_root, path);
    if (!admitted && !sandbox->KeepsInside(m_root, hostPath))
        return Reach::LinkLeadsOut;
    // Only a write is looked up among closures, and an admitted path is looked up too. For a read,
    // the closure out-parameter is set to null.
    const char* closedBy = mode == IOModeWrite ? sandbox->FindClosure(hostPath) : nullptr;
    if (closure)
        *closure = closedBy;
    return closedBy ? Reach::Closed : Reach::Inside;
}

// "the working directory" or "the mounted directory 'data'".
nString nIOCFile::DescribeRoot() const
{
    return m_root.IsEmpty() ? nString("the working directory")
                            : nString("the mounted directory '") + m_root + "'";
}

bool nIOCFile::Contains(const nString& path, int mode) const
{
    const char* closure = nullptr;
    nLog& log = nLogHolder::Get();
    // Only Reach::Inside returns without output. Each refusal writes one line saying why, so a
    // refused Open or Delete is explained once.
    switch (Check(path, mode, &closure))
    {
    case Reach::Inside:
        return true;
    case Reach::ClimbsOut:
        log << "[!] '" << path << "' leads out of " << DescribeRoot() << "; refused.\n";
        break;
    case Reach::LinkLeadsOut:
        log << "[!] -sandbox refuses '" << path << "': a link leads it out of " << DescribeRoot() << ".\n";
        break;
    case Reach::Closed:
        log << "[!] -sandbox refuses a write of '" << path << "': scripts may not write " << closure << ".\n";
        break;
    }
    return false;
}

void nIOCFile::Admit(const nString& hostPath)
{
    // Only a non-empty path is stored, so every entry IsAdmitted compares has a last character to
    // read.
    if (!hostPath.IsEmpty())
        m_admitted.PushBack(hostPath);
}

bool nIOCFile::IsAdmitted(const nString& path) const
{
    // An entry admits a path when it is a byte-wise prefix that ends at a component boundary, and
    // the remainder does not climb back out. Example with entry "out": "out" and "out/x.txt"
    // match, "output/x" does not, and "out/../etc" fails on its remainder "/../etc".
    for (auto* node = m_admitted.GetHead(); node; node = node->next)
    {
        const nString& admitted = node->value;
        const uint32_t length = admitted.GetLength();
        if (path.GetLength() < length || std::memcmp(path.GetText(), admitted.GetText(), length) != 0)
            continue;
        const char* rest = path.GetText() + length;
        // An entry ending in "/" already ends at a boundary, so any continuation counts.
        const bool atComponent = *rest == '\0' || *rest == '/' || *rest == '\\' || admitted.GetText()[length - 1] == '/';
        if (atComponent && StaysInside(nString(rest)))
            return true;
    }
    return false;
}

// A probe says nothing of a path it may not reach; the open that follows does.
bool nIOCFile::Holds(const nString& path)
{
    // The base Holds opens the file through Open, which would log a refusal; testing Reaches first
    // keeps a refused path silent.
    return Reaches(path) && nIOBase::Holds(path);
}

bool nIOCFile::Refuses(const nString& path, int mode)
{
    // Any reach but Inside counts as a refusal for the given mode, and nothing is logged.
    return Check(path, mode) != Reach::Inside;
}

bool nIOCFile::GetHostFolder(nString& out) const
{
    // An empty root stands for the working directory and is reported as ".".
    out = m_root.IsEmpty() ? nString(".") : m_root;
    return true;
}

void nIOCFile::GetNativePath(nString& out, const nString& path)
{
    out = HostResolvePath(m_root, path);
}

bool nIOCFile::GetWriteTarget(nString& out, const nString& path)
{
    // Every path has a write target here, even one that Contains would refuse, because the target
    // is only reported.
    out = HostResolvePath(m_root, path);
    return true;
}

// "/data/dx" is not inside "/data/d": the root must end at a path component.
void nIOCFile::GetRelativePath(nString& out, const nString& nativePath)
{
    // Example with root "/data/d": "/data/d/x" gives "/x", and "/data/d" gives "". "/data/dx"
    // comes back whole. An empty root never matches, so the path comes back unchanged.
    const uint32_t rootLength = m_root.GetLength();
    const bool underRoot = rootLength > 0 && nativePath.GetLength() >= rootLength &&
                           std::memcmp(nativePath.GetText(), m_root.GetText(), rootLength) == 0 &&
                           (nativePath.GetLength() == rootLength || nativePath.GetText()[rootLength] == '/' ||
                            m_root.GetText()[rootLength - 1] == '/');
    out = underRoot ? nString(nativePath.GetText() + rootLength) : nativePath;
}

nIOFolderState nIOCFile::GetFolderState(const nString& folder)
{
    // A folder the back end may not reach is Unknown rather than Missing, so no caller names a
    // place it may not look at.
    if (!Reaches(folder))
        return nIOFolderState::Unknown;
    std::error_code error;
    // The error_code overload does not throw. A failed lookup yields a status that is neither a
    // directory nor existing, which reads as Missing.
    const std::filesystem::file_status status =
        std::filesystem::status(HostResolvePath(m_root, folder).GetText(), error);
    if (std::filesystem::is_directory(status))
        return nIOFolderState::Present;
    return std::filesystem::exists(status) ? nIOFolderState::File : nIOFolderState::Missing;
}

nIOHandle* nIOCFile::Open(const nString& path, int mode)
{
    // Only the two plain modes are taken; a combined mode such as read|write (3) returns null
    // before any check.
    if ((mode != IOModeRead && mode != IOModeWrite) || !Contains(path, mode))
        return nullptr;
    auto* handle = new nIOCFileHandle(this);
    if (!handle)
        return nullptr;
    const nString hostPath = HostResolvePath(m_root, path);
    // A read opens the host file directly. A write begins a replacement, so the target is not
    // touched until Commit.
    if (mode == IOModeRead)
        handle->stream = HostOpenFile(hostPath, false);
    else if (handle->replacement.Begin(hostPath))
        handle->stream = handle->replacement.GetStream();
    // Either open may fail; the handle is then deleted and null returned.
    if (!handle->stream)
    {
        delete handle;
        return nullptr;
    }
    return handle;
}

// A write handle closed without Commit was abandoned part-way: the target stays as it was.
void nIOCFile::Close(nIOHandle* handle)
{
    auto* fileHandle = static_cast<nIOCFileHandle*>(handle);
    // A handle whose stream was already cleared by Close or Commit is left alone, so a second
    // Close does nothing.
    if (!fileHandle || !fileHandle->stream)
        return;
    // A write handle is recognised by its replacement having a stream. That stream belongs to the
    // replacement, so it is abandoned rather than closed with fclose.
    if (fileHandle->replacement.GetStream())
        fileHandle->replacement.Abandon();
    else
        std::fclose(fileHandle->stream);
    fileHandle->stream = nullptr;
}

bool nIOCFile::Commit(nIOHandle* handle)
{
    auto* fileHandle = static_cast<nIOCFileHandle*>(handle);
    // A read handle is only closed and reports success when no write error was recorded; a null
    // handle gives false.
    if (!fileHandle || !fileHandle->replacement.GetStream())
    {
        Close(handle);
        return fileHandle && fileHandle->writeError == 0;
    }
    // The stream is cleared before committing so that a later Close leaves the finished
    // replacement alone.
    fileHandle->stream = nullptr;
    // A write error recorded by Write stops the commit, and that error is reported in preference
    // to the replacement's own.
    const bool written = fileHandle->writeError == 0 && fileHandle->replacement.Commit();
    if (!written)
    {
        const int error = fileHandle->writeError != 0 ? fileHandle->writeError : fileHandle->replacement.GetError();
        // The log names the path the caller opened, or the host target when no shown path was set.
        const nString& shown = handle->GetShownPath();
        nLogHolder::Get() << "[!] Failed to save '"
                          << (shown.IsEmpty() ? fileHandle->replacement.GetTargetPath() : shown)
                          << "': " << std::strerror(error) << ".\n";
        // On failure the replacement is abandoned, so the target keeps its old contents.
        fileHandle->replacement.Abandon();
    }
    return written;
}

bool nIOCFile::Delete(const nString& path)
{
    // A delete is checked as a write, so a closed place refuses it too, with a logged reason.
    return Contains(path, IOModeWrite) && HostDeleteFile(HostResolvePath(m_root, path));
}

int64_t nIOCFile::Tell(nIOHandle* handle)
{
    FILE* stream = StreamOf(handle);
    return stream ? std::ftell(stream) : -1;
}

int64_t nIOCFile::Seek(nIOHandle* handle, int64_t offset, int origin)
{
    FILE* stream = StreamOf(handle);
    if (!stream)
        return -1;
    // Any origin other than current or end is taken as from the start.
    const int whence = origin == IOSeekCurrent ? SEEK_CUR : origin == IOSeekEnd ? SEEK_END : SEEK_SET;
    return std::fseek(stream, offset, whence);
}

size_t nIOCFile::Read(nIOHandle* handle, void* buffer, size_t size)
{
    FILE* stream = StreamOf(handle);
    return stream && buffer ? std::fread(buffer, 1, size, stream) : 0;
}

size_t nIOCFile::Write(nIOHandle* handle, const void* buffer, size_t size)
{
    FILE* stream = StreamOf(handle);
    if (!stream || !buffer)
        return 0;
    // errno is cleared so that a short write reports what fwrite set, falling back to EIO when it
    // set nothing.
    errno = 0;
    const size_t written = std::fwrite(buffer, 1, size, stream);
    auto* fileHandle = static_cast<nIOCFileHandle*>(handle);
    // Only the first failure is kept; Commit reports it and leaves the target as it was.
    if (written != size && fileHandle->writeError == 0)
        fileHandle->writeError = errno != 0 ? errno : EIO;
    return written;
}
