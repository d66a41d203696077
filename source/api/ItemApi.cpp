/*
 * Binds the item natives for Squirrel: shared helpers read item handles and push them back, and a
 * table maps each script name to a handler. Most handlers take the parsed arguments and an item,
 * are wrapped by Native in the table, and act on the item or on its scene node reached through
 * Node. Setters read their argument, skip non-finite vectors and matrices, and return 0; getters
 * push one value and return 1, turning a failed push into a thrown error. Several script names
 * share one handler, and some kept names answer fixed values. RegisterItemApi adds this table, the
 * script and physics natives, and the integer constants.
 */
#include "api/ItemApi.h"

#include "api/ScriptApiGroups.h"
#include "core/base/nLog.h"
#include "core/math/nMatrix3.h"
#include "core/math/nMatrix4.h"
#include "core/math/nMinMax.h"
#include "engine/items/nItem.h"
#include "engine/items/nMObject.h"
#include "engine/scene/nScene.h"
#include "geometry/nGeometry.h"
#include "physics/nPhysicItem.h"
#include "platform/nstring/nString.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/binding/nScriptValuePush.h"
#include "script/classes/ScriptMatrix.h"
#include "script/classes/ScriptVector.h"
#include "script/nCObject.h"

#include <algorithm>

// Unlike GetItemViewArg, the item's kind is not checked here.
nMItem* GetItemArg(HSQUIRRELVM vm, SQInteger index, int32_t type)
{
    return GetObjectArg<nMItem>(vm, index, type);
}

// item is written only when the read succeeds, and may then be null; SetParent uses that to clear
// the parent.
bool GetItemOrNullArg(HSQUIRRELVM vm, SQInteger index, int32_t type, nMItem*& item)
{
    void* object = nullptr;
    if (!GetCObject(vm, index, object, type))
        return false;
    item = static_cast<nMItem*>(object);
    return true;
}

// A handle read as type must also hold an item of kind: an Object handle on a light item throws
// and yields null. A failed read passes its null through without a second error.
nMItem* GetItemViewArg(HSQUIRRELVM vm, SQInteger index, int32_t type, int32_t kind)
{
    nMItem* item = GetItemArg(vm, index, type);
    if (item && item->GetKind() != kind)
    {
        sq_throwerror(vm, nString::Format("Expected '%s' got '%s'", GetObjectTypeDescription(type),
                                          GetObjectTypeDescription(ObjectTypeItem))
                              .GetText());
        return nullptr;
    }
    return item;
}

// GetParent and GetChild pass null here when there is no parent or no match.
SQInteger PushItem(HSQUIRRELVM vm, nMItem* item, int32_t type)
{
    return PushHandle(vm, item, type);
}

