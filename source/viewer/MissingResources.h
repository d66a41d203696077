#pragma once

#include "platform/nstring/nString.h"

#include <cstddef>

// What the engine's not-found hooks reported in a run: the first few resources, each once, by kind
// and name, and whether others followed. The loaders log each one among many lines; the run's
// last lines name them again.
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
    };

    Entry m_named[NamedLimit];
    size_t m_count = 0;
    bool m_more = false;
};
