// The league as the door shows and plays it.
#include "session/league.h"

#include "league/league.h"
#include "platform/env.h"
#include "platform/rterror.h"
#include "session/session.h"
#include "store/currentgame.h"

namespace {

struct DoorLeagueState {
  bool Present = false;
  league::LeagueConfig Cfg;
  std::vector<league::GameId> Numbered;  // game kFirstLeagueNumber + i
  GameRecord Before;                     // the league game as loaded
  league::GameId Loaded;
  bool Begin = false;                    // B chose a league game
};
DoorLeagueState DoorLeague;

league::Event Of(league::Kind k, int player) {
  league::Event e;
  e.kind = k;
  e.Player = player;
  return e;
}

bool Delivered(const std::string& before, const std::string& after) {
  return before.size() > 2 && after == "**";
}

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

bool LeagueGameChosen() { return DoorLeague.Present && Game.GameNumber >= kFirstLeagueNumber; }

bool LeagueNumberKnown(int number) {
  return DoorLeague.Present && number >= kFirstLeagueNumber &&
         number - kFirstLeagueNumber < static_cast<int>(DoorLeague.Numbered.size());
}

int LoadLeagueGame(bool for_turn) {
  ClearGame();
  if (!LeagueNumberKnown(Game.GameNumber)) return kErrNotFound;
  const league::GameId id = DoorLeague.Numbered[static_cast<size_t>(Game.GameNumber - kFirstLeagueNumber)];
  const std::string stem = std::string(league::kLeagueFolder) + "/" + league::GameStem(id);
  if (!env::Exists(stem + ".GAM")) return kErrNotFound;
  if (for_turn) {
    int rc = Checked([&] {
      return env::Open(Game.File, stem + ".TRN", env::Access::ReadWrite, env::Lock::Exclusive,
                       env::Create::IfMissing);
    });
    if (rc != kOk) return rc;
  }
  // The record as this board shows it, read once the turn lock is held:
  // another node's turn in this game has been saved by then.
  env::File f;
  unsigned char buf[kRecordLength];
  size_t got = 0;
  int rc = Checked([&] { return env::Open(f, stem + ".GAM", env::Access::Read, env::Lock::None, env::Create::No); });
  if (rc == kOk) {
    Checked([&] { return env::ReadAt(f, 0, buf, kRecordLength, &got); });
    Checked([&] { return env::Close(f); });
  }
  if (rc != kOk || got != static_cast<size_t>(kRecordLength)) {
    CloseGameFile();
    ClearGame();
    return kErrNotFound;
  }
  DecodeRecord(buf, &Game);
  DoorLeague.Before = Game;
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

bool SaveLeagueTurn() {
  const GameRecord& b = DoorLeague.Before;
  const int p = Game.PlayerNumber, o = 3 - p;
  std::vector<league::Event> events;
  if (b.Player2Name == "**" && Game.Player2Name != "**" && p == 2) {
    league::Event join;
    join.kind = league::Kind::Join;
    join.Name = Game.Player2Name;
    join.Board = DoorLeague.Cfg.Self;
    join.Short = DoorLeague.Cfg.Board;
    join.Fleet = league::FleetText(Game.Fleet2);
    events.push_back(join);
  }
  if (Delivered(p == 1 ? b.MessageFor1 : b.MessageFor2, p == 1 ? Game.MessageFor1 : Game.MessageFor2)) {
    events.push_back(Of(league::Kind::Read, p));
  }
  // This turn's shots: the hits, then the miss that ended it.
  const Board& before = p == 1 ? b.Shots1 : b.Shots2;
  const Board& after = p == 1 ? Game.Shots1 : Game.Shots2;
  for (int16_t mark : {int16_t{1}, int16_t{6}}) {
    for (int row = 1; row <= 10; ++row) {
      for (int col = 1; col <= 10; ++col) {
        if (before[row][col] != 0 || after[row][col] != mark) continue;
        league::Event shot = Of(league::Kind::Shot, p);
        shot.Row = row;
        shot.Col = col;
        events.push_back(shot);
      }
    }
  }
  const int16_t opponent_holes = p == 1 ? Game.HolesLeft2 : Game.HolesLeft1;
  if (b.GameOver == 0 && Game.GameOver == 1 && opponent_holes != 0) events.push_back(Of(league::Kind::GiveUp, p));
  const std::string& sent = o == 1 ? Game.MessageFor1 : Game.MessageFor2;
  if (sent != (o == 1 ? b.MessageFor1 : b.MessageFor2)) {
    league::Event message = Of(league::Kind::Message, o);
    message.Text = sent == "**" ? "" : sent;
    events.push_back(message);
  }
  // What is sent is not sent again by the next save of the same turn.
  DoorLeague.Before = Game;
  if (events.empty()) return true;
  size_t taken = 0;
  int rc = league::Act(DoorLeague.Cfg, DoorLeague.Loaded, events, &taken);
  return rc == kOk && taken == events.size();
}

bool BeginLeagueGame(const std::string& caller) {
  league::GameId id;
  return league::BeginGame(DoorLeague.Cfg, caller, league::FleetText(Game.Fleet1), &id) == kOk;
}

void ChooseLeagueBegin(bool league) { DoorLeague.Begin = DoorLeague.Present && league; }
bool LeagueBeginChosen() { return DoorLeague.Begin; }
