/*
 * Binds the item natives that scripts call for motions, command lists, script units and the
 * registry. Each handler takes the item and reads its own arguments from position 3 on, then
 * answers through the Squirrel VM. ItemScriptNatives maps each script name and type mask to a
 * handler, and RegisterItemScriptNatives hands that table to the VM. Motion natives go through the
 * item's animation player, so the slot variants either share a handler with the plain name or act
 * on the first source in the list. Script-unit natives walk the item's unit list in order, and the
 * registry natives read and write the tag tree of the item's registry.
 */
#include "api/ItemApi.h"
#include "api/MetafileApi.h"

#include "animation/nAnimationSource.h"
#include "animation/nMotion.h"
#include "core/base/nLog.h"
#include "core/nml/nMetaTag.h"
#include "core/nml/nMetaTagValue.h"
#include "engine/items/nItem.h"
#include "engine/scene/nScene.h"
#include "platform/nstring/nString.h"
#include "script/binding/nRunNotice.h"
#include "script/units/nScriptEvent.h"
#include "script/units/nScriptUnit.h"

// An item's player keeps one list of playing sources. The slot natives read their slot number but
// all work on that one list.
namespace
{
// Motions.

// Scripts name motions without regard to case (the player's own lookup is exact).
SQInteger GetMotion(const ScriptArgs& args, nMItem& item)
{
    // Lowering both sides means "Walk", "walk" and "WALK" find the same motion; when several names
    // differ only in case, the first in list order wins, and no match answers a null motion handle
    // rather than an error.
    const nString name = nString(args.GetString(3)).ToLower();
    for (const auto* node = item.GetMotionList().GetHead(); node; node = node->next)
        if (node->value->GetName().ToLower() == name)
            return PushHandle(args.GetVM(), node->value, ObjectTypeMotion);
    return PushHandle(args.GetVM(), nullptr, ObjectTypeMotion);
}

// Walks index nodes from the head and answers the address of that node's value; on a list of
// three, index 2 gives the third value, while 3 or -1 give null.
template <typename Value> const Value* At(const nList<Value>& list, int32_t index)
{
    if (index < 0)
        return nullptr;
    const auto* node = list.GetHead();
    for (; node && index > 0; --index)
        node = node->next;
    return node ? &node->value : nullptr;
}

// An index outside the list answers a null handle rather than reading past it.
SQInteger GetMotionFromIndex(const ScriptArgs& args, nMItem& item)
{
    nMotion* const* motion = At(item.GetMotionList(), args.GetInt(3));
    return PushHandle(args.GetVM(), motion ? *motion : nullptr, ObjectTypeMotion);
}

// Only the item's own motions play on it: a source keeps its motion by address, and the motion of
// another item goes away with that item.
SQInteger SetMotion(const ScriptArgs& args, nMItem& item)
{
    // The type mask ".xixnnnn" puts the item at 2 and a slot number at 3, which this handler never
    // reads, so the motion is at 4 and fade time, weight, clock and clock scale are at 5 to 8.
    nMotion* motion = GetObjectArg<nMotion>(args.GetVM(), 4, ObjectTypeMotion);
    if (!motion)
        return SQ_ERROR;
    if (!item.GetMotionList().Find(motion))
    {
        nLogHolder::Get() << "[!] Motion '" << motion->GetName() << "' does not belong to item '"
                          << item.GetName() << "': it is not played.\n";
        // A foreign motion is logged and answers no value rather than raising a script error, so
        // the calling script keeps running.
        return 0;
    }
    float fadeTimeWeightClockScale[4];
    // When the four numbers are not accepted, nothing is played and no error is raised here.
    if (!GetFloatArgs(args, 5, 4, AnyFinite, fadeTimeWeightClockScale))
        return 0;
    const auto [fadeTime, weight, clock, clockScale] = fadeTimeWeightClockScale;
    // Clock and clock scale can only be set on the source the player hands back; when it hands
    // back null, those two numbers are dropped.
    if (nAnimationSource* source = item.nAnimationPlayer::SetMotion(motion, nullptr, fadeTime, false, weight))
    {
        source->SetClock(clock);
        source->SetClockScale(clockScale);
    }
    return 0;
}

// Head of the item's source list, or null when nothing plays; every slot native below uses this,
// whatever slot the script names.
nAnimationSource* FirstSource(nMItem& item)
{
    const auto* head = item.GetSources().GetHead();
    return head ? head->value.Get() : nullptr;
}

SQInteger MotionSlotGet(const ScriptArgs& args, nMItem&)
{
    // Answers a null motion handle for every item and slot.
    return PushHandle(args.GetVM(), nullptr, ObjectTypeMotion);
}

SQInteger MotionSlotGetTime(const ScriptArgs& args, nMItem& item)
{
    nAnimationSource* source = FirstSource(item);
    // With no playing source this raises "No motion in slot", while the clock scale getter below
    // answers 0 instead.
    return source ? args.PushFloat(source->GetClock()) : sq_throwerror(args.GetVM(), "No motion in slot");
}

SQInteger MotionSlotSetTime(const ScriptArgs& args, nMItem& item)
{
    float clock = 0.0f;
    // A missing source or a number that is not accepted leaves the clock as it is, with no error.
    if (nAnimationSource* source = FirstSource(item); source && GetFloatArg(args, 4, AnyFinite, clock))
        source->SetClock(clock);
    return 0;
}

SQInteger MotionSlotGetClockScale(const ScriptArgs& args, nMItem& item)
{
    nAnimationSource* source = FirstSource(item);
    return args.PushFloat(source ? source->GetClockScale() : 0.0f);
}

SQInteger MotionSlotSetClockScale(const ScriptArgs& args, nMItem& item)
{
    float scale = 0.0f;
    if (nAnimationSource* source = FirstSource(item); source && GetFloatArg(args, 4, AnyFinite, scale))
        source->SetClockScale(scale);
    return 0;
}

// Clock scales live on the sources; the item has none of its own.
SQInteger MotionGetClockScale(const ScriptArgs& args, nMItem&)
{
    // Answers -1 for every item.
    return args.PushFloat(-1.0f);
}

// Pausing an item's motion is done on its animation source; this native changes nothing.
SQInteger MotionSetPaused(const ScriptArgs& args, nMItem&)
{
    LogOncePerRun(args.GetVM(), "[*] ItemMotionSetPaused changes nothing: to pause a motion, set its animation "
                                "source's clock scale to 0 with AnimationSourceSetClockScale.\n");
    return 0;
}

SQInteger ReplicateItemMotion(const ScriptArgs& args, nMItem&)
{
    // Only checks that the argument at 3 is an item: a non-item raises an error, and an item
    // changes nothing.
    return GetItemArg(args.GetVM(), 3) ? 0 : SQ_ERROR;
}

// Command lists.

SQInteger SetCommandList(const ScriptArgs& args, nMItem& item)
{
    // The scene compiles the string at 3 for this item; GetScene is used without a check, so the
    // item must belong to a scene.
    item.GetScene()->CompileCommandList(args.GetString(3), &item);
    return 0;
}

// Script units.

SQInteger GetScriptInstanceCount(const ScriptArgs& args, nMItem& item)
{
    // Counts every unit in the list, whether its instance is open or not.
    return args.PushInt(static_cast<int32_t>(item.GetScriptUnits().GetCount()));
}

SQInteger PushUnitInstance(const ScriptArgs& args, nMItem& item, const nScriptUnit* unit)
{
    // A unit whose instance is not open raises an error naming the item rather than pushing null.
    if (!unit->GetInstance())
        return sq_throwerror(
            args.GetVM(),
            nString::Format("Script unit for item '%s' is not open", item.GetName().GetText()).GetText());
    return PushScriptInstance(args.GetVM(), unit->GetInstance());
}

SQInteger GetScriptInstance(const ScriptArgs& args, nMItem& item)
{
    // Uses the first unit in the list; an item with none raises an error naming the item.
    const auto* head = item.GetScriptUnits().GetHead();
    if (!head)
        return sq_throwerror(
            args.GetVM(),
            nString::Format("Item '%s' has no script unit", item.GetName().GetText()).GetText());
    return PushUnitInstance(args, item, head->value);
}

// An index outside the units answers null rather than reading past them.
SQInteger GetScriptInstanceFromIndex(const ScriptArgs& args, nMItem& item)
{
    nScriptUnit* const* unit = At(item.GetScriptUnits(), args.GetInt(3));
    if (!unit)
    {
        // Pushing null and returning 1 gives the script a null value, not an error.
        sq_pushnull(args.GetVM());
        return 1;
    }
    return PushUnitInstance(args, item, *unit);
}

const nScriptUnit* FindUnitOfClass(const nMItem& item, const char* className)
{
    // Class names are compared as written, unlike motion names, and the first unit with that class
    // wins.
    for (const auto* node = item.GetScriptUnits().GetHead(); node; node = node->next)
        if (node->value->GetClassName() == className)
            return node->value;
    return nullptr;
}

SQInteger GetScriptInstanceFromClass(const ScriptArgs& args, nMItem& item)
{
    const nScriptUnit* unit = FindUnitOfClass(item, args.GetString(3));
    // A missing class raises "Script unit not found", while HasScript just answers false for the
    // same input.
    return unit ? PushUnitInstance(args, item, unit) : sq_throwerror(args.GetVM(), "Script unit not found");
}

SQInteger HasScript(const ScriptArgs& args, nMItem& item)
{
    return args.PushBool(FindUnitOfClass(item, args.GetString(3)) != nullptr);
}

// A running instance of another file or class is let go without an OnDelete, since its item lives
// on, once the new class's instance is made; that one then gets OnSetup and the item's events. A
// file that does not load or lacks the class leaves the running instance and its state. The same
// file and class keep the running instance and its state.
SQInteger SetScript(const ScriptArgs& args, nMItem& item)
{
    const auto* head = item.GetScriptUnits().GetHead();
    // Reuses the first unit, or makes one for an item that has none; if none can be made, the call
    // does nothing.
    nScriptUnit* unit = head ? head->value : item.CreateScriptUnit();
    if (!unit)
        return 0;
    const nString script(args.GetString(3));
    const nString className(args.GetString(4));
    // The item walk is held for the rest of the call, across the replace, Setup and Reset.
    const nScene::ItemWalk walk(*item.GetScene());
    // A replace is needed only when an instance is running and the file or class differs; with no
    // instance the names are just stored.
    if (unit->GetInstance() && (unit->GetScript() != script || unit->GetClassName() != className))
    {
        if (!unit->Replace(script, className))
        {
            nLogHolder::Get() << "[!] Item '" << item.GetName() << "' keeps class '" << unit->GetClassName()
                              << "' of '" << unit->GetScript() << "': class '" << className << "' of '" << script
                              << "' could not be made.\n";
            return 0;
        }
        // OnSetup goes only to an instance that Replace left in place.
        if (unit->GetInstance())
            SendScriptEvent(unit, "OnSetup", nullptr, {});
    }
    else
    {
        unit->SetScript(script);
        unit->SetClassName(className);
    }
    // Runs after both the replace path and the stored-names path, but not after a failed replace,
    // which returned above.
    item.Setup();
    item.Reset();
    return 0;
}

} // namespace

