#include "script/nSquirrelVM.h"

#include "core/base/nLog.h"
#include "core/io/nSandbox.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "script/nScriptVMListener.h"
#include "script/nSquirrelObject.h"

#include "squirrel/sqstdblob.h"
#include "squirrel/sqstdio.h"
#include "squirrel/sqstdmath.h"
#include "squirrel/sqstdstring.h"
#include "squirrel/sqstdsystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr SQInteger InitialStackSize = 1024;
constexpr uint32_t InitialPrintCapacity = 1024;
constexpr char PrintPrefix[] = "[S] ";
constexpr uint32_t PrintPrefixLength = sizeof(PrintPrefix) - 1;
} // namespace

nSquirrelVM::nSquirrelVM(Quenvar* engine) : nScriptVM(engine), m_printBuffer(MemCategoryGeneral)
{
    m_objects.SetNotOwner(true);
}

nSquirrelVM::~nSquirrelVM()
{
    Close();
}

nSquirrelVM* nSquirrelVM::FromHandle(HSQUIRRELVM vm)
{
    return static_cast<nSquirrelVM*>(sq_getforeignptr(vm));
}

bool nSquirrelVM::Open()
{
    if (m_closing || m_runDepth > 0)
    {
        nLogHolder::Get() << "[!] Cannot open the script machine while it closes or runs a script.\n";
        return false;
    }
    Close();
    HSQUIRRELVM vm = sq_open(InitialStackSize);
    if (!vm)
    {
        nLogHolder::Get() << "[!] Could not create the script machine.\n";
        return false;
    }
    m_vm = vm;
    sq_setforeignptr(vm, this);
    sq_setcompilererrorhandler(vm, CompileErrorHook);
    sq_setprintfunc(vm, PrintHook, PrintHook);
    sq_newclosure(vm, RuntimeErrorHook, 0);
    sq_seterrorhandler(vm);
    ApplyDebugInfo();
    sqstd_sethostpolicy(vm, HostPolicyHook);
    RegisterLibraries();

    sq_pushroottable(vm);
    for (const nObjectTypeConstant& constant : ObjectTypeLegacyConstants)
    {
        sq_pushstring(vm, constant.name, -1);
        sq_pushinteger(vm, constant.type);
        sq_newslot(vm, -3, SQFalse);
    }
    sq_pop(vm, 1);

    DeclareCObjectClass(vm);
    return true;
}

// Where two modules define one name, the later one wins, so the order is fixed.
void nSquirrelVM::RegisterLibraries()
{
    sq_pushroottable(m_vm);
    bool registered = true;
    registered = SQ_SUCCEEDED(sqstd_register_bloblib(m_vm)) && registered;
    registered = SQ_SUCCEEDED(sqstd_register_iolib(m_vm)) && registered;
    registered = SQ_SUCCEEDED(sqstd_register_systemlib(m_vm)) && registered;
    registered = SQ_SUCCEEDED(sqstd_register_mathlib(m_vm)) && registered;
    registered = SQ_SUCCEEDED(sqstd_register_stringlib(m_vm)) && registered;
    sq_pop(m_vm, 1);
    if (!registered)
        nLogHolder::Get() << "[!] Could not register the script standard library.\n";
}

// The libraries and the natives that reach host files and commands ask here, so one sandbox,
// set on the machine, decides for all of them.
SQBool nSquirrelVM::HostPolicyHook(HSQUIRRELVM vm, SQHostRequest request, const SQChar* function,
                                   const SQChar* target)
{
    const nSquirrelVM* machine = FromHandle(vm);
    const nSandbox* sandbox = machine ? machine->GetSandbox() : nullptr;
    if (!sandbox)
        return SQTrue;
    if (request == SQHOST_RUNCOMMAND)
        return sandbox->AdmitsCommand(function, nString(target));
    return sandbox->AdmitsHostPath(function, nString(target), request == SQHOST_WRITEFILE);
}

