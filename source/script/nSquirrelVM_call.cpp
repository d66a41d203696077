/*
 * Moves values between the engine and the Squirrel stack, and carries out the host's table, array,
 * slot and call operations. Host values go onto the stack through PushValue and come back through
 * ReadValue, which wraps anything but a number, bool or string in a new handle. A call takes three
 * steps: BeginCall pushes the function and its this and saves the stack base and the lent-handle
 * count, PushArgument adds values, and EndCall runs sq_call and restores both. RunFile and EndCall
 * destroy released engine objects only when the outermost RunScope ends.
 */
#include "script/nSquirrelVM.h"

#include "core/base/nLog.h"
#include "platform/nPlatform.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "script/nScriptValue.h"
#include "script/nSquirrelObject.h"

// Every operation here restores the stack top it found, whatever path it leaves by; only a
// prepared call keeps its function and arguments on the stack until EndCall.

namespace
{
// A handle of another machine, or one whose machine was closed, names nothing in this one.
const HSQOBJECT* FindObject(const nScriptVM* machine, nScriptObject* object)
{
    if (!object || object->GetMachine() != machine)
        return nullptr;
    const nSquirrelObject* held = static_cast<nSquirrelObject*>(object);
    // Closing the machine detaches its handles, so a handle that outlived a close is refused here
    // rather than pushed as null.
    return held->IsAttached() ? &held->GetHandle() : nullptr;
}
const nCObject* HandleAt(HSQUIRRELVM vm, SQInteger index)
{
    SQUserPointer pointer = nullptr;
    // Only an instance carrying the nCObject class tag counts as a handle; any other value yields
    // null, so callers need not check the type first.
    if (sq_gettype(vm, index) != OT_INSTANCE ||
        SQ_FAILED(sq_getinstanceup(vm, index, &pointer, nCObject::GetClassTag())))
        return nullptr;
    return static_cast<const nCObject*>(pointer);
}

bool IsDeadHandle(HSQUIRRELVM vm, SQInteger index)
{
    const nCObject* handle = HandleAt(vm, index);
    return handle && handle->GetType() == ObjectTypeDeletedNative;
}
} // namespace

bool nSquirrelVM::PushParent(nScriptObject* parent)
{
    // Example: SetSlot with a null parent writes a global.
    if (!parent)
    {
        sq_pushroottable(m_vm);
        return true;
    }
    const HSQOBJECT* object = FindObject(this, parent);
    if (!object)
    {
        // Nothing is pushed on this path, so a caller that resets its saved top sees the same
        // stack either way.
        nLogHolder::Get() << "[!] The script object does not belong to this script machine.\n";
        return false;
    }
    sq_pushobject(m_vm, *object);
    return true;
}

bool nSquirrelVM::PushValue(const nScriptValue& value)
{
    switch (value.GetKind())
    {
    case ScriptValuePlain:
    {
        const nVariant& plain = value.GetValue();
        switch (plain.GetType())
        {
        case TagTypeReal:
        {
            float number = 0.0f;
            plain.GetFloat(number);
            sq_pushfloat(m_vm, number);
            return true;
        }
        case TagTypeBool:
        {
            bool flag = false;
            plain.GetBool(flag);
            sq_pushbool(m_vm, flag ? SQTrue : SQFalse);
            return true;
        }
        case TagTypeInteger:
        {
            int32_t number = 0;
            plain.GetInt(number);
            sq_pushinteger(m_vm, number);
            return true;
        }
        case TagTypeString:
        {
            nString text;
            plain.GetString(text);
            // A null text pushes an empty string, and the explicit length copies the whole text
            // rather than stopping at the first zero byte.
            sq_pushstring(m_vm, text.GetText() ? text.GetText() : "",
                          static_cast<SQInteger>(text.GetLength()));
            return true;
        }
        default:
            break;
        }
        break;
    }
    case ScriptValueObject:
        // A handle from another machine, or one that has been detached, falls through to the
        // failure message below.
        if (const HSQOBJECT* object = FindObject(this, value.GetScriptObject()))
        {
            sq_pushobject(m_vm, *object);
            return true;
        }
        break;
    case ScriptValueNative:
        return PushCObject(m_vm, value.GetNativeObject(), value.GetNativeType());
    default:
        break;
    }
    nLogHolder::Get() << "[!] The value has no script form.\n";
    return false;
}

