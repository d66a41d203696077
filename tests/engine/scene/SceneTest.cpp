/*
 * Tests nScene's item lifecycle and frame work: UID allocation, deferred deletion and activation,
 * instances and groups, logic-rate stepping, render events and light queries, stats, physics
 * copy-back, animation and command lists, and the use-counted lifetime of scenes. Each test builds
 * items directly or from NML written through SceneFileFixture. It then drives Update, Setup or the
 * render calls and checks either the scene's lists or the lines a script prints, which it reads
 * through TakePrinted. Many checks depend on order: what DeleteItem or ActivateItem asks for takes
 * effect only at a later Update or flush.
 */
#include "animation/nMotion.h"
#include "animation/nMotionChannel.h"
#include "core/math/nCurvePoint.h"
#include "core/math/nFrustum.h"
#include "engine/items/StubPhysics.h"
#include "engine/items/nItem.h"
#include "engine/items/nLight.h"
#include "engine/items/nMCamera.h"
#include "engine/items/nMLight.h"
#include "engine/items/nMObject.h"
#include "engine/scene/SceneFileFixture.h"
#include "engine/scene/nGroup.h"
#include "engine/scene/nInstance.h"
#include "render/nFontPair.h"
#include "script/nObjectType.h"
#include "script/nObjectTypeLifetime.h"
#include "script/nScriptValue.h"
#include "script/units/nScriptUnit.h"
#include "ui/nScene2D.h"
#include "ui/nWindow.h"

#include <gtest/gtest.h>

namespace
{
// Each callback prints one line, so the printed sequence shows which events a frame sent and in
// what order; OnActivate and OnLogicUpdate also print their argument.
constexpr const char* Probe =
    "class Probe {\n"
    "  function OnActivate(item, on) { print(\"OnActivate \" + on); }\n"
    "  function OnLogicUpdate(item, step) { print(\"OnLogicUpdate \" + step); }\n"
    "  function OnUpdate(...) { print(\"OnUpdate\"); }\n"
    "  function OnRenderDone(...) { print(\"OnRenderDone\"); }\n"
    "  function OnRenderUI(...) { print(\"OnRenderUI\"); }\n"
    "}\n";

using Scene = SceneFileFixture;

std::string Template(const char* itemName)
{
    // One active object with UID 0 at x = 1, used as the instanced content in the instance tests.
    return std::string("<NML=1.0>\n<Scene=<Items=<MObject=<MItem=<Id=\"") + itemName +
           "\"><UId=0><Active>><Object=<Item=<Position=<X=1.0><Y=0.0><Z=0.0>>>>>>>\n";
}
} // namespace

TEST_F(Scene, UidsCountAndDeletionWaitsForTheFlush)
{
    nMCamera* camera = scene->NewCamera("C");
    nMObject* object = scene->NewObject("O");
    // UIDs count from 0 in creation order, whatever the kind of item.
    EXPECT_EQ(camera->GetUid(), 0);
    EXPECT_EQ(object->GetUid(), 1);
    EXPECT_EQ(scene->NewObject("P")->GetUid(), 2);
    scene->SetCurrentCamera(camera->GetItem());
    // Deleting twice only queues; until a flush the camera stays listed and stays current.
    scene->DeleteItem(camera);
    scene->DeleteItem(camera);
    EXPECT_TRUE(scene->GetCameras().Find(camera));
    EXPECT_EQ(scene->GetCurrentCamera(), camera->GetItem());
    // While the queue is kept, Update does not flush; the camera goes only at the next Update
    // after the flag is cleared, and that flush also clears the current camera.
    scene->SetDeletionQueueKept(true);
    scene->Update();
    EXPECT_EQ(scene->GetCameras().GetCount(), 1u);
    scene->SetDeletionQueueKept(false);
    scene->Update();
    EXPECT_EQ(scene->GetCameras().GetCount(), 0u);
    EXPECT_EQ(scene->GetAllItems().GetCount(), 2u);
    EXPECT_EQ(scene->GetCurrentCamera(), nullptr);

    scene->DeleteContent(false);
    // DeleteContent resets the UID counter, so the next item takes 0 again.
    EXPECT_EQ(scene->NewObject("Q")->GetUid(), 0);
}

