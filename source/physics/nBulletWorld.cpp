/*
 * Owns Bullet's discrete dynamics world and its collision configuration, dispatcher, broadphase
 * and solver. Open creates them once and hooks sub-step callbacks that forward to m_callback, and
 * Close deletes them, world first, and clears the shape caches. Items and constraints made by
 * NewItem and NewConstraint enter the simulation only through the Insert methods, and every insert
 * or remove needs an open world. Step releases held motion, then advances the world in fixed
 * sub-steps.
 */
#include "physics/nBulletWorld.h"

#include "physics/nBulletConstraint.h"
#include "physics/nBulletConvex.h"
#include "physics/nBulletDebugDraw.h"
#include "physics/nBulletMesh.h"
#include "physics/nBulletPhysicItem.h"
#include "physics/nPhysicWorldCallback.h"

#include <btBulletDynamicsCommon.h>

#include <new>

// Bullet calls plain functions around every internal sub-step; they reach the world through the
// user pointer given with them.
struct nBulletTickCallbacks
{
    static void BeforeSubStep(btDynamicsWorld* world, btScalar seconds)
    {
        // The user info is the nBulletWorld given with the callback in Open.
        static_cast<nBulletWorld*>(world->getWorldUserInfo())->NotifySubStep(float(seconds), true);
    }
    static void AfterSubStep(btDynamicsWorld* world, btScalar seconds)
    {
        static_cast<nBulletWorld*>(world->getWorldUserInfo())->NotifySubStep(float(seconds), false);
    }
};

nBulletWorld::nBulletWorld(Quenvar* engine) : nPhysicWorld(engine) {}

nBulletWorld::~nBulletWorld()
{
    // Close already resets the drawer; the caches are cleared after it so no shape outlives its
    // world.
    Close();
    m_debugDraw.Reset();
    m_convexCache.Clear();
    m_meshCache.Clear();
}

bool nBulletWorld::Open()
{
    // Opening twice keeps the existing world and succeeds.
    if (m_dynamicsWorld)
        return true;
    m_collisionConfiguration = new btDefaultCollisionConfiguration();
    m_dispatcher = new btCollisionDispatcher(m_collisionConfiguration);
    m_broadphase = new btDbvtBroadphase();
    m_solver = new btSequentialImpulseConstraintSolver();
    m_dynamicsWorld =
        new btDiscreteDynamicsWorld(m_dispatcher, m_broadphase, m_solver, m_collisionConfiguration);
    // Bullet keeps one callback before and one after each sub-step, chosen by the last argument,
    // so the two calls do not replace each other.
    m_dynamicsWorld->setInternalTickCallback(&nBulletTickCallbacks::BeforeSubStep, this, true);
    m_dynamicsWorld->setInternalTickCallback(&nBulletTickCallbacks::AfterSubStep, this, false);
    m_dynamicsWorld->getSolverInfo().m_solverMode = SolverMode;
    // Motion states get the remainder of a step interpolated forward, not a sub-step late.
    m_dynamicsWorld->setLatencyMotionStateInterpolation(false);
    return true;
}

void nBulletWorld::Close()
{
    // The drawer belongs to the dynamics world's lifetime: it cannot draw a closed world.
    m_debugDraw.Reset();
    // The dynamics world goes first because it still refers to the solver, broadphase, dispatcher
    // and configuration.
    delete m_dynamicsWorld;
    m_dynamicsWorld = nullptr;
    delete m_solver;
    m_solver = nullptr;
    delete m_broadphase;
    m_broadphase = nullptr;
    delete m_dispatcher;
    m_dispatcher = nullptr;
    delete m_collisionConfiguration;
    m_collisionConfiguration = nullptr;
    // Reopening after Close builds cached shapes anew.
    ClearShapeCaches();
}

void nBulletWorld::NotifySubStep(float seconds, bool before)
{
    if (m_callback)
        m_callback->OnSubStep(seconds, before);
}

void nBulletWorld::Step(float seconds)
{
    // Held motion is released before the step is checked, so it is released even when the step is
    // refused.
    if (IsHoldingMotion())
        ReleaseHeldMotion();
    // Bullet counts sub-steps in an int: absurd times and periods are refused before it divides.
    if (!m_dynamicsWorld || !(seconds > 0.0f && seconds < 1.0e6f) ||
        !(m_fixedTimeStep >= 1.0e-6f && m_fixedTimeStep < 1.0e6f))
        return;
    // Example: 0.04 s with a fixed step of 1/60 gives two sub-steps, if MaxSubSteps allows. The
    // remaining 0.0067 s is carried over and interpolated into the motion states.
    m_dynamicsWorld->stepSimulation(seconds, MaxSubSteps, m_fixedTimeStep);
}

