#pragma once

// Decorative symbols that look like Code One, DotCode, Ultracode and
// MaxiCode but encode nothing: their pattern comes from a small hash of the
// data, so the same data always draws the same picture. Each draws into
// the current page or canvas inside "q" ... "Q"; false, with nothing
// written, without one.

#include <string_view>

namespace zorva {

class TRuzuvAduDoc;

bool DrawCodeOneStandin(TRuzuvAduDoc& doc, std::string_view data, double x, double y, double width, double height);
bool DrawDotCodeStandin(TRuzuvAduDoc& doc, std::string_view data, double x, double y, double width, double height);
bool DrawUltracodeStandin(TRuzuvAduDoc& doc, std::string_view data, double x, double y, double width,
                          double height);
bool DrawMaxicodeStandin(TRuzuvAduDoc& doc, std::string_view data, double x, double y, double width, double height);

}  // namespace zorva
