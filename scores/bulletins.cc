// The ASCII and the ANSI status bulletin.
//
// A bulletin is CP437 text with CR LF line ends, written as a file (no
// character set translation). The ANSI one is the ASCII one with colour
// codes added; blanks are counted on the visible text only, so both line up
// in the same columns:
//
//    1  " "
//    2  BBSName, blanks to column 58, credit text from column 59
//    3  date (mm-dd-yyyy), 64 blanks, time (hh:mm)
//    4  ProgTitle, centred
//    5  " "
//    6  23 blanks, "Game Status as of ", date, " ", time
//    7  78 x 196
//    8  table heading (Player One from column 7, Player Two from 34,
//       Next from 63, Guesses from 70)
//    9  78 x 196
//   10  one line per game: number in columns 1-3, Player1 from 5,
//       Player2 (or the dare) from 34, Next from 63, guesses in 70-73
//   11  78 x 205
//   12  the hall of fame (scorefile.cc)
//
// The file is created or emptied in place and then written, so a bulletin
// that the BBS reaches through a link stays linked.
#include <string>
#include <vector>

#include "platform/rterror.h"
#include "scores/hall_of_fame.h"
#include "scores/scores.h"
#include "text/text.h"

BulletinSettings Bulletins;

namespace {

const char kSingleRule = '\xC4';  // CP437 196
const char kDoubleRule = '\xCD';  // CP437 205
const char* const kNullPath = "NULL";
const char* const kDare = "Play me - I dare you!";

// Colour codes of the ANSI bulletin.
const std::string kEsc(1, '\x1b');
const std::string kCyanBold = kEsc + "[0;36;1m";
const std::string kGreenBold = kEsc + "[0;32;1m";
const std::string kWhite = kEsc + "[0;37m";
const std::string kHeading = kEsc + "[50;36m";
const std::string kWhiteBold = kEsc + "[0;37;1m";
const std::string kYellowBold = kEsc + "[0;33;1m";
const std::string kMagentaBold = kEsc + "[0;35;1m";

// `n` blanks, none when n is not positive.
std::string Blanks(long n) { return n > 0 ? std::string(static_cast<size_t>(n), ' ') : ""; }

std::string RightAligned(long value, int width) {
  std::string s = std::to_string(value);
  return Blanks(width - static_cast<long>(s.size())) + s;
}

struct Stamp {
  std::string date, time;
};

void StatusSection(std::string& text, BulletinStyle style, const Stamp& now,
                   const std::vector<GameRow>& rows, void (*mark)()) {
  const bool ansi = style == BulletinStyle::Ansi;
  // A name the door has not cut (the maintenance utility uses it as read)
  // is cut here to keep at least one blank before the credit text.
  std::string name = Bulletins.BBSName;
  if (name.size() > 58) name.resize(57);

  text += " \r\n";
  if (ansi) text += kCyanBold;
  text += name + Blanks(58 - static_cast<long>(name.size())) + kCreditText + "\r\n";
  text += now.date + Blanks(64) + now.time + "\r\n";
  text += CentreBlanks(std::string(kProgTitle).size()) + kProgTitle + "\r\n";
  text += " \r\n";
  text += Blanks(23);
  if (ansi) text += kGreenBold;
  text += "Game Status as of " + now.date + " " + now.time + "\r\n";
  if (ansi) text += kWhite;
  text += Repeat(kSingleRule, 78) + "\r\n";
  if (ansi) text += kHeading;
  text += "Game  Player One" + Blanks(17) + "Player Two" + Blanks(19) + "Next   Guesses\r\n";
  if (ansi) text += kWhite;
  text += Repeat(kSingleRule, 78) + "\r\n";

  long n = 0;
  for (const GameRow& row : rows) {
    ++n;
    const std::string& second = row.Player2 == "**" ? std::string(kDare) : row.Player2;
    if (ansi) text += kWhiteBold;
    text += RightAligned(n, 3) + " ";
    if (ansi) text += kGreenBold;
    text += row.Player1 + Blanks(29 - static_cast<long>(row.Player1.size()));
    if (ansi) text += kYellowBold;
    text += second + Blanks(29 - static_cast<long>(second.size()));
    if (ansi) text += kMagentaBold;
    text += row.Next + Blanks(4) + RightAligned(LeadingDigits(row.Guesses), 4) + "\r\n";
    if (mark != nullptr) mark();
  }

  if (ansi) text += kWhite;
  text += Repeat(kDoubleRule, 78) + "\r\n";
}

void WriteBulletin(const std::string& path, BulletinStyle style, const Stamp& now,
                   const std::vector<GameRow>& rows, void (*mark)()) {
  env::TextOut out;
  // A path that cannot be created is the handler's to report; when it lets
  // the program go on, there is no file to write this bulletin to.
  if (Checked([&] { return env::CreateTextOut(out, path); }) != kOk) return;
  std::string text;
  StatusSection(text, style, now, rows, mark);
  WriteHallOfFame(out, text, style);
}

}  // namespace

void WriteBulletins(const std::vector<GameRow>& rows, void (*mark)()) {
  // One stamp for both bulletins, so that they agree.
  const Stamp now{env::DateText(), env::TimeText()};
  if (Bulletins.AsciiBulletin != kNullPath)
    WriteBulletin(Bulletins.AsciiBulletin, BulletinStyle::Ascii, now, rows, mark);
  if (Bulletins.AnsiBulletin != kNullPath)
    WriteBulletin(Bulletins.AnsiBulletin, BulletinStyle::Ansi, now, rows, mark);
}
