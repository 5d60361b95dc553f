// The door's run-time error handler.
//
// A game file held by another node is expected (errors 63 and 70 once a game
// file has been opened, ErrorMarker 70): wait and try again, up to 50 times,
// a mark on the caller's screen per retry of a lock; a lock still held after
// them goes back (kErrLocked) to the code that asked for it, which tells the
// caller to try later (session/session.h, LockWaitDone).
// A missing file goes back to the code that opened it, which tests the
// number its operation returns. Everything else is reported to the caller
// in three lines and ends the door; when the data folder has been replaced
// under the door meanwhile (store/currentgame.h), any error but a lock's is
// reported as that, error 77, with the line that tells the sysop what to do.
//
// ErrorMarker is set to 70 just before the first game-file open of a visit
// and never cleared, so from then on a lock is waited out wherever it
// occurs. The budget of retries (RetryCount) starts afresh with each line
// the caller types (doorio/screen.h, Ask).
#include "door/errors.h"

#include <string>

#include "doorio/screen.h"
#include "session/session.h"
#include "store/currentgame.h"

namespace {

std::string FatalMessage(int err) {
  switch (err) {
    case kErrStale: {
      std::string line = std::string(kStaleMeaning) + ".";
      line[0] = static_cast<char>(line[0] - 'a' + 'A');
      return line;
    }
    case kErrBadFileMode: return "Bad file mode or file not open.";
    case kErrDeviceIO: return "Comm Port I/O Error.";
    case kErrDiskFull: return "Disk is full!";
    case kErrPastEnd: return "Input past end of file.";
    case kErrBadRecord: return "Bad record number.";
    case kErrBadName: return "Bad file name specified.";
    case kErrLocked: return "Permission denied.";
    case kErrAccess: return "Path/File access error.";
    case kErrPathNotFound: return "Path not found.";
    default: return "Unknown error.";
  }
}

[[noreturn]] void Fatal(int err, int line) {
  // A FIFO, device or folder where a data file belongs: name it, so the
  // sysop knows what to put right.
  if (err == kErrAccess && env::FailedNotAFile() && !env::FailedPath().empty())
    ReportLine(env::FailedPath() + " is not a regular file (a FIFO, device or folder?)");
  ReportLine(FatalMessage(err));
  ReportLine("Please notify SysOp: Program failure in Main Module of " + Door.ProgName + ".");
  ReportLine("Error # " + std::to_string(err) + " in line " + std::to_string(line) + ".");
  Door.ErrorMarker = err;
  Door.RetryCount = -1;
  Door.ExitCode = kExitFatalError;
  DoorClose();
}

}  // namespace

ErrAction DoorErrorHandler(int err, int line) {
  // A data folder replaced under the running door explains a missing file
  // or folder, or any failure, better than the error met: what the door
  // writes now would be found by nobody. (A lock is another node's.)
  if (err != kErrLocked && err != kErrBadRecord && err != kErrStale && DataFolderReplaced()) err = kErrStale;
  switch (err) {
    case kErrNotFound:
      return ErrAction::Continue;
    case kErrDeviceIO:
      // Reserved: the error rules pass over a line error while ErrorMarker
      // is 57, a value only a door library sets around its own line input
      // and output. This door's library never sets it (a failing line ends
      // the visit as a lost carrier, kExitLostCarrier), so the branch is
      // never taken; it stays so that the rule holds should one ever do.
      if (Door.ErrorMarker == 57 && Door.RetryCount < 10) {
        ++Door.RetryCount;
        Door.ErrorMarker = 1;
        return ErrAction::Continue;
      }
      break;
    case kErrBadRecord:
    case kErrLocked:
      // (RetryCount >= 0 is reserved: it is -1 only on the way out after a
      // fatal error, when no file operation follows.)
      if (Door.ErrorMarker == 70 && Door.RetryCount >= 0) {
        if (Door.RetryCount < 50) {
          // The caller sees that he waits: a mark per retry of a lock.
          if (err == kErrLocked) LockWaitMark();
          ++Door.RetryCount;
          DoorDelay();
          return ErrAction::Retry;
        }
        // A game another node still holds after every retry is the busy
        // game the retries expect, not a failure of the program: the code
        // that asked for the lock tells the caller, and the visit goes on.
        if (err == kErrLocked) return ErrAction::Continue;
      }
      break;
    default:
      break;
  }
  Fatal(err, line);
}
