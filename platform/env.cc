// The portable part of the platform room (env.h): opens, locks and their
// waits, records, text files, the one whole-file replacement, the failure
// state, the clock's formats, the random generator and the test hooks,
// all written against the primitives of env_internal.h that env_posix.cc
// and env_win.cc give.
#include <errno.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/cp437.h"
#include "platform/env.h"
#include "platform/env_internal.h"
#include "platform/folder.h"

namespace env {

using detail::Inject;
using detail::Kind;
using detail::Mode;
using detail::Valid;

namespace {

// ---- fault injection (test build) ----
struct Faults {
  bool loaded = false;
  long nth = 0;
  int err = 0;
  long count = 0;
  long kill_nth = 0;
  // SALVO_SHORT_NTH: the operation whose first write is cut short, and the
  // error of the write after it (0: that one writes the rest).
  long short_nth = 0;
  int short_err = 0;
  enum class Cut { None, Next, FailNext } cut = Cut::None;
};
Faults faults;

#ifdef SALVO_TESTING
// SALVO_COUNT_FILE: where the number of file operations of the run is
// written at its end, so that a test knows how far to count N.
const char* countFile = nullptr;

void WriteCount() {
  FILE* f = fopen(countFile, "wb");
  if (!f) return;
  fprintf(f, "%ld\n", faults.count);  // a failed write leaves the test a short count file
  fclose(f);
}

void LoadFaults() {
  if (faults.loaded) return;
  faults.loaded = true;
  if (const char* n = getenv("SALVO_FAIL_NTH")) faults.nth = atol(n);
  if (const char* e = getenv("SALVO_FAIL_ERRNO")) faults.err = atoi(e);
  if (const char* k = getenv("SALVO_KILL_NTH")) faults.kill_nth = atol(k);
  if (const char* n = getenv("SALVO_SHORT_NTH")) faults.short_nth = atol(n);
  if (const char* e = getenv("SALVO_SHORT_ERRNO")) faults.short_err = atoi(e);
  if (faults.err == 0) faults.err = EIO;
  countFile = getenv("SALVO_COUNT_FILE");
  if (countFile && *countFile) atexit(WriteCount);
}
#endif

// Test build: how much of the `*len` bytes left the write about to be made
// of the operation that SALVO_SHORT_NTH names may take (half, as a disk or
// a file server taking only part); true, with errno set, when the write
// after that is to fail instead.
bool CutWrite(size_t* len) {
#ifdef SALVO_TESTING
  switch (faults.cut) {
    case Faults::Cut::None:
      break;
    case Faults::Cut::Next:
      if (*len < 2) break;
      *len /= 2;
      faults.cut = faults.short_err != 0 ? Faults::Cut::FailNext : Faults::Cut::None;
      break;
    case Faults::Cut::FailNext:
      faults.cut = Faults::Cut::None;
      errno = faults.short_err;
      return true;
  }
#else
  (void)len;
#endif
  return false;
}

}  // namespace

bool detail::Inject() {
#ifdef SALVO_TESTING
  LoadFaults();
  ++faults.count;
  faults.cut = faults.short_nth > 0 && faults.count == faults.short_nth ? Faults::Cut::Next : Faults::Cut::None;
  // A crash at a chosen file operation, as a power cut would have it.
  if (faults.kill_nth > 0 && faults.count == faults.kill_nth) KillSelf();
  if (faults.nth > 0 && faults.count == faults.nth) {
    errno = faults.err;
    return true;
  }
#endif
  return false;
}

namespace {

#ifdef SALVO_TESTING
bool testNowSet = false;
LocalTime testNow{};
bool testNowLoaded = false;

bool ParseWhen(const std::string& s, LocalTime* t) {
  return sscanf(s.c_str(), "%d-%d-%d %d:%d:%d", &t->year, &t->month, &t->day, &t->hour,
                &t->minute, &t->second) == 6;
}
#endif

std::mt19937 rng(12345);

}  // namespace

// ---- the failure state ----

namespace {
struct Failure {
  std::string path;       // the file of the last operation that failed
  bool not_a_file = false;
};
Failure lastFailure;

int NotAFile(const std::string& path) {
  detail::NoteFailure(path, true);
  return kErrAccess;
}

// The error the test build's injected failure stands for.
int Injected(const std::string& path) { return MapErrno(errno, path); }
}  // namespace

void detail::NoteFailure(const std::string& path, bool not_a_file) {
  lastFailure.path = path;
  lastFailure.not_a_file = not_a_file;
}

const std::string& FailedPath() { return lastFailure.path; }
bool FailedNotAFile() { return lastFailure.not_a_file; }

namespace {

// The part of `path` up to and with its last separator; "" for a bare name.
std::string FolderPart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (detail::IsSeparator(path[i - 1])) return path.substr(0, i);
  return "";
}

std::string FolderOf(const std::string& path) {
  std::string folder = FolderPart(path);
  return folder.empty() ? "." : folder;
}

}  // namespace

