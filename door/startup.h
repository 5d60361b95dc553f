// Everything from the start of the door to the first main menu.
#pragma once

#include <string>

// Steps of start-up, in order; ends by running the status search.
void StartUp();
