// The door on Windows has no league yet: the lists are the board's own.
#include "door/league.h"

void OpenDoorLeague() {}
bool InLeague() { return false; }
std::vector<LeagueRow> LeagueRows(const std::string&) { return {}; }
std::vector<std::string> LeagueNotices(const std::string&) { return {}; }
