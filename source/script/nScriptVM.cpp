/*
 * Base behaviour that a machine gets unless it overrides it: stack and native-global queries
 * answer empty, collection and global clearing do nothing, and EndCallTo makes a plain EndCall.
 * The notice list and the host-error path live here as well.
 */
#include "script/nScriptVM.h"

#include "script/nScriptVMListener.h"

int32_t nScriptVM::GetCallStack(nList<nScriptCallStackRecord>& records)
{
    records.Clear();
    return -1;
}

void nScriptVM::SetListener(nScriptVMListener* listener, bool)
{
    m_listener = listener;
}

bool nScriptVM::EndCallTo(nScriptValue* out, const nScriptCallee&)
{
    return EndCall(out);
}

void nScriptVM::ClearDeadNativeGlobal(const char*, nScriptObject*) {}

void nScriptVM::CollectGarbage() {}

int32_t nScriptVM::GetNativeGlobal(const char*, const void*& object)
{
    object = nullptr;
    return 0;
}

bool nScriptVM::FirstNotice(const char* text)
{
    for (const auto* node = m_notices.GetHead(); node; node = node->next)
        if (node->value == text)
            return false;
    m_notices.PushBack(nString(text));
    return true;
}

void nScriptVM::RaiseError(const char* text)
{
    if (m_listener)
        m_listener->OnError(text);
    // The state changes even when no listener is set, so a machine that checks GetState stops
    // whether or not anyone heard the error.
    m_state = ScriptVMHostError;
}
