/*
 * Tests script units, which bind a scripted object to a class in a script file, and the event
 * handlers that call into their instances. Units are parsed from and serialized to meta tags.
 * Instantiate runs the file and sets the unit's parameters on the new instance. Missing files or
 * classes are reported through the log and the listener. A recorder script notes each event
 * method's name and argument types into a script array, which Events prints and drains, so tests
 * compare what each handler delivered. Other tests delete units mid-dispatch, suspend updates,
 * stop the machine with an error, and edit files between instantiations.
 */
#include "ScriptClassFixture.h"

#include "core/nml/nMetaTag.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "script/nScriptValue.h"
#include "script/nSquirrelObject.h"
#include "script/units/nItemEventHandler.h"
#include "script/units/nManagerScriptUnit.h"
#include "script/units/nSceneEventHandler.h"
#include "script/units/nSceneScriptUnit.h"
#include "script/units/nScriptedObject.h"

#include <algorithm>
#include <memory>

namespace
{
class TestItem : public nScriptedObject
{
public:
    explicit TestItem(nScriptVM* vm) : m_vm(vm) {}
    // Each call adds one more manager unit, owned by this item as an item, and returns what
    // AppendScriptUnit gives back.
    nScriptUnit* CreateScriptUnit() override
    {
        nScriptUnit* unit = new nManagerScriptUnit(m_vm);
        unit->SetOwner(this, ObjectTypeItem);
        return AppendScriptUnit(unit, "test");
    }

private:
    nScriptVM* m_vm;
};

class TestScene : public nScriptedObject
{
public:
    explicit TestScene(nScriptVM* vm) : m_vm(vm) {}
    nScriptUnit* CreateScriptUnit() override
    {
        // Same as TestItem, but with a scene unit owned as a scene, which the scene handler
        // drives.
        nScriptUnit* unit = new nSceneScriptUnit(m_vm);
        unit->SetOwner(this, ObjectTypeScene);
        return AppendScriptUnit(unit, "test");
    }

private:
    nScriptVM* m_vm;
};

std::unique_ptr<nMetaTag> ParameterList(const char* name, const nMetaTagValue& value)
{
    // Builds ScriptUnit > ParmList > Parm with an Id string and a Value holding the given value,
    // the shape Parse reads a parameter from.
    auto unit = std::make_unique<nMetaTag>("ScriptUnit");
    nMetaTag* entry = unit->AddChild("ParmList")->AddChild("Parm");
    entry->AddChildString("Id", name);
    nMetaTag* valueTag = entry->AddChild("Value");
    valueTag->GetValue() = value;
    return unit;
}

class ScriptUnitTest : public ScriptClassFixture
{
protected:
    // A unit of the item bound to the file and class.
    nScriptUnit* AddUnit(nScriptedObject& owner, const char* file, const char* className)
    {
        nScriptUnit* unit = owner.CreateScriptUnit();
        // Scripts are named with the @scripts/ prefix, which is also how the log quotes them.
        unit->SetScript(nString((std::string("@scripts/") + file).c_str()));
        unit->SetClassName(nString(className));
        return unit;
    }

