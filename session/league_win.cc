// The door on Windows has no league yet: the lists are the board's own.
#include "session/league.h"

void OpenDoorLeague() {}
bool InLeague() { return false; }
std::vector<LeagueRow> LeagueRows(const std::string&) { return {}; }
std::vector<std::string> LeagueNotices(const std::string&) { return {}; }
bool LeagueGameChosen() { return false; }
bool LeagueNumberKnown(int) { return false; }
bool LoadLeagueGame(bool) { return false; }
bool SaveLeagueTurn() { return false; }
bool BeginLeagueGame(const std::string&) { return false; }
void ChooseLeagueBegin(bool) {}
bool LeagueBeginChosen() { return false; }
