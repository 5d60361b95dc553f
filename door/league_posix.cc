// The league as the door's lists show it.
#include "door/league.h"

#include "league/league.h"
#include "platform/env.h"

namespace {

struct DoorLeagueState {
  bool Present = false;
  league::LeagueConfig Cfg;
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
  int number = kFirstLeagueNumber;
  for (const league::ListEntry& e : list) {
    LeagueRow r;
    r.Number = number++;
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
