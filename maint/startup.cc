// Start of a maintenance run: the log, the configuration file and the
// opening screen; and FinishRun, the common end of every run that got as
// far as reading the configuration.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "maint/check.h"
#include "maint/maint.h"
#include "platform/console.h"
#include "scores/scores.h"
#include "text/text.h"

MaintState Maint;

namespace {

// `text` centred on the 80-column console, by the bulletins' rule (an odd
// blank goes to the right).
std::string Centred(const std::string& text) {
  size_t blanks = text.size() >= 80 ? 0 : (80 - text.size()) / 2;
  return std::string(blanks, ' ') + text;
}

void LogTrouble(const char* what, int err) {
  std::error_code ec;
  std::string folder = std::filesystem::current_path(ec).string();
  // A replaced folder is mended by a remount; the reason says so.
  const char* fix = err == kErrStale ? ""
                                     : " - run salvomnt in the door's data folder as a user that may write there";
  fprintf(stderr, "salvomnt: cannot %s %s in %s: %s (error %d)%s\n", what, kLogFile, folder.c_str(),
          ErrorReason(err).c_str(), err, fix);
  fflush(stderr);
}

}  // namespace

std::string NotAFileAdvice() {
  return "not a regular file (a FIFO, device or folder?) - remove it or put the right file there";
}

std::string ErrorReason(int err) {
  switch (err) {
    case kErrNotFound: return "file not found";
    case kErrPathNotFound: return "path not found";
    case kErrFileExists: return "file already exists";
    case kErrDiskFull: return "disk full";
    case kErrPastEnd: return "input past end of file";
    case kErrBadName: return "bad file name";
    case kErrAccess: return "access denied";
    case kErrDeviceIO: return "device input/output error";
    case kErrStale: return kStaleMeaning;
    default: return "run-time error";
  }
}

void ReadConfig(bool announce) {
  env::TextIn cfg;
  int rc = env::OpenTextIn(cfg, Maint.ConfigName);
  if (rc == kErrAccess || rc == kErrStale) {
    // A set-up fault the sysop can mend at once: say which and how.
    console::Bell();
    ShowAndLog(rc == kErrStale ? "Can't read " + Maint.ConfigName + " (error 77) - " + kStaleMeaning + " - aborting!"
               : env::FailedNotAFile()
                   ? "Can't read " + Maint.ConfigName + " (not a regular file) - put the configuration file there - aborting!"
                   : "Can't read " + Maint.ConfigName +
                         " (access denied) - let the user that runs salvomnt read it - aborting!");
    env::CloseTextOut(Maint.Log);
    console::Flush();
    std::exit(kExitNoConfig);
  }
  if (rc != kOk) RaiseError(rc);
  if (rc == kErrNotFound) {
    console::Bell();
    ShowAndLog("Can't open " + Maint.ConfigName + " - aborting!");
    env::CloseTextIn(cfg);
    env::CloseTextOut(Maint.Log);
    console::Flush();
    std::exit(kExitNoConfig);
  }
  if (announce) console::PrintLine("Opening [" + Maint.ConfigName + "] as data file.");

  std::string item[8];
  for (std::string& it : item) Checked([&] { return env::ReadItem(cfg, &it); });
  // The web page's line, the only one that may be left out or blank (an
  // older configuration has eight lines).
  std::string web;
  if (!env::AtEnd(cfg)) {
    Checked([&] {
      const int rc = env::ReadItem(cfg, &web);
      return rc == kErrPastEnd ? kOk : rc;
    });
  }
  env::CloseTextIn(cfg);

  // Lines 1, 3, 4 and 5 belong to the door library.
  Maint.BBSName = item[1];
  if (Maint.BBSName.size() > static_cast<size_t>(kBBSNameMax)) Maint.BBSName.resize(kBBSNameMax);
  Maint.MaxGames = static_cast<int16_t>(LeadingNumber(item[5]));
  Maint.AsciiBulletin = item[6];
  Maint.AnsiBulletin = item[7];
  Maint.WebPage = web;
}

namespace {

// A bulletin written over a data file would destroy it: such a
// configuration ends the run before anything is touched.
void CheckBulletinPaths() {
  for (auto [path, line] : {std::pair{&Maint.AsciiBulletin, 7}, std::pair{&Maint.AnsiBulletin, 8},
                            std::pair{&Maint.WebPage, 9}}) {
    const std::string why = BulletinPathRefusal(*path, line, Maint.ConfigName);
    if (why.empty()) continue;
    console::Bell();
    ShowAndLog(why + " - aborting!");
    env::CloseTextOut(Maint.Log);
    console::Flush();
    std::exit(kExitBadBulletin);
  }
}

void OpeningScreen() {
  console::PrintLine("");
  console::Colour(13);
  console::PrintLine(Centred(Maint.BBSName));
  console::PrintLine("");
  console::Colour(14);
  console::PrintLine(std::string(15, ' ') + "Multiplayer Broadside Door Daily Maintenance Utility");
  console::PrintLine("");
  const std::string credit1 = std::string(kProgTitle) + " - the daily clean-up of the fleet";
  const std::string credit2 = kCreditText;
  console::Colour(10);
  console::PrintLine(Centred(credit1));
  console::Colour(11);
  console::PrintLine(Centred(credit2));
  console::PrintLine("");
}

}  // namespace

bool OpenLog() {
  int rc = env::CreateTextOut(Maint.Log, kLogFile);
  if (rc != kOk) {
    LogTrouble("create", rc);
    return false;
  }
  return true;
}

void LogLine(const std::string& text) {
  if (!env::IsOpen(Maint.Log)) return;
  // Not through the error handler: a report about the log could only be
  // written to the log again.
  int rc = env::WriteTextOut(Maint.Log, text + "\r\n");
  if (rc != kOk && !Maint.LogFailed) {
    Maint.LogFailed = true;
    LogTrouble("write", rc);
  }
}

void ShowAndLog(const std::string& message) {
  console::PrintLine(message);
  LogLine(message);
}

void StartRun() {
  console::PrintLine("");
  ReadConfig(true);
  CheckBulletinPaths();
  OpeningScreen();
  console::Colour(7);
  // Else a mistyped league file goes unseen: the door just shows no
  // league games. One that cannot be read is not this run's to stop at.
  SetErrorHandler([](int, int) { return ErrAction::Continue; });
  for (const std::string& t : LeagueFileTrouble()) ShowAndLog(t);
  SetErrorHandler(MaintErrorHandler);
  console::Print("Searching the Database  ");
  console::Flush();
}

void FinishRun() {
  // A new index that never got its name is no index.
  if (!Maint.IndexTemp.empty()) env::Remove(Maint.IndexTemp);
  Maint.IndexTemp.clear();
  console::PrintLine("");
  ShowAndLog("- Broadside Daily Maintenance completed - \x01");
  // Only read-only game files and an index already written are left open:
  // nothing to report about closing them.
  for (env::File& f : Maint.HeldGames) env::Close(f);
  Maint.HeldGames.clear();
  env::Close(Maint.IndexFile);
  int rc = env::CloseTextOut(Maint.Log);
  if (rc != kOk && !Maint.LogFailed) {
    Maint.LogFailed = true;
    LogTrouble("write", rc);
  }
  console::Flush();
  int status = Maint.ExitStatus;
  if (status == kExitDone && Maint.LogFailed) status = kExitNoLog;
  std::exit(status);
}

void ShortPause() {
  // An empty count: the screen gets a moment before the next text.
  volatile int count = 0;
  for (int i = 1; i <= 5000; ++i) count = i;
  (void)count;
}