void SetRegistryKeyFromArgs(const ScriptArgs& args, nRegistry& registry)
{
    // A value that cannot be read from the argument at 4 is logged, and the key named at 3 is
    // still set from value as it stands.
    nMetaTagValue value;
    if (!ReadTagValue(args, 4, value))
        nLogHolder::Get() << "[*] Incorrect binding argument count.\n";
    registry.SetKey(args.GetString(3), &value);
}

namespace
{
SQInteger RegistrySetKey(const ScriptArgs& args, nMItem& item)
{
    SetRegistryKeyFromArgs(args, item.GetItem()->GetRegistry());
    return 0;
}

SQInteger RegistryGetKey(const ScriptArgs& args, nMItem& item)
{
    const nRegistry& registry = item.GetItem()->GetRegistry();
    const nMetaTag* tag = MetaFindTagInList(&registry.GetRoots(), args.GetString(3), false);
    // Answers the tag's value, or -1 when no tag has that name or its value cannot be pushed, so a
    // script cannot tell a stored -1 from a missing key.
    return tag && PushTagValue(args, tag->GetValue()) ? 1 : args.PushInt(-1);
}

// Each entry gives the script name, handler and type mask: '.' is any value, 'x' an instance, 's'
// a string, 'i' an integer, 'n' a number and 'b' a bool. Slot names share a handler with their
// plain name and add only an integer, which the handlers ignore; ItemMotionSetClockScale and
// ItemMotionSetPropagation change nothing, and ItemMotionGetPaused always answers false.
const nNativeEntry ItemScriptNatives[] = {
    {"ItemGetMotion", Native<GetMotion>, ".xs"},
    {"ItemGetMotionFromIndex", Native<GetMotionFromIndex>, ".xi"},
    {"ItemSetMotion", Native<SetMotion>, ".xixnnnn"},
    {"ItemMotionSlotSet", Native<SetMotion>, ".xixnnnn"},
    {"ItemStopMotion", Native<CallOf<&nAnimationPlayer::StopMotions, nMItem>>, ".x"},
    {"ItemMotionSlotStop", Native<CallOf<&nAnimationPlayer::StopMotions, nMItem>>, ".xi"},
    {"ItemIsMotionPlaying", Native<AnswerBoolOf<&nMItem::IsPlaying, nMItem>>, ".x"},
    {"ItemMotionSlotIsPlaying", Native<AnswerBoolOf<&nMItem::IsPlaying, nMItem>>, ".xi"},
    {"ItemIsMotionDone", Native<AnswerBoolOf<&nMItem::IsDone, nMItem>>, ".x"},
    {"ItemMotionSlotIsDone", Native<AnswerBoolOf<&nMItem::IsDone, nMItem>>, ".xi"},
    {"ItemMotionSlotGet", Native<MotionSlotGet>, ".xi"},
    {"ItemMotionSlotGetTime", Native<MotionSlotGetTime>, ".xi"},
    {"ItemMotionSlotSetTime", Native<MotionSlotSetTime>, ".xin"},
    {"ItemMotionSlotGetClockScale", Native<MotionSlotGetClockScale>, ".xi"},
    {"ItemMotionSlotSetClockScale", Native<MotionSlotSetClockScale>, ".xin"},
    {"ItemMotionGetClockScale", Native<MotionGetClockScale>, ".x"},
    {"ItemMotionSetClockScale", Native<Ignored<nMItem>>, ".xn"},
    {"ItemMotionGetPaused", Native<AnswerBool<nMItem, false>>, ".x"},
    {"ItemMotionSetPaused", Native<MotionSetPaused>, ".xb"},
    {"ItemMotionSetPropagation", Native<Ignored<nMItem>>, ".xbb"},
    {"ItemReplicateItemMotion", Native<ReplicateItemMotion>, ".xx"},
    {"ItemSetCommandList", Native<SetCommandList>, ".xs"},
    {"ItemResetCommandList", Native<CallOf<&nACEUnit::ResetCommandList, nMItem>>, ".x"},
    {"ItemIsCommandListDone", Native<AnswerBoolOf<&nMItem::IsCommandListDone, nMItem>>, ".x"},
    {"ItemGetScriptInstanceCount", Native<GetScriptInstanceCount>, ".x"},
    {"ItemGetScriptInstance", Native<GetScriptInstance>, ".x"},
    {"ItemGetScriptInstanceFromIndex", Native<GetScriptInstanceFromIndex>, ".xi"},
    {"ItemGetScriptInstanceFromClass", Native<GetScriptInstanceFromClass>, ".xs"},
    {"ItemHasScript", Native<HasScript>, ".xs"},
    {"ItemSetScript", Native<SetScript>, ".xss"},
    {"ItemSetupScript", Native<CallInWalk<&nMItem::SetupScript>>, ".x"},
    {"ItemGetScriptLogicFrequency", Native<AnswerFloatOf<&nMItem::GetLogicRate>>, ".x"},
    {"ItemSetScriptLogicFrequency", Native<SetFloatOf<&nMItem::SetLogicRate>>, ".xn"},
    {"ItemRegistrySetKey", Native<RegistrySetKey>, ".xs."},
    {"ItemRegistryGetKey", Native<RegistryGetKey>, ".xs"},
};
} // namespace

void RegisterItemScriptNatives(HSQUIRRELVM vm)
{
    RegisterNatives(vm, ItemScriptNatives);
}
