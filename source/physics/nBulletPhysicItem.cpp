/*
 * Builds a Bullet rigid body from an item's shapes. BuildShape checks each shape and gets its
 * collision shape, either from the world's caches or newly made. BuildCompound puts the shapes
 * together in a compound centred on their combined mass point. BuildBody then works out mass and
 * inertia, makes the body, puts it in the world and applies the item's stored settings. Build
 * notes the joints in place, rebuilds the body and remakes them; Free undoes everything, joints
 * first.
 */
#include "physics/nBulletPhysicItem.h"

#include "core/base/nLog.h"
#include "physics/nBulletConstraint.h"
#include "physics/nBulletConvert.h"
#include "physics/nBulletConvex.h"
#include "physics/nBulletHeightfield.h"
#include "physics/nBulletMesh.h"
#include "physics/nBulletMotionState.h"
#include "physics/nBulletWorld.h"
#include "physics/nPhysicOwner.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace
{
// Lengths beyond this make Bullet's bounding boxes and inertias overflow.
constexpr float kMaxLength = 1.0e7f;

bool IsUsable(const nVector& v)
{
    // NaN fails every comparison, so a NaN component also makes a vector unusable.
    return std::fabs(v.x) <= kMaxLength && std::fabs(v.y) <= kMaxLength && std::fabs(v.z) <= kMaxLength;
}

float UsableMass(float mass)
{
    // Example: 5 stays 5, while -3, 0, NaN or 2e12 give 0, which counts as no mass.
    return mass > 0.0f && mass < 1.0e12f ? mass : 0.0f;
}

btCollisionShape* NewPrimitive(const nPhysicShape& shape)
{
    // Absolute values, so negative dimensions still give positive extents. Box and cylinder take
    // half of each dimension, e.g. (2,4,6) gives (1,2,3). The sphere's radius is the whole of d.x.
    const nVector d = shape.dimensions.Abs();
    switch (shape.kind)
    {
    case PhysicShapeBox:
        return new btBoxShape(btVector3(d.x / 2, d.y / 2, d.z / 2));
    case PhysicShapeSphere:
        return new btSphereShape(d.x);
    case PhysicShapeCylinder:
        return new btCylinderShapeZ(btVector3(d.x / 2, d.y / 2, d.z / 2));
    case PhysicShapeCone:
        return new btConeShapeZ(d.x / 2, d.z / 2);
    case PhysicShapeCapsule:
        return new btCapsuleShapeZ(d.x / 2, d.z);
    default:
        return nullptr;
    }
}
} // namespace

nBulletPhysicItem::nBulletPhysicItem(nBulletWorld* world) : nPhysicItem(world) {}

// The joints that held the body lose it with the base part.
nBulletPhysicItem::~nBulletPhysicItem()
{
    Free();
}

nBulletWorld* nBulletPhysicItem::GetBulletWorld() const
{
    return static_cast<nBulletWorld*>(m_world);
}

void nBulletPhysicItem::Free()
{
    nListIterator<nPhysicConstraint*> joints;
    while (nPhysicConstraint* constraint = GetConstraints().Next(joints))
        constraint->Free();
    if (m_world)
        m_world->RemoveItem(this);
    delete m_vehicle;
    m_vehicle = nullptr;
    m_reversedWheels.clear();
    delete m_vehicleRaycaster;
    m_vehicleRaycaster = nullptr;
    delete m_body;
    m_body = nullptr;
    delete m_compound;
    m_compound = nullptr;
    m_motionState.Reset();
    nListIterator<nPhysicShape*> iterator;
    while (nPhysicShape* shape = m_shapes.Next(iterator))
        shape->builtShape = nullptr;
    m_retiredShapes.Clear();
    m_filterClosed = false;
    m_simulatedMode = PhysicModeNone;
}

