// Command V: any caller looks at any game. The game file is opened for
// reading only and closed before anything is drawn; nothing is ever written.
#include <string>

#include "door/commands.h"
#include "door/doorio/doorio.h"
#include "door/startup.h"
#include "door/state.h"
#include "play/play.h"
#include "play/turn.h"
#include "store/game.h"
#include "store/gameindex.h"

namespace {

constexpr int kPageLines = 20;

void ListPlayers() {
  DoorPrintLine();
  App.LineCount = 0;
  for (int n = 1; n <= Index.GameCount; ++n) {
    ++App.LineCount;
    const IndexEntry& e = Index.Entry[n];
    Door.OutLine = "Game [ " + std::to_string(n) + " ] is (" + e.Player1 + ") vs. (" + e.Player2 + ")";
    DoorPrintLine();
    if (App.LineCount == kPageLines) {
      App.LineCount = 0;
      DoorMore();
      DoorPrintLine();
      if (Door.InLine == "N") break;
    }
  }
}

// Shots into player one's waters on the left, into player two's on the
// right; a finished game shows both fleets instead (the board display's
// final view, which changes the record in memory only).
void ShowGame() {
  DoorPrintLine();
  Door.TextColour = 2;
  Door.OutLine = "Loading Game information .";
  DoorPrint();
  if (!OpenAndLoadGame(GameOpen::ForView)) return;
  CloseGameFile();
  CopyBoard(Game.Shots2, Game.ShowFleet);
  CopyBoard(Game.Shots1, Game.ShowShots);
  Game.ShowBoth = 1;
  ShowBoard();
}

}  // namespace

NextStep ViewGame() {
  for (;;) {
    DoorPrintLine();
    Door.TextColour = 6;
    Door.OutLine = "See a Game in Progress --- Please choose an Option";
    DoorPrintLine();
    Door.OutLine = "(L)ist Players, (ENTER)=Quit to Menu, or Enter Game # ? ";
    DoorPrompt();
    DoorInputLine();
    if (Door.InLine.empty()) return NextStep::MenuScreen;
    std::string first = Door.InLine.substr(0, 1);
    DoorUpperCase(first);
    if (first == "L") {
      ListPlayers();
      continue;
    }
    int number = LeadingNumber(Door.InLine);
    if (number < 1 || number > Index.GameCount) {
      ShowAlarm("Oh nice one!  That's an invalid game number, " + Door.UserFirst, 0);
      continue;
    }
    Game.GameNumber = static_cast<int16_t>(number);
    ShowGame();
  }
}
