#pragma once

#include "squirrel/squirrel.h"

// The io and system libraries ask the host before they touch its files or run a command, so that
// a host can keep scripts from reaching further than it means them to. Without a policy they
// reach whatever the process may.
enum SQHostRequest
{
    SQHOST_READFILE,   // a host file to be read
    SQHOST_WRITEFILE,  // a host file to be written, created, removed or renamed
    SQHOST_RUNCOMMAND, // a command line for the system's command interpreter
};

// Answers whether the request may go ahead; a policy that refuses says why itself. function names
// the script function that asks, target the host path or the command line.
typedef SQBool (*SQHOSTPOLICY)(HSQUIRRELVM v, SQHostRequest request, const SQChar* function,
                               const SQChar* target);

// Installs the policy for the machine and the threads it makes; null takes it away.
void sqstd_sethostpolicy(HSQUIRRELVM v, SQHOSTPOLICY policy);
SQBool sqstd_hostadmits(HSQUIRRELVM v, SQHostRequest request, const SQChar* function, const SQChar* target);
