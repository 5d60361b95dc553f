// salvomnt --check changes nothing: run on a data folder with everything a
// maintenance run would mend (a result owed, a torn score line, a bulletin
// left half written, a new index left over), it reports them all, works as
// well where it may not write, and where it may it still leaves every file
// as it was, its times included, and no new file behind; killed or failing
// at any of its file operations, it leaves the same, and a failure is told
// as a finding or a stop, never as a sound board.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <csignal>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/env.h"
#include "tests/maint/check_fixture.h"

namespace {

// Every name under `dir` with its kind, size, mode, times of change and
// bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    struct stat st;
    const std::string path = e.path().string();
    if (lstat(path.c_str(), &st) != 0) continue;
    std::string s = std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                    std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
                    std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    if (S_ISREG(st.st_mode)) s += " " + th::ReadFile(path);
    files[path.substr(dir.size())] = s;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) == 0)
    files["."] = std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  return files;
}

TEST(CheckWritesNothing, AFolderItMayNotWriteStaysAsItWas) {
  th::TempDir dir;
  check_fixture::DataFolder b;
  OweResult(b.games[4], Outcome::OneSankTwo, env::LocalTime{2026, 3, 5, 10, 0, 0}, 0);
  b.scores += "JOE sank all of";
  b.Write(dir);
  th::WriteFile(dir / "BULL.ASC.4242.new", " \r\nThe Harb");
  std::filesystem::last_write_time(dir / "BULL.ASC.4242.new",
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
  th::WriteFile(dir / "SALVO.NDX.new", "");
  chmod(dir.path().c_str(), 0555);

  const std::vector<std::string> argv = maint_fixture::AsNobody({th::SalvomntBin(), "--check"});
  ASSERT_FALSE(argv.empty()) << "setpriv (util-linux) is needed to run as nobody";
  const auto before = Snapshot(dir.path());
  th::Result r = th::Run(argv, dir.path(), "", {{"SALVO_TEST_NOW", th::kTestNow}});
  EXPECT_EQ(Snapshot(dir.path()), before);
  chmod(dir.path().c_str(), 0755);
  // And as a user that could write there.
  const auto writable = Snapshot(dir.path());
  th::Result again = check_fixture::RunCheck(dir);
  EXPECT_EQ(Snapshot(dir.path()), writable);

  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(th::Lines(r.out).size(), 5u) << r.out;
  for (const char* said : {"SALVO.004: still owes its result", "SALVO.SCR: its last line",
                           "BULL.ASC.4242.new: a copy of BULL.ASC", "SALVO.NDX.new: a new index"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << "\n" << r.out;
  EXPECT_EQ(again.out, r.out);
}

TEST(CheckWritesNothing, KilledOrFailingAtAnyFileOperation) {
  th::TempDir dir;
  check_fixture::DataFolder().Write(dir);
  const auto before = Snapshot(dir.path());
  th::TempDir scratch;
  th::Result clean = th::Run({th::SalvomntBin(), "--check"}, dir.path(), "", {{"SALVO_COUNT_FILE", scratch / "n"}});
  ASSERT_EQ(clean.status, 0) << clean.out;
  const long ops = std::atol(th::ReadFile(scratch / "n").c_str());
  ASSERT_GT(ops, 10);
  for (long nth = 1; nth <= ops; ++nth) {
    const std::string where = "operation " + std::to_string(nth) + " of " + std::to_string(ops);
    th::Result killed = th::Run({th::SalvomntBin(), "--check"}, dir.path(), "", {{"SALVO_KILL_NTH", std::to_string(nth)}});
    EXPECT_EQ(killed.status, 128 + SIGKILL) << where;
    th::Result failed = th::Run({th::SalvomntBin(), "--check"}, dir.path(), "", {{"SALVO_FAIL_NTH", std::to_string(nth)}});
    EXPECT_LT(failed.status, 128) << where << "\n" << failed.err;
    // A failure that hides a file or its bytes is said; one whose loss
    // changes nothing (a lock's release) may leave a sound run.
    if (failed.status == 1) EXPECT_NE(failed.out.find("device input/output error (error 57)"), std::string::npos) << where << "\n" << failed.out;
    else if (failed.status == 7) EXPECT_EQ(failed.out.rfind("salvomnt --check: SALVO.CFG: ", 0), 0u) << where << "\n" << failed.out;
    else EXPECT_EQ(failed.out, clean.out) << where;
    EXPECT_EQ(Snapshot(dir.path()), before) << where;
    for (const char* name : {"SALVO.001", "SALVO.NDX", "SALVO.SCR"}) {
      env::File f;
      EXPECT_EQ(env::Open(f, dir / name, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kOk)
          << where << ": " << name << " still locked";
      env::Close(f);
    }
    if (HasFailure()) break;
  }
}

}  // namespace
