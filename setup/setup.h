// Game set-up: the commands B (a new game) and J (joining one), the fleet
// placement they share, and its rules as plain functions.
//
// The commands may wait (the index or a game file another node holds is
// retried every 3 seconds, up to 50 times) or end the door without
// returning (a fatal file error, lost carrier, time up). DirectionSteps and
// PlaceShip only compute.
#pragma once

#include "session/session.h"
#include "store/currentgame.h"

NextStep BeginGame();  // B
NextStep JoinGame();   // J

// Places the four ships of seat Game.PlayerNumber (1: Fleet1, 2: Fleet2,
// each cell also into ShowFleet), asks for the confirmation and saves: a new
// game for player one, the join for player two (whose game file is open and
// locked). Abandoning writes nothing (player two's file is closed).
NextStep PlaceFleet();

// The row and column steps of a direction key of "TYUGJBNM" (upper case);
// false for any other key.
bool DirectionSteps(char key, int* drow, int* dcol);

// Puts a ship of `holes` cells from (row, col) on in the direction of the
// steps onto `fleet` and `show`, when every cell is on the board and open
// water on `fleet`; otherwise changes nothing and returns false.
bool PlaceShip(Board fleet, Board show, int holes, int row, int col, int drow, int dcol);
