/*
 * Reads a scene from a meta file into this scene. LoadFromFile finds the <Scene> root, and Parse
 * checks it and then runs the readers in a fixed order. ReadItems creates every item first and
 * fills an nSceneUidRemap from file UIDs to scene UIDs. Links, constraints, skins and groups are
 * then resolved only through that remap and FindLoadedItem, so they must run after the items.
 * Globals, physics, scripts and the current camera follow, each gated by import flags.
 * TemplateLoadScope gathers memory-budget refusals for one template load, and GetItemBudgetBytes
 * gives the bytes each instanced item is charged.
 */
#include "engine/scene/nScene.h"

#include "core/base/nLog.h"
#include "core/base/nMemoryBudget.h"
#include "core/math/nPerfCounter.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "engine/Quenvar.h"
#include "engine/items/nItem.h"
#include "engine/items/nMCamera.h"
#include "engine/items/nMConstraint.h"
#include "engine/items/nMEmitter.h"
#include "engine/items/nMLight.h"
#include "engine/items/nMObject.h"
#include "engine/items/nMTerrain.h"
#include "engine/items/nTrigger.h"
#include "engine/scene/nGroup.h"
#include "engine/scene/nInstance.h"
#include "engine/scene/nSceneUidRemap.h"
#include "engine/scene/nTemplateLoad.h"
#include "geometry/nTexture.h"
#include "physics/nPhysicConstraint.h"
#include "physics/nPhysicWorld.h"
#include "platform/nStopSignal.h"
#include "script/units/nScriptUnit.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <typeinfo>
#include <utility>

namespace
{
// One row per block name that <Items> may hold: the import flag that must be set for the block to
// be read, and the size charged to the run's memory budget while instancing.
struct ItemKindTag
{
    const char* name;
    uint32_t flag;
    size_t size; // of the item the block makes
};

// Searched linearly by FindItemKindTag. A name absent here is logged and skipped by ReadItems, and
// gets a budget of 0 from GetItemBudgetBytes. Every name here must also be known to
// CreateItemOfTag; otherwise the reservation is released and the block is dropped.
constexpr ItemKindTag ItemKindTags[] = {
    {"MCamera", ImportFlagCamera, sizeof(nMCamera)},
    {"MObject", ImportFlagObject, sizeof(nMObject)},
    {"MLight", ImportFlagLight, sizeof(nMLight)},
    {"Trigger", ImportFlagTrigger, sizeof(nTrigger)},
    {"Instance", ImportFlagInstance, sizeof(nInstance)},
    {"MEmitter", ImportFlagEmitter, sizeof(nMEmitter)},
    {"MTerrain", ImportFlagTerrain, sizeof(nMTerrain)},
    {"MConstraint", ImportFlagConstraint, sizeof(nMConstraint)},
};

// Exact name match; nullptr when no row matches.
const ItemKindTag* FindItemKindTag(const nString& name)
{
    for (const ItemKindTag& kind : ItemKindTags)
        if (name == kind.name)
            return &kind;
    return nullptr;
}

// True only when the tag exists, has Integer type and its value converts. Callers can pass a null
// tag straight from GetTag without checking it first.
bool ReadInteger(const nMetaTag* tag, int32_t& out)
{
    return tag && tag->GetType() == TagTypeInteger && tag->GetValue().GetInt(out);
}

// Starts from the previous color, so components the tag leaves out keep their old values. Alpha
// comes from the tag only when it has more than three children. For example, with a previous alpha
// of 0.5, a tag holding only "r g b" keeps alpha 0.5.
nColor ReadColor(const nMetaTag& tag, const nColor& previous)
{
    nVector vector(previous.r, previous.g, previous.b, previous.a);
    vector.Parse(&tag);
    return nColor(vector.x, vector.y, vector.z, tag.GetChildCount() > 3 ? vector.w : previous.a);
}

// A checked file UID of a block: an Integer tag within the table, else the error and false.
bool ReadCheckedUid(const nMetaTag* tag, const nSceneUidRemap& remap, int32_t& uid)
{
    if (!ReadInteger(tag, uid))
    {
        nLogHolder::Get() << "[!] Invalid UID tag.\n";
        return false;
    }
    if (!remap.InRange(uid))
    {
        nLogHolder::Get() << "[!] Invalid item UID.\n";
        return false;
    }
    return true;
}

// A body of a constraint ("UidA" or "UidB"), checked as any file UID; a UID that names no item is
// placed by the constraint's UID and the key. A missing "UidB" is a pin to the world (the scene
// writer leaves the tag out for one) and says nothing.
bool ReadBodyUid(const nMetaTag& entry, const char* key, int32_t constraintUid, const nSceneUidRemap& remap,
                 int32_t& uid)
{
    const nMetaTag* tag = entry.GetTag(key);
    // Only a missing UidB is silent. A missing UidA falls through to ReadInteger and is logged as
    // an invalid UID tag.
    if (!tag && std::strcmp(key, "UidB") == 0)
        return false;
    if (!ReadInteger(tag, uid))
    {
        nLogHolder::Get() << "[!] Invalid UID tag.\n";
        return false;
    }
    if (!remap.InRange(uid))
    {
        nLogHolder::Get() << "[!] Invalid item UID. Constraint " << constraintUid << ", " << key << " " << uid
                          << ".\n";
        return false;
    }
    return true;
}
} // namespace

