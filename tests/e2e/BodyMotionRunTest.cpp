#include "e2e/PhysicsScenes.h"

#include <gtest/gtest.h>

#include <string>

// Motion a script gives a body: to a body that rested until it fell asleep, and to bodies while the
// scene sets up. Every scene steps at a fixed 60 frames a second, so the figures do not depend on
// the machine.

namespace
{
const char* const Helpers = R"nut(
function F(v) { local text = format("%.2f", v); return text == "-0.00" ? "0.00" : text; }
// The turn about y of a matrix's front axis.
function Yaw(matrix) { local front = matrix.GetFront(); return atan2(front.x, front.z); }
// An angle step taken the short way round.
function Wrapped(a) { while (a > PI) a -= 2 * PI; while (a < -PI) a += 2 * PI; return a; }
)nut";

std::string Ball(const std::string& name, int uid, float x, float y)
{
    return PhysicObject(name, uid, "Dynamic", Shape("Sphere", "<X=0.5><Y=0.5><Z=0.5>", 1.0f),
                        Position(x, y, 0));
}

std::string Ground()
{
    return Body("Ground", 0, "Static", "<X=80.0><Y=1.0><Z=80.0>", 0.0f, Position(0, 0, 0));
}

// Balls rest on the ground for ten seconds and fall asleep; then each is given one kind of motion.
// A second later each has moved or turned as told, or (for a zero velocity) still sleeps; a ball
// moved or turned by its transform stays there, its item with it, and is awake.
TEST(BodyMotionRun, MotionGivenToASleepingBodyWakesIt)
{
    struct Row
    {
        const char* name;
        const char* action; // the script's call on "item", which was at "p" when it fell asleep
        const char* check;  // what must hold a second later
    };
    const Row rows[] = {
        {"Velocity", "ItemSetLinearVelocity(item, Vector(0, 0, 3))", "moved >= 1.5"},
        {"Spin", "ItemSetAngularVelocity(item, Vector(0, 3, 0))", "turned >= 1"},
        {"Torque", "ItemApplyTorque(item, Vector(0, 30, 0))", "turned >= 1"},
        {"Position", "ItemSetPhysicPosition(item, Vector(p.x + 2, p.y, p.z))", "placed && !asleep"},
        {"Reset", "ItemPhysicResetTransformation(item, Vector(p.x + 2, p.y, p.z), Vector(0, 0, 0))",
         "placed && !asleep"},
        {"Rotation", "ItemSetPhysicRotation(item, Vector(0, 1, 0))", "aimed && !asleep"},
        {"Impulse", "ItemApplyLinearImpulse(item, Vector(0, 0, 3))", "moved >= 1.5"},
        {"Force", "ItemApplyLinearForce(item, Vector(0, 0, 180))", "moved >= 1.5"},
        {"Zero", "ItemSetLinearVelocity(item, Vector(0, 0, 0))", "asleep && moved < 0.01"},
    };
    std::string items = Ground();
    std::string actions;
    std::string checks;
    int uid = 1;
    for (const Row& row : rows)
    {
        items += Ball(row.name, uid, -40.0f + 8.0f * uid, 1.0f);
        ++uid;
        actions += std::string("        if (name == \"") + row.name + "\") " + row.action + ";\n";
        checks += std::string("        if (name == \"") + row.name + "\") return " + row.check + ";\n";
    }
    const KestrunRun run = RunPhysicsScene(SceneOf(items), std::string(Helpers) + R"nut(
class Main {
    frames = 0;
    balls = null;
    function OnSetup(s) {
        EngineSetFixedDeltaFrame(g_engine, 1.0 / 60);
        balls = [];
        foreach (item in SceneGetItemList(s))
            if (ItemGetPhysicMode(item) == PhysicModeDynamic) balls.append({ item = item, name = ItemGetName(item) });
    }
    function Act(name, item, p) {
)nut" + actions + R"nut(    }
    function Holds(name, moved, turned, placed, aimed, asleep) {
)nut" + checks + R"nut(        return false;
    }
    function OnUpdate(s) {
        ++frames;
        if (frames == 600) {
            foreach (ball in balls) {
                ball.slept <- ItemIsSleeping(ball.item);
                ball.start <- ItemGetPhysicPosition(ball.item);
                ball.yaw <- Yaw(ItemGetMatrix(ball.item));
                ball.turned <- 0.0;
                Act(ball.name, ball.item, ball.start);
            }
        }
        if (frames <= 600) return;
        foreach (ball in balls) {
            local yaw = Yaw(ItemGetMatrix(ball.item));
            ball.turned += Wrapped(yaw - ball.yaw);
            ball.yaw = yaw;
        }
        if (frames < 660) return;
        foreach (ball in balls) {
            local item = ball.item, p = ItemGetPhysicPosition(item), q = ItemGetWorldPosition(item);
            local moved = sqrt((p.x - ball.start.x) * (p.x - ball.start.x) + (p.z - ball.start.z) * (p.z - ball.start.z));
            local placed = fabs(p.x - ball.start.x - 2) < 0.05 && fabs(q.x - p.x) < 0.01;
            local aimed = fabs(ItemGetPhysicRotation(item).y - 1) < 0.05 && fabs(Yaw(ItemGetMatrix(item)) - 1) < 0.05;
            local asleep = ItemIsSleeping(item);
            print(ball.name + " slept " + ball.slept + ", holds " + Holds(ball.name, moved, fabs(ball.turned), placed, aimed, asleep));
            print("  moved " + F(moved) + " turned " + F(ball.turned) + " physic x " + F(p.x - ball.start.x) +
                  " item x " + F(q.x - ball.start.x) + " asleep " + asleep);
        }
        SceneEnd(s);
    }
}
)nut");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const Row& row : rows)
        EXPECT_TRUE(HasLine(run.output, std::string("[S] ") + row.name + " slept true, holds true"))
            << row.name << "\n"
            << run.output;
}

