// The built-in code page 437 conversion against the build machine's own
// converter (glibc's iconv), which the static programs no longer load.
#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

#include "platform/cp437.h"
#include "platform/env.h"

namespace {

// glibc's iconv for one byte of code page 437, as a UTF-32 code point.
char32_t SystemCodePoint(unsigned char byte) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFFFFFF;
  char in[1] = {static_cast<char>(byte)};
  unsigned char out[4] = {0, 0, 0, 0};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = 4;
  size_t rc = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1) || ol != 0) return 0xFFFFFFFF;
  return static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | static_cast<uint32_t>(out[3]) << 24);
}

TEST(Charset, EveryByteAsTheSystemConverterHasIt) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "this C library has no CP437 converter";
  iconv_close(cd);
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(testing::Message() << "byte 0x" << std::hex << b);
    std::string byte(1, static_cast<char>(b)), utf8, back;
    ASSERT_TRUE(env::ConvertCharset("CP437", "UTF-8", byte, &utf8));
    std::string expected;
    cp437::AppendUtf8(&expected, SystemCodePoint(static_cast<unsigned char>(b)));
    EXPECT_EQ(utf8, expected);
    ASSERT_TRUE(env::ConvertCharset("UTF-8", "CP437", utf8, &back));
    EXPECT_EQ(back, byte);
    // The shared table draws pictures for the control codes; the rest is
    // the system's character.
    if (b >= 0x20 && b != 0x7F) {
      EXPECT_EQ(uint32_t(cp437::kUnicode[b]), uint32_t(SystemCodePoint(b)));
    }
  }
}

TEST(Charset, ConvertsBothWays) {
  const std::string rules = "\xCD\xC4\xDA\xB3 \xAB";  // double and single rule, corner, line, one half
  const std::string utf8 = "\u2550\u2500\u250C\u2502 \u00BD";
  std::string out;
  ASSERT_TRUE(env::ConvertCharset("CP437", "UTF-8", rules, &out));
  EXPECT_EQ(out, utf8);
  ASSERT_TRUE(env::ConvertCharset("UTF-8", "CP437", utf8, &out));
  EXPECT_EQ(out, rules);
  ASSERT_TRUE(env::ConvertCharset("ibm437", "utf8", "", &out));
  EXPECT_EQ(out, "");
}

TEST(Charset, RefusesWhatDoesNotFit) {
  struct Case {
    const char* what;
    const char* from;
    const char* to;
    std::string in;
  } cases[] = {
      {"unknown set", "KOI8-R", "UTF-8", "a"},
      {"no such character in code page 437", "UTF-8", "CP437", "\u20AC"},
      {"cut-off sequence", "UTF-8", "CP437", "\xE2\x94"},
      {"overlong slash", "UTF-8", "CP437", "\xC0\xAF"},
      {"lone continuation byte", "UTF-8", "CP437", "\x80"},
      {"surrogate", "UTF-8", "CP437", "\xED\xA0\x80"},
  };
  for (const Case& c : cases) {
    std::string out = "stale";
    EXPECT_FALSE(env::ConvertCharset(c.from, c.to, c.in, &out)) << c.what;
  }
}

}  // namespace