bool detail::FolderOfExists(const std::string& path) {
  Info i;
  return StatName(FolderOf(path), &i) == kOk && i.kind == Kind::Folder;
}

// ---- opens and closes ----

namespace {

// Closes `h` without reporting: the file was refused or an error is
// already on its way.
void CloseQuietly(Handle h) {
  Failure kept = lastFailure;
  detail::CloseHandle(h, "");
  lastFailure = kept;
}

void RemoveQuietly(const std::string& path) {
  Failure kept = lastFailure;
  detail::RemoveName(path);
  lastFailure = kept;
}

// A close that the test build counts among the file operations: an
// injected failure still closes.
int CloseCounted(Handle h, const std::string& path) {
  if (Inject()) {
    int rc = Injected(path);
    CloseQuietly(h);
    return rc;
  }
  return detail::CloseHandle(h, path);
}

int TakeLock(Handle h, Lock lock) { return lock == Lock::None ? kOk : detail::LockHandle(h, lock); }

// Opens a regular file (or a link to one); anything else of that name is
// refused untouched. A file server that no longer has the file a name led
// this machine to (removed or replaced from another machine) says so as a
// stale handle: the name is looked up afresh, a few times, before that is
// reported. A shared lock needs the file open for reading, an exclusive
// one for writing: the mode decides what the lock can be.
int OpenRegular(const std::string& path, Mode mode, Lock lock, Create create, Handle* out,
                FileIdentity* id = nullptr) {
  for (int tries = 1;; ++tries) {
    Handle h;
    Kind kind = Kind::Regular;
    if (id) *id = FileIdentity{};
    // A file this open made is a regular one: no need to look.
    int rc = detail::OpenHandle(path, mode, create, &h, create == Create::MustNotExist ? nullptr : &kind, id);
    if (rc == kOk && kind != Kind::Regular) rc = NotAFile(path);
    if (rc == kOk) rc = TakeLock(h, lock);
    // Emptied only once the lock is ours: a file locked by another keeps
    // its data.
    if (rc == kOk && create == Create::Truncate) rc = detail::SetSize(h, 0, path);
    if (rc == kOk) {
      *out = h;
      return kOk;
    }
    if (Valid(h)) CloseQuietly(h);
    if (rc != kErrStale || tries == 5) return rc;
  }
}

Mode ModeOf(Access access) {
  switch (access) {
    case Access::Read: return Mode::Read;
    case Access::Write: return Mode::Write;
    case Access::ReadWrite: break;
  }
  return Mode::ReadWrite;
}

// Takes a torn tail back off, to `size`: what failed is reported already.
void CutBack(Handle h, int64_t size) {
  Failure kept = lastFailure;
  detail::SetSize(h, size, "");
  lastFailure = kept;
}

// Writes all of `len` bytes at `offset` (< 0: at the handle's own place):
// a write the system takes only part of is no failure, the rest follows
// it; one that takes nothing means a full disk.
int WriteAll(Handle h, int64_t offset, const char* p, size_t len, const std::string& path) {
  while (len > 0) {
    size_t n = 0, take = len;
    if (CutWrite(&take)) return Injected(path);
    int rc = detail::WriteSome(h, offset, p, take, &n, path);
    if (rc != kOk) return rc;
    if (n == 0) return kErrDiskFull;
    p += n;
    len -= n;
    if (offset >= 0) offset += static_cast<int64_t>(n);
  }
  return kOk;
}

}  // namespace

// ---- record files ----

bool IsOpen(const File& f) { return Valid(f.handle); }

int Open(File& f, const std::string& path, Access access, Lock lock, Create create) {
  f.handle = Handle{};
  f.path = path;
  f.id = FileIdentity{};
  if (path.empty()) return kErrBadName;
  if (Inject()) return Injected(path);
  return OpenRegular(path, ModeOf(access), lock, create, &f.handle, &f.id);
}

int Close(File& f) {
  if (!IsOpen(f)) return kOk;
  const Handle h = f.handle;
  f.handle = Handle{};
  f.id = FileIdentity{};
  return CloseCounted(h, f.path);
}

int LockWithin(File& f, Lock lock, double seconds) {
  if (!IsOpen(f)) return kErrBadFileMode;
  if (Inject()) return Injected(f.path);
  const double until = MonotonicSeconds() + seconds;
  for (;;) {
    int rc = TakeLock(f.handle, lock);
    if (rc != kErrLocked || MonotonicSeconds() >= until) return rc;
    SleepSeconds(0.005);
  }
}

int LockOpen(const File& f, Lock lock) {
  if (!IsOpen(f)) return kErrBadFileMode;
  return TakeLock(f.handle, lock);
}

int Unlock(File& f) {
  if (!IsOpen(f)) return kErrBadFileMode;
  return detail::UnlockHandle(f.handle, f.path);
}

