#pragma once

#include "core/math/nMatrix4.h"

#include <cstdint>

class nMetaTag;
class nPhysicItem;
class nPhysicOwner;
class nPhysicWorld;

enum nPhysicConstraintType : int32_t
{
    PhysicConstraintNone = 0,
    PhysicConstraintPoint = 1,
    PhysicConstraintHinge = 2,
};

// A joint between two items (or one item and the world). The pivots are the joint frame in each
// item's space; the point joint uses their translations. Setting an item rebuilds the joint.
class nPhysicConstraint
{
public:
    explicit nPhysicConstraint(nPhysicWorld* world) : m_world(world) {}
    nPhysicConstraint(const nPhysicConstraint&) = delete;
    nPhysicConstraint& operator=(const nPhysicConstraint&) = delete;
    virtual ~nPhysicConstraint();

    virtual void SetItemA(nPhysicItem* item) = 0;
    virtual void SetPivotA(const nMatrix4& pivot) = 0;
    virtual void SetItemB(nPhysicItem* item) = 0;
    virtual void SetPivotB(const nMatrix4& pivot) = 0;
    virtual nPhysicItem* GetItemA() const = 0;
    virtual const nMatrix4& GetPivotA() const = 0;
    virtual nPhysicItem* GetItemB() const = 0;
    virtual const nMatrix4& GetPivotB() const = 0;
    // Frees the joint, then builds and inserts it anew; false when neither item has a body.
    virtual bool Setup() = 0;
    virtual void Free() = 0;

    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { m_type = type; }
    nPhysicWorld* GetWorld() const { return m_world; }
    // The scene item that carries the joint, which names it in lines; null when none does.
    nPhysicOwner* GetOwner() const { return m_owner; }
    void SetOwner(nPhysicOwner* owner) { m_owner = owner; }

    // Told by an item that is being deleted: the item is set to none (as SetItemA or SetItemB
    // would), and the joint remembers that its other item was deleted until an item is set.
    void LoseItem(nPhysicItem* item);
    bool HasLostItem() const { return m_itemLost; }
    // Told by a physics item that is being destroyed: the joint goes, and the item without a set-up.
    void ForgetItem(nPhysicItem* item);

    // Reads a "Constraint" tag; false only for a wrong root id. A tag without "Type" gives None.
    bool ParseTag(const nMetaTag* tag);
    nMetaTag* SerializeTag() const;

protected:
    // Points the slot (item A or item B) at the item, keeping the list of joints of both the item
    // let go and the item taken; it clears the note of a lost item.
    void Relink(nPhysicItem*& slot, nPhysicItem* item);

    nPhysicWorld* m_world;
    nPhysicOwner* m_owner = nullptr;
    bool m_itemLost = false;
    int32_t m_type = PhysicConstraintPoint;
    nPhysicItem* m_itemA = nullptr;
    nPhysicItem* m_itemB = nullptr;
    nMatrix4 m_pivotA;
    nMatrix4 m_pivotB;
};
