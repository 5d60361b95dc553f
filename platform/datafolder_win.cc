// The current folder by its name, on Windows: the system holds a process's
// current folder open without sharing its deletion, so it cannot be removed
// or renamed while it is current, and its name always leads there.
#include "platform/datafolder.h"
#include "platform/env_internal.h"

namespace env {

bool CurrentFolderReplaced(const std::string&) { return false; }

void detail::ForgetCurrentFolder() {}

}  // namespace env
