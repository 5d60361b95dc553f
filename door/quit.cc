// Q: the door's quit sequence. The scoreboard and both bulletins are brought
// up to date from a fresh read of the index, then the caller goes back to
// the BBS.
#include <vector>

#include "door/commands.h"
#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "scores/scores.h"
#include "session/session.h"
#include "store/gameindex.h"

namespace {

// One dot per game row written, continuing the "Please wait" line.
void ShowMark() { SayPart("."); }

}  // namespace

void QuitSequence() {
  DoorClearScreen();
  Blank();
  Blank();
  Say("Thanks for playing " + Door.ProgName + "!", kCyan);
  Say("Fair winds and following seas, Admiral.");
  Blank();
  Blank();
  SayPart("Please wait while I update the scoreboard .", kWhite);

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

  Blank();
  Door.ExitCode = kExitNormal;
  DoorClose();
}
