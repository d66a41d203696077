/*
 * Keeps the host's policy function in the registry as userdata that holds the function pointer,
 * and calls it for each request. If no policy was ever stored, or a null one was, every request is
 * admitted.
 */
#include "squirrel/sqstdhost.h"

#include "squirrel/sqstdregister.h"

#include <cstring>

namespace {

// Kept in the registry, which scripts cannot reach, so no script can take the policy away.
const SQChar* const kPolicyKey = "sqstd.hostpolicy";

}  // namespace

void sqstd_sethostpolicy(HSQUIRRELVM v, SQHOSTPOLICY policy) {
    SQUserPointer stored = sq_newuserdata(v, sizeof(SQHOSTPOLICY));
    std::memcpy(stored, &policy, sizeof(policy));
    sqstdStoreInRegistry(v, kPolicyKey);
    sq_poptop(v);
}

SQBool sqstd_hostadmits(HSQUIRRELVM v, SQHostRequest request, const SQChar* function, const SQChar* target) {
    if (SQ_FAILED(sqstdPushFromRegistry(v, kPolicyKey))) return SQTrue;
    SQUserPointer stored = nullptr;
    SQHOSTPOLICY policy = nullptr;
    if (SQ_SUCCEEDED(sq_getuserdata(v, -1, &stored, nullptr)) && stored)
        std::memcpy(&policy, stored, sizeof(policy));
    sq_poptop(v);
    // A null target reaches the policy as an empty string.
    return policy ? policy(v, request, function, target ? target : "") : SQTrue;
}
