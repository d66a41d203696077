/*
 * Passes motion, damping, gravity, collision filtering and sleep requests from the item to its
 * Bullet rigid body, and drops any non-finite input. Most setters first store the value in the
 * item's own fields, or hand it to KeepWhileHeld, and only then push it to the body if one exists.
 * Impulse, force and torque reach the body only in Dynamic mode; velocities reach it in any mode
 * and wake it only when they are non-zero. Readers return zero vectors when there is no body. Mask
 * changes go through ApplyCollisionFilter, which also clears the body's cached overlapping pairs.
 */
#include "physics/nBulletPhysicItem.h"

#include "physics/nBulletConvert.h"
#include "physics/nBulletMotionState.h"
#include "physics/nBulletWorld.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>

namespace
{
// Impulses no longer than this skip the point form, which divides by the length, and go through
// the centre of mass.
constexpr float kPointImpulseThreshold = 0.0001f;

bool IsFinite(const nVector& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A damping that is not a number would spread into every velocity: it counts as undamped.
btScalar SimulationDamping(float kept)
{
    // The stored value is the fraction of velocity kept, while Bullet takes the fraction removed:
    // a stored 0.9 becomes 0.1 in Bullet, and 1.0 becomes 0.
    return std::isfinite(kept) ? btScalar(1.0f - kept) : btScalar(0);
}
} // namespace

void nBulletPhysicItem::ApplyCollisionFilter(int32_t group, int32_t mask)
{
    btBroadphaseProxy* proxy = m_body ? m_body->getBroadphaseHandle() : nullptr;
    btDiscreteDynamicsWorld* world = GetBulletWorld()->GetDynamicsWorld();
    if (!proxy || !world)
        return;
    // Only the low 16 bits of each value reach the proxy. A closed filter zeroes both, so the body
    // overlaps nothing.
    proxy->m_collisionFilterGroup = m_filterClosed ? 0 : (group & 0xFFFF);
    proxy->m_collisionFilterMask = m_filterClosed ? 0 : (mask & 0xFFFF);
    // Drops the body's pairs that were made under the old filter, so they are found again under
    // the new one.
    world->getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, world->getDispatcher());
}

void nBulletPhysicItem::SetSelfMask(int32_t selfMask)
{
    // The proxy's current mask is used, not m_mask, so a body switched off by SetSimulated(false)
    // keeps a zero mask and stays out of collisions. SetSimulated(true) later applies both stored
    // values.
    m_selfMask = selfMask;
    if (m_body && m_body->getBroadphaseHandle())
        ApplyCollisionFilter(selfMask, m_body->getBroadphaseHandle()->m_collisionFilterMask);
}

void nBulletPhysicItem::SetMask(int32_t mask)
{
    m_mask = mask;
    if (m_body && m_body->getBroadphaseHandle())
        ApplyCollisionFilter(m_body->getBroadphaseHandle()->m_collisionFilterGroup, mask);
}

void nBulletPhysicItem::SetLinearFactor(const nVector& factor)
{
    // The factor is stored even when it is not finite, but only a finite one reaches the body.
    m_linearFactor = factor;
    if (m_body && IsFinite(factor))
        m_body->setLinearFactor(ToBullet(factor));
}

void nBulletPhysicItem::SetAngularFactor(const nVector& factor)
{
    m_angularFactor = factor;
    if (m_body && IsFinite(factor))
        m_body->setAngularFactor(ToBullet(factor));
}

void nBulletPhysicItem::SetLinearDamping(float damping)
{
    m_linearDamping = damping;
    if (m_body)
        m_body->setDamping(SimulationDamping(m_linearDamping), SimulationDamping(m_angularDamping));
}

void nBulletPhysicItem::SetAngularDamping(float damping)
{
    m_angularDamping = damping;
    if (m_body)
        m_body->setDamping(SimulationDamping(m_linearDamping), SimulationDamping(m_angularDamping));
}

void nBulletPhysicItem::SetGravity(const nVector& gravity)
{
    // A non-finite gravity is dropped whole: it is not stored and does not mark the item as having
    // its own gravity.
    if (!IsFinite(gravity))
        return;
    // nBulletWorld::SetGravity checks this flag and skips this body when the world's gravity
    // changes.
    m_hasOwnGravity = true;
    m_ownGravity = gravity;
    if (m_body)
        m_body->setGravity(ToBullet(gravity));
}

nVector nBulletPhysicItem::GetGravity() const
{
    // Reads the body's gravity, so it is zero without a body even when the item's own gravity is
    // stored.
    return m_body ? FromBullet(m_body->getGravity()) : nVector(0.0f, 0.0f, 0.0f);
}

