/*
 * Exercises built items in a physics world: each test makes items through the fixture's NewItem,
 * gives them box or geometry shapes, builds them, then steps the world in sixtieths of a second
 * and reads back velocities, positions, masks, sleep state or vehicle wheels. An owner's matrix
 * places an item when it is built, moves a kinematic body, and for a vehicle is refreshed from the
 * body's motion state after each step. Item matrices and centre-of-mass positions are compared
 * within small tolerances, since the solver works in floats.
 */
#include "PhysicsTestSupport.h"

#include "physics/nBulletConvex.h"
#include "physics/nPhysicRayHit.h"

#include <cmath>

namespace
{
// Adds nothing to PhysicsWorldFixture; it only gives these tests their own suite name.
class BulletItem : public PhysicsWorldFixture
{
};

// Rotates about y by angleY with unit scale, then places the result at position.
nMatrix4 Rotated(float angleY, const nVector& position)
{
    return nMatrix4::Compose(position, nMatrix3::RotationY(angleY), nVector(1, 1, 1));
}
} // namespace

TEST_F(BulletItem, CentreOfMassFollowsTheShapesAndTheMotionStateGivesBackTheItemOrigin)
{
    TestOwner owner;
    // A quarter turn in radians, which takes the item's x axis onto world -z.
    owner.matrix = Rotated(1.5707964f, nVector(5, 0, 0));
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic, &owner);
    AddBox(item, nVector(2, 2, 2), 3.0f, nVector(1, 0, 0));
    ASSERT_TRUE(item->Build());
    // The only shape carries all the mass, so the centre of mass is that shape's offset, (1, 0,
    // 0).
    ExpectNear(nVector(1, 0, 0), item->GetCenterOfMass(), 1e-6f);
    // The body origin lies one unit along the item's rotated x axis (now -z).
    ExpectNear(nVector(5, 0, -1), item->GetCenterOfMassPosition(), 1e-5f);

    // Three steps with no floor, so the body falls a little and keeps its x and z.
    for (int i = 0; i < 3; ++i)
        world.Step(1.0f / 60.0f);
    nMatrix4 matrix;
    // The motion state matrix is the item origin: the body transform with the centre-of-mass
    // offset taken back out, hence x 5 and z 0 rather than z -1.
    item->GetMotionStateMatrix(matrix);
    EXPECT_NEAR(5.0f, matrix.GetTranslation().x, 1e-4f);
    EXPECT_NEAR(0.0f, matrix.GetTranslation().z, 1e-4f);
    EXPECT_LT(matrix.GetTranslation().y, 0.0f); // it falls
    nMatrix4 body;
    // GetMatrix gives the body's own transform, which still sits one unit along world -z.
    item->GetMatrix(body);
    EXPECT_NEAR(-1.0f, body.GetTranslation().z, 1e-4f);
}

TEST_F(BulletItem, ConvexMassPointIsTheGeometryCentreInShapeSpace)
{
    geometries.AddCube("offset", 1.0f, 1, 0, 0);
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic);
    nPhysicShape* convex = item->AddShape();
    convex->SetGeometry(PhysicShapeConvex, "offset");
    convex->mass = 1.0f;
    // The cube's centre (1, 0, 0) scaled by the dimensions (2, 1, 1) is (2, 0, 0); the position
    // then adds (0, 2, 0).
    convex->position = nVector(0, 2, 0);
    convex->dimensions = nVector(2, 1, 1);
    AddBox(item, nVector(1, 1, 1), 1.0f, nVector(0, 0, 0));
    ASSERT_TRUE(item->Build());
    // (2, 2, 0) and (0, 0, 0) with equal masses.
    ExpectNear(nVector(1, 1, 0), item->GetCenterOfMass(), 1e-5f);
}

TEST_F(BulletItem, SetMatrixMovesWithoutScalingAndKeepsVelocity)
{
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic);
    AddBox(item, nVector(1, 1, 1), 1.0f, nVector(1, 0, 0));
    ASSERT_TRUE(item->Build());
    item->SetLinearVelocity(nVector(0, 3, 0));
    // A scale of 2 is dropped: the body moves to 10 plus the unscaled centre-of-mass offset of 1,
    // its axes stay unit length and its velocity is untouched.
    item->SetMatrix(nMatrix4::Compose(nVector(10, 0, 0), nMatrix3(), nVector(2, 2, 2)));
    nMatrix4 body;
    item->GetMatrix(body);
    ExpectNear(nVector(11, 0, 0), body.GetTranslation(), 1e-5f);
    EXPECT_NEAR(1.0f, body.GetColumn(0, false).Length(), 1e-5f);
    EXPECT_NEAR(1.0f, body.GetColumn(1, false).Length(), 1e-5f);
    ExpectNear(nVector(0, 3, 0), item->GetLinearVelocity(), 1e-6f);
}