TEST_F(Scene, ActivationIsDeferredAndAnnouncedOnlyOnChange)
{
    WriteScript(Probe);
    nMObject* object = scene->NewObject("O");
    AddScript(*object, "Probe");
    TakePrinted();
    // Activating an item that is already active announces nothing, whereas off then on announces
    // both calls at once, even though the active list changes only at Update.
    scene->ActivateItem(object, true, false);
    EXPECT_TRUE(TakePrinted().empty());
    scene->ActivateItem(object, false, false);
    scene->ActivateItem(object, true, false);
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnActivate false", "OnActivate true"}));
    scene->Update(0);
    EXPECT_TRUE(scene->GetActiveItems().Contains(object));
    // The item stays in the active list until the next Update applies the deactivation.
    scene->ActivateItem(object, false, false);
    EXPECT_TRUE(scene->GetActiveItems().Contains(object));
    scene->Update(0);
    EXPECT_FALSE(scene->GetActiveItems().Contains(object));
}

TEST_F(Scene, PathsResolveInsideInstancesOnly)
{
    WriteFile("t.nms", Template("Box"));
    scene->NewObject("obj");
    nInstance* instance = scene->NewInstance("inst", "@scripts/t.nms");
    scene->Setup();
    ASSERT_TRUE(instance->GetGroup()) << log;
    // A path with a slash resolves inside an instance's group; on a plain object the same form
    // fails and logs the sub-path it could not solve.
    nMItem* box = scene->FindItem("inst/Box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetItem()->GetParent(), instance->GetItem());
    EXPECT_EQ(scene->FindItem("obj/x"), nullptr);
    EXPECT_NE(log.find("[*] Cannot solve sub-path 'x' on item 'obj'.\n"), std::string::npos);
    EXPECT_EQ(scene->GetItemKind(nullptr), 0);
}

TEST_F(Scene, InstancesPlaceTheirGroupAndRetryUnreadableTemplates)
{
    WriteFile("t.nms", Template("Box"));
    nInstance* missing = scene->NewInstance("lost", "@scripts/none.nms");
    nInstance* placed = scene->NewInstance("placed", "@scripts/t.nms");
    // With no parenting, the template's items keep a null parent, yet the instance's placement
    // still reaches them: the box ends at world y = 10.
    placed->SetDoNotParent(true);
    placed->GetItem()->SetPosition(nVector(0.0f, 10.0f, 0.0f));
    scene->Setup();
    EXPECT_EQ(missing->GetGroup(), nullptr);
    ASSERT_TRUE(placed->GetGroup());
    nMItem* box = placed->GetGroup()->GetItems().GetHead()->value;
    EXPECT_EQ(box->GetItem()->GetParent(), nullptr);
    EXPECT_FLOAT_EQ(box->GetItem()->GetWorldMatrix().GetTranslation().y, 10.0f);

    // A failed read is retried: once the file exists, the next Setup builds the missing instance's
    // group.
    WriteFile("none.nms", Template("Late"));
    scene->Setup();
    EXPECT_TRUE(missing->GetGroup());
}

TEST_F(Scene, GroupsAddOnceReparentAndDieCleanly)
{
    nMObject* root = scene->NewObject("Root");
    nMObject* a = scene->NewObject("A");
    nMObject* b = scene->NewObject("B");
    nMObject* c = scene->NewObject("C");
    nMObject* other = scene->NewObject("Other");
    // C gets its own parent before it joins the group, so the test can show that this parent
    // survives root changes.
    c->GetItem()->SetParent(other->GetItem());
    nGroup* group = scene->NewGroup("G");
    nGroup* parent = scene->NewGroup("P");
    parent->AddGroup(group, true);
    EXPECT_TRUE(group->AddItem(a, true));
    // Adding the same item again returns false.
    EXPECT_FALSE(group->AddItem(a, true));
    group->AddItem(b, false);
    group->AddItem(c, false);
    // Only A, added with true, follows the group's root; C, added with false, keeps the parent it
    // had each time the root changes.
    group->SetRootItem(root);
    EXPECT_EQ(a->GetItem()->GetParent(), root->GetItem());
    EXPECT_EQ(c->GetItem()->GetParent(), other->GetItem());
    group->SetRootItem(b);
    EXPECT_EQ(a->GetItem()->GetParent(), b->GetItem());
    EXPECT_EQ(c->GetItem()->GetParent(), other->GetItem());

    // Deleting the group drops it from the name lookup and from its parent group and queues its
    // items; after the flush only Root and Other remain of the five.
    scene->DeleteGroup(group);
    EXPECT_EQ(scene->FindGroup("G"), nullptr);
    EXPECT_FALSE(parent->HasGroup(group));
    EXPECT_TRUE(scene->IsDeletionQueued(a));
    scene->FlushDeletionQueue();
    EXPECT_EQ(scene->GetAllItems().GetCount(), 2u);
}

// A group that holds an item twice, and one whose root it is without holding it, both let the item
// go when it leaves the scene: nothing keeps pointing at it.
TEST_F(Scene, AGoingItemLeavesEveryEntryOfAGroupAndItsRoot)
{
    nMObject* twice = scene->NewObject("Twice");
    nMObject* root = scene->NewObject("Root");
    nMObject* kept = scene->NewObject("Kept");
    nGroup* group = scene->NewGroup("G");
    group->AddItem(twice, false);
    group->AddItem(kept, false);
    // Twice is added a second time, so the group holds it in two entries.
    group->AddItem(twice, false);
    group->SetRootItem(root);
    scene->DeleteItem(twice);
    scene->DeleteItem(root);
    scene->FlushDeletionQueue();
    // Both entries of Twice are gone and the root is cleared, leaving Kept as the only item.
    ASSERT_EQ(group->GetItems().GetCount(), 1u);
    EXPECT_EQ(group->GetItems().GetHead()->value, kept);
    EXPECT_EQ(group->GetRootItem(), nullptr);
}

TEST_F(Scene, LogicStepsAtItsRateWithinTheClampedFrame)
{
    WriteScript(Probe);
    nMObject* object = scene->NewObject("O");
    AddScript(*object, "Probe");
    // At a rate of 10 each step is 0.1 s; the clock of 0.05 plus the 0.2 s frame gives 0.25, which
    // makes two steps and leaves 0.05.
    object->SetLogicRate(10.0f);
    object->SetLogicClock(0.05f);
    engine.SetFixedDeltaFrame(0.2f);
    engine.UpdateClock();
    TakePrinted();
    scene->Update(SceneUpdateScript);
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnUpdate", "OnLogicUpdate 0.1", "OnLogicUpdate 0.1"}));
    EXPECT_NEAR(object->GetLogicClock(), 0.05f, 1e-5f);

    object->SetLogicClock(0.0f);
    engine.SetFixedDeltaFrame(0.5f);
    engine.UpdateClock();
    scene->Update(SceneUpdateScript);
    EXPECT_EQ(TakePrinted().size(), 4u); // "OnUpdate" and three steps of 0.1 in 0.2 s

    // A huge rate is capped, so a 0.2 s frame yields about 200 logic steps rather than a number
    // driven by the rate.
    object->SetLogicRate(1.0e9f);
    object->SetLogicClock(0.0f);
    scene->Update(SceneUpdateScript);
    const size_t events = TakePrinted().size(); // at most 1000 steps a second, give or take rounding
    EXPECT_GE(events, 1u + 199u);
    EXPECT_LE(events, 1u + 201u);
}

// A frame walks the items for logic updates and "OnRenderDone" only while some item has them; an
// item that gains them later is heard from its next frame on.
TEST_F(Scene, ItemsThatGainLogicAndRenderDoneLaterAreHeard)
{
    // Plain has only OnUpdate, so at first no item has logic updates or OnRenderDone, and the
    // frame skips those walks.
    WriteScript(std::string(Probe) + "class Plain { function OnUpdate(...) { print(\"OnUpdate\"); } }\n");
    nMObject* object = scene->NewObject("O");
    AddScript(*object, "Plain");
    object->SetLogicRate(10.0f);
    engine.SetFixedDeltaFrame(0.1f);
    engine.UpdateClock();
    TakePrinted();
    scene->Update(SceneUpdateScript);
    scene->SendRenderDone(0);
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnUpdate"}));

    // After Probe is added, both units get OnUpdate; then 0.05 + 0.1 makes one logic step, and
    // OnRenderDone is now heard.
    AddScript(*object, "Probe");
    object->SetLogicClock(0.05f);
    TakePrinted();
    scene->Update(SceneUpdateScript);
    scene->SendRenderDone(0);
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnUpdate", "OnUpdate", "OnLogicUpdate 0.1", "OnRenderDone"}));

    // With its units removed the object hears nothing, not even OnUpdate.
    object->DeleteScriptUnits();
    scene->Update(SceneUpdateScript);
    scene->SendRenderDone(0);
    EXPECT_TRUE(TakePrinted().empty());
}

TEST_F(Scene, RenderSendsSceneEventsAndAnswersLightQueries)
{
    WriteScript(Probe);
    nScriptUnit* unit = scene->CreateScriptUnit();
    unit->SetScript("@scripts/items.nut");
    unit->SetClassName("Probe");
    nMObject* object = scene->NewObject("O");
    AddScript(*object, "Probe");
    scene->Setup();
    TakePrinted();
    // In renderless mode the scene events still reach scripts, but the renderer gets no calls at
    // all.
    scene->SetRenderFlag(SceneRenderFlagRenderless, true);
    scene->SetFog(5.0f, 0.0f, nColor(1.0f, 0.0f, 0.0f, 1.0f));
    scene->RenderSetup(SceneRenderClearViewport);
    scene->SendRenderDone(0);
    scene->RenderUI(0);
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnRenderDone", "OnRenderUI"}));
    EXPECT_TRUE(renderer.calls.empty());
    scene->SetRenderFlag(SceneRenderFlagRenderless, false);
    scene->RenderSetup(0);
    EXPECT_FALSE(renderer.IsFogEnabled());
    // This flag stops OnRenderDone from reaching scripts.
    scene->SendRenderDone(SceneRenderDisableScript);
    EXPECT_TRUE(TakePrinted().empty());

    nMLight* low = scene->NewLight("Low", LightTypePoint, 0.5f);
    nMLight* high = scene->NewLight("High", LightTypePoint, 2.0f);
    // Low, with range 0, stays usable at the origin; High, with range 1 at x = 100, cannot reach
    // it.
    low->GetLight().SetRange(0.0f);
    high->GetLight().SetRange(1.0f);
    high->GetLight().SetClipDistance(0.0f);
    high->GetItem()->SetPosition(nVector(100.0f, 0.0f, 0.0f));
    // After sorting, High, made with 2.0, heads the light list ahead of Low, made with 0.5.
    scene->SortItems();
    EXPECT_EQ(scene->GetLights().GetHead()->value, high);
    nList<nLightSource*> lights;
    nFrustum frustum;
    // With a limit of 1, GetLightsAt drops the out-of-range High and returns Low, while
    // GetNearestLights with the same limit returns High.
    scene->GetLightsAt(nVector(0.0f, 0.0f, 0.0f), frustum, lights, 1);
    ASSERT_EQ(lights.GetCount(), 1u);
    EXPECT_EQ(lights.GetHead()->value, &low->GetLight());
    scene->GetNearestLights(nVector(0.0f, 0.0f, 0.0f), lights, 1);
    ASSERT_EQ(lights.GetCount(), 1u);
    EXPECT_EQ(lights.GetHead()->value, &high->GetLight());
}

// A spot with a range is kept while its cone, out to its range, can reach the view, wherever its
// lamp stands: the view looks along +z from the origin.
TEST_F(Scene, ARangedSpotIsKeptWhenItsConeCanReachTheView)
{
    nFrustum view;
    // A view with near plane 0.1 and far plane 100; by the case comments it looks along +z from
    // the origin.
    view.SetPerspective(1.0f, 0.1f, 100.0f, nullptr, 1.0f, 1.0f);
    struct Case
    {
        const char* name;
        nVector position;
        float turn; // about y: 0 shines along +z, a half turn along -z, a quarter turn back along -x
        float cone;
        bool kept;
    };
    const float quarter = 1.5707963f;
    const Case cases[] = {
        {"behind the camera, shining into the view", nVector(0.0f, 0.0f, -1.0f), 0.0f, 0.5f, true},
        {"behind the camera, shining away", nVector(0.0f, 0.0f, -1.0f), 2.0f * quarter, 0.5f, false},
        {"beside the view, shining across it", nVector(15.0f, 0.0f, 5.0f), -quarter, 0.5f, true},
        {"beside the view, shining away", nVector(15.0f, 0.0f, 5.0f), quarter, 0.5f, false},
        {"a cone wider than a half turn reaches behind its lamp", nVector(0.0f, 0.0f, -3.0f), 2.0f * quarter,
         2.0f, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case makes its own spot and deletes it with an Update before the next case, so each
        // query sees exactly one light.
        nMLight* spot = scene->NewLight(c.name, LightTypeSpot, 0.5f);
        nLight& light = spot->GetLight();
        // A range of 12 lets the lamp at x = 15 reach the view only when its cone points toward
        // it.
        light.SetRange(12.0f);
        light.SetConeAngle(c.cone);
        light.SetEdgeAngle(0.5f);
        light.SetPosition(c.position);
        light.SetRotation(nVector(0.0f, c.turn, 0.0f));
        nList<nLightSource*> lights;
        scene->GetLightsAt(nVector(0.0f, 0.0f, 0.0f), view, lights, 8);
        EXPECT_EQ(lights.GetCount(), c.kept ? 1u : 0u);
        scene->DeleteItem(spot);
        scene->Update();
    }
}

TEST_F(Scene, StatsListTheTimersAndItems)
{
    scene->NewObject("A");
    scene->NewObject("B");
    // The deactivation applies at this Update, so the stats show 1 of 2 items active (50%).
    scene->ActivateItem(scene->FindObject("B"), false, false);
    scene->Update();
    float x = 0.0f;
    float y = 0.0f;
    scene->PrintStats(nFontPair(), x, y);
    // Nine text lines at 16 units each leave y at 144.
    ASSERT_EQ(renderer.texts.size(), 9u);
    EXPECT_EQ(y, 9 * 16.0f); // the recording renderer moves down 16 units a line
    EXPECT_EQ(renderer.texts[0].text, "Scene\n\n");
    EXPECT_EQ(renderer.texts[2].text, "  -> Item = 2 item(s), 1 active (50%)\n");
    EXPECT_EQ(renderer.texts[6].text.rfind("User interface = ", 0), 0u);
}

TEST_F(Scene, OnlySimulatedBodiesAreCopiedBackAndBodiesGetNoBlending)
{
    // The stub world's items report whatever matrix the test sets, here a lift to y = 3.
    scene->SetPhysicWorld(new StubPhysicWorld());
    nMObject* dynamic = scene->NewObject("Dynamic");
    nMObject* kinematic = scene->NewObject("Kinematic");
    nMatrix4 moved = nMatrix4::FromTranslation(0.0f, 3.0f, 0.0f);
    for (nMObject* object : {dynamic, kinematic})
        static_cast<StubPhysicItem*>(object->GetPhysicItem())->matrix = moved;
    dynamic->GetPhysicItem()->SetMode(PhysicModeDynamic);
    kinematic->GetPhysicItem()->SetMode(PhysicModeKinematic);
    // Only the dynamic body's matrix is copied to its item; the kinematic item stays at y = 0.
    scene->Update(SceneUpdatePhysic);
    EXPECT_FLOAT_EQ(dynamic->GetItem()->GetWorldMatrix().GetTranslation().y, 3.0f);
    EXPECT_FLOAT_EQ(kinematic->GetItem()->GetWorldMatrix().GetTranslation().y, 0.0f);
}

TEST_F(Scene, AnimationTakesTheFrameDeltaAndCommandListsTheClampedOne)
{
    nMObject* object = scene->NewObject("O");
    auto* slide = new nMotion("slide");
    nMotionChannel* x = slide->AddChannel(ChannelPositionX);
    x->AddKnot(new nCurvePoint(0.0f, 0.0f));
    x->AddKnot(new nCurvePoint(1.0f, 10.0f));
    ASSERT_TRUE(object->AddMotion(slide));
    ASSERT_TRUE(object->SetMotion(slide, nullptr, 0.0f, false, 1.0f));
    // The list compiles and returns 2; a list that fails returns -1, as the next test shows.
    ASSERT_EQ(scene->CompileCommandList("toposition 1,0,5,0;", object), 2);
    engine.SetFixedDeltaFrame(0.5f);
    engine.UpdateClock();

    scene->Update();
    // The motion plays 0.5 s of its second; the list moves a fifth of the way in 0.2 s.
    const nVector& position = object->GetItem()->GetPosition();
    EXPECT_FLOAT_EQ(object->GetSources().GetHead()->value->GetClock(), 0.5f);
    EXPECT_FLOAT_EQ(position.x, 5.0f);
    EXPECT_FLOAT_EQ(position.y, 1.0f);
}

// A list that does not compile names the item that was to run it, and where it went wrong.
TEST_F(Scene, ACommandListThatDoesNotCompileNamesTheItemAndThePlace)
{
    nMObject* object = scene->NewObject("Camera rig");
    // Compilation fails at the second command's "-2", and the error names the item and a character
    // position in the list.
    EXPECT_EQ(scene->CompileCommandList("toposition 1,0,5,0; toposition -2,0,0,0;", object), -1);
    EXPECT_EQ(CountLines("[!] Expected ',' in ACE list declaration."), 1u) << log;
    EXPECT_EQ(CountLines("[!] In the command list of item 'Camera rig', at character 31."), 1u) << log;
    // A list that did not compile is marked done, so nothing of it runs.
    EXPECT_TRUE(object->IsCommandListDone());
}

// A scene let go while it is in use (a script dropped its last handle inside a walk of it) lives
// until its last use ends, while its handles are dead at once; a free scene goes at once.
TEST_F(Scene, ASceneLetGoInUseLivesUntilItsLastUseEnds)
{
    auto* other = new nScene(scene->GetEngine(), scene->GetVM());
    other->NewObject("Kept");
    // Holding the scene in a script slot lets the script check that the handle dies at once.
    ASSERT_TRUE(scene->GetVM()->SetSlot("Other", nScriptValue(ObjectTypeScene, other), nullptr));
    {
        const nScene::UseScope use(*other);
        {
            // The use scope and the item walk both mark the scene in use, so DestroyWhenUnused
            // only defers the deletion: the items can still be found inside the walk.
            const nScene::ItemWalk walk(*other);
            other->DestroyWhenUnused();
            EXPECT_NE(other->FindObject("Kept"), nullptr);
        }
        // The walk has ended but the outer scope still holds a use, so the scene lives on while
        // its script handle is already invalid.
        EXPECT_TRUE(other->IsInUse());
        ASSERT_TRUE(RunScript("print(ObjectIsValid(::Other));"));
        EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"false"}));
    }
    (new nScene(scene->GetEngine(), scene->GetVM()))->DestroyWhenUnused();
}

