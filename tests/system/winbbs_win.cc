// winbbs: plays a Windows BBS for one caller, as the Windows system tests
// need it.
//
//   winbbs SALVO.EXE DATA NODE NAME
//
// Listens on 127.0.0.1 (a port of the system's choice, printed as
// "port N" on standard output), accepts the caller's telnet connection,
// makes the socket inheritable, writes NODE\DOOR32.SYS (comm type 2, the
// socket's handle on line 2) and starts the door in DATA with that drop
// file, as Mystic, Synchronet, EleBBS and WWIV do. Once the door has ended
// the BBS still has the caller: it says "Back at the BBS" on the line, then
// hangs up. Prints "door N" with the door's exit status and ends with it.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Wide(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  w.resize(static_cast<size_t>(n - 1));
  return w;
}

int Fail(const char* what) {
  fprintf(stdout, "winbbs: %s failed (%d, %lu)\n", what, WSAGetLastError(), GetLastError());
  fflush(stdout);
  return 100;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: winbbs SALVO.EXE DATA NODE NAME\n");
    return 2;
  }
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return Fail("WSAStartup");
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) return Fail("socket");
  // The listener is the BBS's alone.
  SetHandleInformation(reinterpret_cast<HANDLE>(listener), HANDLE_FLAG_INHERIT, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  if (bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return Fail("bind");
  if (listen(listener, 1) != 0) return Fail("listen");
  int len = sizeof addr;
  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  fprintf(stdout, "port %d\n", ntohs(addr.sin_port));
  fflush(stdout);

  SOCKET caller = accept(listener, nullptr, nullptr);
  if (caller == INVALID_SOCKET) return Fail("accept");
  closesocket(listener);
  if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
    return Fail("SetHandleInformation");

  std::string data = argv[2], node = argv[3], name = argv[4];
  std::string drop = data + "\\" + node + "\\DOOR32.SYS";
  CreateDirectoryW(Wide((data + "\\" + node).c_str()).c_str(), nullptr);
  FILE* f = _wfopen(Wide(drop.c_str()).c_str(), L"wb");
  if (!f) return Fail("writing DOOR32.SYS");
  fprintf(f, "2\r\n%llu\r\n38400\r\nWinBBS 1.0\r\n7\r\n%s\r\n%s\r\n20\r\n60\r\n1\r\n%s\r\n",
          static_cast<unsigned long long>(caller), name.c_str(), name.c_str(), node.c_str());
  fclose(f);

  std::wstring cmd = L"\"" + Wide(argv[1]) + L"\" \"" + Wide((node + "\\DOOR32.SYS").c_str()) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, TRUE, 0, nullptr, Wide(data.c_str()).c_str(), &si,
                      &pi))
    return Fail("CreateProcess");
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);

  static const char kBack[] = "\r\nBack at the BBS\r\n";
  send(caller, kBack, sizeof kBack - 1, 0);
  shutdown(caller, SD_BOTH);
  closesocket(caller);
  fprintf(stdout, "door %lu\n", code);
  fflush(stdout);
  return static_cast<int>(code);
}
