// The real programs under valgrind's memcheck: a scripted visit through every
// command of the door, a maintenance run that deletes, renumbers and
// rewrites, and the check of a board. No invalid access, no leak, and no
// descriptor of the program's own left open at its end.
#include <unistd.h>

#include <sstream>

#include "tests/system/fault_fixture.h"
#include "tests/system/terminal.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

struct Memcheck {
  th::Result result;
  std::string log;
};

Memcheck UnderValgrind(const std::vector<std::string>& program, const std::string& dir,
                       const std::string& input) {
  th::TempDir logs;
  const std::string log = logs / "memcheck.log";
  std::vector<std::string> argv{term::Which("valgrind"), "--error-exitcode=99", "--leak-check=full",
                                "--track-fds=yes", "--log-file=" + log};
  argv.insert(argv.end(), program.begin(), program.end());
  Memcheck m;
  m.result = th::Run(argv, dir, input, {{"SALVO_TEST_NOW", th::kTestNow}}, 300);
  m.log = th::ReadFile(log);
  return m;
}

// Descriptors valgrind lists at exit that the program opened itself (the
// ones it was given by its parent are marked as inherited).
std::vector<std::string> OwnDescriptors(const std::string& log) {
  std::vector<std::string> own;
  std::istringstream in(log);
  std::string line, pending;
  while (std::getline(in, line)) {
    size_t at = line.find("Open file descriptor ");
    if (at != std::string::npos) {
      if (!pending.empty()) own.push_back(pending);
      pending = line.substr(at);
      continue;
    }
    if (!pending.empty() && line.find("<inherited from parent>") != std::string::npos) pending.clear();
    if (!pending.empty() && line.find("at 0x") != std::string::npos) {
      own.push_back(pending);
      pending.clear();
    }
  }
  if (!pending.empty()) own.push_back(pending);
  return own;
}

void ExpectClean(const Memcheck& m, const std::string& what) {
  EXPECT_EQ(m.result.status, 0) << what << "\n" << m.log << m.result.out;
  EXPECT_NE(m.log.find("ERROR SUMMARY: 0 errors"), std::string::npos) << what << "\n" << m.log;
  EXPECT_NE(m.log.find("definitely lost: 0 bytes"), std::string::npos) << what << "\n" << m.log;
  EXPECT_NE(m.log.find("FILE DESCRIPTORS:"), std::string::npos) << what << "\n" << m.log;
  EXPECT_EQ(OwnDescriptors(m.log), std::vector<std::string>{}) << what << "\n" << m.log;
}

class Valgrind : public ::testing::Test {
 protected:
  void SetUp() override {
    if (term::Which("valgrind").empty()) GTEST_SKIP() << "valgrind is not installed";
    if (kSanitized) GTEST_SKIP() << "a sanitizer build: memcheck runs on the plain build";
  }
};

TEST_F(Valgrind, DoorVisitThroughEveryCommand) {
  th::TempDir dir;
  th::Config c;
  c.ascii_bulletin = "BULL.ASC";
  c.ansi_bulletin = "BULL.ANS";
  th::WriteConfig(dir.path(), c);
  GameRecord g = fault_fixture::Joined("ALICE", "BOB");
  g.MessageFor1 = "Ahoy there";
  th::WriteFile(dir / "SALVO.001", fault_fixture::RecordBytes(g));
  GameRecord w = fault_fixture::Waiting("CAROL");
  th::WriteFile(dir / "SALVO.002", fault_fixture::RecordBytes(w));
  th::WriteFile(dir / "SALVO.NDX", fault_fixture::EntryFor(g, "PL1") + fault_fixture::EntryFor(w, "---"));
  th::WriteFile(dir / "SALVO.SCR", "ALICE sank all of DAVE's Broadsides on 02-11-2026\r\n-----\r\n");
  th::WriteFile(dir / "SALVO.INS", "How to play Broadside.\r\nPlace your fleet, then fire.\r\n");
  th::WriteDoor32(dir / "DOOR32.SYS", "ALICE");
  const std::string keys = fault_fixture::kLogOn +
                           "Y\r\r"                                 // status
                           "L\r\r"                                 // game list
                           "H\r\r"                                 // instructions
                           "M\r1\ry\rFair winds\r\r"               // the message and a reply
                           "0a\r\r9j\rS\rL\rSee you\r\r"           // a hit, a miss, guesses, a message
                           "V\rL\r1\r\r"                           // view
                           "J\r\r\r"                               // join CAROL's game, then quit the placement
                           "B\r" + fault_fixture::kFleetKeys + "\r"           // a new game
                           "C\rX\rX\r"                             // colour and expert mode
                           "Q\r";
  Memcheck m = UnderValgrind({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), keys);
  ExpectClean(m, "door");
  EXPECT_NE(m.result.out.find("Thanks for playing Broadside!"), std::string::npos) << m.result.out;
  EXPECT_EQ(th::FileSize(dir / "SALVO.003"), kRecordLength);
}