// A velocity given while the scene sets up reaches the first update: given in the scene's OnSetup
// to a ball of the file (not built yet) and to a ball the script makes there, and in OnSetupDone,
// where it reads back as given. Over the first 9 frames each ball rises; without the velocity it
// would fall 0.12 m.
TEST(BodyMotionRun, AVelocityGivenDuringSetUpReachesTheFirstUpdate)
{
    const std::string scene = SceneOf(Ground() + Ball("Setup", 1, 0, 10) + Ball("Done", 2, 5, 10));
    const KestrunRun run = RunPhysicsScene(scene, std::string(Helpers) + R"nut(
class Main {
    frames = 0;
    start = {};
    function OnSetup(s) {
        EngineSetFixedDeltaFrame(g_engine, 1.0 / 60);
        local made = ObjectGetItem(SceneAddObject(s, "Made"));
        local shape = ItemAddCollisionShape(made);
        ShapeSetBox(shape, Vector(0.5, 0.5, 0.5));
        ShapeSetMass(shape, 1);
        ItemSetPhysicMode(made, PhysicModeDynamic);
        ItemSetPosition(made, Vector(-5, 10, 0));
        ItemUpdateInertiaTensorFromCollision(made);
        ItemSetLinearVelocity(made, Vector(0, 5, 0));
        ItemSetLinearVelocity(SceneFindItem(s, "Setup"), Vector(0, 5, 0));
    }
    function OnSetupDone(s) {
        local done = SceneFindItem(s, "Done");
        ItemSetLinearVelocity(done, Vector(0, 5, 0));
        print("Done reads " + F(ItemGetLinearVelocity(done).y));
    }
    function OnUpdate(s) {
        ++frames;
        foreach (name in ["Setup", "Made", "Done"]) {
            local y = ItemGetPhysicPosition(SceneFindItem(s, name)).y;
            if (frames == 1) start[name] <- y;
            if (frames == 10) print(name + " rose " + (y - start[name] >= 0.3) + " (" + F(y - start[name]) + ")");
        }
        if (frames == 10) SceneEnd(s);
    }
}
)nut");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(HasLine(run.output, "[S] Done reads 5.00")) << run.output;
    for (const char* name : {"Setup", "Made", "Done"})
        EXPECT_NE(run.output.find(std::string("[S] ") + name + " rose true"), std::string::npos)
            << name << "\n"
            << run.output;
    EXPECT_EQ(run.output.find("[*]"), std::string::npos) << run.output;
}
} // namespace
