// Command M: one turn in one of the caller's games. The game file stays
// open and locked from the load until the turn is left, so no other node
// plays the same game meanwhile.
#include <string>

#include "doorio/screen.h"
#include "play/play.h"
#include "play/turn.h"
#include "session/gamestore.h"
#include "session/session.h"
#include "store/game.h"
#include "store/rules.h"
#include "text/text.h"

namespace {

// The ruled line the caller types his message under, and the blank that
// puts his cursor under its first dot; the line is kept as typed.
std::string ReadMessageLine() {
  Say("[" + std::string(76, '\xFA') + "]", kMagenta);
  return AskFreeText(" ");
}

void ShowMessageWillBeSeen() {
  Blank();
  Say("Your message will be seen by your opponent when he/she plays next.", kGreen);
}

// A message for the opponent ("" takes one back), to be saved: an action of
// the caller's when it changes his message.
void NoteMessage(const std::string& text) {
  const int seat = OtherSeat(Game.PlayerNumber);
  if (!SetMessage(Game, seat, text)) {
    NoteChange();
    return;
  }
  GameAction message(Action::Message, seat);
  message.Text = MessageFor(Game, seat);
  NoteAction(message);
}

// A waiting message of more than two characters is shown once, then gone:
// gone from the disk too before the caller is asked anything, and a reply
// is on disk before he is told it will be seen. False when a save could
// not be made (SaveTurn): the turn ends.
bool DeliverMessage() {
  const int seat = Game.PlayerNumber;
  if (!MessageWaiting(Game, seat)) return true;
  const std::string rule(79, '\xCD');
  Blank();
  SayPieces({{"Here is a message from ", kCyan}, {OpponentName(), kGreen}});
  Say(rule, kMagenta);
  Say(MessageFor(Game, seat));
  Say(rule);
  MessageShown(Game, seat);
  NoteAction(GameAction(Action::Read, seat));
  if (!SaveTurn()) return false;

  char answer = FirstUpper(Ask("Would you like to reply to this now (Y/n) ? ", kCyan));
  if (answer != '\0' && answer != 'Y') return true;
  Blank();
  Say("This will be a Private one-line message for " + OpponentName(), kBlue);
  std::string reply = ReadMessageLine();
  // An empty reply keeps whatever the caller left before.
  if (!reply.empty()) {
    NoteMessage(reply);
    if (!SaveTurn()) return false;
  }
  ShowMessageWillBeSeen();
  DoorPause();
  return true;
}

// L: an empty line takes back a message left earlier. Saved before the
// caller is told it will be seen; false when it could not be (SaveTurn).
bool LeaveMessage() {
  Blank();
  SayPieces({{"This will be a Private one-line message for ", kBlue}, {OpponentName(), kGreen}});
  NoteMessage(ReadMessageLine());
  if (!SaveTurn()) return false;
  ShowMessageWillBeSeen();
  return true;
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
  // The seat the load found (a name, and in a league a board too).
  if (Game.PlayerNumber == 0) {
    Say("You are not a player in this game!", kRed, kBell);
    CloseGameFile();
    return false;
  }
  ShowOwnBoards();
  return true;
}

// Asks until a valid game number is entered; false for ENTER alone.
bool ChooseGame() {
  for (;;) {
    std::string entry = Ask("Make a move in which game (enter the number) [ENTER]=none ? ", kCyan);
    if (entry.empty()) return false;
    int number = LeadingNumber(entry);
    if (GameNumberKnown(number)) {
      Game.GameNumber = static_cast<int16_t>(number);
      return true;
    }
    ShowAlarm("Oh nice one!  That's an invalid game number!", kRed);
  }
}

// Not the other seat's move, nor waiting for player two (a finished game
// is told as history, next).
bool MyTurn() {
  return Game.GameStatus != kWaitingForTwo && Game.GameStatus != ToMove(OtherSeat(Game.PlayerNumber));
}

}  // namespace

NextStep MakeMove() {
  if (!ChooseGame()) return NextStep::MenuScreen;
  SayPart("Loading Game information .");
  if (OpenAndLoadGame(GameOpen::ForTurn) != GameLoad::Loaded) return NextStep::MenuScreen;
  // A result left owed by a visit that was cut off is given now.
  StoreOfGame().SettleOwed();
  if (!TakeSeat()) return NextStep::CommandPrompt;
  // A turn that could not be saved ends: nothing of it was written.
  auto not_saved = [] {
    CloseGameFile();
    return NextStep::MenuScreen;
  };
  if (!DeliverMessage()) return not_saved();

  bool draw_board = true;
  for (;;) {
    if (draw_board) ShowBoard();
    draw_board = false;
    Say("Select an Option:", kCyan);
    const std::string line = Ask("[L]eave Message, [S]how Guesses, Move [ie 2h] or [G]ive up ? ");
    char option = FirstUpper(line);
    if (option == 'G') {
      if (GiveUp()) return NextStep::MenuScreen;
    } else if (option == 'L') {
      if (!LeaveMessage()) return not_saved();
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
        case ShotResult::NotSaved: return not_saved();
      }
    }
  }
}
