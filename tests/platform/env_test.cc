#include "platform/env.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/folder.h"
#include "platform/rterror.h"
#include "tests/support/harness.h"

namespace {

// Runs `body` in a child process whose files may not grow past `limit`
// bytes (a write beyond it fails with EFBIG, as on a full disk); true when
// `body` returned true.
bool InChildWithSizeLimit(rlim_t limit, const std::function<bool()>& body) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) _exit(2);
    _exit(body() ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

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
      {ENXIO, "", kErrAccess},  // a FIFO opened for writing with no reader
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
  // A record file must be a regular file: a device is refused at the open.
  // A full disk is met for real through the file size limit instead.
  EXPECT_EQ(env::Open(f, "/dev/full", env::Access::Write, env::Lock::None, env::Create::No), kErrAccess);
  EXPECT_TRUE(InChildWithSizeLimit(100, [&] {
    env::File g;
    char rec[59] = {};
    return env::Open(g, dir / "limited", env::Access::Write, env::Lock::None, env::Create::IfMissing) == kOk &&
           env::WriteRecord(g, 1, sizeof rec, rec) == kOk && env::WriteRecord(g, 2, sizeof rec, rec) == kErrDiskFull;
  })) << "a record past the size limit is a full disk";
  EXPECT_EQ(th::FileSize(dir / "limited"), 59) << "and the torn record is taken back off";
  env::TextOut t;
  ASSERT_EQ(env::CreateTextOut(t, "/dev/full"), kOk);
  EXPECT_EQ(env::WriteTextOut(t, "x\r\n"), kErrDiskFull);
  env::CloseTextOut(t);
  EXPECT_EQ(env::AppendText("/dev/full", "x\r\n"), kErrDiskFull);
}

