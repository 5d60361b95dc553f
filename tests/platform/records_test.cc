// Record writes that the system takes only in part: the rest is written
// after them, and one that then fails leaves the record that was there
// (POSIX and Windows alike: the test hook cuts the write of either). And
// the decision whether two looks at names found the same file.
#include <errno.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "tests/support/harness.h"

namespace {

const std::string kOld1(59, '1'), kOld2(59, '2'), kNew(59, 'n');

TEST(WriteRecord, AShortWriteIsFinishedAndAFailedOnePutsBackWhatWasThere) {
  struct Case {
    const char* what;
    std::string before;
    env::Access access;
    long recno;
    int err;  // after the short write; 0: the rest goes down
    int rc;
    std::string after;
  } cases[] = {
      {"short, then the rest", kOld1 + kOld2, env::Access::ReadWrite, 1, 0, kOk, kNew + kOld2},
      {"short, then a full disk", kOld1 + kOld2, env::Access::ReadWrite, 1, ENOSPC, kErrDiskFull, kOld1 + kOld2},
      {"the last record", kOld1 + kOld2, env::Access::ReadWrite, 2, ENOSPC, kErrDiskFull, kOld1 + kOld2},
      {"past the end", kOld1, env::Access::ReadWrite, 2, ENOSPC, kErrDiskFull, kOld1},
      {"over a torn last record", kOld1 + "22", env::Access::ReadWrite, 2, ENOSPC, kErrDiskFull, kOld1 + "22"},
      {"past the end, then the rest", kOld1, env::Access::ReadWrite, 2, 0, kOk, kOld1 + kNew},
      {"beyond the end", kOld1, env::Access::ReadWrite, 3, ENOSPC, kErrDiskFull, kOld1},
      // Open for writing only, as a new game's file: nothing to read back.
      {"a new file", "", env::Access::Write, 1, ENOSPC, kErrDiskFull, ""},
      {"a new file, then the rest", "", env::Access::Write, 1, 0, kOk, kNew},
      {"beyond the end, for writing only", kOld1, env::Access::Write, 3, ENOSPC, kErrDiskFull, kOld1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    th::TempDir dir;
    const std::string path = dir / "r";
    th::WriteFile(path, c.before);
    env::File f;
    ASSERT_EQ(env::Open(f, path, c.access, env::Lock::None, env::Create::No), kOk);
    env::ShortNth(1, c.err);
    EXPECT_EQ(env::WriteRecord(f, c.recno, kNew.size(), kNew.data()), c.rc);
    env::ShortNth(0, 0);
    env::Close(f);
    EXPECT_EQ(th::ReadFile(path), c.after);
  }
}

// The cut applies to the one operation it names, and to its first write.
TEST(WriteRecord, TheCutNamesOneOperation) {
  th::TempDir dir;
  const std::string path = dir / "r";
  th::WriteFile(path, kOld1 + kOld2);
  env::File f;
  ASSERT_EQ(env::Open(f, path, env::Access::ReadWrite, env::Lock::None, env::Create::No), kOk);
  env::ShortNth(2, ENOSPC);
  EXPECT_EQ(env::WriteRecord(f, 1, kNew.size(), kNew.data()), kOk);
  EXPECT_EQ(env::WriteRecord(f, 2, kNew.size(), kNew.data()), kErrDiskFull);
  EXPECT_EQ(env::WriteRecord(f, 2, kNew.size(), kNew.data()), kOk);
  env::ShortNth(0, 0);
  env::Close(f);
  EXPECT_EQ(th::ReadFile(path), kNew + kNew);
}

// Two looks find the same file when both find one with the same handle of
// one mount, or else the same identity, and the same handle unless a look
// has none: a file server may give a removed file's inode number to
// another file, which only the handle tells apart.
TEST(SameLook, TheIdentityAndTheHandleDecide) {
  const env::FileIdentity one{7, 42}, other{7, 43};
  struct Case {
    const char* what;
    env::FileLook a, b;
    bool same;
  } cases[] = {
      {"one file", {true, one, "h1"}, {true, one, "h1"}, true},
      {"an inode number given again", {true, one, "h1"}, {true, one, "h2"}, false},
      {"no handle to tell", {true, one, ""}, {true, one, "h1"}, true},
      {"no handles at all", {true, one, ""}, {true, one, ""}, true},
      {"two files", {true, one, "h1"}, {true, other, "h1"}, false},
      {"a name that leads nowhere", {false, {}, ""}, {false, {}, ""}, false},
      {"one found", {true, one, "h1"}, {false, {}, ""}, false},
      // Within one mount the handles decide, the numbers unasked.
      {"one mount, one handle", {true, {}, "h1", 3}, {true, {}, "h1", 3}, true},
      {"one mount, two handles", {true, {}, "h1", 3}, {true, one, "h2", 3}, false},
      {"one mount, a number given again", {true, one, "h1", 3}, {true, one, "h2", 3}, false},
      // Across mounts (the same file system mounted twice) the numbers too.
      {"two mounts, one file", {true, one, "h1", 3}, {true, one, "h1", 4}, true},
      {"two mounts, no numbers to tell", {true, {}, "h1", 3}, {true, {}, "h1", 4}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(env::SameLook(c.a, c.b), c.same) << c.what;
    EXPECT_EQ(env::SameLook(c.b, c.a), c.same) << c.what;
  }
}

}  // namespace
