/*
 * Base of the managed scene items. It registers with its scene on construction, takes a physics
 * item when the scene has a physics world, and sends lifecycle events through the item event
 * handler. A subclass must call AttachItem in its constructor, since the channel, rotation,
 * location and reset methods all reach through m_item. Retire undoes the registration once,
 * whichever destructor calls it first.
 */
#include "engine/items/nMItem.h"

#include "core/base/nLog.h"
#include "core/base/nMemory.h"
#include "core/base/nMemoryBudget.h"
#include "core/math/nQuaternion.h"
#include "core/math/nRandom.h"
#include "engine/items/nItem.h"
#include "engine/scene/nScene.h"
#include "physics/nPhysicItem.h"
#include "physics/nPhysicWorld.h"
#include "script/nObjectType.h"
#include "script/units/nItemEventHandler.h"
#include "script/units/nManagerScriptUnit.h"

#include <algorithm>
#include <new>

// Managed items are counted under the item memory category.
void* nMItem::operator new(size_t size) noexcept
{
    return MemNew(size, MemCategoryItem);
}

void nMItem::operator delete(void* memory) noexcept
{
    MemDelete(memory, MemCategoryItem);
}

nMItem::nMItem(nScene* scene, int32_t kind)
    : m_scene(scene), m_kind(kind), m_eventHandler(&nItemEventHandler::Get())
{
    m_scene->AddMItem(this);
    if (nPhysicWorld* world = m_scene->GetPhysicWorld())
        SetPhysicItem(world->NewItem());
}

void nMItem::OnCachedMethodsChanged()
{
    m_scene->ItemScriptMethodsChanged();
}

nMItem::~nMItem()
{
    // When a subclass destructor already retired the item, this call returns at once on the
    // retired flag.
    Retire();
    SetPhysicItem(nullptr);
    nMemoryBudget::Run().Release(m_budgetBytes);
}

void nMItem::AttachItem(nItem& item)
{
    m_item = &item;
    item.SetMItem(this);
}

void nMItem::Retire()
{
    if (m_retired)
        return;
    m_retired = true;
    if (!m_deleteEventSkipped)
        m_eventHandler->OnDelete(this);
    DeleteScriptUnits();
    m_scene->RemoveMItem(this);
}

void nMItem::SetPhysicItem(nPhysicItem* item)
{
    // The old physics item is freed and deleted before the new one takes its place; null only
    // frees.
    if (m_physicItem)
    {
        m_physicItem->Free();
        delete m_physicItem;
    }
    m_physicItem = item;
    if (item)
        item->SetOwner(this);
}

const nMatrix4& nMItem::GetPhysicWorldMatrix()
{
    return m_item->GetWorldMatrix();
}

bool nMItem::GetChannelValue(int32_t channel, float& out)
{
    // Channels 1 to 3 are position, 4 to 6 rotation and 7 to 9 scale; channel 5 gives axis (5 - 1)
    // % 3 = 1, rotation y.
    if (channel < 1 || channel > 9)
        return false;
    const int32_t axis = (channel - 1) % 3;
    const nVector& value = channel <= 3 ? m_item->GetPosition() : channel <= 6 ? m_item->GetRotation() : m_item->GetScale();
    out = axis == 0 ? value.x : axis == 1 ? value.y : value.z;
    return true;
}

bool nMItem::SetChannelValue(int32_t channel, float value)
{
    if (channel < 1 || channel > 9)
        return false;
    const int32_t axis = (channel - 1) % 3;
    // The copy gets one component replaced and goes back through the setter, so the item's
    // matrices are flagged stale.
    const auto replaced = [axis, value](nVector vector) {
        (axis == 0 ? vector.x : axis == 1 ? vector.y : vector.z) = value;
        return vector;
    };
    if (channel <= 3)
        m_item->SetPosition(replaced(m_item->GetPosition()));
    else if (channel <= 6)
        m_item->SetRotation(replaced(m_item->GetRotation()));
    else
        m_item->SetScale(replaced(m_item->GetScale()));
    return true;
}

void nMItem::GetRotationQuaternion(nQuaternion& out)
{
    const nVector& angles = m_item->GetRotation();
    // The angles are read in the item's own rotation order.
    out = nQuaternion::FromEuler(angles.x, angles.y, angles.z, m_item->GetRotationOrder());
}

bool nMItem::SetRotationQuaternion(const nQuaternion& rotation)
{
    m_item->SetRotationQuaternion(rotation);
    return true;
}

void nMItem::SetFlag(uint32_t bits, bool on)
{
    if (on)
        m_flags |= bits;
    else
        m_flags &= ~bits;
}

bool nMItem::IsEnabled() const
{
    return m_enabled;
}

void nMItem::Setup()
{
    if (m_physicItem)
        m_physicItem->Build();
    m_eventHandler->OnSetupDone(this);
}

nScriptUnit* nMItem::CreateScriptUnit()
{
    auto* unit = new (std::nothrow) nManagerScriptUnit(m_scene->GetVM());
    if (unit)
        unit->SetOwner(static_cast<nMItem*>(this), ObjectTypeItem);
    return AppendScriptUnit(unit, m_name.GetText() ? m_name.GetText() : "");
}

void nMItem::SetPriority(float priority)
{
    m_priority = priority;
    // Only a light's priority change makes the scene sort its items again.
    if (m_kind == ItemTypeLight)
        m_scene->SortItems();
}

void nMItem::SetLogicMatrices(const nMatrix4& latest, const nMatrix4& previous)
{
    m_logicMatrix = latest;
    m_previousLogicMatrix = previous;
}

void nMItem::SetupScript()
{
    m_eventHandler->OnSetup(this);
}

void nMItem::SendReset()
{
    m_eventHandler->OnReset(this);
}

void nMItem::RecordLocation()
{
    // Multiplying by the inverse pivot keeps the pivot out of the record; restoring multiplies the
    // current pivot back on.
    m_recordedLocation = m_item->GetLocalMatrix() * m_item->GetPivot().InverseAffine();
    m_hasRecordedLocation = true;
}

void nMItem::RestoreLocation()
{
    // As a local matrix, decomposed again into position, rotation and scale.
    if (m_hasRecordedLocation)
        m_item->SnapshotMatrix(m_recordedLocation * m_item->GetPivot(), true, false);
}

void nMItem::SetLogicTransformation(const nMatrix4& matrix)
{
    // Latest and previous are equal, so the logic sees no motion across the reset.
    m_logicMatrix = matrix;
    m_previousLogicMatrix = matrix;
}

void nMItem::Reset()
{
    if (m_physicItem)
    {
        m_physicItem->ClearMotion();
        // Motion is cleared and the physics body placed at the item's world matrix.
        m_physicItem->SetMatrix(m_item->GetWorldMatrix());
    }
    SetLogicTransformation(m_item->GetLocalMatrix());
    // The scene update runs logic at 0.1 steps per second at least, so the spread never exceeds that.
    m_logicClock = RandomFloat(1.0f / std::max(m_logicRate, MinimumLogicRate));
}