TEST_F(BulletItem, ImpulsesChangeVelocityByTheRuleOfThePoint)
{
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic);
    AddBox(item, nVector(1, 1, 1), 2.0f);
    ASSERT_TRUE(item->Build());
    const nVector origin = item->GetCenterOfMassPosition();

    // Though the mass is 2, the velocity changes by the impulse itself: (1, 0, 0) gives (1, 0, 0).
    item->ApplyLinearImpulse(nVector(1, 0, 0), nullptr);
    ExpectNear(nVector(1, 0, 0), item->GetLinearVelocity(), 1e-5f);

    // A tiny impulse with a point acts centrally: no spin.
    item->ClearMotion();
    // Half a unit up and half a unit along z from the centre of mass, so an impulse along x there
    // gives a turning moment.
    const nVector offCentre = origin + nVector(0, 0.5f, 0.5f);
    item->ApplyLinearImpulse(nVector(0.00005f, 0, 0), &offCentre);
    ExpectNear(nVector(0.00005f, 0, 0), item->GetLinearVelocity(), 1e-8f);
    ExpectNear(nVector(0, 0, 0), item->GetAngularVelocity(), 1e-8f);

    // With a point, the point's velocity along the impulse changes by its length.
    item->ClearMotion();
    item->ApplyLinearImpulse(nVector(2, 0, 0), &offCentre);
    EXPECT_NEAR(2.0f, item->GetPointVelocity(offCentre).x, 1e-4f);
    EXPECT_GT(item->GetAngularVelocity().Length(), 0.0f);

    // The linear factor scales the change.
    item->ClearMotion();
    item->SetLinearFactor(nVector(0, 1, 1));
    item->ApplyLinearImpulse(nVector(1, 1, 0), nullptr);
    // The factor (0, 1, 1) zeroes the x part of (1, 1, 0), leaving (0, 1, 0).
    ExpectNear(nVector(0, 1, 0), item->GetLinearVelocity(), 1e-5f);
}

TEST_F(BulletItem, OnlyDynamicItemsTakeImpulsesForcesAndTorques)
{
    nBulletPhysicItem* item = NewItem(PhysicModeStatic);
    AddBox(item, nVector(1, 1, 1), 2.0f);
    ASSERT_TRUE(item->Build());
    item->ApplyLinearImpulse(nVector(1, 0, 0), nullptr);
    item->ApplyLinearForce(nVector(100, 0, 0), nullptr);
    item->ApplyTorque(nVector(0, 100, 0));
    world.Step(1.0f / 60.0f);
    // A tolerance of zero: a static body must be exactly at rest after the impulse, force and
    // torque.
    ExpectNear(nVector(0, 0, 0), item->GetLinearVelocity(), 0.0f);
    ExpectNear(nVector(0, 0, 0), item->GetAngularVelocity(), 0.0f);
}

TEST_F(BulletItem, ForceAndTorqueAccelerateTheBody)
{
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic);
    AddBox(item, nVector(1, 1, 1), 1.0f);
    ASSERT_TRUE(item->Build());
    item->SetGravity(nVector(0, 0, 0));
    ExpectNear(nVector(0, 0, 0), item->GetGravity(), 0.0f);
    // Mass 1 and no gravity: a force of 60 over 1/60 s adds exactly 1 to the speed.
    item->ApplyLinearForce(nVector(60, 0, 0), nullptr);
    item->ApplyTorque(nVector(0, 60, 0));
    world.Step(1.0f / 60.0f);
    EXPECT_NEAR(1.0f, item->GetLinearVelocity().x, 1e-3f);
    EXPECT_GT(item->GetAngularVelocity().y, 0.0f);
    // Forces are cleared after the step.
    world.Step(1.0f / 60.0f);
    // Still 1 after a second step, so the force did not carry over.
    EXPECT_NEAR(1.0f, item->GetLinearVelocity().x, 1e-3f);
}

TEST_F(BulletItem, DampingsAreTheFractionsKept)
{
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic);
    AddBox(item, nVector(1, 1, 1), 1.0f);
    item->SetLinearDamping(0.25f);
    item->SetAngularDamping(1.0f);
    ASSERT_TRUE(item->Build());
    item->SetGravity(nVector(0, 0, 0));
    item->SetLinearVelocity(nVector(1, 0, 0));
    item->SetAngularVelocity(nVector(0, 1, 0));
    // The damping is the fraction kept per second: after one step of 1/60 s the x speed is
    // 0.25^(1/60), about 0.977, while an angular damping of 1 keeps all the spin.
    world.Step(1.0f / 60.0f);
    // A quarter of the velocity is kept per second; the spin is undamped.
    EXPECT_NEAR(std::pow(0.25f, 1.0f / 60.0f), item->GetLinearVelocity().x, 1e-4f);
    EXPECT_NEAR(1.0f, item->GetAngularVelocity().y, 1e-4f);
}

