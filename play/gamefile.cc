// The open-and-load step that join, make a move and view share.
#include "doorio/screen.h"
#include "play/play.h"
#include "session/gamestore.h"

namespace {

const char* const kRenumberedText = "Sorry, the games have just been renumbered.  Please list them again!";

// The reason the game goes unplayed, on a line of its own (after the
// loading text), then a pause.
GameLoad Refuse(GameLoad why, const std::string& text, unsigned attrs) {
  Blank();  // ends the "Loading Game information ." line
  Say(text, kInForce, attrs);
  DoorPause();
  return why;
}

}  // namespace

GameLoad OpenAndLoadGame(GameOpen how) {
  ClearGame();
  Door.ErrorMarker = 70;  // another node's lock is waited out
  const GameLoad loaded = StoreOfGame().Load(how);
  switch (loaded) {
    case GameLoad::Loaded:
    case GameLoad::Busy:
      break;
    case GameLoad::Damaged:
      return Refuse(loaded, "Sorry, that game's file is missing or damaged.  Please tell the Sysop!", kPlain);
    case GameLoad::Renumbered:
      return Refuse(loaded, kRenumberedText, kBell);
    case GameLoad::Gone:
      return Refuse(loaded, "Sorry, that league game is no longer there.", kPlain);
  }
  return loaded;
}
