// The league as the door shows and plays it: its lists, and the league store
// behind the seam of session/gamestore.h.
#include "session/league.h"

#include "league/league.h"
#include "platform/env.h"
#include "platform/rterror.h"
#include "session/gamestore.h"
#include "session/session.h"
#include "store/currentgame.h"
#include "store/rules.h"

namespace {

struct DoorLeagueState {
  bool Present = false;
  league::LeagueConfig Cfg;
  std::vector<league::GameId> Numbered;  // game kFirstLeagueNumber + i
  league::GameId Loaded;                 // the league game in Game
};
DoorLeagueState DoorLeague;

}  // namespace

void OpenDoorLeague() {
  DoorLeague = DoorLeagueState{};
  if (!env::Exists(league::kLeagueFile)) return;
  std::string error;
  // A league file that does not read leaves the board out of the league:
  // the exchange program names the line at its next run.
  DoorLeague.Present = league::ReadLeagueFile(league::kLeagueFile, &DoorLeague.Cfg, &error) == kOk;
}

bool InLeague() { return DoorLeague.Present; }

std::vector<LeagueRow> LeagueRows(const std::string& caller) {
  std::vector<LeagueRow> rows;
  if (!DoorLeague.Present) return rows;
  std::vector<league::ListEntry> list;
  if (league::ReadList(&list) != kOk) return rows;
  DoorLeague.Numbered.clear();
  for (const league::ListEntry& e : list) {
    LeagueRow r;
    r.Number = kFirstLeagueNumber + static_cast<int>(DoorLeague.Numbered.size());
    DoorLeague.Numbered.push_back(e.Id);
    r.Player1 = e.Player1;
    r.Player2 = e.Player2;
    r.Short1 = e.Short1;
    r.Short2 = e.Short2;
    r.Next = e.Next;
    r.Guesses = e.Guesses;
    r.WaitingForNetwork = e.WaitingForNetwork;
    // A player is a name and a board.
    const league::Address& self = DoorLeague.Cfg.Self;
    if (e.Player1 == caller && e.Board1 == self) r.CallerSeat = 1;
    else if (!e.Short2.empty() && e.Player2 == caller && e.Board2 == self) r.CallerSeat = 2;
    rows.push_back(r);
  }
  return rows;
}

std::vector<std::string> LeagueNotices(const std::string& caller) {
  std::vector<std::string> notices;
  if (DoorLeague.Present) league::TakeNotices(caller, &notices);
  return notices;
}

// ---- The league store --------------------------------------------------------

namespace {

bool Knows(int number) {
  return DoorLeague.Present && number >= kFirstLeagueNumber &&
         number - kFirstLeagueNumber < static_cast<int>(DoorLeague.Numbered.size());
}

// Loads league game Game.GameNumber into Game, as this board shows it, and
// sets Game.PlayerNumber to the caller's seat (a name and a board; 0 when
// he has none). For a turn or a join, Game.File holds the game's turn lock
// until CloseGameFile, so no other node plays it meanwhile (a lock another
// node holds goes to the handler, as a game file's does). kOk when loaded;
// kErrLocked when another node kept the turn lock through the handler's
// retries; kErrNotFound when the game is no longer there.
int LoadLeagueGame(bool for_turn) {
  if (!Knows(Game.GameNumber)) return kErrNotFound;
  const league::GameId id = DoorLeague.Numbered[static_cast<size_t>(Game.GameNumber - kFirstLeagueNumber)];
  const std::string stem = league::InFolder(league::GameStem(id));
  if (!env::Exists(stem + league::kGameRecordSuffix)) return kErrNotFound;
  if (for_turn) {
    int rc = Checked([&] {
      return env::Open(Game.File, stem + league::kTurnLockSuffix, env::Access::ReadWrite, env::Lock::Exclusive,
                       env::Create::IfMissing);
    });
    if (rc != kOk) return rc;
  }
  // The record as this board shows it, read once the turn lock is held:
  // another node's turn in this game has been saved by then.
  env::File f;
  unsigned char buf[kRecordLength];
  size_t got = 0;
  int rc = Checked([&] {
    return env::Open(f, stem + league::kGameRecordSuffix, env::Access::Read, env::Lock::None, env::Create::No);
  });
  if (rc == kOk) {
    Checked([&] { return env::ReadAt(f, 0, buf, kRecordLength, &got); });
    Checked([&] { return env::Close(f); });
  }
  if (rc != kOk || got != static_cast<size_t>(kRecordLength)) {
    CloseGameFile();
    return kErrNotFound;
  }
  DecodeRecord(buf, &Game);
  DoorLeague.Loaded = id;
  std::vector<league::ListEntry> list;
  Game.PlayerNumber = 0;
  if (league::ReadList(&list) == kOk) {
    for (const league::ListEntry& e : list) {
      if (e.Id != id) continue;
      const league::Address& self = DoorLeague.Cfg.Self;
      if (Game.Player1Name == App.CallerName && e.Board1 == self) Game.PlayerNumber = 1;
      else if (Game.Player2Name == App.CallerName && !e.Short2.empty() && e.Board2 == self) Game.PlayerNumber = 2;
    }
  }
  return kOk;
}

GameLoad Load(GameOpen how) {
  AwaitLock("That game");
  const int rc = LockWaitDone(LoadLeagueGame(how != GameOpen::ForView));
  if (rc == kOk) return GameLoad::Loaded;
  ClearGame();
  return rc == kErrLocked ? GameLoad::Busy : GameLoad::Gone;
}

// An action of this board's caller as the league's event.
league::Event EventOf(const GameAction& a) {
  league::Event e;
  e.Player = a.Seat;
  switch (a.Kind) {
    case Action::Join:
      e.kind = league::Kind::Join;
      e.Name = PlayerName(Game, a.Seat);
      e.Board = DoorLeague.Cfg.Self;
      e.Short = DoorLeague.Cfg.Board;
      e.Fleet = league::FleetText(FleetOf(Game, a.Seat));
      break;
    case Action::Shot:
      e.kind = league::Kind::Shot;
      e.Row = a.Row;
      e.Col = a.Col;
      break;
    case Action::Message:
      e.kind = league::Kind::Message;
      e.Text = a.Text == kNoMessage ? "" : a.Text;
      break;
    case Action::Read: e.kind = league::Kind::Read; break;
    case Action::GiveUp: e.kind = league::Kind::GiveUp; break;
  }
  return e;
}

// What the caller did since the load or the last save goes to the league
// as its events (never into a game file, the index or SALVO.SCR), in the
// order he did it; what is sent is not sent again by the next save of the
// same turn.
Saved Save() {
  std::vector<league::Event> events;
  for (const GameAction& a : Game.Actions) events.push_back(EventOf(a));
  Game.Actions.clear();
  Game.Unsaved = 0;
  if (events.empty()) return Saved::Taken;
  size_t taken = 0;
  const int rc = league::Act(DoorLeague.Cfg, DoorLeague.Loaded, events, &taken);
  return rc == kOk && taken == events.size() ? Saved::Taken : Saved::NotTaken;
}

// A league game begun on this board, its home, with the caller as player
// one and Game.Fleet1 as his fleet.
Saved Begin() {
  league::GameId id;
  const int rc = league::BeginGame(DoorLeague.Cfg, PlayerName(Game, 1), league::FleetText(FleetOf(Game, 1)), &id);
  return rc == kOk ? Saved::Taken : Saved::NotTaken;
}

// The league keeps the results of its games itself (its hall of fame).
void SettleOwed() {}

}  // namespace

const GameStore kLeagueStore = {Load, Save, Begin, SettleOwed, Knows};
