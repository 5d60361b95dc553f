#include "door/menu.h"

#include <string>

#include "door/commands.h"
#include "doorio/screen.h"
#include "platform/rterror.h"
#include "play/play.h"
#include "scores/scores.h"
#include "session/session.h"
#include "setup/setup.h"
#include "store/currentgame.h"

namespace {

const std::string kDoubleRule(79, '\xCD');

struct MenuLine {
  const char* text;
  int colour;
};

const MenuLine kMenuLines[] = {
    {"[B]egin a new game and wait", kInForce},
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

void Title() {
  Say(Door.ProgName + " Ver " + Door.ProgVersion, kCyan, kCentre);
  Say(kDoubleRule, kGreen);
  Blank();
}

// Entering the menu screen: the current-game selection is cleared first.
void MainMenu() {
  Game.PlayerNumber = 0;
  Game.GameNumber = 0;
  Game.GameChanged = 0;
  DoorClearScreen();
  if (App.ExpertMode == 0) {
    Blank();
    ShowHeaderLines();
    Blank();
    Title();
    for (const MenuLine& m : kMenuLines) Say(m.text, m.colour, kHilite);
  } else {
    Title();
    Prompt("| B | C | G | Help | J | L | M | Q | V | X | Y |", kMagenta);
    Blank();
  }
}

[[noreturn]] void Goodbye() {
  Blank();
  Say("Thanks for calling!");
  Blank();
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
  int gap = 58 - static_cast<int>(Door.BBSName.size());
  SayPieces({{Door.BBSName, kCyan}, {std::string(gap > 0 ? gap : 1, ' ') + kCreditText}});
  SayPart(env::DateText() + std::string(64, ' '), kCyan);
  DoorGetTime();
  Say(Door.TimeNow);
}

// The command prompt: one command read and run; where the caller goes next.
NextStep CommandPrompt() {
  for (;;) {
    Blank();
    // No colour: the prompt takes the colour in force (that of the screen's
    // last line).
    std::string cmd = Ask("(" + std::to_string(Door.MinutesLeft) + " min. left) Enter Broadside Door Command? ");
    bool understood;
    NextStep next = Dispatch(cmd, &understood);
    if (understood) return next;
    Say("Command not understood.  Please try again . . . ");
  }
}

void RunMenu() {
  for (;;) {
    MainMenu();
    while (CommandPrompt() == NextStep::CommandPrompt) {
    }
  }
}
