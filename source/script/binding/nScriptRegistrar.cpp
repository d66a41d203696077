/*
 * Binds C++ natives and native classes into the root table of a Squirrel machine and reads native
 * values back from their instances. A class is known by its descriptor's address, stored as its
 * type tag. DeclareScriptClass creates and tags the class once, AddScriptClassMethods finds it
 * again by name and tag, and the instance readers compare against that tag. The functions that
 * work the stack record its top and restore it on their failure paths, so a caller sees the stack
 * as it was. Binding failures print the call stack, while a handle of the wrong type raises a
 * script error instead.
 */
#include "script/binding/nScriptRegistrar.h"

#include "platform/nstring/nString.h"
#include "script/classes/ScriptMatrix.h"
#include "script/classes/ScriptUV.h"
#include "script/classes/ScriptVector.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "script/nSquirrelVM.h"

#include <new>

namespace
{
SQInteger TypeOfGeometryTemplate(HSQUIRRELVM vm)
{
    sq_pushstring(vm, "GeometryTemplate", -1);
    return 1;
}

const nScriptClassMethod GeometryTemplateMethods[] = {
    {"_SCypeof", TypeOfGeometryTemplate, 1, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Pushes the native closure, named, with its count check and its type mask (null for none). The
// machine checks both before the function runs, and keeps C++ exceptions from crossing it.
bool PushNative(HSQUIRRELVM vm, SQFUNCTION function, SQInteger parameterCheck, const char* name,
                const char* typeMask)
{
    // The closure has no free variables. It stays on the stack whatever the later calls return,
    // and callers restore the top themselves.
    sq_newclosure(vm, function, 0);
    return SQ_SUCCEEDED(sq_setnamedparamscheck(vm, parameterCheck, typeMask)) &&
           SQ_SUCCEEDED(sq_setnativeclosurename(vm, -1, name));
}

// Expects the class on top of the stack.
bool AddMethod(HSQUIRRELVM vm, const char* slotName, const nScriptClassMethod& method)
{
    // With the key and then the closure pushed, the class sits at -3, where sq_newslot stores the
    // pair as a non-static member.
    sq_pushstring(vm, slotName, -1);
    return PushNative(vm, method.function, method.parameterCount, method.name, method.typeMask) &&
           SQ_SUCCEEDED(sq_newslot(vm, -3, SQFalse));
}
// Leaves the class of the descriptor's name on the stack when the root table (at -1) holds it.
bool PushDeclaredClass(HSQUIRRELVM vm, const nScriptClassDescriptor& descriptor)
{
    sq_pushstring(vm, descriptor.name, -1);
    SQUserPointer tag = nullptr;
    // sq_rawget replaces the key with the value it finds; when there is none, it pops the key, so
    // only the root table is left.
    if (SQ_SUCCEEDED(sq_rawget(vm, -2)))
    {
        // The tag check keeps a non-class value, or a class of the same name made from another
        // descriptor, from passing as this one.
        if (sq_gettype(vm, -1) == OT_CLASS && SQ_SUCCEEDED(sq_gettypetag(vm, -1, &tag)) && tag == &descriptor)
            return true;
        // Drops the unrelated value so the root table is on top again.
        sq_pop(vm, 1);
    }
    return false;
}
} // namespace

const nScriptClassDescriptor GeometryTemplateClass = {"GeometryTemplate", nullptr, GeometryTemplateMethods};

void RegisterNative(HSQUIRRELVM vm, const nNativeEntry& native)
{
    sq_pushroottable(vm);
    sq_pushstring(vm, native.name, -1);
    PushNative(vm, native.function, SQ_MATCHTYPEMASKSTRING, native.name, native.typeMask);
    // The root table is at -3 below the name and the closure; a slot of the same name is
    // overwritten.
    sq_newslot(vm, -3, SQFalse);
    // Pops the root table.
    sq_pop(vm, 1);
}

const char* GetRunningNativeName(HSQUIRRELVM vm)
{
    SQStackInfos info;
    // Level 0 is the innermost call, which is the native that is running.
    return SQ_SUCCEEDED(sq_stackinfos(vm, 0, &info)) && info.funcname ? info.funcname : "native";
}

bool DeclareScriptClass(HSQUIRRELVM vm, const nScriptClassDescriptor& descriptor)
{
    // Every return restores this top, so a successful declaration leaves nothing on the stack
    // either.
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    // A class already there is kept, so calling this again does not drop methods that
    // AddScriptClassMethods added later.
    if (PushDeclaredClass(vm, descriptor))
    {
        sq_settop(vm, top);
        return true;
    }
    sq_pushstring(vm, descriptor.name, -1);
    if (descriptor.baseName)
    {
        sq_pushstring(vm, descriptor.baseName, -1);
        // sq_get looks the base up in the root table, which sits at -3 below the name and the base
        // name, and follows delegates. The base replaces its key and is taken off again by
        // sq_newclass.
        if (SQ_FAILED(sq_get(vm, -3)))
        {
            sq_settop(vm, top);
            return false;
        }
    }
    // The class is tagged with the descriptor's address, which PushDeclaredClass,
    // GetClassInstanceValue and IsClassInstance compare against.
    bool declared = SQ_SUCCEEDED(sq_newclass(vm, descriptor.baseName ? SQTrue : SQFalse)) &&
                    SQ_SUCCEEDED(sq_settypetag(vm, -1, const_cast<nScriptClassDescriptor*>(&descriptor)));
    for (const nScriptClassMethod* method = descriptor.methods; declared && method->name; ++method)
    {
        declared = AddMethod(vm, method->name, *method);
        // For Matrix3 the first entry is TypeOf, so it is bound both under its own name and as
        // "_typeof".
        if (declared && method == descriptor.methods)
            declared = AddMethod(vm, "_typeof", *method);
    }
    // With the root table, the name and the class on the stack, this stores the class in the root
    // table under its name.
    declared = declared && SQ_SUCCEEDED(sq_newslot(vm, -3, SQFalse));
    sq_settop(vm, top);
    return declared;
}

bool AddScriptClassMethods(HSQUIRRELVM vm, const nScriptClassDescriptor& descriptor,
                           const nScriptClassMethod* methods)
{
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    bool added = PushDeclaredClass(vm, descriptor);
    // The loop stops at the first failure, and methods added before it stay on the class.
    for (const nScriptClassMethod* method = methods; added && method->name; ++method)
        added = AddMethod(vm, method->name, *method);
    sq_settop(vm, top);
    return added;
}

bool DeclareScriptClasses(HSQUIRRELVM vm)
{
    const nScriptClassDescriptor* const classes[] = {&nCObject::GetClassDescriptor(), &GeometryTemplateClass,
                                                     &Matrix3Class, &Matrix4Class, &VectorClass, &UVClass};
    bool declared = true;
    for (const nScriptClassDescriptor* descriptor : classes)
        declared = DeclareScriptClass(vm, *descriptor) && declared;
    return declared;
}

bool PushClassInstance(HSQUIRRELVM vm, const char* className, SQUserPointer native, SQRELEASEHOOK releaseHook)
{
    const SQInteger top = sq_gettop(vm);
    // A std::bad_alloc raised inside the machine is caught only to restore the stack. It is then
    // passed on so the caller can free the native it still owns.
    try
    {
        sq_pushroottable(vm);
        sq_pushstring(vm, className, -1);
        // sq_rawget reads only the root table's own slot, and sq_createinstance pushes an instance
        // without calling the constructor.
        if (SQ_FAILED(sq_rawget(vm, -2)) || sq_gettype(vm, -1) != OT_CLASS || SQ_FAILED(sq_createinstance(vm, -1)))
        {
            sq_settop(vm, top);
            return false;
        }
    }
    catch (const std::bad_alloc&)
    {
        sq_settop(vm, top);
        throw;
    }
    // The native is attached only once creation has succeeded, so the instance owns it only when
    // this answers true.
    sq_setinstanceup(vm, -1, native);
    sq_setreleasehook(vm, -1, releaseHook);
    // The stack is root table, class, instance: these two removals drop the class and then the
    // root table, leaving only the instance.
    sq_remove(vm, -2);
    sq_remove(vm, -2);
    return true;
}

bool InstantiateScriptClass(HSQUIRRELVM vm, const char* className, bool callConstructor)
{
    const SQInteger top = sq_gettop(vm);
    sq_pushroottable(vm);
    sq_pushstring(vm, className, -1);
    // Unlike PushClassInstance, this lookup follows the root table's delegates.
    if (SQ_FAILED(sq_get(vm, -2)) || sq_gettype(vm, -1) != OT_CLASS)
    {
        sq_settop(vm, top);
        return BindingError(vm, nString::Format("Class '%s' is not declared.", className).GetText());
    }
    bool created;
    if (callConstructor)
    {
        // The root table is the "this" argument of the call. Calling the class constructs an
        // instance, and SQTrue leaves it on the stack in place of the arguments.
        sq_pushroottable(vm);
        created = SQ_SUCCEEDED(sq_call(vm, 1, SQTrue, SQFalse)) && sq_gettype(vm, -1) == OT_INSTANCE;
    }
    else
    {
        created = SQ_SUCCEEDED(sq_createinstance(vm, -1));
    }
    if (!created)
    {
        sq_settop(vm, top);
        return BindingError(vm, nString::Format("Failed to instantiate class '%s'.", className).GetText());
    }
    sq_remove(vm, -2);
    sq_remove(vm, -2);
    return true;
}

bool BindingError(HSQUIRRELVM vm, const char* text)
{
    nSquirrelVM::PrintCallStack(vm, nString::Format("Binding error: %s", text).GetText(), nullptr);
    return false;
}

namespace
{
nCObject* GetRecord(HSQUIRRELVM vm, SQInteger index)
{
    SQUserPointer record = nullptr;
    // SQTrue makes the machine raise its own error when the value does not carry the CObject tag.
    if (SQ_FAILED(sq_getinstanceup(vm, index, &record, nCObject::GetClassTag(), SQTrue)))
        return nullptr;
    return static_cast<nCObject*>(record);
}
} // namespace

bool GetCObject(HSQUIRRELVM vm, SQInteger index, void*& object, int32_t expectedType)
{
    const nCObject* record = GetRecord(vm, index);
    if (!record)
        return false;
    // An expected type of 0 accepts a handle of any type.
    if (expectedType != 0 && record->GetType() != expectedType)
    {
        const nString expected = GetObjectTypeDescription(expectedType);
        const nString actual = GetObjectTypeDescription(record->GetType());
        sq_throwerror(vm, nString::Format("Expected '%s' got '%s'", expected.GetText(), actual.GetText()).GetText());
        return false;
    }
    object = record->GetObject();
    return true;
}

bool GetCObjectType(HSQUIRRELVM vm, SQInteger index, int32_t& type)
{
    const nCObject* record = GetRecord(vm, index);
    if (!record)
        return false;
    type = record->GetType();
    return true;
}

SQUserPointer GetClassInstanceValue(HSQUIRRELVM vm, SQInteger index, const nScriptClassDescriptor& descriptor)
{
    SQUserPointer value = nullptr;
    // SQFalse raises no error, so a value of another class simply yields null.
    if (SQ_FAILED(sq_getinstanceup(vm, index, &value, const_cast<nScriptClassDescriptor*>(&descriptor), SQFalse)))
        return nullptr;
    return value;
}

bool IsClassInstance(HSQUIRRELVM vm, SQInteger index, const nScriptClassDescriptor& descriptor)
{
    SQUserPointer value = nullptr;
    return SQ_SUCCEEDED(sq_getinstanceup(vm, index, &value, const_cast<nScriptClassDescriptor*>(&descriptor), SQFalse));
}
