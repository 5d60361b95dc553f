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
// A bulletin is written under a temporary name beside the file its path
// names (through any links) and renamed onto it when whole, so the BBS
// never shows a torn one, two writers never mix their lines (the last
// rename wins), a failed write leaves the old bulletin, and a link the
// sysop made stays a link.
#include <cctype>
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
    // The index is outside text: a crafted entry must not put terminal codes
    // into a bulletin the BBS shows its callers.
    const std::string first = WithoutControls(row.Player1);
    const std::string second = row.Player2 == "**" ? std::string(kDare) : WithoutControls(row.Player2);
    if (ansi) text += kWhiteBold;
    text += RightAligned(n, 3) + " ";
    if (ansi) text += kGreenBold;
    text += first + Blanks(29 - static_cast<long>(first.size()));
    if (ansi) text += kYellowBold;
    text += second + Blanks(29 - static_cast<long>(second.size()));
    if (ansi) text += kMagentaBold;
    text += WithoutControls(row.Next) + Blanks(4) + RightAligned(LeadingDigits(row.Guesses), 4) + "\r\n";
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
  if (Checked([&] { return env::ReplaceTextOut(out, path); }) != kOk) return;
  std::string text;
  StatusSection(text, style, now, rows, mark);
  WriteHallOfFame(out, text, style);
}

}  // namespace

std::string BulletinPathRefusal(const std::string& path, int line, const std::string& config_name,
                                PathLooks* shared) {
  if (path == kNullPath || path.empty()) return "";
  PathLooks own;
  PathLooks& kept = shared ? *shared : own;
  auto look = [&kept](const std::string& name) -> const env::FileLook& {
    auto it = kept.looks.find(name);
    if (it == kept.looks.end()) it = kept.looks.emplace(name, env::Look(name)).first;
    return it->second;
  };
  struct Named {
    std::string name, what;
  };
  // The data files by their fixed names (the index and the game files
  // belong to the store, the log to the maintenance utility; a bulletin is
  // checked against them all the same).
  std::vector<Named> files = {{config_name, "the configuration file"},
                              {"SALVO.CFG", "the configuration file"},
                              {"SALVO.NDX", "the game index"},
                              {kScoreFile, "the score file"},
                              {"SALVOMNT.LOG", "the maintenance log"},
                              {"SALVO.INS", "the instruction file"}};
  const size_t fixed_names = files.size();
  for (int n = 1; n <= 999; ++n) {
    std::string digits = std::to_string(n);
    files.push_back({"SALVO." + std::string(3 - digits.size(), '0') + digits, "a game file"});
  }
  // The file the bulletin would finally be written to, and its folder.
  const env::Target target = env::LookThrough(path);
  const size_t slash = target.path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
  std::string base = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  for (char& c : base) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  const bool in_data_folder = folder == "." || env::SameFile(folder, look(folder), ".", look("."));
  // A file with one name, and that in the data folder, is a data file only
  // by that name (unless a data file's name were a symbolic link to it,
  // which no board sets up): the data files need no look then.
  const bool only_by_name = in_data_folder && target.look.found && target.links == 1;
  for (size_t i = 0; i < files.size(); ++i) {
    const Named& f = files[i];
    std::string upper = f.name;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // By name in the data folder (in any case: some file systems ignore
    // it), or as the same file under another name. A file not there yet is
    // none of the data files that are; the few fixed ones are compared as
    // files (the configuration may be named by any path); a game file only
    // when the bulletin has more than one name, which spares the thousand
    // game names their look-ups.
    const bool here = f.name.find('/') == std::string::npos;
    bool same = (in_data_folder && here && base == upper) ||
                (target.look.found && (i < fixed_names || target.links > 1) && !(only_by_name && here) &&
                 env::SameFile(target.path, target.look, f.name, look(f.name)));
    if (same) {
      const std::string what = line == 9 ? "web page" : "bulletin";
      return "The " + what + " path of SALVO.CFG line " + std::to_string(line) + ", " + path + ", is " + f.what +
             " " + f.name + ": give the " + what + " a file of its own";
    }
  }
  return "";
}

void WriteBulletins(const std::vector<GameRow>& rows, void (*mark)()) {
  // One stamp for both bulletins, so that they agree.
  const Stamp now{env::DateText(), env::TimeText()};
  if (Bulletins.AsciiBulletin != kNullPath)
    WriteBulletin(Bulletins.AsciiBulletin, BulletinStyle::Ascii, now, rows, mark);
  if (Bulletins.AnsiBulletin != kNullPath)
    WriteBulletin(Bulletins.AnsiBulletin, BulletinStyle::Ansi, now, rows, mark);
}