int Size(const File& f, int64_t* size) {
  *size = 0;
  if (!IsOpen(f)) return kErrBadFileMode;
  if (Inject()) return Injected(f.path);
  detail::Info i;
  int rc = detail::InfoOfHandle(f.handle, &i, f.path);
  if (rc == kOk) *size = i.size;
  return rc;
}

namespace {

// Reads up to `len` bytes at `offset`; fewer only at the end of the file.
int ReadAll(Handle h, int64_t offset, void* buf, size_t len, size_t* got, const std::string& path) {
  *got = 0;
  char* p = static_cast<char*>(buf);
  while (len > 0) {
    size_t n = 0;
    int rc = detail::ReadSome(h, offset, p, len, &n, path);
    if (rc != kOk) return rc;
    if (n == 0) break;
    p += n;
    len -= n;
    offset += static_cast<int64_t>(n);
    *got += n;
  }
  return kOk;
}

}  // namespace

int ReadAt(const File& f, int64_t offset, void* buf, size_t len, size_t* got) {
  *got = 0;
  if (!IsOpen(f)) return kErrBadFileMode;
  if (Inject()) return Injected(f.path);
  return ReadAll(f.handle, offset, buf, len, got, f.path);
}

int ReadRecord(const File& f, long recno, size_t reclen, void* buf) {
  if (!IsOpen(f)) return kErrBadFileMode;
  if (recno < 1) return kErrBadRecord;
  size_t got = 0;
  int rc = ReadAt(f, static_cast<int64_t>(recno - 1) * static_cast<int64_t>(reclen), buf, reclen, &got);
  if (rc != kOk) return rc;
  if (got != reclen) return kErrBadRecord;
  return kOk;
}

int WriteRecord(const File& f, long recno, size_t reclen, const void* buf) {
  if (!IsOpen(f)) return kErrBadFileMode;
  if (recno < 1) return kErrBadRecord;
  if (Inject()) return Injected(f.path);
  const int64_t offset = static_cast<int64_t>(recno - 1) * static_cast<int64_t>(reclen);
  // What the record's place holds now, put back should the write fail part
  // of the way (a disk or quota filling up, a file server): the file then
  // holds the record it had, never part of each, and is never left shorter
  // than it was. A file open for writing only cannot be read: it holds
  // nothing there when it ends before the record's place (a new file).
  const Failure kept = lastFailure;
  std::string was(reclen, '\0');
  size_t had = 0;
  int64_t end = -1;  // where the file ended, when that was before the record's end
  const bool read = ReadAll(f.handle, offset, was.data(), reclen, &had, "") == kOk;
  bool known = read && had == reclen;
  if (!known) {
    if (!read) had = 0;
    detail::Info i;
    known = detail::InfoOfHandle(f.handle, &i, "") == kOk && (read || i.size <= offset);
    end = i.size;
  }
  lastFailure = kept;
  const int rc = WriteAll(f.handle, offset, static_cast<const char*>(buf), reclen, f.path);
  if (rc != kOk && known) {
    // The failure reported is the write's, whatever the undoing meets.
    const Failure failed = lastFailure;
    if (WriteAll(f.handle, offset, was.data(), had, "") == kOk && end >= 0) detail::SetSize(f.handle, end, "");
    lastFailure = failed;
  }
  return rc;
}

int Truncate(const File& f, int64_t size) {
  if (!IsOpen(f)) return kErrBadFileMode;
  if (Inject()) return Injected(f.path);
  return detail::SetSize(f.handle, size, f.path);
}

int Flush(const File& f) {
  if (!IsOpen(f)) return kErrBadFileMode;
  if (Inject()) return Injected(f.path);
  return detail::FlushHandle(f.handle, f.path);
}

int AppendAt(const File& f, int64_t end, const std::string& bytes) {
  if (!IsOpen(f)) return kErrBadFileMode;
  if (Inject()) return Injected(f.path);
  int rc = WriteAll(f.handle, end, bytes.data(), bytes.size(), f.path);
  // On the disk (or the file server) before the lock goes: a write-back
  // failure that only the sync or the close would tell is undone here.
  if (rc == kOk) rc = Inject() ? Injected(f.path) : detail::SyncHandle(f.handle, f.path);
  if (rc != kOk) CutBack(f.handle, end);  // else the next append finds the torn tail and cuts it (scores/)
  return rc;
}

int IdentityOf(const File& f, FileIdentity* id) {
  *id = FileIdentity{};
  if (!IsOpen(f)) return kErrBadFileMode;
  // An open file stays the file it is: what the open saw holds.
  if (f.id != FileIdentity{}) {
    *id = f.id;
    return kOk;
  }
  detail::Info i;
  int rc = detail::InfoOfHandle(f.handle, &i, f.path);
  if (rc == kOk) *id = i.id;
  return rc;
}

int LookOf(const File& f, FileLook* look) {
  *look = FileLook{};
  int rc = IdentityOf(f, &look->id);
  if (rc != kOk) return rc;
  look->found = true;
  detail::HandleOfOpen(f.handle, &look->handle, &look->mount);
  return kOk;
}

