// Test support on Windows: temporary folders and child processes, with
// the same behaviour as harness_posix.cc. Standard input is fed by a
// thread of its own so that a child that writes before it reads never
// blocks the test; output is collected by polling the pipes.
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "tests/support/harness.h"

namespace th {

namespace {

double Mono() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

HANDLE H(int v) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(v)); }
int V(HANDLE h) { return static_cast<int>(reinterpret_cast<intptr_t>(h)); }

std::wstring Wide(const std::string& s) {
  std::wstring w(s.size() + 1, L'\0');
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), static_cast<int>(w.size()));
  w.resize(static_cast<size_t>(n > 0 ? n : 0));
  return w;
}

// "a b" -> "\"a b\"", by the rules the C runtime parses a command line with.
std::wstring Quote(const std::string& arg) {
  std::wstring a = Wide(arg), out = L"\"";
  size_t slashes = 0;
  for (wchar_t c : a) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out.push_back(c);
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

// The test's environment with `extra` laid over it, as a Windows block.
std::wstring EnvBlock(const Env& extra) {
  std::map<std::wstring, std::wstring> all;
  wchar_t* block = GetEnvironmentStringsW();
  for (wchar_t* e = block; *e; e += wcslen(e) + 1) {
    std::wstring kv = e;
    size_t eq = kv.find(L'=', 1);
    if (eq != std::wstring::npos) all[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  FreeEnvironmentStringsW(block);
  for (auto& [k, v] : extra) all[Wide(k)] = Wide(v);
  std::wstring out;
  for (auto& [k, v] : all) out += k + L"=" + v + L'\0';
  return out + L'\0';
}

struct Spawned {
  HANDLE process = nullptr;
  DWORD pid = 0;
  HANDLE in = nullptr, out = nullptr, err = nullptr;  // our ends
};

bool Spawn(const std::vector<std::string>& argv, const std::string& dir, const Env& env, bool want_err,
           Spawned* s) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE in_r, in_w, out_r, out_w, err_r = nullptr, err_w = nullptr;
  CreatePipe(&in_r, &in_w, &sa, 0);
  CreatePipe(&out_r, &out_w, &sa, 1 << 16);
  if (want_err) CreatePipe(&err_r, &err_w, &sa, 1 << 16);
  // Our ends stay ours: children started side by side never hold them.
  SetHandleInformation(in_w, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(out_r, HANDLE_FLAG_INHERIT, 0);
  if (want_err) SetHandleInformation(err_r, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = want_err ? nullptr
                        : CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                      OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = in_r;
  si.hStdOutput = out_w;
  si.hStdError = want_err ? err_w : nul;
  std::wstring cmd;
  for (const std::string& a : argv) cmd += (cmd.empty() ? L"" : L" ") + Quote(a);
  std::wstring envs = EnvBlock(env), wdir = Wide(dir);
  PROCESS_INFORMATION pi{};
  // Wine on a loaded machine now and then fails a start that the next
  // attempt makes.
  BOOL ok = FALSE;
  for (int attempt = 0; attempt < 3 && !ok; ++attempt) {
    if (attempt > 0) Sleep(200);
    ok = CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, envs.data(),
                        dir.empty() ? nullptr : wdir.c_str(), &si, &pi);
  }
  CloseHandle(in_r);
  CloseHandle(out_w);
  if (want_err) CloseHandle(err_w);
  if (nul) CloseHandle(nul);
  if (!ok) {
    CloseHandle(in_w);
    CloseHandle(out_r);
    if (want_err) CloseHandle(err_r);
    return false;
  }
  CloseHandle(pi.hThread);
  *s = Spawned{pi.hProcess, pi.dwProcessId, in_w, out_r, err_r};
  return true;
}

// Takes what a pipe holds now into *to; false once it is closed.
bool Drain(HANDLE h, std::string* to) {
  for (;;) {
    DWORD avail = 0;
    if (!PeekNamedPipe(h, nullptr, 0, nullptr, &avail, nullptr)) return false;
    if (avail == 0) return true;
    char buf[65536];
    DWORD n = 0;
    if (!::ReadFile(h, buf, avail < sizeof buf ? avail : sizeof buf, &n, nullptr)) return false;
    to->append(buf, n);
  }
}

struct Feed {
  HANDLE pipe;
  std::string bytes;
};

DWORD WINAPI FeedInput(void* arg) {
  Feed* f = static_cast<Feed*>(arg);
  size_t done = 0;
  while (done < f->bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(f->pipe, f->bytes.data() + done, static_cast<DWORD>(f->bytes.size() - done), &n, nullptr)) break;
    done += n;
  }
  CloseHandle(f->pipe);
  return 0;
}

int ExitStatus(HANDLE process) {
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return static_cast<int>(code);
}

}  // namespace

TempDir::TempDir() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::filesystem::path root(base);
  for (unsigned n = GetTickCount() ^ (GetCurrentProcessId() << 12);; ++n) {
    std::filesystem::path p = root / ("salvo-test-" + std::to_string(n));
    if (CreateDirectoryW(p.c_str(), nullptr)) {
      path_ = p.string();
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

Result Run(const std::vector<std::string>& argv, const std::string& dir, const std::string& input,
           const Env& env, double timeout_secs) {
  Result r;
  Spawned s;
  if (!Spawn(argv, dir, env, true, &s)) {
    r.status = 127;
    return r;
  }
  Feed feed{s.in, input};
  HANDLE writer = CreateThread(nullptr, 0, FeedInput, &feed, 0, nullptr);
  double deadline = Mono() + timeout_secs;
  bool out_open = true, err_open = true;
  for (;;) {
    out_open = out_open && Drain(s.out, &r.out);
    err_open = err_open && Drain(s.err, &r.err);
    if (WaitForSingleObject(s.process, 5) == WAIT_OBJECT_0) break;
    if (Mono() > deadline) {
      TerminateProcess(s.process, 128 + 9);
      WaitForSingleObject(s.process, INFINITE);
      break;
    }
  }
  // What the child wrote just before it ended.
  Drain(s.out, &r.out);
  Drain(s.err, &r.err);
  r.status = ExitStatus(s.process);
  // The writer ends once the pipe has no reader.
  WaitForSingleObject(writer, 5000);
  CloseHandle(writer);
  CloseHandle(s.out);
  CloseHandle(s.err);
  CloseHandle(s.process);
  return r;
}

Child::Child(const std::vector<std::string>& argv, const std::string& dir, const Env& env) {
  Spawned s;
  if (!Spawn(argv, dir, env, false, &s)) return;
  pid_ = static_cast<pid_t>(s.pid);
  process_ = s.process;
  in_ = V(s.in);
  out_fd_ = V(s.out);
}

Child::~Child() {
  if (process_ && status_ < 0) {
    TerminateProcess(static_cast<HANDLE>(process_), 128 + 9);
    WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
  }
  if (in_ >= 0) CloseHandle(H(in_));
  if (out_fd_ >= 0) CloseHandle(H(out_fd_));
  if (process_) CloseHandle(static_cast<HANDLE>(process_));
}

void Child::Write(const std::string& bytes) {
  if (in_ < 0) return;
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD n = 0;
    if (!::WriteFile(H(in_), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) break;
    done += n;
  }
}

void Child::CloseInput() {
  if (in_ >= 0) CloseHandle(H(in_));
  in_ = -1;
}

void Child::Pump(double timeout_secs) {
  if (out_fd_ < 0) return;
  double deadline = Mono() + timeout_secs;
  size_t had = out_.size();
  do {
    if (!Drain(H(out_fd_), &out_)) {
      CloseHandle(H(out_fd_));
      out_fd_ = -1;
      return;
    }
    if (out_.size() > had) return;
    Sleep(5);
  } while (Mono() < deadline);
}

int Child::Wait(double timeout_secs) {
  if (status_ >= 0) return status_;
  if (!process_) return status_ = 127;
  HANDLE p = static_cast<HANDLE>(process_);
  double deadline = Mono() + timeout_secs;
  while (WaitForSingleObject(p, 0) != WAIT_OBJECT_0) {
    if (Mono() > deadline) TerminateProcess(p, 128 + 9);
    Pump(0.05);
  }
  status_ = ExitStatus(p);
  while (out_fd_ >= 0) Pump(0.05);
  return status_;
}

// Windows has no signals to send: any of them ends the child at once, with
// the status a POSIX child killed by it would have.
void Child::Kill(int sig) {
  if (process_) TerminateProcess(static_cast<HANDLE>(process_), static_cast<UINT>(128 + sig));
}

}  // namespace th