// Nested scopes reuse the scene's current nTemplateLoad. Only the outermost scope creates one,
// points the scene at it, and installs it as the run budget's gatherer, keeping the previous
// gatherer to restore later.
nScene::TemplateLoadScope::TemplateLoadScope(nScene& scene) : m_scene(scene)
{
    if (scene.m_templateLoad)
        return;
    m_own = std::make_unique<nTemplateLoad>();
    scene.m_templateLoad = m_own.get();
    m_previousGatherer = nMemoryBudget::Run().SetGatherer(m_own.get());
}

// Only the owning scope undoes its work. It puts the previous gatherer back before SayGathered
// reports, then detaches the scene.
nScene::TemplateLoadScope::~TemplateLoadScope()
{
    if (!m_own)
        return;
    nMemoryBudget::Run().SetGatherer(m_previousGatherer);
    m_own->SayGathered();
    m_scene.m_templateLoad = nullptr;
}

// Struct size plus the fixed per-item heap allowance. This is the same figure ReadItems reserves
// per instanced item, so an instance can find room for its items before it starts.
size_t nScene::GetItemBudgetBytes(const nString& blockName)
{
    const ItemKindTag* kind = FindItemKindTag(blockName);
    if (!kind)
        return 0; // not an item: skipped with a line
    return kind->size + ItemHeapBudgetBytes;
}

// Fails when the file does not load, has no <Scene> tag, or Parse fails. On success, the group
// (made or passed in) is renamed to the path, replacing the name Parse gave it from the file name.
bool nScene::LoadFromFile(const char* path, nGroup** group, uint32_t flags, int32_t depth)
{
    nMetaFile file;
    if (!file.Load(path))
        return false;
    nMetaTag* root = file.GetTypedTag("Scene", TagTypeNone);
    if (!root)
    {
        nLogHolder::Get() << "[!] No <Scene> tag in '" << path << "'.\n";
        return false;
    }
    if (!Parse(file, *root, group, flags, depth))
        return false;
    if (group && *group)
        (*group)->SetName(path);
    return true;
}

// Items are created with empty names; ParseTag sets their names and fields from the block
// afterwards. Any other name gives nullptr.
nMItem* nScene::CreateItemOfTag(const nString& name)
{
    if (name == "MCamera")
        return NewCamera("");
    if (name == "MObject")
        return NewObject("");
    if (name == "MLight")
        return NewLight("", LightTypePoint, nMItem::DefaultPriority);
    if (name == "Trigger")
        return NewTrigger("");
    if (name == "Instance")
        return NewInstance("", nullptr);
    if (name == "MConstraint")
        return NewConstraint("");
    if (name == "MEmitter")
        return NewEmitter("");
    if (name == "MTerrain")
        return NewTerrain("");
    return nullptr;
}

