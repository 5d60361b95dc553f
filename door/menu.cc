#include "door/menu.h"

#include <string>

#include "door/commands.h"
#include "door/doorio/doorio.h"
#include "door/state.h"
#include "platform/rterror.h"
#include "scores/scores.h"
#include "store/game.h"

namespace {

const std::string kDoubleRule(79, '\xCD');

struct MenuLine {
  const char* text;
  int colour;  // 0: none set, the colour in force
};

const MenuLine kMenuLines[] = {
    {"[B]egin a new game and wait", 0},
    {"[C]olor On/Off", 6},
    {"[G]oobye (Hang Up)", 5},
    {"[H]elp with this Door", 2},
    {"[J]oin a Game waiting for a player", 7},
    {"[L]ist the current Games, Players & who's move", 6},
    {"[M]ake a move in a Game", 5},
    {"[Q]uit and Exit to BBS", 2},
    {"[V]iew a Game", 7},
    {"[X]pert Mode On/Off", 6},
    {"[Y]our current Game Status", 5},
};

void Line(const std::string& text) {
  Door.OutLine = text;
  DoorPrintLine();
}

void Title() {
  Door.TextColour = 6;
  Door.CentreLine = 1;
  Line(Door.ProgName + " Ver " + Door.ProgVersion);
  Door.TextColour = 2;
  Line(kDoubleRule);
  Line("");
}

// Entering the menu screen: the current-game selection is cleared first.
void MainMenu() {
  Game.PlayerNumber = 0;
  Game.GameNumber = 0;
  Game.GameChanged = 0;
  Rt.FileNotFound = 0;
  DoorClearScreen();
  if (App.ExpertMode == 0) {
    Line("");
    ShowHeaderLines();
    Line("");
    Title();
    for (const MenuLine& m : kMenuLines) {
      if (m.colour) Door.TextColour = m.colour;
      Door.HiliteColour = 15;
      Line(m.text);
    }
  } else {
    Title();
    Door.TextColour = 5;
    Door.OutLine = "| B | C | G | Help | J | L | M | Q | V | X | Y |";
    DoorPrompt();
    Line("");
  }
}

[[noreturn]] void Goodbye() {
  Line("");
  Line("Thanks for calling!");
  Line("");
  DoorHangUp();
  Door.ExitCode = kExitNormal;
  DoorClose();
}

// Runs one command; tells where the caller goes next.
NextStep Dispatch(const std::string& cmd, bool* understood) {
  *understood = true;
  if (cmd == "B") return BeginGame();
  if (cmd == "C") {
    Door.ColourOn = Door.ColourOn == 1 ? 0 : 1;
    return NextStep::CommandPrompt;
  }
  if (cmd == "G") Goodbye();
  if (cmd == "H") return ShowInstructions();
  if (cmd == "J") return JoinGame();
  if (cmd == "L") return ListGames();
  if (cmd == "M") return MakeMove();
  if (cmd == "Q") QuitSequence();
  if (cmd == "V") return ViewGame();
  if (cmd == "X") {
    App.ExpertMode = App.ExpertMode == 1 ? 0 : 1;
    return NextStep::MenuScreen;
  }
  if (cmd == "Y") return StatusSearch();
  *understood = false;
  return NextStep::CommandPrompt;
}

}  // namespace

void ShowHeaderLines() {
  Door.TextColour = 6;
  Door.OutLine = Door.BBSName;
  DoorPrint();
  int gap = 58 - static_cast<int>(Door.BBSName.size());
  Line(std::string(gap > 0 ? gap : 1, ' ') + kCreditText);
  Door.OutLine = env::DateText() + std::string(64, ' ');
  DoorPrint();
  DoorGetTime();
  Line(Door.TimeNow);
}

// The command prompt: one command read and run; where the caller goes next.
NextStep CommandPrompt() {
  for (;;) {
    Line("");
    Door.OutLine = "(" + std::to_string(Door.MinutesLeft) + " min. left) Enter Broadside Door Command? ";
    DoorPrompt();
    DoorInputLine();
    bool understood;
    NextStep next = Dispatch(Door.InLine, &understood);
    if (understood) return next;
    Line("Command not understood.  Please try again . . . ");
  }
}

void RunMenu() {
  for (;;) {
    MainMenu();
    while (CommandPrompt() == NextStep::CommandPrompt) {
    }
  }
}
