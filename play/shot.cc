// What a shot does, the end of a won game, and giving up. A fleet is a
// board of cells: a game is won by the hit that leaves the other fleet with
// no holes; single ships are never reported sunk.
#include <string>

#include "door/doorio/doorio.h"
#include "platform/env.h"
#include "play/play.h"
#include "play/turn.h"
#include "store/game.h"
#include "store/gameindex.h"

namespace {

constexpr int16_t kHit = 1;
constexpr int16_t kMiss = 6;

int16_t& OpponentHolesLeft() {
  return Game.PlayerNumber == 1 ? Game.HolesLeft2 : Game.HolesLeft1;
}

// Counts a shot that was not refused.
void CountShot() {
  ++Game.GuessCount;
  Index.Entry[Game.GameNumber].Guesses = " " + std::to_string(Game.GuessCount);
  DoorGetTime();
  Game.LastPlayed = LastPlayedText(env::DateText(), Door.TimeNow);
  Game.GameChanged = 1;
}

// Marks the game over and leaves it through the one leave path, which saves
// the record before the result goes to the score file.
void EndGame(const std::string& next, const std::string& result_line) {
  Game.GameOver = 1;
  Game.GameStatus = 4;
  Game.GameChanged = 1;
  Index.Entry[Game.GameNumber].Next = next;
  LeaveGame(result_line);
}

// The caller has just hit the last hole of his opponent's fleet. The
// result reaches the score file only with the save, after the pauses: a
// caller cut off while he looks at the boards leaves no result behind for a
// game that is still open on disk (and could be won a second time).
void WinGame() {
  Game.GameOver = 1;
  const std::string loser = OpponentName();
  Door.TextColour = 1;
  Door.OutLine = "Congratulations!  You just sunk all of ";
  DoorPrint();
  Door.TextColour = 6;
  Door.OutLine = loser;
  DoorPrint();
  Door.OutLine = "'s broadsides !";
  DoorPrintLine();
  DoorPause();
  // With the game over this shows both fleets with every hit and miss, and
  // merges the misses into the fleets that the save below stores.
  ShowBoard();
  Door.TextColour = 7;
  Door.OutLine = "This is how the ships were placed in the game";
  DoorPrintLine();
  DoorPause();
  EndGame(Game.PlayerNumber == 1 ? "W-1" : "W-2",
          OwnName() + " sank all of " + loser + "'s Broadsides on " + env::DateText());
  DoorPrintLine();
}

}  // namespace

ShotResult ResolveShot(const std::string& line) {
  int row = 0, col = 0;
  if (!ParseCoordinate(line, &row, &col)) {
    Door.OutLine = "Enter your co-ordinates like this:  2h";
    DoorPrintLine();
    return ShotResult::OptionPrompt;
  }
  Board& shots = OwnShots();
  if (shots[row][col] != 0) {
    ShowAlarm("You've already called that one silly!", 7);
    return ShotResult::OptionPrompt;
  }
  Board& target = OpponentFleet();
  CountShot();
  if (target[row][col] == 0) {
    DoorPrintLine();
    Door.TextColour = 6;
    Door.OutLine = "I'm sorry but you Missed that one, " + Door.UserFirst + "!";
    DoorPrintLine();
    shots[row][col] = kMiss;
    Game.ShowShots[row][col] = kMiss;
    // The turn passes.
    Game.GameStatus = Game.GameStatus == 1 ? 2 : 1;
    return ShotResult::OptionPrompt;
  }
  DoorPrintLine();
  Door.BeepFlag = 1;
  Door.BlinkFlag = 1;
  Door.TextColour = 1;
  Door.OutLine = "Bulls-eye!  ";
  DoorPrint();
  Door.TextColour = 1;
  Door.OutLine = "You just got a hit, " + Door.UserFirst + "!";
  DoorPrintLine();
  shots[row][col] = kHit;
  Game.ShowShots[row][col] = kHit;
  target[row][col] = kHit;
  --OpponentHolesLeft();
  if (Game.HolesLeft1 == 0 || Game.HolesLeft2 == 0) {
    WinGame();
    return ShotResult::GameEnded;
  }
  Door.TextColour = 5;
  Door.OutLine = "Since you just got a hit you get another guess!";
  DoorPrintLine();
  DoorPause();
  return ShotResult::BoardAgain;
}

bool GiveUp() {
  // Giving up a finished game would record a second result for it.
  if (Game.GameOver == 1) {
    ShowGameHistory();
    return false;
  }
  Door.TextColour = 6;
  Door.OutLine = "[G]ive up - this will end the game and declare your oppenent the winner.";
  DoorPrintLine();
  Door.OutLine = "Are you sure [Y/n] ?";
  DoorPrompt();
  DoorInputLine();
  std::string answer = Door.InLine.substr(0, 1);
  DoorUpperCase(answer);
  if (!answer.empty() && answer != "Y") {
    Door.OutLine = "That's good!  We'd prefer you stuck around and finished the game.";
    DoorPrintLine();
    return false;
  }
  // A game nobody has joined has no winner to record.
  std::string result;
  if (OpponentName() != "**") {
    result = OpponentName() + " won the game Vs. " + OwnName() + " by default on " + env::DateText();
  }
  EndGame("DEL", result);
  return true;
}
