/*
 * Runs the engine's item, camera, light, group and scene natives against a scene loaded from NML
 * text that SetUp writes out, next to a second scene holding one foreign object. SetUp loads and
 * readies the main scene, then runs a script that binds root slots to its items, its group and the
 * foreign object. Each test's scripts and its C++ checks therefore address the same items. Tests
 * compare printed output, look for exact warnings in the log, and inspect the handle records and
 * scene state behind script values. Deletions are checked against the scene's deletion queue and
 * its update walk.
 */
#include "ScriptApiFixture.h"

#include "animation/nAnimationSource.h"
#include "animation/nAnimationSourceList.h"
#include "core/base/nSharedPtr.h"
#include "core/math/nVector.h"
#include "engine/Quenvar.h"
#include "engine/items/nItem.h"
#include "engine/items/nMCamera.h"
#include "engine/items/nMLight.h"
#include "engine/items/nMObject.h"
#include "engine/scene/nScene.h"
#include "geometry/nGeometry.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "script/nScriptValue.h"

#include <string>

namespace
{
// Builds the NML for one managed item. The block holds an MItem record with name, uid and the
// Active flag, followed by any extra children inside that record, then an empty part entry. For
// example, Managed("MLight", "Light", "L1", 2) yields
// <MLight=<MItem=<Id="L1"><UId=2><Active>><Light=<Item>>>.
std::string Managed(const char* block, const char* part, const char* name, int uid,
                    const std::string& extra = "")
{
    return std::string("<") + block + "=<MItem=<Id=\"" + name + "\"><UId=" + std::to_string(uid) +
           "><Active>" + extra + "><" + part + "=<Item>>>";
}

// A motion player with one motion, walk, whose PositionX channel has a curve of two knots. The
// Walker and the Runner each get their own copy, so each item owns a separate walk motion.
const std::string Walk =
    "<MotionPlayer=<Motions=<Motion=<Id=\"walk\"><Channel=<Id=\"PositionX\"><Curve=<Knot="
    "<Count=2><Knot=\"0:0\"><Knot=\"2:4\">>>>>>>";

// Two walkers in a group (one with a script unit), three lights, a camera and an instance of a
// template that holds one object.
const std::string SceneText =
    "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"@scripts/units.nut\"><Class=\"Director\">><Items=" +
    Managed("MObject", "Object", "Walker", 0,
            Walk + "<ScriptUnit=<Script=\"@scripts/units.nut\"><Class=\"Mover\">>") +
    Managed("MObject", "Object", "Runner", 1, Walk) + Managed("MLight", "Light", "L1", 2) +
    Managed("MLight", "Light", "L2", 3) + Managed("MLight", "Light", "L3", 4) +
    Managed("MCamera", "Camera", "Cam", 5) +
    "<Instance=<MItem=<Id=\"Inst\"><UId=6><Active>><Item><Template=\"@scripts/t.nms\">>"
    "><Groups=<Group=<Id=\"Runners\"><Item=0><Item=1>>>>\n";

// Two scenes share one engine and the fixture's script machine. They are built as members before
// SetUp runs, and stranger points into other.
class EngineNativesTest : public ScriptApiFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before any script is written or run.
        ScriptApiFixture::SetUp();
        // Mover calls a root function WalkerUpdate from OnUpdate only when a test has defined one,
        // so by default updates do nothing. The speed field gives tests a value to read on the
        // instance.
        WriteScript(
            "units.nut",
            "class Mover {\n  speed = 3;\n"
            "  function OnUpdate(item) { if (\"WalkerUpdate\" in getroottable()) ::WalkerUpdate(item); }\n"
            "}\nclass Director { }\n");
        // t.nms is the template that the Inst item names, holding the single object Inside.
        WriteScript("t.nms",
                    "<NML=1.0>\n<Scene=<Items=" + Managed("MObject", "Object", "Inside", 0) + ">>\n");
        WriteScript("s.nms", SceneText);
        // Loading must succeed, or every lookup below would fail. The scene is then made global,
        // set up and reset before any test script runs.
        ASSERT_TRUE(scene->LoadFromFile("@scripts/s.nms", nullptr, ImportFlagAll, 0));
        scene->SetGlobal();
        scene->Setup();
        scene->Reset();
        other->SetName("other");
        // Stranger lives in the other scene, giving tests an item whose owner is not g_scene.
        stranger = other->NewObject("Stranger");
        machine.SetSlot("g_other", nScriptValue(ObjectTypeScene, other.Get()), nullptr);
        // Root slots bind each item, the group and the foreign object once, so every test reuses
        // the same handles. Try prints a caught error instead of letting it end the script.
        Run("W <- SceneFindItem(g_scene, \"Walker\"); R <- SceneFindItem(g_scene, \"Runner\");\n"
            "Cam <- SceneFindItem(g_scene, \"Cam\"); Inst <- SceneFindItem(g_scene, \"Inst\");\n"
            "Stranger <- SceneFindItem(g_other, \"Stranger\");\n"
            "Runners <- SceneFindGroup(g_scene, \"Runners\");\n"
            "function Try(f) { try { f(); } catch (error) { print(error); } }\n",
            "globals.nut");
    }

    // The handle record of a root slot the script set.
    const nCObject* Handle(const char* name)
    {
        // Reads the root slot raw, then takes the instance's user pointer, checked against the
        // nCObject class tag. The slot value and the root table are both popped, so the stack ends
        // as it began. A missing slot leaves the result null.
        HSQUIRRELVM vm = machine.GetHandle();
        sq_pushroottable(vm);
        sq_pushstring(vm, name, -1);
        SQUserPointer record = nullptr;
        if (SQ_SUCCEEDED(sq_rawget(vm, -2)))
        {
            sq_getinstanceup(vm, -1, &record, nCObject::GetClassTag(), SQFalse);
            sq_pop(vm, 1);
        }
        sq_pop(vm, 1);
        return static_cast<const nCObject*>(record);
    }

    // Matches whole log lines exactly, trailing newline included.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : log.lines)
            if (line == text)
                return true;
        return false;
    }

    nMItem* Find(const char* name) { return scene->FindItem(name); }

    Quenvar engine;
    nSharedPtr<nScene> scene{new nScene(&engine, &machine)};
    nSharedPtr<nScene> other{new nScene(&engine, &machine)};
    // Set in SetUp to the object created in other.
    nMObject* stranger = nullptr;
};
} // namespace

