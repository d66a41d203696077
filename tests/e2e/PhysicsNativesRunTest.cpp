/*
 * Each test builds a scene script from one template, runs it with an empty scene file, and
 * compares what the script printed. The template sets up gravity, a ground slab and a box at
 * setup, and places the box at y 5 on reset. After 180 frames (three seconds at the fixed 1/60
 * step), it runs the report text. One test uses a report that prints physics queries. Another
 * appends a single bad call to the setup and expects the run to stop with that call's error.
 */
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace
{
const std::string CoreData = KESTRUN_DATA_DIR "/core";

// The scene has no items, so every body is added by the script.
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>";

// A static ground slab (top at y 0.5) and a dynamic unit cube of mass 1 dropped from y 5, stepped at
// 60 Hz; the checks run where the text of the case goes.
std::string Script(const std::string& setupCheck, const std::string& report)
{
    // setupCheck lands at the end of OnSetup and report just before SceneEnd. Either may be empty,
    // as both tests show.
    return R"(
// One decimal, without the sign of a negative zero.
function F(v) { local text = format("%.1f", v); return text == "-0.0" ? "0.0" : text; }
function Shaped(s, name, size, mass, mode) {
    local item = ObjectGetItem(SceneAddObject(s, name));
    local shape = ItemAddCollisionShape(item);
    ShapeSetBox(shape, size);
    ShapeSetMass(shape, mass);
    ItemSetPhysicMode(item, mode);
    ItemUpdateInertiaTensorFromCollision(item);
    return item;
}
class Main {
    frames = 0;
    box = null;
    function OnSetup(s) {
        EngineSetFixedDeltaFrame(g_engine, 1.0 / 60);
        SceneSetGravity(s, Vector(0, -9.81, 0));
        SceneSetPhysicFrequency(s, 60);
        print("frequency " + F(SceneGetPhysicFrequency(s)));
        SceneSetPhysicFrequency(s, 0);
        print("a zero frequency keeps " + F(SceneGetPhysicFrequency(s)));
        Shaped(s, "Ground", Vector(20, 1, 20), 0, PhysicModeStatic);
        box = Shaped(s, "Box", Vector(1, 1, 1), 1, PhysicModeDynamic);
)" + setupCheck +
           R"(
    }
    // The scene's reset puts bodies back where their items are: the box is dropped after it.
    function OnReset(s) { ItemSetPhysicPosition(box, Vector(0, 5, 0)); }
    function OnUpdate(s) {
        if (++frames < 180)
            return;
)" + report +
           R"(
        SceneEnd(s);
    }
}
)";
}

// The values follow from the setup. The slab is 1 thick at y 0, so its top is at 0.5 and the unit
// cube rests with its centre at 1.0. A ray from y 10 straight down meets the cube's top at 1.5, a
// distance of 8.5. Gravity scaled by 0.5 gives -4.905.
const char* const Report = R"(
        print("box y " + F(ItemGetPhysicPosition(box).y) + ", resting " + (ItemGetSpeed(box) < 0.05) +
              ", item y " + F(ItemGetWorldPosition(box).y));
        local hit = SceneCollisionRaytrace(s, Vector(0, 10, 0), Vector(0, -1, 0), -1, -1, 0);
        print("hit " + hit.hit + " " + ItemGetName(hit.item) + " at " + F(hit.p.y) + ", n " + F(hit.n.x) + "," +
              F(hit.n.y) + "," + F(hit.n.z) + ", d " + F(hit.d) + ", shape " + ObjectIsValid(hit.shape) + " of mass " +
              F(ShapeGetMass(hit.shape)) + ", material " + ObjectIsValid(hit.material));
        local miss = SceneCollisionRaytrace(s, Vector(50, 10, 0), Vector(0, -1, 0), -1, -1, 0);
        print("miss " + miss.len() + " " + miss.hit);
        ItemSetGravityScale(box, 0.5);
        print("gravity " + format("%.3f", ItemGetGravity(box).y));
        local joint = SceneAddPointConstraint(s, "J", box, SceneFindItem(s, "Ground"), Vector(), Vector());
        ConstraintSetPivotA(joint, Vector(1, 2, 3));
        local pivot = ConstraintGetPivotA(joint);
        print("pivot " + F(pivot.x) + "," + F(pivot.y) + "," + F(pivot.z) + "," + F(pivot.w));
        print("shapes " + ItemGetShapeFromIndex(box, -1) + " " + ItemGetShapeFromIndex(box, 1) + ", item " +
              ObjectIsValid(ShapeGetItem(ItemGetShapeFromIndex(box, 0))));
        print("constants " + CollisionTraceAll + " " + ChannelBFog);
)";

