#include "e2e/PhysicsScenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Physics as a game maker plays it: gravity changed at run time, jointed bodies rebuilt, joints
// deleted under sleeping bodies, and the lines that tell of quiet traps. Every scene steps at a
// fixed 60 frames a second, so the figures do not depend on the machine.

namespace
{
std::string Hinge(const std::string& name, int uid, const std::string& pivotA, const std::string& pivotB)
{
    return "<MConstraint=<MItem=<Id=\"" + name + "\"><UId=" + std::to_string(uid) +
           "><Active>><Constraint=<Type=\"Hinge\">" + pivotA + pivotB + ">>";
}

const char* const Helpers = R"(
function F(v) { local text = format("%.1f", v); return text == "-0.0" ? "0.0" : text; }
function Y(s, name) { return ItemGetPhysicPosition(SceneFindItem(s, name)).y; }
function Distance(s, name, x, y) {
    local p = ItemGetPhysicPosition(SceneFindItem(s, name));
    return sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) + p.z * p.z);
}
)";

KestrunRun RunScene(const std::string& scene, const std::string& script)
{
    return RunPhysicsScene(scene, std::string(Helpers) + script);
}

// The whole lines that start with the prefix ("[!] ", "[*] "), in order.
std::vector<std::string> LinesStarting(const std::string& output, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (size_t at = output.find(prefix); at != std::string::npos; at = output.find(prefix, at + 1))
        if (at == 0 || output[at - 1] == '\n')
            lines.push_back(output.substr(at, output.find('\n', at) - at));
    return lines;
}

// A ball falls from high up; a quarter of a second after the world's gravity becomes (0, -20, 0)
// it has gained 5 m/s, while a ball with a gravity of its own keeps it. A crate asleep on the ground
// is woken by the change; setting the same gravity again wakes nothing.
TEST(PhysicsPlayRun, AChangeOfGravityReachesTheBodiesInTheSimulation)
{
    const std::string scene =
        SceneOf(Body("Ground", 0, "Static", "<X=20.0><Y=1.0><Z=20.0>", 0.0f, Position(0, 0, 0)) +
                Body("Ball", 1, "Dynamic", "<X=0.5><Y=0.5><Z=0.5>", 1.0f, Position(0, 500, 0)) +
                Body("Own", 2, "Dynamic", "<X=0.5><Y=0.5><Z=0.5>", 1.0f, Position(5, 500, 0)) +
                Body("Crate", 3, "Dynamic", "<X=1.0><Y=1.0><Z=1.0>", 1.0f, Position(-5, 1, 0)));
    const KestrunRun run = RunScene(scene, R"(
class Main {
    frames = 0;
    before = 0;
    own = 0;
    function OnSetup(s) { EngineSetFixedDeltaFrame(g_engine, 1.0 / 60); }
    function OnSetupDone(s) { ItemSetGravity(SceneFindItem(s, "Own"), Vector(0, -2, 0)); }
    function OnUpdate(s) {
        local ball = SceneFindItem(s, "Ball"), crate = SceneFindItem(s, "Crate");
        ++frames;
        if (frames == 60) ItemSleep(crate);
        if (frames == 70) {
            print("crate asleep " + ItemIsSleeping(crate));
            before = ItemGetLinearVelocity(ball).y;
            own = ItemGetLinearVelocity(SceneFindItem(s, "Own")).y;
            SceneSetGravity(s, Vector(0, -20, 0));
            print("crate asleep " + ItemIsSleeping(crate));
        }
        if (frames == 85) {
            print("ball gained " + F(before - ItemGetLinearVelocity(ball).y));
            print("own gained " + F(own - ItemGetLinearVelocity(SceneFindItem(s, "Own")).y));
            ItemSleep(crate);
        }
        if (frames == 90) {
            SceneSetGravity(s, Vector(0, -20, 0));
            print("crate asleep " + ItemIsSleeping(crate));
            SceneEnd(s);
        }
    }
}
)");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output),
              (std::vector<std::string>{"crate asleep true", "crate asleep false", "ball gained 5.0", "own gained 0.5",
                                        "crate asleep true"}))
        << run.output;
}

// Two flaps turn about hinges at their left ends (x 0, y 5): one hinged to a static post, one
// pinned to the world. Both are rebuilt with a new mass on the first frame and still swing about
// their hinges a second later, their centres 1 m from them.
TEST(PhysicsPlayRun, ABodyRebuiltWithANewMassKeepsItsJoints)
{
    const std::string flap = "<X=2.0><Y=0.2><Z=0.2>";
    const std::string scene = SceneOf(Body("Post", 0, "Static", "<X=0.2><Y=0.2><Z=0.2>", 0.0f, Position(0, 5, -3)) +
                                          Body("Door", 1, "Dynamic", flap, 1.0f, Position(1, 5, 0)) +
                                          Body("Lid", 2, "Dynamic", flap, 1.0f, Position(1, 5, 6)) +
                                          Hinge("DoorHinge", 3, Pivot("PivotA", -1, 0, 0), Pivot("PivotB", 0, 0, 3)) +
                                          Hinge("LidHinge", 4, Pivot("PivotA", -1, 0, 0), Pivot("PivotB", 0, 0, 0)),
                                      "<Constraint=<Uid=3><UidA=1><UidB=0>><Constraint=<Uid=4><UidA=2>>");
    const KestrunRun run = RunScene(scene, R"(
class Main {
    frames = 0;
    function OnSetup(s) { EngineSetFixedDeltaFrame(g_engine, 1.0 / 60); }
    function OnUpdate(s) {
        if (++frames == 1) {
            foreach (name in ["Door", "Lid"]) {
                local item = SceneFindItem(s, name);
                ShapeSetMass(ItemGetShapeFromIndex(item, 0), 3.0);
                ItemUpdateInertiaTensorFromCollision(item);
            }
        }
        if (frames < 60) return;
        local p = ItemGetPhysicPosition(SceneFindItem(s, "Lid"));
        print("door " + F(Distance(s, "Door", 0, 5)) + " swung " + (Y(s, "Door") < 4.5));
        print("lid " + F(sqrt(p.x * p.x + (p.y - 5) * (p.y - 5) + (p.z - 6) * (p.z - 6))) + " swung " + (p.y < 4.5));
        SceneEnd(s);
    }
}
)");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"door 1.0 swung true", "lid 1.0 swung true"}))
        << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("[*]"), std::string::npos) << run.output;
}