TEST_F(EngineNativesTest, MotionsPlayOnTheirOwnItemAndSourceListsAreOwnedHandles)
{
    // The lookup asks for WALK while the motion is named walk, and still finds it. The Walker's
    // only motion sits at index 0, so indices 1 and -1 give invalid handles. Playing W's motion on
    // R is refused with a warning and leaves R idle. GroupSetMotion plays walk on both group
    // members and returns their sources as one list, and the loop below expects every weight at 0
    // after the call with index -1.
    EXPECT_EQ(Evaluate("local walk = ItemGetMotion(W, \"WALK\");\n"
                       "ItemSetMotion(W, 3, walk, 0, 1, 0.5, 2);\n"
                       "print(ItemIsMotionPlaying(W) + \" \" + ItemMotionSlotGetTime(W, 7) + \" \" +\n"
                       "      ItemMotionSlotGetClockScale(W, 0) + \";\");\n"
                       "print(ObjectIsValid(ItemGetMotionFromIndex(W, 0)) + \" \" +\n"
                       "      ObjectIsValid(ItemGetMotionFromIndex(W, 1)) + \" \" +\n"
                       "      ObjectIsValid(ItemGetMotionFromIndex(W, -1)) + \";\");\n"
                       "ItemSetMotion(R, 0, walk, 0, 1, 0, 1);\n"
                       "print(ItemIsMotionPlaying(R) + \";\");\n"
                       "Sources <- GroupSetMotion(Runners, \"walk\", 0);\n"
                       "AnimationSourceSetWeight(Sources, -1, 0);\n"
                       "print(AnimationSourceGetClock(Sources));"),
              "true 0.5 2;true false false;false;0");
    EXPECT_TRUE(Logged("[!] Motion 'walk' does not belong to item 'Runner': it is not played.\n"));
    const nCObject* sources = Handle("Sources");
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->GetType(), ObjectTypeAnimationSource);
    EXPECT_TRUE(sources->IsOwned());
    // The script value wraps an owned nAnimationSourceList holding one node per group member.
    const auto* list = static_cast<const nAnimationSourceList*>(sources->GetObject());
    ASSERT_EQ(list->GetCount(), 2u);
    for (const auto* node = list->GetHead(); node; node = node->next)
        EXPECT_EQ(node->value->GetWeight(), 0.0f);
}

