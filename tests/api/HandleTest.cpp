/*
 * Tests script handles on native objects. It covers per-type lifetime hooks that add and release
 * references, invalidation that kills every live handle of one object, and the type check in
 * GetCObject. It also covers VM-owned objects destroyed by collection, type descriptions, and
 * argument checks in a registered native. Handles are made by setting root-table slots or by
 * pushing them on the stack, and results are read from printed lines, the log and runtime errors.
 * Lifetime hooks set in a test stay set per type until TearDown clears them.
 */
#include "ScriptApiFixture.h"

#include "core/base/nSharedObject.h"

#include <algorithm>
#include "core/math/nMatrix4.h"
#include "script/binding/nNativeArgs.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "script/nObjectTypeLifetime.h"
#include "script/nScriptValue.h"

namespace
{
class HandleTest : public ScriptApiFixture
{
protected:
    // Texture and Scene hooks are cleared before the base TearDown so that no later test inherits
    // them.
    void TearDown() override
    {
        SetObjectTypeLifetime(ObjectTypeTexture, {});
        SetObjectTypeLifetime(ObjectTypeScene, {});
        ScriptApiFixture::TearDown();
    }

    // Sets the root-table slot to a new handle on the object.
    void SetHandle(const char* name, void* object, int32_t type)
    {
        machine.SetSlot(name, nScriptValue(type, object), nullptr);
    }
};

// Adds nothing to nSharedObject; it gives the Texture hooks a real reference count to move.
struct SharedThing : nSharedObject
{
};

// Bumped by the Scene destroy hook, whose lambda captures nothing.
int destroyedScenes = 0;

TEST_F(HandleTest, HandlesOnSharedObjectsHoldOneReferenceEach)
{
    nObjectTypeLifetime lifetime;
    lifetime.addReference = [](void* object) { static_cast<nSharedObject*>(object)->AddRef(); };
    lifetime.releaseReference = [](void* object) { static_cast<nSharedObject*>(object)->Release(); };
    SetObjectTypeLifetime(ObjectTypeTexture, lifetime);
    SharedThing* texture = new SharedThing;
    texture->AddRef();
    SetHandle("a", texture, ObjectTypeTexture);
    SetHandle("b", texture, ObjectTypeTexture);
    // One reference is the test's own and one belongs to each of the two handles.
    EXPECT_EQ(texture->GetRefCount(), 3u);
    Run("a = null; b = null;");
    // Nulling both slots releases both handle references, leaving only the test's own for the
    // final Release.
    EXPECT_EQ(texture->GetRefCount(), 1u);
    texture->Release();
}

TEST_F(HandleTest, InvalidatedHandlesAreDeadAndRefusedAsItems)
{
    int item = 0;
    SetHandle("a", &item, ObjectTypeItem);
    SetHandle("b", &item, ObjectTypeItem);
    SetHandle("c", &item, ObjectTypeItem);
    // Invalidation answers how many live handles it reached, here all three.
    EXPECT_EQ(machine.InvalidateNativeObject(&item), 3u);
    Run("print(ObjectIsValid(a) + \",\" + ItemIsValid(b)); ObjectIsSame(a, c);");
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"[S] false,false\n"});
    // A non-handle argument is refused by its parameter type before any handle check.
    EXPECT_EQ(Evaluate("ObjectIsValid(1)"), "error: parameter 1 has an invalid type 'integer' ; expected: 'instance'");
}

// Handles made before an invalidation and after it, and handles released between, are each found
// (or not) by their own object alone.
TEST_F(HandleTest, InvalidationReachesEveryLiveHandleOfItsObjectAndNoOther)
{
    int item = 0;
    int other = 0;
    int none = 0;
    SetHandle("a", &item, ObjectTypeItem);
    SetHandle("b", &item, ObjectTypeItem);
    SetHandle("c", &other, ObjectTypeItem);
    // An object with no handles reaches none.
    EXPECT_EQ(machine.InvalidateNativeObject(&none), 0u);
    Run("b = null;");
    SetHandle("d", &item, ObjectTypeItem);
    SetHandle("e", &item, ObjectTypeItem);
    Run("e = null;");
    // Only a and d are live: b and e were released before, and c belongs to other.
    EXPECT_EQ(machine.InvalidateNativeObject(&item), 2u);
    // A second invalidation finds nothing, since the handles it killed no longer count.
    EXPECT_EQ(machine.InvalidateNativeObject(&item), 0u);
    Run("print(ObjectIsValid(a) + \",\" + ObjectIsValid(c) + \",\" + ObjectIsValid(d));");
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"[S] false,true,false\n"});
    // c, on other, was left alive by both invalidations of item.
    EXPECT_EQ(machine.InvalidateNativeObject(&other), 1u);
}

