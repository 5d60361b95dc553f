// Command H: the sysop's instruction file, 20 lines to a page.
#include <string>

#include "door/commands.h"
#include "doorio/screen.h"
#include "platform/rterror.h"
#include "session/session.h"

NextStep ShowInstructions() {
  env::TextIn ins;
  // A missing file is not shown as an error: the caller gets this room's
  // own message.
  if (Checked([&] { return env::OpenTextIn(ins, "SALVO.INS"); }) == kErrNotFound) {
    env::CloseTextIn(ins);
    Say("Please leave a C)omment to Sysop, and tell him the instruction file");
    Say("for Broadside [SALVO.INS] is missing!");
    DoorPause();
    return NextStep::MenuScreen;
  }
  DoorClearScreen();
  App.LineCount = 0;
  while (!env::AtEnd(ins)) {
    std::string line;
    if (Checked([&] { return env::ReadLine(ins, &line); }) != kOk) break;
    // The sysop's own file, shown as he wrote it (his colour codes too).
    Say(line, kInForce, kAsWritten);
    if (++App.LineCount == 20) {
      if (!PageBreak()) {
        env::CloseTextIn(ins);
        return NextStep::MenuScreen;
      }
      App.LineCount = 0;
    }
  }
  env::CloseTextIn(ins);
  DoorPause();
  return NextStep::MenuScreen;
}
