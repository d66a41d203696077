#pragma once

#include "physics/nPhysicConstraint.h"

class btTypedConstraint;
class nBulletPhysicItem;
class nBulletWorld;

// A physics constraint over Bullet's point-to-point joint (Point) or its hinge (Hinge). Taking a
// joint out of the simulation wakes the bodies it held, which move on their own from then on.
class nBulletConstraint : public nPhysicConstraint
{
public:
    explicit nBulletConstraint(nBulletWorld* world);
    ~nBulletConstraint() override;

    void SetItemA(nPhysicItem* item) override;
    void SetPivotA(const nMatrix4& pivot) override;
    void SetItemB(nPhysicItem* item) override;
    void SetPivotB(const nMatrix4& pivot) override;
    nPhysicItem* GetItemA() const override { return m_itemA; }
    const nMatrix4& GetPivotA() const override { return m_pivotA; }
    nPhysicItem* GetItemB() const override { return m_itemB; }
    const nMatrix4& GetPivotB() const override { return m_pivotB; }
    bool Setup() override;
    void Free() override;

    btTypedConstraint* GetJoint() const { return m_joint; }
    // After a rebuild of one of its bodies, for a joint that held the old body: the joint is made
    // again on the new bodies, a pin to the world included, unless an item it joins has no body
    // or its other item was deleted; then it stays out, said in one line.
    void Remake(const nBulletPhysicItem& rebuilt);

private:
    const char* GetName() const;

    btTypedConstraint* m_joint = nullptr;
};
