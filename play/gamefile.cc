// The open-and-load step that join, make a move and view share.
#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "platform/rterror.h"
#include "play/play.h"
#include "session/league.h"
#include "session/session.h"

GameLoad OpenAndLoadGame(GameOpen how) {
  ClearGame();
  Door.ErrorMarker = 70;  // another node's lock is waited out
  if (LeagueGameChosen()) {
    AwaitLock("That game");
    const int rc = LockWaitDone(LoadLeagueGame(how != GameOpen::ForView));
    if (rc == kOk) return GameLoad::Loaded;
    ClearGame();
    if (rc == kErrLocked) return GameLoad::Busy;
    Blank();
    Say("Sorry, that league game is no longer there.");
    DoorPause();
    return GameLoad::Damaged;
  }
  AwaitLock("That game");
  const int rc = LockWaitDone(OpenGameFile(how));
  if (rc == kErrLocked) {
    ClearGame();
    return GameLoad::Busy;
  }
  // A missing file (kErrNotFound) is never made here: an empty game file
  // would be garbage that later stops the daily maintenance. It is told
  // as a damaged one is, and so is any other error the handler let pass.
  if (rc == kOk && LoadGame()) return GameLoad::Loaded;
  CloseGameFile();
  ClearGame();
  Blank();  // ends the "Loading Game information ." line
  Say("Sorry, that game's file is missing or damaged.  Please tell the Sysop!");
  DoorPause();
  return GameLoad::Damaged;
}
