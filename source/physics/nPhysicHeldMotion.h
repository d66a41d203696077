#pragma once

#include "core/math/nVector.h"

#include <cstdint>

// One motion a script gave a body while its world held motion, to be given again when the hold
// ends: a velocity to set, or a torque, an impulse or a force (at a point when atPoint) to apply.
struct nPhysicHeldMotion
{
    enum Kind : uint8_t
    {
        LinearVelocity,
        AngularVelocity,
        Torque,
        Impulse,
        Force,
    };

    Kind kind = LinearVelocity;
    bool atPoint = false;
    nVector value;
    nVector point;
};