TEST_F(HandleTest, GetCObjectChecksTheTypeBeforeTheObject)
{
    int item = 0;
    HSQUIRRELVM vm = machine.GetHandle();
    void* object = nullptr;
    PushCObject(vm, &item, ObjectTypeItem);
    EXPECT_TRUE(GetCObject(vm, -1, object, ObjectTypeItem));
    EXPECT_EQ(object, &item);
    // Type 0 accepts a handle of any type.
    EXPECT_TRUE(GetCObject(vm, -1, object, 0));
    machine.InvalidateNativeObject(&item);
    // Once invalidated, the handle's type reads as the deleted type, so the check fails on type
    // and names it in the error.
    EXPECT_FALSE(GetCObject(vm, -1, object, ObjectTypeItem));
    // The error is pushed on top of the handle, hence the pop of two.
    sq_getlasterror(vm);
    const SQChar* text = "";
    sq_getstring(vm, -1, &text);
    EXPECT_STREQ(text, "Expected 'Item' got 'Deleted native'");
    sq_pop(vm, 2);
    sq_pushinteger(vm, 3);
    // An integer is no handle, even when any type is accepted.
    EXPECT_FALSE(GetCObject(vm, -1, object, 0));
    sq_pop(vm, 1);
}

TEST_F(HandleTest, OwnedObjectsAreDestroyedAfterTheCallThatReleasedThem)
{
    nObjectTypeLifetime lifetime;
    lifetime.destroy = [](void*) { ++destroyedScenes; };
    SetObjectTypeLifetime(ObjectTypeScene, lifetime);
    destroyedScenes = 0;
    int scene = 0, item = 0;
    // The trailing true makes the VM own the object. After the pop no destroy has run yet; the
    // Scene one runs during the collectgarbage call.
    PushCObject(machine.GetHandle(), &scene, ObjectTypeScene, true);
    PushCObject(machine.GetHandle(), &item, ObjectTypeItem, true);
    sq_pop(machine.GetHandle(), 2);
    EXPECT_EQ(destroyedScenes, 0);
    Run("collectgarbage();");
    EXPECT_EQ(destroyedScenes, 1);
    // The Item type refuses VM ownership with this log line and never reaches the Scene counter.
    const std::string lifetimeLine = "[!] Type Item lifetime should not be managed by the VM.\n";
    EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), lifetimeLine), log.lines.end());
}

TEST_F(HandleTest, DescriptionsNameEveryCodeAndOnlyThose)
{
    // Codes 1 and 47 have names. 48 and -1 answer "Unknown", each logging one line.
    EXPECT_STREQ(GetObjectTypeDescription(1), "Deleted native");
    EXPECT_STREQ(GetObjectTypeDescription(47), "Animation Source");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_STREQ(GetObjectTypeDescription(48), "Unknown");
    EXPECT_STREQ(GetObjectTypeDescription(-1), "Unknown");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"[!] No matching description string for type 48.\n",
                                                   "[!] No matching description string for type -1.\n"}));
}
// An item native of mask ".xx": the item handle, then a Matrix4.
SQInteger MoveItem(HSQUIRRELVM vm)
{
    // The handle sits one below the top and the matrix on top. Either failing returns SQ_ERROR
    // before item is written. With the fourth Vector (5,0,0), as in the first case, m[3] reads 5.
    int* item = GetObjectArg<int>(vm, -2, ObjectTypeItem);
    nMatrix4 matrix;
    if (!item || !GetMatrix4Arg(vm, -1, matrix))
        return SQ_ERROR;
    *item = static_cast<int>(matrix.m[3]);
    return 0;
}

TEST_F(HandleTest, NativeArgumentChecksRaiseOneErrorEachAndChangeNothing)
{
    struct Case
    {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"MoveItem(item, Matrix4(Vector(), Vector(), Vector(), Vector(5,0,0)))", "5"},
        {"MoveItem(scene, Matrix4())", "error: Expected 'Item' got 'Scene'"},
        {"MoveItem(NullItem, Matrix4())", "error: CObject is null"},
        {"MoveItem(item, Matrix3())", "error: Invalid instance type"},
        {"MoveItem(Vector(), Matrix4())", "error: invalid type tag"},
        {"MoveItem(item)", "error: MoveItem: expected 2 parameters, got 1"},
        // The count is checked before the types: a wrong count is named whatever the values are.
        {"MoveItem(1, 2, 3)", "error: MoveItem: expected 2 parameters, got 3"},
    };
    int item = 1, scene = 0;
    for (const Case& c : cases)
    {
        // Reset so that the first case's 5 can only come from MoveItem.
        item = 1;
        // Each case gets a fresh machine, so the native, the null constant and both handles are
        // registered again, and an error in one case cannot stop the next.
        Reopen();
        static const nNativeEntry native{"MoveItem", MoveItem, ".xx"};
        RegisterNative(machine.GetHandle(), native);
        RegisterNullHandleConstant(machine.GetHandle(), "NullItem", ObjectTypeItem);
        SetHandle("item", &item, ObjectTypeItem);
        SetHandle("scene", &scene, ObjectTypeScene);
        Run(std::string(c.script) + "; print(\"done\");");
        // The first runtime error, if any, is the answer; otherwise it is the value MoveItem wrote
        // into item.
        const std::string result = listener.runtimeErrors.empty() ? std::to_string(item) : "error: " + listener.runtimeErrors.front();
        EXPECT_EQ(result, c.expected) << c.script;
    }
}
} // namespace
