/*
 * Gives its methods to the script class that stands behind every engine handle. A handle is an
 * nCObject record that holds an object address and an object type. GetHandleKind folds the many
 * types into kind bits, and GetHandleTarget checks that "this" holds an object of an accepted kind
 * before a method casts the address to that kind's class. Methods that serve several kinds branch
 * on the target's kind, and item-only methods go through GetThisItem. RegisterCObjectMethods
 * declares the class, adds this file's table and then the physics methods.
 */
#include "api/CoreApi_cobject.h"

#include "api/ScriptApi.h"
#include "core/base/nLog.h"
#include "core/math/nMatrix4.h"
#include "engine/Quenvar.h"
#include "engine/items/nItem.h"
#include "engine/items/nMItem.h"
#include "engine/items/nMObject.h"
#include "engine/scene/nGroup.h"
#include "engine/scene/nInstance.h"
#include "engine/scene/nScene.h"
#include "geometry/nGeometry.h"
#include "physics/nPhysicShape.h"
#include "platform/nstring/nString.h"
#include "script/binding/ScriptArgs.h"
#include "script/binding/nNumberArgs.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/classes/ScriptMatrix.h"
#include "script/classes/ScriptVector.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "ui/nScene2D.h"

namespace
{
// Cast to uint32_t in Load, -1 sets every flag bit.
constexpr int32_t AllImportFlags = -1;

// The record of the handle at the index, or null for any other value (without an error).
const nCObject* RecordAt(HSQUIRRELVM vm, SQInteger index)
{
    // A value that is not an instance of the handle class gives null here, and no error is raised.
    return static_cast<const nCObject*>(GetClassInstanceValue(vm, index, nCObject::GetClassDescriptor()));
}

// "this" for the methods that take any handle, the empty ones included.
const nCObject* ThisRecord(HSQUIRRELVM vm)
{
    // The class test comes first, so a value of the wrong class gets its own message; a null
    // record after that test is an internal failure.
    if (!IsClassInstance(vm, 1, nCObject::GetClassDescriptor()))
    {
        sq_throwerror(vm, "Invalid instance type");
        return nullptr;
    }
    const nCObject* record = RecordAt(vm, 1);
    if (!record)
        sq_throwerror(vm, "Internal failure");
    return record;
}

const char* TextOf(const nString& text)
{
    return text.GetText() ? text.GetText() : "";
}

// A second constructor call empties the handle.
SQInteger Constructor(HSQUIRRELVM vm)
{
    if (!IsClassInstance(vm, 1, nCObject::GetClassDescriptor()))
        return sq_throwerror(vm, "Invalid instance type");
    // Resets the record to no object with the undefined type, so a reused handle is emptied.
    return ResetCObject(vm, 1, nullptr, ObjectTypeUndefined) ? 0 : sq_throwerror(vm, "Internal failure");
}

SQInteger Compare(HSQUIRRELVM vm)
{
    const nCObject* record = ThisRecord(vm);
    if (!record)
        return SQ_ERROR;
    const nCObject* other = RecordAt(vm, 2);
    // A second value that is not a handle compares unequal, while two empty handles compare equal
    // because both addresses are null.
    return ScriptArgs(vm).PushBool(other && other->GetObject() == record->GetObject());
}

SQInteger IsValid(HSQUIRRELVM vm)
{
    const nCObject* record = ThisRecord(vm);
    return record ? ScriptArgs(vm).PushBool(record->GetObject() != nullptr) : SQ_ERROR;
}

SQInteger IsNull(HSQUIRRELVM vm)
{
    const nCObject* record = ThisRecord(vm);
    return record ? ScriptArgs(vm).PushBool(record->GetObject() == nullptr) : SQ_ERROR;
}

SQInteger Type(HSQUIRRELVM vm)
{
    const nCObject* record = ThisRecord(vm);
    // Pushes the raw object type, not the kind from GetHandleKind, so a camera and a light report
    // different numbers.
    return record ? ScriptArgs(vm).PushInt(record->GetType()) : SQ_ERROR;
}

// The window system's own command lists come with the 2D layer; until then only items run them.
constexpr uint32_t CommandListKinds = HandleKindItem | HandleKindWindowSystem;
constexpr const char* NoCommandLists = "Object cannot execute command lists";

// A 2D layer runs its command lists on its own ACE manager, an item on its scene's.
SQInteger IsCommandListDone(HSQUIRRELVM vm)
{
    nHandleTarget target;
    if (!GetHandleTarget(vm, CommandListKinds, NoCommandLists, target))
        return SQ_ERROR;
    // Only the two kinds in CommandListKinds get past GetHandleTarget, so anything that is not the
    // window system is an item.
    const bool done = target.kind == HandleKindWindowSystem
                          ? static_cast<nScene2D*>(target.object)->IsCommandListDone()
                          : static_cast<nMItem*>(target.object)->IsCommandListDone();
    return ScriptArgs(vm).PushBool(done);
}

SQInteger SetCommandList(HSQUIRRELVM vm)
{
    nHandleTarget target;
    if (!GetHandleTarget(vm, CommandListKinds, NoCommandLists, target))
        return SQ_ERROR;
    const char* text = ScriptArgs(vm).GetString(2);
    if (target.kind == HandleKindWindowSystem)
        return ScriptArgs(vm).PushInt(static_cast<nScene2D*>(target.object)->SetCommandList(text));
    nMItem* item = static_cast<nMItem*>(target.object);
    nScene* scene = item->GetScene();
    // An item without a scene has no compiler and answers -1; otherwise the push carries the scene
    // compiler's result for this text and item.
    return ScriptArgs(vm).PushInt(scene ? scene->CompileCommandList(text, item) : -1);
}

SQInteger Name(HSQUIRRELVM vm)
{
    nHandleTarget target;
    if (!GetHandleTarget(vm, HandleKindScene | HandleKindItem, "Object has no name", target))
        return SQ_ERROR;
    const nString& name = target.kind == HandleKindScene ? static_cast<nScene*>(target.object)->GetName()
                                                         : static_cast<nMItem*>(target.object)->GetName();
    // A name may be an nString with no text, which TextOf turns into an empty string.
    return ScriptArgs(vm).PushString(TextOf(name));
}

SQInteger SetName(HSQUIRRELVM vm)
{
    nMItem* item = GetHandleThis<nMItem>(vm, HandleKindItem, "Cannot set object name");
    if (!item)
        return SQ_ERROR;
    item->SetName(ScriptArgs(vm).GetString(2));
    return 0;
}

// A file that does not load has said why, and so have flags that are no number: the script gets an
// empty group.
SQInteger Load(HSQUIRRELVM vm)
{
    nScene* scene = GetHandleThis<nScene>(vm, HandleKindScene, "Object cannot be loaded");
    if (!scene)
        return SQ_ERROR;
    const ScriptArgs args(vm);
    int32_t flags = AllImportFlags;
    // Flags are optional: with only the path, AllImportFlags is used, and a third argument must be
    // an integer.
    if (args.GetCount() >= 3 && !GetIntegerArg(args, 3, AnyInteger, flags))
        return PushHandleResult(vm, nullptr, ObjectTypeSceneGroup);
    nGroup* group = nullptr;
    if (!scene->LoadFromFile(args.GetString(2), &group, static_cast<uint32_t>(flags), 0))
        group = nullptr;
    return PushHandleResult(vm, group, ObjectTypeSceneGroup);
}

// Where items and collision shapes stand: the item's local value, the shape's own field.
struct nPlacement
{
    // Message thrown for a handle that is neither an item nor a shape.
    const char* refusal;
    // Getter and setter on the item's nItem node, used for item handles.
    const nVector& (nItem::*get)() const;
    void (nItem::*set)(const nVector&);
    // Member that shape handles write and read directly.
    nVector nPhysicShape::*field;
};

constexpr uint32_t PlacedKinds = HandleKindItem | HandleKindShape;
// Position and rotation share the two templates below, which take one of these tables as a
// template argument.
constexpr nPlacement PositionPlacement = {"Object has no position", &nItem::GetPosition, &nItem::SetPosition,
                                          &nPhysicShape::position};
constexpr nPlacement RotationPlacement = {"Object has no rotation", &nItem::GetRotation, &nItem::SetRotation,
                                          &nPhysicShape::rotation};

template <const nPlacement& Placement> SQInteger SetPlacement(HSQUIRRELVM vm)
{
    nHandleTarget target;
    nVector value;
    if (!GetHandleTarget(vm, PlacedKinds, Placement.refusal, target) || !GetVectorArg(vm, 2, value))
        return SQ_ERROR;
    // A value that is not finite is dropped, and the call still succeeds and leaves the target
    // unchanged.
    if (!IsFiniteVector(ScriptArgs(vm), value))
        return 0;
    // A shape is written directly. An item is changed through its nItem, and an item without one
    // is left alone.
    if (target.kind == HandleKindShape)
        static_cast<nPhysicShape*>(target.object)->*Placement.field = value;
    else if (nItem* item = static_cast<nMItem*>(target.object)->GetItem())
        (item->*Placement.set)(value);
    return 0;
}

template <const nPlacement& Placement> SQInteger GetPlacement(HSQUIRRELVM vm)
{
    nHandleTarget target;
    if (!GetHandleTarget(vm, PlacedKinds, Placement.refusal, target))
        return SQ_ERROR;
    if (target.kind == HandleKindShape)
        return PushVectorResult(vm, static_cast<nPhysicShape*>(target.object)->*Placement.field);
    const nItem* item = static_cast<nMItem*>(target.object)->GetItem();
    // An item without an nItem answers a default vector.
    return PushVectorResult(vm, item ? (item->*Placement.get)() : nVector());
}

SQInteger SceneOfItem(HSQUIRRELVM vm)
{
    nMItem* item = GetThisItem(vm);
    return item ? PushHandleResult(vm, item->GetScene(), ObjectTypeScene) : SQ_ERROR;
}

SQInteger SetNoTarget(HSQUIRRELVM vm)
{
    nMItem* item = GetThisItem(vm);
    if (!item)
        return SQ_ERROR;
    // An item without a node makes this a no-op.
    if (nItem* node = item->GetItem())
        node->SetTarget(nullptr);
    return 0;
}

SQInteger SetParent(HSQUIRRELVM vm)
{
    nMItem* item = GetThisItem(vm);
    // The argument is read only once "this" is known to be an item, so a bad "this" raises its own
    // error first.
    nMItem* parent = item ? GetItemArgument(vm, 2) : nullptr;
    if (!parent)
        return SQ_ERROR;
    // Parenting links the nItem nodes and is skipped without an error when either item has none.
    if (item->GetItem() && parent->GetItem())
        item->GetItem()->SetParent(parent->GetItem());
    return 0;
}

// As the last update left it: scripts that read it mid-frame rely on that.
SQInteger Matrix(HSQUIRRELVM vm)
{
    nMItem* item = GetThisItem(vm);
    if (!item)
        return SQ_ERROR;
    // An item without a node gives a default-constructed matrix. A failed push of the Matrix4
    // instance is a script error.
    const nMatrix4 world = item->GetItem() ? item->GetItem()->GetStoredWorldMatrix() : nMatrix4();
    return PushMatrix4(vm, world) ? 1 : sq_throwerror(vm, "Failed to create Matrix4 instance.");
}

SQInteger WorldPosition(HSQUIRRELVM vm)
{
    nMItem* item = GetThisItem(vm);
    if (!item)
        return SQ_ERROR;
    return PushVectorResult(vm, item->GetItem() ? item->GetItem()->GetWorldPosition() : nVector());
}

SQInteger UserInterface(HSQUIRRELVM vm)
{
    nScene* scene = GetHandleThis<nScene>(vm, HandleKindScene, "Invalid type");
    return scene ? PushHandleResult(vm, scene->GetUI(), ObjectTypeWindowSystem) : SQ_ERROR;
}

SQInteger CurrentCamera(HSQUIRRELVM vm)
{
    nScene* scene = GetHandleThis<nScene>(vm, HandleKindScene, "Invalid type");
    if (!scene)
        return SQ_ERROR;
    nItem* camera = scene->GetCurrentCamera();
    // The scene stores its camera as an nItem, so the handle is built from the camera's managed
    // item; no camera gives an empty handle.
    return PushHandleResult(vm, camera ? camera->GetMItem() : nullptr, ObjectTypeCamera);
}

// The scene forgets its camera only when one of its own items goes, so an item of another scene
// would be left dangling there.
SQInteger SetCurrentCamera(HSQUIRRELVM vm)
{
    nScene* scene = GetHandleThis<nScene>(vm, HandleKindScene, "Invalid type");
    nMItem* camera = scene ? GetItemArgument(vm, 2) : nullptr;
    if (!camera)
        return SQ_ERROR;
    // This case is refused with a log line rather than a script error, so the script keeps
    // running.
    if (camera->GetScene() != scene)
    {
        nLogHolder::Get() << "[!] Item '" << camera->GetName() << "' is not in scene '" << scene->GetName()
                          << "': it cannot be its current camera.\n";
        return 0;
    }
    scene->SetCurrentCamera(camera->GetItem());
    return 0;
}

SQInteger FindGroup(HSQUIRRELVM vm)
{
    nHandleTarget target;
    if (!GetHandleTarget(vm, HandleKindScene | HandleKindGroup, "Object does not contain groups", target))
        return SQ_ERROR;
    const char* name = ScriptArgs(vm).GetString(2);
    nGroup* group = nullptr;
    // A null name finds no group and pushes an empty handle.
    if (name)
        group = target.kind == HandleKindScene ? static_cast<nScene*>(target.object)->FindGroup(name)
                                               : static_cast<nGroup*>(target.object)->FindGroup(name);
    return PushHandleResult(vm, group, ObjectTypeSceneGroup);
}

// The geometry handle is checked for its object first, as scripts pass "no geometry" that way.
SQInteger AddObject(HSQUIRRELVM vm)
{
    nScene* scene = GetHandleThis<nScene>(vm, HandleKindScene, "Invalid type");
    if (!scene)
        return SQ_ERROR;
    const ScriptArgs args(vm);
    // GetCount counts "this". With only "this", the object is named "New Object"; a second value
    // names it, a third gives its geometry, and a fourth is refused.
    if (args.GetCount() > 3)
        return sq_throwerror(vm, "Too many parameters");
    const char* name = "New Object";
    if (args.GetCount() >= 2)
    {
        name = args.GetString(2);
        // The name is checked here because the mask lets any value through at that index.
        if (args.GetType(2) != OT_STRING || !name)
            return sq_throwerror(vm, "Expected string as object name");
    }
    nGeometry* geometry = nullptr;
    if (args.GetCount() >= 3)
    {
        const nCObject* record = RecordAt(vm, 3);
        if (!record)
            return sq_throwerror(vm, "Invalid instance type");
        if (!record->GetObject())
            return sq_throwerror(vm, "C Object is null");
        // The type is compared only after the object is known to be present, so a null geometry
        // handle gets the null message whatever its type.
        if (record->GetType() != ObjectTypeGeometry)
            return sq_throwerror(vm, nString::Format("Expected '%s' got '%s'",
                                                     GetObjectTypeDescription(ObjectTypeGeometry),
                                                     GetObjectTypeDescription(record->GetType()))
                                         .GetText());
        geometry = static_cast<nGeometry*>(record->GetObject());
    }
    return PushHandleResult(vm, scene->NewObject(name, geometry), ObjectTypeObject);
}

// Whatever the kind of the item found, the handle is an Item handle.
SQInteger FindItem(HSQUIRRELVM vm)
{
    nHandleTarget target;
    if (!GetHandleTarget(vm, HandleKindScene | HandleKindGroup | HandleKindInstance,
                         "Object does not contain items", target))
        return SQ_ERROR;
    const ScriptArgs args(vm);
    // An integer argument searches by unique id and anything else by name; a null name finds
    // nothing.
    const bool byUid = args.GetType(2) == OT_INTEGER;
    const char* name = args.GetString(2);
    nMItem* found = nullptr;
    if (target.kind == HandleKindScene)
    {
        nScene* scene = static_cast<nScene*>(target.object);
        found = byUid ? scene->FindMItemByUid(args.GetInt(2)) : (name ? scene->FindItem(name) : nullptr);
    }
    else
    {
        // An instance handle searches its group. GetHandleTarget has already checked that the item
        // is an instance, so the cast to nInstance holds.
        const nGroup* group = target.kind == HandleKindGroup
                                  ? static_cast<nGroup*>(target.object)
                                  : static_cast<nInstance*>(static_cast<nMItem*>(target.object))->GetGroup();
        if (group)
            found = byUid ? group->FindItemByUid(args.GetInt(2)) : (name ? group->FindItem(name) : nullptr);
    }
    return PushHandleResult(vm, found, ObjectTypeItem);
}

// The engine's cache owns the geometry; without the flag it stays on the CPU side.
SQInteger LoadGeometry(HSQUIRRELVM vm)
{
    Quenvar* engine = GetHandleThis<Quenvar>(vm, HandleKindEngine, "Invalid type");
    if (!engine)
        return SQ_ERROR;
    const ScriptArgs args(vm);
    const bool prepare = args.GetBool(3);
    // Pushes whatever the engine's loader returns as a geometry handle; the third loader argument
    // is always false here.
    return PushHandleResult(vm, engine->LoadGeometry(args.GetString(2), !prepare, false), ObjectTypeGeometry);
}

// "addObject" leaves its name unchecked by the mask, so a name of another type meets its own
// message; "findItem" takes a name or a unique id.
const nScriptClassMethod CObjectMethods[] = {
    {"constructor", Constructor, -1, "."},
    {"_cmp", Compare, 2, ".xx"},
    {"isValid", IsValid, 1, "."},
    {"isNull", IsNull, 1, "."},
    {"type", Type, 1, "."},
    {"isCommandListDone", IsCommandListDone, 1, "."},
    {"setCommandList", SetCommandList, 2, ".s"},
    {"name", Name, 1, "."},
    {"setName", SetName, 2, ".s"},
    {"load", Load, -2, ".sn"},
    {"setPosition", SetPlacement<PositionPlacement>, 2, ".x"},
    {"position", GetPlacement<PositionPlacement>, 1, "."},
    {"setRotation", SetPlacement<RotationPlacement>, 2, ".x"},
    {"rotation", GetPlacement<RotationPlacement>, 1, "."},
    {"scene", SceneOfItem, 1, "."},
    {"setNoTarget", SetNoTarget, 1, "."},
    {"setParent", SetParent, 2, ".x"},
    {"matrix", Matrix, 1, "."},
    {"worldPosition", WorldPosition, 1, "."},
    {"ui", UserInterface, 1, "."},
    {"currentCamera", CurrentCamera, 1, "."},
    {"setCurrentCamera", SetCurrentCamera, 2, ".x"},
    {"findGroup", FindGroup, -1, ".s"},
    {"addObject", AddObject, -1, "..x"},
    {"findItem", FindItem, 2, ".s|i"},
    {"loadGeometry", LoadGeometry, -2, ".sb"},
    {nullptr, nullptr, 0, nullptr},
};
} // namespace