void nSquirrelVM::ReadValue(SQInteger index, nScriptValue& out)
{
    switch (sq_gettype(m_vm, index))
    {
    case OT_FLOAT:
    {
        SQFloat number = 0.0f;
        sq_getfloat(m_vm, index, &number);
        out.SetFloat(number);
        break;
    }
    case OT_BOOL:
    {
        SQBool flag = SQFalse;
        sq_getbool(m_vm, index, &flag);
        out.SetBool(flag != SQFalse);
        break;
    }
    case OT_INTEGER:
    {
        SQInteger number = 0;
        sq_getinteger(m_vm, index, &number);
        // The value is cut to int32_t, so script integers outside that range do not come back
        // unchanged.
        out.SetInt(static_cast<int32_t>(number));
        break;
    }
    case OT_STRING:
    {
        const SQChar* text = "";
        sq_getstring(m_vm, index, &text);
        out.SetString(text);
        break;
    }
    default:
    {
        // Every other type, null included, becomes a new nSquirrelObject that holds a reference on
        // the object, and it is handed to out with true.
        HSQOBJECT object;
        sq_getstackobj(m_vm, index, &object);
        out.SetObject(new nSquirrelObject(this, object), true);
        break;
    }
    }
}

nScriptObject* nSquirrelVM::WrapTop()
{
    HSQOBJECT object;
    sq_getstackobj(m_vm, -1, &object);
    return new nSquirrelObject(this, object);
}

nScriptObject* nSquirrelVM::GetObject(const char* name, nScriptObject* parent)
{
    if (!IsOpen() || !name)
        return nullptr;
    // sq_get can run a metamethod, so the scope defers any Close that script code asks for until
    // this returns.
    RunScope scope(*this);
    const SQInteger top = sq_gettop(m_vm);
    nScriptObject* result = nullptr;
    if (PushParent(parent))
    {
        sq_pushstring(m_vm, name, -1);
        if (SQ_SUCCEEDED(sq_get(m_vm, -2)))
            result = WrapTop();
    }
    // Resetting the saved top drops the parent, key and value on every path, including when
    // PushParent pushed nothing.
    sq_settop(m_vm, top);
    return result;
}

bool nSquirrelVM::RunFile(const nString& path, bool)
{
    if (!IsOpen())
    {
        nLogHolder::Get() << "[!] Cannot run '" << path << "': the script machine is not open.\n";
        return false;
    }
    nAutoArray<uint8_t> text(MemCategoryGeneral);
    if (!nPlatform::Get().GetIOSystem().LoadFile(path, text))
        return false;
    RunScope scope(*this);
    const SQInteger top = sq_gettop(m_vm);
    const char* source = text.GetCount() ? reinterpret_cast<const char*>(text.GetData()) : "";
    // On success the compiled closure is left on the stack, and the root table pushed next is its
    // this, which makes the parameter count 1.
    if (m_compiledScripts.Push(m_vm, path.GetText() ? path.GetText() : "", source, text.GetCount()))
    {
        sq_pushroottable(m_vm);
        // The count is raised only while the file runs, so an Include inside it sees this file in
        // the nesting depth.
        ++m_fileNesting;
        // The result is ignored: a runtime error reaches the listener through the error hook and
        // changes the state, and RunFile still answers true.
        sq_call(m_vm, 1, SQFalse, SQTrue);
        --m_fileNesting;
    }
    else
        NoteFileCompileError();
    if (m_vm)
        sq_settop(m_vm, top);
    // This runs while this call's scope still counts, so only an outermost RunFile (depth 1)
    // destroys the released engine objects.
    DestroyReleasedObjectsAtOutermostEnd();
    return true;
}

nScriptObject* nSquirrelVM::NewTable()
{
    if (!IsOpen())
        return nullptr;
    // The table is wrapped before it is popped, so the handle's reference keeps it alive once it
    // is off the stack.
    sq_newtable(m_vm);
    nScriptObject* table = WrapTop();
    sq_poptop(m_vm);
    return table;
}

nScriptObject* nSquirrelVM::NewArray()
{
    if (!IsOpen())
        return nullptr;
    sq_newarray(m_vm, 0);
    nScriptObject* array = WrapTop();
    sq_poptop(m_vm);
    return array;
}

// Tables and classes gain missing slots; an instance keeps the members its class declared, so a
// name it lacks is left unwritten.
bool nSquirrelVM::SetSlot(const char* name, const nScriptValue& value, nScriptObject* parent)
{
    if (!IsOpen() || !name)
        return false;
    RunScope scope(*this);
    const SQInteger top = sq_gettop(m_vm);
    if (!PushParent(parent))
        return false;
    const SQObjectType type = sq_gettype(m_vm, -1);
    sq_pushstring(m_vm, name, -1);
    const bool pushed = PushValue(value);
    if (pushed)
    {
        // Example: for an instance whose class lacks the name, sq_set fails and its result is
        // ignored, so SetSlot still answers true.
        if (type == OT_TABLE || type == OT_CLASS)
            sq_newslot(m_vm, -3, SQFalse);
        else
            sq_set(m_vm, -3);
    }
    sq_settop(m_vm, top);
    return pushed;
}

