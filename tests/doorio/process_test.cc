// The door I/O layer in a real process: the test driver door on standard
// input/output, on a telnet socket and on a terminal.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "doorio/screen.h"
#include "tests/support/caller_line.h"
#include "tests/support/harness.h"

using namespace std::string_literals;

namespace {

const std::string kDriver = DOORIO_DRIVER;

th::Result RunDriver(const th::TempDir& dir, const std::string& input,
                     const std::vector<std::string>& args = {"DOOR32.SYS"}, const th::Env& env = {}) {
  std::vector<std::string> argv{kDriver};
  argv.insert(argv.end(), args.begin(), args.end());
  return th::Run(argv, dir.path(), input, env, 30);
}

// The driver's screens after its greeting, for the keys of Keys().
std::string Transcript(const std::string& greeting) {
  return greeting + "\r\n" +
         "Command? hellp\b \bo wo\r\n"
         "Got [HELLO WO]\r\n"
         "Message? Keep Case\r\n"
         "Got [Keep Case]\r\n"
         "More (Y/n)? \r            \r"
         "More [N]\r\n"
         "[Hit a key]\r           \r"
         "Bye\r\n";
}
const std::string kKeys = "hellp\x7fo\x1b[A wo\r\nKeep Case\rnx";

TEST(DoorProcess, StdioTranscript) {
  th::TempDir dir;
  th::Config cfg;
  cfg.bbs = std::string(60, 'B');  // start-up cuts it, not the door kit
  th::WriteConfig(dir.path(), cfg);
  th::WriteDoor32(dir / "DOOR32.SYS", "  Ace Pilot", 45, false, 0, 0, "Real Name");
  th::Result r = RunDriver(dir, kKeys);
  EXPECT_EQ(r.status, kExitNormal) << r.err;
  EXPECT_EQ(r.out, Transcript("Hello   Ace Pilot (Ace), 45 min, local 0, colour 0, BBS " +
                              std::string(60, 'B') + ", sysop Sam Sysop"));
  EXPECT_EQ(r.err, "");
}

TEST(DoorProcess, AnsiTranscript) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), th::Config{});
  th::WriteDoor32(dir / "DOOR32.SYS", "Ace", 45, true);
  th::Result r = RunDriver(dir, "a\rb\rnx");
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_EQ(r.out,
            "\x1b[0;1;37mHello Ace (Ace), 45 min, local 0, colour 1, BBS The Harbour BBS, sysop Sam Sysop\r\n"
            "Command? a\r\nGot [A]\r\nMessage? b\r\nGot [b]\r\n"
            "More (Y/n)? \r\x1b[KMore [N]\r\n[Hit a key]\r\x1b[KBye\r\n");
}

TEST(DoorProcess, LocalSessionIsTheSysop) {
  th::TempDir dir;
  th::Config cfg;
  cfg.dropfile = "-L";
  th::WriteConfig(dir.path(), cfg);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"-L"}}) {
    th::Result r = RunDriver(dir, "", args);
    EXPECT_EQ(r.status, kExitLostCarrier);
    EXPECT_EQ(th::StripAnsi(th::Lines(r.out).at(0)),
              "Hello Sam Sysop (Sam), 60 min, local 1, colour 1, BBS The Harbour BBS, sysop Sam Sysop");
  }
}

TEST(DoorProcess, TheArgumentOrLine1NamesTheDropFile) {
  th::TempDir dir;
  th::Config cfg;
  cfg.dropfile = dir / "node1/DOOR.SYS";
  th::WriteConfig(dir.path(), cfg);
  mkdir((dir / "node1").c_str(), 0755);
  mkdir((dir / "node2").c_str(), 0755);
  std::string doorsys;
  for (int i = 1; i <= 31; ++i) doorsys += (i == 10 ? "Line One" : i == 19 ? "30" : i == 20 ? "NG" : "1") + "\r\n"s;
  th::WriteFile(dir / "node1/DOOR.SYS", doorsys);
  th::WriteDoor32(dir / "node2/door32.sys", "Node Two");
  th::Result one = RunDriver(dir, "", {});
  th::Result two = RunDriver(dir, "", {"node2/DOOR32.SYS"});
  EXPECT_EQ(th::Lines(one.out).at(0).substr(0, 29), "Hello Line One (Line), 30 min");
  EXPECT_EQ(th::Lines(two.out).at(0).substr(0, 29), "Hello Node Two (Node), 60 min");
}

