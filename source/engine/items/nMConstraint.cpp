/*
 * Builds a managed item around a plain nItem for its transform and, when the scene has a physics
 * world, a physics constraint owned by it. Set-up, parsing and saving all go to that constraint
 * through the shared managed-block helpers, and each step does nothing for the constraint when
 * there is none.
 */
#include "engine/items/nMConstraint.h"

#include "core/base/nLog.h"
#include "engine/items/nItemTags.h"
#include "engine/items/nManagedBlock.h"
#include "engine/scene/nScene.h"
#include "physics/nPhysicConstraint.h"
#include "physics/nPhysicWorld.h"

nMConstraint::nMConstraint(nScene* scene) : nMItem(scene, ItemTypeConstraint), m_item(scene->GetEngine())
{
    AttachItem(m_item);
    if (nPhysicWorld* world = scene->GetPhysicWorld())
        m_constraint = world->NewConstraint();
    if (m_constraint)
        m_constraint->SetOwner(this);
}

nMConstraint::~nMConstraint()
{
    // The constraint is let go first; Retire, guarded by its own flag, then sends the delete event
    // and takes the item out of the scene.
    ReleaseConstraint();
    Retire();
}

void nMConstraint::ReleaseConstraint()
{
    if (!m_constraint)
        return;
    // The pointer is nulled after the delete, so a second call returns at once.
    m_constraint->Free();
    delete m_constraint;
    m_constraint = nullptr;
}

void nMConstraint::Setup()
{
    if (m_constraint)
        m_constraint->Setup();
}

bool nMConstraint::ParseTag(nMetaFile& file, nMetaTag& tag)
{
    return ParseManagedBlock(file, tag, *this,
                             {"MConstraint", "Constraint", "Could not parse managed constraint. Root tag id is incorrect ("},
                             [this](nMetaFile&, nMetaTag& part) {
                                 // Each part of the block goes to the constraint; without one, the
                                 // parts are read and dropped.
                                 if (m_constraint)
                                     m_constraint->ParseTag(&part);
                             });
}

nMetaTag* nMConstraint::SerializeTag(nMetaFile& file)
{
    // Without a constraint a null inner tag is handed over.
    return SerializeManagedBlock(file, *this, "MConstraint", "Could not create managed constraint tag to serialize.\n",
                                 m_constraint ? m_constraint->SerializeTag() : nullptr);
}