// The shape's Bullet shape, shared from the world's caches for geometries; null when it cannot
// be built. The mass point is where the shape's mass sits in the item's space.
static nBulletShape* BuildShape(nBulletWorld* world, nPhysicShape& shape, nVector& massPoint)
{
    // Its own position is the mass point for primitives and heightfields; for convex shapes and
    // meshes it is replaced below.
    massPoint = shape.position;
    if (!IsUsable(shape.position) || !IsUsable(shape.rotation) || !IsUsable(shape.scale) ||
        !IsUsable(shape.dimensions))
    {
        nLogHolder::Get()
            << "[!] Physic shape with unusable position, rotation, scale or dimensions left out.\n";
        return nullptr;
    }
    nBulletShape* built = nullptr;
    switch (shape.kind)
    {
    case PhysicShapeConvex:
        built = world->GetConvex(shape.geometryName);
        break;
    case PhysicShapeMesh:
        built = world->GetMesh(shape.geometryName);
        break;
    case PhysicShapeHeightmap:
        built = nBulletHeightfield::Create(shape);
        break;
    case PhysicShapeNone:
        break;
    default:
        if (btCollisionShape* primitive = NewPrimitive(shape))
            built = new (std::nothrow) nBulletShape(primitive);
        break;
    }
    // Only cached geometries have a centre of their own, moved into the item's space by the
    // shape's matrix.
    if ((shape.kind == PhysicShapeConvex || shape.kind == PhysicShapeMesh) && built)
    {
        nMatrix4 shapeMatrix;
        shape.GetMatrix(shapeMatrix);
        massPoint = built->GetCentre().MulMatrix4(shapeMatrix);
    }
    return built;
}

float nBulletPhysicItem::BuildCompound()
{
    m_compound = new btCompoundShape(true);
    m_centerOfMass = nVector(0.0f, 0.0f, 0.0f, 1.0f);

    nVector massSum(0.0f, 0.0f, 0.0f);
    float totalMass = 0.0f;
    nListIterator<nPhysicShape*> iterator;
    while (nPhysicShape* shape = m_shapes.Next(iterator))
    {
        nVector massPoint;
        nBulletShape* built = BuildShape(GetBulletWorld(), *shape, massPoint);
        // A built wrapper with no collision shape is deleted only when nobody holds it, so cache
        // entries survive. The shape's mass is still counted below, even when it was not built.
        if (built && built->GetCollisionShape())
            shape->builtShape = built;
        else if (built && built->GetRefCount() == 0)
            delete built;
        const float mass = UsableMass(shape->mass);
        massSum += massPoint * mass;
        totalMass += mass;
    }
    // Example: mass 1 at (0,0,0) and mass 3 at (4,0,0) give a sum of (12,0,0) and a total of 4, so
    // the centre is (3,0,0). With no mass at all, the centre stays at the origin.
    if (totalMass > 0.0f)
        m_centerOfMass = massSum * (1.0f / totalMass);
    m_centerOfMass.w = 1.0f;

    // A second pass, because every child's transform depends on the finished centre of mass.
    iterator = {};
    while (nPhysicShape* shape = m_shapes.Next(iterator))
    {
        if (!shape->builtShape)
            continue;
        btCollisionShape* collisionShape =
            static_cast<nBulletShape*>(shape->builtShape.Get())->GetCollisionShape();
        // Children are placed relative to the centre of mass, which makes it the body's origin.
        const nMatrix4 child = nMatrix4::ComposeEuler(shape->position - m_centerOfMass, shape->rotation,
                                                      shape->scale, nPhysicShape::RotationOrder);
        btTransform transform(ToBulletBasis(child), ToBullet(child.GetTranslation()));
        if (shape->kind == PhysicShapeHeightmap)
        {
            // Bullet centres a field on the middle of its height range, in the field's own space:
            // lifting it back there, along its own up axis, keeps every height where the terrain
            // has it, however the shape is turned. Its cell size is its own local scaling.
            const float middle = static_cast<nBulletHeightfield*>(shape->builtShape.Get())->GetMiddleHeight();
            transform.setOrigin(transform(btVector3(0, btScalar(middle), 0)));
        }
        m_compound->addChildShape(transform, collisionShape);
    }
    // Children are added in shape-list order, skipping unbuilt shapes; GetShapeOfChild and the
    // masses array depend on that order.
    return totalMass;
}

bool nBulletPhysicItem::Build()
{
    // A world's joints are all of its own kind.
    std::vector<nBulletConstraint*> jointed;
    // Recorded before BuildBody, whose Free frees every joint; after that GetJoint would be null
    // for all of them.
    nListIterator<nPhysicConstraint*> joints;
    while (nPhysicConstraint* constraint = GetConstraints().Next(joints))
        if (static_cast<nBulletConstraint*>(constraint)->GetJoint())
            jointed.push_back(static_cast<nBulletConstraint*>(constraint));
    BuildBody();
    for (nBulletConstraint* constraint : jointed)
        constraint->Remake(*this);
    return true;
}

