/*
 * Runs the item commands of a command list against the attached item's transformation, one step at
 * a time. Each call gets the command and the time the step covers. Position, offset, scale,
 * rotation and alpha move toward the command's target by the share of its remaining time that the
 * step covers. An offset-position command instead adds a share of its offset in proportion to the
 * command's whole duration. A null command, or any code outside the six item commands, goes on to
 * the command-list unit.
 */
#include "engine/items/nMItem.h"

#include "animation/nACECommand.h"
#include "engine/items/nItem.h"

#include <algorithm>

namespace
{
constexpr float RadiansPerDegree = 0.017453292f;

nVector MovedToward(const nVector& from, const nVector& to, float fraction)
{
    return nVector(from.x + (to.x - from.x) * fraction, from.y + (to.y - from.y) * fraction,
                   from.z + (to.z - from.z) * fraction, 1.0f);
}
} // namespace

// Each step covers step / remaining of what is left, so the target is met exactly in the last
// step from wherever the item stood when the step began.
nString nMItem::GetCommandListOwner() const
{
    return nString("item '") + GetName() + "'";
}

bool nMItem::ExecuteCommand(nACECommand* command, float step)
{
    // The item commands are numbered 0 to 5, so this range test alone decides which calls the base
    // unit keeps.
    if (!command || command->code < ItemCommandToPosition || command->code > ItemCommandToAlpha)
        return nACEUnit::ExecuteCommand(command, step);
    // With 2 seconds remaining and a step of 0.5 the item moves a quarter of the way. A step at or
    // past the remaining time, or no time remaining at all, lands it on the target.
    const float fraction = command->remaining > 0.0f ? std::min(step / command->remaining, 1.0f) : 1.0f;
    const float* p = command->parameters;
    const nVector target(p[0], p[1], p[2], 1.0f);
    // The item is used without a check, so commands can only run once AttachItem has given the
    // managed item its item.
    nItem& item = *m_item;
    switch (command->code)
    {
    case ItemCommandToPosition:
        item.SetPosition(MovedToward(item.GetPosition(), target, fraction));
        break;
    case ItemCommandOffsetPosition:
    {
        // This uses the duration, not the time remaining. With a duration of 2 and steps of 0.5,
        // each step adds a quarter of the offset, and the whole offset is added over the duration.
        const float share = command->duration > 0.0f ? step / command->duration : 1.0f;
        const nVector& position = item.GetPosition();
        item.SetPosition(nVector(position.x + p[0] * share, position.y + p[1] * share, position.z + p[2] * share));
        break;
    }
    case ItemCommandToOffset:
    {
        nMatrix4 pivot = item.GetPivot();
        const nVector offset = MovedToward(nVector(pivot.m[3], pivot.m[7], pivot.m[11]), target, fraction);
        pivot.m[3] = offset.x;
        pivot.m[7] = offset.y;
        pivot.m[11] = offset.z;
        item.SetPivot(pivot);
        break;
    }
    case ItemCommandToScale:
        item.SetScale(MovedToward(item.GetScale(), target, fraction));
        break;
    case ItemCommandToRotation:
        // The parameters give degrees, while the item's rotation is moved in radians.
        item.SetRotation(MovedToward(item.GetRotation(), target * RadiansPerDegree, fraction));
        break;
    default:
        // Only the alpha command gets here. Its first parameter is the target, and the result is
        // kept within 0 to 1.
        item.SetAlpha(std::clamp(item.GetAlpha() + (p[0] - item.GetAlpha()) * fraction, 0.0f, 1.0f));
        break;
    }
    return true;
}
