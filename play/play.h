// The play room: the commands M (a turn) and V (a view), and its services
// for the other door commands.
//
// Everything here talks to the caller and works on the game file: it may
// wait (a game file another node holds is retried every 3 seconds, up to 50
// times) or end the door without returning (a fatal file error, lost
// carrier, time up), through the door's error handler and door library.
#pragma once

#include "session/gamestore.h"
#include "session/session.h"
#include "store/currentgame.h"

NextStep MakeMove();  // M
NextStep ViewGame();  // V

// Draws the screen of the current game: status line, heading, ShowFleet on
// the left and ShowShots on the right (both fleets in a finished game).
// Leaves ShowBoth at 0.
void ShowBoard();

// The open-and-load step of join, move and view, whichever store keeps the
// game (session/gamestore.h): ClearGame, ErrorMarker 70 (a game another
// node holds is retried from now on, for the rest of the visit), then the
// store's Load; Game.PlayerNumber is the caller's seat when he has one. A
// game that cannot be played is told on a line of its own, then the pause:
//   Damaged     "Sorry, that game's file is missing or damaged.  Please
//               tell the Sysop!"
//   Renumbered  "Sorry, the games have just been renumbered.  Please list
//               them again!" with the bell
//   Gone        "Sorry, that league game is no longer there."
//   Busy        told by the wait itself (session/session.h)
GameLoad OpenAndLoadGame(GameOpen how);
