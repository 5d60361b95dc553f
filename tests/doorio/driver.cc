// A tiny door for the process tests of the door I/O layer: it opens the
// door, greets the caller, reads a line (folded) and a line (case kept),
// echoes both, asks for more, pauses and closes.
#include <cstdio>

#include "doorio/internal.h"
#include "platform/rterror.h"

using doorio::Reg;

namespace {
ErrAction Fatal(int err, int line) {
  Reg.OutLine = "Error #" + std::to_string(err) + " in line " + std::to_string(line) + ".";
  if (Door.DoorLive) DoorPrintLine();
  else printf("%s\r\n", Reg.OutLine.c_str());
  Door.ExitCode = kExitFatalError;
  DoorClose();
}
}  // namespace

int main(int argc, char** argv) {
  Door.ProgName = "Broadside";
  Door.FilePrefix = "SALVO.";
  Door.ProgVersion = "3.4";
  SetErrorHandler(Fatal);
  DoorSetArgs(argc, argv);
  DoorOpen();
  Reg.OutLine = "Hello " + Door.UserName + " (" + Door.UserFirst + "), " +
                std::to_string(Door.MinutesLeft) + " min, local " + std::to_string(Door.LocalLogon) +
                ", colour " + std::to_string(Door.ColourOn) + ", BBS " + Door.BBSName + ", sysop " +
                Door.SysopFirst + " " + Door.SysopLast;
  DoorPrintLine();
  Reg.OutLine = "Command? ";
  DoorPrompt();
  DoorInputLine();
  Reg.OutLine = "Got [" + Reg.InLine + "]";
  DoorPrintLine();
  Reg.OutLine = "Message? ";
  DoorPrompt();
  Reg.InputMode = 0;
  DoorInputLine();
  Reg.OutLine = "Got [" + Reg.InLine + "]";
  DoorPrintLine();
  DoorMore();
  Reg.OutLine = "More [" + Reg.InLine + "]";
  DoorPrintLine();
  DoorPause();
  Reg.OutLine = "Bye";
  DoorPrintLine();
  DoorClose();
}
