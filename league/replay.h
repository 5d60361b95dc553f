// A league game's record from its events. A game's record is never sent:
// it is what its log replays to, the same on every board, in the 1042-byte
// layout of store/game.h, so boards holding the same log show the same game
// to the last byte.
#pragma once

#include <string>
#include <vector>

#include "league/event.h"
#include "store/game.h"

namespace league {

// A league game as its log replays: the record in the store's layout and
// what the record has no room for.
struct GameView {
  GameId Id;
  GameRecord Rec;
  Address Board1, Board2;    // the players' boards
  std::string Short1, Short2;
  int64_t Seq = 0;           // confirmed events applied
  std::string LastWhen;      // When of the latest event
  bool Begun = false, Retired = false;
  std::string Result;        // the hall-of-fame line once the game has ended
  std::string EndWhen;
};

// The players' boards and their short names, by seat (store/rules.h).
const Address& BoardOf(const GameView& v, int seat);
const std::string& ShortOf(const GameView& v, int seat);

// Applies `e` to `v` if it fits the game as it stands (the seat, the turn,
// the cell) and its origin board may act so (ActsForOwnSeat, trust.h);
// false, with `v` unchanged, when not. The rules of the game are
// store/rules.h's, as in the door's turns. Refused and Retire fit any game
// begun and not yet retired.
bool ApplyEvent(GameView& v, const Event& e);
// The game `id` as the events of `log` replay, in order; those that do not
// fit are passed over.
GameView Replay(const GameId& id, const std::vector<Event>& log);

}  // namespace league