// Five item types share the item kind. Any other type, the undefined one included, gets 0, which
// no mask of kinds accepts.
uint32_t GetHandleKind(int32_t type)
{
    switch (type)
    {
    case ObjectTypeItem:
    case ObjectTypeCamera:
    case ObjectTypeObject:
    case ObjectTypeLight:
    case ObjectTypeTrigger:
        return HandleKindItem;
    case ObjectTypeScene:
        return HandleKindScene;
    case ObjectTypeSceneGroup:
        return HandleKindGroup;
    case ObjectTypeInstance:
        return HandleKindInstance;
    case ObjectTypeWindowSystem:
        return HandleKindWindowSystem;
    case ObjectTypeEngine:
        return HandleKindEngine;
    case ObjectTypeCollisionShape:
        return HandleKindShape;
    default:
        return 0;
    }
}

// Raises the script error itself on every false return, so callers just return SQ_ERROR. The
// checks run in order (record, object, kind), so an empty handle of any type fails as null before
// its kind is looked at.
bool GetHandleTarget(HSQUIRRELVM vm, uint32_t kinds, const char* refusal, nHandleTarget& target)
{
    const nCObject* record = ThisRecord(vm);
    if (!record)
        return false;
    target.type = record->GetType();
    target.kind = GetHandleKind(target.type);
    target.object = record->GetObject();
    if (!target.object)
    {
        // Callers that accept only items get "Item is null", and any wider mask gets "Object is
        // null".
        sq_throwerror(vm, kinds == HandleKindItem ? "Item is null" : "Object is null");
        return false;
    }
    if (!(target.kind & kinds))
    {
        sq_throwerror(vm, refusal);
        return false;
    }
    // A handle typed as an instance on an item of another kind would be read as the wrong class.
    if (target.kind == HandleKindInstance &&
        static_cast<nMItem*>(target.object)->GetKind() != ItemTypeInstance)
    {
        sq_throwerror(vm, refusal);
        return false;
    }
    return true;
}

