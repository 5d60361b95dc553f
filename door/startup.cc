#include "door/startup.h"

#include <cstdlib>

#include "door/commands.h"
#include "door/doorio/doorio.h"
#include "door/errors.h"
#include "door/state.h"
#include "store/gameindex.h"

namespace {

constexpr size_t kMaxBBSName = 57;

void Centred(int colour, const std::string& text) {
  if (colour) Door.TextColour = colour;
  Door.CentreLine = 1;
  Door.OutLine = text;
  DoorPrintLine();
}

void Blank() {
  Door.OutLine.clear();
  DoorPrintLine();
}

std::string ReadConfigItem() {
  std::string item;
  Checked([&] { return env::ReadItem(Door.Config, &item); });
  return item;
}

void OpeningScreen() {
  DoorClearScreen();
  Blank();
  Centred(0, Door.ProgName + " Door Version " + Door.ProgVersion);
  Blank();
  Centred(2, "Now running on another great BBS");
  Centred(2, Door.BBSName);
  Blank();
  Centred(5, "Courtesy of");
  Centred(5, Door.SysopFirst + " " + Door.SysopLast);
  Blank();
  Centred(3, "Salvos by correspondence for two admirals at a time");
  Centred(6, "Multinode BBS Edition");
  Blank();
  DoorPause();
  Blank();
}

}  // namespace

int LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  long value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    if (value > 32768) value = 32768;
    ++i;
  }
  if (negative) value = -value;
  if (value > 32767) value = 32767;
  if (value < -32768) value = -32768;
  return static_cast<int>(value);
}

void StartUp() {
  Door.ProgName = "Broadside";
  Door.FilePrefix = "SALVO.";
  Door.ProgVersion = "3.4";
  SetErrorHandler(DoorErrorHandler);
  DoorOpen();

  int max_games = LeadingNumber(ReadConfigItem());
  Index.MaxGames = static_cast<int16_t>(max_games > kIndexSize ? kIndexSize : max_games);
  App.AsciiBulletin = ReadConfigItem();
  App.AnsiBulletin = ReadConfigItem();
  env::CloseTextIn(Door.Config);

  if (Door.BBSName.size() > kMaxBBSName) Door.BBSName.resize(kMaxBBSName);
  OpeningScreen();

  std::string name = Door.LocalLogon == 1 ? Door.SysopFirst + " " + Door.SysopLast : Door.UserName;
  DoorTrimRight(name);
  DoorUpperCase(name);
  App.CallerName = name;

  App.FromStartup = 1;
  StatusSearch();
  App.FromStartup = 0;
}
