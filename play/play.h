// The play room: the commands M (a turn) and V (a view), and its services
// for the other door commands.
//
// Everything here talks to the caller and works on the game file: it may
// wait (a game file another node holds is retried every 3 seconds, up to 50
// times) or end the door without returning (a fatal file error, lost
// carrier, time up), through the door's error handler and door library.
#pragma once

#include "session/session.h"
#include "store/currentgame.h"

NextStep MakeMove();  // M
NextStep ViewGame();  // V

// Draws the screen of the current game: status line, heading, ShowFleet on
// the left and ShowShots on the right (both fleets in a finished game).
// Leaves ShowBoth at 0.
void ShowBoard();

// The open-and-load step of join, move and view: ClearGame, ErrorMarker 70
// (a game another node holds is retried from now on, for the rest of the
// visit), open Game.GameNumber's existing file, LoadGame.
//   Loaded   the game is in memory, its file open (and locked as `how` says)
//   Damaged  a missing file (the index as read), or one shorter than one
//            record: "Sorry, that game's file is missing or damaged.
//            Please tell the Sysop!" on a line of its own, then the pause
//   Busy     another node held it through every retry: the caller was
//            shown the wait and told to try later (session/session.h)
//   Renumbered  the record is not the game its index entry lists, or the
//            index is no longer the file the entries came from, whether the
//            game file is there or not (a number the renumbering took away)
//            (see RecordFitsEntry and IndexStillAsRead: the games were
//            renumbered since, or a file server still leads the name to the
//            file it had before): "Sorry, the games have just been
//            renumbered.  Please list them again!" with the bell, then the
//            pause
// Every way but Loaded leaves the file closed and the game cleared, and
// creates or writes nothing.
enum class GameLoad { Loaded, Damaged, Busy, Renumbered };
GameLoad OpenAndLoadGame(GameOpen how);