TEST_F(Valgrind, DoorHangsUp) {
  th::TempDir dir;
  th::WriteConfig(dir.path(), th::Config{});
  th::WriteDoor32(dir / "DOOR32.SYS", "ALICE");
  Memcheck m = UnderValgrind({th::SalvoBin(), "DOOR32.SYS"}, dir.path(), fault_fixture::kLogOn + fault_fixture::kBye);
  ExpectClean(m, "door");
  EXPECT_NE(m.result.out.find("Thanks for calling!"), std::string::npos);
}

TEST_F(Valgrind, MaintenanceRun) {
  th::TempDir dir;
  th::Config c;
  c.ascii_bulletin = "BULL.ASC";
  c.ansi_bulletin = "BULL.ANS";
  th::WriteConfig(dir.path(), c);
  std::vector<GameRecord> games = {fault_fixture::Joined("ALICE", "BOB"), fault_fixture::Finished("CAROL", "DAVE"),
                                   fault_fixture::Waiting("ERIN"), fault_fixture::Joined("FRANK", "GRACE", "01-02-26 10:00"),
                                   fault_fixture::Joined("HEIDI", "IVAN")};
  const char* next[] = {"PL1", "W-1", "---", "PL1", "PL1"};
  std::string index;
  for (size_t i = 0; i < games.size(); ++i) {
    th::WriteFile(dir / GameFileName(static_cast<int>(i + 1)), fault_fixture::RecordBytes(games[i]));
    index += fault_fixture::EntryFor(games[i], next[i]);
  }
  th::WriteFile(dir / "SALVO.NDX", index);
  th::WriteFile(dir / "SALVO.SCR", "ALICE sank all of DAVE's Broadsides on 02-11-2026\r\n-----\r\n");
  Memcheck m = UnderValgrind({th::SalvomntBin()}, dir.path(), "");
  ExpectClean(m, "salvomnt");
  EXPECT_NE(m.result.out.find(fault_fixture::kCompletion), std::string::npos) << m.result.out;
  EXPECT_EQ(th::FileSize(dir / "SALVO.NDX"), 3 * kIndexEntryLength);
  EXPECT_FALSE(th::FileExists(dir / "SALVO.004"));
}

TEST_F(Valgrind, CheckOfABoard) {
  th::TempDir dir;
  th::Config c;
  c.ascii_bulletin = "BULL.ASC";
  c.ansi_bulletin = "NULL";
  th::WriteConfig(dir.path(), c);
  const GameRecord joined = fault_fixture::Joined("ALICE", "BOB"), waiting = fault_fixture::Waiting("ERIN");
  th::WriteFile(dir / "SALVO.001", fault_fixture::RecordBytes(joined));
  th::WriteFile(dir / "SALVO.002", fault_fixture::RecordBytes(waiting));
  // The index's second entry is torn.
  th::WriteFile(dir / "SALVO.NDX", fault_fixture::EntryFor(joined, "PL1") + fault_fixture::EntryFor(waiting, "---").substr(0, 30));
  th::WriteFile(dir / "SALVO.SCR", "ALICE sank all of DAVE's Broadsides on 02-11-2026\r\n-----\r\n");
  th::WriteFile(dir / "BULL.ASC", " \r\n");
  Memcheck m = UnderValgrind({th::SalvomntBin(), "--check"}, dir.path(), "");
  EXPECT_EQ(m.result.status, 1) << m.result.out;
  m.result.status = 0;
  ExpectClean(m, "salvomnt --check");
  EXPECT_NE(m.result.out.find("SALVO.NDX: 89 bytes, 30 past its 1 whole entry of 59"), std::string::npos) << m.result.out;
}

}  // namespace
