// The Windows primitives of the platform room (env_internal.h); env_posix.cc
// gives the same for POSIX, env.cc builds the room on them. A Handle holds
// a Win32 HANDLE (INVALID_HANDLE_VALUE is -1, the interface's no file).
#include <windows.h>

#include <errno.h>
#include <fcntl.h>
#include <io.h>

#include <cstring>

#include "platform/env.h"
#include "platform/env_internal.h"

namespace env {

using detail::Wide;

namespace {

// Standard input, output and error in binary mode, before anything is read
// or written: the programs write their line ends themselves (CR LF to
// callers and in files, LF on the console as on POSIX), and the C runtime
// must add no CR before an LF nor take one away.
const bool binaryStdio = [] {
  _setmode(0, _O_BINARY);
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
  return true;
}();

HANDLE H(Handle h) { return reinterpret_cast<HANDLE>(h.raw); }

// The error of the failing Win32 call just made on `path`.
int LastError(const std::string& path) { return MapWinError(GetLastError(), path); }

// The lock of a file is one byte far beyond any data the programs keep.
// Every opener locks that same byte, so locks keep each other out as on
// POSIX; and since Windows locks are mandatory for the bytes they cover,
// the data itself stays readable and writable through the other handles
// of a process (the index is read and written while its lock is held).
constexpr DWORD kLockOffset = 0x7FFFFFFE;

OVERLAPPED At(int64_t offset) {
  OVERLAPPED ov;
  memset(&ov, 0, sizeof ov);
  ov.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  ov.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return ov;
}

// One call moves at most 1 GB (a DWORD's worth, with room to spare).
DWORD Chunk(size_t len) { return len > 0x40000000 ? 0x40000000 : static_cast<DWORD>(len); }

double Seconds1970(const FILETIME& ft) {
  const uint64_t ticks = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (static_cast<double>(ticks) - 116444736000000000.0) / 1e7;  // from 100 ns since 1601
}

}  // namespace

std::wstring detail::Wide(const std::string& s) {
  // Paths come from the configuration file and the BBS in UTF-8 or in the
  // machine's ANSI code page; anything that is not valid UTF-8 is taken as
  // the latter.
  if (s.empty()) return L"";
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0);
  UINT cp = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  if (n <= 0) {
    cp = CP_ACP;
    flags = 0;
    n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), nullptr, 0);
  }
  std::wstring w(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string detail::Narrow(const std::wstring& w) {
  if (w.empty()) return "";
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// One table for the whole room: Win32 errors by their condition, and the C
// runtime's errno through the Win32 error of the same condition.
int MapWinError(unsigned long err, const std::string& path) {
  if (err != ERROR_SUCCESS && !path.empty()) detail::NoteFailure(path, false);
  switch (err) {
    case ERROR_SUCCESS:
      return kOk;
    case ERROR_FILE_NOT_FOUND:
      return path.empty() || detail::FolderOfExists(path) ? kErrNotFound : kErrPathNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
      return kErrPathNotFound;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED, not in every SDK
    case ERROR_FILE_TOO_LARGE:
      return kErrDiskFull;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_NETWORK_ACCESS_DENIED:
      return kErrAccess;
    case ERROR_SHARING_VIOLATION:  // another program has it open without sharing
    case ERROR_LOCK_VIOLATION:     // the bytes are locked by another handle
    case ERROR_DRIVE_LOCKED:
      return kErrLocked;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
      return kErrBadName;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS:
      return kErrBadFileMode;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kErrFileExists;
    case ERROR_HANDLE_EOF:
      return kErrPastEnd;
    case ERROR_NOT_READY:
      return kErrDiskNotReady;
    case ERROR_CRC:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_IO_DEVICE:
    case ERROR_NETNAME_DELETED:
    case ERROR_UNEXP_NET_ERR:
    case ERROR_DEV_NOT_EXIST:
      return kErrDeviceIO;
    default:
      return kErrUnknown;
  }
}

int MapErrno(int err, const std::string& path) {
  DWORD w;
  switch (err) {
    case 0: w = ERROR_SUCCESS; break;
    case ENOENT: w = ERROR_FILE_NOT_FOUND; break;
    case ENOTDIR: w = ERROR_DIRECTORY; break;
    case ENOSPC:
    case EFBIG: w = ERROR_DISK_FULL; break;
    case EIO: w = ERROR_IO_DEVICE; break;
    case ENAMETOOLONG: w = ERROR_FILENAME_EXCED_RANGE; break;
    case EINVAL: w = ERROR_INVALID_NAME; break;
    case EBADF: w = ERROR_INVALID_HANDLE; break;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: w = ERROR_ACCESS_DENIED; break;
    case EEXIST: w = ERROR_FILE_EXISTS; break;
    case EAGAIN: w = ERROR_LOCK_VIOLATION; break;
    default: w = ERROR_NOT_SUPPORTED; break;
  }
  return MapWinError(w, path);
}

// ---- open files ----

// Opens with every share mode: other nodes, the maintenance utility and the
// sysop's tools may read, write, rename and delete while a door has a file
// open, as on POSIX.
int detail::OpenHandle(const std::string& path, Mode mode, Create create, Handle* h, Kind* kind, FileIdentity*) {
  *h = Handle{};
  DWORD want = 0;
  switch (mode) {
    case Mode::Read: want = GENERIC_READ; break;
    case Mode::Write: want = GENERIC_WRITE; break;
    case Mode::ReadWrite: want = GENERIC_READ | GENERIC_WRITE; break;
    case Mode::Append: want = FILE_APPEND_DATA; break;  // every write goes at the end
  }
  DWORD disposition = OPEN_EXISTING;
  switch (create) {
    case Create::No: break;
    case Create::IfMissing:
    case Create::Truncate: disposition = OPEN_ALWAYS; break;
    case Create::MustNotExist: disposition = CREATE_NEW; break;
  }
  const std::wstring name = Wide(path);
  HANDLE f = CreateFileW(name.c_str(), want, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) {
    int rc = LastError(path);
    DWORD a = GetFileAttributesW(name.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY)) NoteFailure(path, true);
    return rc;
  }
  Kind k;
  switch (GetFileType(f)) {
    case FILE_TYPE_DISK: k = Kind::Regular; break;
    case FILE_TYPE_CHAR: k = Kind::Device; break;  // NUL, CON, COM1 ...
    default: k = Kind::Other; break;               // a pipe
  }
  if (kind) {
    *kind = k;
  } else if (k != Kind::Regular) {
    // A device's name (NUL.TXT too) opens the device whatever is asked.
    ::CloseHandle(f);
    NoteFailure(path, true);
    return kErrAccess;
  }
  h->raw = reinterpret_cast<intptr_t>(f);
  return kOk;
}

// The lock goes at once with the unlock; a closed handle's locks are let
// go only "when the system has the resources".
int detail::CloseHandle(Handle h, const std::string& path) {
  OVERLAPPED ov = At(kLockOffset);
  UnlockFileEx(H(h), 0, 1, 0, &ov);
  if (!::CloseHandle(H(h))) return LastError(path);
  return kOk;
}

int detail::LockHandle(Handle h, Lock lock) {
  OVERLAPPED ov = At(kLockOffset);
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (lock == Lock::Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  if (LockFileEx(H(h), flags, 0, 1, 0, &ov)) return kOk;
  return LastError("");
}

int detail::UnlockHandle(Handle h, const std::string& path) {
  OVERLAPPED ov = At(kLockOffset);
  if (!UnlockFileEx(H(h), 0, 1, 0, &ov)) return LastError(path);
  return kOk;
}

int detail::ReadSome(Handle h, int64_t offset, void* buf, size_t len, size_t* done, const std::string& path) {
  DWORD n = 0;
  OVERLAPPED ov = At(offset);
  *done = 0;
  if (!ReadFile(H(h), buf, Chunk(len), &n, offset >= 0 ? &ov : nullptr)) {
    if (GetLastError() == ERROR_HANDLE_EOF) return kOk;
    return LastError(path);
  }
  *done = n;
  return kOk;
}

int detail::WriteSome(Handle h, int64_t offset, const void* buf, size_t len, size_t* done,
                      const std::string& path) {
  DWORD n = 0;
  OVERLAPPED ov = At(offset);
  *done = 0;
  if (!WriteFile(H(h), buf, Chunk(len), &n, offset >= 0 ? &ov : nullptr)) return LastError(path);
  *done = n;
  return kOk;
}

int detail::SyncHandle(Handle h, const std::string& path) {
  if (!FlushFileBuffers(H(h))) return LastError(path);
  return kOk;
}

// Nothing to hand on: a write goes into the system's own cache, the same
// for every handle of the file (FlushFileBuffers would wait for the disk).
int detail::FlushHandle(Handle, const std::string&) { return kOk; }

int detail::SetSize(Handle h, int64_t size, const std::string& path) {
  LARGE_INTEGER li;
  li.QuadPart = size;
  if (!SetFilePointerEx(H(h), li, nullptr, FILE_BEGIN) || !SetEndOfFile(H(h))) return LastError(path);
  return kOk;
}

namespace {
detail::Info InfoOf(const BY_HANDLE_FILE_INFORMATION& bi) {
  detail::Info i;
  i.kind = (bi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? detail::Kind::Folder : detail::Kind::Regular;
  i.id = FileIdentity{bi.dwVolumeSerialNumber, (static_cast<uint64_t>(bi.nFileIndexHigh) << 32) | bi.nFileIndexLow};
  i.links = bi.nNumberOfLinks;
  i.size = static_cast<int64_t>((static_cast<uint64_t>(bi.nFileSizeHigh) << 32) | bi.nFileSizeLow);
  i.modified = Seconds1970(bi.ftLastWriteTime);
  return i;
}
}  // namespace

int detail::InfoOfHandle(Handle h, Info* info, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION bi;
  if (!GetFileInformationByHandle(H(h), &bi)) return LastError(path);
  *info = InfoOf(bi);
  return kOk;
}

// A new file takes the access list of its folder, as the old one did.
void detail::TakeMode(Handle, const Info&) {}

// ---- names ----

int detail::StatName(const std::string& path, Info* info, bool follow) {
  WIN32_FILE_ATTRIBUTE_DATA a;
  if (path.empty() || !GetFileAttributesExW(Wide(path).c_str(), GetFileExInfoStandard, &a)) return kErrNotFound;
  *info = Info{};
  if (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) info->kind = Kind::Folder;
  else if (!follow && (a.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) info->kind = Kind::Link;
  else info->kind = Kind::Regular;
  info->size = static_cast<int64_t>((static_cast<uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow);
  info->modified = Seconds1970(a.ftLastWriteTime);
  return kOk;
}

// The open asks for no access at all, so no other program's share mode
// stands in its way; a folder is opened too.
int detail::IdentifyName(const std::string& path, Info* info) {
  HANDLE h = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return kErrNotFound;
  *info = Info{};
  BY_HANDLE_FILE_INFORMATION bi;
  if (GetFileType(h) == FILE_TYPE_CHAR) info->kind = Kind::Device;  // NUL, CON ...: no file information
  else if (GetFileInformationByHandle(h, &bi)) *info = InfoOf(bi);
  ::CloseHandle(h);
  return kOk;
}

// The volume and file index are the file's own already.
int detail::HandleOfName(const std::string&, std::string* handle, int* mount) {
  handle->clear();
  *mount = -1;
  return kErrUnknown;
}

int detail::HandleOfOpen(Handle, std::string* handle, int* mount) {
  handle->clear();
  *mount = -1;
  return kErrUnknown;
}

namespace {
// A name of its own for a file on its way out, beside `path`.
std::wstring AsideName(const std::wstring& path) {
  static unsigned n = 0;
  return path + L".~" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++n);
}
}  // namespace

// A file that is still open somewhere (the maintenance holds the games it
// removes) is only marked for deletion on Windows, and keeps its name until
// the last handle goes: the next game renamed to that number would find it
// taken. So the file first moves out of its name, as POSIX unlinks it.
int detail::RemoveName(const std::string& path) {
  std::wstring name = Wide(path);
  std::wstring gone = AsideName(name);
  if (!MoveFileExW(name.c_str(), gone.c_str(), 0)) {
    // A file that cannot move (a read-only folder, another drive's rules)
    // is still deleted in place when the system lets it.
    if (DeleteFileW(name.c_str())) return kOk;
    return LastError(path);
  }
  if (DeleteFileW(gone.c_str())) return kOk;
  int rc = LastError(path);
  MoveFileExW(gone.c_str(), name.c_str(), 0);  // put back what could not go
  return rc;
}

// Windows refuses to replace a file that is open anywhere, even with every
// share mode (the maintenance holds the old index to the end): such a file
// first moves aside, the new one takes its name, and the old one goes when
// its last handle does. A reader that holds the old file without sharing
// even that (a BBS showing the bulletin) keeps it in place for a moment:
// tried again for up to two seconds.
int detail::RenameOver(const std::string& from, const std::string& to) {
  const std::wstring wfrom = Wide(from), wto = Wide(to);
  const double until = MonotonicSeconds() + 2;
  for (;;) {
    if (MoveFileExW(wfrom.c_str(), wto.c_str(), MOVEFILE_REPLACE_EXISTING)) return kOk;
    DWORD err = GetLastError();
    if (err == ERROR_ACCESS_DENIED) {
      const std::wstring aside = AsideName(wto);
      if (MoveFileExW(wto.c_str(), aside.c_str(), 0)) {
        if (MoveFileExW(wfrom.c_str(), wto.c_str(), 0)) {
          DeleteFileW(aside.c_str());
          return kOk;
        }
        err = GetLastError();
        MoveFileExW(aside.c_str(), wto.c_str(), 0);  // the old file back in place
      }
    }
    if ((err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) || MonotonicSeconds() >= until)
      return MapWinError(err, to);
    SleepSeconds(0.02);
  }
}

int detail::RenameNew(const std::string& from, const std::string& to) {
  // Without MOVEFILE_REPLACE_EXISTING a taken name fails the move.
  if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), 0)) return kOk;
  DWORD err = GetLastError();
  return MapWinError(err, err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS ? to : from);
}

bool detail::IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string detail::ListedName(const std::string& name) { return Narrow(Wide(name)); }

// Windows follows a link itself when the file is opened, and a replacement
// written beside a link replaces the link: the path is taken as it is.
int detail::Resolve(const std::string& path, std::string* target, Info* info, std::string* handle, int* mount) {
  *target = path;
  if (handle) {
    handle->clear();
    *mount = -1;
  }
  return info ? IdentifyName(path, info) : kOk;
}

// Windows folders carry access lists that no attribute shows: the one sure
// answer is to create a file there.
bool FolderWritable(const std::string& path) {
  std::string probe = path + "\\SALVO~" + std::to_string(GetCurrentProcessId()) + ".TMP";
  HANDLE h = CreateFileW(Wide(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(h);
  return true;
}

// ---- a crash (test build) ----

void detail::KillSelf() {
  TerminateProcess(GetCurrentProcess(), 128 + 9);
  ExitProcess(128 + 9);  // (TerminateProcess on itself does not return)
}

// ---- clock ----

LocalTime detail::SystemNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return LocalTime{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

double detail::WallSeconds() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return Seconds1970(ft);
}

unsigned detail::ClockSeed() {
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return static_cast<unsigned>(ft.dwLowDateTime) ^ static_cast<unsigned>(c.QuadPart) ^
         static_cast<unsigned>(GetCurrentProcessId()) << 16;
}

double MonotonicSeconds() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(freq.QuadPart);
}

void SleepSeconds(double seconds) {
  if (seconds <= 0) return;
  Sleep(static_cast<DWORD>(seconds * 1000.0 + 0.5));
}

}  // namespace env