// Host handles give up their references first, while the runtime still exists; the objects they
// kept may then be freed, and their release hooks may run, before the runtime itself goes.
void nSquirrelVM::Close()
{
    if (m_vm && m_runDepth > 0)
    {
        m_closeDeferred = true;
        return;
    }
    m_closeDeferred = false;
    if (m_vm && !m_closing)
    {
        m_closing = true;
        AbandonCall();
        m_argumentHandles.Clear(m_vm);
        m_compiledScripts.Clear(m_vm);
        while (nLinkedListEntry* entry = m_objects.GetHead())
            static_cast<nSquirrelObject*>(entry)->Detach(m_vm);
        sq_close(m_vm);
        m_vm = nullptr;
        m_closing = false;
        nCObject::DestroyReleasedObjects();
    }
    SetState(ScriptVMRunning);
}

void nSquirrelVM::CollectGarbage()
{
    if (!IsOpen())
        return;
    sq_collectgarbage(m_vm);
    // The handles the collection released may own engine objects: they go once no call runs (a
    // call that runs destroys them at its outermost end).
    if (m_runDepth == 0)
        nCObject::DestroyReleasedObjects();
}

nSquirrelVM::RunScope::RunScope(nSquirrelVM& machine) : m_machine(machine)
{
    ++m_machine.m_runDepth;
}

nSquirrelVM::RunScope::~RunScope()
{
    if (--m_machine.m_runDepth == 0 && m_machine.m_closeDeferred)
        m_machine.Close();
}

void nSquirrelVM::AttachObject(nSquirrelObject* object)
{
    m_objects.Add(object, true, true);
}

void nSquirrelVM::SetListener(nScriptVMListener* listener, bool debugInfo)
{
    m_debugInfo = debugInfo;
    ApplyDebugInfo();
    nScriptVM::SetListener(listener, debugInfo);
}

void nSquirrelVM::ApplyDebugInfo()
{
    if (!m_vm)
        return;
    m_compiledScripts.Clear(m_vm);
    sq_enabledebuginfo(m_vm, m_debugInfo ? SQTrue : SQFalse);
    sq_setnativedebughook(m_vm, m_debugInfo ? DebugHook : nullptr);
}

uint32_t nSquirrelVM::InvalidateNativeObject(const void* object)
{
    return IsOpen() ? nCObject::Invalidate(object) : 0;
}

void nSquirrelVM::PrintHook(HSQUIRRELVM vm, const SQChar* format, ...)
{
    nSquirrelVM* machine = FromHandle(vm);
    if (!machine)
        return;
    va_list args;
    va_start(args, format);
    machine->Print(format, args);
    va_end(args);
}

// The buffer grows to hold any output, so a long print is neither cut here nor written past
// the end; it keeps its size for the next print. When memory has run out and the buffer cannot
// be had, the line is written from one on the stack, cut at its size, rather than lost.
void nSquirrelVM::Print(const char* format, va_list args)
{
    char fallback[PrintPrefixLength + InitialPrintCapacity + 2];
    const auto written = [&](char* line, uint32_t room, va_list text) {
        const int length = std::vsnprintf(line + PrintPrefixLength, room, format, text);
        return length < 0 ? -1 : std::min(length, static_cast<int>(room) - 1);
    };
    va_list retry;
    va_copy(retry, args);
    char* line = fallback;
    int length = -1;
    if (m_printBuffer.GetCount() > 0 || m_printBuffer.Resize(PrintPrefixLength + InitialPrintCapacity + 2))
    {
        const uint32_t room = m_printBuffer.GetCount() - PrintPrefixLength - 1;
        const int needed = std::vsnprintf(m_printBuffer.GetData() + PrintPrefixLength, room, format, args);
        if (needed >= 0 && static_cast<uint32_t>(needed) < room)
        {
            line = m_printBuffer.GetData();
            length = needed;
        }
        else if (needed >= 0 && m_printBuffer.Resize(PrintPrefixLength + static_cast<uint32_t>(needed) + 2))
        {
            line = m_printBuffer.GetData();
            length = written(line, static_cast<uint32_t>(needed) + 1, retry);
        }
        else if (needed >= 0)
        {
            length = written(fallback, InitialPrintCapacity + 1, retry);
        }
    }
    else
    {
        length = written(fallback, InitialPrintCapacity + 1, args);
    }
    va_end(retry);
    if (length < 0)
        return;
    std::memcpy(line, PrintPrefix, PrintPrefixLength);
    line[PrintPrefixLength + length] = '\n';
    line[PrintPrefixLength + length + 1] = '\0';
    nLogHolder::Get() << line;
}

