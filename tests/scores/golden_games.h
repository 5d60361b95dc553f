// The games and score file behind the expected bulletins in golden/:
// waiting, in play, won both ways and given up; game 7 with " 12"; a
// two-digit game number; 25-character names; an empty Guesses text.
#pragma once

#include <string>
#include <vector>

#include "scores/scores.h"

namespace golden {

inline const std::vector<GameRow> kGames = {
    {"ALICE", "**", "---", "0"},
    {"BOB", "CAROL", "PL1", " 5"},
    {"DAVE", "EVE", "PL2", " 33"},
    {"FRED", "GINA", "W-1", " 47"},
    {"HANK", "IVY", "DEL", " 9"},
    {"JACK", "KATE", "W-2", " 999"},
    {"LEO", "MIA", "PL1", " 12"},
    {"NED", "**", "---", "0"},
    {"MAXIMILIAN VON HAMMERBERG", "CORNELIUS FITZWILLIAMSONS", "PL2", " 100"},
    {"OTTO", "PAM", "PL1", ""},
};

inline const std::string kScores =
    "FRED sank all of GINA's Broadsides on 03-01-2026\r\n-----\r\n"
    "IVY won the game Vs. HANK by default on 03-04-2026\r\n-----\r\n"
    "KATE sank all of JACK's Broadsides on 03-06-2026\r\n-----\r\n";

}  // namespace golden
