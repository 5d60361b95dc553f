/*
 * Checks the exact bytes that the print calls build from shared variables, and the small text
 * helpers beside them. A test fills `Reg` with text, colour and one-shot flags, calls a print
 * function and compares what gathered in `Out.buf`. `Door` decides whether colour codes go out and
 * in which character set. These variables outlive a test, so the fixture calls ResetForTest before
 * and after each one.
 */
#include <gtest/gtest.h>

#include "doorio/internal.h"

namespace {

using namespace doorio;

// Output is only collected here: nothing is written while it stays small.
class Output : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTest();
    Door.ColourOn = 0;
    Door.Charset = CharSet::ASCII;
    Reg.TextColour = 7;
  }
  void TearDown() override { ResetForTest(); }
  // Empties the buffer too, so a later Take() sees only newer output.
  static std::string Take() {
    std::string s = Out.buf;
    Out.buf.clear();
    return s;
  }
  static void Line(const std::string& text, int colour) {
    Reg.OutLine = text;
    Reg.TextColour = colour;
    DoorPrintLine();
  }
};

// With colour off, blink and highlight leave no trace, but the bell still sounds, and clearing the
// screen sends a form feed.
TEST_F(Output, PlainOutputHasNoEscapeEver) {
  Reg.BeepFlag = 1;
  Reg.BlinkFlag = 1;
  Reg.HiliteColour = 15;
  Line("[B]egin a new game", 2);
  Reg.OutLine = "Prompt? ";
  DoorPrompt();
  DoorClearScreen();
  Line("", 5);
  EXPECT_EQ(Take(), "\a[B]egin a new game\r\nPrompt? \x0c\r\n");
}

TEST_F(Output, OneShotFlagsLastOneOutput) {
  Reg.OutLine = "x";
  Reg.CentreLine = Reg.BeepFlag = Reg.BlinkFlag = 1;
  Reg.HiliteColour = 15;
  DoorPrint();
  EXPECT_TRUE(Reg.OutLine.empty());
  EXPECT_EQ(Reg.CentreLine + Reg.BeepFlag + Reg.BlinkFlag + Reg.HiliteColour, 0);
}

// The margin is half the unused width, rounded down: (80 - 17) / 2 gives 31. Text wider than 80
// gets none and is not cut.
TEST_F(Output, CentreLineOn80Columns) {
  Reg.CentreLine = 1;
  Line("Broadside Ver 3.4", 6);  // 17 characters: 31 blanks
  Reg.CentreLine = 1;
  Line("ab", 6);  // 39 blanks
  Reg.CentreLine = 1;
  Line(std::string(85, 'x'), 6);
  EXPECT_EQ(Take(), std::string(31, ' ') + "Broadside Ver 3.4\r\n" + std::string(39, ' ') + "ab\r\n" +
                        std::string(85, 'x') + "\r\n");
}

// The blank line leaves colour 6 unsent, so "c" still brings its code; "d" then follows on the
// same line without one.
TEST_F(Output, ColourSentOnlyWhenItChanges) {
  Door.ColourOn = 1;
  Line("a", 2);
  Line("b", 2);
  Line("", 6);  // a blank line needs no colour
  Reg.OutLine = "c";
  Reg.TextColour = 6;
  DoorPrint();
  Line("d", 6);
  EXPECT_EQ(Take(), "\x1b[0;1;32ma\r\nb\r\n\r\n\x1b[0;1;36mcd\r\n");
}

// Blink ends with a fresh colour code before the line end, so "after" needs none. Highlighting
// takes only the first bracketed letter: J, not G.
TEST_F(Output, BlinkAndHiliteLastOneOutput) {
  Door.ColourOn = 1;
  Reg.BlinkFlag = 1;
  Reg.BeepFlag = 1;
  Line("Hit!", 1);
  Line("after", 1);
  Reg.HiliteColour = 15;
  Line("[J]oin a [G]ame", 5);
  EXPECT_EQ(Take(),
            "\a\x1b[0;1;5;31mHit!\x1b[0;1;31m\r\nafter\r\n"
            "\x1b[0;1;35m[\x1b[0;1;37mJ\x1b[0;1;35m]oin a [G]ame\r\n");
}

// Colour 3 was the last one sent, yet "c" must carry its code again.
TEST_F(Output, ColourOffAndOnAgainSendsTheColourAfresh) {
  Door.ColourOn = 1;
  Line("a", 3);
  Door.ColourOn = 0;
  Line("b", 3);
  Door.ColourOn = 1;
  Line("c", 3);
  DoorClearScreen();
  EXPECT_EQ(Take(), "\x1b[0;1;33ma\r\nb\r\n\x1b[0;1;33mc\r\n\x1b[2J\x1b[H");
}

TEST_F(Output, CharacterSets) {
  const std::string rules = "\xcd\xc4\xfa\xb3";
  const std::string box = "\xda\xbf\xc0\xd9\xc3\xb4\xc2\xc1\xc5";
  struct Case {
    CharSet cs;
    std::string out;
  };
  const Case cases[] = {
      {CharSet::CP437, rules + box + "\r\n"},
      {CharSet::UTF8,
       "\u2550\u2500\u00b7\u2502\u250c\u2510\u2514\u2518\u251c\u2524\u252c\u2534\u253c\r\n"},
      {CharSet::ASCII, "=-.|+++++++++\r\n"},
  };
  for (const Case& c : cases) {
    Door.Charset = c.cs;
    Line(rules + box, 2);
    EXPECT_EQ(Take(), c.out);
  }
  // Escape codes pass every character set untouched.
  Door.Charset = CharSet::UTF8;
  Door.ColourOn = 1;
  Line("\xc4", 4);
  EXPECT_EQ(Take(), "\x1b[0;1;34m\u2500\r\n");
}

TEST(Charset, Line5Values) {
  struct Case {
    const char* text;
    bool ok;
    CharSet cs;
    bool detect;
  };
  const Case cases[] = {
      {"utf8", true, CharSet::UTF8, false},  {"Cp437", true, CharSet::CP437, false},
      {"ASCII", true, CharSet::ASCII, false}, {"auto", true, CharSet::CP437, true},
      {"UTF-8", false, CharSet::UTF8, false}, {"", false, CharSet::UTF8, false},
      {"AUTODETECT", false, CharSet::UTF8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CharSet cs = CharSet::UTF8;
    // Starts as the opposite of the expected value, so a parser that never sets it fails.
    bool detect = !c.detect;
    EXPECT_EQ(ParseCharset(c.text, &cs, &detect), c.ok);
    // For refused text only the return value counts; the row's other columns are fillers.
    if (!c.ok) continue;
    EXPECT_EQ(cs, c.cs);
    EXPECT_EQ(detect, c.detect);
  }
}

TEST(Trim, FieldsAndCase) {
  std::string s = "  Ace  ";
  DoorTrimRight(s);
  EXPECT_EQ(s, "  Ace");
  // The explicit length keeps the two NULs, which a plain C string would lose.
  s = std::string("BOB  \0\0", 7);
  DoorTrimField(s);
  EXPECT_EQ(s, "BOB");
  s = "abc xyz\x82";
  DoorUpperCase(s);
  EXPECT_EQ(s, "ABC XYZ\x82");
}

}  // namespace