// A scene's 2D layer is part of it: while the layer draws or runs a handler, the scene is in use,
// so a handler that lets the scene go (or the 2D scene a script made, by its last handle) frees
// nothing under the layer. Their handles are dead at once; each goes when the layer's use ends.
TEST_F(Scene, ASceneOrA2DSceneLetGoWhileA2DLayerIsInUseLivesUntilThatUseEnds)
{
    auto* owner = new nScene(scene->GetEngine(), scene->GetVM());
    owner->NewObject("Kept");
    auto* layer = new nScene2D(scene->GetEngine(), scene->GetVM());
    layer->AddItem(new nWindow(layer, nullptr, "Kept", "Kept"));
    ASSERT_TRUE(scene->GetVM()->SetSlot("Owner", nScriptValue(ObjectTypeScene, owner), nullptr));
    ASSERT_TRUE(scene->GetVM()->SetSlot("Layer", nScriptValue(ObjectTypeWindowSystem, layer), nullptr));
    {
        // A use of the owner's UI layer counts as a use of the owner, and a separate use holds the
        // 2D scene.
        const nUseCounted::Use ownerLayerUse(*owner->GetUI());
        const nUseCounted::Use layerUse(*layer);
        EXPECT_TRUE(owner->IsInUse());
        owner->DestroyWhenUnused();
        GetObjectTypeLifetime(ObjectTypeWindowSystem)->destroy(layer); // what the last owned handle does
        // Neither is freed inside the uses: the owner's object and the layer's one window are
        // still there, while both script handles are already dead.
        EXPECT_NE(owner->FindObject("Kept"), nullptr);
        EXPECT_EQ(layer->GetItemCount(), 1u);
        ASSERT_TRUE(RunScript("print(ObjectIsValid(::Owner) + \" \" + ObjectIsValid(::Layer));"));
        EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"false false"}));
    }
    // Letting the other scenes go leaves the fixture's own scene out of use.
    EXPECT_FALSE(scene->IsInUse());
}