TEST_F(BulletItem, ShapelessDynamicItemCollidesWithNothingButKeepsItsMasks)
{
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic);
    item->SetSelfMask(3);
    item->SetMask(5);
    ASSERT_TRUE(item->Build());
    // With no shapes a rigid body is still made.
    ASSERT_TRUE(item->GetRigidBody());
    EXPECT_EQ(3, item->GetSelfMask());
    EXPECT_EQ(5, item->GetMask());
    // Mass 1: a force of 60 for a sixtieth of a second adds 1 to the speed.
    item->SetGravity(nVector(0, 0, 0));
    item->ApplyLinearForce(nVector(60, 0, 0), nullptr);
    world.Step(1.0f / 60.0f);
    EXPECT_NEAR(1.0f, item->GetLinearVelocity().x, 1e-3f);

    // A floor in its way: a shapeless item falls through, whatever its masks say later.
    nBulletPhysicItem* floor = NewItem(PhysicModeStatic);
    AddBox(floor, nVector(20, 1, 20), 0.0f, nVector(0, -2, 0));
    ASSERT_TRUE(floor->Build());
    item->SetSelfMask(1);
    item->SetMask(1);
    // Taking the body out of the simulation and back in puts it in again under the new masks; it
    // still meets nothing.
    item->SetSimulated(false);
    item->SetSimulated(true);
    EXPECT_EQ(1, item->GetSelfMask());
    item->SetLinearVelocity(nVector(0, 0, 0));
    item->SetGravity(nVector(0, -9.8f, 0));
    for (int i = 0; i < 90; ++i)
        world.Step(1.0f / 60.0f);
    // Ninety steps are 1.5 s of free fall, about 11 units, well past -5; the floor's top is at
    // -1.5.
    EXPECT_LT(item->GetCenterOfMassPosition().y, -5.0f);
    EXPECT_EQ(0, world.GetContactCount());
}

TEST_F(BulletItem, KinematicBodyFollowsItsOwnerAndNeverSleeps)
{
    TestOwner owner;
    nBulletPhysicItem* item = NewItem(PhysicModeKinematic, &owner);
    AddBox(item, nVector(1, 1, 1), 5.0f);
    ASSERT_TRUE(item->Build());
    // Moving the owner moves the kinematic body at the next step.
    owner.matrix = nMatrix4::FromTranslation(3, 0, 0);
    world.Step(1.0f / 60.0f);
    ExpectNear(nVector(3, 0, 0), item->GetCenterOfMassPosition(), 1e-5f);
    EXPECT_FALSE(item->IsSleeping());
    EXPECT_TRUE(item->IsActive());
    // A kinematic body refuses to sleep.
    item->SetSleeping(true);
    EXPECT_FALSE(item->IsSleeping());
    // Put back into the simulation, it stays awake.
    item->SetSimulated(false);
    EXPECT_FALSE(item->IsActive());
    item->SetSimulated(true);
    EXPECT_TRUE(item->IsActive());
    // Over three seconds at rest it is still never deactivated.
    for (int i = 0; i < 200; ++i)
        world.Step(1.0f / 60.0f);
    EXPECT_FALSE(item->IsSleeping());
    EXPECT_TRUE(item->IsActive());
}

TEST_F(BulletItem, SleepAndSimulationStates)
{
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic);
    AddBox(item, nVector(1, 1, 1), 1.0f);
    EXPECT_FALSE(item->IsSleeping());
    // Before Build there is no body, so it is neither sleeping nor active.
    EXPECT_FALSE(item->IsActive());
    ASSERT_TRUE(item->Build());
    EXPECT_FALSE(item->IsSleeping());
    EXPECT_TRUE(item->IsActive());
    item->SetSleeping(true);
    EXPECT_TRUE(item->IsSleeping());
    item->SetSleeping(false);
    EXPECT_FALSE(item->IsSleeping());

    // Out of the simulation the body neither moves nor is hit.
    item->SetSimulated(false);
    EXPECT_FALSE(item->IsActive());
    const float y = item->GetCenterOfMassPosition().y;
    world.Step(1.0f / 60.0f);
    EXPECT_EQ(y, item->GetCenterOfMassPosition().y);
    nPhysicRayHit hit;
    // The body sits on the ray's path down from (0, 10, 0), so a miss shows it is out of the
    // world.
    EXPECT_FALSE(world.RayCast(nVector(0, 10, 0), nVector(0, -1, 0), hit, 1, 0, 0.0f));
    item->SetSimulated(true);
    EXPECT_TRUE(item->IsActive());
    EXPECT_TRUE(world.RayCast(nVector(0, 10, 0), nVector(0, -1, 0), hit, 1, 0, 0.0f));
}

