// League events and boards for the tests of the league and of the door's
// league screens: the fleet of games.h as an event carries it, and the
// actions a caller takes.
#pragma once

#include <string>

#include "league/league.h"
#include "tests/support/games.h"

namespace league_games {

// A board of a test league "TESTLG" whose hub is 1:100/1.
inline league::LeagueConfig TestBoard(int node, const std::string& short_name) {
  league::LeagueConfig c;
  c.League = "TESTLG";
  league::ParseAddress("1:100/" + std::to_string(node), &c.Self);
  league::ParseAddress("1:100/1", &c.Hub);
  c.Board = short_name;
  return c;
}

// The fleet of tests/support/games.h as an event carries it.
inline std::string FleetText() {
  Board b = {};
  games::PlaceFleet(b);
  std::string s;
  for (int row = 1; row <= 10; ++row)
    for (int col = 1; col <= 10; ++col) s += static_cast<char>('0' + b[row][col]);
  return s;
}

inline league::Event Shot(int player, const std::string& at) {
  league::Event e;
  e.kind = league::Kind::Shot;
  e.Player = player;
  ParseCoordinate(at, &e.Row, &e.Col);
  return e;
}
inline league::Event Message(int for_player, const std::string& text) {
  league::Event e;
  e.kind = league::Kind::Message;
  e.Player = for_player;
  e.Text = text;
  return e;
}
inline league::Event Simple(league::Kind k, int player) {
  league::Event e;
  e.kind = k;
  e.Player = player;
  return e;
}
inline league::Event JoinAs(const std::string& name, const league::LeagueConfig& cfg) {
  league::Event e;
  e.kind = league::Kind::Join;
  e.Name = name;
  e.Board = cfg.Self;
  e.Short = cfg.Board;
  e.Fleet = FleetText();
  return e;
}

}  // namespace league_games
