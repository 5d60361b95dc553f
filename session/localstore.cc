// The local store: each game in its own game file "SALVO." + three digits
// (store/currentgame.h), its entry in the index SALVO.NDX
// (store/gameindex.h), and once it has ended its result in the score file
// SALVO.SCR (scores/scores.h). The record is what is written: the caller's
// actions are in it already.
#include "doorio/screen.h"
#include "platform/rterror.h"
#include "scores/scores.h"
#include "session/gamestore.h"
#include "session/session.h"
#include "store/gameindex.h"
#include "store/rules.h"

namespace {

// ---- Open and load ----------------------------------------------------------

GameLoad Refuse(GameLoad why) {
  CloseGameFile();
  ClearGame();
  return why;
}

GameLoad Load(GameOpen how) {
  AwaitLock("That game");
  const int rc = LockWaitDone(OpenGameFile(how));
  if (rc == kErrLocked) {
    ClearGame();
    return GameLoad::Busy;
  }
  // A number the renumbering took away (the last ones, since the caller's
  // list was read): the index is another file now.
  if (rc == kErrNotFound && !IndexStillAsRead()) return Refuse(GameLoad::Renumbered);
  // A missing file (kErrNotFound) is never made here: an empty game file
  // would be garbage that later stops the daily maintenance. It is told
  // as a damaged one is, and so is any other error the handler let pass.
  if (rc != kOk || !LoadGame()) return Refuse(GameLoad::Damaged);
  // The caller chose the game from the index as last read: after a
  // renumbering the number may belong to another game now, or (on a file
  // server) the name still lead to the file it had before; and when his
  // list is from before the run, that old file even fits it. Nothing of
  // another game is played, and no entry written for it.
  if (!RecordFitsEntry(Game, Index.Entry[Game.GameNumber]) || !IndexStillAsRead())
    return Refuse(GameLoad::Renumbered);
  // A player is a name here.
  Game.PlayerNumber = IsCaller(Game.Player1Name) ? 1 : IsCaller(Game.Player2Name) ? 2 : 0;
  return GameLoad::Loaded;
}

bool Knows(int number) { return number >= 1 && number <= Index.GameCount; }

// ---- Saving -----------------------------------------------------------------

// The in-memory index may be older than the game file (another node joined
// the game, finished it, or the games were renumbered since it was read),
// so the entry written back is the one the record calls for. The same goes
// when nothing changed but the entry on hand disagrees with the record: a
// save cut off before its index entry is put right by the next visit to
// the game.
bool EntryDisagrees() {
  const IndexEntry& e = Index.Entry[Game.GameNumber];
  IndexEntry wanted = e;
  EntryFromRecord(Game, &wanted);
  return e.Player1 != wanted.Player1 || e.Player2 != wanted.Player2 || e.Next != wanted.Next ||
         e.Guesses != wanted.Guesses;
}

// The game list held for a save: the index's lock, taken before anything is
// written. Other doors' moments with it are waited out for as long as one
// retry would wait, unseen. False when it stayed held through every retry
// (the caller is told later: his line may be gone by now).
bool HoldList() {
  Door.ErrorMarker = 70;  // another node's lock on the index is waited out
  AwaitLock("The game list");
  const int locked = LockIndex(Door.DelaySecs);
  if (locked == kErrLocked) return false;
  LockWaitDone(locked);
  return true;
}

// The record (when `record`) and the index entry it calls for, under the
// index's lock, taken before either is written: a save that cannot have
// the game list writes neither, one that has it writes both. The record
// goes first, finished and owing its result, then its entry: a game that
// is over on disk can never be finished a second time.
bool WriteTurn(bool record) {
  if (!HoldList()) return false;
  if (record) SaveGame();
  EntryFromRecord(Game, &Index.Entry[Game.GameNumber]);
  WriteIndexEntry();
  ConfirmSavedInPlace();
  UnlockIndex();
  if (record) Game.Unsaved = 0;
  return true;
}

// The result the current game owes (none: nothing to do) goes to the score
// file and the game is saved without the mark. `just_finished`: ended in
// this visit, so not there yet; otherwise a result left owed by a visit
// that failed or was cut off, which is not written again when the score
// file holds it already. A result that does not make it (the score file
// stayed locked by another node, a full disk, a dropped door) is still
// owed by the record, to be given by the next visit or the maintenance run:
// so each finished game gets its one result.
void SettleResult(bool just_finished) {
  const std::string line = OwedResultLine(Game);
  if (line.empty()) return;
  const int rc = just_finished ? AppendScore(line) : AppendOwedScore(line, OwedResultFrom(Game));
  if (rc != kOk) return;
  ClearOwedResult(Game);
  SaveGame();
}

// The result the caller's actions ended the game with (none when they did
// not, or nobody had joined).
Outcome EndedBy(const std::vector<GameAction>& actions) {
  for (const GameAction& a : actions)
    if (a.Ended != Outcome::None) return a.Ended;
  return Outcome::None;
}

// The join of player two, whose fleet is placed and whose game file is
// held: the record and the entry, which names the players as the record
// does, whatever the index said when it was read.
Saved WriteJoin() {
  if (!HoldList()) return Saved::ListBusy;  // the game keeps waiting, untouched
  ReadIndex();
  IndexEntry& e = Index.Entry[Game.GameNumber];
  e.Next = NextOf(Game);
  e.Player2 = Game.Player2Name;
  DrawTag();
  SaveGame();
  e.Player1 = Game.Player1Name;
  WriteIndexEntry();
  ConfirmSavedInPlace();
  CloseGameFile();
  UnlockIndex();
  Game.Unsaved = 0;
  Game.Actions.clear();
  return Saved::Written;
}

Saved Save() {
  for (const GameAction& a : Game.Actions)
    if (a.Kind == Action::Join) return WriteJoin();
  const bool record = Game.Unsaved == 1;
  if (!record) {
    // Nothing done: only an entry that disagrees with the record is put
    // right, and the entry on hand follows the record at once.
    if (!EntryDisagrees()) return Saved::Written;
    EntryFromRecord(Game, &Index.Entry[Game.GameNumber]);
  }
  // A game just ended is saved owing its result, marked with where the
  // score file ends now, so that a later delivery of it tells it from an
  // earlier game's of the same text.
  const Outcome ended = EndedBy(Game.Actions);
  if (ended != Outcome::None) {
    int64_t score_end = 0;
    ScoreFileEnd(&score_end);
    OweResult(Game, ended, env::Now(), score_end);
  }
  if (!WriteTurn(record)) return Saved::ListBusy;
  Game.Actions.clear();
  SettleResult(ended != Outcome::None);
  return Saved::Written;
}

void SettleOwed() {
  if (Game.GameOver == 1) SettleResult(false);
}

// ---- A new game -------------------------------------------------------------

// With the index locked no other node saves a new game, so a game file
// already at the number just allotted was left by a save that stopped
// before it wrote its index entry (a failing disk, a caller cut off). A
// whole record there is a game: it gets its entry, as the daily maintenance
// would give it, and the new game takes the next number. A shorter file
// holds no game and makes way. False when no number is left.
bool PassLeftovers() {
  for (;;) {
    const std::string name = GameFileName(Game.GameNumber);
    if (!env::Exists(name)) return true;
    env::File f;
    unsigned char buf[kRecordLength];
    size_t got = 0;
    if (Checked([&] { return env::Open(f, name, env::Access::Read, env::Lock::None, env::Create::No); }) !=
        kOk) {
      return true;  // gone meanwhile (kErrNotFound)
    }
    Checked([&] { return env::ReadAt(f, 0, buf, kRecordLength, &got); });
    Checked([&] { return env::Close(f); });
    if (got != static_cast<size_t>(kRecordLength)) {
      Checked([&] { return env::Remove(name); });
      return true;
    }
    GameRecord left;
    DecodeRecord(buf, &left);
    EntryFromRecord(left, &Index.Entry[Game.GameNumber]);
    DrawTag();
    WriteIndexEntry();
    if (!AllotGameNumber(App.CallerName)) return false;
  }
}

// The new game's record and its entry. The index stays locked from its
// reading on to after the entry is written, so that two nodes saving new
// games at once never get the same number and a save is never half
// written (see PassLeftovers for a door that was killed in between).
Saved Begin() {
  if (!HoldList()) return Saved::ListBusy;
  ReadIndex();
  if (!AllotGameNumber(App.CallerName) || !PassLeftovers()) {
    UnlockIndex();
    return Saved::NoRoom;
  }
  Game.GameStatus = kWaitingForTwo;
  DrawTag();
  if (OpenGameFile(GameOpen::ForNewGame) != kOk) {
    UnlockIndex();
    return Saved::NotMade;
  }
  SaveGame();
  WriteIndexEntry();
  ConfirmSavedInPlace();
  CloseGameFile();
  UnlockIndex();
  Game.Unsaved = 0;
  return Saved::Written;
}

}  // namespace

const GameStore kLocalStore = {Load, Save, Begin, SettleOwed, Knows};
