// The door program's own state that lives from one command to the next.
#pragma once

#include <string>

struct DoorState {
  std::string CallerName;     // playing name: upper case, no trailing blanks
  std::string AsciiBulletin;  // configuration line 7, "NULL" = not written
  std::string AnsiBulletin;   // configuration line 8
  int ExpertMode = 0;         // 1 = short command line instead of the menu
  int FromStartup = 0;        // 1 while the status search ends start-up
  int LineCount = 0;          // lines shown since the last page break
};
extern DoorState App;