// Motion given to a body wakes it, as ItemWake does: a body asleep is not simulated, so what it was
// given would read back and never move it. A zero velocity or torque gives no motion.
void nBulletPhysicItem::WakeFor(const nVector& motion)
{
    if (motion.x != 0.0f || motion.y != 0.0f || motion.z != 0.0f)
        m_body->activate();
}

void nBulletPhysicItem::ApplyLinearImpulse(const nVector& impulse, const nVector* point)
{
    if (!IsFinite(impulse) || (point && !IsFinite(*point)))
        return;
    // Called before the body and mode checks, so it runs even with no body and outside Dynamic
    // mode.
    KeepWhileHeld(nPhysicHeldMotion::Impulse, impulse, point);
    if (!m_body || m_simulatedMode != PhysicModeDynamic)
        return;
    m_body->activate();
    const btVector3 j = ToBullet(impulse);
    const btScalar length = j.length();
    if (point && length > kPointImpulseThreshold)
    {
        // With n the unit direction, denominator is the inverse effective mass at r along n, so
        // the point's velocity along n changes by exactly the impulse's length. Example: with r =
        // 0, denominator = invMass, and j / invMass equals the central form j * mass.
        const btVector3 n = j / length;
        const btVector3 r = ToBullet(*point) - m_body->getCenterOfMassPosition();
        const btScalar denominator =
            m_body->getInvMass() + n.dot((m_body->getInvInertiaTensorWorld() * r.cross(n)).cross(r));
        if (denominator > 0 && std::isfinite(float(denominator)))
        {
            m_body->applyImpulse(j / denominator, r);
            return;
        }
    }
    // The impulse is read as a change of velocity: for mass 2 and j = (0,3,0), Bullet gets
    // (0,6,0), and the velocity rises by (0,3,0).
    m_body->applyCentralImpulse(j * m_body->getMass());
}

void nBulletPhysicItem::ApplyLinearForce(const nVector& force, const nVector* worldPoint)
{
    if (!IsFinite(force) || (worldPoint && !IsFinite(*worldPoint)))
        return;
    KeepWhileHeld(nPhysicHeldMotion::Force, force, worldPoint);
    if (!m_body || m_simulatedMode != PhysicModeDynamic)
        return;
    m_body->activate();
    // Bullet takes the point relative to the centre of mass, not in world coordinates.
    if (worldPoint)
        m_body->applyForce(ToBullet(force), ToBullet(*worldPoint) - m_body->getCenterOfMassPosition());
    else
        m_body->applyCentralForce(ToBullet(force));
}

void nBulletPhysicItem::ApplyTorque(const nVector& torque)
{
    if (!IsFinite(torque))
        return;
    KeepWhileHeld(nPhysicHeldMotion::Torque, torque);
    if (!m_body || m_simulatedMode != PhysicModeDynamic)
        return;
    // The torque is given in the body's own axes and turned into world axes by the body's
    // rotation.
    m_body->applyTorque(m_body->getWorldTransform().getBasis() * ToBullet(torque));
    WakeFor(torque);
}

void nBulletPhysicItem::SetAngularVelocity(const nVector& velocity)
{
    if (!IsFinite(velocity))
        return;
    // Unlike impulse and force, velocities are set on the body in any simulated mode.
    KeepWhileHeld(nPhysicHeldMotion::AngularVelocity, velocity);
    if (!m_body)
        return;
    m_body->setAngularVelocity(ToBullet(velocity));
    WakeFor(velocity);
}

nVector nBulletPhysicItem::GetAngularVelocity() const
{
    return m_body ? FromBullet(m_body->getAngularVelocity()) : nVector(0.0f, 0.0f, 0.0f);
}

void nBulletPhysicItem::SetLinearVelocity(const nVector& velocity)
{
    if (!IsFinite(velocity))
        return;
    KeepWhileHeld(nPhysicHeldMotion::LinearVelocity, velocity);
    if (!m_body)
        return;
    m_body->setLinearVelocity(ToBullet(velocity));
    WakeFor(velocity);
}

nVector nBulletPhysicItem::GetLinearVelocity() const
{
    return m_body ? FromBullet(m_body->getLinearVelocity()) : nVector(0.0f, 0.0f, 0.0f);
}

nVector nBulletPhysicItem::GetLocalPointVelocity(const nVector& localPoint) const
{
    if (!m_body)
        return nVector(0.0f, 0.0f, 0.0f);
    // The local point is only rotated into world axes, so it is read as an offset from the body
    // origin, which is the centre of mass.
    return FromBullet(
        m_body->getVelocityInLocalPoint(m_body->getWorldTransform().getBasis() * ToBullet(localPoint)));
}