int LookOf(const TextIn& t, FileLook* look) {
  *look = FileLook{};
  if (!Valid(t.handle)) return kErrBadFileMode;
  detail::Info i;
  int rc = detail::InfoOfHandle(t.handle, &i, t.path);
  if (rc != kOk) return rc;
  look->found = true;
  look->id = i.id;
  detail::HandleOfOpen(t.handle, &look->handle, &look->mount);
  return kOk;
}

namespace {

// Two looks their handles decide.
bool HandlesDecide(const FileLook& a, const FileLook& b) {
  return !a.handle.empty() && !b.handle.empty() && a.mount >= 0 && a.mount == b.mount;
}

// Gives a look by handle the identity that a comparison across mounts needs.
void WithIdentity(FileLook& look, const std::string& path) {
  if (!look.found || look.id != FileIdentity{}) return;
  detail::Info i;
  if (detail::IdentifyName(path, &i) == kOk) look.id = i.id;
  else look = FileLook{};
}

}  // namespace

int StillNamed(const File& f, bool* same) {
  *same = false;
  if (!IsOpen(f)) return kErrBadFileMode;
  FileLook mine;
  mine.found = true;
  detail::HandleOfOpen(f.handle, &mine.handle, &mine.mount);
  FileLook named;
  int rc = detail::HandleOfName(f.path, &named.handle, &named.mount);
  if (rc == kErrNotFound || rc == kErrStale) return kOk;
  if (rc != kOk && rc != kErrUnknown) {
    detail::NoteFailure(f.path, false);
    return rc;
  }
  named.found = true;
  // One look-up: the handles of one mount tell the file from any other,
  // one that took its inode number included.
  if (HandlesDecide(mine, named)) {
    *same = mine.handle == named.handle;
    return kOk;
  }
  detail::Info open_i, named_i;
  rc = detail::InfoOfHandle(f.handle, &open_i, f.path);
  // A file the file server no longer knows is named by nothing.
  if (rc == kErrStale) return kOk;
  if (rc != kOk) return rc;
  rc = detail::IdentifyName(f.path, &named_i);
  if (rc == kErrNotFound || rc == kErrStale) return kOk;
  if (rc != kOk) {
    detail::NoteFailure(f.path, false);
    return rc;
  }
  // A file renamed over keeps its identity, with no name left to it.
  mine.id = open_i.id;
  named.id = named_i.id;
  *same = open_i.links > 0 && SameLook(mine, named);
  return kOk;
}

// ---- text files ----

bool IsOpen(const TextOut& t) { return Valid(t.handle); }

int OpenTextIn(TextIn& t, const std::string& path) {
  t = TextIn{};
  t.path = path;
  if (path.empty()) return kErrBadName;
  if (Inject()) return Injected(path);
  return OpenRegular(path, Mode::Read, Lock::None, Create::No, &t.handle);
}

namespace {

// Makes sure at least one unread byte of `t` is buffered, unless at the end.
int Fill(TextIn& t) {
  if (t.pos < t.buf.size()) return kOk;
  t.buf.clear();
  t.pos = 0;
  if (t.eof || !Valid(t.handle)) return kOk;
  if (Inject()) return Injected(t.path);
  char chunk[8192];
  size_t n = 0;
  int rc = detail::ReadSome(t.handle, -1, chunk, sizeof chunk, &n, t.path);
  if (rc != kOk) return rc;
  if (n == 0) t.eof = true;
  else t.buf.assign(chunk, n);
  return kOk;
}

}  // namespace

void CloseTextIn(TextIn& t) {
  if (Valid(t.handle)) CloseQuietly(t.handle);
  t.handle = Handle{};
  t.buf.clear();
  t.pos = 0;
  t.eof = false;
  t.pending = kOk;
}

namespace {

// Opens a text to write, created when missing: a regular file, or a device
// (/dev/null, NUL) written as it is; anything else (a FIFO or a socket
// could make every write wait for a reader) is refused.
int OpenTextTarget(const std::string& path, Mode mode, Handle* h, Kind* kind) {
  int rc = detail::OpenHandle(path, mode, Create::IfMissing, h, kind);
  if (rc != kOk) return rc;
  if (*kind == Kind::Regular || *kind == Kind::Device) return kOk;
  CloseQuietly(*h);
  *h = Handle{};
  return NotAFile(path);
}

// A text written in place, a regular file emptied first. `one_writer`:
// emptied only once this process holds the file's lock, so two writers
// never interleave (waiting a few seconds at most for it).
int OpenInPlace(TextOut& t, const std::string& path, bool one_writer) {
  Handle h;
  Kind kind = Kind::Other;
  int rc = OpenTextTarget(path, Mode::Write, &h, &kind);
  if (rc != kOk) return rc;
  if (kind == Kind::Regular) {
    if (one_writer) {
      for (double until = MonotonicSeconds() + 10;
           detail::LockHandle(h, Lock::Exclusive) == kErrLocked && MonotonicSeconds() < until;)
        SleepSeconds(0.005);
    }
    rc = detail::SetSize(h, 0, path);
    if (rc != kOk) {
      CloseQuietly(h);
      return rc;
    }
  }
  t.handle = h;
  return kOk;
}

}  // namespace

