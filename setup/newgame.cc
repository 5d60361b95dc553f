// B: a new game — player one places his fleet, and the game is saved as
// waiting for an opponent. The placement and the save are shared with the
// join, whose caller places his fleet as player two.
#include <cstring>
#include <string>

#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "platform/rterror.h"
#include "play/play.h"
#include "session/league.h"
#include "session/session.h"
#include "setup/setup.h"
#include "store/gameindex.h"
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
  ChooseLeagueBegin(false);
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

// With the index locked no other node saves a new game, so a game file
// already at the number just allotted was left by a save that stopped
// before it wrote its index entry (a failing disk, a caller cut off). A
// whole record there is a game: it gets its entry, as the daily maintenance
// would give it, and the new game takes the next number. A shorter file
// holds no game and makes way. False when no number is left.
bool PassLeftovers() {
  for (;;) {
    const std::string name = GameFileName(Game.GameNumber);
    if (!env::Exists(name)) return true;
    env::File f;
    unsigned char buf[kRecordLength];
    size_t got = 0;
    if (Checked([&] { return env::Open(f, name, env::Access::Read, env::Lock::None, env::Create::No); }) !=
        kOk) {
      return true;  // gone meanwhile (kErrNotFound)
    }
    Checked([&] { return env::ReadAt(f, 0, buf, kRecordLength, &got); });
    Checked([&] { return env::Close(f); });
    if (got != static_cast<size_t>(kRecordLength)) {
      Checked([&] { return env::Remove(name); });
      return true;
    }
    GameRecord left;
    DecodeRecord(buf, &left);
    EntryFromRecord(left, &Index.Entry[Game.GameNumber]);
    DrawTag();
    WriteIndexEntry();
    if (!AllotGameNumber(App.CallerName)) return false;
  }
}

// What became of a placed fleet's save.
enum class FleetSave {
  Saved,      // on disk: the game or the join, with its index entry
  ListBusy,   // the game list stayed held through every retry: nothing written
  NoRoom,     // no number left for a new game: nothing written
  NotMade,    // the new game's file could not be made (the handler has seen why)
  LeagueBegun, LeagueJoined, LeagueRefused,
};

// A league game's fleet goes to the league: a new game begun here, or the
// join of one; nothing of the board's own index or game files is touched.
FleetSave WriteLeagueFleet() {
  const bool begun = Game.PlayerNumber == 1;
  const bool saved = begun ? BeginLeagueGame(App.CallerName) : SaveLeagueTurn();
  if (!saved) return FleetSave::LeagueRefused;
  return begun ? FleetSave::LeagueBegun : FleetSave::LeagueJoined;
}

// Writes the placed fleet: a new game for player one, the join for player
// two, each with its index entry. The index stays locked from before the
// record is written to after the entry is, and for a new game from its
// reading on, so that two nodes saving new games at once never get the same
// number and a save is never half written (see PassLeftovers for a door
// that was killed in between). Tells the caller nothing: his line may be
// gone by now.
FleetSave WriteFleet() {
  Door.ErrorMarker = 70;  // another node's lock on the index is waited out
  AwaitLock("The game list");
  // Other doors' moments with the game list are waited out for as long as
  // one retry would wait, unseen.
  const int locked = LockIndex(Door.DelaySecs);
  if (locked == kErrLocked) return FleetSave::ListBusy;  // a joiner's game keeps waiting, untouched
  LockWaitDone(locked);
  ReadIndex();
  if (Game.PlayerNumber == 1) {
    if (!AllotGameNumber(App.CallerName) || !PassLeftovers()) {
      UnlockIndex();
      return FleetSave::NoRoom;
    }
    Game.GameStatus = kWaitingForTwo;
  } else {
    DoorGetTime();
    TakeSecondSeat(Game, App.CallerName, LastPlayedText(env::DateText(), Door.TimeNow));
    IndexEntry& e = Index.Entry[Game.GameNumber];
    e.Next = NextOf(Game);
    e.Player2 = App.CallerName;
  }
  DrawTag();
  if (Game.PlayerNumber == 1 && OpenGameFile(GameOpen::ForNewGame) != kOk) {
    UnlockIndex();
    return FleetSave::NotMade;
  }
  SaveGame();
  // The entry names player one as his game file does, whatever the index
  // said when it was read.
  if (Game.PlayerNumber == 2) Index.Entry[Game.GameNumber].Player1 = Game.Player1Name;
  WriteIndexEntry();
  ConfirmSavedInPlace();
  CloseGameFile();
  UnlockIndex();
  return FleetSave::Saved;
}

NextStep SaveFleet() {
  // The caller has asked for the save and is told of it: his hanging up no
  // longer stops it, and it runs to its end (within the same retries)
  // before the door goes.
  DoorHoldCarrier();
  SayPart("Saving your game information . . .");
  const bool league = LeagueGameChosen() || LeagueBeginChosen();
  const FleetSave saved = league ? WriteLeagueFleet() : WriteFleet();
  DoorReleaseCarrier();
  if (league) {
    ChooseLeagueBegin(false);
    CloseGameFile();
    Blank();
  }
  switch (saved) {
    case FleetSave::Saved:
    case FleetSave::NotMade:
    case FleetSave::LeagueBegun:
      break;
    case FleetSave::ListBusy:
      LockWaitDone(kErrLocked);
      return Abandon();
    case FleetSave::NoRoom:
      Blank();
      Say("Now, after you spent all that time setting up your ships, I've gotta tell you");
      Say("something...there is no more room for new games!  Please ask the Sysop to");
      Say("run the Maintenance program.  Thanks!");
      DoorPause();
      break;
    case FleetSave::LeagueJoined:
      Say("Your fleet will reach the league with the next exchange.", kGreen);
      DoorPause();
      break;
    case FleetSave::LeagueRefused:
      Say(Game.PlayerNumber == 1 ? "Sorry, the league game could not be saved.  Please tell the Sysop!"
                                 : "Sorry, somebody is already in that game.  Try again later!",
          kInForce, kBell);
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
  ChooseLeagueBegin(false);
  if (InLeague()) {
    char answer = FirstUpper(Ask("A [L]ocal game, or a league game with callers of [O]ther boards (L/o) ? ", kCyan));
    ChooseLeagueBegin(answer == 'O');
  }
  StartNewGame();
  return PlaceFleet();
}
