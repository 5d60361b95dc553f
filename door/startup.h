// Everything from the start of the door to the first main menu.
#pragma once

#include <string>

// Steps of start-up, in order; ends by running the status search.
void StartUp();
// The numeric value of a text: a leading decimal number (with an optional
// sign) after leading blanks, else 0; held to the 16-bit range.
int LeadingNumber(const std::string& text);
