// After the removal: the kept games take the numbers 1, 2, 3 ... in their
// old order, the index is written anew and the bulletins are rewritten.
#include <cmath>

#include "maint/maint.h"
#include "platform/console.h"
#include "scores/scores.h"
#include "scores/webpage.h"
#include "store/game.h"
#include "store/gameindex.h"

namespace {

void Mark() {
  console::Print(".");
  console::ShowProgress();
}

// The marks of a file being written, shown with its line once it is.
int PendingMarks = 0;
void CountMark() { ++PendingMarks; }

// The announcement, the marks and the log line of a file now written.
void Written(const std::string& line) {
  console::Print(line);
  for (; PendingMarks > 0; --PendingMarks) Mark();
  LogLine(line);
}

// Writes only the bulletin at `ascii` or `ansi` (the other is "NULL"); one
// that cannot be written ends the run in the error handler.
void WriteOneBulletin(const std::string& ascii, const std::string& ansi, const std::string& line) {
  std::vector<GameRow> rows;
  for (const FoundGame& g : Maint.KeptGames) rows.push_back({g.Player1, g.Player2, g.Next, g.Guesses});
  Bulletins.BBSName = Maint.BBSName;
  Bulletins.AsciiBulletin = ascii;
  Bulletins.AnsiBulletin = ansi;
  PendingMarks = 0;
  WriteBulletins(rows, CountMark);
  Written(line);
}

}  // namespace

void CompactGames() {
  Maint.KeptGames.clear();
  for (const FoundGame& g : Maint.FoundGames)
    if (g.DeleteMark != "Y") Maint.KeptGames.push_back(g);
}

void RenumberFiles() {
  console::PrintLine("");
  console::Print("Renaming files! ");
  for (size_t j = 1; j <= Maint.KeptGames.size(); ++j) {
    FoundGame& g = Maint.KeptGames[j - 1];
    std::string to = GameFileName(static_cast<int>(j));
    if (g.FileName == to) continue;
    // Never onto a taken name: that would lose the game that has it.
    Checked([&] { return env::RenameNoReplace(g.FileName, to); });
    g.FileName = to;
    Mark();
  }
  console::PrintLine("");
}

namespace {

// The web page from the kept games in their new numbers, each with what
// the view command shows anyone of it. A page that cannot be written is
// reported and logged; the run goes on (the page is nobody's data).
void WebPageStep() {
  if (Maint.WebPage.empty() || Maint.WebPage == "NULL") return;
  std::vector<WebGame> games;
  for (size_t j = 1; j <= Maint.KeptGames.size(); ++j) {
    const FoundGame& g = Maint.KeptGames[j - 1];
    WebGame w;
    w.Number = static_cast<int>(j);
    w.Row = {g.Player1, g.Player2, g.Next, g.Guesses};
    w.LastPlayed = g.Record.LastPlayed;
    w.GuessCount = g.Record.GuessCount;
    Board left, right;
    SpectatorView(g.Record, left, right);
    w.Left = BoardCells(left);
    w.Right = BoardCells(right);
    games.push_back(w);
  }
  if (Maint.AnsiBulletin != "NULL") console::PrintLine("");  // ends that bulletin's line
  Bulletins.BBSName = Maint.BBSName;
  Bulletins.WebPage = Maint.WebPage;
  PendingMarks = 0;
  const std::string trouble = WriteWebPage(games, CountMark);
  if (trouble.empty()) {
    Written("Updated the Web Page .");
    return;
  }
  console::Bell();
  ShowAndLog(trouble);
  Maint.ExitStatus = kExitReported;
}

}  // namespace

void BulletinStep() {
  for (const std::string* path : {&Maint.AsciiBulletin, &Maint.AnsiBulletin, &Maint.WebPage})
    if (!path->empty() && *path != "NULL") env::RemoveStaleReplacements(*path, kStaleBulletinSeconds);
  if (Maint.AsciiBulletin != "NULL") WriteOneBulletin(Maint.AsciiBulletin, "NULL", "Updated the ASCII Bulletin .");
  console::PrintLine("");
  if (Maint.AnsiBulletin != "NULL") WriteOneBulletin("NULL", Maint.AnsiBulletin, "Updated the ANSI Bulletin ");
  WebPageStep();
}

namespace {

// The new index is written whole under a temporary name and renamed onto
// SALVO.NDX, so a failed rebuild leaves the old index and never less. It is
// locked before the rename and stays locked to the end of the run, like
// the old one since the search, so no door allots a game number meanwhile.
// Its log line follows the rename: an index not written is not logged.
void WriteIndex() {
  const std::string temp = std::string(kIndexFile) + ".new";
  env::File fresh;
  Maint.IndexTemp = temp;
  int rc = Checked([&] {
    return env::OpenReplacement(fresh, kIndexFile, env::Lock::Exclusive);
  });
  if (rc != kOk) {
    // Held by nobody but a run that is gone: a lock here is a fault too.
    if (rc == kErrLocked) LockedEnd();
    return;
  }
  env::SeedRandomFromTime();
  // The whole index goes down in one write, a mark for each entry.
  std::string all;
  for (size_t j = 1; j <= Maint.KeptGames.size(); ++j) {
    const FoundGame& g = Maint.KeptGames[j - 1];
    IndexEntry e;
    e.Player1 = g.Player1;
    e.Player2 = g.Player2;
    e.Next = g.Next;
    e.Guesses = g.Guesses;
    if (j == 1) e.Tag = g.GameFlag == "Y" ? 1 : 2;
    else e.Tag = static_cast<int16_t>(1 + std::lround(env::Random01()));
    unsigned char buf[kIndexEntryLength];
    EncodeIndexEntry(e, buf);
    all.append(reinterpret_cast<const char*>(buf), kIndexEntryLength);
    Mark();
  }
  Maint.HeldGames.push_back(fresh);  // closed by FinishRun, the lock with it
  if (!all.empty() && Checked([&] { return env::WriteRecord(fresh, 1, all.size(), all.data()); }) != kOk) return;
  if (Checked([&] { return env::PutInPlace(fresh, kIndexFile); }) != kOk) return;
  Maint.IndexTemp.clear();
  env::Close(Maint.IndexFile);  // the old index, now without a name
  LogLine("Updated Index File");
}

}  // namespace

// Its line follows the renaming's at once and is ended for the bulletins'.
void RebuildIndex() {
  console::Print("Creating new Index file .");
  WriteIndex();
  console::PrintLine("");
}