// The early returns here (refused while deleting, wrong root, failed ReadItems) skip the rest of
// the load, including the Loaded broadcast.
bool nScene::Parse(nMetaFile& file, nMetaTag& root, nGroup** group, uint32_t flags, int32_t depth)
{
    if (IsRefusedWhileDeleting("load a scene file"))
        return false;
    nPerfCounter counter;
    counter.Begin();
    if (root.GetName() != "Scene")
    {
        nLogHolder::Get() << "[!] Could not parse scene. Root tag id is incorrect (" << root.GetName() << ").\n";
        return false;
    }
    const nString& fileName = file.GetFileName();
    const bool quiet = m_quietLoad;
    if (!quiet)
        nLogHolder::Get() << "[H] Loading scene '" << fileName << "'.\n";
    // The scene takes the file's name only if it has none yet.
    if (m_name.IsEmpty())
        m_name = fileName;
    Broadcast(SceneMessageLoading, nullptr);
    QuenvarEventInterface* sink = m_engine ? m_engine->GetEventSink() : nullptr;
    if (sink)
        sink->OnLoadBegin();
    // When the caller's group pointer holds null, a new group is made and handed back. When group
    // itself is null, no group is made and the items join none.
    if (group && !*group)
        *group = NewGroup(fileName.GetText() ? fileName.GetText() : "");
    nGroup* loadGroup = group ? *group : nullptr;

    // The remap bases scene UIDs on the counter's current value.
    nSceneUidRemap remap(m_nextUid);
    if (nMetaTag* items = root.GetTag("Items"))
    {
        if (!ReadItems(file, *items, remap, loadGroup, flags, depth))
            return false;
    }
    if (sink)
        sink->OnLoadProgress("Parsing scene globals...", 1.0f);
    // These readers only look up items through the remap, so they must run after ReadItems.
    ReadLinks(root, remap);
    ReadConstraints(root, remap);
    ReadSkins(root, remap);
    if (flags & ImportFlagGroup)
        ReadGroups(root, remap, loadGroup);
    // Only one script source is read: ScriptedObject is preferred, and ScriptUnit is used only
    // when ScriptedObject is absent.
    if (flags & ImportFlagScript)
    {
        if (const nMetaTag* scripts = root.GetTag("ScriptedObject"))
            nScriptedObject::Parse(scripts);
        else if (const nMetaTag* unitTag = root.GetTag("ScriptUnit"))
            if (nScriptUnit* unit = CreateScriptUnit())
                unit->Parse(unitTag);
    }
    // Globals apply when no group output was asked for, or when the globals flag is set.
    if (!group || (flags & ImportFlagGlobals))
        if (const nMetaTag* globals = root.GetTag("Globals"))
            ReadGlobals(*globals);
    if ((flags & ImportFlagPhysic) && m_physicWorld)
    {
        const nMetaTag* physics = root.GetTag("Physics");
        // "Tau" is read as a second name for the physics block.
        if (!physics)
            physics = root.GetTag("Tau");
        if (physics)
            ReadPhysics(*physics);
    }
    if (loadGroup && !quiet)
        nLogHolder::Get() << "Group '" << loadGroup->GetName() << "': " << loadGroup->GetItems().GetCount()
                          << " item(s).\n";
    // The file's current camera is taken only when both the settings and camera flags are set and
    // the named item is a camera.
    if ((flags & ImportFlagSettings) && (flags & ImportFlagCamera))
        if (const nMetaTag* current = root.GetTypedTag("CurrentCamera", TagTypeString))
            if (nMItem* camera = FindItem(current->GetValue().GetText().GetText()))
                if (camera->GetKind() == ItemTypeCamera)
                    m_currentCamera = camera->GetItem();
    // When no camera is current, a "Default" camera is made, unless the engine reports mode 1. Its
    // matrix comes from ViewMatrix only if that tag parses.
    if (!m_currentCamera && !(m_engine && m_engine->GetMode() == 1))
        if (nMCamera* camera = NewCamera("Default"))
        {
            m_currentCamera = camera->GetItem();
            nMatrix4 view;
            if (view.Parse(root.GetTag("ViewMatrix")))
                camera->GetItem()->SetMatrix(view);
        }
    counter.End();
    char elapsed[32];
    std::snprintf(elapsed, sizeof(elapsed), "%.0f", counter.GetLast()); // End answers a rate, not a duration
    if (!quiet)
        nLogHolder::Get() << "Done loading scene in " << elapsed << "ms.\n";
    if (sink)
        sink->OnLoadEnd();
    Broadcast(SceneMessageLoaded, nullptr);
    return true;
}

