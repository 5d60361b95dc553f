// The score file and the hall of fame.
//
// SALVO.SCR, in the current directory: 8-bit text, every line ended by
// CR LF, two lines per finished game, oldest first, never shortened:
//
//   <result line> CR LF
//   -----         CR LF
//
// where the result line is one of
//   <winner> sank all of <loser>'s Broadsides on mm-dd-yyyy
//   <winner> won the game Vs. <quitter> by default on mm-dd-yyyy
// (built by the end of a game). Readers copy the lines as they are.
#include <string>

#include "platform/rterror.h"
#include "scores/hall_of_fame.h"
#include "scores/scores.h"

namespace {

const char kEsc = '\x1b';
const char kSingleRule = '\xC4';  // CP437 196

// Past this much the bulletin text is written out while the score file is
// still being copied, so a long hall of fame is not held whole in memory.
const size_t kFlushAt = 64 * 1024;

// The league's hall of fame, when this board is in a league: a heading of
// the same form as the board's own, then the results of every board.
void AppendLeagueHall(std::string& text, bool ansi) {
  if (!env::Exists(kLeagueFile) || !env::Exists(kLeagueHallFile)) return;
  env::TextIn hall;
  if (Checked([&] { return env::OpenTextIn(hall, kLeagueHallFile); }) != kOk) return;
  std::string league;
  if (env::AtEnd(hall) || Checked([&] { return env::ReadLine(hall, &league); }) != kOk) {
    env::CloseTextIn(hall);
    return;
  }
  const std::string title = league + " League Hall of Fame";
  text += " \r\n \r\n";
  text += CentreBlanks(title.size());
  if (ansi) text += std::string(1, kEsc) + "[0;36;1m";
  text += title + "\r\n";
  text += Repeat(kSingleRule, 78);
  if (ansi) text += std::string(1, kEsc) + "[0;37m";
  text += "\r\n";
  while (!env::AtEnd(hall)) {
    std::string line;
    if (Checked([&] { return env::ReadLine(hall, &line); }) != kOk) break;
    text += line + "\r\n";
  }
  env::CloseTextIn(hall);
}

}  // namespace

std::string Repeat(char c, size_t n) { return std::string(n, c); }

std::string CentreBlanks(size_t visible_length) {
  if (visible_length >= 80) return "";
  return std::string((80 - visible_length) / 2, ' ');
}

void FlushBulletin(env::TextOut& out, std::string& text) {
  if (!text.empty()) Checked([&] { return env::WriteTextOut(out, text); });
  text.clear();
}

void AppendScore(const std::string& result_line) {
  // One write for both lines, so results of two nodes never interleave.
  const std::string bytes = result_line + "\r\n-----\r\n";
  Checked([&] { return env::AppendText(kScoreFile, bytes); });
}

void WriteHallOfFame(env::TextOut& out, std::string& text, BulletinStyle style) {
  const bool ansi = style == BulletinStyle::Ansi;
  env::TextIn scores;
  int rc = CheckedMayBeMissing([&] { return env::OpenTextIn(scores, kScoreFile); });
  if (rc != kOk) {
    // No score file yet (kErrNotFound): the bulletin ends with its status
    // section.
    AppendLeagueHall(text, ansi);
    FlushBulletin(out, text);
    Checked([&] { return env::CloseTextOut(out); });
    return;
  }

  text += " \r\n \r\n";
  const std::string title = std::string(kProgTitle) + " Hall of Fame";
  text += CentreBlanks(Bulletins.BBSName.size());
  if (ansi) text += std::string(1, kEsc) + "[0;36;1m";
  text += Bulletins.BBSName + "\r\n";
  // In the ANSI style the title keeps the colour of the name above it.
  text += CentreBlanks(title.size()) + title + "\r\n";
  text += Repeat(kSingleRule, 78);
  if (ansi) text += std::string(1, kEsc) + "[0;37m";
  text += "\r\n";

  while (!env::AtEnd(scores)) {
    std::string line;
    if (Checked([&] { return env::ReadLine(scores, &line); }) != kOk) break;
    text += line;
    text += "\r\n";
    if (text.size() >= kFlushAt) FlushBulletin(out, text);
  }
  env::CloseTextIn(scores);
  AppendLeagueHall(text, ansi);
  FlushBulletin(out, text);
  Checked([&] { return env::CloseTextOut(out); });
}
