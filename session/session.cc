#include "session/session.h"

#include "doorio/screen.h"
#include "platform/env.h"

DoorState App;

bool IsCaller(const std::string& stored_name) {
  return stored_name != "**" && !stored_name.empty() && stored_name == App.CallerName;
}

void AwaitLock(const std::string& what) {
  App.WaitingFor = what;
  App.WaitMarks = 0;
}

void LockWaitMark() {
  // Before the caller's line is up there is nobody to tell.
  if (Door.DoorLive != 1) return;
  if (App.WaitMarks++ == 0) {
    Blank();  // the loading or saving text stays on its own line
    SayPart(App.WaitingFor + " is in use on another node.  Waiting for it ");
  }
  SayPart(".");
}

int LockWaitDone(int rc) {
  if (App.WaitMarks > 0 || rc == kErrLocked) Blank();
  App.WaitMarks = 0;
  if (rc == kErrLocked) {
    Say(App.WaitingFor + " is still in use on another node.  Please try again later!", kInForce, kBell);
    DoorPause();
  }
  return rc;
}