bool nSquirrelVM::GetSlot(const char* name, nScriptValue& out, nScriptObject* parent)
{
    if (!IsOpen() || !name)
        return false;
    RunScope scope(*this);
    const SQInteger top = sq_gettop(m_vm);
    bool found = false;
    if (PushParent(parent))
    {
        sq_pushstring(m_vm, name, -1);
        found = SQ_SUCCEEDED(sq_get(m_vm, -2));
        if (found)
            ReadValue(-1, out);
    }
    sq_settop(m_vm, top);
    return found;
}

void nSquirrelVM::ClearDeadNativeGlobal(const char* name, nScriptObject* replacement)
{
    if (!IsOpen() || !name)
        return;
    const SQInteger top = sq_gettop(m_vm);
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, name, -1);
    // Only a slot holding a dead handle is touched; a live handle, any other value or a missing
    // name leaves the root table as it was.
    if (SQ_SUCCEEDED(sq_get(m_vm, -2)) && IsDeadHandle(m_vm, -1))
    {
        // The dead value is popped and the key is pushed again, so that root, key and new value
        // sit at -3, -2 and -1 for sq_set.
        sq_poptop(m_vm);
        sq_pushstring(m_vm, name, -1);
        const HSQOBJECT* previous = FindObject(this, replacement);
        if (previous)
            sq_pushobject(m_vm, *previous);
        // Example: a replacement that reads dead as well is popped, and null is written instead,
        // the same as when no replacement is given.
        if (!previous || IsDeadHandle(m_vm, -1))
        {
            if (previous)
                sq_poptop(m_vm);
            sq_pushnull(m_vm);
        }
        sq_set(m_vm, -3);
    }
    sq_settop(m_vm, top);
}

int32_t nSquirrelVM::GetNativeGlobal(const char* name, const void*& object)
{
    object = nullptr;
    if (!IsOpen() || !name)
        return ObjectTypeUndefined;
    const SQInteger top = sq_gettop(m_vm);
    sq_pushroottable(m_vm);
    sq_pushstring(m_vm, name, -1);
    const nCObject* handle = SQ_SUCCEEDED(sq_get(m_vm, -2)) ? HandleAt(m_vm, -1) : nullptr;
    sq_settop(m_vm, top);
    if (!handle)
        return ObjectTypeUndefined;
    // The type comes from the handle itself, so a dead handle answers ObjectTypeDeletedNative
    // rather than ObjectTypeUndefined.
    object = handle->GetObject();
    return handle->GetType();
}

bool nSquirrelVM::ArrayAppend(const nScriptValue& value, nScriptObject* array)
{
    if (!IsOpen())
        return false;
    const SQInteger top = sq_gettop(m_vm);
    bool appended = false;
    // A null array pushes the root table, which then fails the array-type check.
    if (PushParent(array))
    {
        if (sq_gettype(m_vm, -1) != OT_ARRAY)
            nLogHolder::Get() << "[!] Cannot append to a script object that is not an array.\n";
        else if (PushValue(value))
            appended = SQ_SUCCEEDED(sq_arrayappend(m_vm, -2));
    }
    sq_settop(m_vm, top);
    return appended;
}

bool nSquirrelVM::BeginCall(const char* name, nScriptObject* function, nScriptObject* self)
{
    if (!IsOpen() || GetState() != ScriptVMRunning)
        return false;
    // A call begun and never ended is dropped first, which restores its stack and its lent
    // handles.
    AbandonCall();
    const SQInteger top = sq_gettop(m_vm);
    m_pendingFunction = nullptr;
    if (function)
    {
        const HSQOBJECT* callee = FindObject(this, function);
        if (!callee)
            return false;
        sq_pushobject(m_vm, *callee);
        // The held function is kept so that EndCallTo can cache on it the argument count it
        // accepts.
        m_pendingFunction = static_cast<nSquirrelObject*>(function);
    }
    else
    {
        if (!name || !PushParent(self))
            return false;
        sq_pushstring(m_vm, name, -1);
        if (SQ_FAILED(sq_get(m_vm, -2)))
        {
            sq_settop(m_vm, top);
            return false;
        }
        sq_remove(m_vm, -2);
    }
    // Example: BeginCall("OnTick", nullptr, nullptr) leaves the root table's OnTick and then the
    // root table on the stack, with m_argumentCount at 1 for this.
    if (!PushParent(self))
    {
        sq_settop(m_vm, top);
        return false;
    }
    m_callBase = top;
    m_callLentBase = m_argumentHandles.GetLentCount();
    m_argumentCount = 1;
    m_callPending = true;
    return true;
}

