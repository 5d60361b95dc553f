// The door on Windows has no league yet: the lists are the board's own.
#include "session/league.h"

#include "platform/env.h"

void OpenDoorLeague() {}
bool InLeague() { return false; }
std::vector<LeagueRow> LeagueRows(const std::string&) { return {}; }
std::vector<std::string> LeagueNotices(const std::string&) { return {}; }
bool LeagueGameChosen() { return false; }
bool LeagueNumberKnown(int) { return false; }
int LoadLeagueGame(bool) { return kErrNotFound; }
bool SaveLeagueTurn() { return false; }
bool BeginLeagueGame(const std::string&) { return false; }
void ChooseLeagueBegin(bool) {}
bool LeagueBeginChosen() { return false; }
