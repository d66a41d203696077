/*
 * Caches each template document of one load under a path key that folds letter case and
 * separators, and gathers the memory budget's refusals so that each is logged once per template.
 * Find reads and parses a file the first time it is asked for, and adds up what that file's items
 * ask of the budget. TemplateScope names the template that the refusals met belong to, and
 * restores the outer template when it ends, so scopes nest. Gather counts refusals by template and
 * key while a scope names a template, and SayGathered logs them in first-met order and empties the
 * record.
 */
#include "engine/scene/nTemplateLoad.h"

#include "core/base/nLog.h"
#include "core/nml/nMetaTag.h"
#include "engine/scene/nScene.h"

// Paths from content may differ in letter case and separators and still name one file.
nString nTemplateLoad::Key(const nString& path)
{
    // For example, Data\Props\Crate.nml and data/props/CRATE.nml both fold to
    // data/props/crate.nml.
    nString key = path.ToLower();
    key.Replace("\\", "/");
    return key;
}

nTemplateLoad::Template& nTemplateLoad::Find(const nString& path)
{
    const nString key = Key(path);
    // A null key text is used as the empty string. The entry stays even when the load below fails,
    // so an unreadable file is tried once per load and every later ask gets its entry with a null
    // document.
    auto [found, added] = m_templates.try_emplace(std::string(key.GetText() ? key.GetText() : ""));
    Template& entry = found->second;
    if (!added)
        return entry;
    auto document = std::make_unique<nMetaFile>();
    if (!document->Load(path.GetText()))
        return entry;
    // The byte total is counted before the document is moved into the entry, and it stays zero
    // when there is no Scene:Items tag.
    if (const nMetaTag* items = document->GetTypedTag("Scene:Items", TagTypeNone))
    {
        nLinkedListIterator iterator;
        while (const nMetaTag* item = items->GetNextChild(iterator))
            entry.itemBytes += nScene::GetItemBudgetBytes(item->GetName());
    }
    entry.document = std::move(document);
    return entry;
}

nTemplateLoad::TemplateScope::TemplateScope(nTemplateLoad* load, const nString* templateFile) : m_load(load)
{
    if (!m_load)
        return;
    // The outer template is kept here, so the destructor can bring it back and an inner scope does
    // not lose the outer one.
    m_previous = m_load->m_template;
    m_load->m_template = templateFile;
}

nTemplateLoad::TemplateScope::~TemplateScope()
{
    if (m_load)
        m_load->m_template = m_previous;
}

bool nTemplateLoad::Gather(const nString& key, const nString& line)
{
    if (!m_template)
        return false;
    const nString templateKey = Key(*m_template);
    // A newline separates the template key from the refusal key, so the same refusal key is
    // counted separately under each template.
    const std::string index =
        std::string(templateKey.GetText() ? templateKey.GetText() : "") + '\n' + (key.GetText() ? key.GetText() : "");
    const auto [found, added] = m_refusalIndex.try_emplace(index, m_refusals.size());
    // A new refusal starts at zero, and the increment below makes its first meeting count 1.
    if (added)
        m_refusals.push_back({line, *m_template, 0});
    ++m_refusals[found->second].count;
    return true;
}

void nTemplateLoad::SayGathered()
{
    nLog& log = nLogHolder::Get();
    for (const Refusal& refusal : m_refusals)
    {
        if (refusal.count == 1)
        {
            log << refusal.line.GetText();
            continue;
        }
        nString line = refusal.line;
        // One trailing newline is dropped so that the count note ends the line.
        if (line.GetLength() > 0 && line.GetText()[line.GetLength() - 1] == '\n')
            line = line.Left(line.GetLength() - 1);
        log << line << " (said once for the " << refusal.count << " items of template '" << refusal.templateFile
            << "' in this load)\n";
    }
    // Both containers are emptied so that the next load gathers from nothing.
    m_refusals.clear();
    m_refusalIndex.clear();
}