nVector nBulletPhysicItem::GetPointVelocity(const nVector& worldPoint) const
{
    if (!m_body)
        return nVector(0.0f, 0.0f, 0.0f);
    return FromBullet(
        m_body->getVelocityInLocalPoint(ToBullet(worldPoint) - m_body->getCenterOfMassPosition()));
}

nVector nBulletPhysicItem::GetCenterOfMassPosition() const
{
    return m_body ? FromBullet(m_body->getCenterOfMassPosition()) : nVector(0.0f, 0.0f, 0.0f);
}

void nBulletPhysicItem::GetMotionStateMatrix(nMatrix4& out) const
{
    // Gives the owner-side matrix from the motion state; out is left unchanged without one.
    if (m_motionState)
        out = m_motionState->GetItemMatrix();
}

void nBulletPhysicItem::GetMatrix(nMatrix4& out) const
{
    // Gives the body's centre-of-mass frame, not the item matrix; out is left unchanged unless
    // both a motion state and a body exist.
    if (m_motionState && m_body)
        out = FromBullet(m_body->getWorldTransform());
}

void nBulletPhysicItem::SetMatrix(const nMatrix4& itemMatrix)
{
    if (!m_body)
        return;
    // A single non-finite entry rejects the whole matrix.
    for (float value : itemMatrix.m)
        if (!std::isfinite(value))
            return;
    // Moves the item matrix over by the centre-of-mass offset to get the body frame. The
    // interpolation transform is set too, so motion states do not blend from the old place.
    const btTransform transform = nBulletMotionState::ToBodyTransform(itemMatrix, m_centerOfMass);
    m_body->setWorldTransform(transform);
    m_body->setInterpolationWorldTransform(transform);
    // A body asleep keeps its item where it was and would not fall from its new place.
    if (m_simulatedMode == PhysicModeDynamic)
        m_body->activate();
}

void nBulletPhysicItem::ClearMotion()
{
    if (!m_body)
        return;
    // Does not wake the body; a sleeping body stays asleep with zero motion.
    m_body->setLinearVelocity(btVector3(0, 0, 0));
    m_body->setAngularVelocity(btVector3(0, 0, 0));
    m_body->clearForces();
}

void nBulletPhysicItem::SetSleeping(bool sleeping)
{
    if (!m_body)
        return;
    // Bullet's setActivationState leaves a body in DISABLE_DEACTIVATION or DISABLE_SIMULATION as
    // it is, so kinematic bodies, vehicles and unsimulated bodies cannot be put to sleep here.
    if (sleeping)
        m_body->setActivationState(WANTS_DEACTIVATION);
    else
        m_body->activate();
}

bool nBulletPhysicItem::IsSleeping() const
{
    if (!m_body)
        return false;
    const int state = m_body->getActivationState();
    // Under any of these conditions Bullet never deactivates the body, so it is reported awake.
    if (state == DISABLE_DEACTIVATION || gDisableDeactivation || gDeactivationTime == btScalar(0))
        return false;
    if (state == ISLAND_SLEEPING || state == WANTS_DEACTIVATION)
        return true;
    // An active body counts as asleep once it has been still longer than the deactivation time.
    return m_body->getDeactivationTime() > gDeactivationTime;
}

void nBulletPhysicItem::SetSimulated(bool simulated)
{
    if (!m_body)
        return;
    if (simulated)
    {
        // Kinematic bodies and vehicles must never fall asleep: they come back with deactivation
        // disabled, as built.
        const bool keepAwake = m_simulatedMode == PhysicModeKinematic || m_simulatedMode == PhysicModeVehicle;
        // forceActivationState is needed here because setActivationState would leave
        // DISABLE_SIMULATION in place.
        m_body->forceActivationState(keepAwake ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        m_body->activate();
        // Restores the stored masks that SetSimulated(false) zeroed in the proxy.
        ApplyCollisionFilter(m_selfMask, m_mask);
    }
    else
    {
        m_body->forceActivationState(DISABLE_SIMULATION);
        // The stored m_selfMask and m_mask are kept, so turning simulation back on restores them.
        ApplyCollisionFilter(0, 0);
    }
}

bool nBulletPhysicItem::IsActive() const
{
    if (!m_body)
        return false;
    const int state = m_body->getActivationState();
    // A body that WANTS_DEACTIVATION or has deactivation disabled still counts as active.
    return state != ISLAND_SLEEPING && state != DISABLE_SIMULATION;
}
