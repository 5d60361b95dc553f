// The two read-only views of the game index: the status search (Y, and the
// end of start-up) and the game list (L).
#include <string>

#include "door/commands.h"
#include "door/doorio/doorio.h"
#include "door/menu.h"
#include "door/state.h"
#include "store/gameindex.h"

namespace {

void Line(const std::string& text) {
  Door.OutLine = text;
  DoorPrintLine();
}

const std::string kSingleRule(78, '\xC4');

std::string Blanks(int n) { return std::string(n > 0 ? n : 0, ' '); }

}  // namespace

NextStep StatusSearch() {
  Line("");
  Door.OutLine = "Searching your present status...";
  DoorPrint();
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
  Line("");
  Line("");
  Door.TextColour = 6;
  if (!list.empty()) Line("Yo! It's your move in game:" + list + " that's it.");
  else Line("Gee!  It's not your move in any of our games today.");
  list.clear();
  Line("");
  for (int n = 1; n <= Index.MaxGames && n <= kIndexSize; ++n)
    if (Index.Entry[n].Next == "---") list += " " + std::to_string(n) + ",";
  if (!list.empty()) {
    Door.TextColour = 7;
    Line("The following games need a Player to get going:" + list + " and that's it.");
  }
  Line("");
  DoorPause();
  return NextStep::MenuScreen;
}

NextStep ListGames() {
  DoorClearScreen();
  Line("");
  ShowHeaderLines();
  Line("");
  Door.TextColour = 6;
  Door.CentreLine = 1;
  Line(Door.ProgName + " Ver " + Door.ProgVersion);
  Line("");
  Door.TextColour = 2;
  Line(Blanks(27) + "Game Status as of " + env::DateText() + " ");
  Door.TextColour = 4;
  Line(kSingleRule);
  Door.TextColour = 6;
  Line("Game  Player One" + Blanks(17) + "Player Two" + Blanks(19) + "Next  Guesses");
  Door.TextColour = 4;
  Line(kSingleRule);
  App.LineCount = 0;
  ReadIndex();
  for (int n = 1; n <= Index.GameCount; ++n) {
    const IndexEntry& e = Index.Entry[n];
    ++App.LineCount;
    std::string num = " " + std::to_string(n);
    if (num.size() < 3) num = " " + num;
    Door.TextColour = 7;
    Door.OutLine = num;
    DoorPrint();
    Door.TextColour = 2;
    Door.OutLine = " " + e.Player1;
    DoorPrint();
    std::string second = e.Player2 == "**" ? "Play me - I dare you!" : e.Player2;
    Door.OutLine = Blanks(30 - static_cast<int>(e.Player1.size())) + second;
    DoorPrint();
    Door.TextColour = 5;
    Door.OutLine = Blanks(29 - static_cast<int>(second.size())) + e.Next + Blanks(4);
    DoorPrint();
    Line(e.Guesses);
    if (App.LineCount == 20) {
      App.LineCount = 0;
      DoorMore();
      Line("");
      if (Door.InLine == "N") break;
    }
  }
  Door.TextColour = 4;
  Line(kSingleRule);
  DoorPause();
  return NextStep::MenuScreen;
}