// Runs two passes over <Items>. The first counts blocks and finds the largest integer MItem:UId to
// size the remap. The second creates, parses and maps each accepted item. divisor starts at 1 and
// grows each time a new maximum UID is met; it only scales the progress fraction.
bool nScene::ReadItems(nMetaFile& file, nMetaTag& items, nSceneUidRemap& remap, nGroup* group, uint32_t flags,
                       int32_t depth)
{
    nLinkedListIterator iterator;
    float divisor = 1.0f;
    // Stays 0 when no block carries a readable UID.
    int32_t largest = 0;
    uint32_t count = 0;
    while (nMetaTag* child = items.GetNextChild(iterator))
    {
        ++count;
        int32_t uid = 0;
        if (ReadInteger(child->GetTag("MItem:UId"), uid) && uid > largest)
        {
            largest = uid;
            divisor += 1.0f;
        }
    }
    // Scene UIDs are base + file UID and must stay positive 32-bit values. A file whose UIDs do
    // not fit above the base (a template with large UIDs, instanced again and again) gives its
    // items the counter's next UIDs instead, mapped the same way, so that its links still hold.
    remap.SetLargest(largest);
    remap.Reserve(count);
    // Tested in 64 bits so the sum cannot overflow. For example, base 2000000000 with largest
    // 200000000 gives 2.2e9, which is above INT32_MAX, so the load is not shifted.
    const bool shifted = int64_t(remap.GetBase()) + largest <= INT32_MAX;
    // Moves the counter past the file's whole range. For example, base 100 and largest 7 give
    // m_nextUid 108, and file UIDs 0..7 land on 100..107.
    if (shifted)
        m_nextUid = remap.GetBase() + static_cast<uint32_t>(largest) + 1;

    std::vector<nMItem*> withoutUid;
    std::shared_ptr<const nInstance::Enclosure> enclosure;
    QuenvarEventInterface* sink = m_engine ? m_engine->GetEventSink() : nullptr;
    // Progress text is built only when the sink's dynamic type is something other than the base
    // interface itself.
    const bool reports = sink && typeid(*sink) != typeid(QuenvarEventInterface);
    float reported = 0.0f;
    // Resets the iterator for the second pass.
    iterator = nLinkedListIterator();
    while (nMetaTag* child = items.GetNextChild(iterator))
    {
        // A stop asked for (a signal, the end of the run time) ends the load here: what was read
        // stays, and the scene goes on with it.
        if (IsStopRequested())
        {
            nLogHolder::Get() << "[*] Loading of scene '" << file.GetFileName() << "' stopped.\n";
            break;
        }
        const ItemKindTag* kind = FindItemKindTag(child->GetName());
        if (!kind)
        {
            nLogHolder::Get() << "[*] Unexpected <" << child->GetName() << "> sub-tag in <Items>.\n";
            continue;
        }
        // Blocks whose import flag is clear, or tool and helper blocks that AcceptToolItem turns
        // down, are skipped without a log line.
        if (!(flags & kind->flag) || !AcceptToolItem(*child, flags, depth))
            continue;
        // Past the counter's top a UID given at creation would cost a search of every item, for a
        // UID the file's replaces: items of a file whose UIDs fit take theirs after the parse.
        // The items that instancing makes hold their share of the run's budget, which the instance
        // found room for before it began; what else the build loads (heights, pictures) may take
        // that room, and the items past it are refused with the load's one budget line.
        const size_t budgetBytes = m_instancing ? kind->size + ItemHeapBudgetBytes : 0;
        // Outside instancing the reservation is 0 bytes.
        if (!nMemoryBudget::Run().Reserve(budgetBytes))
        {
            // std::exchange sets the flag and returns its old value, so only the first refusal in
            // one template load is logged.
            if (m_templateLoad && !std::exchange(m_templateLoad->budgetReported, true))
                nMemoryBudget::Run().LogRefusal(budgetBytes, m_instancing->GetChainFile().GetText(),
                                                "an instanced item");
            continue;
        }
        // Set only across the creation call, so it affects this item's creation alone.
        m_uidsFromFile = shifted;
        nMItem* item = CreateItemOfTag(child->GetName());
        m_uidsFromFile = false;
        if (!item)
        {
            // No item was made, so the reservation is returned here. A made item holds it instead
            // (HoldBudget below).
            nMemoryBudget::Run().Release(budgetBytes);
            continue;
        }
        item->HoldBudget(budgetBytes);
        if (reports)
        {
            const nMetaTag* id = child->GetTypedTag("MItem:Id", TagTypeString);
            char text[300];
            if (id)
                std::snprintf(text, sizeof(text), "Loading item '%s'...", id->GetValue().GetText().GetText());
            else
                std::snprintf(text, sizeof(text), "Loading items...");
            // Reported fraction is items seen so far over divisor. For example, 2 items and a
            // divisor of 4 give 0.5.
            sink->OnLoadProgress(text, reported / divisor);
            reported += 1.0f;
        }
        if (m_instancing)
            item->SetTemplateFile(m_instancing->GetSharedTemplate());
        // Each instance records the nesting depth. All instances of this file share one enclosure,
        // made on the first instance.
        if (item->GetKind() == ItemTypeInstance)
        {
            static_cast<nInstance*>(item)->SetDepth(depth);
            if (!enclosure)
                enclosure = nInstance::MakeEnclosure(m_instancing, file.GetFileName());
            static_cast<nInstance*>(item)->SetEnclosure(enclosure);
        }
        // ParseTag leaves the file's UID in the item. It is read back, and the created UID is
        // restored at once, so the item never keeps a raw file UID. A negative UID counts as a
        // failed parse.
        const int32_t createdUid = item->GetUid();
        const bool parsed = item->ParseTag(file, *child) && item->GetUid() >= 0;
        const int32_t fileUid = item->GetUid();
        item->SetUid(createdUid);
        if (parsed)
        {
            // Each file UID is mapped once. A repeated or out-of-range UID is logged as corrupt,
            // and the item keeps its created UID. Mapped UIDs are base plus file UID when shifted
            // (base 100, file UID 3 gives 103); otherwise they are the created UID.
            if (remap.InRange(fileUid) && remap.Map(fileUid) < 0)
            {
                const int32_t sceneUid =
                    shifted ? static_cast<int32_t>(remap.GetBase()) + fileUid : createdUid;
                remap.Set(fileUid, sceneUid);
                item->SetUid(sceneUid);
            }
            else
                nLogHolder::Get() << "[*] Corrupt item '" << item->GetName() << "' source UID (" << fileUid << "/"
                                  << unsigned(largest) + 1u << ") while loading scene '" << file.GetFileName() << "'.\n";
        }
        // Items still without a UID are queued when shifted; otherwise they are reported.
        if (item->GetUid() < 0 && shifted)
            withoutUid.push_back(item);
        else if (item->GetUid() < 0)
            ReportNoUid(*item);
        if (group)
            group->AddItem(item, false);
        // Disabled items leave the active list but stay in the scene and in the group.
        if (!item->GetEnabledField())
            m_activeItems.Remove(item);
    }
    // After the loop, so that none takes a UID a later item of the file holds.
    for (nMItem* item : withoutUid)
        AssignUid(item);
    // True even when a stop ended the loop early.
    return true;
}

