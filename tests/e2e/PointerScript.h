#pragma once

#include <cstdlib>
#include <string>

// Squirrel helpers of the runs that move the real pointer with xdotool under the virtual display,
// over a window of 320 x 240 whose 2D layers use that resolution too. A step is an xdotool command,
// the point the pointer reaches (or null) and the state the left button reads (or null).
inline const char* const PointerHelpers = R"(
function Xdo(command)
{
    return system("xdotool search --name 'GPU' " + command + " >/dev/null 2>&1");
}

function Move(point) { return ["mousemove --window %1 " + point[0] + " " + point[1], point, null]; }
function Press(down) { return [down ? "mousedown 1" : "mouseup 1", null, down]; }

// Whether the pointer reads the point (within a pixel) in the 2D layer's 320 x 240.
function PointerAt(point)
{
    local x = MousePoolFunction(DeviceAxisX) * 320 / 65536;
    local y = MousePoolFunction(DeviceAxisY) * 240 / 65536;
    return abs(x - point[0]) <= 1 && abs(y - point[1]) <= 1;
}

// Reached when the pointer reads the step's point and the left button its state.
function Reached(target)
{
    if (target[1] != null && !PointerAt(target[1])) return false;
    return target[2] == null || (MousePoolFunction(DeviceButton0) != 0) == target[2];
}
)";

// Why a pointer run cannot run here, or empty when it can.
inline std::string PointerRunUnavailable()
{
    if (!std::getenv("DISPLAY"))
        return "no display";
    if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
        return "no xdotool";
    return "";
}
