#pragma once

// Dash patterns as PDF can draw them.

#include <string_view>
#include <vector>

namespace zorva {

// Dash lengths from text: numbers made of digits, "+" and "." separated by
// blanks, tabs or commas; a number text that holds no number ("+", ".") is
// skipped. False for any other character, or when the numbers do not form a
// valid dash array; `out` is then left untouched.
bool ParseDashText(std::string_view text, std::vector<double>& out);

// PDF draws nothing sensible for negative or non-finite lengths, and a
// non-empty array of zeros never ends a dash: both are invalid. An empty
// array (a solid line) is valid.
bool ValidDashArray(const std::vector<double>& values);

}  // namespace zorva
