/*
 * Picks the root tag of a parsed scene document, or logs one "[!]" line naming the file and the
 * action and returns null when neither tag is a root.
 */
#include "engine/scene/nSceneFileRoot.h"

#include "core/base/nLog.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"

namespace
{
nMetaTag* FindRoot(const nMetaFile& document, const char* name)
{
    nLinkedListIterator iterator;
    while (nMetaTag* root = document.GetNextRoot(iterator))
        if (root->GetName() == name)
            return root;
    return nullptr;
}
} // namespace

nMetaTag* FindSceneFileRoot(const nMetaFile& document, const char* path, const char* action)
{
    if (nMetaTag* root = FindRoot(document, "Scene"))
        return root;
    // This is a second full pass, so a <Scene> root wins even when a <Scene2d> root comes before
    // it.
    if (nMetaTag* root = FindRoot(document, "Scene2d"))
        return root;
    nLogHolder::Get() << "[!] Could not " << action << " scene '" << path
                      << "', the file holds no <Scene> or <Scene2d> tag.\n";
    return nullptr;
}