void nSquirrelVM::CompileErrorHook(HSQUIRRELVM vm, const SQChar* description, const SQChar* source,
                                   SQInteger line, SQInteger)
{
    nSquirrelVM* machine = FromHandle(vm);
    if (machine && machine->GetListener())
        machine->GetListener()->OnCompileError(description, source, line);
}

void nSquirrelVM::DebugHook(HSQUIRRELVM vm, SQInteger type, const SQChar* source, SQInteger line,
                            const SQChar* function)
{
    nSquirrelVM* machine = FromHandle(vm);
    if (machine && machine->GetListener())
        machine->GetListener()->OnDebugHook(type, source, line, function);
}

// Only the first error reaches the listener: it stops the machine, and what follows is a
// consequence of it. The call stack follows its report, so the error names its function, file
// and line. A stopped machine runs no more script code: no try of the calls still open catches
// what unwinds them (an error inside an included file reaches the caller of Include as an error).
SQInteger nSquirrelVM::RuntimeErrorHook(HSQUIRRELVM vm)
{
    const SQChar* text = "Unspecified runtime error";
    if (sq_gettop(vm) >= 2 && sq_gettype(vm, 2) == OT_STRING)
        sq_getstring(vm, 2, &text);
    if (nSquirrelVM* machine = FromHandle(vm))
        machine->ReportRuntimeError(vm, text, 1); // level 0 is the hook
    return sq_suspendvm(vm);
}

void nSquirrelVM::ReportRuntimeError(HSQUIRRELVM vm, const char* text, SQInteger firstLevel)
{
    if (GetState() != ScriptVMRunning)
        return;
    SetState(ScriptVMRuntimeError);
    sq_halt(vm);
    if (!GetListener())
        return;
    GetListener()->OnRuntimeError(text);
    // A message may end with its own newline ("Failed to include script"): the header stays one
    // line.
    std::string reason = std::string("Runtime error: ") + text;
    while (!reason.empty() && reason.back() == '\n')
        reason.pop_back();
    PrintCallStack(vm, reason.c_str(), nullptr, firstLevel);
}

int32_t nSquirrelVM::GetCallStack(nList<nScriptCallStackRecord>& records)
{
    records.Clear();
    if (!m_vm)
        return -1;
    for (SQInteger level = 0;; ++level)
    {
        SQStackInfos info{};
        const SQRESULT result = sq_stackinfos(m_vm, level, &info);
        if (SQ_FAILED(result))
            return result;
        nScriptCallStackRecord record;
        record.source = info.source;
        record.function = info.funcname;
        record.line = info.line;
        records.PushBack(record);
    }
}

void nSquirrelVM::PrintCallStack(HSQUIRRELVM vm, const char* reason, nString* out, SQInteger firstLevel)
{
    nLog& log = nLogHolder::Get();
    log << "[|] "
        << "\n";
    nString header = nString::Format("Call stack (%s):\n", reason ? reason : "Requested");
    log << "[|] " << header.GetText();
    SQStackInfos info{};
    for (SQInteger level = firstLevel; SQ_SUCCEEDED(sq_stackinfos(vm, level, &info)); ++level)
    {
        // A runaway recursion has thousands of frames: the innermost tell where it went wrong.
        if (level >= firstLevel + MaxDumpedFrames)
        {
            SQInteger rest = 1;
            while (SQ_SUCCEEDED(sq_stackinfos(vm, level + rest, &info)))
                ++rest;
            const nString line = nString::Format("  ... %d more", int(rest));
            log << "[|] " << (line + "\n").GetText();
            header += line;
            break;
        }
        nString line;
        if (!info.funcname)
            line = nString::Format("  %d: NOINFO", level);
        else if (info.line == -1)
            line = nString::Format("  %d: %s() C/C++", level, info.funcname);
        else
            line = nString::Format("  %d: %s() %s(%d)", level, info.funcname, info.source ? info.source : "",
                                   info.line);
        log << "[|] " << (line + "\n").GetText();
        header += line;
    }
    if (out)
        *out = header;
    log << "[|] "
        << "\n";
}
