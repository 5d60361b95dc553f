// The search of the game files, the marking of finished and idle games,
// the no-games end and the deletion of the marked games.
#include <algorithm>

#include "maint/maint.h"
#include "platform/console.h"
#include "scores/scores.h"
#include "store/game.h"
#include "store/gameindex.h"
#include "text/text.h"

namespace {

// Lengths of the months 1 to 12; February always counts 28 days.
constexpr int kDaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

std::string Part(const std::string& s, size_t from, size_t len) {
  return from < s.size() ? s.substr(from, len) : "";
}

bool ValidMonth(int m) { return m >= 1 && m <= 12; }

// The count as the index writes it: a blank where a minus sign would stand.
std::string GuessText(int n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

std::string NextFromStatus(int status) {
  switch (status) {
    case kWaitingForTwo: return "---";
    case kOneToMove: return "PL1";
    case kTwoToMove: return "PL2";
    case kGameEnded: return "***";
    default: return "";
  }
}

// The index is locked for the whole run so that no door allots a new game
// number (and writes its game file) behind the search. A door holds it only
// for a moment, so that is waited out briefly.
constexpr double kHoldWaitSecs = 2;

void HoldIndex() {
  int rc = Checked([] {
    return OpenIndexFile(Maint.IndexFile, env::Access::ReadWrite, env::Lock::Exclusive,
                         env::Create::No, kHoldWaitSecs);
  });
  if (rc == kErrLocked) LockedEnd();
  // kErrNotFound: no index yet, the rebuild creates it.
}

// Looks at game file n; adds it to FoundGames when it exists.
void LookAtGame(int n) {
  FoundGame g;
  g.FileName = GameFileName(n);
  env::File f;
  // The shared lock keeps a door from opening the game for a turn until
  // the run is over; a door that holds the game already makes this fail.
  int rc = Checked([&] { return env::Open(f, g.FileName, env::Access::Read, env::Lock::Shared, env::Create::No); });
  if (rc == kErrLocked) LockedEnd();
  if (rc == kErrNotFound) return;
  Maint.HeldGames.push_back(f);

  unsigned char buf[kRecordLength];
  size_t got = 0;
  bool whole = Checked([&] { return env::ReadAt(f, 0, buf, kRecordLength, &got); }) == kOk &&
               got == static_cast<size_t>(kRecordLength);
  if (!whole) {
    // No door can play a game without its whole record.
    g.DeleteMark = "Y";
    Maint.FoundGames.push_back(g);
    LogLine(g.FileName + " toggled for deletion: DAMAGED");
    return;
  }
  GameRecord rec;
  DecodeRecord(buf, &rec);
  g.Player1 = rec.Player1Name;
  g.Player2 = rec.Player2Name;
  g.Next = NextFromStatus(rec.GameStatus);
  g.Guesses = GuessText(rec.GuessCount);
  g.GameFlag = rec.GameFlag;
  g.OwedResult = OwedResultLine(rec);
  g.Record = rec;
  if (rec.GameStatus == kGameEnded) {
    g.DeleteMark = "Y";
    LogLine(g.FileName + " toggled for deletion: GAME OVER");
  }
  // "**": player two has not joined, so the game is never idle.
  if (rec.LastPlayed.substr(0, 2) != "**") {
    int days = DayCount(rec.LastPlayed, env::DateText());
    if (days >= kIdleLimit) {
      g.DeleteMark = "Y";
      LogLine(g.FileName + " toggled for deletion: " + std::to_string(days) + " Days since " +
              rec.LastPlayed.substr(0, 8) + ".");
    }
  }
  Maint.FoundGames.push_back(g);
}

}  // namespace

int DayCount(const std::string& last, const std::string& today) {
  int lastMonth = LeadingNumber(Part(last, 0, 2)), lastDay = LeadingNumber(Part(last, 3, 2)), lastYear = LeadingNumber(Part(last, 6, 2));
  int nowMonth = LeadingNumber(Part(today, 0, 2)), nowDay = LeadingNumber(Part(today, 3, 2));
  int nowYear = LeadingNumber(today.size() >= 2 ? today.substr(today.size() - 2) : today);
  // A damaged date is not counted as old: the game stays.
  if (!ValidMonth(lastMonth) || !ValidMonth(nowMonth)) return 0;

  int yearDiff = nowYear - lastYear;
  int days = 0, firstPart = 0;
  if (nowMonth == lastMonth) {
    days = nowDay - lastDay;
  } else {
    firstPart = kDaysInMonth[lastMonth] - lastDay;
    int m = lastMonth;
    for (;;) {
      m = m + 1;
      if (m > 12) {
        m = 1;
        yearDiff = yearDiff - 1;
      }
      if (m == nowMonth) {
        days += nowDay;
        break;
      }
      days += kDaysInMonth[m];
    }
  }
  if (days < 0) {
    days += 365;
    yearDiff = yearDiff - 1;
  }
  return firstPart + days + 365 * yearDiff;
}

void SearchGames() {
  HoldIndex();
  int last = std::min<int>(Maint.MaxGames, kMaxGameNumber);
  for (int n = 1; n <= last; ++n) {
    console::Print(".");
    console::ShowProgress();
    LookAtGame(n);
  }
  console::PrintLine("");
  if (Maint.FoundGames.empty()) NoGamesEnd();
}

void NoGamesEnd() {
  console::Colour(14);
  console::PrintLine("");
  ShowAndLog("No games are presently underway...");
  console::Colour(13);
  console::Print("You don't need me...");
  ShortPause();
  console::Colour(10);
  console::Print("quitting..");
  ShortPause();
  console::Colour(11);
  console::PrintLine("sob sob.");
  console::Colour(7);
  FinishRun();
}

void SettleResults() {
  for (const FoundGame& g : Maint.FoundGames) {
    if (g.OwedResult.empty()) continue;
    // Errors other than the lock are reported by the handler, which ends
    // the run before anything is removed: the game keeps its mark.
    if (AppendOwedScore(g.OwedResult, OwedResultFrom(g.Record)) == kErrLocked) LockedEnd();
    LogLine(g.FileName + " result recorded: " + g.OwedResult);
  }
}

void RemoveMarked() {
  console::PrintLine("");
  console::Print("Time to Delete any finished games ");
  for (const FoundGame& g : Maint.FoundGames) {
    if (g.DeleteMark != "Y") continue;
    Checked([&] { return env::Remove(g.FileName); });  // already gone (kErrNotFound): nothing to delete
    console::Print(".");
    console::ShowProgress();
  }
  console::PrintLine("");
}
