// Parameter values as text, the same for the host's messages and for zmosaic's options and
// help: numbers written as short as they read, and parsed strictly; popup choices split
// from the host's "A|B|C" form; names compared without regard to case.
#pragma once

#include <string>
#include <vector>

namespace zm {

// The shortest text that reads back as value; a value that is exactly a single-precision
// number (as slider ranges are) is written as that number: 0.1, not 0.10000000149011612.
std::string NumberText(double value);

// The whole of text, blanks around it allowed, as a number; false for anything else.
bool ParseNumber(const std::string& text, double& value);

// The whole of text as a decimal integer within [min, max]; false for anything else,
// overflow included.
bool ParseInteger(const std::string& text, long long min, long long max, long long& value);

// "Square|Diamond" -> {"Square", "Diamond"}; the empty string holds no choices.
std::vector<std::string> SplitChoices(const std::string& choices);

// A name a host shows as an option's or a property's name: "Grid Center" -> "grid-center".
std::string FlagName(const std::string& hostName);

std::string Lower(std::string text);
// text without the blanks (spaces and tabs) at either end.
std::string Trim(const std::string& text);

}  // namespace zm