nMItem* GetThisItem(HSQUIRRELVM vm)
{
    // Any of the five item types passes.
    return GetHandleThis<nMItem>(vm, HandleKindItem, "Object is not an item");
}

nMItem* GetItemArgument(HSQUIRRELVM vm, SQInteger index)
{
    const nCObject* record = RecordAt(vm, index);
    // Unlike GetHandleTarget, this checks the kind before the object, so an argument that is not
    // an item fails as not an item even when it is empty.
    if (!record || GetHandleKind(record->GetType()) != HandleKindItem)
    {
        sq_throwerror(vm, "Object is not an item");
        return nullptr;
    }
    if (!record->GetObject())
        sq_throwerror(vm, "Item is null");
    return static_cast<nMItem*>(record->GetObject());
}

SQInteger PushHandleResult(HSQUIRRELVM vm, void* object, int32_t type)
{
    // 1 tells the VM that one value was pushed.
    return PushCObject(vm, object, type) ? 1 : SQ_ERROR;
}

void RegisterCObjectMethods(HSQUIRRELVM vm)
{
    const nScriptClassDescriptor& descriptor = nCObject::GetClassDescriptor();
    // The three steps run in order and stop at the first failure. A failure is only logged and
    // leaves the class with whatever was added before it.
    if (!DeclareScriptClass(vm, descriptor) || !AddScriptClassMethods(vm, descriptor, CObjectMethods) ||
        !AddCObjectPhysicsMethods(vm))
        nLogHolder::Get() << "[!] Could not add the methods of the script class 'CObject'.\n";
}