TEST_F(EngineNativesTest, CamerasCullAndKeepTheirDepthOfFieldInTheirRegistry)
{
    // CameraCullObject answers 0 for the Walker, and the camera's own position is either outside
    // or clipped; which of the two is left open. The f-stop set through the camera is read back
    // both through the script registry key and from C++.
    EXPECT_EQ(Evaluate("local camera = ItemCastToCamera(Cam);\n"
                       "print(CameraCullObject(camera, ItemCastToObject(W)) + \" \");\n"
                       "local at = CameraCullPosition(camera, ItemGetWorldPosition(Cam));\n"
                       "print((at == VisibilityOutside || at == VisibilityClipped) + \" \");\n"
                       "CameraSetFStop(camera, 2.5);\n"
                       "print(ItemRegistryGetKey(Cam, \"PostProcess:Dof:FStop\"));"),
              "0 true 2.5");
    nMItem* camera = Find("Cam");
    // Read straight from the item's registry, with 0.0f as the default that would show the key
    // missing.
    EXPECT_EQ(camera->GetItem()->GetRegistry().GetFloat("PostProcess:Dof:FStop", 0.0f), 2.5f);
}

// Each setter's value read back through its getter; a row's script sets and then prints.
TEST_F(EngineNativesTest, SettersAreReadBackByTheirGetters)
{
    // V prints four components, so every vector shows a w of 1. In the first row, R's matrix is
    // copied onto W, so W reports the position just given to R. The bare integers in the
    // rotation-order and light-type rows are those constants' values as the script sees them.
    const std::pair<const char*, const char*> rows[] = {
        {"ItemSetPosition(R, Vector(7, 8, 9)); ItemSetMatrix(W, ItemGetMatrix(R)); "
         "print(V(ItemGetPosition(W)))",
         "(7,8,9,1)"},
        {"ItemSetRotation(W, Vector(0, 1.5, 0)); print(V(ItemGetRotation(W)))", "(0,1.5,0,1)"},
        {"ItemSetRotationOrder(W, RotationOrderXYZ); print(ItemGetRotationOrder(W))", "5"},
        {"ItemSetScale(W, Vector(2, 3, 4)); print(V(ItemGetScale(W)))", "(2,3,4,1)"},
        {"ItemSetPivot(W, Vector(1, 0, -1)); print(V(ItemGetPivot(W)))", "(1,0,-1,1)"},
        {"ItemSetTarget(W, Vector(0, 0, 5)); print(ItemHasTarget(W) + \" \" + V(ItemGetTarget(W)))",
         "true (0,0,5,1)"},
        {"ItemSetNoTarget(W); print(ItemHasTarget(W))", "false"},
        {"local L = ItemCastToLight(SceneFindItem(g_scene, \"L1\"));"
         "LightSetType(L, LightTypeSpot); LightSetDiffuseColor(L, Vector(0.5, 0.25, 1));"
         "LightSetSpecularColor(L, Vector(1, 0, 0.5)); LightSetDiffuseIntensity(L, 2);"
         "LightSetSpecularIntensity(L, 0.5); LightSetConeAngle(L, 0.75); LightSetEdgeAngle(L, 0.25);"
         "LightSetRange(L, 12); LightSetVolumeRange(L, 40);"
         "print(LightGetType(L) + V(LightGetDiffuseColor(L)) + V(LightGetSpecularColor(L)) + \" \" +"
         "      LightGetDiffuseIntensity(L) + \" \" + LightGetSpecularIntensity(L) + \" \" +"
         "      LightGetConeAngle(L) + \" \" + LightGetEdgeAngle(L) + \" \" + LightGetRange(L) + \" \" +"
         "      LightGetVolumeRange(L))",
         "3(0.5,0.25,1,1)(1,0,0.5,1) 2 0.5 0.75 0.25 12 40"},
        {"local C = ItemCastToCamera(Cam); CameraSetFov(C, 1.25); CameraSetAspectRatio(C, 1.5);"
         "print(format(\"%.4f \", CameraGetFov(C)) + CameraGetAspectRatio(C))",
         "1.2500 1.5"},
        // A point ahead of the camera goes to the screen and back at its own depth; the screen's centre
        // lies on the view axis; a point behind the camera has no place on the screen.
        {"local C = ItemCastToCamera(Cam); local on = CameraWorldToScreen(C, Vector(1, -2, 10));"
         "local back = CameraScreenToWorldPlane(C, on.x, on.y, 10);"
         "print(format(\"%.3f %.3f %.3f \", back.x, back.y, back.z) + V(CameraScreenToWorld(C, 0.5, 0.5)) +"
         "      V(CameraWorldToScreen(C, Vector(1, -2, -10))))",
         "1.000 -2.000 10.000 (0,0,1,1)(0,0,0,1)"},
    };
    // Structured bindings split each row, and the script goes into the failure message.
    for (const auto& [script, expected] : rows)
        EXPECT_EQ(Evaluate(script), expected) << script;
}