// Names of one file, and a name given to another file since.
TEST(Names, SameFile) {
  th::TempDir dir;
  th::WriteFile(dir / "x", "one");
  th::WriteFile(dir / "y", "one");
  ASSERT_EQ(link((dir / "x").c_str(), (dir / "hard").c_str()), 0);
  ASSERT_EQ(symlink("x", (dir / "soft").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {dir / "x", dir / "hard", true},   {dir / "x", dir / "soft", true},  {dir / "x", dir / "y", false},
      {dir / "x", dir / "none", false},  {dir / "sub", dir / "sub/.", true}, {dir / "sub", dir / "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(env::SameFile(c.a, c.b), c.same) << c.a << " " << c.b;
  ASSERT_EQ(rename((dir / "y").c_str(), (dir / "hard").c_str()), 0);
  EXPECT_FALSE(env::SameFile(dir / "x", dir / "hard"));
}

// What a path finally names, through its links, with one look at each
// name on the way: the name, the file there and how many names it has.
TEST(Names, LookThroughLinks) {
  th::TempDir dir;
  th::WriteFile(dir / "x", "one");
  ASSERT_EQ(link((dir / "x").c_str(), (dir / "hard").c_str()), 0);
  ASSERT_EQ(symlink("x", (dir / "soft").c_str()), 0);
  ASSERT_EQ(symlink((dir / "soft").c_str(), (dir / "softer").c_str()), 0);
  ASSERT_EQ(symlink("none", (dir / "dangling").c_str()), 0);
  th::WriteFile(dir / "y", "two");
  struct Case {
    std::string path, target;
    bool found;
    int links;
  } cases[] = {
      {dir / "x", dir / "x", true, 2},          {dir / "softer", dir / "x", true, 2},
      {dir / "y", dir / "y", true, 1},          {dir / "dangling", dir / "none", false, 0},
      {dir / "missing", dir / "missing", false, 0},
  };
  for (const Case& c : cases) {
    const env::Target t = env::LookThrough(c.path);
    EXPECT_EQ(t.path, c.target) << c.path;
    EXPECT_EQ(t.look.found, c.found) << c.path;
    EXPECT_EQ(t.links, c.links) << c.path;
    if (c.found) {
      EXPECT_TRUE(env::SameFile(t.path, t.look, c.target, env::Look(c.target))) << c.path;
    }
  }
  EXPECT_FALSE(env::SameFile(dir / "x", env::LookThrough(dir / "x").look, dir / "y", env::Look(dir / "y")));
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
  // A flush hands the writes on as a close does, and keeps the lock.
  ASSERT_EQ(env::WriteRecord(lock, 1, 3, "abc"), kOk);
  EXPECT_EQ(env::Flush(lock), kOk);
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

// ---- special files, long lines, whole appends and replacements -------------

// Every open of a data file gives up at once on what is not a regular file
// (a FIFO would block the open for good) and names it; none is changed.
TEST(SpecialFiles, EveryOpenRefusesThemAtOnce) {
  th::TempDir dir;
  const std::string fifo = dir / "SALVO.001";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0664), 0);
  ASSERT_EQ(mkdir((dir / "SALVO.NDX").c_str(), 0755), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir / "SALVO.SCR").c_str()), 0);
  struct Case {
    const char* what;
    std::function<int(const std::string&)> open;
  } cases[] = {
      {"read", [](const std::string& p) { env::File f; return env::Open(f, p, env::Access::Read, env::Lock::Shared, env::Create::No); }},
      {"write", [](const std::string& p) { env::File f; return env::Open(f, p, env::Access::Write, env::Lock::None, env::Create::IfMissing); }},
      {"truncate", [](const std::string& p) { env::File f; return env::Open(f, p, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::Truncate); }},
      {"text in", [](const std::string& p) { env::TextIn t; return env::OpenTextIn(t, p); }},
  };
  // In a child with an alarm: an open that blocks fails the test, not the run.
  pid_t pid = fork();
  if (pid == 0) {
    alarm(10);
    for (const Case& c : cases)
      for (const std::string& p : {fifo, dir / "SALVO.NDX", dir / "SALVO.SCR"})
        if (c.open(p) != kErrAccess || env::FailedPath() != p) {
          fprintf(stderr, "%s %s\n", c.what, p.c_str());
          _exit(1);
        }
    env::TextOut out;
    // Output never waits for a FIFO's reader either; a device is written.
    _exit(env::CreateTextOut(out, fifo) == kErrAccess && env::ReplaceTextOut(out, fifo) == kErrAccess ? 0 : 3);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "status " << st;
  struct stat sb;
  ASSERT_EQ(lstat(fifo.c_str(), &sb), 0);
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
}

// A line longer than the bound comes back cut to it and the next read
// starts at the next line: a 10 MB line costs no 10 MB.
TEST(TextIn, OverlongLinesAndItemsAreCut) {
  th::TempDir dir;
  const std::string big(10 * 1024 * 1024, 'x');
  th::WriteFile(dir / "d", big + "\r\nnext\r\n" + big + ",item\r\n");
  env::TextIn t;
  ASSERT_EQ(env::OpenTextIn(t, dir / "d"), kOk);
  std::string s;
  ASSERT_EQ(env::ReadLine(t, &s), kOk);
  EXPECT_EQ(s, std::string(env::kMaxLineBytes, 'x'));
  ASSERT_EQ(env::ReadLine(t, &s), kOk);
  EXPECT_EQ(s, "next");
  ASSERT_EQ(env::ReadItem(t, &s), kOk);
  EXPECT_EQ(s.size(), env::kMaxLineBytes);
  ASSERT_EQ(env::ReadItem(t, &s), kOk);
  EXPECT_EQ(s, "item");
  EXPECT_TRUE(env::AtEnd(t));
  env::CloseTextIn(t);
}

// A write that falls short (here: past the file size limit, as on a full
// disk) or fails is taken back to the end it was given.
TEST(AppendAt, AFailedWriteLeavesNothingOfItself) {
  th::TempDir dir;
  const std::string path = dir / "s";
  th::WriteFile(path, "old\r\n");
  EXPECT_TRUE(InChildWithSizeLimit(10, [&] {
    env::File f;
    return env::Open(f, path, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No) == kOk &&
           env::AppendAt(f, 5, "a line too long\r\n") == kErrDiskFull;
  }));
  EXPECT_EQ(th::ReadFile(path), "old\r\n");
  env::File f;
  ASSERT_EQ(env::Open(f, path, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No), kOk);
  EXPECT_EQ(env::AppendAt(f, 5, "new\r\n"), kOk);
  env::Close(f);
  EXPECT_EQ(th::ReadFile(path), "old\r\nnew\r\n");
}

// LockWithin waits out a short hold and gives up on a long one.
TEST(Locks, LockWithinWaitsOnlySoLong) {
  th::TempDir dir;
  const std::string path = dir / "SALVO.SCR";
  th::WriteFile(path, "");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    env::File held;
    if (env::Open(held, path, env::Access::ReadWrite, env::Lock::Exclusive, env::Create::No) != kOk) _exit(2);
    if (write(ready[1], "y", 1) != 1) _exit(2);
    env::SleepSeconds(0.6);
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  env::File f;
  ASSERT_EQ(env::Open(f, path, env::Access::ReadWrite, env::Lock::None, env::Create::No), kOk);
  EXPECT_EQ(env::LockWithin(f, env::Lock::Exclusive, 0.1), kErrLocked);
  EXPECT_EQ(env::LockWithin(f, env::Lock::Exclusive, 10), kOk);
  EXPECT_EQ(env::Unlock(f), kOk);
  env::Close(f);
  waitpid(pid, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
}

// A replacement: readers see the old file until the close puts the new one
// in place; a link stays a link (also one that points at nothing yet); a
// failed write keeps the old file; no temporary file is left over.
TEST(ReplaceTextOut, TheOldFileUntilTheNewOneIsWhole) {
  th::TempDir dir;
  const std::string real = dir / "real.txt";
  th::WriteFile(real, "old");
  chmod(real.c_str(), 0640);
  ASSERT_EQ(symlink("real.txt", (dir / "link.txt").c_str()), 0);
  env::TextOut t;
  ASSERT_EQ(env::ReplaceTextOut(t, dir / "link.txt"), kOk);
  ASSERT_EQ(env::WriteTextOut(t, "new"), kOk);
  EXPECT_EQ(th::ReadFile(real), "old");
  ASSERT_EQ(env::CloseTextOut(t), kOk);
  EXPECT_EQ(th::ReadFile(real), "new");
  struct stat st;
  ASSERT_EQ(lstat((dir / "link.txt").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(real.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ASSERT_EQ(symlink("sub/later.txt", (dir / "dangling").c_str()), 0);
  ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
  ASSERT_EQ(env::ReplaceTextOut(t, dir / "dangling"), kOk);
  ASSERT_EQ(env::WriteTextOut(t, "made"), kOk);
  ASSERT_EQ(env::CloseTextOut(t), kOk);
  EXPECT_EQ(th::ReadFile(dir / "sub/later.txt"), "made");

  ASSERT_EQ(env::ReplaceTextOut(t, real), kOk);
  env::FailNth(1, ENOSPC);
  EXPECT_EQ(env::WriteTextOut(t, "torn"), kErrDiskFull);
  env::FailNth(0, 0);
  EXPECT_EQ(env::CloseTextOut(t), kOk) << "the failed write was reported already";
  EXPECT_EQ(th::ReadFile(real), "new");

  // A program that ends without closing leaves no temporary file.
  pid_t pid = fork();
  if (pid == 0) {
    env::TextOut u;
    if (env::ReplaceTextOut(u, real) != kOk || env::WriteTextOut(u, "half") != kOk) _exit(1);
    exit(0);
  }
  waitpid(pid, nullptr, 0);
  EXPECT_EQ(th::ReadFile(real), "new");
  std::vector<std::string> names;
  for (const char* sub : {"", "/sub"}) {
    DIR* d = opendir((dir.path() + sub).c_str());
    while (dirent* e = readdir(d)) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", ".", "..", "..", "dangling", "later.txt", "link.txt",
                                             "real.txt", "sub"}));
}

// The league's files and the index go through the same replacement as the
// bulletins: a link to them stays a link, and the sysop's permissions stay.
TEST(ReplaceFile, KeepsALinkALinkAndTheFilesPermissions) {
  struct Case {
    const char* what;
    std::function<int(const std::string& path)> replace;
  } cases[] = {
      {"bytes", [](const std::string& p) { return env::ReplaceFile(p, "new"); }},
      {"records", [](const std::string& p) {
         env::File f;
         int rc = env::OpenReplacement(f, p, env::Lock::Exclusive);
         if (rc == kOk) rc = env::WriteRecord(f, 1, 3, "new");
         if (rc == kOk) rc = env::PutInPlace(f, p);
         env::Close(f);
         return rc;
       }},
  };
  for (const Case& c : cases) {
    th::TempDir dir;
    ASSERT_EQ(mkdir((dir / "web").c_str(), 0755), 0);
    const std::string real = dir / "web/SALVONET.HOF";
    th::WriteFile(real, "old");
    chmod(real.c_str(), 0644);
    ASSERT_EQ(symlink("web/SALVONET.HOF", (dir / "SALVONET.HOF").c_str()), 0);
    ASSERT_EQ(c.replace(dir / "SALVONET.HOF"), kOk) << c.what;
    EXPECT_EQ(th::ReadFile(real), "new") << c.what;
    struct stat st;
    ASSERT_EQ(lstat((dir / "SALVONET.HOF").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u) << c.what;
    EXPECT_EQ(th::FileSize(real + ".new"), -1) << c.what;
  }
}

// A bulletin the process may write in a folder it may not write in: no
// temporary file can be made there, so it is rewritten in place (root
// writes anywhere, so the try runs as nobody).
TEST(ReplaceTextOut, InAFolderItMayNotWriteInTheFileIsRewrittenInPlace) {
  th::TempDir dir;
  chmod(dir.path().c_str(), 0755);
  mkdir((dir / "text").c_str(), 0755);
  const std::string blt = dir / "text/BULL.ASC";
  th::WriteFile(blt, "an old bulletin, longer than the new one");
  chmod(blt.c_str(), 0666);
  chmod((dir / "text").c_str(), 0555);
  pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    env::TextOut t;
    if (env::ReplaceTextOut(t, blt) != kOk || env::WriteTextOut(t, "new") != kOk) _exit(1);
    _exit(env::CloseTextOut(t) == kOk ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  chmod((dir / "text").c_str(), 0755);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(th::ReadFile(blt), "new");
}

}  // namespace

