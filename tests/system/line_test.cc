// The caller's line as BBSes hand it to the real door, standard input and
// output or a DOOR32.SYS socket: the bytes a pass-through socket carries, a
// caller who stops reading, and one who hangs up while the door waits for
// another node's game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "doorio/screen.h"
#include "platform/env.h"
#include "tests/support/games.h"
#include "tests/support/harness.h"
#include "tests/system/fault_fixture.h"

namespace {

enum class Via { Stdio, Socket };

// A data folder with game 1, ALICE against BOB, ALICE to move; callers on
// the line of the test's parameter.
class Line : public ::testing::TestWithParam<Via> {
 protected:
  void SetUp() override {
    th::Config c;
    c.charset = "CP437";
    c.max_games = "5";
    th::WriteConfig(dir.path(), c);
    game1 = games::Joined("ALICE", "BOB");
    th::WriteFile(dir / "SALVO.001", games::RecordBytes(game1));
    th::WriteFile(dir / "SALVO.NDX", games::EntryBytes(IndexEntry{"ALICE", "BOB", "PL1", "0", 2}));
  }
  void TearDown() override {
    if (client >= 0) close(client);
  }

  // Starts `caller`'s door. On a socket, the door's end is small, so that a
  // caller who does not read fills it soon.
  void Start(const std::string& caller, const th::Env& extra = {}) {
    th::Env env{{"SALVO_TEST_NOW", th::kTestNow}};
    for (auto& [k, v] : extra) env[k] = v;
    mkdir((dir / caller).c_str(), 0755);
    std::string drop = caller + "/DOOR32.SYS";
    int sv[2] = {-1, -1};
    if (GetParam() == Via::Socket) {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
      fcntl(sv[0], F_SETFD, FD_CLOEXEC);  // the caller's end stays with the test
      int small = 4096;
      setsockopt(sv[1], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
      client = sv[0];
    }
    th::WriteDoor32(dir / drop, caller, 60, false, GetParam() == Via::Socket ? 2 : 0, sv[1]);
    door = std::make_unique<th::Child>(std::vector<std::string>{th::SalvoBin(), drop}, dir.path(), env);
    if (sv[1] >= 0) close(sv[1]);
  }
  void Send(const std::string& keys) {
    if (client < 0) {
      door->Write(keys);
      return;
    }
    ASSERT_EQ(send(client, keys.data(), keys.size(), MSG_NOSIGNAL), static_cast<ssize_t>(keys.size()));
  }
  // Reads what the door sends until `text` has come ("": until the door's
  // end is closed).
  bool WaitFor(const std::string& text) {
    if (client < 0) return door->WaitFor(text);
    for (int i = 0; i < 300 && (text.empty() || got.find(text) == std::string::npos); ++i) {
      struct pollfd p = {client, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[4096];
      ssize_t n = read(client, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got.find(text) != std::string::npos;
  }
  void HangUp() {
    if (client < 0) {
      door->CloseInput();
      return;
    }
    close(client);
    client = -1;
  }
  std::string Shown() const { return client < 0 ? door->output() : got; }

  th::TempDir dir;
  GameRecord game1;
  std::unique_ptr<th::Child> door;
  int client = -1;  // the caller's end of the socket
  std::string got;  // what came on it
};

// A Synchronet socket door hands over a pass-through to the BBS, which has
// spoken telnet with the caller already: everything the door sends is shown
// as it is. No telnet command, no NUL after a CR, no 255.
TEST_P(Line, ACallerSeesOnlyTheDoorsOwnBytes) {
  Start("ALICE");
  Send(games::kLogOn + "M\r1\r");
  ASSERT_TRUE(WaitFor(games::kOptionPrompt)) << Shown();
  Send("S\r\rQ\r");
  EXPECT_EQ(door->Wait(), kExitNormal);
  WaitFor("");
  std::string shown = Shown();
  EXPECT_EQ(fault_fixture::StrayControls(shown), "") << shown;
  EXPECT_NE(shown.find("\xDA\xC4\xC2"), std::string::npos);  // the boards, in code page 437
}

// Output waits end like input waits: a caller who sends but never reads
// does not hold his game past the inactivity limit.
TEST_P(Line, ACallerWhoStopsReadingIsLetGoAtTheInactivityLimit) {
  Start("ALICE", {{"SALVO_TEST_IDLE_WARN", "1"}, {"SALVO_TEST_IDLE_END", "2"}});
  std::string keys = games::kLogOn + "M\r1\r";
  for (int i = 0; i < 600; ++i) keys += "S\r";  // a board each
  Send(keys);
  EXPECT_EQ(door->WaitWithoutReading(30), kExitLostCarrier);
  EXPECT_EQ(th::ReadFile(dir / "SALVO.001"), games::RecordBytes(game1));
  env::File f;
  EXPECT_EQ(env::Open(f, dir / "SALVO.001", env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kOk);
  env::Close(f);
}

// The waits between tries at another node's game watch the line: a caller
// who hangs up there ends the door at once, as a lost carrier.
TEST_P(Line, AHangUpWhileWaitingForAGameEndsTheDoorAtOnce) {
  mkdir((dir / "ALICE").c_str(), 0755);
  th::WriteDoor32(dir / "ALICE/DOOR32.SYS", "ALICE");
  th::Child alice({th::SalvoBin(), "ALICE/DOOR32.SYS"}, dir.path(), {{"SALVO_TEST_NOW", th::kTestNow}});
  alice.Write(games::kLogOn + "M\r1\r");
  ASSERT_TRUE(alice.WaitFor(games::kOptionPrompt)) << alice.output();

  Start("BOB");
  Send(games::kLogOn + "M\r1\r");
  ASSERT_TRUE(WaitFor("Loading Game information .")) << Shown();
  HangUp();
  // Far less than the 50 tries of 3 seconds.
  EXPECT_EQ(door->Wait(20), kExitLostCarrier) << Shown();

  alice.Write("\r" + games::kBye);
  EXPECT_EQ(alice.Wait(), kExitNormal);
}

INSTANTIATE_TEST_SUITE_P(Via, Line, ::testing::Values(Via::Stdio, Via::Socket),
                         [](const auto& info) { return info.param == Via::Stdio ? "Stdio" : "Socket"; });

}  // namespace
