// Placeholder until the play commands land; delete this file then.
#include "door/commands.h"
NextStep MakeMove() { return NextStep::MenuScreen; }
NextStep ViewGame() { return NextStep::MenuScreen; }