int CreateTextOut(TextOut& t, const std::string& path) {
  t = TextOut{};
  t.path = path;
  if (path.empty()) return kErrBadName;
  if (Inject()) return Injected(path);
  return OpenInPlace(t, path, false);
}

int WriteTextOut(TextOut& t, const std::string& bytes) {
  if (!IsOpen(t)) return kErrBadFileMode;
  int rc = Inject() ? Injected(t.path) : WriteAll(t.handle, -1, bytes.data(), bytes.size(), t.path);
  if (rc != kOk) t.failed = true;
  return rc;
}

int AppendText(const std::string& path, const std::string& bytes) {
  if (path.empty()) return kErrBadName;
  if (Inject()) return Injected(path);
  Handle h;
  Kind kind = Kind::Other;
  int rc = OpenTextTarget(path, Mode::Append, &h, &kind);
  if (rc != kOk) return rc;
  if (Inject()) {
    rc = Injected(path);
  } else {
    // One write: in append mode the system puts it at the end of the file
    // whole, so records from several processes never mix.
    size_t n = 0;
    rc = detail::WriteSome(h, -1, bytes.data(), bytes.size(), &n, path);
    if (rc == kOk && n != bytes.size()) rc = kErrDiskFull;
  }
  int closed = detail::CloseHandle(h, path);
  return rc != kOk ? rc : closed;
}

// ---- whole-file replacement ----

namespace {

// Temporary files of replacements not yet put in place, removed at exit.
std::vector<std::string> pendingTemps;

void RemovePendingTemps() {
  for (const std::string& t : pendingTemps) RemoveQuietly(t);
  pendingTemps.clear();
}

void KeepTemp(const std::string& temp) {
  static bool hooked = false;
  if (!hooked) {
    hooked = true;
    atexit(RemovePendingTemps);
  }
  pendingTemps.push_back(temp);
}

void ForgetTemp(const std::string& temp) {
  for (size_t i = 0; i < pendingTemps.size(); ++i) {
    if (pendingTemps[i] == temp) {
      pendingTemps.erase(pendingTemps.begin() + static_cast<long>(i));
      return;
    }
  }
}

// The name a replacement of `target` is written under (see env.h).
std::string TempName(const std::string& target, Lock lock) {
  if (lock == Lock::Exclusive) return target + ".new";
  return target + "." + std::to_string(ProcessId()) + ".new";
}

// Creates the new file that is to replace `target` (`old`: what the name
// holds now, when it holds anything).
int CreateReplacement(const std::string& target, const detail::Info* old, Mode mode, Lock lock,
                      Handle* h, std::string* temp) {
  *temp = TempName(target, lock);
  if (lock == Lock::Exclusive) {
    int rc = OpenRegular(*temp, mode, lock, Create::Truncate, h);
    if (rc != kOk) return rc;
  } else {
    // Never through a link or a FIFO that someone put under that name.
    Failure kept = lastFailure;
    int rc = OpenRegular(*temp, mode, lock, Create::MustNotExist, h);
    if (rc == kErrFileExists) {
      // A stale one left by an earlier process of the same number is ours
      // to replace.
      lastFailure = kept;
      RemoveQuietly(*temp);
      rc = OpenRegular(*temp, mode, lock, Create::MustNotExist, h);
    }
    if (rc != kOk) return rc;
  }
  if (old) detail::TakeMode(*h, *old);
  KeepTemp(*temp);
  return kOk;
}

// Renames the finished `temp` onto `target`; errors name `path`.
int Install(const std::string& temp, const std::string& target, const std::string& path) {
  if (Inject()) return Injected(path);
  int rc = detail::RenameOver(temp, target);
  if (rc != kOk) detail::NoteFailure(path, false);
  if (rc == kOk) ForgetTemp(temp);
  return rc;
}

// A replacement written as a text. `sync`: on the disk before it takes the
// name. `in_place_if_must`: a file whose folder takes no new file is
// rewritten in place (a bulletin) rather than refused.
int StartReplacement(TextOut& t, const std::string& path, bool sync, bool in_place_if_must) {
  t = TextOut{};
  t.path = path;
  t.sync = sync;
  if (path.empty()) return kErrBadName;
  if (Inject()) return Injected(path);
  std::string target;
  detail::Info old;
  const bool exists = detail::Resolve(path, &target, &old) == kOk;
  if (exists && old.kind == Kind::Device) return OpenInPlace(t, path, false);
  if (exists && old.kind != Kind::Regular) return NotAFile(path);
  std::string temp;
  int rc = CreateReplacement(target, exists ? &old : nullptr, Mode::Write, Lock::None, &t.handle, &temp);
  if (rc == kErrAccess && exists && in_place_if_must) {
    // A bulletin the sysop lets us write in a folder we may not write in:
    // rewritten in place as it always was, writers one at a time under the
    // file's lock (a reader may then see it half written).
    return OpenInPlace(t, path, true);
  }
  if (rc != kOk) {
    detail::NoteFailure(path, FailedNotAFile());
    return rc;
  }
  t.target = target;
  t.temp = temp;
  return kOk;
}

}  // namespace