TEST(DoorProcess, StartupFailuresSayWhatAndEnd) {
  struct Case {
    const char* what;
    std::string charset;
    bool config, drop;
    std::string err;  // expected on standard error (after "salvo: ")
  };
  const Case cases[] = {
      {"no drop file", "ASCII", true, false, "cannot read drop file DOOR32.SYS: no such file"},
      {"no configuration", "ASCII", false, true, "cannot open the configuration file SALVO.CFG in "},
      {"bad character set", "latin1", true, true,
       "SALVO.CFG line 5 is \"latin1\": the character set must be CP437, UTF8, ASCII or AUTO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th::TempDir dir;
    th::Config cfg;
    cfg.charset = c.charset;
    if (c.config) th::WriteConfig(dir.path(), cfg);
    if (c.drop) th::WriteDoor32(dir / "DOOR32.SYS", "Ace");
    th::Result r = RunDriver(dir, "x\r");
    EXPECT_EQ(r.status, kExitStartup);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("salvo: " + c.err, 0), 0u) << r.err;
    EXPECT_EQ(th::Lines(r.err).size(), 1u);
    if (!c.config) {
      EXPECT_NE(r.err.find(dir.path()), std::string::npos);
    }
  }
}

// The data folder replaced on the file server under the door (ESTALE at
// the configuration's open): the one line says what that means.
TEST(DoorProcess, DataFolderReplacedOnTheFileServer) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), th::Config{});
  th::WriteDoor32(dir / "DOOR32.SYS", "Ace");
  th::Result r = RunDriver(dir, "x\r", {"DOOR32.SYS"},
                           {{"SALVO_FAIL_NTH", "1"}, {"SALVO_FAIL_ERRNO", std::to_string(ESTALE)}});
  EXPECT_EQ(r.status, kExitStartup);
  EXPECT_EQ(r.err, "salvo: cannot open the configuration file SALVO.CFG in " + dir.path() +
                       ": stale file handle (error 77) - the data folder was replaced on the file server - "
                       "remount it on this machine\n");
}

// The library's own five lines missing is a sysop's set-up fault, told in
// one line; lines 6 to 8 are the program's and go to its error handler.
TEST(DoorProcess, ShortConfigurationIsToldInOneLine) {
  th::TempDir dir;
  th::WriteFile(dir / "SALVO.CFG", "DOOR32.SYS\r\nThe BBS\r\nSam\r\n");
  th::WriteDoor32(dir / "DOOR32.SYS", "Ace");
  th::Result r = RunDriver(dir, "");
  EXPECT_EQ(r.status, kExitStartup);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("SALVO.CFG in "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" has only 3 of its eight lines"), std::string::npos) << r.err;
}

// A door that is waiting for a key, for the tests that end it from outside.
class Waiting : public ::testing::Test {
 protected:
  void Start(int minutes, const th::Env& env = {}) {
    th::WriteConfig(dir.path(), th::Config{});
    th::WriteDoor32(dir / "DOOR32.SYS", "Ace", minutes);
    child = std::make_unique<th::Child>(std::vector<std::string>{kDriver, "DOOR32.SYS"}, dir.path(), env);
    ASSERT_TRUE(child->WaitFor("Command? "));
  }
  th::TempDir dir;
  std::unique_ptr<th::Child> child;
};

TEST_F(Waiting, CallerWhoDropsMidLine) {
  Start(60);
  child->Write("hel");
  ASSERT_TRUE(child->WaitFor("Command? hel"));
  child->CloseInput();
  EXPECT_EQ(child->Wait(), kExitLostCarrier);
  EXPECT_EQ(child->output().substr(child->output().find("Command?")), "Command? hel");
}

TEST_F(Waiting, HangUpSignals) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig);
    Start(60);
    child->Write("ab");
    ASSERT_TRUE(child->WaitFor("Command? ab"));
    child->Kill(sig);
    EXPECT_EQ(child->Wait(), kExitLostCarrier);
    EXPECT_EQ(child->output().substr(child->output().find("Command?")), "Command? ab");
  }
}

