// The open-and-load step that join, make a move and view share.
#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "platform/rterror.h"
#include "play/play.h"
#include "session/league.h"
#include "session/session.h"
#include "store/gameindex.h"

namespace {

const char* const kRenumberedText = "Sorry, the games have just been renumbered.  Please list them again!";

// Lets the game go unplayed: the file closed, the game cleared, the reason
// on a line of its own (after the loading text), a pause.
GameLoad Refuse(GameLoad why, const std::string& text, unsigned attrs) {
  CloseGameFile();
  ClearGame();
  Blank();  // ends the "Loading Game information ." line
  Say(text, kInForce, attrs);
  DoorPause();
  return why;
}

}  // namespace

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
  // A number the renumbering took away (the last ones, since the caller's
  // list was read): the index is another file now.
  if (rc == kErrNotFound && !IndexStillAsRead())
    return Refuse(GameLoad::Renumbered, kRenumberedText, kBell);
  // A missing file (kErrNotFound) is never made here: an empty game file
  // would be garbage that later stops the daily maintenance. It is told
  // as a damaged one is, and so is any other error the handler let pass.
  if (rc != kOk || !LoadGame())
    return Refuse(GameLoad::Damaged, "Sorry, that game's file is missing or damaged.  Please tell the Sysop!",
                  kPlain);
  // The caller chose the game from the index as last read: after a
  // renumbering the number may belong to another game now, or (on a file
  // server) the name still lead to the file it had before; and when his
  // list is from before the run, that old file even fits it. Nothing of
  // another game is played, and no entry written for it.
  if (!RecordFitsEntry(Game, Index.Entry[Game.GameNumber]) || !IndexStillAsRead())
    return Refuse(GameLoad::Renumbered, kRenumberedText, kBell);
  return GameLoad::Loaded;
}