void nBulletWorld::SetGravity(const nVector& gravity)
{
    // Compared before the base call stores the new value in m_gravity.
    const bool changed = gravity.x != m_gravity.x || gravity.y != m_gravity.y || gravity.z != m_gravity.z;
    nPhysicWorld::SetGravity(gravity);
    if (!changed || !m_dynamicsWorld)
        return;
    const btVector3 value(gravity.x, gravity.y, gravity.z);
    btCollisionObjectArray& objects = m_dynamicsWorld->getCollisionObjectArray();
    for (int index = 0; index < objects.size(); ++index)
    {
        btRigidBody* body = btRigidBody::upcast(objects[index]);
        // Static and kinematic bodies take no gravity.
        if (!body || body->isStaticOrKinematicObject())
            continue;
        // The user pointer is taken to be the owning item; items with their own gravity keep it.
        const auto* item = static_cast<const nBulletPhysicItem*>(body->getUserPointer());
        if (item && item->HasOwnGravity())
            continue;
        body->setGravity(value);
        body->activate();
    }
}

nPhysicItem* nBulletWorld::NewItem()
{
    // Gives null instead of throwing when allocation fails; the same holds for NewConstraint and
    // CreateDebugDraw.
    return new (std::nothrow) nBulletPhysicItem(this);
}

nPhysicConstraint* nBulletWorld::NewConstraint()
{
    return new (std::nothrow) nBulletConstraint(this);
}

void nBulletWorld::InsertItem(nPhysicItem* item)
{
    nBulletPhysicItem* bulletItem = static_cast<nBulletPhysicItem*>(item);
    if (!m_dynamicsWorld || !bulletItem)
        return;
    if (btRigidBody* body = bulletItem->GetRigidBody())
    {
        m_dynamicsWorld->addRigidBody(body);
        // Set after addRigidBody, which gives a dynamic body Bullet's own world gravity; the
        // stored world gravity replaces it.
        body->setGravity(btVector3(m_gravity.x, m_gravity.y, m_gravity.z));
    }
    if (btRaycastVehicle* vehicle = bulletItem->GetVehicle())
        m_dynamicsWorld->addVehicle(vehicle);
}

void nBulletWorld::RemoveItem(nPhysicItem* item)
{
    nBulletPhysicItem* bulletItem = static_cast<nBulletPhysicItem*>(item);
    if (!m_dynamicsWorld || !bulletItem)
        return;
    // The vehicle is removed before the chassis body it drives.
    if (btRaycastVehicle* vehicle = bulletItem->GetVehicle())
        m_dynamicsWorld->removeVehicle(vehicle);
    if (btRigidBody* body = bulletItem->GetRigidBody())
        m_dynamicsWorld->removeRigidBody(body);
}

void nBulletWorld::InsertConstraint(nPhysicConstraint* constraint)
{
    nBulletConstraint* bulletConstraint = static_cast<nBulletConstraint*>(constraint);
    // The false keeps collisions between the two linked bodies.
    if (m_dynamicsWorld && bulletConstraint && bulletConstraint->GetJoint())
        m_dynamicsWorld->addConstraint(bulletConstraint->GetJoint(), false);
}

void nBulletWorld::RemoveConstraint(nPhysicConstraint* constraint)
{
    nBulletConstraint* bulletConstraint = static_cast<nBulletConstraint*>(constraint);
    if (m_dynamicsWorld && bulletConstraint && bulletConstraint->GetJoint())
        m_dynamicsWorld->removeConstraint(bulletConstraint->GetJoint());
}

void nBulletWorld::CreateDebugDraw(nRenderer* renderer)
{
    if (!m_dynamicsWorld || m_debugDraw || !renderer)
        return;
    // If allocation fails, the world gets a null drawer and DrawDebug returns early.
    m_debugDraw = new (std::nothrow) nBulletDebugDraw(renderer);
    m_dynamicsWorld->setDebugDrawer(m_debugDraw.Get());
}

void nBulletWorld::DrawDebug(uint32_t, nRenderView* view, nRasterFont* font)
{
    if (!m_dynamicsWorld || !m_dynamicsWorld->getDebugDrawer() || !m_debugDraw)
        return;
    // The view and font are given on every draw, so each call can target another view.
    m_debugDraw->SetView(view, font);
    m_debugDraw->setDebugMode(DebugDrawMode);
    m_dynamicsWorld->debugDrawWorld();
}