// Each <Link> needs an integer Item (the child) and an integer Link (the parent). A link whose
// ends are not both loaded is dropped without a line.
void nScene::ReadLinks(nMetaTag& root, const nSceneUidRemap& remap)
{
    const nMetaTag* links = root.GetTag("Links");
    if (!links)
        return;
    nLinkedListIterator iterator;
    while (nMetaTag* link = links->GetNextChild(iterator))
    {
        if (link->GetName() != "Link")
        {
            nLogHolder::Get() << "[*] Unexpected <" << link->GetName() << "> sub-tag in <Links>.\n";
            continue;
        }
        bool hasChild = false, hasParent = false;
        int32_t child = 0, parent = 0;
        nLinkedListIterator parts;
        while (nMetaTag* part = link->GetNextChild(parts))
        {
            // A repeated part overwrites the earlier one, and an unreadable repeat clears its flag
            // again.
            if (part->GetName() == "Item")
                hasChild = ReadInteger(part, child);
            else if (part->GetName() == "Link")
                hasParent = ReadInteger(part, parent);
            else
                nLogHolder::Get() << "[*] Unexpected <" << part->GetName() << "> sub-tag in <Link>.\n";
        }
        if (!hasChild || !hasParent)
        {
            nLogHolder::Get() << "[*] Incomplete link tag.\n";
            continue;
        }
        nMItem* childItem = FindLoadedItem(remap, child);
        nMItem* parentItem = FindLoadedItem(remap, parent);
        if (childItem && parentItem)
            childItem->GetItem()->SetParent(parentItem->GetItem());
    }
}

