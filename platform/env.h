// The platform room: the only code in the project that calls POSIX.
//
// Every operation returns a run-time error number (0 = success). The numbers
// are the ones both programs report to their sysop; errno is turned into one
// of them in exactly one place (MapErrno). No operation throws, prints or
// exits; deciding what an error means is the job of the program's one error
// handler (platform/rterror.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Run-time error numbers.
enum RtError : int {
  kOk = 0,
  kErrDeviceFault = 25,
  kErrUnknown = 51,        // anything without a number of its own
  kErrNotFound = 53,       // file not found
  kErrBadFileMode = 54,    // bad file mode / file not open
  kErrDeviceIO = 57,       // device input/output error
  kErrFileExists = 58,     // file already exists
  kErrDiskFull = 61,
  kErrPastEnd = 62,        // input past end of file
  kErrBadRecord = 63,      // record number outside the file
  kErrBadName = 64,        // bad file name
  kErrLocked = 70,         // permission denied: locked by another process
  kErrAccess = 75,         // path/file access error
  kErrPathNotFound = 76,
};

namespace env {

// Maps errno (as left by a call on `path`) to a run-time error number.
// ENOENT is 53, or 76 when the folder of `path` does not exist.
int MapErrno(int err, const std::string& path);

// ---- Files with record access --------------------------------------------

enum class Access { Read, Write, ReadWrite };
// Locks are open-file-description locks on the whole file: they belong to
// this open, survive the closing of other descriptors of the same file, and
// are released when this File is closed (or the process dies).
enum class Lock { None, Shared, Exclusive };
enum class Create {
  No,            // the file must exist (53 when it does not)
  IfMissing,     // created empty when missing
  MustNotExist,  // created; 58 when a file of that name exists
  Truncate,      // created or emptied in place (a link stays a link)
};

struct File {
  int fd = -1;
  std::string path;
};

// Opens `path`. A lock that another process holds gives kErrLocked at once
// (never waits) and leaves `f` closed.
int Open(File& f, const std::string& path, Access access, Lock lock, Create create);
bool IsOpen(const File& f);
// Closes `f` (a closed File is left alone); reports a failing close.
int Close(File& f);
int Size(const File& f, int64_t* size);
// Record `recno` (from 1) of `reclen` bytes. kErrBadRecord when the record
// is not wholly inside the file.
int ReadRecord(const File& f, long recno, size_t reclen, void* buf);
// Writes record `recno` with one positioned write of its full length; a
// short write is kErrDiskFull.
int WriteRecord(const File& f, long recno, size_t reclen, const void* buf);
// Reads up to `len` bytes at `offset`; *got is what was read (may be short).
int ReadAt(const File& f, int64_t offset, void* buf, size_t len, size_t* got);
int Truncate(const File& f, int64_t size);

// ---- Sequential text files -----------------------------------------------

struct TextIn {
  int fd = -1;
  std::string path;
  std::string buf;   // bytes read ahead
  size_t pos = 0;
  bool eof = false;  // nothing more to read from fd
  int pending = 0;   // an error AtEnd met, reported by the next read
};

int OpenTextIn(TextIn& t, const std::string& path);
// Next line without its CR LF or LF. kErrPastEnd when no line is left.
int ReadLine(TextIn& t, std::string* line);
// Next item: from the current place, leading blanks skipped, up to a comma
// or the end of the line (which is consumed); trailing blanks removed; a
// quoted item ends at its closing quote. kErrPastEnd when nothing is left.
int ReadItem(TextIn& t, std::string* item);
bool AtEnd(TextIn& t);
void CloseTextIn(TextIn& t);

struct TextOut {
  int fd = -1;
  std::string path;
};

// Creates `path`, or empties it in place when it exists.
int CreateTextOut(TextOut& t, const std::string& path);
// Writes all of `bytes`.
int WriteTextOut(TextOut& t, const std::string& bytes);
int CloseTextOut(TextOut& t);
// Appends `bytes` with one write to a file opened for appending (created
// when missing), then closes it: records from several processes never mix.
int AppendText(const std::string& path, const std::string& bytes);

// ---- Names ---------------------------------------------------------------

int Remove(const std::string& path);
// Renames without ever replacing: kErrFileExists when `to` is taken.
int RenameNoReplace(const std::string& from, const std::string& to);
bool Exists(const std::string& path);
// True when this process may create files in folder `path`.
bool FolderWritable(const std::string& path);

// ---- Clock and random ----------------------------------------------------

struct LocalTime {
  int year, month, day, hour, minute, second;
};
LocalTime Now();
std::string DateText();  // mm-dd-yyyy
std::string TimeText();  // hh:mm (24-hour clock)
double MonotonicSeconds();
void SleepSeconds(double seconds);

// Seeds the generator from the time of day.
void SeedRandomFromTime();
// A value from 0 up to but not including 1.
double Random01();

// ---- Character sets --------------------------------------------------------

// Converts `in` between code page 437 ("CP437", "IBM437") and "UTF-8" with
// the built-in table (no converter of the system, so a static program needs
// nothing at run time); false when either set is unknown, `in` is not valid
// in its set or holds a character the other set lacks.
bool ConvertCharset(const char* from, const char* to, const std::string& in, std::string* out);

// ---- Test build only -------------------------------------------------------
// In a build with SALVO_TESTING, the environment can steer the platform:
//   SALVO_FAIL_NTH=N, SALVO_FAIL_ERRNO=E  fail the Nth file operation with E
//   SALVO_KILL_NTH=N                       the process kills itself (SIGKILL)
//                                          at the Nth file operation
//   SALVO_TEST_NOW="YYYY-MM-DD HH:MM:SS"   fixes the clock
//   SALVO_COUNT_FILE=path                  the number of file operations
//                                          counted is written there at exit
// The functions below set the same from inside a test process. In other
// builds they do nothing.
void FailNth(long nth, int err);   // nth 0 disarms
long FileOpCount();                // file operations counted so far
void SetTestNow(const std::string& when);  // "" returns to the real clock

}  // namespace env
