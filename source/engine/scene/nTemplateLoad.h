#pragma once

#include "core/nml/nMetaFile.h"
#include "platform/nstring/nString.h"

#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>

// The templates of one load (a scene's set-up with every instance it builds, however deep): each
// template file is read and parsed once, and each instance builds its group from a copy of that
// document. Refusals that would repeat for every further instance are said once per load.
class nTemplateLoad
{
public:
    struct Template
    {
        std::unique_ptr<nMetaFile> document; // null when the file cannot be read
        size_t itemBytes = 0;                // what building its items asks of the run's budget
        bool built = false;                  // an instance of this load built it and said so
        bool bareScriptUnitReported = false;
    };

    // The template of the path, read on the first ask; paths that differ only as the file system
    // ignores name one template.
    Template& Find(const nString& path);
    // The path as the file system compares it: letter case and separators folded.
    static nString Key(const nString& path);

    bool depthReported = false;
    bool budgetReported = false;

private:
    std::unordered_map<std::string, Template> m_templates;
};
