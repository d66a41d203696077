#pragma once

#include "e2e/KestrunProcess.h"

#include <string>

// Scenes of physics bodies written as a game maker's scene file holds them, with the scene unit
// "Main" of s.nut.

inline const std::string PhysicsCoreData = KESTRUN_DATA_DIR "/core";

inline std::string Position(float x, float y, float z)
{
    return "<Position=<X=" + std::to_string(x) + "><Y=" + std::to_string(y) + "><Z=" + std::to_string(z) +
           ">>";
}

// One collision shape: its type ("Box", "Sphere"), its dimensions and its mass.
inline std::string Shape(const std::string& type, const std::string& dimensions, float mass)
{
    return "<PhysicShape=<Type=\"" + type + "\"><Dimensions=" + dimensions +
           "><Mass=" + std::to_string(mass) + ">>";
}

// A managed object whose physics item has the shapes (and the "PhysicWheel" tags) given.
inline std::string PhysicObject(const std::string& name, int uid, const std::string& mode,
                                const std::string& shapes, const std::string& position,
                                const std::string& wheels = "")
{
    return "<MObject=<MItem=<Id=\"" + name + "\"><UId=" + std::to_string(uid) +
           "><Active><PhysicItem=<Mode=\"" + mode + "\"><Shapes=" + shapes + ">" +
           (wheels.empty() ? "" : "<Wheels=" + wheels + ">") + ">><Object=<Item=" + position + ">>>";
}

// A managed object with one box shape of the given size and mass.
inline std::string Body(const std::string& name, int uid, const std::string& mode, const std::string& size,
                        float mass, const std::string& position)
{
    return PhysicObject(name, uid, mode, Shape("Box", size, mass), position);
}

// A matrix that only moves, as a constraint's pivot or a wheel's reference matrix.
inline std::string Pivot(const char* name, float x, float y, float z)
{
    return std::string("<") + name +
           "=<R0=<X=1.0><Y=0.0><Z=0.0><W=0.0>><R1=<X=0.0><Y=1.0><Z=0.0><W=0.0>><R2=<X=0.0><Y=0.0><Z=1.0><W=0."
           "0>>"
           "<R3=<X=" +
           std::to_string(x) + "><Y=" + std::to_string(y) + "><Z=" + std::to_string(z) + "><W=1.0>>>";
}

inline std::string SceneOf(const std::string& items, const std::string& constraints = "")
{
    return "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items=" + items +
           "><Constraints=" + constraints + ">>\n";
}

// Runs the scene headless with the script as s.nut.
inline KestrunRun RunPhysicsScene(const std::string& scene, const std::string& script)
{
    return RunKestrunWithFiles({{"s.nms", scene}, {"s.nut", script}},
                               {"s.nms", "-r", "none", "-m", "none", "-CC", PhysicsCoreData});
}
