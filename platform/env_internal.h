// Inside the platform room: the primitives each system gives (env_posix.cc
// and folder_posix.cc, env_win.cc and folder_win.cc) and what the portable
// part (env.cc, folder.cc) gives them back. Every wait, retry, check and
// replacement is written once in the portable part, against these; a
// system's file holds only what differs between the systems. Nothing
// outside platform/ uses this.
//
// A primitive that acts on a file takes the `path` its errors name, maps
// the system's error to a run-time error number there (MapErrno,
// MapWinError) and so notes the failure for FailedPath. The looks at a name
// (StatName, IdentifyName, HandleOfName, HandleOfOpen) note nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/env.h"

namespace env::detail {

// ---- given by the portable part ----

// Counts a file operation (test build); true when this one is to fail, with
// errno set to the error to report (see FailNth).
bool Inject();
// Notes that an operation on `path` failed, and whether because the name
// is no regular file (a FIFO, device, socket or folder).
void NoteFailure(const std::string& path, bool not_a_file);
// Whether the folder holding `path` exists (a missing file is 53 there, 76
// without its folder).
bool FolderOfExists(const std::string& path);

// ---- given by each system ----

enum class Kind { Regular, Device, Folder, Link, Other };
enum class Mode { Read, Write, ReadWrite, Append };

struct Info {
  Kind kind = Kind::Other;
  FileIdentity id;
  uint64_t links = 0;   // names the file has (0: removed while open)
  int64_t size = 0;
  double modified = 0;  // its last write, in seconds since 1970
  unsigned mode = 0;    // POSIX permission bits (0 on Windows)
};

inline bool Valid(Handle h) { return h.raw != -1; }

// Opens `path` for `mode`, created as `create` says, never waiting (for a
// FIFO's other end, a terminal's carrier). Create::Truncate only creates:
// emptying is the caller's, once it holds its lock. The handle is open
// whatever the name is, *kind says what: the caller refuses what it does
// not take. (`kind` may be null where the open can only have made a new
// file, Create::MustNotExist: a name that opens a device all the same, as
// Windows' device names do, is then refused.)
// Where the system tells which file it opened at no cost (POSIX: the look
// at the kind), *id is that file's identity; else it is left none.
int OpenHandle(const std::string& path, Mode mode, Create create, Handle* h, Kind* kind,
               FileIdentity* id = nullptr);
// Closes `h`, its lock with it.
int CloseHandle(Handle h, const std::string& path);
// Takes `lock` (Shared or Exclusive) on `h` without waiting: kErrLocked
// while another open holds one in the way. Notes nothing.
int LockHandle(Handle h, Lock lock);
int UnlockHandle(Handle h, const std::string& path);
// One read or write of up to `len` bytes at `offset` (< 0: at the handle's
// own place, moving it); *done is what it moved: 0 at the end of the file,
// or when a write finds no room.
int ReadSome(Handle h, int64_t offset, void* buf, size_t len, size_t* done, const std::string& path);
int WriteSome(Handle h, int64_t offset, const void* buf, size_t len, size_t* done, const std::string& path);
// The file's data on the disk (or the file server).
int SyncHandle(Handle h, const std::string& path);
// What was written to `h`, handed on as a close would hand it (env::Flush).
int FlushHandle(Handle h, const std::string& path);
int SetSize(Handle h, int64_t size, const std::string& path);
int InfoOfHandle(Handle h, Info* info, const std::string& path);
// Gives a new file the permission bits of the one it replaces.
void TakeMode(Handle h, const Info& old);

// What `path` names (links followed unless `follow` is false: then a link
// is Kind::Link): its kind, size, last write and mode, without an open.
// kErrNotFound when there is nothing of that name to be seen.
int StatName(const std::string& path, Info* info, bool follow = true);
// The same with the file's identity and its number of names (which Windows
// tells only through an open, and so sees a device there).
int IdentifyName(const std::string& path, Info* info);
// The file `path` finally names (see FinalTarget) and, as IdentifyName
// gives it, what that is (unless `info` is null). With `handle`, also the
// file's handle and mount as HandleOfName gives them ("" and -1 where the
// file system gives none), from the same look at its name.
int Resolve(const std::string& path, std::string* target, Info* info, std::string* handle = nullptr,
            int* mount = nullptr);
// The file system's own handle for the file `path` names (links followed)
// and the mount it belongs to: a file server's tells a file from a newer
// one given the old one's inode number, and two handles of one mount are
// the same file or two. One look at the name, no more (on a file server
// the look-ups of its path, nothing else). kErrNotFound when nothing is
// there, kErrUnknown where the file system gives no handles (and always
// on Windows); the file's identity is then the way to tell.
int HandleOfName(const std::string& path, std::string* handle, int* mount);
// The same for an open file, from what the system knows of it already.
int HandleOfOpen(Handle h, std::string* handle, int* mount);

int RemoveName(const std::string& path);
// Renames `from` onto `to`, replacing it; errors name `to`.
int RenameOver(const std::string& from, const std::string& to);
// Renames without ever replacing: kErrFileExists when `to` is taken.
int RenameNew(const std::string& from, const std::string& to);
// The names in folder `path`, in the system's order, without "." and "..".
int ListNames(const std::string& path, std::vector<std::string>* names);
// Creates folder `path`; a folder of that name already there is no error.
int CreateFolder(const std::string& path);
// Forgets what CurrentFolderReplaced noted of the current folder: another
// one is current now (ChangeFolder).
void ForgetCurrentFolder();
bool IsSeparator(char c);
// A name as ListNames gives it: the same bytes on POSIX; on Windows UTF-8,
// where a name from the configuration may be in the ANSI code page.
std::string ListedName(const std::string& name);

// Ends this process at once, as a power cut would: nothing flushed, no exit
// handler run (the test build's SALVO_KILL_NTH). POSIX: SIGKILL; Windows,
// which has no signals: exit code 128 + 9, as a shell reports SIGKILL.
[[noreturn]] void KillSelf();

// Local time of day from the system clock.
LocalTime SystemNow();
// The time of day in seconds since 1970.
double WallSeconds();
// A seed that differs from one start to the next and between processes.
unsigned ClockSeed();

#ifdef _WIN32
// Paths in UTF-8 (or the machine's ANSI code page) to Windows' own and back.
std::wstring Wide(const std::string& s);
std::string Narrow(const std::wstring& w);
#endif

}  // namespace env::detail
