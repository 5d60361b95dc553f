// POSIX part of the maintenance console.
#include <unistd.h>

#include "platform/console_internal.h"

namespace console {

bool detail::OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

}  // namespace console
