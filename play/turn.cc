// Leaving a turn, the option prompt's refusals, and the caller's seat.
#include "play/turn.h"

#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "scores/scores.h"
#include "session/league.h"
#include "session/session.h"
#include "store/gameindex.h"
#include "store/rules.h"

const std::string& OpponentName() { return PlayerName(Game, OtherSeat(Game.PlayerNumber)); }

Board& OwnFleet() { return FleetOf(Game, Game.PlayerNumber); }
Board& OwnShots() { return ShotsOf(Game, Game.PlayerNumber); }

void ShowAlarm(const std::string& text, int colour) {
  Blank();
  Say(text, colour, kBell | kBlink);
}

void ShowNotYourTurn() {
  Blank();
  Say("Sorry bud..but it's not your turn!", kInForce, kBell);
}

void ShowGameHistory() {
  Blank();
  Say("This game is History partner . . .");
}

// The in-memory index may be older than the game file (another node joined
// the game, finished it, or the games were renumbered since it was read),
// so the entry written back is the one the record just loaded calls for.
// The same goes when nothing changed but the entry on hand disagrees with
// the record: a save cut off before its index entry is put right by the
// next visit to the game.
static bool EntryFollowsRecord() {
  IndexEntry& e = Index.Entry[Game.GameNumber];
  IndexEntry before = e;
  EntryFromRecord(Game, &e);
  return e.Player1 != before.Player1 || e.Player2 != before.Player2 || e.Next != before.Next ||
         e.Guesses != before.Guesses;
}

void NoteChange() {
  Game.GameChanged = 1;
  Game.Unsaved = 1;
}

namespace {

// The record (when `record`) and the index entry it calls for, under the
// index's lock, taken before either is written: a save that cannot have
// the game list writes neither, one that has it writes both. The record
// goes first, finished and owing its result, then its entry: a game that
// is over on disk can never be finished a second time. False when the game
// list stayed held through every retry (the caller is told later: his line
// may be gone by now).
bool WriteTurn(bool record) {
  AwaitLock("The game list");
  // Other doors' moments with the game list are waited out for as long as
  // one retry would wait, unseen.
  const int locked = LockIndex(Door.DelaySecs);
  if (locked == kErrLocked) return false;
  LockWaitDone(locked);
  if (record) SaveGame();
  EntryFollowsRecord();
  WriteIndexEntry();
  ConfirmSavedInPlace();
  UnlockIndex();
  if (record) Game.Unsaved = 0;
  return true;
}

}  // namespace

// The record and its entry (WriteTurn), then the result: one that did not
// make it (a full disk, a dropped door) is still owed by the record, to be
// given by the next visit or the maintenance run. So each finished game
// gets its one result. The caller's hanging up stops none of it: the
// carrier is held until it is done.
bool SaveTurn(bool just_finished) {
  DoorHoldCarrier();
  // A league game goes to the league as its events: it has no index entry,
  // and its result goes to the league's hall of fame, not the score file.
  if (LeagueGameChosen()) {
    const bool taken = SaveLeagueTurn();
    Game.Unsaved = 0;
    DoorReleaseCarrier();
    if (!taken) {
      Blank();
      Say("Sorry, that league game changed meanwhile: part of your turn was not taken.", kRed);
    }
    return true;
  }
  const bool saved = WriteTurn(Game.Unsaved == 1);
  if (saved) SettleResult(just_finished);
  DoorReleaseCarrier();
  if (!saved) LockWaitDone(kErrLocked);
  return saved;
}

void LeaveGame(bool just_finished) {
  // Told or not, what is left to save is saved before a hang-up ends the door.
  DoorHoldCarrier();
  if (Game.GameChanged == 1) {
    Blank();
    SayPart("Saving your game information .");
  }
  if (Game.Unsaved == 1 || (!LeagueGameChosen() && EntryFollowsRecord())) SaveTurn(just_finished);
  DoorReleaseCarrier();
  CloseGameFile();
}

bool SettleResult(bool just_finished) {
  const std::string line = OwedResultLine(Game);
  if (line.empty()) return true;
  const int rc = just_finished ? AppendScore(line) : AppendOwedScore(line, OwedResultFrom(Game));
  if (rc != kOk) return false;
  ClearOwedResult(Game);
  SaveGame();
  return true;
}