void nBulletPhysicItem::BuildBody()
{
    Free();
    m_built = true;
    // Outside the simulated modes the item stays freed, with m_built set and no body.
    if (m_mode <= PhysicModeNone || m_mode > PhysicModeVehicle)
        return;

    const float totalMass = BuildCompound();
    const int childCount = m_compound->getNumChildShapes();
    if (!m_shapes.IsEmpty() && childCount == 0)
    {
        // Every shape failed: the item runs without a body but keeps (and saves) its mode.
        delete m_compound;
        m_compound = nullptr;
        return;
    }

    btScalar mass = 0;
    btVector3 inertia(0, 0, 0);
    if (m_mode == PhysicModeDynamic || m_mode == PhysicModeVehicle)
    {
        // Reached only with no shapes at all: a body with unit mass and inertia and a closed
        // filter.
        if (childCount == 0)
        {
            mass = 1;
            inertia = btVector3(1, 1, 1);
            m_filterClosed = true;
        }
        else
        {
            // Filled in the same order as the compound's children, one mass for each built shape.
            nAutoArray<btScalar> masses(static_cast<uint32_t>(childCount), MemCategoryGeneral);
            uint32_t child = 0;
            nListIterator<nPhysicShape*> iterator;
            while (nPhysicShape* shape = m_shapes.Next(iterator))
                if (shape->builtShape && child < masses.GetCount())
                    *masses.At(child++) = UsableMass(shape->mass);
            mass = totalMass;
            // Inertia is computed only when there is mass and every child got a mass; the
            // principal transform itself is thrown away.
            if (mass > 0 && child == masses.GetCount())
            {
                btTransform principal;
                m_compound->calculatePrincipalAxisTransform(masses.GetData(), principal, inertia);
            }
            else if (!(mass > 0) && !std::exchange(m_masslessReported, true))
                nLogHolder::Get() << "[*] Item '" << (m_owner ? m_owner->GetPhysicName() : "")
                                  << "' is simulated, but its shapes have no mass: its body never moves. Give "
                                     "a shape a mass (ShapeSetMass) before the body is built.\n";
        }
    }

    m_motionState = new nBulletMotionState(this);
    btRigidBody::btRigidBodyConstructionInfo info(mass, m_motionState.Get(), m_compound, inertia);
    m_body = new btRigidBody(info);
    // The user pointer leads from Bullet's body back to this item.
    m_body->setUserPointer(this);
    m_simulatedMode = m_mode;

    if (m_mode == PhysicModeVehicle)
        BuildVehicle();

    // Gravity is set after InsertItem, because a Bullet dynamics world gives a body its own
    // gravity when the body is added.
    m_world->InsertItem(this);
    if (m_hasOwnGravity)
        m_body->setGravity(ToBullet(m_ownGravity));
    SetLinearFactor(m_linearFactor);
    SetAngularFactor(m_angularFactor);
    SetLinearDamping(m_linearDamping);
    SetAngularDamping(m_angularDamping);
    SetMask(m_mask);
    SetSelfMask(m_selfMask);

    if (nListNode<nPhysicShape*>* first = m_shapes.GetHead())
    {
        // Friction and restitution come from the first shape in the list only, even when that
        // shape was not built.
        m_body->setFriction(first->value->staticFriction);
        m_body->setRestitution(first->value->restitution);
    }
    if (m_mode == PhysicModeKinematic)
    {
        // Kinematic bodies are moved by their motion state, and never sleep.
        m_body->setCollisionFlags(m_body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        m_body->setActivationState(DISABLE_DEACTIVATION);
    }
}

nPhysicShape* nBulletPhysicItem::GetShapeOfChild(int childIndex) const
{
    // Counts built shapes only, as BuildCompound added them. Example: with A built, B not built
    // and C built, child 1 is C.
    if (childIndex < 0)
        return nullptr;
    nListIterator<nPhysicShape*> iterator;
    while (nPhysicShape* shape = m_shapes.Next(iterator))
        if (shape->builtShape && childIndex-- == 0)
            return shape;
    return nullptr;
}
