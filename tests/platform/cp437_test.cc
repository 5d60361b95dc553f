#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Cp437, TheCharactersTheScreensAndConsoleUse) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0x01, "\u263A"},  // ends the maintenance completion line
      {0xCD, "\u2550"},  // double rule
      {0xC4, "\u2500"},  // single rule
      {0xB3, "\u2502"}, {0xDA, "\u250C"}, {0xBF, "\u2510"}, {0xC0, "\u2514"}, {0xD9, "\u2518"},
      {0xC2, "\u252C"}, {0xC1, "\u2534"}, {0xC3, "\u251C"}, {0xB4, "\u2524"}, {0xC5, "\u253C"},
      {0x80, "\u00C7"}, {0xE1, "\u00DF"}, {0xFB, "\u221A"}, {0xFF, "\u00A0"}, {0x7F, "\u2302"},
      {'A', "A"}, {' ', " "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp437::ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
  EXPECT_EQ(cp437::ToUtf8("ok \x01\xCD"), "ok \u263A\u2550");
}

TEST(Cp437, EveryByteHasItsOwnCharacterAndTheUpperHalfMapsBack) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    EXPECT_TRUE(seen.insert(cp437::kUnicode[b]).second) << b;
    if (b >= 0x20 && b < 0x7F) {
      EXPECT_EQ(cp437::kUnicode[b], char32_t(b)) << b;
    }
    if (b >= 0x80) {
      EXPECT_EQ(cp437::ByteOf(cp437::kUnicode[b]), b) << b;
    }
  }
  EXPECT_EQ(cp437::ByteOf(U'x'), 'x');
  EXPECT_EQ(cp437::ByteOf(U'\u263A'), -1);  // a control code's picture is no typed text
  EXPECT_EQ(cp437::ByteOf(U'\u20AC'), -1);  // the euro sign is not in the set
}

TEST(Cp437, Utf8OfEveryLength) {
  struct Case {
    char32_t cp;
    const char* utf8;
  } cases[] = {
      {0x41, "A"}, {0xA0, "\xC2\xA0"}, {0x7FF, "\xDF\xBF"}, {0x800, "\xE0\xA0\x80"},
      {0x2550, "\xE2\x95\x90"}, {0xFFFF, "\xEF\xBF\xBF"}, {0x1F600, "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    cp437::AppendUtf8(&out, c.cp);
    EXPECT_EQ(out, std::string("x") + c.utf8) << std::hex << uint32_t(c.cp);
  }
}

}  // namespace
