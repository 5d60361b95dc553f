#include <gtest/gtest.h>

#include "doorio/internal.h"

using namespace std::string_literals;

namespace {

using namespace doorio;

// What a line read makes of `bytes` as they come off the line: the line
// typed, the echo, and whether Enter ended it.
struct Typed {
  std::string line, echo;
  bool done = false;
};

Typed Type(const std::string& bytes, CharSet cs, bool telnet = false) {
  TelnetIn t;
  EnterFold e;
  KeyDecoder k;
  std::string data = bytes, folded;
  if (telnet) {
    data.clear();
    TelnetFilter(t, bytes, &data);
  }
  FoldEnter(e, data, &folded);
  LineEditor ed;
  std::string echo;
  for (char c : folded) {
    if (ed.done) break;
    EditLine(ed, DecodeKey(k, static_cast<unsigned char>(c), cs), &echo);
  }
  return {ed.line, echo, ed.done};
}

TEST(LineEditor, KeysMakeTheLine) {
  struct Case {
    const char* what;
    std::string bytes;
    CharSet cs;
    std::string line, echo;
  };
  const Case cases[] = {
      {"plain", "abc\r", CharSet::ASCII, "abc", "abc\r\n"},
      {"LF alone ends", "ab\n", CharSet::ASCII, "ab", "ab\r\n"},
      {"Enter alone", "\r\n", CharSet::ASCII, "", "\r\n"},
      {"backspace and DEL", "abc\b\x7f" "d\r", CharSet::ASCII, "ad", "abc\b \b\b \bd\r\n"},
      {"erase on an empty line", "\b\x7fx\r", CharSet::ASCII, "x", "x\r\n"},
      {"control characters dropped", "a\x01\x07\t\x1a\x00" "b\r"s, CharSet::ASCII, "ab", "ab\r\n"},
      {"arrow keys dropped", "a\x1b[A\x1b[12;3Hb\x1bOPc\r", CharSet::ASCII, "abc", "abc\r\n"},
      {"colour codes dropped", "\x1b[1;31mred\x1b[0m\r", CharSet::ASCII, "red", "red\r\n"},
      {"ESC and a letter dropped", "a\x1bxb\r", CharSet::ASCII, "ab", "ab\r\n"},
      {"lone ESC before Enter", "ab\x1b\r", CharSet::ASCII, "ab", "ab\r\n"},
      {"high bytes kept in CP437", "a\x82\xff" "b\r", CharSet::CP437, "a\x82" "b", "a\x82" "b\r\n"},
      {"high bytes dropped in ASCII", "a\x82\xc3\xa9" "b\r", CharSet::ASCII, "ab", "ab\r\n"},
      {"UTF-8 e acute is CP437 0x82", "caf\xc3\xa9\r", CharSet::UTF8, "caf\x82", "caf\x82\r\n"},
      {"UTF-8 box line is CP437 0xC4", "\xe2\x94\x80\r", CharSet::UTF8, "\xc4", "\xc4\r\n"},
      {"UTF-8 without a CP437 glyph dropped", "a\xe2\x82\xacz\xf0\x9f\x98\x80\r", CharSet::UTF8, "az",
       "az\r\n"},
      {"UTF-8 overlong and stray bytes dropped", "a\xc0\x81\x80\xe0\x80\x9b" "b\r", CharSet::UTF8, "ab",
       "ab\r\n"},
      {"UTF-8 C1 CSI dropped", "a\xc2\x9b" "b\r", CharSet::UTF8, "ab", "ab\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Typed t = Type(c.bytes, c.cs);
    EXPECT_TRUE(t.done);
    EXPECT_EQ(t.line, c.line);
    EXPECT_EQ(t.echo, c.echo);
  }
}

TEST(LineEditor, AtMost78Characters) {
  Typed t = Type(std::string(80, 'x') + "\b" + "yz\r", CharSet::ASCII);
  EXPECT_EQ(t.line, std::string(77, 'x') + "y");
  EXPECT_EQ(t.echo, std::string(78, 'x') + "\b \by\r\n");
}

TEST(EnterFold, EachFormOfEnterCountsOnce) {
  struct Case {
    std::vector<std::string> reads;
    std::string out;
  };
  const Case cases[] = {
      {{"a\r\nb\r\n"}, "a\rb\r"},
      {{"a\r\0b\r"s}, "a\rb\r"},
      {{"a\nb\n"}, "a\rb\r"},
      {{"a\r", "\nb"}, "a\rb"},  // CR LF split across two reads
      {{"\r\r"}, "\r\r"},        // two Enters
      {{"\n\r\n"}, "\r\r"},
  };
  for (const Case& c : cases) {
    EnterFold e;
    std::string out;
    for (auto& r : c.reads) FoldEnter(e, r, &out);
    EXPECT_EQ(out, c.out);
  }
}

TEST(Telnet, CommandsDroppedAndIacUndoubled) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::string data;
  };
  const Case cases[] = {
      {"negotiations", {"\xff\xfd\x01" "a\xff\xfb\x03" "b\xff\xfe\x22\xff\xfc\x18"}, "ab"},
      {"subnegotiation", {"a\xff\xfa\x18\x00" "VT100\xff\xf0" "b"s}, "ab"},
      {"IAC inside a subnegotiation", {"\xff\xfa\x1f\xff\xff\x01\xff\xf0" "c"}, "c"},
      {"two-byte commands", {"a\xff\xf1\xff\xf6" "b"}, "ab"},
      {"255 before an ordinary byte", {"a\xff" "b", "\xff", "c"}, "abc"},
      {"IAC IAC is data", {"a\xff\xff" "b"}, "a\xff" "b"},
      {"split across reads", {"a\xff", "\xfd", "\x01" "b\xff", "\xff"}, "ab\xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TelnetIn t;
    std::string out;
    for (auto& r : c.reads) TelnetFilter(t, r, &out);
    EXPECT_EQ(out, c.data);
  }
  // Through the whole input path: CR NUL is one Enter, IAC IAC a 0xFF that a
  // CP437 line does not keep.
  Typed typed = Type("a\xff\xfd\x01" "b\xff\xff\r\0c\r"s, CharSet::CP437, true);
  EXPECT_EQ(typed.line, "ab");
}

// Whether the socket is the caller's telnet connection or a BBS's
// pass-through, no byte of the door's may read as a telnet command, and no
// NUL follows a CR for a pass-through to show.
TEST(Telnet, SocketOutputHasNoTelnetByte) {
  EXPECT_EQ(ForSocket("a\xff" "b\r\nc\r\x1b[K\xcd"), "a b\r\nc\r\x1b[K\xcd");
}

// The terminal's answer to the cursor-position request, in the reads as
// they come (a tenth of a second apart: nothing is held long enough to be
// let go by age here).
TEST(CursorReport, TheAnswerIsTakenOutAndTheKeysPass) {
  struct Case {
    const char* what;
    std::vector<std::string> reads;
    std::string keys;
    bool came;
    int row, col;
  };
  const Case cases[] = {
      {"whole", {"\x1b[24;2R"}, "", true, 24, 2},
      {"byte by byte", {"\x1b", "[", "1", ";", "3", "R"}, "", true, 1, 3},
      {"in pieces among keys", {"ab\x1b[", "12;", "3Rcd\r"}, "abcd\r", true, 12, 3},
      {"keys before it held back nothing", {"\r", "x\x1b[1;2R", "y"}, "\rxy", true, 1, 2},
      {"an arrow key is the caller's", {"\x1b[A", "\x1b[7;2R"}, "\x1b[A", true, 7, 2},
      {"ESC and a key are the caller's", {"\x1bx\x1b\x1b[1;2R"}, "\x1bx\x1b", true, 1, 2},
      {"a colour code is no answer", {"\x1b[1;31m"}, "\x1b[1;31m", false, 0, 0},
      {"ESC O R (F3) is no answer", {"\x1bOR"}, "\x1bOR", false, 0, 0},
      {"only the first answer is taken", {"\x1b[1;2R\x1b[1;3R"}, "\x1b[1;3R", true, 1, 2},
      {"garbled: no column", {"\x1b[5R"}, "", true, 0, 0},
      {"garbled: empty", {"\x1b[;Rk"}, "k", true, 0, 0},
      {"garbled: three numbers", {"\x1b[1;2;3R"}, "", true, 0, 0},
      {"garbled: column 0", {"\x1b[1;0R"}, "", true, 0, 0},
      {"garbled: a private form", {"\x1b[?1;2R"}, "", true, 0, 0},
      {"garbled: too many digits", {"\x1b[99999;2R"}, "", true, 0, 0},
      {"too long for an answer", {"\x1b[" + std::string(20, '1') + "R"}, "\x1b[" + std::string(20, '1') + "R",
       false, 0, 0},
      // A garbled answer is swallowed up to its R, whatever it holds, as
      // long as it comes on: what ends a key's sequence is no end here.
      {"garbled: letters", {"\x1b[xyzR"}, "", true, 0, 0},
      {"garbled: a letter among numbers", {"\x1b[1;2xR", "k"}, "k", true, 0, 0},
      {"garbled: letters in pieces", {"\x1b[xy", "z", "Rk"}, "k", true, 0, 0},
      {"garbled: blanks and signs", {"\x1b[1 A!~;R"}, "", true, 0, 0},
      // A key's sequence that ends its read is the caller's, and what he
      // types after it is his.
      {"an arrow key, then R typed", {"\x1b[A", "R"}, "\x1b[AR", false, 0, 0},
      {"keys typed fast after an arrow key", {"\x1b[Dab\r"}, "\x1b[Dab\r", false, 0, 0},
      {"a function key, then its answer", {"\x1b[15~", "\x1b[2;3R"}, "\x1b[15~", true, 2, 3},
      {"an arrow key and ESC in one read", {"\x1b[B\x1b[1;2R"}, "\x1b[B", true, 1, 2},
      {"garbled letters broken by a key", {"\x1b[xy\x7fz", "R"}, "\x1b[xy\x7fzR", false, 0, 0},
      {"garbled letters too long", {"\x1b[" + std::string(20, 'x') + "R"}, "\x1b[" + std::string(20, 'x') + "R",
       false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CursorReport r;
    r.armed = true;
    std::string keys;
    double now = 0;
    for (const std::string& read : c.reads) {
      EXPECT_FALSE(ReleaseHeld(r, now, 1.0, &keys));
      FilterReport(r, read, now, &keys);
      now += 0.1;
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(r.came, c.came);
    EXPECT_EQ(r.row, c.row);
    EXPECT_EQ(r.col, c.col);
    EXPECT_EQ(r.armed, !c.came);
  }
}

TEST(CursorReport, WhatWaitsTooLongForItsEndWasTyped) {
  CursorReport r;
  r.armed = true;
  std::string keys;
  FilterReport(r, "a\x1b", 10.0, &keys);
  EXPECT_EQ(keys, "a");
  EXPECT_FALSE(ReleaseHeld(r, 10.9, 1.0, &keys));
  EXPECT_TRUE(ReleaseHeld(r, 11.0, 1.0, &keys));
  EXPECT_EQ(keys, "a\x1b");
  EXPECT_FALSE(ReleaseHeld(r, 12.0, 1.0, &keys));
  // Still armed: a late answer is taken out yet.
  FilterReport(r, "\x1b[3;3R", 20.0, &keys);
  EXPECT_EQ(keys, "a\x1b");
  EXPECT_TRUE(r.came);
  // Not armed (no request out, or already answered): nothing is held or taken.
  CursorReport idle;
  keys.clear();
  FilterReport(idle, "\x1b[3;3R\x1b", 0, &keys);
  EXPECT_EQ(keys, "\x1b[3;3R\x1b");
  EXPECT_FALSE(ReleaseHeld(idle, 100, 1.0, &keys));
}

TEST(KeyDecoder, AWholeSequenceIsOneKey) {
  struct Case {
    std::string bytes;
    CharSet cs;
  };
  const Case cases[] = {{"\x1b[A", CharSet::ASCII}, {"\x1bOP", CharSet::ASCII}, {"\xe2\x94\x80", CharSet::UTF8}};
  for (const Case& c : cases) {
    KeyDecoder k;
    int counted = 0;
    for (char b : c.bytes) {
      Key key = DecodeKey(k, static_cast<unsigned char>(b), c.cs);
      if (key.kind == KeyKind::Begin) k.discard = true;  // as DoorPause takes it
      if (key.kind != KeyKind::None) ++counted;
    }
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(DecodeKey(k, 'x', c.cs).kind, KeyKind::Char);  // the next key is clean
  }
}

}  // namespace
