// What the door's commands share with the main menu that runs them: the
// visit's own state that lives from one command to the next, and where a
// command sends the caller when it ends. The menu (door/) runs the commands
// of setup/ and play/; they know the menu only through this header.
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

// Where a command sends the caller back: the menu screen drawn anew, or the
// command prompt alone.
enum class NextStep { MenuScreen, CommandPrompt };
