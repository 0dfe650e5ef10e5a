#pragma once

// Text runs joined into lines of text: line feeds between lines, blanks
// between words, nothing else inserted and no run text changed.

#include <string>
#include <vector>

#include "content/text_runs.h"

namespace zorva {

// Runs in reading order (top to bottom within lineFactor of the largest
// size, then left to right) joined; a blank goes between runs of a line
// whose gap reaches minGap, else gapFactor quarters of the size, else
// always.
std::u16string RunsToText(const std::vector<PsrTextRun>& runs, double lineFactor, double minGap,
                          double gapFactor);

// Runs joined in the order given. The runs of one show operator form a
// group; a blank joins two groups further apart along the line than
// wordGap (else spaceFactor space widths, else one space width), a line
// feed two groups whose direction differs or whose baselines lie further
// apart than half the larger of their two text heights. advance may be
// empty.
std::u16string TefAssembleRunsH(const std::vector<PsrTextRun>& runs, const AdvanceInFontFn& advance,
                                double wordGap, double spaceFactor);

// Whether b starts on a's line, in a's direction, at most one text height
// before a's end; then gap (when not null) receives the distance along the
// line from a's end, and is left alone otherwise.
bool PsrSameLine(const PsrTextRun& a, const PsrTextRun& b, double* gap);

}  // namespace zorva
