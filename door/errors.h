// The door's one run-time error handler: continue, retry after DelaySecs,
// or report the error and end the door (DoorClose, never returning). Every
// file operation run through Checked can therefore wait up to 50 times 3
// seconds for a game file another node holds (then it returns kErrLocked),
// or end the door.
#pragma once

#include "platform/rterror.h"

// Installed with SetErrorHandler at start-up.
ErrAction DoorErrorHandler(int err, int line);
