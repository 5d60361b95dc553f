// A tiny door for the process tests of the door I/O layer: it opens the
// door, greets the caller, reads a line (folded) and a line (case kept),
// echoes both, asks for more, pauses and closes.
#include <cstdio>

#include "door/doorio/doorio.h"
#include "platform/rterror.h"

namespace {
ErrAction Fatal(int err, int line) {
  Door.OutLine = "Error #" + std::to_string(err) + " in line " + std::to_string(line) + ".";
  if (Door.DoorLive) DoorPrintLine();
  else printf("%s\r\n", Door.OutLine.c_str());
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
  Door.OutLine = "Hello " + Door.UserName + " (" + Door.UserFirst + "), " +
                 std::to_string(Door.MinutesLeft) + " min, local " + std::to_string(Door.LocalLogon) +
                 ", colour " + std::to_string(Door.ColourOn) + ", BBS " + Door.BBSName + ", sysop " +
                 Door.SysopFirst + " " + Door.SysopLast;
  DoorPrintLine();
  Door.OutLine = "Command? ";
  DoorPrompt();
  DoorInputLine();
  Door.OutLine = "Got [" + Door.InLine + "]";
  DoorPrintLine();
  Door.OutLine = "Message? ";
  DoorPrompt();
  Door.InputMode = 0;
  DoorInputLine();
  Door.OutLine = "Got [" + Door.InLine + "]";
  DoorPrintLine();
  DoorMore();
  Door.OutLine = "More [" + Door.InLine + "]";
  DoorPrintLine();
  DoorPause();
  Door.OutLine = "Bye";
  DoorPrintLine();
  DoorClose();
}
