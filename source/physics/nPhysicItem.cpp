/*
 * Keeps the engine-independent side of a physics item: shape and wheel lists, flags, the mass sum,
 * the joints that hold it, and the motion kept while its world holds motion. KeepWhileHeld
 * registers the item with its world when the first motion is kept. The world's ReleaseHeldMotion
 * later unlinks the item and calls GiveHeldMotion, which replays each entry through the virtual
 * setters. The destructor unregisters an item that still keeps motion, so the world's list holds
 * no deleted item. A removed shape's built object moves to a retired list instead of going at
 * once. Vehicle calls do nothing here.
 */
#include "physics/nPhysicItem.h"

#include "core/base/nLog.h"
#include "physics/nPhysicConstraint.h"
#include "physics/nPhysicOwner.h"
#include "physics/nPhysicWorld.h"

#include <new>

namespace
{
// A script that gives one body motion without end while its scene sets up would keep it without end.
constexpr size_t MaxHeldMotions = 256;
} // namespace

nPhysicItem::nPhysicItem(nPhysicWorld* world) : m_world(world) {}

// No joint outlives a body it holds; the implementation's destructor has freed the body already.
nPhysicItem::~nPhysicItem()
{
    // The item is registered exactly when the list went from empty to one entry, so a non-empty
    // list means the world still lists this item.
    if (!m_heldMotion.empty() && m_world)
        m_world->RemoveMotionHolder(this);
    // Each head is unlinked before ForgetItem is called, so the loop moves on without relying on
    // the joint to touch this list.
    while (nListNode<nPhysicConstraint*>* node = m_constraints.GetHead())
    {
        nPhysicConstraint* constraint = node->value;
        m_constraints.RemoveNode(node);
        constraint->ForgetItem(this);
    }
}

// Each joint takes itself out of the list as it lets go.
void nPhysicItem::LeaveConstraints()
{
    while (nListNode<nPhysicConstraint*>* node = m_constraints.GetHead())
        node->value->LoseItem(this);
}

void nPhysicItem::KeepWhileHeld(nPhysicHeldMotion::Kind kind, const nVector& value, const nVector* point)
{
    // With no world, or outside a hold, nothing is kept.
    if (!m_world || !m_world->IsHoldingMotion())
        return;
    // From the 256th kept motion on, further motion is dropped. The log line is written once per
    // item, since this file never clears the flag.
    if (m_heldMotion.size() >= MaxHeldMotions)
    {
        if (!m_heldMotionFullSaid)
            nLogHolder::Get()
                << "[*] Item '" << (m_owner ? m_owner->GetPhysicName() : "")
                << "' was given motion more than " << static_cast<uint32_t>(MaxHeldMotions)
                << " times while its scene set up: the reset after set-up clears what came after.\n";
        m_heldMotionFullSaid = true;
        return;
    }
    // Registration happens only on the first kept motion. If the world cannot list the item,
    // nothing is kept, because nothing would ever give it back.
    if (m_heldMotion.empty() && !m_world->AddMotionHolder(this))
        return;
    nPhysicHeldMotion motion;
    motion.kind = kind;
    motion.value = value;
    // Whether a point was passed is recorded so the replay can pass null again where none was
    // given.
    motion.atPoint = point != nullptr;
    if (point)
        motion.point = *point;
    m_heldMotion.push_back(motion);
}

void nPhysicItem::GiveHeldMotion()
{
    std::vector<nPhysicHeldMotion> held;
    // Swapping into a local empties m_heldMotion before the replay. Anything kept during the
    // replay starts a fresh list, and the loop never walks a vector that is growing.
    held.swap(m_heldMotion);
    for (const nPhysicHeldMotion& motion : held)
    {
        const nVector* point = motion.atPoint ? &motion.point : nullptr;
        switch (motion.kind)
        {
        case nPhysicHeldMotion::LinearVelocity:
            SetLinearVelocity(motion.value);
            break;
        case nPhysicHeldMotion::AngularVelocity:
            SetAngularVelocity(motion.value);
            break;
        case nPhysicHeldMotion::Torque:
            ApplyTorque(motion.value);
            break;
        case nPhysicHeldMotion::Impulse:
            ApplyLinearImpulse(motion.value, point);
            break;
        case nPhysicHeldMotion::Force:
            ApplyLinearForce(motion.value, point);
            break;
        }
    }
}

void nPhysicItem::SetFlag(uint32_t bits, bool on)
{
    // For example, flags 0b0101 with bits 0b0011 and on false give 0b0100.
    m_flags = on ? (m_flags | bits) : (m_flags & ~bits);
}

bool nPhysicItem::GetFlag(uint32_t bits) const
{
    return (m_flags & bits) != 0;
}

void nPhysicItem::VehicleSetForce(float, uint32_t) {}

void nPhysicItem::VehicleSetBrake(float, uint32_t) {}

void nPhysicItem::VehicleSetSteering(float, uint32_t) {}

void nPhysicItem::VehicleGetWheelMatrix(nMatrix4& out, uint32_t)
{
    out = nMatrix4();
}

nPhysicShape* nPhysicItem::AddShape()
{
    // Nothrow new yields null when memory runs out. A shape the list refuses is deleted, so null
    // covers both failures.
    nPhysicShape* shape = new (std::nothrow) nPhysicShape();
    if (shape && !m_shapes.PushBack(shape))
    {
        delete shape;
        return nullptr;
    }
    return shape;
}

nPhysicWheel* nPhysicItem::AddWheel()
{
    nPhysicWheel* wheel = new (std::nothrow) nPhysicWheel();
    if (wheel && !m_wheels.PushBack(wheel))
    {
        delete wheel;
        return nullptr;
    }
    return wheel;
}

void nPhysicItem::RetireBuiltShape(nPhysicShape* shape)
{
    // A shape that was never built has nothing to retire.
    if (shape->builtShape)
        m_retiredShapes.PushBack(shape->builtShape);
}

bool nPhysicItem::RemoveShape(nPhysicShape* shape)
{
    nListNode<nPhysicShape*>* node = m_shapes.Find(shape);
    if (!node)
        return false;
    RetireBuiltShape(shape);
    return m_shapes.RemoveNode(node);
}

void nPhysicItem::ClearShapes()
{
    nListIterator<nPhysicShape*> iterator;
    // Every shape's built object is retired before the list is cleared.
    while (nPhysicShape* shape = m_shapes.Next(iterator))
        RetireBuiltShape(shape);
    m_shapes.Clear();
}

float nPhysicItem::GetMass() const
{
    // An item with no shapes weighs 0.
    float mass = 0.0f;
    nListIterator<nPhysicShape*> iterator;
    while (const nPhysicShape* shape = m_shapes.Next(iterator))
        mass += shape->mass;
    return mass;
}
