// A folder of its own as the current directory, and an error handler that
// notes every error, raises the not-found flag for 53 and lets the program
// carry on, as the door's handler does for a missing file.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/rterror.h"
#include "store/currentgame.h"
#include "store/gameindex.h"
#include "tests/support/harness.h"

inline std::vector<int> g_errors;

inline ErrAction NoteError(int err, int) {
  g_errors.push_back(err);
  if (err == kErrNotFound) Rt.FileNotFound = 1;
  return ErrAction::Continue;
}

class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char buf[4096];
    ASSERT_NE(getcwd(buf, sizeof buf), nullptr);
    old_ = buf;
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    g_errors.clear();
    Rt = RtFlags{};
    SetErrorHandler(NoteError);
    CloseGameFile();
    UnlockIndex();
    Game.GameNumber = 0;
    Game.PlayerNumber = 0;
    Game.GameFlag = " ";
    ClearGame();
    Index = GameIndex{};
  }
  void TearDown() override {
    CloseGameFile();
    UnlockIndex();
    SetErrorHandler(nullptr);
    ASSERT_EQ(chdir(old_.c_str()), 0);
  }
  std::string Path(const std::string& name) const { return dir_ / name; }

  th::TempDir dir_;
  std::string old_;
};
