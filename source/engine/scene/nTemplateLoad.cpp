#include "engine/scene/nTemplateLoad.h"

#include "core/nml/nMetaTag.h"
#include "engine/scene/nScene.h"

// Paths from content may differ in letter case and separators and still name one file.
nString nTemplateLoad::Key(const nString& path)
{
    nString key = path.ToLower();
    key.Replace("\\", "/");
    return key;
}

nTemplateLoad::Template& nTemplateLoad::Find(const nString& path)
{
    const nString key = Key(path);
    auto [found, added] = m_templates.try_emplace(std::string(key.GetText() ? key.GetText() : ""));
    Template& entry = found->second;
    if (!added)
        return entry;
    auto document = std::make_unique<nMetaFile>();
    if (!document->Load(path.GetText()))
        return entry;
    if (const nMetaTag* items = document->GetTypedTag("Scene:Items", TagTypeNone))
    {
        nLinkedListIterator iterator;
        while (const nMetaTag* item = items->GetNextChild(iterator))
            entry.itemBytes += nScene::GetItemBudgetBytes(item->GetName());
    }
    entry.document = std::move(document);
    return entry;
}