// The scene's items by UID, indexed on the first look-up (every item is read by then), so that
// links, constraints, skins and groups cost no scan of the item list each. Where UIDs repeat
// the first item in list order wins, as a scan would find.
nMItem* nScene::FindLoadedItem(const nSceneUidRemap& remap, int32_t fileUid) const
{
    // Out-of-range or not-yet-mapped file UIDs resolve to -1, and so to no item.
    const int32_t uid = remap.InRange(fileUid) ? remap.Map(fileUid) : -1;
    if (uid < 0)
        return nullptr;
    // The index is kept in the remap, so it lives only for one load. Items created after the first
    // look-up are not in it.
    auto& index = remap.GetItemIndex();
    if (index.empty())
    {
        index.reserve(m_allItems.GetCount());
        nWalkList<nMItem*>::Walk items(m_allItems);
        while (nMItem* item = items.Next())
            index.emplace(item->GetUid(), item);
    }
    const auto found = index.find(uid);
    return found == index.end() ? nullptr : found->second;
}

void nScene::ReadConstraints(nMetaTag& root, const nSceneUidRemap& remap)
{
    const nMetaTag* constraints = root.GetTag("Constraints");
    if (!constraints)
        return;
    nLinkedListIterator iterator;
    while (nMetaTag* entry = constraints->GetNextChild(iterator))
    {
        // Children other than <Constraint> are skipped silently.
        if (entry->GetName() != "Constraint")
            continue;
        int32_t uid = 0;
        if (!ReadCheckedUid(entry->GetTag("Uid"), remap, uid))
            continue;
        nMItem* item = FindLoadedItem(remap, uid);
        if (!item)
            continue;
        if (item->GetKind() != ItemTypeConstraint)
        {
            nLogHolder::Get() << "[!] Invalid item type.\n";
            continue;
        }
        nPhysicConstraint* constraint = static_cast<nMConstraint*>(item)->GetPhysicConstraint();
        // A body that is missing or not loaded stays null and is still set on the constraint
        // below, replacing whatever it held.
        nPhysicItem* bodies[2] = {nullptr, nullptr};
        const char* names[2] = {"UidA", "UidB"};
        for (int index = 0; index < 2; ++index)
        {
            int32_t bodyUid = 0;
            if (!ReadBodyUid(*entry, names[index], uid, remap, bodyUid))
                continue;
            if (nMItem* body = FindLoadedItem(remap, bodyUid))
                bodies[index] = body->GetPhysicItem();
        }
        // Constraint items without a physics constraint get no bodies.
        if (constraint)
        {
            constraint->SetItemA(bodies[0]);
            constraint->SetItemB(bodies[1]);
        }
    }
}

// Only object items with bones take skin data. Skins of other objects are skipped.
void nScene::ReadSkins(nMetaTag& root, const nSceneUidRemap& remap)
{
    const nMetaTag* skins = root.GetTag("Skins");
    if (!skins)
        return;
    nLinkedListIterator iterator;
    while (nMetaTag* skin = skins->GetNextChild(iterator))
    {
        if (skin->GetName() != "Skin")
            continue;
        int32_t uid = 0;
        if (!ReadCheckedUid(skin->GetTag("UId"), remap, uid))
            continue;
        nMItem* item = FindLoadedItem(remap, uid);
        if (!item)
            continue;
        if (item->GetKind() != ItemTypeObject)
        {
            nLogHolder::Get() << "[!] Invalid item type.\n";
            continue;
        }
        nObject& object = static_cast<nMObject*>(item)->GetObject();
        if (object.GetBoneCount() == 0)
            continue;
        ReadSkinBones(*skin, object, remap);
    }
}

// The checks run in order, and a failure logs and skips only that one bone. The index must lie in
// [0, bone count); for example, 4 bones allow indices 0..3.
void nScene::ReadSkinBones(const nMetaTag& skin, nObject& object, const nSceneUidRemap& remap)
{
    nLog& log = nLogHolder::Get();
    nLinkedListIterator bones;
    while (const nMetaTag* bone = skin.GetNextChild(bones))
    {
        if (bone->GetName() != "Bone")
            continue;
        int32_t index = 0, uid = 0;
        if (!ReadInteger(bone->GetTag("Index"), index) || !ReadInteger(bone->GetTag("UId"), uid))
            log << "[!] Invalid bone information, incomplete bone tag.\n";
        else if (index < 0 || uint32_t(index) >= object.GetBoneCount())
            log << "[!] Invalid bone information, bone index out of bound.\n";
        else if (!remap.InRange(uid))
            log << "[!] Invalid bone information, item Uid out of bound.\n";
        else if (nMItem* boneItem = FindLoadedItem(remap, uid))
            object.BindBone(uint32_t(index), boneItem->GetItem());
        else
            log << "[!] Invalid bone information, item Uid does not exist.\n";
    }
}

