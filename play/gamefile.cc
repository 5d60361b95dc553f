// The open-and-load step that join, make a move and view share.
#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "platform/rterror.h"
#include "play/play.h"
#include "session/league.h"

bool OpenAndLoadGame(GameOpen how) {
  ClearGame();
  Door.ErrorMarker = 70;  // another node's lock is waited out
  if (LeagueGameChosen()) {
    if (LoadLeagueGame(how != GameOpen::ForView)) return true;
    Blank();
    Say("Sorry, that league game is no longer there.");
    DoorPause();
    return false;
  }
  const int rc = OpenGameFile(how);
  // A missing file (kErrNotFound) is never made here: an empty game file
  // would be garbage that later stops the daily maintenance. It is told
  // as a damaged one is, and so is any other error the handler let pass.
  if (rc == kOk && LoadGame()) return true;
  CloseGameFile();
  Blank();  // ends the "Loading Game information ." line
  Say("Sorry, that game's file is missing or damaged.  Please tell the Sysop!");
  DoorPause();
  return false;
}