    bool HasLine(const std::string& line) const
    {
        return std::find(log.lines.begin(), log.lines.end(), line) != log.lines.end();
    }
};

TEST_F(ScriptUnitTest, ParametersAreReadByTypeAndAppendedOnEveryParse)
{
    nScriptUnit unit(&machine);
    nMetaTagValue integer;
    integer.SetInt(2);
    const auto tag = ParameterList("speed", integer);
    ASSERT_TRUE(unit.Parse(tag.get()));
    ASSERT_EQ(unit.GetParameters().GetCount(), 1u);
    EXPECT_EQ(unit.GetParameters().GetHead()->value->GetType(), TagTypeInteger);
    // Parse appends rather than replaces: the same tag read twice leaves two parameters.
    ASSERT_TRUE(unit.Parse(tag.get()));
    EXPECT_EQ(unit.GetParameters().GetCount(), 2u);

    nMetaTagValue binary;
    binary.SetBinary("ab", 2);
    // A binary value is refused with a log line while Parse still succeeds, and the count stays at
    // 2.
    EXPECT_TRUE(unit.Parse(ParameterList("speed", binary).get()));
    EXPECT_EQ(unit.GetParameters().GetCount(), 2u);
    EXPECT_TRUE(HasLine("[*] parameter 'speed' type is invalid.\n"));

    nMetaTag foo("Foo");
    // Only a root tag named ScriptUnit is accepted; any other root fails the whole parse.
    EXPECT_FALSE(unit.Parse(&foo));
    EXPECT_TRUE(HasLine("[!] Could not parse script unit. Root tag id is incorrect (Foo).\n"));
}

TEST_F(ScriptUnitTest, SerializeWritesOnlyWhatTheUnitHolds)
{
    nScriptUnit unit(&machine);
    // A unit with nothing in it serializes to null.
    EXPECT_EQ(unit.Serialize(), nullptr);
    nMetaTagValue text;
    text.SetString("fast");
    unit.Parse(ParameterList("mode", text).get());
    std::unique_ptr<nMetaTag> written(unit.Serialize());
    ASSERT_NE(written, nullptr);
    // A unit with neither script nor class writes only its parameters, and a fresh unit parses
    // them back.
    EXPECT_EQ(written->GetTag("Script"), nullptr);
    EXPECT_EQ(written->GetTag("Class"), nullptr);
    nScriptUnit reread(&machine);
    ASSERT_TRUE(reread.Parse(written.get()));
    nString value;
    reread.GetParameters().GetHead()->value->GetString(value);
    EXPECT_TRUE(value == "fast");
}

TEST_F(ScriptUnitTest, ScriptedObjectParseReplacesItsUnits)
{
    TestItem item(&machine);
    item.CreateScriptUnit();
    item.CreateScriptUnit();
    EXPECT_NE(std::unique_ptr<nMetaTag>(item.Serialize()), nullptr);
    nMetaTag tag("ScriptedObject");
    tag.AddChild("ScriptUnit")->AddChildString("Script", "@scripts/a.nut");
    tag.AddChild("Other");
    // Parse drops the two existing units and keeps only the one in its tag. An unknown child is
    // logged and skipped rather than failing the parse.
    ASSERT_TRUE(item.Parse(&tag));
    EXPECT_EQ(item.GetScriptUnits().GetCount(), 1u);
    EXPECT_TRUE(HasLine("[*] Unknown tag 'Other' in <ScriptedObject>.\n"));
    item.DeleteScriptUnits();
    EXPECT_EQ(item.Serialize(), nullptr);
}

TEST_F(ScriptUnitTest, InstantiationSetsParametersAndReportsBadClasses)
{
    // The file declares a class Spin with a speed slot and a plain function A, so one file serves
    // both a good class and a name that is not a class.
    WriteScript("spin.nut", "class Spin { speed = 0.0; function Get() { return speed; } }\nfunction A() { return 5; }\n");
    TestItem item(&machine);
    nScriptUnit* unit = AddUnit(item, "spin.nut", "Spin");
    nVariant speed("speed", 0.0f);
    speed.SetFloat(2.5f);
    unit->AddParameter(speed);
    unit->AddParameter(nVariant("missing", 1));
    // Parameters are written into the new instance's slots: speed becomes 2.5, while a parameter
    // the class lacks does not fail Instantiate.
    ASSERT_TRUE(unit->Instantiate());
    nScriptValue read;
    ASSERT_TRUE(machine.GetSlot("speed", read, unit->GetInstance()));
    float number = 0.0f;
    read.GetValue().GetFloat(number);
    EXPECT_EQ(number, 2.5f);

    nScriptUnit* missing = AddUnit(item, "none.nut", "Spin");
    // A file that does not exist fails Instantiate without anything reaching the listener.
    EXPECT_FALSE(missing->Instantiate());
    EXPECT_TRUE(listener.errors.empty());

    nScriptUnit* function = AddUnit(item, "spin.nut", "A");
    // Naming a function instead of a class fails through the call. The failure is reported and
    // leaves the machine in its host-error state.
    EXPECT_FALSE(function->Instantiate());
    EXPECT_EQ(listener.errors, std::vector<std::string>{"Function call to 'A' failed."});
    EXPECT_EQ(machine.GetState(), ScriptVMHostError);
}

// The unit stays without an instance, and says why once; a machine that refuses calls because a
// script error stopped it is not a missing class.
TEST_F(ScriptUnitTest, AClassTheFileDoesNotDeclareIsReportedOncePerUnit)
{
    WriteScript("other.nut", "class Other { }\n");
    TestItem item(&machine);
    TestScene scene(&machine);
    nScriptUnit* itemUnit = AddUnit(item, "other.nut", "Missing");
    nScriptUnit* sceneUnit = AddUnit(scene, "other.nut", "Missing");
    nScriptUnit* present = AddUnit(item, "other.nut", "Other");
    // Across three rounds, the missing class is logged once for each of the two units, and the
    // declared class keeps instantiating.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        EXPECT_FALSE(itemUnit->Instantiate());
        EXPECT_FALSE(sceneUnit->Instantiate());
        EXPECT_TRUE(present->Instantiate());
    }
    const std::string line = "[*] Script class 'Missing' not found in '@scripts/other.nut'.\n";
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), line), 2);
    EXPECT_TRUE(listener.errors.empty());

    // Changing the class name lets the unit report again, this time for the new name.
    itemUnit->SetClassName(nString("Gone"));
    EXPECT_FALSE(itemUnit->Instantiate());
    EXPECT_TRUE(HasLine("[*] Script class 'Gone' not found in '@scripts/other.nut'.\n"));

    // Once RaiseError has stopped the machine, neither a present class nor an absent one adds a
    // log line.
    machine.RaiseError("stopped");
    const size_t lines = log.lines.size();
    nScriptUnit* refused = AddUnit(item, "other.nut", "Other");
    EXPECT_FALSE(refused->Instantiate());
    nScriptUnit* stillMissing = AddUnit(item, "other.nut", "Elsewhere");
    EXPECT_FALSE(stillMissing->Instantiate());
    EXPECT_EQ(log.lines.size(), lines);
}