TEST_F(BulletItem, VehicleWheelsFollowTheirReferenceMatrices)
{
    TestOwner owner;
    owner.matrix = nMatrix4::FromTranslation(0, 2, 0);
    nBulletPhysicItem* car = NewItem(PhysicModeVehicle, &owner);
    AddBox(car, nVector(2, 0.5f, 4), 800.0f);
    // Below the chassis, so that the suspension rays do not start inside it.
    const nVector corners[4] = {nVector(-1, -0.3f, 1.5f), nVector(1, -0.3f, 1.5f), nVector(-1, -0.3f, -1.5f),
                                nVector(1, -0.3f, -1.5f)};
    for (const nVector& corner : corners)
    {
        nPhysicWheel* wheel = car->AddWheel();
        wheel->referenceMatrix = nMatrix4::FromTranslation(corner.x, corner.y, corner.z);
        wheel->restLength = 0.6f;
    }
    // The first wheel is given no radius; the next test shows how such a wheel is built.
    car->GetWheels().GetHead()->value->radius = 0.0f;
    nBulletPhysicItem* ground = NewItem(PhysicModeStatic);
    AddBox(ground, nVector(100, 1, 100), 0.0f, nVector(0, -0.5f, 0));
    ASSERT_TRUE(ground->Build());
    ASSERT_TRUE(car->Build());
    ASSERT_TRUE(car->GetVehicle());

    // As the scene does, the owner follows its body after every step.
    for (int i = 0; i < 120; ++i)
    {
        world.Step(1.0f / 60.0f);
        // The owner takes the body's placement, so the vehicle reads a current matrix at each
        // step.
        car->GetMotionStateMatrix(owner.matrix);
    }
    nMatrix4 wheel;
    car->VehicleGetWheelMatrix(wheel, 1);
    nMatrix4 body;
    car->GetMatrix(body);
    // In the body's axes, since the chassis leans towards its smallest wheel and may still rock.
    const nVector offset = wheel.GetTranslation().MulMatrix4(body.InverseAffine());
    EXPECT_NEAR(1.0f, offset.x, 0.05f);
    EXPECT_NEAR(1.5f, offset.z, 0.05f);
    // The wheel hangs below its reference point along the suspension.
    EXPECT_LT(offset.y, -0.3f);
    EXPECT_FALSE(car->IsSleeping()); // vehicles are never deactivated

    const float zBefore = car->GetCenterOfMassPosition().z;
    for (uint32_t i = 0; i < 4; ++i)
        car->VehicleSetForce(2000.0f, i);
    // Index 4 lies past the four wheels, as do the 99 and 4 below; with these calls mixed in, the
    // driven car must still move along z.
    car->VehicleSetForce(1.0e9f, 4);
    car->VehicleSetBrake(1.0f, 99);
    car->VehicleSetSteering(0.1f, 4);
    for (int i = 0; i < 60; ++i)
        world.Step(1.0f / 60.0f);
    EXPECT_GT(std::fabs(car->GetCenterOfMassPosition().z - zBefore), 0.1f);

    nMatrix4 invalid = nMatrix4::FromTranslation(1, 2, 3);
    car->VehicleGetWheelMatrix(invalid, 4);
    // An out-of-range wheel index gives back a default matrix, whatever the matrix held before.
    EXPECT_FALSE(invalid.DiffersFrom(nMatrix4()));
}

TEST_F(BulletItem, ZeroRadiusWheelIsBuiltAtOneCentimetre)
{
    // The suspension ray reaches the ground; the wheel centre then sits one radius above it.
    TestOwner owner;
    owner.matrix = nMatrix4::FromTranslation(0, 0.3f, 0);
    nBulletPhysicItem* item = NewItem(PhysicModeVehicle, &owner);
    AddBox(item, nVector(1, 0.2f, 1), 10.0f, nVector(0, 0.2f, 0));
    nPhysicWheel* wheel = item->AddWheel();
    wheel->radius = 0.0f;
    wheel->restLength = 0.5f;
    // A large compression lets the suspension settle until the ray meets the ground, whose top is
    // at y 0.
    wheel->maxCompression = 5.0f;
    nBulletPhysicItem* ground = NewItem(PhysicModeStatic);
    AddBox(ground, nVector(10, 1, 10), 0.0f, nVector(0, -0.5f, 0));
    ASSERT_TRUE(ground->Build());
    ASSERT_TRUE(item->Build());
    world.Step(1.0f / 60.0f);
    nMatrix4 matrix;
    item->VehicleGetWheelMatrix(matrix, 0);
    // A zero radius becomes 0.01, so the wheel centre sits one centimetre above the ground.
    EXPECT_NEAR(0.01f, matrix.GetTranslation().y, 0.004f);
}
