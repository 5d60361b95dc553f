// Command V: any caller looks at any game. The game file is opened for
// reading only and closed before anything is drawn; nothing is ever written.
#include <string>

#include "doorio/screen.h"
#include "play/play.h"
#include "play/turn.h"
#include "session/gamestore.h"
#include "session/league.h"
#include "session/session.h"
#include "store/game.h"
#include "store/gameindex.h"
#include "text/text.h"

namespace {

constexpr int kPageLines = 20;

// Shows one line of the list; false when the caller stops it at a page end.
bool ListLine(const std::string& line) {
  ++App.LineCount;
  Say(line);
  if (App.LineCount < kPageLines) return true;
  App.LineCount = 0;
  const bool more = PageBreak();
  Blank();
  return more;
}

// The board's games, then the league's with their players' boards.
void ListPlayers() {
  Blank();
  App.LineCount = 0;
  for (int n = 1; n <= Index.GameCount; ++n) {
    const IndexEntry& e = Index.Entry[n];
    if (!ListLine("Game [ " + std::to_string(n) + " ] is (" + e.Player1 + ") vs. (" + e.Player2 + ")")) return;
  }
  for (const LeagueRow& r : LeagueRows(App.CallerName)) {
    std::string second = r.Short2.empty() ? r.Player2 : r.Player2 + " of " + r.Short2;
    if (!ListLine("Game [ " + std::to_string(r.Number) + " ] is (" + r.Player1 + " of " + r.Short1 + ") vs. (" +
                  second + ")")) {
      return;
    }
  }
}

// What anyone may see of the game (store/game.h, SpectatorView): shots
// into player one's waters on the left, into player two's on the right; a
// finished game shows both fleets instead (the board display's final view,
// which changes the record in memory only).
// False when the game is busy on another node: back to the menu.
bool ShowGame() {
  Blank();
  SayPart("Loading Game information .", kGreen);
  const GameLoad loaded = OpenAndLoadGame(GameOpen::ForView);
  if (loaded != GameLoad::Loaded) return loaded != GameLoad::Busy;
  CloseGameFile();
  SpectatorView(Game, Game.ShowFleet, Game.ShowShots);
  Game.ShowBoth = 1;
  ShowBoard();
  return true;
}

}  // namespace

NextStep ViewGame() {
  for (;;) {
    Blank();
    Say("See a Game in Progress --- Please choose an Option", kCyan);
    std::string entry = Ask("(L)ist Players, (ENTER)=Quit to Menu, or Enter Game # ? ");
    if (entry.empty()) return NextStep::MenuScreen;
    if (FirstUpper(entry) == 'L') {
      ListPlayers();
      continue;
    }
    int number = LeadingNumber(entry);
    if (!GameNumberKnown(number)) {
      ShowAlarm("Oh nice one!  That's an invalid game number, " + Door.UserFirst, kInForce);
      continue;
    }
    Game.GameNumber = static_cast<int16_t>(number);
    if (!ShowGame()) return NextStep::MenuScreen;
  }
}
