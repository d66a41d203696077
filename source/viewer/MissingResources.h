#pragma once

#include "platform/nstring/nString.h"

#include <cstddef>
#include <string>

// What the engine's not-found hooks reported in a run: the first few files, each once, by the kind
// it was first asked for as and the name it was first given, and whether others followed. The
// loaders log each one among many lines; the run's last lines name them again. One file is one
// entry however it was spelled ("./a.nml", "A.nml", "sub\\..\\a.nml"): the file system finds
// content made on Windows whatever its letter case and separators.
class MissingResources
{
public:
    void Add(const char* kind, const nString& name);
    void Clear();
    bool IsEmpty() const { return m_count == 0; }
    // "Missing resources: texture 'a.tga', geometry 'b.nml' and more." (no prefix, no line end).
    nString Describe() const;

private:
    static constexpr size_t NamedLimit = 4;

    struct Entry
    {
        const char* kind = nullptr;
        nString name;
        std::string file; // the name as the same file is spelled by every name of it
    };

    static std::string FileOf(const nString& name);

    Entry m_named[NamedLimit];
    size_t m_count = 0;
    bool m_more = false;
};
