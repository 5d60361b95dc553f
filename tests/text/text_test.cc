// The numbers callers type and files hold, and the first letter of an
// answer.
#include "text/text.h"

#include <gtest/gtest.h>

namespace {

TEST(Text, LeadingNumbersAsTypedAndAsStored) {
  struct Case {
    const char* text;
    int number, digits;
  };
  const Case cases[] = {
      {"7", 7, 7},           {"07", 7, 7},          {"7th", 7, 7},        {"  12", 12, 12},
      {"-3", -3, 0},         {"+4", 4, 0},          {"- 3", 0, 0},        {"abc", 0, 0},
      {"", 0, 0},            {" ", 0, 0},           {"2h", 2, 2},         {"32767", 32767, 32767},
      {"32768", 32767, 32767}, {"-32768", -32768, 0}, {"-99999999999", -32768, 0},
      {"123456789012345678901234567890", 32767, 32767},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeadingNumber(c.text), c.number) << '"' << c.text << '"';
    EXPECT_EQ(LeadingDigits(c.text), c.digits) << '"' << c.text << '"';
  }
}

TEST(Text, FirstUpperFoldsOnlyTheLettersAToZ) {
  EXPECT_EQ(FirstUpper(""), '\0');
  EXPECT_EQ(FirstUpper("yes"), 'Y');
  EXPECT_EQ(FirstUpper("Nope"), 'N');
  EXPECT_EQ(FirstUpper("2h"), '2');
  EXPECT_EQ(FirstUpper("\x84"), '\x84');  // code page 437 a-umlaut stays as it is
}

}  // namespace
