// The seam's choice of a store, and the turn's notes of what the caller did.
#include "session/gamestore.h"

#include "session/league.h"

namespace {

bool beginInLeague = false;  // B chose a league game

}  // namespace

const GameStore& StoreOfGame() {
  const bool league = Game.GameNumber >= kFirstLeagueNumber || (Game.GameNumber == 0 && beginInLeague);
  return league && InLeague() ? kLeagueStore : kLocalStore;
}

void BeginInLeague(bool league) { beginInLeague = league; }

bool GameNumberKnown(int number) { return kLocalStore.Knows(number) || kLeagueStore.Knows(number); }

void NoteAction(const GameAction& a) {
  Game.Actions.push_back(a);
  NoteChange();
}

void NoteChange() {
  Game.GameChanged = 1;
  Game.Unsaved = 1;
}
