// The screen writer: what its calls send, colour codes included, and what
// they leave in the shared variables for the next output.
#include "doorio/screen.h"

#include <gtest/gtest.h>

#include "doorio/internal.h"

namespace {

using namespace doorio;

class Screen : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetForTest();
    Door = DoorVars{};
    Door.ColourOn = 1;
    Door.Charset = CharSet::CP437;
  }
  void TearDown() override { ResetForTest(); }
  static std::string Take() {
    std::string s = Out.buf;
    Out.buf.clear();
    return s;
  }
};

// Prompt, Blank and kInForce bring no colour of their own, so the single cyan code at the start
// serves all three lines, and the text colour is still cyan afterwards.
TEST_F(Screen, AColourChosenStaysInForceForWhatFollowsWithoutOne) {
  Say("Select an Option:", kCyan);
  Prompt("[L]eave Message ? ");
  Blank();
  Say("Yo!", kInForce);
  EXPECT_EQ(Take(), "\x1b[0;1;36mSelect an Option:\r\n[L]eave Message ? \r\nYo!\r\n");
  EXPECT_EQ(Reg.TextColour, kCyan);
  EXPECT_TRUE(Reg.OutLine.empty());
}

// Both pieces of the first line are red, but the second needs a new code to stop the blinking.
// "alone" names no colour and stays in the green of "BOB", so no code precedes it.
TEST_F(Screen, PiecesMakeOneLineAndEachKeepsItsOwnAttributes) {
  SayPieces({{"Bulls-eye!  ", kRed, kBell | kBlink}, {"You just got a hit", kRed}});
  SayPieces({{"Here is a message from ", kCyan}, {"BOB", kGreen}});
  SayPieces({{"alone"}});
  EXPECT_EQ(Take(),
            "\a\x1b[0;1;5;31mBulls-eye!  \x1b[0;1;31mYou just got a hit\r\n"
            "\x1b[0;1;36mHere is a message from \x1b[0;1;32mBOB\r\n"
            "alone\r\n");
  EXPECT_EQ(Reg.BeepFlag + Reg.BlinkFlag + Reg.CentreLine + Reg.HiliteColour, 0);
}

// The last "ab" shows both flags spent: no 39 blanks before it and no highlight. It needs no
// colour code either, because green was restored right after the highlighted B.
TEST_F(Screen, CentreAndHiliteAreOneShot) {
  Say("ab", kCyan, kCentre);
  Say("[B]egin", kGreen, kHilite);
  SayPart("ab");
  EXPECT_EQ(Take(), "\x1b[0;1;36m" + std::string(39, ' ') + "ab\r\n" +
                        "\x1b[0;1;32m[\x1b[0;1;37mB\x1b[0;1;32m]egin\r\nab");
}

}  // namespace