TEST_F(ScriptUnitTest, ReinstantiationRunsTheFileAgain)
{
    // The script counts its runs in a root slot it creates on the first run, so printing 2 after
    // two Instantiate calls shows each one ran the file.
    WriteScript("count.nut", "if (!(\"runs\" in getroottable())) ::runs <- 0; ::runs++; class C { }\n");
    TestItem item(&machine);
    nScriptUnit* unit = AddUnit(item, "count.nut", "C");
    ASSERT_TRUE(unit->Instantiate());
    ASSERT_TRUE(unit->Instantiate());
    Run("print(runs);");
    EXPECT_EQ(ScriptLines().back(), "[S] 2\n");
}

// Note starts each record with the method name, the owner's script type and HandleType's number
// for it. A table adds its count, the length of p and the type of n[2]; a CObject adds its handle
// type; anything else adds its value.
const char* const RecorderScript = R"(
if (!("events" in getroottable())) ::events <- [];
function Note(name, owner, ...) {
    local text = name + ":" + typeof owner + ":" + HandleType(owner);
    foreach (value in vargv) {
        if (typeof value == "table") text += ":count=" + value.count + "," + value.p.len() + "," + typeof value.n[2];
        else if (typeof value == "CObject") text += ":CObject" + HandleType(value);
        else text += ":" + value;
    }
    events.append(text);
}
class Recorder {
    tag = "";
    function OnSetup(o) { Note("OnSetup" + tag, o); }
    function OnSetupDone(o) { Note("OnSetupDone", o); }
    function OnPreSetup(o) { Note("OnPreSetup", o); }
    function OnReset(o) { Note("OnReset", o); }
    function OnActivate(o, b) { Note("OnActivate", o, b); }
    function OnPhysicStep(o, b) { Note("OnPhysicStep", o, b); }
    function OnPhysicSleepStep(o) { Note("OnPhysicSleepStep", o); }
    function OnItemEnter(o, i) { Note("OnItemEnter", o, i); }
    function OnItemExit(o, i) { Note("OnItemExit", o, i); }
    function OnEnterTrigger(o, t) { Note("OnEnterTrigger", o, t); }
    function OnTrigger(o, t) { Note("OnTrigger", o, t); }
    function OnExitTrigger(o, t) { Note("OnExitTrigger", o, t); }
    function OnUpdate(o) { Note("OnUpdate", o); return false; }
    function OnLogicUpdate(o, s) { Note("OnLogicUpdate", o, s); }
    function OnDelete(o) { Note("OnDelete", o); }
    function OnRenderDone(o) { Note("OnRenderDone", o); }
    function OnRenderUI(o) { Note("OnRenderUI", o); }
    function OnCollisionEx(o, i, c, b) { Note("OnCollisionEx", o, i, c, b); }
    function OnCollision(o, i) { Note("OnCollision", o, i); }
}
)";