TEST_F(Waiting, InactivityWarnsThenEnds) {
  Start(60, {{"SALVO_TEST_IDLE_WARN", "0.5"}, {"SALVO_TEST_IDLE_END", "1.0"}});
  child->Write("ab");
  EXPECT_EQ(child->Wait(), kExitInactive);
  const std::string& out = child->output();
  EXPECT_EQ(out.substr(out.find("Command?")),
            "Command? ab\r\n"
            "Are you still there?  The door ends in one minute without a key.\r\n"
            "Command? ab\r\n"
            "No key for five minutes: returning you to the BBS . . .\r\n");
}

TEST_F(Waiting, TimeUsedUp) {
  Start(0);
  EXPECT_EQ(child->Wait(), kExitTimeUp);
  const std::string& out = child->output();
  EXPECT_EQ(out.substr(out.find("Command?")),
            "Command? \r\nSorry, your time is up.  Returning you to the BBS . . .\r\n");
}

// ---- Telnet socket ---------------------------------------------------------

// Reads from `fd` until `text` has come (or 20 s have passed).
bool ReadUntil(int fd, std::string* got, const std::string& text) {
  for (int i = 0; i < 200 && got->find(text) == std::string::npos; ++i) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got->append(buf, static_cast<size_t>(n));
  }
  return got->find(text) != std::string::npos;
}

