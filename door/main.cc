// salvo: the Broadside door, started by the BBS for one caller.
#include "doorio/screen.h"
#include "door/menu.h"
#include "door/startup.h"

int main(int argc, char** argv) {
  DoorSetArgs(argc, argv);
  StartUp();
  RunMenu();
}
