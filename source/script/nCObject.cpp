#include "script/nCObject.h"

#include "core/base/nList.h"
#include "core/base/nLog.h"
#include "platform/nMutex.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/nObjectType.h"
#include "script/nObjectTypeLifetime.h"

#include <atomic>
#include <memory>
#include <unordered_map>

// Every live record, in the order it joined, and beside them an index of the records by object.
// The records after the last one the index took in wait to join it until an invalidation needs
// them: most records (an event's arguments) come and go before any invalidation.
struct nCObjectRecords
{
    nCObjectRecords() { handles.SetNotOwner(true); }

    nLinkedList handles;
    std::unordered_map<const void*, nCObject*> byObject; // the first record of each object's chain
    nCObject* indexedUpTo = nullptr;                     // null: none taken in yet
};

namespace
{
struct nReleasedObject
{
    int32_t type;
    void* object;
};

struct nCObjectList
{
    nMutex mutex;
    nCObjectRecords records;
    nList<nReleasedObject> released;      // owned objects waiting for destruction
    std::atomic<bool> hasReleased{false}; // lets the end of every call skip the lock
};

nCObjectList& GetHandleList()
{
    static nCObjectList list;
    return list;
}

SQInteger ReleaseCObject(SQUserPointer record, SQInteger)
{
    delete static_cast<nCObject*>(record);
    return 1;
}

SQInteger TypeOfCObject(HSQUIRRELVM vm)
{
    sq_pushstring(vm, "CObject", -1);
    return 1;
}

const nScriptClassMethod CObjectMethods[] = {
    {"_SCypeof", TypeOfCObject, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

const nScriptClassDescriptor CObjectClass = {"CObject", nullptr, CObjectMethods};

void DestroyOwnedObject(const nReleasedObject& released)
{
    const nObjectTypeLifetime* lifetime = GetObjectTypeLifetime(released.type);
    if (lifetime && lifetime->destroy)
        lifetime->destroy(released.object);
    else
        nLogHolder::Get() << "[!] Type " << GetObjectTypeDescription(released.type)
                          << " lifetime should not be managed by the VM.\n";
}
} // namespace

nCObject::nCObject(int32_t type, void* object, bool owned) : m_owned(owned), m_type(type), m_object(object)
{
    Join();
}

nCObject::~nCObject()
{
    Leave();
}

void nCObject::Bind(int32_t type, void* object, bool owned)
{
    m_owned = owned;
    m_type = type;
    m_object = object;
    Join();
}

void nCObject::Unbind()
{
    Leave();
    m_owned = false;
    m_type = ObjectTypeUndefined;
    m_object = nullptr;
}

void nCObject::Join()
{
    nCObjectList& list = GetHandleList();
    list.mutex.Lock();
    if (m_object)
        if (const nObjectTypeLifetime* lifetime = GetObjectTypeLifetime(m_type);
            lifetime && lifetime->addReference)
            lifetime->addReference(m_object);
    list.records.handles.Add(this, true, true);
    list.mutex.Unlock();
}

// A handle that went dead keeps the reference it took, but has nothing left to give it back to.
void nCObject::Leave()
{
    nCObjectList& list = GetHandleList();
    list.mutex.Lock();
    if (list.records.indexedUpTo == this)
        list.records.indexedUpTo = static_cast<nCObject*>(GetPrev());
    list.records.handles.Unlink(this);
    if (m_indexed)
        LeaveObjectChain(list.records);
    if (m_object)
    {
        if (const nObjectTypeLifetime* lifetime = GetObjectTypeLifetime(m_type);
            lifetime && lifetime->releaseReference)
            lifetime->releaseReference(m_object);
    }
    if (m_owned && m_object)
    {
        if (list.released.PushBack({m_type, m_object}))
            list.hasReleased.store(true, std::memory_order_release);
        else
            nLogHolder::Get() << "[!] Could not queue the owned object of a released handle.\n";
    }
    list.mutex.Unlock();
}

void nCObject::LeaveObjectChain(nCObjectRecords& records)
{
    if (m_nextOnObject)
        m_nextOnObject->m_previousOnObject = m_previousOnObject;
    if (m_previousOnObject)
        m_previousOnObject->m_nextOnObject = m_nextOnObject;
    else if (m_nextOnObject)
        records.byObject[m_object] = m_nextOnObject;
    else
        records.byObject.erase(m_object);
    m_previousOnObject = nullptr;
    m_nextOnObject = nullptr;
    m_indexed = false;
}

// Each waiting record joins the front of its object's chain: the order of a chain means nothing.
void nCObject::IndexWaiting(nCObjectRecords& records)
{
    nLinkedListEntry* entry = records.indexedUpTo ? records.indexedUpTo->GetNext() : records.handles.GetHead();
    for (; entry; entry = entry->GetNext())
    {
        nCObject* record = static_cast<nCObject*>(entry);
        records.indexedUpTo = record;
        if (!record->m_object)
            continue;
        record->m_indexed = true;
        const auto [first, added] = records.byObject.try_emplace(record->m_object, record);
        if (added)
            continue;
        record->m_nextOnObject = first->second;
        first->second->m_previousOnObject = record;
        first->second = record;
    }
}

// A dead record keeps the reference it took and its owned flag; it has nothing left to index.
void nCObject::MarkDeleted(nCObjectRecords& records)
{
    if (m_indexed)
        LeaveObjectChain(records);
    m_type = ObjectTypeDeletedNative;
    m_object = nullptr;
}

uint32_t nCObject::Invalidate(const void* object)
{
    nCObjectList& list = GetHandleList();
    uint32_t changed = 0;
    list.mutex.Lock();
    IndexWaiting(list.records);
    nCObject* record = nullptr;
    if (const auto found = list.records.byObject.find(object); found != list.records.byObject.end())
    {
        record = found->second;
        list.records.byObject.erase(found);
    }
    // The whole chain left the index with its key.
    while (record)
    {
        nCObject* next = record->m_nextOnObject;
        record->m_previousOnObject = nullptr;
        record->m_nextOnObject = nullptr;
        record->m_indexed = false;
        record->MarkDeleted(list.records);
        ++changed;
        record = next;
    }
    list.mutex.Unlock();
    return changed;
}

uint32_t nCObject::Invalidate(int32_t type, bool (*picked)(const void* object, const void* context),
                              const void* context)
{
    nCObjectList& list = GetHandleList();
    uint32_t changed = 0;
    list.mutex.Lock();
    for (nLinkedListEntry* entry = list.records.handles.GetHead(); entry; entry = entry->GetNext())
    {
        nCObject* handle = static_cast<nCObject*>(entry);
        if (handle->m_type == type && handle->m_object && picked(handle->m_object, context))
        {
            handle->MarkDeleted(list.records);
            ++changed;
        }
    }
    list.mutex.Unlock();
    return changed;
}

// Each entry is taken out under the lock and destroyed outside it: a destroyed object may delete
// objects that other handles point at, and invalidating those takes the lock again.
void nCObject::DestroyReleasedObjects()
{
    nCObjectList& list = GetHandleList();
    while (list.hasReleased.load(std::memory_order_acquire))
    {
        list.mutex.Lock();
        nListNode<nReleasedObject>* head = list.released.GetHead();
        const nReleasedObject released = head ? head->value : nReleasedObject{0, nullptr};
        list.released.RemoveNode(head);
        if (list.released.IsEmpty())
            list.hasReleased.store(false, std::memory_order_release);
        list.mutex.Unlock();
        if (released.object)
            DestroyOwnedObject(released);
    }
}

const nScriptClassDescriptor& nCObject::GetClassDescriptor()
{
    return CObjectClass;
}

SQUserPointer nCObject::GetClassTag()
{
    return const_cast<nScriptClassDescriptor*>(&CObjectClass);
}

bool DeclareCObjectClass(HSQUIRRELVM vm)
{
    if (DeclareScriptClass(vm, CObjectClass))
        return true;
    nLogHolder::Get() << "[!] Could not declare the script class 'CObject'.\n";
    return false;
}

bool PushCObject(HSQUIRRELVM vm, void* object, int32_t type, bool owned)
{
    std::unique_ptr<nCObject> record(new nCObject(type, object, owned));
    if (PushClassInstance(vm, "CObject", record.get(), ReleaseCObject))
    {
        record.release();
        return true;
    }
    nLogHolder::Get() << "[!] Could not allocate C Object.\n";
    return false;
}

bool ResetCObject(HSQUIRRELVM vm, SQInteger index, void* object, int32_t type, bool owned)
{
    SQUserPointer previous = nullptr;
    if (SQ_FAILED(sq_getinstanceup(vm, index, &previous, nCObject::GetClassTag(), SQFalse)))
        return false;
    if (previous)
    {
        nCObject* record = static_cast<nCObject*>(previous);
        record->Unbind();
        record->Bind(type, object, owned);
        return true;
    }
    sq_setinstanceup(vm, index, new nCObject(type, object, owned));
    sq_setreleasehook(vm, index, ReleaseCObject);
    return true;
}