// Reads the handle type of the object at stack index 2, the first argument after this. On failure
// it raises an error instead of pushing; otherwise it pushes one integer and returns 1 for one
// result.
SQInteger HandleType(HSQUIRRELVM vm)
{
    int32_t type = -1;
    if (!GetCObjectType(vm, 2, type))
        return SQ_ERROR;
    sq_pushinteger(vm, type);
    return 1;
}

class ScriptEventTest : public ScriptUnitTest
{
protected:
    void SetUp() override
    {
        ScriptUnitTest::SetUp();
        WriteScript("recorder.nut", RecorderScript);
        // The mask ".x" takes this plus one instance argument.
        static const nNativeEntry native{"HandleType", HandleType, ".x"};
        RegisterNative(machine.GetHandle(), native);
    }

    std::vector<std::string> Events()
    {
        // Clears the log first so ScriptLines holds only the dump's output. The dump also empties
        // events, so each call returns just what happened since the previous one.
        log.lines.clear();
        Run("foreach (e in events) print(e); events.clear();", "dump.nut");
        std::vector<std::string> events;
        for (const std::string& line : ScriptLines())
            events.push_back(line.substr(4, line.size() - 5));
        return events;
    }
};

TEST_F(ScriptEventTest, EveryItemEventReachesItsMethodWithItsArguments)
{
    TestItem item(&machine);
    AddUnit(item, "recorder.nut", "Recorder");
    AddUnit(item, "recorder.nut", "Recorder");
    int other = 0;
    nItemEventHandler& handler = nItemEventHandler::Get();
    handler.OnSetup(&item);
    handler.OnSetup(&item);
    // Every record for this item carries 24, the number HandleType returns for its handle.
    EXPECT_EQ(Events(), (std::vector<std::string>{"OnSetup:CObject:24", "OnSetup:CObject:24"}));

    nScriptObject* contacts = machine.NewTable();
    // MakeContacts gives the table a count of 3 and three Vectors in p and n, which Note prints as
    // count=3,3,Vector.
    Run("function MakeContacts(t) { t.count <- 3; t.p <- [Vector(), Vector(), Vector()]; t.n <- [Vector(), Vector(), Vector()]; }");
    ASSERT_TRUE(machine.BeginCall("MakeContacts", nullptr, nullptr));
    machine.PushArgument(nScriptValue(contacts, false));
    ASSERT_TRUE(machine.EndCall(nullptr));

    // After the tail unit is instantiated again, each remaining event is expected from both units.
    item.GetScriptUnits().GetTail()->value->Instantiate();
    handler.OnSetupDone(&item);
    handler.OnReset(&item);
    handler.OnActivate(&item, true);
    handler.OnPhysicStep(&item, true);
    handler.OnPhysicSleepStep(&item);
    handler.OnItemEnter(&item, &other);
    handler.OnItemExit(&item, &other);
    handler.OnEnterTrigger(&item, &other);
    handler.OnTrigger(&item, &other);
    handler.OnExitTrigger(&item, &other);
    handler.OnUpdate(&item);
    handler.OnLogicUpdate(&item, 0.5f);
    handler.OnDelete(&item);
    handler.OnRenderDone(&item);
    handler.OnCollisionEx(&item, &other, nullptr, contacts);
    handler.OnCollision(&item, &other, nullptr);

    // The table is deleted only once the handlers that pass it on have run.
    delete contacts;
    const std::vector<std::string> once = {
        "OnSetupDone:CObject:24",   "OnReset:CObject:24",        "OnActivate:CObject:24:true",
        "OnPhysicStep:CObject:24:true", "OnPhysicSleepStep:CObject:24", "OnItemEnter:CObject:24:CObject24",
        "OnItemExit:CObject:24:CObject24", "OnEnterTrigger:CObject:24:CObject24", "OnTrigger:CObject:24:CObject24",
        "OnExitTrigger:CObject:24:CObject24", "OnUpdate:CObject:24",   "OnLogicUpdate:CObject:24:0.5",
        "OnDelete:CObject:24",      "OnRenderDone:CObject:24",
        "OnCollisionEx:CObject:24:CObject24:count=3,3,Vector:true", "OnCollision:CObject:24:CObject24"};
    // Each event is expected twice in a row, once per unit, so a handler serves every unit before
    // the next event is sent.
    std::vector<std::string> twice;
    for (const std::string& event : once)
    {
        twice.push_back(event);
        twice.push_back(event);
    }
    EXPECT_EQ(Events(), twice);
    EXPECT_TRUE(listener.runtimeErrors.empty());
}
} // namespace

