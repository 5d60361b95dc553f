#include "door/startup.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "door/commands.h"
#include "doorio/screen.h"
#include "door/errors.h"
#include "scores/scores.h"
#include "session/league.h"
#include "session/session.h"
#include "store/currentgame.h"
#include "store/game.h"
#include "store/gameindex.h"
#include "text/text.h"

namespace {

constexpr size_t kMaxBBSName = 57;

std::string ReadConfigItem() {
  std::string item;
  Checked([&] { return env::ReadItem(Door.Config, &item); });
  return item;
}

// The web page's line, the only one that may be left out or blank (an
// older configuration has eight lines).
std::string OptionalConfigItem() {
  std::string item;
  if (env::AtEnd(Door.Config)) return item;
  Checked([&] {
    const int rc = env::ReadItem(Door.Config, &item);
    return rc == kErrPastEnd ? kOk : rc;
  });
  return item;
}

// Start-up refused: the sysop's line on standard error, the caller's on
// his screen, and the door ends before it has touched a file.
[[noreturn]] void RefuseStart(const std::string& why) {
  fprintf(stderr, "salvo: %s\n", why.c_str());
  fflush(stderr);
  if (Door.DoorLive == 1) Say(why);
  Door.ExitCode = kExitStartup;
  DoorClose();
}

// The name the caller plays under, settled once for the whole visit: as
// the records will hold it (cut to their 25 characters, so that the name
// compared is the name stored), with no control characters and no blanks
// at either end; in the case the BBS gave it (the records hold it upper
// case). "**" is the records' mark for "no player" and an empty name would
// be stored as that mark: neither is a name to play under.
std::string SettlePlayingName() {
  std::string name = Door.LocalLogon == 1 ? Door.SysopFirst + " " + Door.SysopLast : Door.UserName;
  name = WithoutControls(name);
  const size_t first = name.find_first_not_of(' ');
  name.erase(0, first == std::string::npos ? name.size() : first);
  if (name.size() > static_cast<size_t>(kNameWidth)) name.resize(kNameWidth);
  DoorTrimRight(name);
  if (name.empty()) RefuseStart("Sorry, the BBS gave no name for you to play under.  Please tell the SysOp!");
  if (name == "**") RefuseStart("Sorry, \"**\" cannot be a player's name here.  Please tell the SysOp!");
  return name;
}

void OpeningScreen() {
  DoorClearScreen();
  Blank();
  Say(Door.ProgName + " Door Version " + Door.ProgVersion, kInForce, kCentre);
  Blank();
  Say("Now running on another great BBS", kGreen, kCentre);
  Say(Door.BBSName, kGreen, kCentre);
  Blank();
  Say("Courtesy of", kMagenta, kCentre);
  Say(Door.SysopFirst + " " + Door.SysopLast, kMagenta, kCentre);
  Blank();
  Say("Salvos by correspondence for two admirals at a time", kYellow, kCentre);
  Say("Multinode BBS Edition", kCyan, kCentre);
  Blank();
  DoorPause();
  Blank();
}

}  // namespace

void StartUp() {
  Door.ProgName = "Broadside";
  Door.FilePrefix = "SALVO.";
  Door.ProgVersion = "3.4";
  SetErrorHandler(DoorErrorHandler);
  NoteDataFolder();
  DoorOpen();

  int max_games = LeadingNumber(ReadConfigItem());
  Index.MaxGames = static_cast<int16_t>(max_games > kIndexSize ? kIndexSize : max_games);
  App.AsciiBulletin = ReadConfigItem();
  App.AnsiBulletin = ReadConfigItem();
  App.WebPage = OptionalConfigItem();
  // A bulletin written over a data file would destroy it. The data files'
  // names are looked at once for all three paths; the configuration is
  // known from its open.
  PathLooks looks;
  if (env::LookOf(Door.Config, &looks.looks["SALVO.CFG"]) != kOk) looks.looks.erase("SALVO.CFG");
  env::CloseTextIn(Door.Config);
  for (auto [path, line] : {std::pair{&App.AsciiBulletin, 7}, std::pair{&App.AnsiBulletin, 8},
                            std::pair{&App.WebPage, 9}}) {
    const std::string why = BulletinPathRefusal(*path, line, "SALVO.CFG", &looks);
    if (!why.empty()) RefuseStart(why);
  }

  const std::string playing = SettlePlayingName();
  App.CallerName = playing;
  DoorUpperCase(App.CallerName);
  // The screens greet the caller by the first word of the name he plays
  // under, so a long one-word alias is cut there as in his games.
  Door.UserFirst = playing.substr(0, playing.find(' '));
  if (Door.BBSName.size() > kMaxBBSName) Door.BBSName.resize(kMaxBBSName);
  OpeningScreen();

  OpenDoorLeague();
  App.FromStartup = 1;
  StatusSearch();
  App.FromStartup = 0;
}
