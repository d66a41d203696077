#pragma once

#include "platform/nstring/nString.h"

#include <vector>

// Where items were read: the file, the templates it sits in (outermost first, compared as the file
// system does, the file itself last), the file whose load began the chain, and whether the file
// was read as the template of an instance. The items of one file read share one.
struct nItemEnclosure
{
    nString sourceFile;
    nString chainFile;
    std::vector<nString> templates;
    bool isTemplate = false;
};
