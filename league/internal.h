// Inside the league room: pieces shared by its files.
#pragma once

#include <string>
#include <vector>

#include "league/league.h"

namespace league {

// 1 to `max` of A-Z a-z 0-9 _ - (league and board short names).
bool IsShortName(const std::string& s, size_t max);
// A text as one word: "=" and its bytes, "%XX" for those outside "!" to "~"
// and for "%". The reader refuses control bytes, escapes and texts over
// `max` bytes.
std::string EncodeText(const std::string& s);
bool DecodeText(const std::string& tok, size_t max, std::string* out, std::string* why);

// LEAGUE/<name>.
std::string InFolder(const std::string& name);
// The boards this one exchanges packets with: the hub for a member, the
// members for the hub.
std::vector<Address> Neighbours(const LeagueConfig& cfg);
// True when the game's log has settled this proposal: taken or refused.
bool Settled(const std::vector<Event>& log, const Event& p);
// True when the event survives being written and read back unchanged.
bool WellFormed(char tag, const GameId& g, const Event& e);
// On the game's home: takes proposal `p` into the log when it fits the game,
// otherwise confirms its refusal. A proposal already settled is left alone.
void SettleAtHome(const LeagueConfig& cfg, State& s, const GameLine& p);

}  // namespace league
