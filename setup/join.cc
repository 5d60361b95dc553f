// J: join a game that waits for a second player, then place the fleet as
// player two.
#include <cctype>
#include <string>

#include "door/doorio/doorio.h"
#include "door/state.h"
#include "play/play.h"
#include "setup/setup.h"
#include "store/gameindex.h"

namespace {

void Line(const std::string& text) {
  Door.OutLine = text;
  DoorPrintLine();
}

bool Joinable(const IndexEntry& e) {
  return e.Next == "---" && e.Player1 != App.CallerName && e.Player2 != App.CallerName;
}

}  // namespace

NextStep JoinGame() {
  Game.GameNumber = 0;
  for (int n = 1; n <= Index.GameCount && Game.GameNumber == 0; ++n) {
    const IndexEntry& e = Index.Entry[n];
    if (!Joinable(e)) continue;
    Line("");
    Door.OutLine = "Join Game [ " + std::to_string(n) + " ] against (" + e.Player1 + ") [Y]/N/Q ? ";
    DoorPrompt();
    DoorInputLine();
    char answer = Door.InLine.empty() ? '\0' : static_cast<char>(std::toupper(
                                                     static_cast<unsigned char>(Door.InLine[0])));
    if (answer == 'Q') return NextStep::MenuScreen;
    if (answer != 'N') Game.GameNumber = static_cast<int16_t>(n);
  }
  if (Game.GameNumber == 0) {
    Door.TextColour = 1;
    Line("No more games left to choose from . . . ");
    return NextStep::CommandPrompt;
  }

  Line("");
  Door.TextColour = 2;
  Door.OutLine = "Loading Game information .";
  DoorPrint();
  if (!OpenAndLoadGame(GameOpen::ForTurn)) return NextStep::MenuScreen;
  // The offer came from the index as last read: another node may have
  // joined this game since, or a maintenance run may have given its number
  // to another game, perhaps the caller's own. Its record, now held
  // locked, decides.
  if (Game.GameStatus != 0 || Game.Player2Name != "**" || Game.Player1Name == App.CallerName) {
    Line("");
    Door.BeepFlag = 1;
    Line("Sorry, somebody is already in that game.  Try again later!");
    CloseGameFile();
    DoorPause();
    return NextStep::MenuScreen;
  }
  Game.PlayerNumber = 2;
  Game.Player2Name = App.CallerName;
  return PlaceFleet();
}