namespace
{
// Every handler that reaches the scene node goes through here, so each item they are given must
// have a node.
nItem& Node(nMItem& item)
{
    return *item.GetItem();
}

SQInteger PushMinMaxResult(HSQUIRRELVM vm, const nMinMax& box)
{
    // sq_throwerror returns SQ_ERROR, so a failed push becomes a script error carrying this
    // message.
    return PushMinMax(vm, box) ? 1 : sq_throwerror(vm, "Failed to create MinMax instance.");
}

SQInteger PushMatrix4Result(HSQUIRRELVM vm, const nMatrix4& matrix)
{
    return PushMatrix4(vm, matrix) ? 1 : sq_throwerror(vm, "Failed to create Matrix4 instance.");
}

// Used for the node's stored position, rotation, scale and target; world values go through
// PushVectorResult instead.
SQInteger PushVectorAsStored(HSQUIRRELVM vm, const nVector& value)
{
    return PushVector(vm, value) ? 1 : sq_throwerror(vm, "Failed to create Vector instance.");
}

// Only Object items can have a geometry; every other kind, and an object without one, gives null.
nGeometry* ObjectGeometry(nMItem& item)
{
    return item.GetKind() == ItemTypeObject ? static_cast<nMObject&>(item).GetObject().GetGeometry()
                                            : nullptr;
}

// Identity and casts.

SQInteger GetName(const ScriptArgs& args, nMItem& item)
{
    return args.PushString(item.GetName().GetText());
}

SQInteger Print(const ScriptArgs&, nMItem& item)
{
    nLogHolder::Get() << "Item: " << item.GetName() << " (Uid = " << item.GetUid() << ").\n";
    return 0;
}

SQInteger Compare(const ScriptArgs& args, nMItem& item)
{
    // Identity, not equality: the answer is true only when both handles point to the same item.
    nMItem* other = GetItemArg(args.GetVM(), 3);
    return other ? args.PushBool(other == &item) : SQ_ERROR;
}

SQInteger GetEngine(const ScriptArgs& args, nMItem& item)
{
    // The engine is reached through the scene node, while the scene comes from the item itself.
    return PushHandle(args.GetVM(), Node(item).GetEngine(), ObjectTypeEngine);
}

SQInteger GetScene(const ScriptArgs& args, nMItem& item)
{
    return PushHandle(args.GetVM(), item.GetScene(), ObjectTypeScene);
}

// Any item view becomes an Item handle; any other handle an Item handle on nothing. Instance
// handles are item views too, though the original list forgot them.
SQInteger DerivedCastToItem(HSQUIRRELVM vm)
{
    void* object = nullptr;
    int32_t type = ObjectTypeUndefined;
    // The object is read first and its type after, so the switch can decide the cast.
    if (!GetCObject(vm, 2, object, 0) || !GetCObjectType(vm, 2, type))
        return SQ_ERROR;
    switch (type)
    {
    case ObjectTypeItem:
    case ObjectTypeCamera:
    case ObjectTypeObject:
    case ObjectTypeLight:
    case ObjectTypeInstance:
    case ObjectTypeEmitter:
    case ObjectTypeTrigger:
        return PushItem(vm, static_cast<nMItem*>(object));
    default:
        return PushItem(vm, nullptr);
    }
}

// String literals cannot be template arguments, so each ItemCast message is a named constexpr
// array with static storage.
constexpr char CannotCastToTrigger[] = "Cannot cast item to trigger";
constexpr char CannotCastToLight[] = "Cannot cast item to light";
constexpr char CannotCastToInstance[] = "Cannot cast item to instance";
constexpr char CannotCastToEmitter[] = "Cannot cast item to emitter";

// Life cycle and activity.

template <bool Recursive> SQInteger Activate(const ScriptArgs& args, nMItem& item)
{
    // Recursive is fixed per table entry: ItemActivate passes false and ItemActivateHierarchy
    // true.
    item.GetScene()->ActivateItem(&item, args.GetBool(3), Recursive);
    return 0;
}

// Flag is a node flag bit; ItemIsInvisible and ItemHasTarget read through here.
template <uint32_t Flag> SQInteger HasNodeFlag(const ScriptArgs& args, nMItem& item)
{
    return args.PushBool((Node(item).GetFlags() & Flag) != 0);
}

// ItemSetInvisible and ItemSetLinkInheritsPositionOnly write through here, one bit each, leaving
// the other flags alone.
template <uint32_t Flag> SQInteger SetNodeFlag(const ScriptArgs& args, nMItem& item)
{
    Node(item).SetFlag(Flag, args.GetBool(3));
    return 0;
}

SQInteger HierarchySetInvisible(const ScriptArgs& args, nMItem& item)
{
    const bool invisible = args.GetBool(3);
    // Descendants at any depth are found by testing every item in the scene for this one among its
    // ancestors, so the cost grows with the scene.
    nWalkList<nMItem*>::Walk items(item.GetScene()->GetAllItems());
    while (nMItem* other = items.Next())
        if (other->GetItem()->HasAncestor(item.GetItem()))
            other->GetItem()->SetFlag(ItemFlagInvisible, invisible);
    return 0;
}

SQInteger SetFlags(const ScriptArgs& args, nMItem& item)
{
    // Item flags (those exported as ItemFlagBillboard and similar), not node flags; the integer is
    // cast bit for bit, so -1 becomes 0xFFFFFFFF.
    item.SetFlag(static_cast<uint32_t>(args.GetInt(3)), args.GetBool(4));
    return 0;
}

SQInteger GetOpacity(const ScriptArgs& args, nMItem& item)
{
    return args.PushFloat(Node(item).GetAlpha());
}

SQInteger SetOpacity(const ScriptArgs& args, nMItem& item)
{
    float opacity = 0.0f;
    if (GetFloatArg(args, 3, AnyFinite, opacity))
        Node(item).SetAlpha(std::clamp(opacity, 0.0f, 1.0f));
    return 0;
}

// Hierarchy.

SQInteger GetParent(const ScriptArgs& args, nMItem& item)
{
    nItem* parent = Node(item).GetParent();
    // A parent node without an item view pushes a null handle, the same as having no parent.
    return PushItem(args.GetVM(), parent ? parent->GetMItem() : nullptr);
}

SQInteger SetParent(const ScriptArgs& args, nMItem& item)
{
    nMItem* parent = nullptr;
    // Only a failed read is an error; a null handle unlinks the item from its parent.
    if (!GetItemOrNullArg(args.GetVM(), 3, ObjectTypeItem, parent))
        return SQ_ERROR;
    Node(item).SetParent(parent ? parent->GetItem() : nullptr);
    return 0;
}

SQInteger GetChild(const ScriptArgs& args, nMItem& item)
{
    const char* name = args.GetString(3);
    // Direct children only, in list order: the first whose name matches is pushed, and none pushes
    // a null handle.
    for (const auto* node = Node(item).GetChildren().GetHead(); node; node = node->next)
        if (nMItem* child = node->value->GetMItem(); child && child->GetName() == name)
            return PushItem(args.GetVM(), child);
    return PushItem(args.GetVM(), nullptr);
}

SQInteger GetChildList(const ScriptArgs& args, nMItem& item)
{
    // Each child node is mapped to its item view to fill the array.
    return PushItemArray(args.GetVM(), Node(item).GetChildren(),
                         [](nItem* child) { return child->GetMItem(); });
}

// Transformation.

template <const nVector& (nItem::*Get)() const> SQInteger GetNodeVector(const ScriptArgs& args, nMItem& item)
{
    return PushVectorAsStored(args.GetVM(), (Node(item).*Get)());
}

// A transformation that is not finite would spread through every matrix below the item and into
// the physics world: it is refused, and the item keeps its place.
template <void (nItem::*Set)(const nVector&)> SQInteger SetNodeVector(const ScriptArgs& args, nMItem& item)
{
    nVector value;
    if (!GetPointArg(args.GetVM(), 3, value))
        return SQ_ERROR;
    if (IsFiniteVector(args, value))
        (Node(item).*Set)(value);
    return 0;
}

SQInteger GetWorldPosition(const ScriptArgs& args, nMItem& item)
{
    return PushVectorResult(args.GetVM(), Node(item).GetWorldPosition());
}

SQInteger GetPreviousWorldPosition(const ScriptArgs& args, nMItem& item)
{
    return PushVectorResult(args.GetVM(), Node(item).GetPreviousWorldPosition());
}

SQInteger GetPivot(const ScriptArgs& args, nMItem& item)
{
    // The pivot is stored as a matrix; only its translation is read here, and SetPivot rebuilds it
    // as a pure translation.
    return PushVectorResult(args.GetVM(), Node(item).GetPivot().GetTranslation());
}

SQInteger SetPivot(const ScriptArgs& args, nMItem& item)
{
    nVector offset;
    if (!GetPointArg(args.GetVM(), 3, offset))
        return SQ_ERROR;
    if (IsFiniteVector(args, offset))
        Node(item).SetPivot(nMatrix4::FromTranslation(offset.x, offset.y, offset.z));
    return 0;
}

SQInteger GetRotationOrder(const ScriptArgs& args, nMItem& item)
{
    return args.PushInt(static_cast<int32_t>(Node(item).GetRotationOrder()));
}

SQInteger SetRotationOrder(const ScriptArgs& args, nMItem& item)
{
    int32_t order = 0;
    // Orders outside RotationOrderZYX..RotationOrderXY are refused and the current order is kept.
    if (GetEnumArg(args, 3, RotationOrderZYX, RotationOrderXY, order))
        Node(item).SetRotationOrder(static_cast<uint32_t>(order));
    return 0;
}

SQInteger SetTarget(const ScriptArgs& args, nMItem& item)
{
    nVector target;
    if (!GetPointArg(args.GetVM(), 3, target))
        return SQ_ERROR;
    if (IsFiniteVector(args, target))
        Node(item).SetTarget(&target);
    return 0;
}

SQInteger SetNoTarget(const ScriptArgs&, nMItem& item)
{
    Node(item).SetTarget(nullptr);
    return 0;
}

template <const nMatrix4& (nItem::*Get)()> SQInteger GetNodeMatrix(const ScriptArgs& args, nMItem& item)
{
    return PushMatrix4Result(args.GetVM(), (Node(item).*Get)());
}

// Reads the 4x4 at slot 3 and runs operation only when all 16 entries are finite; a failed read is
// the only error.
template <typename Operation> SQInteger WithMatrix4(const ScriptArgs& args, Operation operation)
{
    nMatrix4 matrix;
    if (!GetMatrix4Arg(args.GetVM(), 3, matrix))
        return SQ_ERROR;
    if (IsFiniteMatrix(args, matrix.m, 16))
        operation(matrix);
    return 0;
}

SQInteger SetMatrix(const ScriptArgs& args, nMItem& item)
{
    return WithMatrix4(args, [&](const nMatrix4& matrix) { Node(item).SetMatrix(matrix); });
}

SQInteger SnapshotMatrix(const ScriptArgs& args, nMItem& item)
{
    return WithMatrix4(args,
                       [&](const nMatrix4& matrix) { Node(item).SnapshotMatrix(matrix, false, false); });
}

SQInteger SetLogicTransformation(const ScriptArgs& args, nMItem& item)
{
    return WithMatrix4(args, [&](const nMatrix4& matrix) { item.SetLogicTransformation(matrix); });
}

SQInteger SnapshotTransformation(const ScriptArgs&, nMItem& item)
{
    // Same as ItemSnapshotMatrix given the item's own current world matrix, so scripts need not
    // read it first.
    const nMatrix4 world = Node(item).GetWorldMatrix();
    Node(item).SnapshotMatrix(world, false, false);
    return 0;
}

SQInteger GetRotationMatrix(const ScriptArgs& args, nMItem& item)
{
    // Rotation is read from the world matrix, while SetRotationMatrix writes it to the node.
    return PushMatrix3(args.GetVM(), Node(item).GetWorldMatrix().GetMatrix3())
               ? 1
               : sq_throwerror(args.GetVM(), "Failed to create Matrix3 instance.");
}

SQInteger SetRotationMatrix(const ScriptArgs& args, nMItem& item)
{
    nMatrix3 rotation;
    if (!GetMatrix3Arg(args.GetVM(), 3, rotation))
        return SQ_ERROR;
    if (IsFiniteMatrix(args, rotation.m, 9))
        Node(item).SetRotationMatrix(rotation);
    return 0;
}

SQInteger ComputeMinMax(const ScriptArgs&, nMItem& item)
{
    nMinMax box;
    Node(item).GetMinMax(box);
    return 0;
}

SQInteger GetMinMax(const ScriptArgs& args, nMItem& item)
{
    nMinMax box;
    Node(item).GetMinMax(box);
    // The node's bounds, taken the same way ComputeMinMax takes them, then pushed.
    return PushMinMaxResult(args.GetVM(), box);
}

SQInteger GetLocalMinMax(const ScriptArgs& args, nMItem& item)
{
    const nGeometry* geometry = ObjectGeometry(item);
    // Without a geometry the local box collapses to a single point at the origin, with w of 1
    // marking it as a point.
    const nVector origin(0.0f, 0.0f, 0.0f, 1.0f);
    return PushMinMaxResult(args.GetVM(), geometry ? geometry->box : nMinMax(origin, origin));
}

// Without a geometry the item's own bounds stand (a point box at its world position).
SQInteger GetWorldMinMax(const ScriptArgs& args, nMItem& item)
{
    nMinMax box;
    if (const nGeometry* geometry = ObjectGeometry(item))
        box = geometry->GetMinMax(&Node(item).GetWorldMatrix());
    else
        Node(item).GetMinMax(box);
    return PushMinMaxResult(args.GetVM(), box);
}

// Several names share one handler (Opacity and Alpha, SetParent and SetLink, the two rotation
// setters); 'n' in a mask accepts either number type.
const nNativeEntry ItemNatives[] = {
    {"ItemGetName", Native<GetName>, ".x"},
    {"ItemSetName", Native<SetStringOf<&nMItem::SetName, nMItem>>, ".xs"},
    {"ItemGetType", Native<AnswerIntOf<&nMItem::GetKind, nMItem>>, ".x"},
    {"ItemPrint", Native<Print>, ".x"},
    {"ItemCompare", Native<Compare>, ".xx"},
    {"ItemGetEngine", Native<GetEngine>, ".x"},
    {"ItemGetScene", Native<GetScene>, ".x"},
    {"ItemDerivedCastToItem", DerivedCastToItem, ".x"},
    {"ItemCastToTrigger", Native<ItemCast<ItemTypeTrigger, ObjectTypeTrigger, CannotCastToTrigger>>, ".x"},
    {"ItemCastToLight", Native<ItemCast<ItemTypeLight, ObjectTypeLight, CannotCastToLight>>, ".x"},
    {"ItemCastToInstance", Native<ItemCast<ItemTypeInstance, ObjectTypeInstance, CannotCastToInstance>>,
     ".x"},
    {"ItemCastToEmitter", Native<ItemCast<ItemTypeEmitter, ObjectTypeEmitter, CannotCastToEmitter>>, ".x"},
    {"ItemSetup", Native<CallInWalk<&nMItem::Setup>>, ".x"},
    {"ItemReset", Native<CallInWalk<&nMItem::Reset>>, ".x"},
    {"ItemRecordLocation", Native<CallOf<&nMItem::RecordLocation, nMItem>>, ".x"},
    {"ItemActivate", Native<Activate<false>>, ".xb"},
    {"ItemActivateHierarchy", Native<Activate<true>>, ".xb"},
    {"ItemIsActive", Native<AnswerBoolOf<&nMItem::GetEnabledField, nMItem>>, ".x"},
    {"ItemIsInvisible", Native<HasNodeFlag<ItemFlagInvisible>>, ".x"},
    {"ItemSetInvisible", Native<SetNodeFlag<ItemFlagInvisible>>, ".xb"},
    {"ItemHierarchySetInvisible", Native<HierarchySetInvisible>, ".xb"},
    {"ItemSetFlags", Native<SetFlags>, ".xib"},
    {"ItemGetFlags", Native<AnswerInteger<nMItem, 0>>, ".x"},
    {"ItemSetPriority", Native<SetFloatOf<&nMItem::SetPriority>>, ".xn"},
    {"ItemGetOpacity", Native<GetOpacity>, ".x"},
    {"ItemGetAlpha", Native<GetOpacity>, ".x"},
    {"ItemSetOpacity", Native<SetOpacity>, ".xn"},
    {"ItemSetAlpha", Native<SetOpacity>, ".xn"},
    {"ItemGetParent", Native<GetParent>, ".x"},
    {"ItemSetParent", Native<SetParent>, ".xx"},
    {"ItemSetLink", Native<SetParent>, ".xx"},
    {"ItemSetLinkInheritsPositionOnly", Native<SetNodeFlag<ItemFlagLinkOnlyPosition>>, ".xb"},
    {"ItemGetChild", Native<GetChild>, ".xs"},
    {"ItemGetChildList", Native<GetChildList>, ".x"},
    {"ItemGetPosition", Native<GetNodeVector<&nItem::GetPosition>>, ".x"},
    {"ItemSetPosition", Native<SetNodeVector<&nItem::SetPosition>>, ".xx"},
    {"ItemGetWorldPosition", Native<GetWorldPosition>, ".x"},
    {"ItemGetPreviousWorldPosition", Native<GetPreviousWorldPosition>, ".x"},
    {"ItemGetRotation", Native<GetNodeVector<&nItem::GetRotation>>, ".x"},
    {"ItemSetRotation", Native<SetNodeVector<&nItem::SetRotation>>, ".xx"},
    // Old scripts pass Euler angles here too.
    {"ItemSetRotationQuaternion", Native<SetNodeVector<&nItem::SetRotation>>, ".xx"},
    {"ItemGetScale", Native<GetNodeVector<&nItem::GetScale>>, ".x"},
    {"ItemSetScale", Native<SetNodeVector<&nItem::SetScale>>, ".xx"},
    {"ItemGetPivot", Native<GetPivot>, ".x"},
    {"ItemSetPivot", Native<SetPivot>, ".xx"},
    {"ItemGetRotationOrder", Native<GetRotationOrder>, ".x"},
    {"ItemSetRotationOrder", Native<SetRotationOrder>, ".xi"},
    {"ItemSetOrientationMethod", Native<Ignored<nMItem>>, ".xi"},
    {"ItemSetTarget", Native<SetTarget>, ".xx"},
    {"ItemSetNoTarget", Native<SetNoTarget>, ".x"},
    {"ItemGetTarget", Native<GetNodeVector<&nItem::GetTarget>>, ".x"},
    {"ItemHasTarget", Native<HasNodeFlag<ItemFlagHasTarget>>, ".x"},
    {"ItemGetMatrix", Native<GetNodeMatrix<&nItem::GetWorldMatrix>>, ".x"},
    {"ItemGetInverseMatrix", Native<GetNodeMatrix<&nItem::GetInverseMatrix>>, ".x"},
    {"ItemGetLocalMatrix", Native<GetNodeMatrix<&nItem::GetLocalMatrix>>, ".x"},
    {"ItemSetMatrix", Native<SetMatrix>, ".xx"},
    {"ItemGetRotationMatrix", Native<GetRotationMatrix>, ".x"},
    {"ItemSetRotationMatrix", Native<SetRotationMatrix>, ".xx"},
    {"ItemSnapshotTransformation", Native<SnapshotTransformation>, ".x"},
    {"ItemSnapshotMatrix", Native<SnapshotMatrix>, ".xx"},
    {"ItemSetLogicTransformation", Native<SetLogicTransformation>, ".xx"},
    {"ItemComputeMatrix", Native<Ignored<nMItem>>, ".x"},
    {"ItemComputeLocalMatrix", Native<Ignored<nMItem>>, ".x"},
    {"ItemComputeMinMax", Native<ComputeMinMax>, ".x"},
    {"ItemGetMinMax", Native<GetMinMax>, ".x"},
    {"ItemGetLocalMinMax", Native<GetLocalMinMax>, ".x"},
    {"ItemGetWorldMinMax", Native<GetWorldMinMax>, ".x"},
};

// Old physic flags and orientation methods all map to 0, matching the natives that ignore them;
// PhysicModeRigidBody aliases PhysicModeDynamic, and RotationOrderDefault aliases
// RotationOrderYXZ.
const nIntegerConstantEntry ItemConstants[] = {
    {"PhysicModeNone", PhysicModeNone},
    {"PhysicModeStatic", PhysicModeStatic},
    {"PhysicModeDynamic", PhysicModeDynamic},
    {"PhysicModeKinematic", PhysicModeKinematic},
    {"PhysicModeRigidBody", PhysicModeDynamic},
    {"OrientationEuler", 0},
    {"OrientationMatrix", 0},
    {"OrientationQuaternion", 0},
    {"OrientationExternal", 0},
    {"PhysicFlagNone", 0},
    {"PhysicFlagNoGravity", 0},
    {"PhysicFlagNoForceField", 0},
    {"PhysicFlagMobile", 0},
    {"PhysicFlagGhost", 0},
    {"ItemFlagNone", 0},
    {"ItemFlagBillboard", MItemFlagBillboard},
    {"ItemFlagSolveOverlap", MItemFlagSolveOverlap},
    {"ItemFlagStatic", MItemFlagStatic},
    {"RotationOrderDefault", RotationOrderYXZ},
    {"RotationOrderZYX", RotationOrderZYX},
    {"RotationOrderYZX", RotationOrderYZX},
    {"RotationOrderZXY", RotationOrderZXY},
    {"RotationOrderXZY", RotationOrderXZY},
    {"RotationOrderYXZ", RotationOrderYXZ},
    {"RotationOrderXYZ", RotationOrderXYZ},
    {"RotationOrderXY", RotationOrderXY},
    {"ItemTypeNone", ItemTypeNone},
    {"ItemTypeCamera", ItemTypeCamera},
    {"ItemTypeObject", ItemTypeObject},
    {"ItemTypeLight", ItemTypeLight},
    {"ItemTypeTrigger", ItemTypeTrigger},
    {"ItemTypeEmitter", ItemTypeEmitter},
    {"ItemTypeInstance", ItemTypeInstance},
};
} // namespace

void RegisterItemApi(HSQUIRRELVM vm)
{
    RegisterNatives(vm, ItemNatives);
    RegisterItemScriptNatives(vm);
    RegisterItemPhysicsNatives(vm);
    RegisterIntegerConstants(vm, ItemConstants);
    // NullGeometry is registered here as a null handle of the geometry type, for scripts to
    // compare geometry handles against.
    RegisterNullHandleConstant(vm, "NullGeometry", ObjectTypeGeometry);
}
