// J: join a game that waits for a second player, then place the fleet as
// player two.
#include <string>

#include "doorio/screen.h"
#include "play/play.h"
#include "session/league.h"
#include "session/session.h"
#include "setup/setup.h"
#include "store/gameindex.h"
#include "store/rules.h"
#include "text/text.h"

namespace {

bool Joinable(const IndexEntry& e) {
  return e.Next == "---" && !IsCaller(e.Player1) && !IsCaller(e.Player2);
}

}  // namespace

NextStep JoinGame() {
  Game.GameNumber = 0;
  for (int n = 1; n <= Index.GameCount && Game.GameNumber == 0; ++n) {
    const IndexEntry& e = Index.Entry[n];
    if (!Joinable(e)) continue;
    Blank();
    char answer = FirstUpper(Ask("Join Game [ " + std::to_string(n) + " ] against (" + e.Player1 + ") [Y]/N/Q ? "));
    if (answer == 'Q') return NextStep::MenuScreen;
    if (answer != 'N') Game.GameNumber = static_cast<int16_t>(n);
  }
  // Then the league's games that want a player, wherever they were begun.
  if (Game.GameNumber == 0) {
    for (const LeagueRow& r : LeagueRows(App.CallerName)) {
      if (r.Next != "---" || r.CallerSeat != 0) continue;
      Blank();
      char answer = FirstUpper(Ask("Join League Game [ " + std::to_string(r.Number) + " ] against (" + r.Player1 +
                                   " of " + r.Short1 + ") [Y]/N/Q ? "));
      if (answer == 'Q') return NextStep::MenuScreen;
      if (answer != 'N') {
        Game.GameNumber = static_cast<int16_t>(r.Number);
        break;
      }
    }
  }
  if (Game.GameNumber == 0) {
    Say("No more games left to choose from . . . ", kRed);
    return NextStep::CommandPrompt;
  }

  Blank();
  SayPart("Loading Game information .", kGreen);
  if (OpenAndLoadGame(GameOpen::ForTurn) != GameLoad::Loaded) return NextStep::MenuScreen;
  // The offer came from the index as last read: another node may have
  // joined this game since, or a maintenance run may have given its number
  // to another game, perhaps the caller's own. Its record, now held
  // locked, decides.
  // (The load found the caller's seat: in a league game the same name on
  // another board is another player.)
  if (!MayJoin(Game) || Game.PlayerNumber == 1) {
    Blank();
    Say("Sorry, somebody is already in that game.  Try again later!", kInForce, kBell);
    CloseGameFile();
    DoorPause();
    return NextStep::MenuScreen;
  }
  Game.PlayerNumber = 2;
  Game.Player2Name = App.CallerName;
  return PlaceFleet();
}
