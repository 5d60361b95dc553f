// What the main menu hands its commands to, and where they send the caller
// back: the menu screen drawn anew, or the command prompt alone.
#pragma once

enum class NextStep { MenuScreen, CommandPrompt };

// door/
NextStep StatusSearch();      // Y (and the end of start-up, via FromStartup)
NextStep ListGames();         // L
NextStep ShowInstructions();  // H
[[noreturn]] void QuitSequence();  // Q: bulletins, then DoorClose
// setup/
NextStep BeginGame();  // B
NextStep JoinGame();   // J
// play/
NextStep MakeMove();   // M
NextStep ViewGame();   // V
