// Q: the door's quit sequence. The scoreboard, both bulletins and the web
// page are brought up to date from a fresh read of the index, then the
// caller goes back to the BBS.
#include <cstdio>
#include <vector>

#include "door/commands.h"
#include "doorio/screen.h"
#include "platform/rterror.h"
#include "scores/scores.h"
#include "scores/webpage.h"
#include "session/league.h"
#include "session/session.h"
#include "store/game.h"
#include "store/gameindex.h"

namespace {

// One dot per game row written, continuing the "Please wait" line.
void ShowMark() { SayPart("."); }

static_assert(kFirstLeagueWebNumber == kFirstLeagueNumber, "the page numbers league games as the door does");

// Game n of the index as the web page shows it, with what the view command
// shows anyone of it when its record can be read at once: a game another
// node holds for a turn (or one the index no longer lists as it is) is
// shown without its boards rather than waited for.
WebGame WebGameOf(int n) {
  const IndexEntry& e = Index.Entry[n];
  WebGame w;
  w.Number = n;
  w.Row = GameRow{e.Player1, e.Player2, e.Next, e.Guesses};
  env::File f;
  int rc = env::Open(f, GameFileName(n), env::Access::Read, env::Lock::Shared, env::Create::No);
  if (rc == kErrLocked || rc == kErrNotFound) return w;
  if (rc != kOk) {
    RaiseError(rc);  // the handler's, as for any game file
    return w;
  }
  unsigned char buf[kRecordLength];
  size_t got = 0;
  rc = Checked([&] { return env::ReadAt(f, 0, buf, kRecordLength, &got); });
  env::Close(f);
  if (rc != kOk || got != static_cast<size_t>(kRecordLength)) return w;
  GameRecord g;
  DecodeRecord(buf, &g);
  if (!RecordFitsEntry(g, e)) return w;
  w.LastPlayed = g.LastPlayed;
  w.GuessCount = g.GuessCount;
  Board left, right;
  SpectatorView(g, left, right);
  w.Left = BoardCells(left);
  w.Right = BoardCells(right);
  return w;
}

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
  if (!App.WebPage.empty() && App.WebPage != "NULL") {
    std::vector<WebGame> games;
    for (int n = 1; n <= Index.GameCount; ++n) games.push_back(WebGameOf(n));
    Bulletins.WebPage = App.WebPage;
    // The page is the sysop's extra: one that cannot be written is told to
    // him, and the caller leaves as usual.
    const std::string trouble = WriteWebPage(games, ShowMark);
    if (!trouble.empty()) {
      fprintf(stderr, "salvo: %s\n", trouble.c_str());
      fflush(stderr);
    }
  }

  Blank();
  Door.ExitCode = kExitNormal;
  DoorClose();
}