// A value without a script form still takes its argument's place, as null, so the script
// function sees its parameters where it expects them.
bool nSquirrelVM::PushArgument(const nScriptValue& value)
{
    if (!m_callPending || !IsOpen())
        return false;
    // The count is raised before the push, so the null placeholder below keeps later arguments in
    // their positions.
    ++m_argumentCount;
    const bool pushed = value.GetKind() == ScriptValueNative
                            ? m_argumentHandles.Push(m_vm, value.GetNativeObject(), value.GetNativeType())
                            : PushValue(value);
    if (pushed)
        return true;
    sq_pushnull(m_vm);
    // False reports that this value was lost; the call stays pending and can still be ended.
    return false;
}

bool nSquirrelVM::EndCall(nScriptValue* out)
{
    if (!m_callPending)
        return false;
    if (!IsOpen() || GetState() != ScriptVMRunning)
    {
        AbandonCall();
        return false;
    }
    RunScope scope(*this);
    // The base and the lent count are copied to locals, because a nested BeginCall made by a
    // native overwrites the members.
    const SQInteger base = m_callBase;
    const size_t lentBase = m_callLentBase;
    // The flag is cleared before sq_call, so a nested BeginCall from a native finds nothing
    // pending and does not unwind this call.
    m_callPending = false;
    // On success the return value is pushed, so ReadValue finds it at -1 before the top goes back
    // to the base.
    const bool called = SQ_SUCCEEDED(sq_call(m_vm, m_argumentCount, SQTrue, SQTrue));
    if (called && out)
        ReadValue(-1, *out);
    if (m_vm)
    {
        sq_settop(m_vm, base);
        m_argumentHandles.TakeBack(m_vm, lentBase);
    }
    DestroyReleasedObjectsAtOutermostEnd();
    return called;
}

// The check the runtime would make on entering the function, made before the call so that the error
// can name what was called: the runtime's own error knows neither the function nor its class, and
// its call stack holds no frame of the script that is wrong (only the code that sent the event).
bool nSquirrelVM::EndCallTo(nScriptValue* out, const nScriptCallee& callee)
{
    if (!m_callPending || !IsOpen() || GetState() != ScriptVMRunning ||
        (m_pendingFunction && m_pendingFunction->m_argumentCountTaken == m_argumentCount))
        return EndCall(out);
    // The closure sits one above the saved base. Example: with base 5 and two arguments, the
    // function is at 6 and m_argumentCount is 3, this included.
    if (sq_closuretakes(m_vm, m_callBase + 1, m_argumentCount))
    {
        // Only a held function caches the answer; a function looked up by name is checked on every
        // call.
        if (m_pendingFunction)
            m_pendingFunction->m_argumentCountTaken = m_argumentCount;
        return EndCall(out);
    }
    // The call is dropped before the report, so its values leave the stack and the function never
    // runs.
    AbandonCall();
    // Level 0 is passed because no hook frame sits above the host's call here, unlike in
    // RuntimeErrorHook.
    ReportRuntimeError(m_vm,
                       nString::Format("wrong number of parameters in '%s' of class '%s' (%s)",
                                       callee.function ? callee.function : "", callee.className,
                                       callee.script)
                           .GetText(),
                       0);
    return false;
}

// A nested call (an event sent from a native) ends inside the outer call's native, which may still
// walk the objects a script released: only the outermost end destroys them.
void nSquirrelVM::DestroyReleasedObjectsAtOutermostEnd()
{
    // Depth 1 means only the caller's own RunScope is live; an end nested inside a native sees 2
    // or more and leaves the objects alone.
    if (m_runDepth == 1)
        nCObject::DestroyReleasedObjects();
}

void nSquirrelVM::AbandonCall()
{
    if (!m_callPending)
        return;
    m_callPending = false;
    if (!m_vm)
        return;
    // Going back to the base removes the function, this and any arguments pushed so far.
    sq_settop(m_vm, m_callBase);
    m_argumentHandles.TakeBack(m_vm, m_callLentBase);
}
