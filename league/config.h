// The league file and this board's place in the league: its links and its
// part in each game.
//
// The league file SALVO.NET: one setting per line, a keyword and its value,
// blanks between; "#" starts a comment line; keywords in either case.
//   League   <name>       1 to 16 of A-Z a-z 0-9 _ -, the same on every board
//   Address  <z:n/f[.p]>  this board's FTN address
//   Board    <name>       this board's short name, 1 to 8 of the same
//   Hub      <z:n/f[.p]>  the hub's address (this board's own: it is the hub)
//   Outbound <folder>     binkd's outbound for the zone of Address
//   Inbound  <folder>     where binkd puts what it receives
//   Member   <z:n/f[.p]>  the hub only: one line per member board
#pragma once

#include <string>
#include <vector>

#include "league/event.h"
#include "scores/scores.h"

namespace league {

// The league file's name is the one the bulletins look for.
using ::kLeagueFile;

struct LeagueConfig {
  std::string League;        // the league's name, 1 to 16 of A-Z a-z 0-9 _ -
  Address Self;              // this board
  std::string Board;         // this board's short name, 1 to 8 of the same
  Address Hub;
  std::string Outbound;      // binkd's BSO outbound for the zone of Self
  std::string Inbound;       // where binkd leaves what it received
  std::vector<Address> Members;  // the hub's list of member boards
};

// Reads the league file: kOk; kBadLeagueFile with *error saying which line
// is wrong; or the run-time error that kept it from being read (the handler
// has seen it), *error naming the file.
constexpr int kBadLeagueFile = -1;
int ReadLeagueFile(const std::string& path, LeagueConfig* cfg, std::string* error);

// The line that says a folder setting of the league file `path` names no
// folder; "" when the folder is there. Nothing makes it in its place: a
// mistyped folder would take packets where the mailer never looks.
std::string MissingFolder(const std::string& path, const std::string& setting, const std::string& folder);

// What a board is to a game. The league is a star: members talk to the hub
// only, and the hub relays between them. Every game has a home, the board
// it was begun on, which alone orders (confirms) its events; to a game of
// another board the hub is its relay and a member its follower, which
// proposes its callers' moves to the home.
enum class Role { Home, Hub, Member };
// The board's place in the star: Hub or Member.
Role BoardRole(const LeagueConfig& cfg);
// Its part in game `g`: Home, or else its place in the star.
Role RoleIn(const LeagueConfig& cfg, const GameId& g);
// The boards this one exchanges packets with: the hub for a member, the
// members for the hub.
std::vector<Address> Neighbours(const LeagueConfig& cfg);

}  // namespace league
