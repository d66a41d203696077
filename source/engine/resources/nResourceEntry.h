#pragma once

#include "core/base/nSharedPtr.h"
#include "platform/nstring/nString.h"

// One cached resource, the name it was cached under (its name when it was loaded) and the file
// that name resolved to (empty for a resource that no file gave). The entry holds one reference
// on the resource.
struct nResourceEntry
{
    nSharedPtr<nSharedObject> object;
    nString name;
    nString identity;

    bool operator==(const nResourceEntry& other) const { return object == other.object; }
};
