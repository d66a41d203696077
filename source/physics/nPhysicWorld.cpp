#include "physics/nPhysicWorld.h"

#include "physics/nPhysicItem.h"

// Items still keeping motion forget it: they must not reach a world that is gone.
nPhysicWorld::~nPhysicWorld()
{
    while (nList<nPhysicItem*>::Node* node = m_motionHolders.GetHead())
    {
        nPhysicItem* item = node->value;
        m_motionHolders.RemoveNode(node);
        item->DropHeldMotion();
    }
    m_listeners.Clear();
}

// The hold ends first, so that the motion given again is given, not kept once more.
void nPhysicWorld::ReleaseHeldMotion()
{
    m_holdingMotion = false;
    while (nList<nPhysicItem*>::Node* node = m_motionHolders.GetHead())
    {
        nPhysicItem* item = node->value;
        m_motionHolders.RemoveNode(node);
        item->GiveHeldMotion();
    }
}

void nPhysicWorld::DrawDebug(uint32_t, nRenderView*, nRasterFont*) {}
