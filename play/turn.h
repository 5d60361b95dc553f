// The parts of a turn that the make-a-move command hands on or shares:
// shot resolution, giving up, and leaving the game with its save. All of
// them act on the current game (`Game`) with `Game.PlayerNumber` set.
// Saving and closing go through the door's error handler, which may end
// the door without returning (see play/play.h).
#pragma once

#include <string>

#include "store/currentgame.h"

// What follows a shot typed at the option prompt.
enum class ShotResult {
  OptionPrompt,  // refused, or a miss: ask for the next option
  BoardAgain,    // a hit that did not end the game: draw the board, then ask
  GameEnded,     // the winning hit: the game is saved and closed
  NotSaved,      // the game list stayed in use: nothing of the shot was
                 // written, the caller has been told; the turn ends
};

// A shot entered at the option prompt, once the turn checks have passed.
ShotResult ResolveShot(const std::string& line);

// The give-up option. False: not confirmed (or the game is already over),
// back to the option prompt. True: the game is given up, saved and closed.
bool GiveUp();

// Puts the game as it stands in memory on disk through its store
// (session/gamestore.h), silently: what the caller did since the last save,
// and with it, in the board's own files, the record and the index entry
// the record calls for, both or neither, and the result of a game just
// ended. Every resolved shot, a message left and a waiting message once
// shown are saved so before the caller sees what follows, so that a caller
// who hangs up can never take back what he has been shown; and a caller who
// hangs up while it waits for the game list is saved all the same before
// the door ends. A league that did not take all of it (the game had changed
// meanwhile) is told to the caller. False when the game list stayed held
// by another node through every retry: nothing was written, the caller has
// been told to try later, and the turn is to end (the game file closed,
// back to the menu).
bool SaveTurn();

// The leave step: when the game changed this turn, "Saving your game
// information ." and whatever is not yet saved (SaveTurn; in the board's
// own files also an index entry that disagrees with the record); the game
// file is closed in every case.
void LeaveGame();

// Refusals shown at the option prompt.
// A blank line, then `text` as a line with the bell and blinking, in
// `colour` (0: the colour in force).
void ShowAlarm(const std::string& text, int colour);
void ShowNotYourTurn();  // "Sorry bud..but it's not your turn!"
void ShowGameHistory();  // "This game is History partner . . ."

// The opponent's name, and the boards of the caller's seat (store/rules.h).
const std::string& OpponentName();
Board& OwnFleet();
Board& OwnShots();