TEST_F(EngineNativesTest, DeletionsWaitForTheFlushAndGoThroughTheItemsOwnScene)
{
    // The native only queues the three lights: they stay in the list, each marked as queued, until
    // the flush.
    EXPECT_EQ(Evaluate("SceneDeleteAllLights(g_scene); print(\"queued\");"), "queued");
    EXPECT_EQ(scene->GetLights().GetCount(), 3u);
    for (const auto* node = scene->GetLights().GetHead(); node; node = node->next)
        EXPECT_TRUE(scene->IsDeletionQueued(node->value));
    scene->FlushDeletionQueue();
    EXPECT_EQ(scene->GetLights().GetCount(), 0u);

    // Both natives are asked to delete the foreign object through g_scene. Each must log the owner
    // mismatch and queue the deletion in the scene that owns the object instead.
    for (const char* native :
         {"SceneDeleteItem(g_scene, Stranger)", "SceneDeleteObject(g_scene, ItemCastToObject(Stranger))"})
    {
        SCOPED_TRACE(native);
        // The log is cleared so the check below sees only this native's line.
        log.lines.clear();
        EXPECT_EQ(Evaluate(std::string(native) + "; print(\"asked\");"), "asked");
        EXPECT_TRUE(Logged("[*] Deleting item 'Stranger' (uid=0) using the wrong owner scene '" +
                           std::string(scene->GetName().GetText()) +
                           "' (current owner is scene 'other').\n"));
        EXPECT_TRUE(other->IsDeletionQueued(stranger));
        EXPECT_FALSE(scene->IsDeletionQueued(stranger));
    }
    // Flushing the owner scene frees Stranger, and its script handle then reports itself invalid.
    other->FlushDeletionQueue();
    EXPECT_EQ(Evaluate("print(ObjectIsValid(Stranger));"), "false");
}