class Socket : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    th::Config cfg;
    cfg.charset = "CP437";
    th::WriteConfig(dir.path(), cfg);
    th::WriteDoor32(dir / "DOOR32.SYS", "Ace\xff", 45, false, 2, sv[1]);
    child = std::make_unique<th::Child>(std::vector<std::string>{kDriver, "DOOR32.SYS"}, dir.path());
    close(sv[1]);  // the door holds the other end now
  }
  void TearDown() override { close(sv[0]); }
  void Send(const std::string& s) { ASSERT_EQ(write(sv[0], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  th::TempDir dir;
  int sv[2] = {-1, -1};
  std::unique_ptr<th::Child> child;
};

// The BBS has negotiated with the caller before the door starts: the door
// sends no telnet command, no NUL after a CR, and no 255 (its name's 255 goes
// out as a blank), so neither a telnet client nor a BBS's pass-through socket
// shows a stray byte. What comes in may still hold telnet commands.
TEST_F(Socket, TelnetTranscript) {
  std::string got;
  ASSERT_TRUE(ReadUntil(sv[0], &got, "Command? "));
  // A client answers a negotiation, types with CR NUL and CR LF.
  Send("\xff\xfd\x01\xff\xfd\x03hi\xff\xfa\x18\x00xterm\xff\xf0!\r\0"s);
  ASSERT_TRUE(ReadUntil(sv[0], &got, "Message? "));
  Send("Ok\r\nn");
  ASSERT_TRUE(ReadUntil(sv[0], &got, "[Hit a key]"));
  Send("\r\n");
  EXPECT_EQ(child->Wait(), kExitNormal);
  ReadUntil(sv[0], &got, "Bye\r\n");
  EXPECT_EQ(got,
            "Hello Ace  (Ace ), 45 min, local 0, colour 0, BBS The Harbour BBS, sysop Sam Sysop\r\n"
            "Command? hi!\r\nGot [HI!]\r\nMessage? Ok\r\nGot [Ok]\r\n"
            "More (Y/n)? \r            \rMore [N]\r\n"
            "[Hit a key]\r           \rBye\r\n"s);
  EXPECT_EQ(child->output(), "");  // nothing on standard output
}

TEST_F(Socket, CallerWhoDrops) {
  std::string got;
  ASSERT_TRUE(ReadUntil(sv[0], &got, "Command? "));
  Send("hel");
  ASSERT_TRUE(ReadUntil(sv[0], &got, "Command? hel"));
  shutdown(sv[0], SHUT_RDWR);
  EXPECT_EQ(child->Wait(), kExitLostCarrier);
}

// What stdio doors are given: Synchronet writes comm type 0 with handle -1,
// ENiGMA½ comm type 2 with handle -1; any handle that is no open socket.
TEST(DoorProcess, Door32HandleThatIsNoSocketFallsBackToStdio) {
  const struct {
    int comm_type, handle;
  } cases[] = {{2, 250}, {2, -1}, {0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.comm_type) + " " + std::to_string(c.handle));
    th::TempDir dir;
    th::WriteConfig(dir.path(), th::Config{});
    th::WriteDoor32(dir / "DOOR32.SYS", "Ace", 45, false, c.comm_type, c.handle);
    th::Result r = RunDriver(dir, "a\rb\rnx");
    EXPECT_EQ(r.status, kExitNormal);
    EXPECT_NE(r.out.find("Got [A]\r\n"), std::string::npos);
  }
}

// ---- Terminal ----------------------------------------------------------------

// The driver on a pseudo-terminal: raw while it runs, restored at its end.
TEST(DoorProcess, TerminalIsRawAndRestored) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), th::Config{});
  th::WriteDoor32(dir / "DOOR32.SYS", "Ace");
  for (bool byKeys : {true, false}) {
    SCOPED_TRACE(byKeys ? "normal end" : "SIGTERM");
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios before;
    ASSERT_EQ(tcgetattr(slave, &before), 0);
    pid_t pid = fork();
    if (pid == 0) {
      dup2(slave, 0);
      dup2(slave, 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(master);
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      execl(kDriver.c_str(), kDriver.c_str(), "DOOR32.SYS", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::string got;
    ASSERT_TRUE(ReadUntil(master, &got, "Command? "));
    EXPECT_NE(got.find("sysop Sam Sysop\r\nCommand? "), std::string::npos);  // no CR added
    struct termios during;
    ASSERT_EQ(tcgetattr(slave, &during), 0);
    // Writes that cannot wait on a caller who does not read.
    EXPECT_NE(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(during.c_lflag & (ECHO | ICANON | ISIG), 0u);
    EXPECT_EQ(during.c_iflag & ICRNL, 0u);
    EXPECT_EQ(during.c_oflag & OPOST, 0u);
    if (byKeys) {
      std::string keys = "a\rb\rnx";
      ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
      ASSERT_TRUE(ReadUntil(master, &got, "Bye\r\n"));
    } else {
      kill(pid, SIGTERM);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), byKeys ? kExitNormal : kExitLostCarrier);
    struct termios after;
    ASSERT_EQ(tcgetattr(slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
    close(master);
    close(slave);
  }
}

// ---- AUTO: the character set each caller's terminal shows --------------------

// What the caller's terminal does after the door's request for where its
// cursor is: after `wait` seconds it sends `bytes`, step by step.
struct Step {
  double wait;
  std::string bytes;
};

struct Terminal {
  const char* what;
  bool ansi;
  std::vector<Step> atRequest;  // once the request has come
  std::string typedAhead;       // of that, the keys (the rest is its answer)
  std::vector<Step> atMore;     // at the driver's "More (Y/n)? ", before its N
  std::string bbs;              // the BBS name as the greeting must show it
  bool answers = true;          // in time: the door may wait as long as it takes
};

const std::string kUtf8Name = "Caf\xc3\xa9", kCp437Name = "Caf\x82";

const Terminal kTerminals[] = {
    {"a UTF-8 terminal", true, {{0, "\x1b[3;2R"}}, "", {}, kUtf8Name},
    {"a CP437 terminal", true, {{0, "\x1b[3;3R"}}, "", {}, kCp437Name},
    {"an answer in pieces among keys typed ahead", true, {{0, "a\x1b["}, {0.1, "3;"}, {0.1, "2Rb"}}, "ab", {},
     kUtf8Name},
    {"a garbled answer", true, {{0, "\x1b[3;R"}}, "", {}, kCp437Name},
    {"an answer garbled with letters", true, {{0, "\x1b[xyzR"}}, "", {}, kCp437Name},
    {"no answer", true, {}, "", {}, kCp437Name, false},
    // Long after the door has stopped waiting, while it waits for one key.
    {"a late answer in pieces", true, {}, "", {{0, "\x1b[3"}, {0.2, ";2R"}}, kCp437Name, false},
    {"a late answer garbled in pieces", true, {}, "", {{0, "\x1b[xy"}, {0.2, "zR"}}, kCp437Name, false},
    {"no ANSI: ASCII and no question", false, {}, "", {}, "Cafe"},
};

class Auto : public ::testing::TestWithParam<cl::Via> {};

// The driver with AUTO against each kind of terminal, on each kind of line:
// the greeting in the character set found, the keys typed meanwhile kept,
// and the answer, whenever it comes, never taken for a key.
TEST_P(Auto, EachTerminalGetsItsCharacterSetAndKeepsItsKeys) {
  for (const Terminal& t : kTerminals) {
    SCOPED_TRACE(t.what);
    th::TempDir dir;
    th::Config cfg;
    cfg.charset = "AUTO";
    cfg.bbs = kCp437Name;
    th::WriteConfig(dir.path(), cfg);
    th::Env env;
    if (t.answers) env["SALVO_TEST_ANSWER_WAIT"] = "30";
    cl::CallerLine line(GetParam(), {kDriver, "DOOR32.SYS"}, dir.path(), "Ace", t.ansi, env);
    const std::string request = "\x1b[6n";
    if (t.ansi) {
      ASSERT_TRUE(line.ReadUntil(request)) << line.got();
    }
    for (const Step& s : t.atRequest) {
      cl::Pause(s.wait);
      line.Send(s.bytes);
    }
    ASSERT_TRUE(line.ReadUntil("Command? ")) << line.got();
    line.Send("c\r");
    ASSERT_TRUE(line.ReadUntil("Message? ")) << line.got();
    line.Send("Ok\r");
    ASSERT_TRUE(line.ReadUntil("More (Y/n)? ")) << line.got();
    for (const Step& s : t.atMore) {
      cl::Pause(s.wait);
      line.Send(s.bytes);
    }
    line.Send("n");
    ASSERT_TRUE(line.ReadUntil("[Hit a key]")) << line.got();
    line.Send("x");
    EXPECT_EQ(line.Wait(), kExitNormal) << th::ReadFile(dir / "door.stderr");

    std::string typed = t.typedAhead + "c", upper = typed;
    DoorUpperCase(upper);
    const std::string erase = t.ansi ? "\r\x1b[K" : "\r";
    const std::string want =
        (t.ansi ? "\r\xc3\xa9" + request + "\r\x1b[K\x1b[0;1;37m" : "") + "Hello Ace (Ace), 60 min, local 0, colour " +
        (t.ansi ? "1" : "0") + ", BBS " + t.bbs + ", sysop Sam Sysop\r\n" + "Command? " + typed + "\r\nGot [" + upper +
        "]\r\nMessage? Ok\r\nGot [Ok]\r\nMore (Y/n)? " + erase + (t.ansi ? "" : std::string(12, ' ') + "\r") +
        "More [N]\r\n[Hit a key]" + erase + (t.ansi ? "" : std::string(11, ' ') + "\r") + "Bye\r\n";
    EXPECT_EQ(line.got(), want);
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, Auto, ::testing::Values(cl::Via::Pipes, cl::Via::Terminal, cl::Via::Socket),
                         [](const ::testing::TestParamInfo<cl::Via>& info) { return cl::NameOf(info.param); });

// A caller whose line ends while the door waits for his terminal's answer
// (a BBS's pipe of keys typed ahead) still has his keys played; then the
// end of his line ends the visit, as it would without AUTO.
TEST(DoorProcess, AutoOnALineThatEndsKeepsWhatCameBeforeTheEnd) {
  th::TempDir dir;
  th::Config cfg;
  cfg.charset = "AUTO";
  th::WriteConfig(dir.path(), cfg);
  th::WriteDoor32(dir / "DOOR32.SYS", "Ace", 45, true);
  th::Result r = RunDriver(dir, "a\rb\rnx");
  EXPECT_EQ(r.status, kExitNormal);
  EXPECT_NE(r.out.find("Got [A]\r\nMessage? b\r\nGot [b]\r\n"), std::string::npos) << r.out;
}

}  // namespace
