#pragma once

#include "e2e/KestrunProcess.h"
#include "e2e_frame/FrameGrab.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// Squirrel helpers of the runs that move the real pointer with xdotool under the virtual display,
// over a window whose 2D layers use the window's own resolution (g_width x g_height). A step is
// an xdotool command, the point the pointer reaches (or null), the state the left button reads
// (or null) and a function to run instead of a command (or null).
inline const char* const PointerHelpers = R"(
function Xdo(command)
{
    return system("xdotool search --name 'GPU' " + command + " >/dev/null 2>&1");
}

function Move(point) { return ["mousemove --window %1 " + point[0] + " " + point[1], point, null, null]; }
function Press(down) { return [down ? "mousedown 1" : "mouseup 1", null, down, null]; }
function Do(action) { return [null, null, null, action]; }

// Whether the pointer reads the point (within a pixel) in the 2D layer.
function PointerAt(point)
{
    local x = MousePoolFunction(DeviceAxisX) * g_width / 65536;
    local y = MousePoolFunction(DeviceAxisY) * g_height / 65536;
    return abs(x - point[0]) <= 1 && abs(y - point[1]) <= 1;
}

// The demo's window skin, which RunPointerScene puts beside the scene: a title band 20 pixels
// high with white text on a dark blue interior.
function UseDemoSkin(ui)
{
    UISetSkin(ui, "skin_top.tga", "skin_left.tga", "skin_right.tga", "skin_bottom.tga", "skin_top_left.tga",
        "skin_top_right.tga", "skin_bottom_left.tga", "skin_bottom_right.tga", 0xFF302418, 0xFFFFFFFF, 4, 20, 15,
        "Default");
}

// The middle of a widget's last drawn rectangle, in the 2D layer.
function Centre(widget)
{
    local at = WidgetGetScreenPosition(CastToWidget(widget));
    local rect = WidgetGetRect(widget);
    return [(at.x + (rect.ex - rect.sx) / 2).tointeger(), (at.y + (rect.ey - rect.sy) / 2).tointeger()];
}

// Reached when the pointer reads the step's point and the left button its state.
function Reached(target)
{
    if (target[1] != null && !PointerAt(target[1])) return false;
    return target[2] == null || (MousePoolFunction(DeviceButton0) != 0) == target[2];
}

// Walks the pointer through its steps, one call a frame after the 2D layer has read the mouse (so
// pooling here takes nothing from it): each step waits until the mouse reads what the step did,
// then lets the layer see it for a few frames. Answers "walking", "done" or "failed".
class PointerWalk
{
  gap = 4;
  steps = null;
  step = -1;
  settled = 0;

  constructor(list) { steps = list; }

  function Advance()
  {
    if (step >= 0 && !Reached(steps[step])) return "walking";
    if (++settled < gap) return "walking";
    settled = 0;
    if (++step == steps.len()) return "done";
    if (steps[step][0] == null) { steps[step][3](); return "walking"; }
    return Xdo(steps[step][0]) == 0 ? "walking" : "failed";
  }
}

// A scene class that walks the pointer: it reads the mouse every frame and, from the third frame
// on (the 2D layer has drawn by then), makes its walk with MakeWalk() and advances it; the scene
// ends when the walk is done (after Done()), fails, or takes frameLimit frames.
class PointerScene
{
  frameLimit = 3000;
  frames = 0;
  walk = null;

  function OnUpdate(s) {
    MouseUpdate();
  }

  function OnRenderUI(s) {
    if (++frames == frameLimit) { print("out of time at step " + walk.step); SceneEnd(s); return; }
    if (frames < 3) return;
    if (walk == null) walk = MakeWalk();
    local state = walk.Advance();
    if (state == "failed") { print("xdotool failed"); SceneEnd(s); }
    if (state == "done") { Done(); SceneEnd(s); }
  }

  function Done() {}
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

// Writes a scene whose script is the helpers above followed by the text (class S), beside the
// demo's window skin, and runs it on the GPU renderer in a window of that size.
inline KestrunRun RunPointerScene(const TemporaryDirectory& directory, const std::string& script,
                                  int width = 320, int height = 240)
{
    directory.WriteFile("s.nut", PointerHelpers + script);
    directory.WriteFile("engine.cfg", "<NML=1.0>\n<Width=" + std::to_string(width) +
                                          "><Height=" + std::to_string(height) + ">\n");
    directory.WriteFile("s.nms", "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">><Items>>\n");
    for (const auto& skin : std::filesystem::directory_iterator(KESTRUN_DEMO_DIR))
        if (skin.path().filename().string().starts_with("skin_"))
            std::filesystem::copy_file(skin.path(), directory.Path() / skin.path().filename());
    KestrunProcess process(directory.Path(), {"s.nms", "-r", "egl2", "-m", "none", "-CC", FrameGrab::CoreData,
                                              "-C", "engine.cfg"});
    return process.WaitAtMost(120.0);
}