int ReplaceTextOut(TextOut& t, const std::string& path) { return StartReplacement(t, path, false, true); }

int CloseTextOut(TextOut& t) {
  if (!IsOpen(t)) return kOk;
  const Handle h = t.handle;
  t.handle = Handle{};
  int rc = kOk;
  if (!t.temp.empty() && t.sync && !t.failed) rc = Inject() ? Injected(t.path) : detail::SyncHandle(h, t.path);
  int closed = CloseCounted(h, t.path);
  if (rc == kOk) rc = closed;
  if (t.temp.empty()) return rc;
  // A replacement goes into place whole, or not at all.
  if (rc == kOk && !t.failed) rc = Install(t.temp, t.target, t.path);
  if (rc != kOk || t.failed) {
    RemoveQuietly(t.temp);
    ForgetTemp(t.temp);
  }
  t.temp.clear();
  return t.failed ? kOk : rc;
}

int ReplaceFile(const std::string& path, const std::string& bytes, bool flush) {
  TextOut t;
  int rc = StartReplacement(t, path, flush, false);
  if (rc != kOk) return rc;
  rc = WriteTextOut(t, bytes);
  int closed = CloseTextOut(t);
  return rc != kOk ? rc : closed;
}

int OpenReplacement(File& f, const std::string& path, Lock lock) {
  f.handle = Handle{};
  f.path = path;
  f.id = FileIdentity{};
  if (path.empty()) return kErrBadName;
  if (Inject()) return Injected(path);
  std::string target;
  detail::Info old;
  const bool exists = detail::Resolve(path, &target, &old) == kOk;
  return CreateReplacement(target, exists ? &old : nullptr, Mode::ReadWrite, lock, &f.handle, &f.path);
}

int PutInPlace(File& f, const std::string& path) {
  if (!IsOpen(f)) return kErrBadFileMode;
  int rc = Install(f.path, FinalTarget(path), path);
  if (rc == kOk) f.path = path;
  return rc;
}

std::vector<std::string> StaleReplacements(const std::string& path, double seconds) {
  std::vector<std::string> stale;
  const std::string target = FinalTarget(path);
  const std::string base = detail::ListedName(target.substr(FolderPart(target).size()));
  std::vector<std::string> names;
  if (detail::ListNames(FolderOf(target), &names) != kOk) return stale;
  const double now = detail::WallSeconds();
  for (const std::string& name : names) {
    // base + "." + a process number + ".new", as replacements name them.
    if (name.size() <= base.size() + 5 || name.compare(0, base.size() + 1, base + ".") != 0 ||
        name.compare(name.size() - 4, 4, ".new") != 0)
      continue;
    const std::string digits = name.substr(base.size() + 1, name.size() - base.size() - 5);
    if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string full = target + "." + digits + ".new";
    detail::Info i;
    if (detail::StatName(full, &i, false) != kOk || i.kind != Kind::Regular) continue;
    if (now - i.modified < seconds) continue;
    stale.push_back(full);
  }
  std::sort(stale.begin(), stale.end());
  return stale;
}

int RemoveStaleReplacements(const std::string& path, double seconds) {
  int removed = 0;
  for (const std::string& full : StaleReplacements(path, seconds)) {
    Failure kept = lastFailure;
    if (detail::RemoveName(full) == kOk) ++removed;
    lastFailure = kept;
  }
  return removed;
}

// ---- names ----

std::string FinalTarget(const std::string& path) {
  std::string target;
  detail::Resolve(path, &target, nullptr);
  return target;
}

int Remove(const std::string& path) {
  if (path.empty()) return kErrBadName;
  if (Inject()) return Injected(path);
  return detail::RemoveName(path);
}

int RenameReplace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return kErrBadName;
  if (Inject()) return Injected(to);
  return detail::RenameOver(from, to);
}

int RenameNoReplace(const std::string& from, const std::string& to) {
  if (from.empty() || to.empty()) return kErrBadName;
  if (Inject()) return Injected(from);
  return detail::RenameNew(from, to);
}

bool Exists(const std::string& path) {
  detail::Info i;
  return !path.empty() && detail::StatName(path, &i) == kOk;
}

bool SameLook(const FileLook& a, const FileLook& b) {
  if (!a.found || !b.found) return false;
  if (HandlesDecide(a, b)) return a.handle == b.handle;
  if (a.id != b.id || a.id == FileIdentity{}) return false;
  return a.handle.empty() || b.handle.empty() || a.handle == b.handle;
}