// Each <Group> with a string Id becomes a new group, even if none of its members load. It is
// nested in the load group when there is one.
void nScene::ReadGroups(nMetaTag& root, const nSceneUidRemap& remap, nGroup* loadGroup)
{
    const nMetaTag* groups = root.GetTag("Groups");
    if (!groups)
        return;
    nLinkedListIterator iterator;
    while (nMetaTag* entry = groups->GetNextChild(iterator))
    {
        if (entry->GetName() != "Group")
            continue;
        const nMetaTag* id = entry->GetTypedTag("Id", TagTypeString);
        if (!id)
        {
            nLogHolder::Get() << "[*] Could not read group, no identifier found.\n";
            continue;
        }
        nGroup* group = NewGroup(id->GetValue().GetText().GetText());
        if (!group)
        {
            nLogHolder::Get() << "[!] Failed to allocate group '" << id->GetValue().GetText() << "'.\n";
            continue;
        }
        nLinkedListIterator members;
        while (nMetaTag* member = entry->GetNextChild(members))
        {
            if (member->GetName() != "Item")
                continue;
            int32_t uid = -1;
            // A member whose UID is unreadable or whose item was not loaded, for example one
            // filtered out by import flags, is logged and left out.
            nMItem* item = ReadInteger(member, uid) ? FindLoadedItem(remap, uid) : nullptr;
            if (item)
                group->AddItem(item, false);
            else
                nLogHolder::Get() << "[*] Group member masked out during import.\n";
        }
        if (loadGroup)
            loadGroup->AddGroup(group, false);
    }
}

// Color tags merge with the current color. Irradiance and Radiance load a texture, or set null
// when the path is missing or empty or there is no engine. Every other name needs a float value;
// unknown names with a float are ignored.
void nScene::ReadGlobals(const nMetaTag& globals)
{
    nLinkedListIterator iterator;
    while (nMetaTag* child = globals.GetNextChild(iterator))
    {
        const nString& name = child->GetName();
        float value = 0.0f;
        if (name == "BackgroundColor")
            m_backgroundColor = ReadColor(*child, m_backgroundColor);
        else if (name == "AmbientColor")
            m_ambientColor = ReadColor(*child, m_ambientColor);
        else if (name == "FogColor")
            m_fogColor = ReadColor(*child, m_fogColor);
        else if (name == "Irradiance" || name == "Radiance")
        {
            nString path;
            nTexture* texture = child->GetValue().GetString(path) && m_engine && !path.IsEmpty()
                                    ? m_engine->LoadTexture(path.GetText(), false, false)
                                    : nullptr;
            (name == "Irradiance" ? m_irradiance : m_radiance) = texture;
        }
        else if (!child->GetValue().GetFloat(value))
            continue;
        else if (name == "AmbientIntensity")
            m_ambientIntensity = value;
        else if (name == "TargetExposure")
            m_targetExposure = value;
        else if (name == "FogNear")
            m_fogNear = value;
        else if (name == "FogFar")
            m_fogFar = value;
    }
}

// Only Frequency children count, and the last readable one wins.
void nScene::ReadPhysics(const nMetaTag& physics)
{
    nLinkedListIterator iterator;
    while (nMetaTag* child = physics.GetNextChild(iterator))
    {
        float frequency = 0.0f;
        // A frequency of 0 or less would give the world no step at all.
        if (child->GetName() == "Frequency" && child->GetValue().GetFloat(frequency))
            SetPhysicFrequency(frequency);
    }
}

// Items that are neither tool-specific nor helpers are always accepted. Others need the tool flag,
// an engine mode other than 0 or 3 (no engine counts as 0), and a depth of 0 or less.
bool nScene::AcceptToolItem(const nMetaTag& itemTag, uint32_t flags, int32_t depth) const
{
    if (!itemTag.GetTag("MItem:ToolSpecific") && !itemTag.GetTag("MItem:Helper"))
        return true;
    const int32_t toolMode = m_engine ? m_engine->GetMode() : 0;
    return (flags & ImportFlagTool) && toolMode != 0 && toolMode != 3 && depth <= 0;
}
