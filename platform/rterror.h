// Run-time errors: the one path from a failing file or line operation to
// the error handler of the running program.
//
// Each program installs one handler at start-up. A failing operation is
// reported with its error number and the source line of the call; the
// handler either ends the program (and does not return), or answers whether
// to carry on after the failing operation or to perform it again.
#pragma once

#include <source_location>

#include "platform/env.h"

// Where a failing call stands in the source. clang 14 (the fuzzing build)
// has no std::source_location with libstdc++; its __builtin_LINE gives the
// one thing the handlers use.
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
struct SourcePlace {
  static constexpr SourcePlace current(int line = __builtin_LINE()) { return SourcePlace{line}; }
  constexpr int line() const { return line_; }
  int line_ = 0;
};
#endif

enum class ErrAction { Continue, Retry };

using ErrHandler = ErrAction (*)(int err, int line);

// Flags the handlers raise for the two expected conditions; the code that
// opened the file tests and clears them right after the open.
struct RtFlags {
  int FileNotFound = 0;
  int FileLocked = 0;
};
extern RtFlags Rt;

void SetErrorHandler(ErrHandler handler);

// Hands `err` (non-zero) to the installed handler. Without a handler the
// answer is Continue.
ErrAction RaiseError(int err, SourcePlace where = SourcePlace::current());

// Performs `op` (a callable returning a run-time error number) until it
// succeeds or the handler says Continue. Returns 0 on success, otherwise the
// error the handler let pass.
template <class Op>
int Checked(Op op, SourcePlace where = SourcePlace::current()) {
  for (;;) {
    int err = op();
    if (err == kOk) return kOk;
    if (RaiseError(err, where) == ErrAction::Continue) return err;
  }
}
