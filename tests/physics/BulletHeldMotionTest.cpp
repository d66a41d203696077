#include "PhysicsTestSupport.h"

namespace
{
class BulletHeldMotion : public PhysicsWorldFixture
{
};
} // namespace

// While the world holds motion, what a body is given reads back at once and is also kept; once its
// motion is cleared (as a scene's reset clears it), ending the hold gives it again, in the order it
// came. A body built after it was given motion gets it too. A second end of the hold gives nothing.
TEST_F(BulletHeldMotion, KeptMotionIsGivenAgainInOrderWhenTheHoldEnds)
{
    nBulletPhysicItem* built = NewItem(PhysicModeDynamic);
    AddBox(built, nVector(1, 1, 1), 2.0f);
    ASSERT_TRUE(built->Build());
    nBulletPhysicItem* later = NewItem(PhysicModeDynamic);
    AddBox(later, nVector(1, 1, 1), 1.0f, nVector(5, 0, 0));

    world.HoldMotion();
    built->SetLinearVelocity(nVector(0, 5, 0));
    built->ApplyLinearImpulse(nVector(1, 0, 0), nullptr);
    ExpectNear(nVector(1, 5, 0), built->GetLinearVelocity(), 1e-5f);
    later->SetAngularVelocity(nVector(0, 2, 0));
    later->SetLinearVelocity(nVector(0, 3, 0));
    ASSERT_TRUE(later->Build());
    built->ClearMotion();
    later->ClearMotion();
    world.ReleaseHeldMotion();
    EXPECT_FALSE(world.IsHoldingMotion());
    ExpectNear(nVector(1, 5, 0), built->GetLinearVelocity(), 1e-5f);
    ExpectNear(nVector(0, 3, 0), later->GetLinearVelocity(), 1e-5f);
    ExpectNear(nVector(0, 2, 0), later->GetAngularVelocity(), 1e-5f);

    built->ClearMotion();
    world.ReleaseHeldMotion();
    ExpectNear(nVector(0, 0, 0), built->GetLinearVelocity(), 1e-6f);
}

// Should no reset follow a set-up, the first step ends the hold; motion given after it is not kept.
TEST_F(BulletHeldMotion, AStepEndsTheHold)
{
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic);
    AddBox(item, nVector(1, 1, 1), 1.0f);
    ASSERT_TRUE(item->Build());
    world.HoldMotion();
    item->SetLinearVelocity(nVector(0, 0, 4));
    world.Step(1.0f / 60.0f);
    EXPECT_FALSE(world.IsHoldingMotion());
    item->SetLinearVelocity(nVector(0, 0, 1));
    item->ClearMotion();
    world.ReleaseHeldMotion();
    ExpectNear(nVector(0, 0, 0), item->GetLinearVelocity(), 1e-6f);
}

// An item deleted while it keeps motion leaves the world's list: ending the hold does not reach it.
TEST_F(BulletHeldMotion, AnItemDeletedWhileItKeepsMotionIsForgotten)
{
    nBulletPhysicItem* kept = NewItem(PhysicModeDynamic);
    AddBox(kept, nVector(1, 1, 1), 1.0f);
    ASSERT_TRUE(kept->Build());
    world.HoldMotion();
    kept->ApplyTorque(nVector(0, 1, 0));
    items.clear();
    world.ReleaseHeldMotion();
    EXPECT_FALSE(world.IsHoldingMotion());
}

// A script giving one body motion without end while its scene sets up is kept to a bound, and the
// log says once what happens to the rest.
TEST_F(BulletHeldMotion, AFloodOfMotionIsKeptUpToABoundAndSaidOnce)
{
    PhysicsLog log;
    TestOwner owner;
    owner.name = "Crate";
    nBulletPhysicItem* item = NewItem(PhysicModeDynamic, &owner);
    AddBox(item, nVector(1, 1, 1), 1.0f);
    ASSERT_TRUE(item->Build());
    world.HoldMotion();
    for (int i = 0; i < 300; ++i)
        item->ApplyLinearImpulse(nVector(0, 1, 0), nullptr);
    EXPECT_EQ(log.text,
              "[*] Item 'Crate' was given motion more than 256 times while its scene set up: the reset "
              "after set-up clears what came after.\n");
    item->ClearMotion();
    world.ReleaseHeldMotion();
    ExpectNear(nVector(0, 256, 0), item->GetLinearVelocity(), 1e-3f);
}
