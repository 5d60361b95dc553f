// What a shot does, the end of a won game, and giving up. A fleet is a
// board of cells: a game is won by the hit that leaves the other fleet with
// no holes; single ships are never reported sunk.
#include <string>

#include "doorio/screen.h"
#include "platform/env.h"
#include "play/board.h"
#include "play/play.h"
#include "play/turn.h"
#include "session/gamestore.h"
#include "store/game.h"
#include "store/rules.h"
#include "text/text.h"

namespace {

// The caller has just hit the last hole of his opponent's fleet. The game
// is over on disk with its result (in the board's own files: the record,
// its index entry and the score file) before he is told: hanging up at the
// boards cannot undo a win. The record stored is the final view's, with
// the misses merged into the fleets.
bool WinGame() {
  MergeFinalView();
  return SaveTurn();
}

// What the winner is shown once his win is saved.
void ShowWin() {
  SayPieces({{"Congratulations!  You just sunk all of ", kRed}, {OpponentName(), kCyan}, {"'s broadsides !"}});
  DoorPause();
  // With the game over this shows both fleets with every hit and miss.
  ShowBoard();
  Say("This is how the ships were placed in the game", kWhite);
  DoorPause();
  LeaveGame();
  Blank();
}

}  // namespace

ShotResult ResolveShot(const std::string& line) {
  int row = 0, col = 0;
  if (!ParseCoordinate(line, &row, &col)) {
    Say("Enter your co-ordinates like this:  2h");
    return ShotResult::OptionPrompt;
  }
  DoorGetTime();
  const Shot shot = ShotAt(Game, Game.PlayerNumber, row, col, LastPlayedText(env::DateText(), Door.TimeNow));
  if (shot == Shot::Refused) {
    ShowAlarm("You've already called that one silly!", kWhite);
    return ShotResult::OptionPrompt;
  }
  Game.ShowShots[row][col] = OwnShots()[row][col];
  GameAction fired(Action::Shot, Game.PlayerNumber, row, col);
  if (shot == Shot::Won) fired.Ended = SankBy(Game.PlayerNumber);
  NoteAction(fired);
  // Each shot is on disk before its result is shown: a caller who hangs up
  // on a miss still has missed, and his turn has passed.
  if (shot == Shot::Miss) {
    if (!SaveTurn()) return ShotResult::NotSaved;
    Blank();
    Say("I'm sorry but you Missed that one, " + Door.UserFirst + "!", kCyan);
    return ShotResult::OptionPrompt;
  }
  const bool won = shot == Shot::Won;
  if (!(won ? WinGame() : SaveTurn())) return ShotResult::NotSaved;
  Blank();
  SayPieces({{"Bulls-eye!  ", kRed, kBell | kBlink}, {"You just got a hit, " + Door.UserFirst + "!", kRed}});
  if (won) {
    ShowWin();
    return ShotResult::GameEnded;
  }
  Say("Since you just got a hit you get another guess!", kMagenta);
  DoorPause();
  return ShotResult::BoardAgain;
}

bool GiveUp() {
  // Giving up a finished game would record a second result for it.
  if (Game.GameOver == 1) {
    ShowGameHistory();
    return false;
  }
  Say("[G]ive up - this will end the game and declare your oppenent the winner.", kCyan);
  char answer = FirstUpper(Ask("Are you sure [Y/n] ?"));
  if (answer != '\0' && answer != 'Y') {
    Say("That's good!  We'd prefer you stuck around and finished the game.");
    return false;
  }
  // A game nobody has joined has no winner to record.
  GameAction given(Action::GiveUp, Game.PlayerNumber);
  given.Ended = GiveUpGame(Game, Game.PlayerNumber);
  NoteAction(given);
  LeaveGame();
  return true;
}
