// The two read-only views of the game index: the status search (Y, and the
// end of start-up) and the game list (L).
#include <string>

#include "door/commands.h"
#include "door/doorio/doorio.h"
#include "door/doorio/screen.h"
#include "door/menu.h"
#include "session/session.h"
#include "store/gameindex.h"

namespace {

const std::string kSingleRule(78, '\xC4');

std::string Blanks(int n) { return std::string(n > 0 ? n : 0, ' '); }

}  // namespace

NextStep StatusSearch() {
  Blank();
  SayPart("Searching your present status...");
  ReadIndex();
  // Entries above GameCount keep what they held: the table is never cleared.
  const std::string& me = App.CallerName;
  std::string list;
  for (int n = 1; n <= Index.MaxGames && n <= kIndexSize; ++n) {
    const IndexEntry& e = Index.Entry[n];
    if (e.Player1 != me && e.Player2 != me) continue;
    if ((e.Player1 == me && e.Next == "PL1") || (e.Player1 != me && e.Next == "PL2"))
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
  for (int n = 1; n <= Index.GameCount; ++n) {
    const IndexEntry& e = Index.Entry[n];
    ++App.LineCount;
    std::string num = " " + std::to_string(n);
    if (num.size() < 3) num = " " + num;
    std::string second = e.Player2 == "**" ? "Play me - I dare you!" : e.Player2;
    SayPieces({{num, kWhite},
               {" " + e.Player1, kGreen},
               {Blanks(30 - static_cast<int>(e.Player1.size())) + second},
               {Blanks(29 - static_cast<int>(second.size())) + e.Next + Blanks(4), kMagenta},
               {e.Guesses}});
    if (App.LineCount == 20) {
      App.LineCount = 0;
      DoorMore();
      Blank();
      if (Door.InLine == "N") break;
    }
  }
  Say(kSingleRule, kBlue);
  DoorPause();
  return NextStep::MenuScreen;
}
