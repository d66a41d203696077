/*
 * Wraps an nEmitter as a managed scene item. The frame update moves the particles by the engine's
 * frame delta, render preparation refreshes the emitter's matrices, and set-up sizes the particle
 * pool against the run budget before the base set-up builds physics and sends its event.
 */
#include "engine/items/nMEmitter.h"

#include "core/base/nMemoryBudget.h"
#include "engine/Quenvar.h"
#include "engine/items/nManagedBlock.h"
#include "engine/scene/nScene.h"

nMEmitter::nMEmitter(nScene* scene) : nMItem(scene, ItemTypeEmitter), m_emitter(scene->GetEngine())
{
    AttachItem(m_emitter);
    SetPriority(DefaultPriority);
}

nMEmitter::~nMEmitter()
{
    Retire();
}

void nMEmitter::Update()
{
    Quenvar* engine = GetScene()->GetEngine();
    // With no engine the step is zero seconds.
    m_emitter.Update(engine ? engine->GetDeltaFrame() : 0.0f);
}

void nMEmitter::PrepareRender()
{
    // The cast selects the item's matrix update, not the particle step taking dt.
    static_cast<nItem&>(m_emitter).Update();
}

void nMEmitter::Setup()
{
    // The item's name goes along so a refusal is logged under it; the base set-up runs either way.
    m_emitter.AllocatePool(&nMemoryBudget::Run(), GetName().GetText());
    nMItem::Setup();
}

bool nMEmitter::ParseTag(nMetaFile& file, nMetaTag& tag)
{
    return ParseManagedBlock(
        file, tag, *this,
        {"MEmitter", "Emitter", "could not parse managed emitter. Root tag id is incorrect ("},
        [this](nMetaFile& f, nMetaTag& part) { m_emitter.ParseTag(f, part); });
}

nMetaTag* nMEmitter::SerializeTag(nMetaFile& file)
{
    return SerializeManagedBlock(file, *this, "MEmitter", "Could not create managed root tag to serialize.\n",
                                 m_emitter.SerializeTag(file));
}
