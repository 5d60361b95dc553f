// POSIX part of the maintenance console.
#include <unistd.h>

#include "platform/console_internal.h"

namespace console {

bool detail::SetUpOutput() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace console
