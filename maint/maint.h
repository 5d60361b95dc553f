// The daily maintenance utility `salvomnt`: removes finished and idle games,
// renumbers the rest without gaps, writes the index anew, rewrites both
// bulletins, and logs what it did to SALVOMNT.LOG (replaced every run).
//
//   salvomnt [config]      config defaults to SALVO.CFG
//   salvomnt --help        the usage line
//
// Exit status, so that the BBS event can tell how the run went:
//   0  complete run, or no game to look after
//   1  a run-time error was reported (screen and log)
//   2  the configuration file could not be found ("Can't open ...")
//   3  a game file or the index was locked by a door: nothing was changed
//   4  the log could not be created or written
//   5  a bulletin path (or the web page's) names one of the data files:
//      nothing was changed
//   6  a usage error (an unknown option, a second argument): one line on
//      standard error, no file touched
//
// While the run works it holds a shared lock on every game file it found
// and an exclusive lock on SALVO.NDX, so a door that opens a game or saves
// a new one meanwhile waits in its lock retries until the run is over.
//
// File operations go to the utility's one error handler (Checked,
// platform/rterror.h): a missing or a locked file comes back as a returned
// number for the caller to test; any other error is reported on screen and
// in the log and ends the run (FinishRun, never returning). The utility
// never waits for a lock: a locked game file or index ends the run
// unchanged (LockedEnd).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/rterror.h"
#include "store/game.h"

enum MaintExit : int {
  kExitDone = 0,
  kExitReported = 1,
  kExitNoConfig = 2,
  kExitLocked = 3,
  kExitNoLog = 4,
  kExitBadBulletin = 5,
  kExitUsage = 6,
};

constexpr const char* kLogFile = "SALVOMNT.LOG";
constexpr const char* kDefaultConfig = "SALVO.CFG";
constexpr int kIdleLimit = 45;      // days without a shot
constexpr int kMaxGameNumber = 999;  // three digits in the file name
constexpr int kBBSNameMax = 57;
// Temporary bulletins older than this were left by doors killed while they
// wrote one (no live writer takes that long); the daily run clears them
// away.
constexpr double kStaleBulletinSeconds = 3600;

// One game as the search found it.
struct FoundGame {
  std::string Player1, Player2;
  std::string Next;        // "---", "PL1", "PL2", "***" or ""
  std::string FileName;    // "SALVO." + three digits
  std::string DeleteMark;  // "Y" = remove
  std::string Guesses;     // the index's form: " " + count
  std::string GameFlag;
  std::string OwedResult;  // the result line a finished game still owes
  GameRecord Record;       // as read (for the web page's view of the game)
};

struct MaintState {
  std::string ConfigName = kDefaultConfig;  // or the command line's
  std::string BBSName;
  int16_t MaxGames = 0;  // as read; the search stops at kMaxGameNumber
  std::string AsciiBulletin, AnsiBulletin;
  std::string WebPage;  // configuration line 9; "" (or "NULL") = none

  std::vector<FoundGame> FoundGames;  // FoundCount = size()
  std::vector<FoundGame> KeptGames;   // KeptCount = size()

  env::TextOut Log;
  // Held from the search to the end of the run (see the header comment).
  std::vector<env::File> HeldGames;
  env::File IndexFile;
  // The new index while it is written, under its temporary name; removed
  // by FinishRun when the run ends before it is renamed into place.
  std::string IndexTemp;

  int ExitStatus = kExitDone;
  bool LogFailed = false;
  bool InReport = false;  // an error report is being written
};
extern MaintState Maint;

// ---- start-up, log and finish (startup.cc) ----
// Creates the log; false (after one line on stderr) when it cannot.
bool OpenLog();
void LogLine(const std::string& text);
void ShowAndLog(const std::string& message);
// What a run-time error number means, in a few words ("disk full").
std::string ErrorReason(int err);
// What is wrong with a folder, FIFO or device where a data file belongs,
// and what to do: the run's error report and the check say it alike.
std::string NotAFileAdvice();
// Reads the configuration file's eight items into Maint; `announce` shows
// "Opening [...] as data file." first. A missing or unreadable file ends
// the program with kExitNoConfig after one line (logged when the log is
// open); fewer than eight items is a run-time error for the handler.
void ReadConfig(bool announce);
// Steps 4 to 8 of the start: configuration, opening screen, "Searching".
// Ends the run itself when the configuration file is missing.
void StartRun();
// Closes everything, writes the completion line, exits with Maint.ExitStatus.
[[noreturn]] void FinishRun();
void ShortPause();

// ---- errors (errors.cc) ----
ErrAction MaintErrorHandler(int err, int line);
// A missing (53) or locked (70) file: true; the code that opened the file
// decides what it means.
bool ExpectedError(int err);
const char* Explanation(int err);
[[noreturn]] void LockedEnd();

// ---- search and removal (search.cc) ----
// Days between a LastPlayed date (mm-dd-yy...) and today (mm-dd-yyyy), with
// February always 28 days long. A month outside 1 to 12 in either date
// gives 0 (such a game does not count as idle).
int DayCount(const std::string& last, const std::string& today);
void SearchGames();
[[noreturn]] void NoGamesEnd();
// Gives each game found that still owes its result (its program died or
// failed before the score file had it) that result, before any game is
// removed. A score file held too long by a door ends the run as locked.
void SettleResults();
void RemoveMarked();

// ---- renumbering, index and bulletins (renumber.cc) ----
void CompactGames();
void RenumberFiles();
// Run before the bulletins, so that a bulletin that cannot be written never
// leaves renumbered game files with the old index.
void RebuildIndex();
// Each bulletin's line is shown and logged once it is written, so that a
// failed write is never logged as done.
void BulletinStep();