TEST_F(EngineNativesTest, FindNativesSearchAnInstancesGroup)
{
    // SceneFindItemChild answers with a handle that is not null yet not valid. SceneFindItem on
    // the instance searches its template's items, where Inside is the only entry.
    // ItemDerivedCastToItem gives a valid item for the instance and an invalid one for a scene. A
    // null item handle raises CObject is null.
    EXPECT_EQ(Evaluate("local child = SceneFindItemChild(Inst, W, \"x\");\n"
                       "print(ObjectIsValid(child) + \" \" + (child != null) + \" \");\n"
                       "print(ItemGetName(SceneFindItem(Inst, \"Inside\")) + \" \");\n"
                       "print(InstanceGetItemList(ItemCastToInstance(Inst)).len() + \" \");\n"
                       "print(ObjectIsValid(ItemDerivedCastToItem(ItemCastToInstance(Inst))) + \" \");\n"
                       "print(ObjectIsValid(ItemDerivedCastToItem(g_scene)) + \" \");\n"
                       "Try(@() SceneFindItemChild(g_scene, NullItem, \"x\"));"),
              "false true Inside 1 true false CObject is null");
}

// Bad input gives an error or a line, and the item stays as it was.
TEST_F(EngineNativesTest, BadValuesIndicesAndHandlesChangeNothing)
{
    // The output pieces come in order. First the UV error from Try, then the position and scale
    // left untouched by the NaN and infinite values, then the huge but finite position accepted.
    // Next, the script instances at indices 1 and -1 are missing while index 0 is the Mover with
    // speed 3. Last, writing skin slot 5 leaves the skin empty. The rotation-order-99 call is only
    // expected not to raise, since ItemGetMatrix prints nothing.
    EXPECT_EQ(Evaluate("ItemSetPosition(W, Vector(1, 2, 3));\n"
                       "Try(@() ItemSetPosition(W, UV(0, 0)));\n"
                       "ItemSetPosition(W, Vector(sqrt(-1), 0, 0));\n"
                       "ItemSetScale(W, Vector(1, 1.0 / 0.0, 1));\n"
                       "print(\" \" + V(ItemGetPosition(W)) + V(ItemGetScale(W)));\n"
                       "ItemSetPosition(R, Vector(3e38, -3e38, 3e38));\n"
                       "print(\" \" + (ItemGetWorldPosition(R).x > 1e38));\n"
                       "ItemSetRotationOrder(R, 99); ItemGetMatrix(R);\n"
                       "print(\" \" + (ItemGetScriptInstanceFromIndex(W, 1) == null) +\n"
                       "      (ItemGetScriptInstanceFromIndex(W, -1) == null) +\n"
                       "      ItemGetScriptInstanceFromIndex(W, 0).speed);\n"
                       "ObjectSkinSetItem(ItemCastToObject(W), 5, NullItem);\n"
                       "print(\" \" + ObjectSkinGetItemCount(ItemCastToObject(W)) +\n"
                       "      ObjectIsValid(ObjectSkinGetItem(ItemCastToObject(W), 0)));"),
              "Invalid instance type (1,2,3,1)(1,1,1,1) true truetrue3 0false");
    // Each refused value is logged with its four components.
    EXPECT_TRUE(
        Logged("[*] ItemSetPosition: the value (nan, 0, 0, 1) is refused; it must be a vector of finite "
               "numbers.\n"));
    EXPECT_TRUE(Logged("[*] ItemSetScale: the value (1, inf, 1, 1) is refused; it must be a vector of finite "
                       "numbers.\n"));

    // Another scene's items can be neither a group's root nor the current camera.
    EXPECT_EQ(Evaluate("GroupSetRootItem(Runners, Stranger);\n"
                       "SceneSetCurrentCamera(g_scene, ItemCastToCamera(Cam));\n"
                       "SceneSetCurrentCamera(g_other, ItemCastToCamera(Cam));\n"
                       "print(ObjectIsValid(GroupGetRootItem(Runners)) + \" \" +\n"
                       "      ItemGetName(CameraGetItem(SceneGetCurrentCamera(g_scene))) + \" \" +\n"
                       "      ObjectIsValid(SceneGetCurrentCamera(g_other)));"),
              "false Cam false");
    // Only the group-root refusal has its log line checked. The camera refusal shows instead in
    // g_other's current camera staying invalid while g_scene takes Cam.
    EXPECT_TRUE(Logged("[!] Item 'Stranger' cannot be the root of group 'Runners': they belong to different "
                       "scenes.\n"));

    // A root that goes leaves its group without a root; a motion handle dies with its item.
    EXPECT_EQ(Evaluate("GroupSetRootItem(Runners, Cam);\n"
                       "Walk <- ItemGetMotion(W, \"walk\");\n"
                       "SceneDeleteItem(g_scene, Cam); SceneDeleteItem(g_scene, W);\n"
                       "SceneFlushDeletionQueue(g_scene);\n"
                       "print(ObjectIsValid(GroupGetRootItem(Runners)) + \" \");\n"
                       "Try(@() ItemSetMotion(R, 0, Walk, 0, 1, 0, 1));"),
              "false Expected 'Motion' got 'Deleted native'");
}

