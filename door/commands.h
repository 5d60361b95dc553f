// The front end's own commands, run by the main menu. (The game commands
// are in setup/setup.h and play/play.h.) Each may end the door without
// returning, through the door's error handler or the door library.
#pragma once

#include "session/session.h"

NextStep StatusSearch();      // Y (and the end of start-up, via FromStartup)
NextStep ListGames();         // L
NextStep ShowInstructions();  // H
[[noreturn]] void QuitSequence();  // Q: bulletins, then DoorClose
