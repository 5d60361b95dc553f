// The door's run-time error handler, driven directly.
#include "door/errors.h"

#include <gtest/gtest.h>

#include "doorio/screen.h"

// A line number in a death test's pattern: GoogleTest's own simple
// expressions on Windows know no brackets.
#ifdef GTEST_USES_SIMPLE_RE
#define LINE_NUMBER_RE "\\d+"
#else
#define LINE_NUMBER_RE "[1-9][0-9]*"
#endif

namespace {

void Reset(int marker) {
  SetErrorHandler(DoorErrorHandler);
  Door = DoorVars{};
  Door.ProgName = "Broadside";
  Door.ErrorMarker = marker;
  Door.DelaySecs = 0.001;  // the real wait is 3 seconds
}

TEST(DoorErrors, LockedGameFileIsTriedAgainFiftyTimes) {
  Reset(70);
  int calls = 0;
  EXPECT_EQ(Checked([&] { return ++calls <= 50 ? int(kErrLocked) : int(kOk); }), kOk);
  EXPECT_EQ(calls, 51);
  EXPECT_EQ(Door.RetryCount, 50);
}

TEST(DoorErrors, BadRecordNumberIsRetriedLikeALock) {
  Reset(70);
  int calls = 0;
  EXPECT_EQ(Checked([&] { return ++calls == 1 ? int(kErrBadRecord) : int(kOk); }), kOk);
  EXPECT_EQ(Door.RetryCount, 1);
}

// A game another node holds through every retry is busy, not broken: the
// lock goes back to the code that asked for it, and the door goes on.
TEST(DoorErrors, StillLockedAfterTheRetriesGoesBackToTheOpener) {
  Reset(70);
  int calls = 0;
  EXPECT_EQ(Checked([&] { ++calls; return int(kErrLocked); }), kErrLocked);
  EXPECT_EQ(calls, 51);
  EXPECT_EQ(Door.RetryCount, 50);
  // With the budget used up, the next lock goes back at once.
  EXPECT_EQ(Checked([&] { ++calls; return int(kErrLocked); }), kErrLocked);
  EXPECT_EQ(calls, 52);
}

TEST(DoorErrorsDeathTest, BadRecordAfterTheRetriesEndsTheDoor) {
  Reset(70);
  EXPECT_EXIT(Checked([] { return int(kErrBadRecord); }), testing::ExitedWithCode(kExitFatalError),
              "^Bad record number.\nPlease notify SysOp: Program failure in Main Module of Broadside.\n"
              "Error # 63 in line " LINE_NUMBER_RE ".\n$");
}

TEST(DoorErrorsDeathTest, LockBeforeAnyGameFileIsFatalAtOnce) {
  Reset(0);
  int calls = 0;
  EXPECT_EXIT(Checked([&] { ++calls; return int(kErrLocked); }), testing::ExitedWithCode(kExitFatalError),
              "Permission denied.");
}

TEST(DoorErrorsDeathTest, EveryFatalErrorHasItsMessage) {
  struct Case {
    int err;
    const char* message;
  } cases[] = {
      {kErrBadFileMode, "Bad file mode or file not open."},
      {kErrDeviceIO, "Comm Port I/O Error."},
      {kErrDiskFull, "Disk is full!"},
      {kErrPastEnd, "Input past end of file."},
      {kErrBadRecord, "Bad record number."},
      {kErrBadName, "Bad file name specified."},
      {kErrAccess, "Path/File access error."},
      {kErrPathNotFound, "Path not found."},
      {kErrFileExists, "Unknown error."},
      {kErrUnknown, "Unknown error."},
  };
  for (const Case& c : cases) {
    Reset(0);
    EXPECT_EXIT(Checked([&] { return c.err; }), testing::ExitedWithCode(kExitFatalError),
                std::string("^") + c.message + "\nPlease notify SysOp.*\nError # " + std::to_string(c.err) +
                    " in line")
        << c.err;
  }
}

TEST(DoorErrors, MissingFileGoesBackToTheCodeThatOpenedIt) {
  Reset(70);
  EXPECT_EQ(Checked([] { return int(kErrNotFound); }), kErrNotFound);
}

TEST(DoorErrors, LineErrorIsPassedOverOnlyWhenExpected) {
  Reset(57);
  EXPECT_EQ(Checked([] { return int(kErrDeviceIO); }), kErrDeviceIO);
  EXPECT_EQ(Door.ErrorMarker, 1);
  EXPECT_EQ(Door.RetryCount, 1);
  EXPECT_EXIT(Checked([] { return int(kErrDeviceIO); }), testing::ExitedWithCode(kExitFatalError),
              "Comm Port I/O Error.");
}

}  // namespace
