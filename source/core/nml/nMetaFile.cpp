/*
 * Holds a metafile's top-level tags in a linked list and offers typed lookups, deep copies,
 * loading through the text reader and saving through the text writer. Once a tag is linked, the
 * list holds it, and AdoptRoot deletes a freshly made tag that the list refuses. Lookups find a
 * tag by path and return its value only when the tag's type matches exactly. Load hands the text
 * to the reader, which clears the roots before it parses. Save writes through a handle and commits
 * only after the whole document is written.
 */
#include "core/nml/nMetaFile.h"

#include "core/io/nIOHandle.h"
#include "core/base/nLog.h"
#include "core/nml/nMetaTag.h"
#include "core/nml/nMetaTextReader.h"
#include "core/nml/nMetaTextWriter.h"
#include "platform/nPlatform.h"

#include <memory>
#include <new>

nMetaFile::~nMetaFile() = default;

void nMetaFile::Clear()
{
    m_roots.Clear(true);
    m_fileName.Clear();
}

nMetaTag* nMetaFile::AddRoot(nMetaTag* tag)
{
    // Unlike the overloads that make their own tag, this one never deletes a tag the list refuses;
    // that tag stays the caller's.
    return static_cast<nMetaTag*>(m_roots.Add(tag));
}

namespace
{
// A tag made for the caller is deleted again when it cannot be linked.
nMetaTag* AdoptRoot(nLinkedListId& roots, nMetaTag* tag)
{
    // A null tag passes through as null without touching the list.
    if (tag && !roots.Add(tag))
    {
        delete tag;
        return nullptr;
    }
    return tag;
}
} // namespace

nMetaTag* nMetaFile::AddRoot(const char* name)
{
    return AdoptRoot(m_roots, new nMetaTag(name));
}

nMetaTag* nMetaFile::AddRootBool(const char* name, bool value)
{
    return AdoptRoot(m_roots, new nMetaTag(name, value));
}

nMetaTag* nMetaFile::AddRootInt(const char* name, int32_t value)
{
    return AdoptRoot(m_roots, new nMetaTag(name, value));
}

nMetaTag* nMetaFile::AddRootFloat(const char* name, float value)
{
    return AdoptRoot(m_roots, new nMetaTag(name, value));
}

nMetaTag* nMetaFile::AddRootString(const char* name, const char* text)
{
    return AdoptRoot(m_roots, new nMetaTag(name, text));
}

nMetaTag* nMetaFile::AddRootBinary(const char* name, const void* data, uint32_t size)
{
    return AdoptRoot(m_roots, new nMetaTag(name, data, size));
}

bool nMetaFile::RemoveRoot(nMetaTag* tag)
{
    // The list check keeps this from unlinking a tag that belongs to another file or to some tag's
    // children.
    return tag && tag->GetList() == &m_roots && m_roots.Unlink(tag);
}

nMetaTag* nMetaFile::GetTypedTag(const char* path, nMetaTagType type, bool verbose) const
{
    nMetaTag* tag = MetaFindTagInList(&m_roots, path, verbose);
    // No conversion between kinds happens here: an Integer tag asked for through GetFloat is not
    // found, so the caller gets its default.
    return tag && tag->GetType() == type ? tag : nullptr;
}

bool nMetaFile::GetBool(const char* path, bool defaultValue, bool verbose) const
{
    nMetaTag* tag = GetTypedTag(path, TagTypeBool, verbose);
    bool value = defaultValue;
    return tag && tag->GetValue().GetBool(value) ? value : defaultValue;
}

int32_t nMetaFile::GetInt(const char* path, int32_t defaultValue, bool verbose) const
{
    nMetaTag* tag = GetTypedTag(path, TagTypeInteger, verbose);
    int32_t value = defaultValue;
    return tag && tag->GetValue().GetInt(value) ? value : defaultValue;
}

float nMetaFile::GetFloat(const char* path, float defaultValue, bool verbose) const
{
    nMetaTag* tag = GetTypedTag(path, TagTypeReal, verbose);
    float value = defaultValue;
    return tag && tag->GetValue().GetFloat(value) ? value : defaultValue;
}

nString nMetaFile::GetString(const char* path, const char* defaultValue, bool verbose) const
{
    nMetaTag* tag = GetTypedTag(path, TagTypeString, verbose);
    nString value;
    if (tag && tag->GetValue().GetString(value))
        return value;
    // A String tag with empty text still returns that empty text, not the default.
    return nString(defaultValue);
}

nMetaTag* nMetaFile::GetNextRoot(nLinkedListIterator& iterator) const
{
    return static_cast<nMetaTag*>(m_roots.Next(iterator));
}

nMetaFile* nMetaFile::Clone() const
{
    nMetaFile* copy = new nMetaFile();
    if (!m_fileName.IsEmpty())
        copy->m_fileName = m_fileName;
    for (nLinkedListEntry* entry = m_roots.GetHead(); entry; entry = entry->GetNext())
    {
        // A root that cannot be cloned abandons the whole copy: the partial file is deleted and
        // null returned.
        nMetaTag* root = static_cast<const nMetaTag*>(entry)->Clone(true);
        if (!root)
        {
            delete copy;
            return nullptr;
        }
        copy->m_roots.Add(root);
    }
    return copy;
}

bool nMetaFile::Load(const char* path)
{
    return nMetaTextReader::Load(*this, path);
}

nMetaFile* nMetaFile::Open(const char* path)
{
    // nothrow new lets an allocation failure be logged and returned as null; a failed load deletes
    // the file, so a caller only ever receives a file that parsed.
    auto* file = new (std::nothrow) nMetaFile();
    if (!file)
    {
        nLogHolder::Get() << "[!] Failed to allocate file.\n";
        return nullptr;
    }
    if (!file->Load(path))
    {
        delete file;
        return nullptr;
    }
    return file;
}

bool nMetaFile::Parse(const char* text, size_t length)
{
    nMetaTextReader reader(*this);
    return reader.Parse(text, length);
}

bool nMetaFile::Save(const char* path) const
{
    if (!path)
        return false;
    nIOSystem& files = nPlatform::Get().GetIOSystem();
    std::unique_ptr<nIOHandle> handle(files.Open(nString(path), IOModeWrite));
    if (!handle && files.Refuses(nString(path), IOModeWrite))
        return false; // the back end said why in the one line it needs
    if (!handle)
    {
        nLog& log = nLogHolder::Get();
        log << "[!] Failed to open nml output '" << path << "'";
        // The log line names the obstacle when the io system finds one. The io system then logs
        // the write targets of the path.
        const nString obstacle = files.FindWriteObstacle(nString(path));
        if (!obstacle.IsEmpty())
            log << ": " << obstacle;
        log << ".\n";
        files.LogWriteTargets(nString(path));
        return false;
    }
    // A tag that cannot be written drops the handle uncommitted: the previous file stays.
    nMetaTextWriter writer(m_binaryEncoding, handle.get());
    // Short-circuit evaluation reaches Commit only after WriteDocument has succeeded.
    return writer.WriteDocument(*this) && handle->Commit();
}