namespace
{
TEST_F(ScriptEventTest, SuspendedSceneUnitsCountTheFrameStepDown)
{
    // frames never changes; OnUpdate only appends, so updates.len() counts the calls that got
    // through.
    WriteScript("scene.nut", "class S { frames = 0; function OnUpdate(o) { ::updates.append(frames); } }\n::updates <- [];\n");
    TestScene scene(&machine);
    nSceneScriptUnit* unit = static_cast<nSceneScriptUnit*>(AddUnit(scene, "scene.nut", "S"));
    nSceneEventHandler& handler = nSceneEventHandler::Get();
    handler.OnPreSetup(&scene);
    handler.OnSetup(&scene);
    // With 5000 suspended and steps of 166, the check before each of the 32 updates still sees
    // none. Thirty-one steps make 5146 and still deliver nothing; only after the 32nd does one
    // update arrive.
    unit->SuspendUpdate(5000);
    for (int frame = 1; frame <= 32; ++frame)
    {
        Run("print(updates.len());", "count.nut");
        EXPECT_EQ(ScriptLines().back(), "[S] 0\n") << frame;
        handler.OnUpdate(&scene, 166);
    }
    Run("print(updates.len());", "count.nut");
    EXPECT_EQ(ScriptLines().back(), "[S] 1\n");
    // A suspension of 1 with steps of 0 never counts down, so two more updates add nothing.
    unit->SuspendUpdate(1);
    handler.OnUpdate(&scene, 0);
    handler.OnUpdate(&scene, 0);
    Run("print(updates.len());", "count.nut");
    EXPECT_EQ(ScriptLines().back(), "[S] 1\n");
}

TEST_F(ScriptEventTest, AScriptErrorStopsEveryLaterEvent)
{
    // The first unit's OnReset throws, and the error stops the machine. Neither the second unit
    // nor the second OnReset runs, so calls stays at 1.
    WriteScript("bad.nut", "::calls <- 0; class B { function OnReset(o) { ++::calls; throw \"stop\"; } }\n");
    TestItem item(&machine);
    AddUnit(item, "bad.nut", "B");
    AddUnit(item, "bad.nut", "B");
    nItemEventHandler::Get().OnSetup(&item);
    nItemEventHandler::Get().OnReset(&item);
    nItemEventHandler::Get().OnReset(&item);
    nScriptValue calls;
    ASSERT_TRUE(machine.GetSlot("calls", calls, nullptr));
    int32_t count = 0;
    calls.GetValue().GetInt(count);
    EXPECT_EQ(count, 1);
}

// Deletes the units, or the whole item, of the item whose event is running.
nScriptedObject* victim = nullptr;
// Chooses what DropUnits deletes; the test sets it each round.
bool deleteOwner = false;

// Runs inside a script method while the victim's event dispatch is still going on, and returns no
// value.
SQInteger DropUnits(HSQUIRRELVM)
{
    if (deleteOwner)
        delete victim;
    else
        victim->DeleteScriptUnits();
    return 0;
}

TEST_F(ScriptEventTest, UnitsDeletedDuringAnEventDoNotBreakTheDispatch)
{
    WriteScript("drop.nut", "::seen <- 0; class D { function OnReset(o) { ++::seen; DropUnits(); } function OnUpdate(o) { DropUnits(); } }\n");
    static const nNativeEntry native{"DropUnits", DropUnits, "."};
    RegisterNative(machine.GetHandle(), native);
    for (bool owner : {false, true})
    {
        deleteOwner = owner;
        TestItem* item = new TestItem(&machine);
        victim = item;
        AddUnit(*item, "drop.nut", "D");
        AddUnit(*item, "drop.nut", "D");
        nItemEventHandler::Get().OnSetup(item);
        // Both units' OnReset calls DropUnits, and the first call deletes every unit or the owner
        // itself. In the first round the item survives with no units and the test deletes it; in
        // the second round DropUnits already did.
        nItemEventHandler::Get().OnReset(item);
        if (!owner)
        {
            EXPECT_TRUE(item->GetScriptUnits().IsEmpty());
            delete item;
        }
    }
    // No runtime error may reach the listener in either round.
    EXPECT_TRUE(listener.runtimeErrors.empty());
}
} // namespace

