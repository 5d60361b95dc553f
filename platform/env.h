// The platform room: the only code in the project that calls the operating
// system, POSIX (the *_posix.cc files) or Windows (the *_win.cc files), one
// of them chosen at build time. Those files give only the system's
// primitives (env_internal.h); every wait, retry, check and replacement
// built on them is written once, in env.cc and folder.cc.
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
#include <vector>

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
  kErrDiskNotReady = 71,   // a removable or network drive that is not there
  kErrAccess = 75,         // path/file access error
  kErrPathNotFound = 76,
  kErrStale = 77,          // the file server no longer knows the file or folder
                           // (ESTALE): the data folder was replaced there
};

// What error 77 means to a sysop, for the programs' start-up lines.
constexpr const char* kStaleMeaning =
    "the data folder was replaced on the file server - remount it on this machine";

namespace env {

// Maps errno (as left by a call on `path`) to a run-time error number.
// ENOENT is 53, or 76 when the folder of `path` does not exist. ENXIO (a
// FIFO without a reader) is 75 like any other file that is not a file.
int MapErrno(int err, const std::string& path);
#ifdef _WIN32
// Maps a Win32 error (GetLastError) the same way: the same condition has
// the same number as on POSIX (MapErrno goes through this table there).
// Sharing and lock violations are 70: Windows locks and share modes are
// mandatory, so another program's hold on a file refuses even reads.
int MapWinError(unsigned long err, const std::string& path);
#endif

// The path of the last operation that failed ("" before any), so that a
// report can name the file; and whether it failed because the name is no
// regular file (a FIFO, device, socket or folder where a data file belongs).
const std::string& FailedPath();
bool FailedNotAFile();

// ---- Files with record access --------------------------------------------

enum class Access { Read, Write, ReadWrite };
// Locks are whole-file locks that keep other lockers out: they belong to
// this open, survive the closing of other descriptors of the same file, and
// are released when this File is closed (or the process dies). POSIX:
// open-file-description locks. Windows: LockFileEx on one byte beyond all
// data, so that the lock (mandatory there) refuses other lockers but never
// the reads and writes of the data through other opens.
enum class Lock { None, Shared, Exclusive };
enum class Create {
  No,            // the file must exist (53 when it does not)
  IfMissing,     // created empty when missing
  MustNotExist,  // created; 58 when a file of that name exists
  Truncate,      // created, or emptied in place (a link stays a link) once
                 // the lock is taken: a file locked by another keeps its data
};

// An open file of the system, looked into only by this room: a descriptor
// on POSIX, a HANDLE on Windows (both fit a pointer-sized integer, and -1
// is no file on both).
struct Handle {
  std::intptr_t raw = -1;
};

// Which file an open file is (device and inode): two opens of the same
// file give the same identity, a file renamed over the name another.
struct FileIdentity {
  uint64_t dev = 0, ino = 0;  // 0, 0: none
  bool operator==(const FileIdentity&) const = default;
};

struct File {
  Handle handle;
  std::string path;
  FileIdentity id;  // the file the open found, where the system said so then
};

// Opens `path`. A lock that another process holds gives kErrLocked at once
// (never waits) and leaves `f` closed. The open itself never waits either:
// only a regular file (or a link to one) is accepted; a FIFO, device,
// socket or folder of that name is kErrAccess and is left untouched.
int Open(File& f, const std::string& path, Access access, Lock lock, Create create);
// Takes `lock` on the open `f`, trying again every few milliseconds for up
// to `seconds` while another process holds it; then kErrLocked. For locks
// held only for a few writes (the score file), where a stopped holder must
// not stop everyone for good.
int LockWithin(File& f, Lock lock, double seconds);
// Releases the lock of `f`; the file stays open.
int Unlock(File& f);
bool IsOpen(const File& f);
// Closes `f` (a closed File is left alone); reports a failing close.
int Close(File& f);
int Size(const File& f, int64_t* size);
// Record `recno` (from 1) of `reclen` bytes. kErrBadRecord when the record
// is not wholly inside the file.
int ReadRecord(const File& f, long recno, size_t reclen, void* buf);
// Writes record `recno` whole at its place: a write the system takes only
// part of goes on with the rest. When the write fails part of the way (a
// disk filling up: kErrDiskFull), the bytes that were at the record's place
// are put back, and a file that ended there is cut back to its old end, so
// the file holds its old record or the new one, never part of each.
int WriteRecord(const File& f, long recno, size_t reclen, const void* buf);
// Reads up to `len` bytes at `offset`; *got is what was read (may be short).
int ReadAt(const File& f, int64_t offset, void* buf, size_t len, size_t* got);
int Truncate(const File& f, int64_t size);
// Hands what was written to `f` on to the file system now, as a close
// would (a file server's client sends it to the server), and reports a
// write that failed there; no promise that it is on the disk. For a file
// that stays open while others are told it is saved.
int Flush(const File& f);
// Writes all of `bytes` at `end`, the size the caller found under its
// exclusive lock (never O_APPEND: that is not atomic over NFS), and syncs
// them. When the write or the sync fails, or the write falls short, the
// file is cut back to `end`, so no part of `bytes` stays.
int AppendAt(const File& f, int64_t end, const std::string& bytes);
// Takes `lock` on the open `f` (Lock::None does nothing): kErrLocked at once
// when another open holds a lock in the way, `f` staying open to try again.
// Part of opening a file, like the lock Open takes: not counted among the
// file operations.
int LockOpen(const File& f, Lock lock);
// *same = true when `f` is still the file its path names: false when the
// name is gone or names another file now (one renamed over it), or the file
// itself was removed (on a file server: no longer known there). A look at
// names, like Exists: not counted among the file operations. On a file
// server, one look-up of the name (the file's own handle is known here).
int StillNamed(const File& f, bool* same);
// Which file `f` is. Not counted either; the system is asked only when the
// open did not tell.
int IdentityOf(const File& f, FileIdentity* id);

// ---- Sequential text files -----------------------------------------------

struct TextIn {
  Handle handle;
  std::string path;
  std::string buf;   // bytes read ahead
  size_t pos = 0;
  bool eof = false;  // nothing more to read from the file
  int pending = 0;   // an error AtEnd met, reported by the next read
};

// Like Open: never waits, and only a regular file is accepted (kErrAccess).
int OpenTextIn(TextIn& t, const std::string& path);
// The longest line (or item) a read gives. Memory stays bounded whatever a
// file holds: the bytes of a longer line past this many are read and
// dropped up to its line end, so the line comes back cut to its first
// kMaxLineBytes bytes and the next read starts at the next line.
constexpr size_t kMaxLineBytes = 4096;
// Next line without its CR LF or LF. kErrPastEnd when no line is left.
int ReadLine(TextIn& t, std::string* line);
// Next item: from the current place, leading blanks skipped, up to a comma
// or the end of the line (which is consumed); trailing blanks removed; a
// quoted item ends at its closing quote. kErrPastEnd when nothing is left.
// Cut to kMaxLineBytes like a line.
int ReadItem(TextIn& t, std::string* item);
bool AtEnd(TextIn& t);
void CloseTextIn(TextIn& t);

struct TextOut {
  Handle handle;
  std::string path;
  std::string target;  // a replacement: the file it takes the place of
  std::string temp;    // a replacement: the name it is written under
  bool sync = false;   // a replacement: on the disk before it takes the name
  bool failed = false; // a write failed: a replacement is not put in place
};
bool IsOpen(const TextOut& t);

// Creates `path`, or empties it in place when it exists. The open never
// waits: a FIFO or socket of that name is kErrAccess (a device such as
// /dev/null is written as it is).
int CreateTextOut(TextOut& t, const std::string& path);
// Writes all of `bytes`.
int WriteTextOut(TextOut& t, const std::string& bytes);
// Closes `t`; a replacement is renamed into place, unless one of its writes
// failed (already reported): then the temporary file is removed and the
// old file stays.
int CloseTextOut(TextOut& t);
// Appends `bytes` with one write to a file opened for appending (created
// when missing), then closes it: records from several processes never mix.
int AppendText(const std::string& path, const std::string& bytes);

// ---- Whole-file replacement ------------------------------------------------
// A file that readers must only ever see whole (a bulletin, the index, the
// league's files) is written under a temporary name in the folder of the
// file its path finally names (symbolic links followed, so a link stays a
// link, to the new file) and renamed onto that file in one step: until
// then readers see the old file, after it the new one, never a mix. The
// new file keeps the old one's permissions. Its temporary name is the
// replaced file's name + ".new" for a writer under an exclusive lock (its
// writers take turns; what one killed mid-way left, the next one empties),
// else that name + "." + the process number + ".new", so that two writers
// never share one. A temporary file never put in place is removed at exit
// (RemoveStaleReplacements sweeps up after processes that were killed).
// Three faces: ReplaceTextOut for text written piece by piece,
// OpenReplacement and PutInPlace for records, ReplaceFile (folder.h) for
// bytes at hand.

// A replacement of `path` written as a text (a bulletin), put in place by
// CloseTextOut. A path naming a device is written in place like
// CreateTextOut; a FIFO, socket or folder is kErrAccess. A file in a folder
// this process may not write in (but that it may write itself) is
// rewritten in place, one writer at a time under its lock, as the only way
// left.
int ReplaceTextOut(TextOut& t, const std::string& path);
// A replacement of `path` written as records: `f` is the new file, empty,
// open for reading and writing and locked with `lock` from the start;
// `f.path` is its temporary name. Another writer's exclusive lock on it is
// kErrLocked at once.
int OpenReplacement(File& f, const std::string& path, Lock lock);
// Puts the replacement `f` (from OpenReplacement) in the place of `path`.
// `f` stays open, its lock with it, now under that name (`f.path`).
int PutInPlace(File& f, const std::string& path);
// Removes the temporary files that replacements of `path` by processes
// which died (a door killed mid-write) left beside its file, once they are
// older than `seconds`: no live writer takes that long. Returns how many.
int RemoveStaleReplacements(const std::string& path, double seconds);
// The same files, by their paths, without touching them: what the next
// RemoveStaleReplacements would remove.
std::vector<std::string> StaleReplacements(const std::string& path, double seconds);

// ---- Names ---------------------------------------------------------------

int Remove(const std::string& path);
// Renames `from` onto `to`, replacing it (a file put in place whole).
int RenameReplace(const std::string& from, const std::string& to);
// Renames without ever replacing: kErrFileExists when `to` is taken.
int RenameNoReplace(const std::string& from, const std::string& to);
bool Exists(const std::string& path);
// True when both paths exist and are the same file (after links), as the
// file system says now: a file server's client may lead a name it
// remembers to a file since removed, whose inode number the server has
// given another file, so a match found through this machine's caches
// counts only once it holds with both names looked up afresh.
bool SameFile(const std::string& a, const std::string& b);
// What a look at a name finds: which file it leads to, and the file
// system's handle for it ("" when it gives none; a file server's tells a
// file from a newer one that was given its inode number) with the mount it
// belongs to (-1: none). Within one mount the handles alone decide, and a
// look that has one need not know the identity (none then).
struct FileLook {
  bool found = false;
  FileIdentity id;
  std::string handle;
  int mount = -1;
};
// The decision of SameFile on two looks: both found, and the same handle
// where both have one of the same mount; else the same identity, and the
// same handle unless a look has none.
bool SameLook(const FileLook& a, const FileLook& b);
// A look at `path` (links followed): on a file server the look-ups of its
// path and nothing more.
FileLook Look(const std::string& path);
// The look at the open `f`, asking the system nothing it told at the open.
int LookOf(const File& f, FileLook* look);
// The same for a text being read.
int LookOf(const TextIn& t, FileLook* look);
// SameFile with the looks at `a` and `b` made already (Look, LookThrough).
bool SameFile(const std::string& a, const FileLook& la, const std::string& b, const FileLook& lb);
// What `path` finally names through its symbolic links (FinalTarget): that
// name, the look at the file there (not found: none yet) and how many
// names it has; one look at each name on the way.
struct Target {
  std::string path;
  FileLook look;
  int links = 0;
};
Target LookThrough(const std::string& path);
// How many names the file `path` has (hard links; a symbolic link is
// followed); 0 when there is no such file. A file with one name can be no
// other name's file, which spares a search of every possible name.
int NameCount(const std::string& path);
// The file `path` finally names: symbolic links followed one by one (a
// relative link from the link's own folder), also when the last one points
// at nothing yet. `path` itself when it is no link.
std::string FinalTarget(const std::string& path);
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
//   SALVO_SHORT_NTH=N, SALVO_SHORT_ERRNO=E the first write call of the Nth
//                                          file operation (when it writes)
//                                          takes only half its bytes; with
//                                          E, the call after it fails with E
//                                          (a disk filling up part-way)
//   SALVO_TEST_NOW="YYYY-MM-DD HH:MM:SS"   fixes the clock
//   SALVO_COUNT_FILE=path                  the number of file operations
//                                          counted is written there at exit
// The functions below set the same from inside a test process. In other
// builds they do nothing.
void FailNth(long nth, int err);   // nth 0 disarms
void ShortNth(long nth, int err);  // SALVO_SHORT_NTH, _ERRNO; nth 0 disarms
long FileOpCount();                // file operations counted so far
void SetTestNow(const std::string& when);  // "" returns to the real clock

}  // namespace env
