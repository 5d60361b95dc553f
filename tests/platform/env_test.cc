#include "platform/env.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/rterror.h"
#include "tests/support/harness.h"

namespace {

TEST(MapErrno, EachErrnoHasItsNumber) {
  th::TempDir dir;
  struct Case {
    int err;
    std::string path;
    int want;
  } cases[] = {
      {ENOENT, dir / "missing.txt", kErrNotFound},
      {ENOENT, dir / "nofolder/missing.txt", kErrPathNotFound},
      {ENOTDIR, "", kErrPathNotFound},
      {ENOSPC, "", kErrDiskFull},
      {EDQUOT, "", kErrDiskFull},
      {EIO, "", kErrDeviceIO},
      {ENAMETOOLONG, "", kErrBadName},
      {EINVAL, "", kErrBadName},
      {EBADF, "", kErrBadFileMode},
      {EACCES, "", kErrAccess},
      {EPERM, "", kErrAccess},
      {EROFS, "", kErrAccess},
      {EISDIR, "", kErrAccess},
      {ESTALE, "", kErrStale},
      {EMFILE, "", kErrUnknown},
  };
  for (const Case& c : cases) EXPECT_EQ(env::MapErrno(c.err, c.path), c.want) << c.err << " " << c.path;
}

TEST(Files, RealErrorsFromTheSystem) {
  th::TempDir dir;
  env::File f;
  EXPECT_EQ(env::Open(f, dir / "none", env::Access::Read, env::Lock::None, env::Create::No), kErrNotFound);
  EXPECT_EQ(env::Open(f, dir / "no/such", env::Access::Write, env::Lock::None, env::Create::IfMissing),
            kErrPathNotFound);
  EXPECT_EQ(env::Open(f, "", env::Access::Read, env::Lock::None, env::Create::No), kErrBadName);
  // A read-only folder: root writes anywhere, so the try runs as nobody.
  chmod(dir.path().c_str(), 0755);
  mkdir((dir / "ro").c_str(), 0555);
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    env::File g;
    _exit(env::Open(g, dir / "ro/x", env::Access::Write, env::Lock::None, env::Create::IfMissing) ==
                  kErrAccess ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "read-only folder gives 75";
  ASSERT_EQ(env::Open(f, "/dev/full", env::Access::Write, env::Lock::None, env::Create::No), kOk);
  char rec[59] = {};
  EXPECT_EQ(env::WriteRecord(f, 1, sizeof rec, rec), kErrDiskFull);
  env::Close(f);
  env::TextOut t;
  ASSERT_EQ(env::CreateTextOut(t, "/dev/full"), kOk);
  EXPECT_EQ(env::WriteTextOut(t, "x\r\n"), kErrDiskFull);
  env::CloseTextOut(t);
  EXPECT_EQ(env::AppendText("/dev/full", "x\r\n"), kErrDiskFull);
}

TEST(Files, RecordsOutsideTheFileAreBadRecordNumbers) {
  th::TempDir dir;
  th::WriteFile(dir / "r", std::string(100, 'a'));
  env::File f;
  ASSERT_EQ(env::Open(f, dir / "r", env::Access::ReadWrite, env::Lock::None, env::Create::No), kOk);
  char buf[59];
  EXPECT_EQ(env::ReadRecord(f, 1, 59, buf), kOk);
  EXPECT_EQ(env::ReadRecord(f, 2, 59, buf), kErrBadRecord);  // only 41 bytes left
  EXPECT_EQ(env::ReadRecord(f, 0, 59, buf), kErrBadRecord);
  EXPECT_EQ(env::WriteRecord(f, 3, 59, buf), kOk);
  int64_t size;
  EXPECT_EQ(env::Size(f, &size), kOk);
  EXPECT_EQ(size, 177);
  env::Close(f);
}

TEST(Files, CreateModes) {
  th::TempDir dir;
  env::File f;
  ASSERT_EQ(env::Open(f, dir / "g", env::Access::Write, env::Lock::None, env::Create::MustNotExist), kOk);
  env::Close(f);
  EXPECT_EQ(env::Open(f, dir / "g", env::Access::Write, env::Lock::None, env::Create::MustNotExist),
            kErrFileExists);
  th::WriteFile(dir / "g", "abc");
  ASSERT_EQ(env::Open(f, dir / "g", env::Access::Write, env::Lock::None, env::Create::Truncate), kOk);
  env::Close(f);
  EXPECT_EQ(th::FileSize(dir / "g"), 0);
}

// A child process holds an exclusive lock for a moment; the parent's
// non-blocking open sees kErrLocked, then gets in once the child is gone.
TEST(Locks, HeldByAnotherProcessUntilItEnds) {
  th::TempDir dir;
  std::string path = dir / "SALVO.001";
  th::WriteFile(path, std::string(1042, ' '));
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    env::File held;
    int rc = env::Open(held, path, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No);
    char c = rc == kOk ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1) _exit(2);
    env::SleepSeconds(1.5);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  ASSERT_EQ(c, 'y');
  env::File f;
  EXPECT_EQ(env::Open(f, path, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kErrLocked);
  EXPECT_EQ(env::Open(f, path, env::Access::Read, env::Lock::Shared, env::Create::No), kErrLocked);
  EXPECT_FALSE(env::IsOpen(f));
  // Unlocked opens are not kept out.
  EXPECT_EQ(env::Open(f, path, env::Access::Read, env::Lock::None, env::Create::No), kOk);
  env::Close(f);
  int st;
  waitpid(pid, &st, 0);
  EXPECT_EQ(env::Open(f, path, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kOk);
  env::Close(f);
  close(ready[0]);
  close(ready[1]);
}

// An open file against what its name names now: the maintenance replaces
// the index by renaming a new file over it.
TEST(Files, StillNamedAfterRenamesAndRemoval) {
  struct Case {
    const char* what;
    void (*change)(const std::string& path);
    bool same;
  } cases[] = {
      {"unchanged", [](const std::string&) {}, true},
      {"written in place", [](const std::string& p) { th::WriteFile(p, "new bytes"); }, true},
      {"renamed over", [](const std::string& p) {
         th::WriteFile(p + ".new", "new");
         ASSERT_EQ(rename((p + ".new").c_str(), p.c_str()), 0);
       }, false},
      {"removed", [](const std::string& p) { ASSERT_EQ(unlink(p.c_str()), 0); }, false},
      {"moved to another name", [](const std::string& p) {
         ASSERT_EQ(rename(p.c_str(), (p + ".001").c_str()), 0);
       }, false},
  };
  for (const Case& c : cases) {
    th::TempDir dir;
    std::string path = dir / "SALVO.NDX";
    th::WriteFile(path, "old");
    env::File f;
    ASSERT_EQ(env::Open(f, path, env::Access::Read, env::Lock::None, env::Create::No), kOk);
    c.change(path);
    bool same = !c.same;
    EXPECT_EQ(env::StillNamed(f, &same), kOk) << c.what;
    EXPECT_EQ(same, c.same) << c.what;
    env::Close(f);
  }
}

// A lock taken on a file already open: refused while another open holds
// one in the way, the file staying open to try again.
TEST(Locks, LockOpenOnAFileAlreadyOpen) {
  th::TempDir dir;
  std::string path = dir / "SALVO.NDX";
  th::WriteFile(path, "");
  env::File holder, f;
  ASSERT_EQ(env::Open(holder, path, env::Access::Read, env::Lock::Shared, env::Create::No), kOk);
  ASSERT_EQ(env::Open(f, path, env::Access::ReadWrite, env::Lock::None, env::Create::No), kOk);
  EXPECT_EQ(env::LockOpen(f, env::Lock::Shared), kOk);  // readers share
  env::File g;
  ASSERT_EQ(env::Open(g, path, env::Access::ReadWrite, env::Lock::None, env::Create::No), kOk);
  EXPECT_EQ(env::LockOpen(g, env::Lock::Exclusive), kErrLocked);
  EXPECT_TRUE(env::IsOpen(g));
  env::Close(holder);
  env::Close(f);
  EXPECT_EQ(env::LockOpen(g, env::Lock::Exclusive), kOk);
  env::Close(g);
  EXPECT_EQ(env::LockOpen(g, env::Lock::Shared), kErrBadFileMode);
}

TEST(Locks, SurviveClosingAnotherDescriptorOfTheSameFile) {
  th::TempDir dir;
  std::string path = dir / "SALVO.NDX";
  th::WriteFile(path, "");
  env::File lock, other;
  ASSERT_EQ(env::Open(lock, path, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kOk);
  ASSERT_EQ(env::Open(other, path, env::Access::Read, env::Lock::None, env::Create::No), kOk);
  env::Close(other);
  pid_t pid = fork();
  if (pid == 0) {
    env::File f;
    _exit(env::Open(f, path, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No) == kErrLocked ? 0 : 1);
  }
  int st;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  env::Close(lock);
}

TEST(TextIn, LinesAndItems) {
  th::TempDir dir;
  th::WriteFile(dir / "c", "  first item  ,second\r\n\"a, quoted\"\nlast");
  env::TextIn t;
  ASSERT_EQ(env::OpenTextIn(t, dir / "c"), kOk);
  std::string s;
  EXPECT_EQ(env::ReadItem(t, &s), kOk);
  EXPECT_EQ(s, "first item");
  EXPECT_EQ(env::ReadItem(t, &s), kOk);
  EXPECT_EQ(s, "second");
  EXPECT_EQ(env::ReadItem(t, &s), kOk);
  EXPECT_EQ(s, "a, quoted");
  EXPECT_EQ(env::ReadLine(t, &s), kOk);
  EXPECT_EQ(s, "last");
  EXPECT_TRUE(env::AtEnd(t));
  EXPECT_EQ(env::ReadLine(t, &s), kErrPastEnd);
  EXPECT_EQ(env::ReadItem(t, &s), kErrPastEnd);
  env::CloseTextIn(t);

  th::WriteFile(dir / "l", "one\r\n\r\ntwo\n");
  ASSERT_EQ(env::OpenTextIn(t, dir / "l"), kOk);
  std::vector<std::string> got;
  while (!env::AtEnd(t)) {
    ASSERT_EQ(env::ReadLine(t, &s), kOk);
    got.push_back(s);
  }
  EXPECT_EQ(got, (std::vector<std::string>{"one", "", "two"}));
  env::CloseTextIn(t);
}

TEST(Names, RenameNeverReplaces) {
  th::TempDir dir;
  th::WriteFile(dir / "a", "A");
  th::WriteFile(dir / "b", "B");
  EXPECT_EQ(env::RenameNoReplace(dir / "a", dir / "b"), kErrFileExists);
  EXPECT_EQ(th::ReadFile(dir / "b"), "B");
  EXPECT_EQ(env::RenameNoReplace(dir / "a", dir / "c"), kOk);
  EXPECT_EQ(th::ReadFile(dir / "c"), "A");
  EXPECT_EQ(env::Remove(dir / "a"), kErrNotFound);
}

TEST(Faults, TheNthOperationFails) {
  th::TempDir dir;
  env::FailNth(4, ENOSPC);
  EXPECT_EQ(env::AppendText(dir / "s", "one\r\n"), kOk);
  EXPECT_EQ(env::AppendText(dir / "s", "two\r\n"), kErrDiskFull);
  EXPECT_EQ(env::AppendText(dir / "s", "three\r\n"), kOk);
  env::FailNth(0, 0);
  // Each append is two operations (open, write): the second write failed.
  EXPECT_EQ(th::ReadFile(dir / "s"), "one\r\nthree\r\n");
}

// A read that fails inside AtEnd is reported by the next read as what it
// was, not as the end of the file that a second read would meet.
TEST(Faults, AFailedReadInAtEndIsReportedByTheNextRead) {
  th::TempDir dir;
  th::WriteFile(dir / "l", "one\r\n");
  env::TextIn t;
  env::FailNth(3, EIO);  // open, the first buffer, then the read that finds the end
  ASSERT_EQ(env::OpenTextIn(t, dir / "l"), kOk);
  std::string s;
  EXPECT_EQ(env::ReadLine(t, &s), kOk);
  EXPECT_FALSE(env::AtEnd(t));
  EXPECT_EQ(env::ReadLine(t, &s), kErrDeviceIO);
  env::FailNth(0, 0);
  EXPECT_TRUE(env::AtEnd(t));
  EXPECT_EQ(env::ReadLine(t, &s), kErrPastEnd);
  env::CloseTextIn(t);
}

TEST(Clock, FixedInTests) {
  env::SetTestNow("1991-03-11 09:05:00");
  EXPECT_EQ(env::DateText(), "03-11-1991");
  EXPECT_EQ(env::TimeText(), "09:05");
  env::SetTestNow("");
  EXPECT_EQ(env::DateText().size(), 10u);
}

int handled = 0;
ErrAction RetryTwice(int, int) { return ++handled < 3 ? ErrAction::Retry : ErrAction::Continue; }

TEST(Checked, RetriesUntilTheHandlerLetsGo) {
  SetErrorHandler(RetryTwice);
  int calls = 0;
  EXPECT_EQ(Checked([&] { ++calls; return int(kErrLocked); }), kErrLocked);
  EXPECT_EQ(calls, 3);
  SetErrorHandler(nullptr);
}

}  // namespace
