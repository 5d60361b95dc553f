// The main menu: the menu screen (full or expert), the command prompt and
// the dispatch of commands, until G or Q ends the visit.
#pragma once

[[noreturn]] void RunMenu();
// The two header lines of the full menu screen (also used by the game list):
// the BBS name with the credit text, and the date with the time.
void ShowHeaderLines();
