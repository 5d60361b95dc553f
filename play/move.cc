// Command M: one turn in one of the caller's games. The game file stays
// open and locked from the load until the turn is left, so no other node
// plays the same game meanwhile.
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

const std::string kNoMessage = "**";

std::string& MessageForCaller() {
  return Game.PlayerNumber == 1 ? Game.MessageFor1 : Game.MessageFor2;
}

std::string& MessageForOpponent() {
  return Game.PlayerNumber == 1 ? Game.MessageFor2 : Game.MessageFor1;
}

char FirstUpper(const std::string& line) {
  if (line.empty()) return 0;
  std::string first = line.substr(0, 1);
  DoorUpperCase(first);
  return first[0];
}

// The ruled line the caller types his message under, and the blank that
// puts his cursor under its first dot; the line is read as typed.
void ReadMessageLine() {
  Door.TextColour = 5;
  Door.OutLine = "[" + std::string(76, '\xFA') + "]";
  DoorPrintLine();
  Door.OutLine = " ";
  DoorPrint();
  Door.InputMode = 0;
  DoorInputLine();
}

void ShowMessageWillBeSeen() {
  DoorPrintLine();
  Door.TextColour = 2;
  Door.OutLine = "Your message will be seen by your opponent when he/she plays next.";
  DoorPrintLine();
}

// A waiting message of more than two characters is shown once, then gone.
void DeliverMessage() {
  std::string& waiting = MessageForCaller();
  if (waiting.size() <= 2) return;
  DoorPrintLine();
  Door.TextColour = 6;
  Door.OutLine = "Here is a message from ";
  DoorPrint();
  Door.TextColour = 2;
  Door.OutLine = OpponentName();
  DoorPrintLine();
  const std::string rule(79, '\xCD');
  Door.TextColour = 5;
  Door.OutLine = rule;
  DoorPrintLine();
  Door.OutLine = waiting;
  DoorPrintLine();
  Door.OutLine = rule;
  DoorPrintLine();
  waiting = kNoMessage;
  Game.GameChanged = 1;

  Door.TextColour = 6;
  Door.OutLine = "Would you like to reply to this now (Y/n) ? ";
  DoorPrompt();
  DoorInputLine();
  char answer = FirstUpper(Door.InLine);
  if (answer != 0 && answer != 'Y') return;
  DoorPrintLine();
  Door.TextColour = 4;
  Door.OutLine = "This will be a Private one-line message for " + OpponentName();
  DoorPrintLine();
  ReadMessageLine();
  // An empty reply keeps whatever the caller left before.
  if (!Door.InLine.empty()) MessageForOpponent() = Door.InLine;
  ShowMessageWillBeSeen();
  DoorPause();
}

// L: an empty line takes back a message left earlier.
void LeaveMessage() {
  DoorPrintLine();
  Door.TextColour = 4;
  Door.OutLine = "This will be a Private one-line message for ";
  DoorPrint();
  Door.TextColour = 2;
  Door.OutLine = OpponentName();
  DoorPrintLine();
  ReadMessageLine();
  MessageForOpponent() = Door.InLine.empty() ? kNoMessage : Door.InLine;
  Game.GameChanged = 1;
  ShowMessageWillBeSeen();
}

void ShowOwnBoards() {
  CopyBoard(OwnFleet(), Game.ShowFleet);
  CopyBoard(OwnShots(), Game.ShowShots);
}

// S: the shots fired into player one's waters on the left and into player
// two's on the right, whoever the caller is.
void ShowGuesses() {
  CopyBoard(Game.Shots2, Game.ShowFleet);
  CopyBoard(Game.Shots1, Game.ShowShots);
  Game.ShowBoth = 1;
  ShowBoard();
  ShowOwnBoards();
}

// True when the caller took a seat; otherwise he has been told and the file
// is closed.
bool TakeSeat() {
  if (App.CallerName == Game.Player1Name) {
    Game.PlayerNumber = 1;
  } else if (App.CallerName == Game.Player2Name) {
    Game.PlayerNumber = 2;
  } else {
    Door.TextColour = 1;
    Door.BeepFlag = 1;
    Door.OutLine = "You are not a player in this game!";
    DoorPrintLine();
    CloseGameFile();
    return false;
  }
  ShowOwnBoards();
  return true;
}

// Asks until a valid game number is entered; false for ENTER alone.
bool ChooseGame() {
  for (;;) {
    Door.TextColour = 6;
    Door.OutLine = "Make a move in which game (enter the number) [ENTER]=none ? ";
    DoorPrompt();
    DoorInputLine();
    if (Door.InLine.empty()) return false;
    int number = LeadingNumber(Door.InLine);
    if (number >= 1 && number <= Index.GameCount) {
      Game.GameNumber = static_cast<int16_t>(number);
      return true;
    }
    ShowAlarm("Oh nice one!  That's an invalid game number!", 1);
  }
}

bool MyTurn() {
  int other = Game.PlayerNumber == 1 ? 2 : 1;
  return Game.GameStatus != 0 && Game.GameStatus != other;
}

}  // namespace

NextStep MakeMove() {
  if (!ChooseGame()) return NextStep::MenuScreen;
  Door.OutLine = "Loading Game information .";
  DoorPrint();
  if (!OpenAndLoadGame(GameOpen::ForTurn)) return NextStep::MenuScreen;
  if (!TakeSeat()) return NextStep::CommandPrompt;
  DeliverMessage();

  bool draw_board = true;
  for (;;) {
    if (draw_board) ShowBoard();
    draw_board = false;
    Door.TextColour = 6;
    Door.OutLine = "Select an Option:";
    DoorPrintLine();
    Door.OutLine = "[L]eave Message, [S]how Guesses, Move [ie 2h] or [G]ive up ? ";
    DoorPrompt();
    DoorInputLine();
    const std::string line = Door.InLine;
    char option = FirstUpper(line);
    if (option == 'G') {
      if (GiveUp()) return NextStep::MenuScreen;
    } else if (option == 'L') {
      LeaveMessage();
    } else if (option == 'S') {
      ShowGuesses();
    } else if (line.empty()) {
      LeaveGame();
      return NextStep::MenuScreen;
    } else if (!MyTurn()) {
      ShowNotYourTurn();
    } else if (Game.GameOver == 1) {
      ShowGameHistory();
    } else {
      switch (ResolveShot(line)) {
        case ShotResult::OptionPrompt: break;
        case ShotResult::BoardAgain: draw_board = true; break;
        case ShotResult::GameEnded: return NextStep::MenuScreen;
      }
    }
  }
}
