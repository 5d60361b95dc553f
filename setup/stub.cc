// Placeholder until the set-up commands land; delete this file then.
#include "door/commands.h"
NextStep BeginGame() { return NextStep::MenuScreen; }
NextStep JoinGame() { return NextStep::MenuScreen; }
