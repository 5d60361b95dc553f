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

// A change to the game in memory: it is to be saved (Unsaved) and the
// leave step says so (GameChanged).
void NoteChange();

// Puts the game as it stands in memory on disk, silently: the record (a
// finished game owing its result, store/game.h) and the index entry the
// record calls for, both or neither, then an owed result into the score
// file and the record again without the mark (SettleResult). Every resolved
// shot, a message left and a waiting message once shown are saved so before
// the caller sees what follows, so that a caller who hangs up can never
// take back what he has been shown; and a caller who hangs up while it
// waits for the game list is saved all the same before the door ends.
// `just_finished`: this save finishes the game (see SettleResult). False
// when the game list stayed held by another node through every retry:
// nothing was written, the caller has been told to try later, and the turn
// is to end (the game file closed, back to the menu).
bool SaveTurn(bool just_finished = false);

// The leave step: when the game changed this turn, "Saving your game
// information ." and whatever is not yet saved (SaveTurn with
// `just_finished`; also an index entry that disagrees with the record); the
// game file is closed in every case.
void LeaveGame(bool just_finished = false);
// The result the current game owes (none: nothing to do) goes to the score
// file and the game is saved without the mark. `just_finished`: ended in
// this visit, so not there yet; otherwise a result left owed by a visit
// that failed or was cut off, which is not written again when the score
// file holds it already. False leaves the mark for a later visit or the
// maintenance run (the score file stayed locked by another node).
bool SettleResult(bool just_finished);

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
