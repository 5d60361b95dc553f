// The two read-only views of the game index: the status search (Y, and the
// end of start-up) and the game list (L).
#include <string>
#include <vector>

#include "door/commands.h"
#include "doorio/screen.h"
#include "session/league.h"
#include "door/menu.h"
#include "session/session.h"
#include "store/gameindex.h"

namespace {

const std::string kSingleRule(78, '\xC4');

std::string Blanks(int n) { return std::string(n > 0 ? n : 0, ' '); }

// The number column of a row. A board's own game: a blank and the number,
// one more blank when that is shorter than three columns (game 100 takes
// four). A league game (from 101): the number alone, so that its row and
// the line of boards under it keep the columns of games 1 to 99.
std::string RowNumber(int n, bool league) {
  const std::string digits = std::to_string(n);
  if (league) return digits.size() < 3 ? std::string(3 - digits.size(), ' ') + digits : digits;
  std::string num = " " + digits;
  if (num.size() < 3) num = " " + num;
  return num;
}

// One game of the list: number, the two players, whose move, the guesses.
void ShowGameRow(const std::string& num, const std::string& player1, const std::string& player2,
                 const std::string& next, const std::string& guesses) {
  std::string second = player2 == "**" ? "Play me - I dare you!" : player2;
  SayPieces({{num, kWhite},
             {" " + player1, kGreen},
             {Blanks(30 - static_cast<int>(player1.size())) + second},
             {Blanks(29 - static_cast<int>(second.size())) + next + Blanks(4), kMagenta},
             {guesses}});
}

// Counts a line of the list; at a page's end asks to go on. False when the
// caller says no.
bool ListLineShown() {
  if (++App.LineCount < 20) return true;
  App.LineCount = 0;
  const bool more = PageBreak();
  Blank();
  return more;
}

// " 101, 104," of the rows that `pick` takes, `label` after each number.
template <class Pick, class Label>
std::string Numbers(const std::vector<LeagueRow>& rows, Pick pick, Label label) {
  std::string list;
  for (const LeagueRow& r : rows) {
    if (pick(r)) list += " " + std::to_string(r.Number) + label(r) + ",";
  }
  return list;
}

// The league's part of the status search: the caller's moves, his moves on
// their way, the games that want a player, and what the homes refused him.
void LeagueStatus(const std::string& me) {
  const std::vector<LeagueRow> rows = LeagueRows(me);
  auto none = [](const LeagueRow&) { return std::string(); };
  std::string mine = Numbers(rows, [](const LeagueRow& r) {
    return r.CallerSeat != 0 && !r.WaitingForNetwork && r.Next == NextToMove(r.CallerSeat);
  }, none);
  std::string sent = Numbers(rows, [](const LeagueRow& r) { return r.CallerSeat != 0 && r.WaitingForNetwork; }, none);
  std::string open = Numbers(rows, [](const LeagueRow& r) { return r.Next == "---"; },
                             [](const LeagueRow& r) { return " (" + r.Short1 + ")"; });
  if (!mine.empty()) Say("Yo! It's your move in league game:" + mine + " that's it.", kCyan);
  if (!sent.empty()) Say("Waiting for the network in league game:" + sent + " that's it.", kCyan);
  if (!open.empty()) Say("These league games need a Player to get going:" + open + " and that's it.", kWhite);
  for (const std::string& notice : LeagueNotices(me)) Say(notice, kYellow);
  if (!mine.empty() || !sent.empty() || !open.empty()) Blank();
}

}  // namespace

NextStep StatusSearch() {
  Blank();
  SayPart("Searching your present status...");
  ReadIndex();
  // Entries above GameCount keep what they held: the table is never cleared.
  std::string list;
  for (int n = 1; n <= Index.MaxGames && n <= kIndexSize; ++n) {
    const IndexEntry& e = Index.Entry[n];
    const bool first = IsCaller(e.Player1);
    if (!first && !IsCaller(e.Player2)) continue;
    if ((first && e.Next == "PL1") || (!first && e.Next == "PL2"))
      list += " " + std::to_string(n) + ",";
  }
  Blank();
  Blank();
  if (!list.empty()) Say("Yo! It's your move in game:" + list + " that's it.", kCyan);
  else Say("Gee!  It's not your move in any of our games today.", kCyan);
  list.clear();
  Blank();
  for (int n = 1; n <= Index.MaxGames && n <= kIndexSize; ++n)
    if (Index.Entry[n].Next == "---") list += " " + std::to_string(n) + ",";
  if (!list.empty()) Say("The following games need a Player to get going:" + list + " and that's it.", kWhite);
  Blank();
  LeagueStatus(App.CallerName);
  DoorPause();
  return NextStep::MenuScreen;
}

NextStep ListGames() {
  DoorClearScreen();
  Blank();
  ShowHeaderLines();
  Blank();
  Say(Door.ProgName + " Ver " + Door.ProgVersion, kCyan, kCentre);
  Blank();
  Say(Blanks(27) + "Game Status as of " + env::DateText() + " ", kGreen);
  Say(kSingleRule, kBlue);
  Say("Game  Player One" + Blanks(17) + "Player Two" + Blanks(19) + "Next  Guesses", kCyan);
  Say(kSingleRule, kBlue);
  App.LineCount = 0;
  ReadIndex();
  bool more = true;
  for (int n = 1; n <= Index.GameCount && more; ++n) {
    const IndexEntry& e = Index.Entry[n];
    ShowGameRow(RowNumber(n, false), e.Player1, e.Player2, e.Next, e.Guesses);
    more = ListLineShown();
  }
  // League games follow, each with a line of the boards its players call.
  for (const LeagueRow& r : LeagueRows(App.CallerName)) {
    if (!more) break;
    ShowGameRow(RowNumber(r.Number, true), r.Player1, r.Player2, r.Next, r.Guesses);
    more = ListLineShown();
    if (!more) break;
    std::string boards = Blanks(4) + "of " + r.Short1;
    // Under the players' names; the note ends in column 79.
    if (!r.Short2.empty()) boards += Blanks(27 - static_cast<int>(r.Short1.size())) + "of " + r.Short2;
    if (r.WaitingForNetwork) boards += Blanks(60 - static_cast<int>(boards.size())) + "waiting for network";
    Say(boards, kCyan);
    more = ListLineShown();
  }
  Say(kSingleRule, kBlue);
  DoorPause();
  return NextStep::MenuScreen;
}