FileLook Look(const std::string& path) {
  FileLook look;
  if (path.empty()) return look;
  const int rc = detail::HandleOfName(path, &look.handle, &look.mount);
  if (rc == kOk) {
    look.found = true;
    return look;
  }
  if (rc != kErrUnknown) return FileLook{};
  // No handles here: the identity tells.
  detail::Info i;
  if (detail::IdentifyName(path, &i) != kOk) return FileLook{};
  look.found = true;
  look.id = i.id;
  return look;
}

Target LookThrough(const std::string& path) {
  Target t;
  detail::Info i;
  if (detail::Resolve(path, &t.path, &i, &t.look.handle, &t.look.mount) != kOk) {
    t.look = FileLook{};
    return t;
  }
  t.look.found = true;
  t.look.id = i.id;
  t.links = static_cast<int>(i.links);
  return t;
}

namespace {

// The same look made afresh. Opening the name's folder makes a file
// server's client ask the server about the folder (close-to-open), and
// forget the names it remembers in it when it has changed; opening the
// file then looks its name up there (an NFSv4 open goes by the name). The
// opens never wait (a FIFO) and read nothing; what they meet is no failure
// of the program's.
FileLook LookAfresh(const std::string& path) {
  const Failure kept = lastFailure;
  Handle h;
  Kind kind = Kind::Other;
  if (detail::OpenHandle(FolderOf(path), Mode::Read, Create::No, &h, &kind) == kOk) CloseQuietly(h);
  FileLook look;
  if (detail::OpenHandle(path, Mode::Read, Create::No, &h, &kind) != kOk) {
    lastFailure = kept;
    look = Look(path);  // not for us to read: the name, looked up again
    WithIdentity(look, path);
    return look;
  }
  detail::Info i;
  if (detail::InfoOfHandle(h, &i, "") == kOk) {
    look.found = true;
    look.id = i.id;
    detail::HandleOfOpen(h, &look.handle, &look.mount);
  }
  CloseQuietly(h);
  lastFailure = kept;
  return look;
}

}  // namespace

bool SameFile(const std::string& a, const FileLook& la, const std::string& b, const FileLook& lb) {
  FileLook first = la, second = lb;
  if (!first.found || !second.found) return false;
  if (!HandlesDecide(first, second)) {
    WithIdentity(first, a);
    WithIdentity(second, b);
  }
  if (!SameLook(first, second)) return false;
  // The caches may lead an old name to a file the server has since removed
  // and whose inode number it has given another file: an apparent match
  // counts only once it holds when both names are looked up afresh. (Where
  // handles tell, a match is the same file; it is rare, and costs that.)
  return SameLook(LookAfresh(a), LookAfresh(b));
}

bool SameFile(const std::string& a, const std::string& b) { return SameFile(a, Look(a), b, Look(b)); }

int NameCount(const std::string& path) {
  detail::Info i;
  return detail::IdentifyName(path, &i) == kOk ? static_cast<int>(i.links) : 0;
}

// ---- reading text ----

namespace {
int TakePending(TextIn& t) {
  int rc = t.pending;
  t.pending = kOk;
  return rc;
}
}  // namespace

bool AtEnd(TextIn& t) {
  if (!Valid(t.handle)) return true;
  if (t.pending != kOk) return false;
  int rc = Fill(t);
  if (rc != kOk) {
    // Kept for the next read to report: reading again could meet the end
    // of the file and call a failed read "past end".
    t.pending = rc;
    return false;
  }
  return t.pos >= t.buf.size();
}

int ReadLine(TextIn& t, std::string* line) {
  line->clear();
  if (!Valid(t.handle)) return kErrBadFileMode;
  if (t.pending != kOk) return TakePending(t);
  int rc = Fill(t);
  if (rc != kOk) return rc;
  if (t.pos >= t.buf.size()) return kErrPastEnd;
  for (;;) {
    rc = Fill(t);
    if (rc != kOk) return rc;
    if (t.pos >= t.buf.size()) return kOk;  // last line without a line end
    char c = t.buf[t.pos++];
    if (c == '\n') return kOk;
    if (c == '\r') {
      rc = Fill(t);
      if (rc != kOk) return rc;
      if (t.pos < t.buf.size() && t.buf[t.pos] == '\n') ++t.pos;
      return kOk;
    }
    if (line->size() < kMaxLineBytes) line->push_back(c);
  }
}

