#include "e2e/PhysicsScenes.h"

#include <gtest/gtest.h>

#include <string>

// A car as a racing game builds it: a 1000 kg chassis 1.2 m tall on four wheels of the file's
// defaults but for their size and place, driven by script at a fixed 60 frames a second.

namespace
{
constexpr float WheelRadius = 0.35f;

// A wheel below the chassis (so that its ray does not start inside it) whose reference matrix is
// unturned (axle x), or turned half a turn about y (axle -x) when turned is set.
std::string Wheel(float x, float z, bool turned)
{
    const std::string sign = turned ? "-1.0" : "1.0";
    return "<PhysicWheel=<Radius=" + std::to_string(WheelRadius) + "><RefMatrix=<R0=<X=" + sign +
           "><Y=0.0><Z=0.0><W=0.0>><R1=<X=0.0><Y=1.0><Z=0.0><W=0.0>><R2=<X=0.0><Y=0.0><Z=" + sign +
           "><W=0.0>><R3=<X=" + std::to_string(x) + "><Y=-0.7><Z=" + std::to_string(z) +
           "><W=1.0>>><RestLength=0.3>>";
}

std::string CarScene(bool turnedWheels)
{
    std::string wheels;
    for (float z : {1.4f, -1.4f})
        for (float x : {-0.8f, 0.8f})
            wheels += Wheel(x, z, turnedWheels);
    return SceneOf(Body("Ground", 0, "Static", "<X=400.0><Y=1.0><Z=400.0>", 0.0f, Position(0, 0, 0)) +
                   PhysicObject("Car", 1, "Vehicle", Shape("Box", "<X=1.8><Y=1.2><Z=4.2>", 1000.0f),
                                Position(0, 1.95f, 0), wheels));
}

// The car settles; each wheel's axes at rest are then printed against the body's. A positive engine
// force on every wheel then drives it straight at up to 8 m/s for 10 m: the way it went is printed,
// and each wheel's turn in the sense of rolling that way, against distance over radius. Then its
// first two wheels are steered by 0.3 at 8 m/s for four seconds, and its largest tilt is printed.
const std::string DriveScript = R"nut(
function F(v) { local text = format("%.2f", v); return text == "-0.00" ? "0.00" : text; }
function Dot(a, b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
function Wrapped(a) { while (a > PI) a -= 2 * PI; while (a < -PI) a += 2 * PI; return a; }
class Main {
    frames = 0;
    car = null;
    phase = "settle";
    start = null;
    front = null;
    turns = null;
    spins = null;
    tilt = 0.0;
    cornerFrames = 0;
    function OnSetup(s) { EngineSetFixedDeltaFrame(g_engine, 1.0 / 60); }
    // The wheel's turn about its axle, from the body's up axis towards its front.
    function WheelTurn(wheel) {
        local up = ItemPhysicVehicleGetWheelMatrix(car, wheel).GetUp(), body = ItemGetMatrix(car);
        return atan2(Dot(up, body.GetFront()), Dot(up, body.GetUp()));
    }
    function Tilt() { local y = ItemGetMatrix(car).GetUp().y; return acos(y > 1 ? 1 : y) * 180 / PI; }
    function Drive(speed) {
        local force = 1500 * (speed - ItemGetSpeed(car));
        force = force > 1500 ? 1500 : force < -1500 ? -1500 : force;
        for (local i = 0; i < 4; ++i) ItemPhysicVehicleSetForce(car, i, force);
    }
    function OnUpdate(s) {
        ++frames;
        car = SceneFindItem(s, "Car");
        if (phase == "settle" && frames == 60) {
            local body = ItemGetMatrix(car);
            for (local i = 0; i < 4; ++i) {
                local wheel = ItemPhysicVehicleGetWheelMatrix(car, i), up = wheel.GetUp();
                print("wheel " + i + " axes are the body's " +
                      (Dot(up, body.GetUp()) > 0.99 && Dot(wheel.GetFront(), body.GetFront()) > 0.99) +
                      " (up " + F(up.x) + " " + F(up.y) + " " + F(up.z) + ")");
            }
            phase = "straight";
            start = ItemGetPhysicPosition(car);
            front = body.GetFront();
            turns = [WheelTurn(0), WheelTurn(1), WheelTurn(2), WheelTurn(3)];
            spins = [0.0, 0.0, 0.0, 0.0];
        } else if (phase == "straight") {
            Drive(8);
            for (local i = 0; i < 4; ++i) {
                local now = WheelTurn(i);
                spins[i] += Wrapped(now - turns[i]);
                turns[i] = now;
            }
            local p = ItemGetPhysicPosition(car);
            local moved = Vector(p.x - start.x, p.y - start.y, p.z - start.z);
            local along = Dot(moved, front);
            if (fabs(along) >= 10) {
                print("drove " + (along > 0 ? "to its front" : "to its back"));
                for (local i = 0; i < 4; ++i) {
                    local ratio = spins[i] * )nut" +
                                std::to_string(WheelRadius) + R"nut( / along;
                    print("wheel " + i + " rolled " + (fabs(ratio - 1) < 0.1) + " (" + F(ratio) + ")");
                }
                phase = "corner";
                ItemPhysicVehicleSetSteering(car, 0, 0.3);
                ItemPhysicVehicleSetSteering(car, 1, 0.3);
            }
        } else if (phase == "corner") {
            Drive(8);
            local now = Tilt();
            if (now > tilt) tilt = now;
            if (++cornerFrames == 240) {
                print("upright " + (tilt < 30) + " (largest tilt " + F(tilt) + " degrees, " + F(ItemGetSpeed(car)) + " m/s)");
                SceneEnd(s);
            }
        }
        if (frames > 3000) SceneEnd(s);
    }
}
)nut";

// Whatever way its wheels' reference matrices are turned, the car keeps the way a positive force
// drives it, its wheels' matrices take the body's axes, and each wheel turns as it rolls. It stays
// upright in the corner (with its wheels' reference unturned it rolled right over before).
TEST(VehicleRun, ACarTurnsItsWheelsAsItRollsAndStaysUprightInACorner)
{
    struct Case
    {
        bool turnedWheels;
        const char* drove;
    };
    for (const Case& c : {Case{false, "to its back"}, Case{true, "to its front"}})
    {
        SCOPED_TRACE(c.turnedWheels ? "wheels turned" : "wheels unturned");
        const KestrunRun run = RunPhysicsScene(CarScene(c.turnedWheels), DriveScript);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(HasLine(run.output, std::string("[S] drove ") + c.drove)) << run.output;
        for (int wheel = 0; wheel < 4; ++wheel)
        {
            const std::string prefix = "[S] wheel " + std::to_string(wheel);
            EXPECT_NE(run.output.find(prefix + " axes are the body's true"), std::string::npos) << run.output;
            EXPECT_NE(run.output.find(prefix + " rolled true"), std::string::npos) << run.output;
        }
        EXPECT_NE(run.output.find("[S] upright true"), std::string::npos) << run.output;
    }
}
} // namespace
