// The maintenance utility's one error handler and its locked-file end. A
// missing or locked file goes back to the code that opened it, which tests
// the number its operation returns; every other run-time error is reported
// on the console and in the log and ends the run.
#include <string>

#include "maint/maint.h"
#include "platform/console.h"

namespace {

// A number as the report writes it: a blank where a minus sign would stand.
std::string Signed(int n) { return n < 0 ? std::to_string(n) : " " + std::to_string(n); }

// Errors that a failed operation on a named file gives (and notes the name
// of); a short configuration or a bad name may come with no file of its own.
bool NamesAFile(int err) { return err != kErrPastEnd && err != kErrBadRecord && err != kErrBadName; }

}  // namespace

const char* Explanation(int err) {
  switch (err) {
    case kErrDeviceFault: return "Translation:  Device Fault!";
    case 27: return "Is Your Printer out ot Paper?";
    case kErrDeviceIO: return "Disk Format different/Printer not on?";
    case kErrDiskFull: return "Your Disk is Full!";
    case kErrBadName: return "Enter the correct name for your .CFG file!";
    case 71: return "Is your Drive door open?";
    case 72: return "Computer says your disk if faulty..";
    case kErrStale: return "Your data folder was replaced on the file server: remount it!";
    default: return "No explaination in error routine";
  }
}

bool ExpectedError(int err) { return err == kErrNotFound || err == kErrLocked; }

ErrAction MaintErrorHandler(int err, int line) {
  if (ExpectedError(err)) return ErrAction::Continue;
  // An error while the report itself is written cannot be reported again.
  if (Maint.InReport) return ErrAction::Continue;
  Maint.InReport = true;
  Maint.ExitStatus = kExitReported;
  console::Bell();
  console::Clear();
  // Without a screen to clear, at least start the report on a line of its own.
  if (!console::IsTerminal()) console::PrintLine("");
  console::Locate(1, 1);
  ShowAndLog("Oops!  Error " + Signed(err) + " Occurred in line " + Signed(line));
  console::Locate(2, 1);
  console::PrintLine("Please Fix! Linux message: (if any)");
  console::Locate(3, 1);
  ShowAndLog(Explanation(err));
  // A name that is no file the utility can use: say which, so the sysop
  // can put it right.
  if (err == kErrAccess && env::FailedNotAFile() && !env::FailedPath().empty())
    ShowAndLog(env::FailedPath() + " is " + NotAFileAdvice());
  else if (NamesAFile(err) && !env::FailedPath().empty())
    ShowAndLog("File: " + env::FailedPath() + " (" + ErrorReason(err) + ")");
  ShortPause();
  FinishRun();
}

void LockedEnd() {
  Maint.ExitStatus = kExitLocked;
  console::Bell();
  console::PrintLine("");
  console::PrintLine("Sorry..a file is locked and therefore the Maintenance program cannot");
  console::PrintLine("run as scheduled.  Try again later.");
  LogLine("A file was locked... run Maintenance again later");
  FinishRun();
}