namespace
{
TEST_F(ScriptEventTest, EverySceneEventReachesItsMethodWithTheSceneFirst)
{
    TestScene scene(&machine);
    AddUnit(scene, "recorder.nut", "Recorder");
    AddUnit(scene, "recorder.nut", "Recorder");
    nSceneEventHandler& handler = nSceneEventHandler::Get();
    // This OnPreSetup comes before OnSetup and records nothing. Every later event records 9,
    // HandleType's number for this scene.
    handler.OnPreSetup(&scene);
    handler.OnSetup(&scene);
    handler.OnPreSetup(&scene);
    handler.OnSetupDone(&scene);
    handler.OnReset(&scene);
    handler.OnRenderDone(&scene);
    handler.OnRenderUI(&scene);
    handler.OnPhysicStep(&scene, true);
    handler.OnUpdate(&scene, 166);
    handler.OnDelete(&scene);
    const std::vector<std::string> once = {"OnSetup:CObject:9",     "OnPreSetup:CObject:9",   "OnSetupDone:CObject:9",
                                           "OnReset:CObject:9",     "OnRenderDone:CObject:9", "OnRenderUI:CObject:9",
                                           "OnPhysicStep:CObject:9:true", "OnUpdate:CObject:9", "OnDelete:CObject:9"};
    std::vector<std::string> twice;
    for (const std::string& event : once)
    {
        twice.push_back(event);
        twice.push_back(event);
    }
    EXPECT_EQ(Events(), twice);
}

// What the handle class's constructor does to a handle that already holds a record.
SQInteger Empty(HSQUIRRELVM vm)
{
    // Returns no result on success; otherwise it raises an error.
    return ResetCObject(vm, 2, nullptr, ObjectTypeUndefined) ? 0 : SQ_ERROR;
}

// Events reuse the owner handles that no script kept, so each case checks that a script never
// sees that: a kept handle goes on naming its own owner, a weakly referenced one still dies with
// its call, and one emptied as its constructor does is whole again in the next call.
TEST_F(ScriptEventTest, OwnerHandlesStayNewToTheScripts)
{
    static const nNativeEntry native{"Empty", Empty, ".x"};
    RegisterNative(machine.GetHandle(), native);
    WriteScript("keeper.nut", R"(
::kept <- [];
::weak <- null;
::calls <- 0;
class Keeper {
    function OnUpdate(o) {
        ++::calls;
        if (calls == 1) kept.append(o);
        if (calls == 3) ::weak = o.weakref();
        if (calls == 5) print("weak gone " + (weak == null));
        if (calls == 6) Empty(o);
        if (calls == 8) print("whole again " + HandleType(o));
    }
}
)");
    TestScene scene(&machine);
    TestItem item(&machine);
    AddUnit(scene, "keeper.nut", "Keeper");
    AddUnit(item, "keeper.nut", "Keeper");
    nSceneEventHandler::Get().OnSetup(&scene);
    nItemEventHandler::Get().OnSetup(&item);
    // Each frame updates the scene, then the item, so odd calls are the scene's and even calls the
    // item's. Call 1 keeps the scene handle, 3 takes a weak reference to it, and 5 finds that
    // reference gone. Call 6 empties the item's handle, and 8, the item's next update, sees type
    // 24 again. The kept handle still reads 9 afterwards.
    for (int frame = 0; frame < 4; ++frame)
    {
        nSceneEventHandler::Get().OnUpdate(&scene, 1);
        nItemEventHandler::Get().OnUpdate(&item);
    }
    Run("print(\"kept \" + HandleType(kept[0]));");
    EXPECT_TRUE(listener.runtimeErrors.empty());
    EXPECT_EQ(ScriptLines(),
              (std::vector<std::string>{"[S] weak gone true\n", "[S] whole again 24\n", "[S] kept 9\n"}));
}

// The file is compiled once per text: an edit is compiled again, and a text that failed is tried
// again rather than remembered (meanwhile the class of the last good text goes on serving).
TEST_F(ScriptEventTest, AnEditedUnitFileIsCompiledAgain)
{
    TestItem item(&machine);
    nScriptUnit* unit = AddUnit(item, "edited.nut", "C");
    // Good text, broken text twice, then good text again. Each broken text fails to compile, so
    // two compile errors are counted, and the earlier class keeps printing one until the last edit
    // brings two.
    for (const char* text : {"class C { function OnUpdate(o) { print(\"one\"); } }", "class C {", "class C {",
                             "class C { function OnUpdate(o) { print(\"two\"); } }"})
    {
        WriteScript("edited.nut", text);
        unit->Instantiate();
        nItemEventHandler::Get().OnUpdate(&item);
    }
    EXPECT_EQ(ScriptLines(), (std::vector<std::string>{"[S] one\n", "[S] one\n", "[S] one\n", "[S] two\n"}));
    EXPECT_EQ(listener.compileErrors.size(), 2u);
}

TEST_F(ScriptEventTest, TheOwnerKnowsWhichMethodsItsUnitsCache)
{
    WriteScript("plain.nut", "class Plain { function OnUpdate(o) {} }\n");
    TestItem item(&machine);
    nScriptUnit* recorder = AddUnit(item, "recorder.nut", "Recorder");
    nScriptUnit* plain = AddUnit(item, "plain.nut", "Plain");
    // Before OnSetup no unit has an instance, so nothing is cached.
    EXPECT_FALSE(item.HasCachedMethod(ItemMethodUpdate));
    nItemEventHandler::Get().OnSetup(&item);
    // After OnSetup, the methods of both instances are cached; only Recorder has OnRenderDone, and
    // both have OnUpdate.
    EXPECT_TRUE(item.HasCachedMethod(ItemMethodRenderDone));
    recorder->ReleaseInstance();
    EXPECT_FALSE(item.HasCachedMethod(ItemMethodRenderDone));
    EXPECT_TRUE(item.HasCachedMethod(ItemMethodUpdate)) << "the other unit still has it";
    plain->ReleaseInstance();
    EXPECT_FALSE(item.HasCachedMethod(ItemMethodUpdate));
    recorder->Instantiate();
    item.DeleteScriptUnits();
    // Instantiating the recorder again brings RenderDone back, and deleting the units clears it
    // once more.
    EXPECT_FALSE(item.HasCachedMethod(ItemMethodRenderDone));
}
} // namespace