// A door hangs at rest below its hinge and is put to sleep; once the hinge is deleted it falls.
TEST(PhysicsPlayRun, ASleepingBodyFallsOnceItsJointIsDeleted)
{
    const std::string scene = SceneOf(Body("Post", 0, "Static", "<X=0.2><Y=0.2><Z=0.2>", 0.0f, Position(0, 5, 0)) +
                                          Body("Door", 1, "Dynamic", "<X=0.2><Y=2.0><Z=0.2>", 1.0f, Position(0, 4, 0)) +
                                          Hinge("Hinge", 2, Pivot("PivotA", 0, 1, 0), Pivot("PivotB", 0, 0, 0)),
                                      "<Constraint=<Uid=2><UidA=1><UidB=0>>");
    const KestrunRun run = RunScene(scene, R"(
class Main {
    frames = 0;
    hung = 0;
    function OnSetup(s) { EngineSetFixedDeltaFrame(g_engine, 1.0 / 60); }
    function OnUpdate(s) {
        local door = SceneFindItem(s, "Door");
        ++frames;
        if (frames == 10) ItemSleep(door);
        if (frames == 20) {
            print("asleep " + ItemIsSleeping(door));
            hung = Y(s, "Door");
            foreach (item in SceneGetItemList(s))
                if (ItemGetName(item) == "Hinge") SceneDeleteItem(s, item);
        }
        if (frames == 50) { print("fell " + F(hung - Y(s, "Door"))); SceneEnd(s); }
    }
}
)");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"asleep true", "fell 1.2"})) << run.output;
}

// Quiet traps, each said once: a simulated body whose shapes have no mass, a physics frequency
// whose sub-steps pass the frame's cap, and a constraint body naming no item of the file. A pin to
// the world, whose "UidB" the scene writer leaves out, says nothing; a "UidB" that is no integer does.
TEST(PhysicsPlayRun, QuietTrapsAreSaidOnce)
{
    const std::string scene =
        SceneOf(Body("Box", 0, "Dynamic", "<X=1.0><Y=1.0><Z=1.0>", 1.0f, Position(0, 5, 0)) +
                    Hinge("Pin", 1, Pivot("PivotA", 0, 1, 0), Pivot("PivotB", 0, 0, 0)) +
                    Hinge("Lost", 2, Pivot("PivotA", 0, 1, 0), Pivot("PivotB", 0, 0, 0)) +
                    Hinge("Text", 3, Pivot("PivotA", 0, 1, 0), Pivot("PivotB", 0, 0, 0)),
                "<Constraint=<Uid=1><UidA=0>><Constraint=<Uid=2><UidA=0><UidB=17>>"
                "<Constraint=<Uid=3><UidA=0><UidB=\"Box\">>");
    const KestrunRun run = RunScene(scene, R"(
class Main {
    function OnSetup(s) {
        EngineSetFixedDeltaFrame(g_engine, 1.0 / 60);
        local item = ObjectGetItem(SceneAddObject(s, "Feather"));
        ShapeSetBox(ItemAddCollisionShape(item), Vector(1, 1, 1));
        ItemSetPhysicMode(item, PhysicModeDynamic);
        ItemUpdateInertiaTensorFromCollision(item);
        ItemUpdateInertiaTensorFromCollision(item);
        SceneSetPhysicFrequency(s, 720);
        SceneSetPhysicFrequency(s, 1000);
        SceneSetPhysicFrequency(s, 1000);
    }
    function OnUpdate(s) { SceneEnd(s); }
}
)");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(LinesStarting(run.output, "[*] "),
              (std::vector<std::string>{
                  "[*] Item 'Feather' is simulated, but its shapes have no mass: its body never moves. Give a "
                  "shape a mass (ShapeSetMass) before the body is built.",
                  "[*] A physics frequency of 1000 Hz takes 16.6 sub-steps a frame at 60 frames a second, more "
                  "than the 12 a frame runs: the simulation runs at 72% of real time."}))
        << run.output;
    EXPECT_EQ(LinesStarting(run.output, "[!] "),
              (std::vector<std::string>{"[!] Invalid item UID. Constraint 2, UidB 17.", "[!] Invalid UID tag."}))
        << run.output;
}
} // namespace
