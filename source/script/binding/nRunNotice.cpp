/*
 * Logs a line at most once per run of the machine behind the VM, as its FirstNotice answers; with
 * no machine attached, it logs every time.
 */
#include "script/binding/nRunNotice.h"

#include "core/base/nLog.h"
#include "script/nSquirrelVM.h"

void LogOncePerRun(HSQUIRRELVM vm, const char* line)
{
    auto* machine = static_cast<nSquirrelVM*>(sq_getforeignptr(vm));
    if (!machine || machine->FirstNotice(line))
        nLogHolder::Get() << line;
}