int ReadItem(TextIn& t, std::string* item) {
  item->clear();
  if (!Valid(t.handle)) return kErrBadFileMode;
  if (t.pending != kOk) return TakePending(t);
  int rc;
  // Skip blanks and empty line ends before the item.
  for (;;) {
    rc = Fill(t);
    if (rc != kOk) return rc;
    if (t.pos >= t.buf.size()) return kErrPastEnd;
    char c = t.buf[t.pos];
    if (c == ' ' || c == '\t') {
      ++t.pos;
      continue;
    }
    break;
  }
  bool quoted = false;
  if (t.buf[t.pos] == '"') {
    quoted = true;
    ++t.pos;
  }
  for (;;) {
    rc = Fill(t);
    if (rc != kOk) return rc;
    if (t.pos >= t.buf.size()) break;
    char c = t.buf[t.pos++];
    if (quoted && c == '"') {
      quoted = false;
      continue;
    }
    if (!quoted && c == ',') break;
    if (c == '\n') break;
    if (c == '\r') {
      rc = Fill(t);
      if (rc != kOk) return rc;
      if (t.pos < t.buf.size() && t.buf[t.pos] == '\n') ++t.pos;
      break;
    }
    if (item->size() < kMaxLineBytes) item->push_back(c);
  }
  while (!item->empty() && (item->back() == ' ' || item->back() == '\t')) item->pop_back();
  return kOk;
}

// ---- clock and random ----

LocalTime Now() {
#ifdef SALVO_TESTING
  if (!testNowLoaded) {
    testNowLoaded = true;
    if (const char* w = getenv("SALVO_TEST_NOW")) testNowSet = ParseWhen(w, &testNow);
  }
  if (testNowSet) return testNow;
#endif
  return detail::SystemNow();
}

std::string DateText() {
  LocalTime t = Now();
  char buf[32];
  snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.month, t.day, t.year);
  return buf;
}

std::string TimeText() {
  LocalTime t = Now();
  char buf[16];
  snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
  return buf;
}

void SeedRandomFromTime() { rng.seed(detail::ClockSeed()); }

double Random01() {
  return std::uniform_real_distribution<double>(0.0, 1.0)(rng);
}

// ---- character sets ----

namespace {

enum class Set { Unknown, Cp437, Utf8 };

Set SetNamed(const char* name) {
  std::string n;
  for (const char* p = name; *p; ++p)
    if (*p != '-' && *p != '_') n.push_back(static_cast<char>(toupper(static_cast<unsigned char>(*p))));
  if (n == "CP437" || n == "IBM437") return Set::Cp437;
  if (n == "UTF8") return Set::Utf8;
  return Set::Unknown;
}

// One code point from the UTF-8 at `s`[*at]; false on a malformed,
// overlong or cut-off sequence.
bool NextUtf8(const std::string& s, size_t* at, char32_t* cp) {
  unsigned char c = static_cast<unsigned char>(s[*at]);
  size_t n;
  char32_t v, least;
  if (c < 0x80) { n = 1; v = c; least = 0; }
  else if ((c & 0xE0) == 0xC0) { n = 2; v = c & 0x1F; least = 0x80; }
  else if ((c & 0xF0) == 0xE0) { n = 3; v = c & 0x0F; least = 0x800; }
  else if ((c & 0xF8) == 0xF0) { n = 4; v = c & 0x07; least = 0x10000; }
  else return false;
  if (*at + n > s.size()) return false;
  for (size_t i = 1; i < n; ++i) {
    unsigned char t = static_cast<unsigned char>(s[*at + i]);
    if ((t & 0xC0) != 0x80) return false;
    v = (v << 6) | (t & 0x3F);
  }
  if (v < least || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
  *at += n;
  *cp = v;
  return true;
}

}  // namespace

bool ConvertCharset(const char* from, const char* to, const std::string& in, std::string* out) {
  out->clear();
  Set src = SetNamed(from), dst = SetNamed(to);
  if (src == Set::Unknown || dst == Set::Unknown) return false;
  size_t at = 0;
  while (at < in.size()) {
    char32_t cp;
    if (src == Set::Cp437) {
      // Below 0x80 a byte is itself: control codes stay control codes.
      unsigned char b = static_cast<unsigned char>(in[at++]);
      cp = b < 0x80 ? b : cp437::kUnicode[b];
    } else if (!NextUtf8(in, &at, &cp)) {
      return false;
    }
    if (dst == Set::Utf8) {
      cp437::AppendUtf8(out, cp);
    } else {
      int b = cp437::ByteOf(cp);
      if (b < 0) return false;
      out->push_back(static_cast<char>(b));
    }
  }
  return true;
}

// ---- test hooks ----

void FailNth(long nth, int err) {
#ifdef SALVO_TESTING
  faults.loaded = true;
  faults.nth = nth;
  faults.err = err ? err : EIO;
  faults.count = 0;
#else
  (void)nth;
  (void)err;
#endif
}

void ShortNth(long nth, int err) {
#ifdef SALVO_TESTING
  faults.loaded = true;
  faults.short_nth = nth;
  faults.short_err = err;
  faults.count = 0;
#else
  (void)nth;
  (void)err;
#endif
}

long FileOpCount() { return faults.count; }

void SetTestNow(const std::string& when) {
#ifdef SALVO_TESTING
  testNowLoaded = true;
  testNowSet = !when.empty() && ParseWhen(when, &testNow);
#else
  (void)when;
#endif
}

}  // namespace env
