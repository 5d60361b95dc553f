// What a shot does, the end of a won game, and giving up. A fleet is a
// board of cells: a game is won by the hit that leaves the other fleet with
// no holes; single ships are never reported sunk.
#include <string>

#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "platform/env.h"
#include "play/board.h"
#include "play/play.h"
#include "play/turn.h"
#include "scores/scores.h"
#include "session/league.h"
#include "store/game.h"
#include "store/gameindex.h"
#include "store/rules.h"
#include "text/text.h"

namespace {

// A counted shot: its guess in the index entry, the change noted.
void CountShot() {
  // A league game has no index entry.
  if (!LeagueGameChosen()) Index.Entry[Game.GameNumber].Guesses = " " + std::to_string(Game.GuessCount);
  NoteChange();
}

// The game has just ended with `outcome` (none for a game nobody joined);
// `next` is its index entry's end.
void EndGame(const std::string& next, Outcome outcome) {
  NoteChange();
  // A league game has no index entry, and its result goes to the league.
  if (!LeagueGameChosen()) {
    if (outcome != Outcome::None) {
      // Where the result will go, so that a later delivery of it tells it
      // from an earlier game's of the same text.
      int64_t score_end = 0;
      ScoreFileEnd(&score_end);
      OweResult(Game, outcome, env::Now(), score_end);
    }
    Index.Entry[Game.GameNumber].Next = next;
  }
}

// The caller has just hit the last hole of his opponent's fleet. The game
// is over on disk, its result in the score file and its entry in the index
// before he is told: hanging up at the boards cannot undo a win. The
// record stored is the final view's, with the misses merged into the
// fleets.
bool WinGame() {
  EndGame(NextOf(Game), SankBy(Game.PlayerNumber));
  MergeFinalView();
  return SaveTurn(/*just_finished=*/true);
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
  CountShot();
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
  const Outcome outcome = GiveUpGame(Game, Game.PlayerNumber);
  EndGame(NextOf(Game), outcome);
  LeaveGame(/*just_finished=*/true);
  return true;
}
