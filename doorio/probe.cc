// AUTO on configuration line 5: the character set each caller's terminal
// shows, found out at log-on. No drop file says it, but a terminal tells
// where its cursor is when asked, and a two-byte UTF-8 character moves that
// cursor one column on a UTF-8 terminal and two (one for each byte) on a
// code page 437 terminal such as SyncTERM or NetRunner.
#include <cstdlib>

#include "doorio/internal.h"
#include "platform/line.h"

namespace doorio {

namespace {

// From the left edge: e acute in UTF-8 and the cursor-position request;
// then back to the left edge and the line erased, which takes away both
// what a UTF-8 terminal drew (the e) and what a code page 437 one did (two
// box and sign characters). All in one write, so nothing of it stays on
// the screen while the door waits for the answer.
const char kProbe[] = "\r\xc3\xa9\x1b[6n\r\x1b[K";
// The cursor's column after the character on a UTF-8 terminal (it was in
// column 1); a code page 437 terminal says 3.
constexpr int kUtf8Column = 2;
// How long a terminal may take to answer: a long round trip over the
// Internet, and short enough that one that never answers costs its caller
// less than a second at log-on, all told. An answer that comes later is
// still taken out of his keys (Report stays armed).
constexpr double kAnswerWait = 0.9;

double AnswerWait() {
#ifdef SALVO_TESTING
  // Tests whose terminal answers give a loaded machine all the time it needs.
  if (const char* w = getenv("SALVO_TEST_ANSWER_WAIT")) return atof(w);
#endif
  return kAnswerWait;
}

}  // namespace

CharSet ProbeCharset() {
  FlushOutput();
  Report = CursorReport{};
  Report.armed = true;
  SendBytes(kProbe);
  const double until = env::MonotonicSeconds() + AnswerWait();
  // A line that ends meanwhile ends the visit once what was typed before
  // it has been taken, as anywhere else.
  bool ended = false;
  while (!Report.came && !ended) {
    double left = until - env::MonotonicSeconds();
    if (left <= 0) break;
    KeepTyped(ReceiveBytes(left, &ended));
  }
  return Report.came && Report.col == kUtf8Column ? CharSet::UTF8 : CharSet::CP437;
}

void SettleCharset() {
  Door.Charset = Door.ColourOn == 1 ? ProbeCharset() : CharSet::ASCII;
  // A Windows console shows what the door's bytes are in.
  if (Line.rawTty) line::SetTerminalCharset(Door.Charset == CharSet::UTF8);
}

}  // namespace doorio