// The scene file and the script are written side by side, because the scene names "s.nut" as its
// script.
KestrunRun RunScene(const std::string& script)
{
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", SceneFile);
    directory.WriteFile("s.nut", script);
    return RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
}

// rfind with position 0 only matches at the start, so this keeps lines beginning with "[S] " and
// cuts that prefix off.
std::vector<std::string> ScriptLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("[S] ", 0) == 0)
            lines.push_back(line.substr(4));
    return lines;
}

// This is true as soon as any line starting with "[!] " contains the text anywhere in it.
bool HasErrorLineWith(const std::string& output, const std::string& text)
{
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.rfind("[!] ", 0) == 0 && line.find(text) != std::string::npos)
            return true;
    return false;
}

TEST(PhysicsNativesRun, ABoxFallsOntoTheGroundAndRaysFindIt)
{
    const KestrunRun run = RunScene(Script("", Report));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // A ray cast at x 50, outside the 20-wide slab, returns a result with one field, hit false.
    // Shape indices -1 and 1 are out of range for a box with one shape, so both print null.
    EXPECT_EQ(ScriptLines(run.output),
              (std::vector<std::string>{
                  "frequency 60.0",
                  "a zero frequency keeps 60.0",
                  "box y 1.0, resting true, item y 1.0",
                  "hit true Box at 1.5, n 0.0,1.0,0.0, d 8.5, shape true of mass 1.0, material false",
                  "miss 1 false",
                  "gravity -4.905",
                  "pivot 1.0,2.0,3.0,1.0",
                  "shapes null null, item false",
                  "constants -1 30",
              }))
        << run.output;
}

TEST(PhysicsNativesRun, BadArgumentsStopTheScriptWithTheirError)
{
    struct Case
    {
        const char* call;
        const char* error;
    };
    // Each case pairs a call with the error line it must produce: a wrong parameter count, a wrong
    // instance type, or an item that is not a suitable object.
    const Case cases[] = {
        {"ItemApplyForce(box, Vector(0, 0, 0))", "ItemApplyForce: expected 3 parameters, got 2"},
        {"ItemGetMass(s)", "Expected 'Item' got 'Scene'"},
        {"ItemSetGravity(box, UV(0, 0))", "Invalid instance type"},
        {"ItemGetGeometry(LightGetItem(SceneAddLight(s, \"Lamp\")))",
         "Item is not an object, cannot get geometry"},
        {"SceneMergeItems(s, LightGetItem(SceneAddLight(s, \"Lamp\")), box)", "Only objects can be merged."},
        {"SceneMergeItems(s, box, ObjectGetItem(SceneAddObject(s, \"Other\")))",
         "Only objects with a geometry can be merged."},
        {"ShapeSetBox(box, Vector(1, 1, 1))", "Expected 'Collision Shape' got 'Item'"},
    };
    for (const Case& c : cases)
    {
        // The 8-space indent matches the template. The print after the call shows whether the
        // script kept running. The report is empty because the error comes at setup.
        const KestrunRun run =
            RunScene(Script(std::string("        ") + c.call + "; print(\"went on\");", ""));
        // Exit code 3, with no "went on" line, shows the error stopped the script at the bad call.
        EXPECT_EQ(run.exitCode, 3) << c.call << "\n" << run.output;
        EXPECT_TRUE(HasErrorLineWith(run.output, c.error)) << c.call << "\n" << run.output;
        EXPECT_EQ(run.output.find("[S] went on"), std::string::npos) << c.call;
    }
}
} // namespace