TEST_F(EngineNativesTest, AGeometryHandleKeepsItsGeometry)
{
    // The geometry is created bare and handed to the Runner's object; the reference counts below
    // track who keeps it.
    auto* geometry = new nGeometry(&engine);
    nMObject* runner = static_cast<nMObject*>(Find("Runner"));
    runner->GetObject().SetGeometry(geometry);
    EXPECT_EQ(Evaluate("Shape <- ObjectGetGeometry(ItemCastToObject(R)); print(ObjectIsValid(Shape));"),
              "true");
    // With the object's reference dropped, the count of 1 is the script handle Shape keeping the
    // geometry alive.
    runner->GetObject().SetGeometry(nullptr);
    EXPECT_EQ(geometry->GetRefCount(), 1u);
    EXPECT_EQ(Evaluate("ObjectSetGeometry(ItemCastToObject(R), Shape); Shape = null; print(\"set\");"),
              "set");
    EXPECT_EQ(runner->GetObject().GetGeometry(), geometry);
    // After the object takes the geometry back and Shape is cleared, the single reference left is
    // the object's.
    EXPECT_EQ(geometry->GetRefCount(), 1u);
}

// An item's event that frees items would free them under the scene's walk: the flush waits.
TEST_F(EngineNativesTest, ItemEventsCannotFreeItemsUnderTheScenesWalk)
{
    // WalkerUpdate runs from the Mover script unit during the Walker's update. Deleting R there
    // only queues it, and the flush, update and content deletion it then calls are each refused
    // with a log line.
    EXPECT_EQ(Evaluate("function WalkerUpdate(item) {\n"
                       "    SceneDeleteItem(g_scene, R);\n"
                       "    SceneFlushDeletionQueue(g_scene);\n"
                       "    SceneUpdate(g_scene);\n"
                       "    SceneDeleteContent(g_scene);\n"
                       "}\n"
                       "print(\"hooked\");"),
              "hooked");
    // One update drives the hook through the scene's walk over its items.
    scene->Update();
    for (const char* native : {"SceneFlushDeletionQueue", "SceneUpdate", "SceneDeleteContent"})
        EXPECT_TRUE(Logged(std::string("[!] ") + native +
                           "() cannot run while the scene sends events to its items.\n"))
            << native;
    EXPECT_NE(Find("Runner"), nullptr);
    EXPECT_TRUE(scene->IsDeletionQueued(Find("Runner")));
    // With the hook removed, R is still valid, because nothing has flushed the queue yet.
    EXPECT_EQ(Evaluate("getroottable().rawdelete(\"WalkerUpdate\"); print(ObjectIsValid(R));"), "true");
    scene->Update();
    // After the next update R is gone, so its handle now reports invalid.
    EXPECT_EQ(Evaluate("print(ObjectIsValid(R));"), "false");
}
