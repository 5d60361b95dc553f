// Q: the door's quit sequence. The scoreboard and both bulletins are brought
// up to date from a fresh read of the index, then the caller goes back to
// the BBS.
#include <vector>

#include "door/commands.h"
#include "door/doorio/doorio.h"
#include "door/state.h"
#include "scores/scores.h"
#include "store/gameindex.h"

namespace {

void BlankLine() {
  Door.OutLine.clear();
  DoorPrintLine();
}

// One dot per game row written, continuing the "Please wait" line.
void ShowMark() {
  Door.OutLine = ".";
  DoorPrint();
}

}  // namespace

void QuitSequence() {
  DoorClearScreen();
  BlankLine();
  BlankLine();

  Door.TextColour = 6;
  Door.OutLine = "Thanks for playing " + Door.ProgName + "!";
  DoorPrintLine();
  Door.OutLine = "Fair winds and following seas, Admiral.";
  DoorPrintLine();
  BlankLine();
  BlankLine();

  Door.TextColour = 7;
  Door.OutLine = "Please wait while I update the scoreboard .";
  DoorPrint();

  ReadIndex();
  std::vector<GameRow> rows;
  for (int n = 1; n <= Index.GameCount; ++n) {
    const IndexEntry& e = Index.Entry[n];
    rows.push_back(GameRow{e.Player1, e.Player2, e.Next, e.Guesses});
  }
  Bulletins.BBSName = Door.BBSName;
  Bulletins.AsciiBulletin = App.AsciiBulletin;
  Bulletins.AnsiBulletin = App.AnsiBulletin;
  WriteBulletins(rows, ShowMark);

  BlankLine();
  Door.ExitCode = kExitNormal;
  DoorClose();
}
