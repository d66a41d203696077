#pragma once

#include <string>
#include <sys/types.h>

// A save writes "<target>.saving-<pid>-<n>" beside its target and renames it over the target once
// every byte is on disk. A process killed in the middle of a save leaves its temporary behind.

std::string SaveTemporaryPath(const std::string& target, pid_t pid, unsigned number);

// Removes the temporaries of this target whose writer is gone: no process has its id any more, it
// is a zombie, or the process that has the id now started after the temporary was last written
// (the id was reused). A living writer's temporary, another user's, and every file that is not
// exactly such a temporary of this target stay.
void RemoveAbandonedSaveTemporaries(const std::string& target);
