// B: a new game — player one places his fleet, and the game is saved as
// waiting for an opponent. The placement and the save are shared with the
// join, whose caller places his fleet as player two.
#include <cstring>
#include <string>

#include "doorio/screen.h"
#include "platform/rterror.h"
#include "play/play.h"
#include "session/gamestore.h"
#include "session/league.h"
#include "session/session.h"
#include "setup/setup.h"
#include "store/rules.h"
#include "text/text.h"

namespace {

Board& PlacingFleet() { return FleetOf(Game, Game.PlayerNumber); }

void StartNewGame() {
  Game.PlayerNumber = 1;
  ClearGame();
  Game.Player1Name = App.CallerName;
  Game.GameFlag = "N";
}

// Takes a partly placed attempt at this ship off the boards.
void ClearShip(int holes) {
  for (int row = 1; row <= 10; ++row) {
    for (int col = 1; col <= 10; ++col) {
      if (PlacingFleet()[row][col] == holes) PlacingFleet()[row][col] = kWater;
      if (Game.ShowFleet[row][col] == holes) Game.ShowFleet[row][col] = kWater;
    }
  }
}

void WontFit() {
  Say("It won't fit there - try again!", kRed, kBell);
  DoorPause();
}

NextStep Abandon() {
  if (Game.PlayerNumber == 2) CloseGameFile();  // the game keeps waiting, untouched
  return NextStep::MenuScreen;
}

// Asks for one ship until it is placed (true) or the caller quits (false).
bool PlaceOneShip(int holes) {
  for (;;) {
    ClearShip(holes);
    ShowBoard();
    int row = 0, col = 0;
    // A location that is no co-ordinate gets the hint, then the ship's
    // name again above the prompt (the board stays as drawn).
    for (;;) {
      Say(std::string("Enter ") + ShipName(holes));
      std::string spot = Ask("Enter location (i.e. 2H) [ENTER]=Quit ? ", kCyan);
      if (spot.empty()) return false;
      if (ParseCoordinate(spot, &row, &col)) break;
      Say("Enter your co-ordinates like this:  2h");
    }
    if (PlacingFleet()[row][col] != kWater) {
      WontFit();
      continue;
    }
    Blank();
    Say("Direction? (Pick a letter)", kGreen);
    Say("   T Y U", kCyan);
    Say("   G   J");
    Say("   B N M");
    int drow = 0, dcol = 0;
    bool again = false;
    for (;;) {
      std::string key = Ask("? ");
      if (key.empty()) {
        again = true;
        break;
      }
      if (DirectionSteps(FirstUpper(key), &drow, &dcol)) break;
      Say("Invalid direction - try again!", kRed, kBell);
      SayPart(" ? ");
    }
    if (again) continue;
    if (!PlaceShip(PlacingFleet(), Game.ShowFleet, holes, row, col, drow, dcol)) {
      WontFit();
      continue;
    }
    return true;
  }
}

// Saves the placed fleet through the game's store: a new game for player
// one, the join for player two. Each outcome is told only once the save is
// done: the caller's line may be gone by then.
NextStep SaveFleet() {
  // The caller has asked for the save and is told of it: his hanging up no
  // longer stops it, and it runs to its end (within the same retries)
  // before the door goes.
  DoorHoldCarrier();
  SayPart("Saving your game information . . .");
  const bool joining = Game.PlayerNumber == 2;
  if (joining) {
    DoorGetTime();
    TakeSecondSeat(Game, App.CallerName, LastPlayedText(env::DateText(), Door.TimeNow));
    NoteAction(GameAction(Action::Join, 2));
  }
  const Saved saved = joining ? StoreOfGame().Save() : StoreOfGame().Begin();
  DoorReleaseCarrier();
  switch (saved) {
    case Saved::Written:
    case Saved::NotMade:
      break;
    case Saved::Taken:
      CloseGameFile();
      Blank();
      if (!joining) break;
      Say("Your fleet will reach the league with the next exchange.", kGreen);
      DoorPause();
      break;
    case Saved::NotTaken:
      CloseGameFile();
      Blank();
      Say(joining ? "Sorry, somebody is already in that game.  Try again later!"
                  : "Sorry, the league game could not be saved.  Please tell the Sysop!",
          kInForce, kBell);
      DoorPause();
      break;
    case Saved::ListBusy:
      LockWaitDone(kErrLocked);
      return Abandon();
    case Saved::NoRoom:
      Blank();
      Say("Now, after you spent all that time setting up your ships, I've gotta tell you");
      Say("something...there is no more room for new games!  Please ask the Sysop to");
      Say("run the Maintenance program.  Thanks!");
      DoorPause();
      break;
  }
  return NextStep::MenuScreen;
}

}  // namespace

NextStep PlaceFleet() {
  for (;;) {
    for (int holes = 2; holes <= 5; ++holes) {
      if (!PlaceOneShip(holes)) return Abandon();
    }
    ShowBoard();
    Blank();
    char answer = FirstUpper(Ask("Are you happy with your placements? [ENTER]=Yes /N/Q ? ", kGreen));
    if (answer == 'Q') return Abandon();
    if (answer != 'N') return SaveFleet();
    if (Game.PlayerNumber == 1) {
      StartNewGame();
    } else {
      std::memset(Game.Fleet2, 0, sizeof(Board));
      std::memset(Game.ShowFleet, 0, sizeof(Board));
    }
  }
}

NextStep BeginGame() {
  // Only a board in a league asks where the game is to be played.
  BeginInLeague(false);
  if (InLeague()) {
    char answer = FirstUpper(Ask("A [L]ocal game, or a league game with callers of [O]ther boards (L/o) ? ", kCyan));
    BeginInLeague(answer == 'O');
  }
  StartNewGame();
  return PlaceFleet();
}
