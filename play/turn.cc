// Leaving a turn, the option prompt's refusals, and the caller's seat.
#include "play/turn.h"

#include "doorio/screen.h"
#include "session/gamestore.h"
#include "session/session.h"
#include "store/rules.h"

const std::string& OpponentName() { return PlayerName(Game, OtherSeat(Game.PlayerNumber)); }

Board& OwnFleet() { return FleetOf(Game, Game.PlayerNumber); }
Board& OwnShots() { return ShotsOf(Game, Game.PlayerNumber); }

void ShowAlarm(const std::string& text, int colour) {
  Blank();
  Say(text, colour, kBell | kBlink);
}

void ShowNotYourTurn() {
  Blank();
  Say("Sorry bud..but it's not your turn!", kInForce, kBell);
}

void ShowGameHistory() {
  Blank();
  Say("This game is History partner . . .");
}

bool SaveTurn() {
  // The caller's hanging up stops none of it: the carrier is held until
  // it is done.
  DoorHoldCarrier();
  const Saved saved = StoreOfGame().Save();
  DoorReleaseCarrier();
  if (saved == Saved::NotTaken) {
    Blank();
    Say("Sorry, that league game changed meanwhile: part of your turn was not taken.", kRed);
  }
  if (saved != Saved::ListBusy) return true;
  LockWaitDone(kErrLocked);
  return false;
}

void LeaveGame() {
  // Told or not, what is left to save is saved before a hang-up ends the door.
  DoorHoldCarrier();
  if (Game.GameChanged == 1) {
    Blank();
    SayPart("Saving your game information .");
  }
  SaveTurn();
  DoorReleaseCarrier();
  CloseGameFile();
}
