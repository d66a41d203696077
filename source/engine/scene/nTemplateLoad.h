#pragma once

#include "core/base/nMemoryBudget.h"
#include "core/nml/nMetaFile.h"
#include "platform/nstring/nString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// The templates of one load (a scene's set-up with every instance it builds, however deep): each
// template file is read and parsed once, and each instance builds its group from a copy of that
// document. Refusals that would repeat for every further instance are said once per load: the
// budget's refusals met while a template is read or its items are set up are gathered, and each
// is said once per template when the load ends, with the number of times it was met.
class nTemplateLoad : public nMemoryBudget::Gatherer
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

    // While it lives, the refusals met are those of the template (none: they are logged at once).
    class TemplateScope
    {
    public:
        TemplateScope(nTemplateLoad* load, const nString* templateFile);
        ~TemplateScope();
        TemplateScope(const TemplateScope&) = delete;
        TemplateScope& operator=(const TemplateScope&) = delete;

    private:
        nTemplateLoad* m_load;
        const nString* m_previous = nullptr;
    };

    bool Gather(const nString& key, const nString& line) override;
    // Logs each gathered refusal once, with its count when it was met more than once.
    void SayGathered();

private:
    struct Refusal
    {
        nString line;
        nString templateFile;
        uint32_t count = 0;
    };

    std::unordered_map<std::string, Template> m_templates;
    const nString* m_template = nullptr;
    std::unordered_map<std::string, size_t> m_refusalIndex; // template and key to the refusal
    std::vector<Refusal> m_refusals;                         // in the order they were first met
};
