/*
 * Bookkeeping shared by every joint type. Relink keeps each item's list of joints in step with
 * slots A and B. An item that goes away is handled in one of two ways: LoseItem clears its slot
 * through the setters, and ForgetItem frees the joint and clears the slot directly. ParseTag and
 * SerializeTag read and write the joint's type and pivots as a "Constraint" tag.
 */
#include "physics/nPhysicConstraint.h"

#include "core/base/nLog.h"
#include "core/nml/nMetaTag.h"
#include "physics/nPhysicItem.h"

nPhysicConstraint::~nPhysicConstraint()
{
    // Unlinks the joint from both items' lists before it goes.
    Relink(m_itemA, nullptr);
    Relink(m_itemB, nullptr);
}

void nPhysicConstraint::Relink(nPhysicItem*& slot, nPhysicItem* item)
{
    nPhysicItem* old = slot;
    slot = item;
    // Cleared before the early return, so setting the same item again still clears the note.
    m_itemLost = false;
    if (old == item)
        return;
    // An item held in both slots keeps the joint in its list until neither slot holds it: with A
    // and B both X, clearing A leaves X listed through B.
    if (old && old != m_itemA && old != m_itemB)
        old->m_constraints.Remove(this);
    // The Find check stops a duplicate entry when the item is already listed.
    if (item && !item->m_constraints.Find(this))
        item->m_constraints.PushBack(this);
}

void nPhysicConstraint::LoseItem(nPhysicItem* item)
{
    if (m_itemA == item)
        SetItemA(nullptr);
    if (m_itemB == item)
        SetItemB(nullptr);
    // Set after the setters because Relink clears the flag.
    m_itemLost = true;
}

void nPhysicConstraint::ForgetItem(nPhysicItem* item)
{
    // The slots are then cleared without Relink, so the item's list of joints is left as it is.
    Free();
    if (m_itemA == item)
        m_itemA = nullptr;
    if (m_itemB == item)
        m_itemB = nullptr;
}

bool nPhysicConstraint::ParseTag(const nMetaTag* tag)
{
    nLog& log = nLogHolder::Get();
    if (!tag || tag->GetName() != "Constraint")
    {
        log << "[!] Could not parse physic constraint. Root tag id is incorrect ("
            << (tag ? tag->GetName().GetText() : "") << ").\n";
        return false;
    }
    // Through the setters, so that the joint and the items' links to it go too.
    SetItemA(nullptr);
    SetItemB(nullptr);
    // A tag without "Type" leaves None, not the constructor's Point.
    m_type = PhysicConstraintNone;
    m_pivotA = nMatrix4();
    m_pivotB = nMatrix4();

    nLinkedListIterator iterator;
    while (const nMetaTag* child = tag->GetNextChild(iterator))
    {
        const nString& name = child->GetName();
        if (name == "Type")
        {
            nString text;
            child->GetValue().GetString(text);
            // Any text other than "Point" or "Hinge" gives None.
            m_type = text == "Point" ? PhysicConstraintPoint
                                     : (text == "Hinge" ? PhysicConstraintHinge : PhysicConstraintNone);
        }
        else if (name == "PivotA")
            m_pivotA.Parse(child);
        else if (name == "PivotB")
            m_pivotB.Parse(child);
        else
            log << "[*] Unknown tag '" << name << "' in <PhysicConstraint>.\n";
    }
    return true;
}

nMetaTag* nPhysicConstraint::SerializeTag() const
{
    nMetaTag* tag = new nMetaTag("Constraint");
    if (!tag)
    {
        nLogHolder::Get() << "[!] Could not create physic constraint root tag to serialize.\n";
        return nullptr;
    }
    // A None type writes no "Type" child, and ParseTag reads that back as None.
    if (m_type != PhysicConstraintNone)
        tag->AddChildString("Type", m_type == PhysicConstraintPoint
                                        ? "Point"
                                        : (m_type == PhysicConstraintHinge ? "Hinge" : "None"));
    tag->AddChildTag(m_pivotA.Serialize("PivotA"));
    tag->AddChildTag(m_pivotB.Serialize("PivotB"));
    return tag;
}
