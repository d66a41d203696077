#pragma once

#include "core/base/nList.h"
#include "platform/nstring/nString.h"

#include <cstdint>

class Quenvar;
class nSandbox;
class nScriptObject;
class nScriptValue;
class nScriptVMListener;

enum nScriptVMState : int32_t
{
    ScriptVMRunning = 0,
    ScriptVMRuntimeError = 1,
    ScriptVMHostError = 2,
};

// The script function a call from the host is meant for, as a runtime error names it: the event,
// the class that defines it and the file of that class.
struct nScriptCallee
{
    const char* function;
    const char* className;
    const char* script;
};

struct nScriptCallStackRecord
{
    nString source;
    nString function;
    int32_t line = -1; // -1 for a native function
};

// The script virtual machine as the engine sees it. Nothing is thrown across it: operations
// answer a boolean, a count or a null handle. After a runtime error or a host error the machine
// refuses every further call until it is closed and opened again.
//
// A call from the host is BeginCall, one PushArgument per argument, then EndCall; "parent" and
// "this" arguments that are null stand for the machine's root table. Handles returned here belong
// to the caller.
class nScriptVM
{
public:
    explicit nScriptVM(Quenvar* engine) : m_engine(engine) {}
    nScriptVM(const nScriptVM&) = delete;
    nScriptVM& operator=(const nScriptVM&) = delete;

    // Innermost frame first; answers the status of the last frame query (negative once the walk ended).
    virtual int32_t GetCallStack(nList<nScriptCallStackRecord>& records);
    virtual const char* GetName() const = 0;
    // The listener is not owned; debug events reach it only while debugInfo is set.
    virtual void SetListener(nScriptVMListener* listener, bool debugInfo);
    virtual nScriptObject* GetObject(const char* name, nScriptObject* parent) = 0;
    // False only when the file cannot be read: a compile error goes to the listener.
    virtual bool RunFile(const nString& path, bool flag) = 0;
    virtual nScriptObject* NewTable() = 0;
    virtual bool SetSlot(const char* name, const nScriptValue& value, nScriptObject* parent) = 0;
    virtual bool GetSlot(const char* name, nScriptValue& out, nScriptObject* parent) = 0;
    virtual nScriptObject* NewArray() = 0;
    virtual bool ArrayAppend(const nScriptValue& value, nScriptObject* array) = 0;
    virtual bool BeginCall(const char* name, nScriptObject* function, nScriptObject* self) = 0;
    virtual bool PushArgument(const nScriptValue& value) = 0;
    virtual bool EndCall(nScriptValue* out) = 0;
    // EndCall of a call to a function a script defines for the host (the event of a script unit):
    // a function that cannot take the counted arguments is not called, and the runtime error names
    // the callee ("wrong number of parameters in 'OnSetup' of class 'Menu' (menu.nut)"). A machine
    // that cannot tell makes the call as EndCall does.
    virtual bool EndCallTo(nScriptValue* out, const nScriptCallee& callee);
    virtual uint32_t InvalidateNativeObject(const void* object) = 0;
    // A root-table global whose engine object was invalidated gets the replacement back (a value
    // read earlier with GetObject), or null when there is none or it is dead as well, so scripts
    // never find a dead handle there.
    virtual void ClearDeadNativeGlobal(const char* name, nScriptObject* replacement = nullptr);
    // The object type of the handle that a root-table global holds, with its engine object;
    // ObjectTypeUndefined (0) when the global holds no handle.
    virtual int32_t GetNativeGlobal(const char* name, const void*& object);
    virtual bool IsOpen() const = 0;
    virtual bool Open() = 0;
    virtual void RaiseError(const char* text);
    virtual void Close() = 0;
    virtual ~nScriptVM() = default;

    Quenvar* GetEngine() const { return m_engine; }
    nScriptVMState GetState() const { return m_state; }
    nScriptVMListener* GetListener() const { return m_listener; }
    // Whether a file run by RunFile failed to compile: nothing of it ran and the run goes on, but
    // it ends as after a script error.
    bool HasFileCompileError() const { return m_fileCompileErrors > 0; }
    // How many files RunFile could not compile: a caller tells whether the file it ran was one.
    uint32_t GetFileCompileErrorCount() const { return m_fileCompileErrors; }
    // True the first time this machine is asked about the text only: lines that a frame loop would
    // repeat on every call are said once a run.
    bool FirstNotice(const char* text);
    // What the machine's scripts may reach on the host (not owned); without one, what the user may.
    void SetSandbox(const nSandbox* sandbox) { m_sandbox = sandbox; }
    const nSandbox* GetSandbox() const { return m_sandbox; }

protected:
    void SetState(nScriptVMState state) { m_state = state; }
    void NoteFileCompileError() { ++m_fileCompileErrors; }

private:
    Quenvar* m_engine;
    nScriptVMState m_state = ScriptVMRunning;
    nScriptVMListener* m_listener = nullptr;
    const nSandbox* m_sandbox = nullptr;
    uint32_t m_fileCompileErrors = 0;
    nList<nString> m_notices;
};
