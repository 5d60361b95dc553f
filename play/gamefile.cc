// The open-and-load step that join, make a move and view share.
#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "play/play.h"
#include "platform/rterror.h"

bool OpenAndLoadGame(GameOpen how) {
  ClearGame();
  Door.ErrorMarker = 70;  // another node's lock is waited out
  Rt.FileNotFound = 0;
  OpenGameFile(how);
  bool missing = Rt.FileNotFound == 1 || !env::IsOpen(Game.File);
  Rt.FileNotFound = 0;
  // A missing file is never made here: an empty game file would be garbage
  // that later stops the daily maintenance.
  if (!missing && LoadGame()) return true;
  CloseGameFile();
  Blank();  // ends the "Loading Game information ." line
  Say("Sorry, that game's file is missing or damaged.  Please tell the Sysop!");
  DoorPause();
  return false;
}
