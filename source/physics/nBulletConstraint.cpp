/*
 * Links one or two physics items through a Bullet point-to-point joint or hinge. The setters store
 * an item or pivot and then call Setup, which always frees the current joint and makes a new one
 * from the current bodies. A point joint instead takes a new pivot in place. Pivots are moved into
 * body space, where the origin is the item's centre of mass. Free takes the joint out of the world
 * and wakes both bodies. After an item's body is rebuilt, Remake decides whether the joint can be
 * made again.
 */
#include "physics/nBulletConstraint.h"

#include "core/base/nLog.h"
#include "physics/nBulletConvert.h"
#include "physics/nBulletPhysicItem.h"
#include "physics/nBulletWorld.h"
#include "physics/nPhysicOwner.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace
{
// A pivot in the body's space: the body origin is the item's centre of mass.
btVector3 BodyPivot(const nMatrix4& pivot, const nPhysicItem* item)
{
    // Example: a pivot at (2,0,0) on an item whose centre of mass is (1,0,0) becomes (1,0,0) on
    // the body, matching BuildCompound, which places shapes relative to the centre of mass.
    nVector translation = pivot.GetTranslation();
    if (item)
        translation -= item->GetCenterOfMass();
    const btVector3 point = ToBullet(translation);
    return std::isfinite(point.length2()) ? point : btVector3(0, 0, 0);
}

// A hinge turns about the pivot's z axis, given in the item's space as the body's own. A pivot
// read with no usable axis (zero, infinite or not a number) turns about z, and one with no usable
// point joins at the body's origin: nothing that is not a number reaches the bodies.
btVector3 HingeAxis(const nMatrix4& pivot)
{
    const btVector3 axis = ToBullet(pivot.GetColumn(2, false));
    return !std::isfinite(axis.length2()) || axis.fuzzyZero() ? btVector3(0, 0, 1) : axis.normalized();
}

btRigidBody* BodyOf(const nPhysicItem* item)
{
    return item ? static_cast<const nBulletPhysicItem*>(item)->GetRigidBody() : nullptr;
}

const char* NameOf(const nPhysicItem* item)
{
    const nPhysicOwner* owner = item ? item->GetOwner() : nullptr;
    return owner ? owner->GetPhysicName() : "";
}
} // namespace

nBulletConstraint::nBulletConstraint(nBulletWorld* world) : nPhysicConstraint(world) {}

nBulletConstraint::~nBulletConstraint()
{
    Free();
}

void nBulletConstraint::SetItemA(nPhysicItem* item)
{
    Relink(m_itemA, item);
    Setup();
}

void nBulletConstraint::SetItemB(nPhysicItem* item)
{
    Relink(m_itemB, item);
    Setup();
}

const char* nBulletConstraint::GetName() const
{
    return m_owner ? m_owner->GetPhysicName() : "";
}

void nBulletConstraint::Remake(const nBulletPhysicItem& rebuilt)
{
    // The item on the other side from the rebuilt one; it is null for a joint pinned to the world.
    const nPhysicItem* other = m_itemA == &rebuilt ? m_itemB : m_itemA;
    // The rebuilt item is checked first; the other item counts only when it exists and has no
    // body.
    const nPhysicItem* bodiless = !rebuilt.GetRigidBody() ? &rebuilt : (other && !BodyOf(other) ? other : nullptr);
    // A null other item is a pin to the world and is set up again, unless m_itemLost marks it as
    // deleted.
    if (!bodiless && !(other == nullptr && m_itemLost))
    {
        Setup();
        return;
    }
    nLog& log = nLogHolder::Get();
    log << "[*] Constraint '" << GetName() << "' is not made again on the rebuilt body of '" << NameOf(&rebuilt)
        << "': ";
    if (bodiless)
        log << "item '" << NameOf(bodiless) << "' has no physics body.\n";
    else
        log << "its other item was deleted.\n";
}

void nBulletConstraint::SetPivotA(const nMatrix4& pivot)
{
    m_pivotA = pivot;
    if (m_joint && m_type == PhysicConstraintPoint)
        static_cast<btPoint2PointConstraint*>(m_joint)->setPivotA(BodyPivot(m_pivotA, m_itemA));
    else if (m_joint)
        Setup(); // a hinge's frame holds its axis too
}

void nBulletConstraint::SetPivotB(const nMatrix4& pivot)
{
    m_pivotB = pivot;
    if (m_joint && m_type == PhysicConstraintPoint)
        static_cast<btPoint2PointConstraint*>(m_joint)->setPivotB(BodyPivot(m_pivotB, m_itemB));
    else if (m_joint)
        Setup();
}

bool nBulletConstraint::Setup()
{
    Free();
    btRigidBody* bodyA = BodyOf(m_itemA);
    btRigidBody* bodyB = BodyOf(m_itemB);
    // With neither body there is nothing to join; the old joint is already freed.
    if (!bodyA && !bodyB)
        return false;
    const btVector3 pivotA = BodyPivot(m_pivotA, m_itemA);
    // A joint is made only when item A has a body; if only B has one, no joint is made and true is
    // still returned.
    if (m_type == PhysicConstraintPoint && bodyA)
    {
        if (bodyB)
            m_joint = new btPoint2PointConstraint(*bodyA, *bodyB, pivotA, BodyPivot(m_pivotB, m_itemB));
        else
            m_joint = new btPoint2PointConstraint(*bodyA, pivotA);
    }
    else if (m_type == PhysicConstraintHinge && bodyA)
    {
        if (bodyB)
            m_joint = new btHingeConstraint(*bodyA, *bodyB, pivotA, BodyPivot(m_pivotB, m_itemB),
                                            HingeAxis(m_pivotA), HingeAxis(m_pivotB));
        else
            m_joint = new btHingeConstraint(*bodyA, pivotA, HingeAxis(m_pivotA));
    }
    // Only a joint actually made is put into the world.
    if (m_joint)
        m_world->InsertConstraint(this);
    return true;
}

void nBulletConstraint::Free()
{
    if (!m_joint)
        return;
    m_world->RemoveConstraint(this);
    // Both bodies are woken, so bodies that were asleep while held start moving again.
    m_joint->getRigidBodyA().activate();
    m_joint->getRigidBodyB().activate();
    delete m_joint;
    m_joint = nullptr;
}
