/*
 * Tests trigger zones through scripted handlers. The fixture writes a script whose Probe class
 * prints the name of each trigger event, attaches Probe to a trigger and to a ball flagged as
 * detectable, then moves the ball and runs one evaluation at a time. Each test compares the
 * printed event names. The tests cover containment in a scaled and moved box, the enter, stay and
 * leave sequences, the detection and enable flags, deletion through the scene's queue versus
 * direct destruction, scene teardown, and reading back a serialized trigger.
 */
#include "engine/items/SceneFixture.h"
#include "engine/items/nMObject.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "engine/items/nTrigger.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr const char* EventScript =
    "class Probe {\n"
    "  function OnTrigger(item, trigger) { print(\"OnTrigger\"); }\n"
    "  function OnEnterTrigger(item, trigger) { print(\"OnEnterTrigger\"); }\n"
    "  function OnExitTrigger(item, trigger) { print(\"OnExitTrigger\"); }\n"
    "  function OnItemEnter(trigger, item) { print(\"OnItemEnter\"); }\n"
    "  function OnItemExit(trigger, item) { print(\"OnItemExit\"); }\n"
    "}\n"
    "class Second {\n"
    "  function OnItemExit(trigger, item) { print(\"OnItemExit second\"); }\n"
    "}\n";

class Trigger : public SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        WriteScript(EventScript);
        trigger = scene->NewTrigger("Zone");
        item = scene->NewObject("Ball");
        AddScript(*trigger, "Probe");
        AddScript(*item, "Probe");
        item->SetFlag(MItemFlagTriggerDetected, true);
        // Discards anything printed during setup, so every test starts with an empty list of
        // printed lines.
        TakePrinted();
    }

    void MoveTo(float x)
    {
        // Only the ball's item position changes and only this trigger is evaluated, so each call
        // is exactly one evaluation step for one trigger.
        item->GetItem()->SetPosition(nVector(x, 0, 0));
        trigger->Evaluate();
    }

    nTrigger* trigger = nullptr;
    nMObject* item = nullptr;
};
} // namespace

TEST_F(Trigger, ScaledBoxContainsPointsStrictlyInside)
{
    // With scale 2 the box reaches from -1 to 1 on each axis, and a point lying on a face, such as
    // x = 1 or y = -1, counts as outside.
    trigger->GetTriggerItem().SetScale(nVector(2, 2, 2));
    EXPECT_TRUE(trigger->IsPointInside(nVector(0.99f, 0, 0)));
    EXPECT_FALSE(trigger->IsPointInside(nVector(1, 0, 0)));
    EXPECT_FALSE(trigger->IsPointInside(nVector(0, -1, 0)));
    trigger->GetTriggerItem().SetPosition(nVector(10, 0, 0));
    // Moved to x = 10, the box spans 9 to 11 along x, so (10.5, 0.5, -0.5) is inside.
    EXPECT_TRUE(trigger->IsPointInside(nVector(10.5f, 0.5f, -0.5f)));
}

TEST_F(Trigger, EnterStayAndLeaveSendTheirEvents)
{
    MoveTo(0.0f);
    // Entering sends three events in this order: the per-step event, then the enter events.
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnTrigger", "OnEnterTrigger", "OnItemEnter"}));
    MoveTo(0.2f);
    // Staying inside sends only the per-step event, with no second enter.
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnTrigger"}));
    MoveTo(3.0f);
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnExitTrigger", "OnItemExit"}));
    EXPECT_FALSE(trigger->HasItem(item));
}

TEST_F(Trigger, UndetectableOrInactiveItemsNeverEnter)
{
    item->SetFlag(MItemFlagTriggerDetected, false);
    MoveTo(0.0f);
    item->SetFlag(MItemFlagTriggerDetected, true);
    item->SetEnabledField(false);
    trigger->Evaluate();
    // Neither the cleared detection flag nor the disabled item lets the ball in, so not even the
    // per-step event is printed.
    EXPECT_TRUE(TakePrinted().empty());
}

TEST_F(Trigger, DisabledTriggerKeepsItsEntries)
{
    MoveTo(0.0f);
    TakePrinted();
    // A disabled trigger stops evaluating, so leaving the box sends nothing and the entry stays.
    trigger->SetEnabledField(false);
    MoveTo(5.0f);
    EXPECT_TRUE(TakePrinted().empty());
    EXPECT_TRUE(trigger->HasItem(item));
}

TEST_F(Trigger, ItemDeletedInsideGetsItsExitEvents)
{
    MoveTo(0.0f);
    TakePrinted();
    EXPECT_TRUE(scene->DeleteItem(item));
    // A second delete of an item already queued for deletion still reports true.
    EXPECT_TRUE(scene->DeleteItem(item));
    trigger->Evaluate();
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnTrigger"})) << "still there until the flush";
    scene->FlushDeletionQueue();
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnExitTrigger", "OnItemExit"}));
    EXPECT_TRUE(trigger->GetEntries().IsEmpty());
    // Only the trigger is left in the scene once the ball is flushed.
    EXPECT_EQ(scene->GetAllItems().GetCount(), 1u);
}

// The exits of a deleted item go in the order of the scene's triggers, whichever it entered first.
TEST_F(Trigger, AnItemDeletedInsideTwoTriggersLeavesThemInTheScenesOrder)
{
    nTrigger* second = scene->NewTrigger("Second");
    AddScript(*second, "Second");
    // This evaluation puts the ball into the second trigger before MoveTo puts it into the first,
    // so the expected exits show scene order rather than entry order.
    second->Evaluate();
    MoveTo(0.0f);
    TakePrinted();
    scene->DeleteItem(item);
    scene->FlushDeletionQueue();
    EXPECT_EQ(TakePrinted(), (std::vector<std::string>{"OnExitTrigger", "OnItemExit", "OnExitTrigger",
                                                        "OnItemExit second"}));
    EXPECT_TRUE(second->GetEntries().IsEmpty());
}

TEST_F(Trigger, ItemDestroyedOtherwiseLeavesNoEntryBehind)
{
    MoveTo(0.0f);
    TakePrinted();
    // Destroying the object directly drops its entries at once and sends no exit events.
    delete item;
    EXPECT_TRUE(trigger->GetEntries().IsEmpty());
    trigger->Evaluate();
    EXPECT_TRUE(TakePrinted().empty());
}

TEST_F(Trigger, SceneDestructionDropsEntriesSilently)
{
    MoveTo(0.0f);
    TakePrinted();
    // The scene is released with the ball still inside; a fresh scene then takes its place, so the
    // scene member points at a live scene again.
    scene->Release();
    scene = new nScene(nullptr, &machine);
    scene->AddRef();
    EXPECT_TRUE(TakePrinted().empty());
}

TEST_F(Trigger, BlockReadsBackItsTransformation)
{
    trigger->GetTriggerItem().SetScale(nVector(4, 1, 2));
    nMetaFile file;
    std::unique_ptr<nMetaTag> tag(trigger->SerializeTag(file));
    nTrigger* copy = scene->NewTrigger("Copy");
    ASSERT_TRUE(copy->ParseTag(file, *tag));
    EXPECT_FLOAT_EQ(copy->GetTriggerItem().GetScale().x, 4.0f);
    // The copy takes the name stored in the tag, replacing "Copy", and carries the original's
    // single script unit.
    EXPECT_EQ(copy->GetName(), "Zone");
    EXPECT_EQ(copy->GetScriptUnits().GetCount(), 1u);
}
