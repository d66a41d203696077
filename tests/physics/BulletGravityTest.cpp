#include "PhysicsTestSupport.h"

#include <memory>
#include <vector>

namespace
{
class BulletGravity : public PhysicsWorldFixture
{
protected:
    nBulletPhysicItem* NewBox(float y)
    {
        owners.emplace_back(std::make_unique<TestOwner>());
        owners.back()->matrix = nMatrix4::FromTranslation(0, y, 0);
        nBulletPhysicItem* item = NewItem(PhysicModeDynamic, owners.back().get());
        AddBox(item, nVector(1, 1, 1), 1.0f);
        return item;
    }

    std::vector<std::unique_ptr<TestOwner>> owners;
};
} // namespace

// The world's gravity reaches the bodies already built that have none of their own, and wakes
// them; a gravity of a body's own (given before its build or after) stays, also through a rebuild.
TEST_F(BulletGravity, AChangeReachesTheBuiltBodiesWithoutAGravityOfTheirOwn)
{
    nBulletPhysicItem* plain = NewBox(0);
    nBulletPhysicItem* asleep = NewBox(10);
    nBulletPhysicItem* own = NewBox(20);
    own->SetGravity(nVector(0, -2, 0));
    for (nBulletPhysicItem* item : {plain, asleep, own})
        ASSERT_TRUE(item->Build());
    asleep->SetSleeping(true);
    world.Step(1.0f / 60.0f);
    ASSERT_FALSE(asleep->IsActive());

    world.SetGravity(nVector(0, -20, 0));
    ExpectNear(nVector(0, -20, 0), plain->GetGravity(), 1e-5f);
    ExpectNear(nVector(0, -20, 0), asleep->GetGravity(), 1e-5f);
    EXPECT_TRUE(asleep->IsActive());
    ExpectNear(nVector(0, -2, 0), own->GetGravity(), 1e-5f);
    ASSERT_TRUE(own->Build());
    ExpectNear(nVector(0, -2, 0), own->GetGravity(), 1e-5f);
    nBulletPhysicItem* later = NewBox(30);
    ASSERT_TRUE(later->Build());
    ExpectNear(nVector(0, -20, 0), later->GetGravity(), 1e-5f);
}

// The same gravity again changes nothing, so a sleeping body sleeps on.
TEST_F(BulletGravity, TheSameGravityAgainWakesNothing)
{
    nBulletPhysicItem* box = NewBox(0);
    ASSERT_TRUE(box->Build());
    box->SetSleeping(true);
    world.Step(1.0f / 60.0f);
    ASSERT_FALSE(box->IsActive());
    world.SetGravity(world.GetGravity());
    EXPECT_FALSE(box->IsActive());
}
