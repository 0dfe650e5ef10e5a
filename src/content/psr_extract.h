#pragma once

// Text of a parsed page from its runs: all of it or the runs in an area, in
// content, x or row order, joined by the general line assembly or in
// logical order with right-to-left lines turned.

#include <cstdint>
#include <string>
#include <vector>

#include "content/psr_records.h"
#include "content/text_runs.h"

namespace zorva {

class PSRContext;

// Runs joined line by line in the order given, each line then read in
// logical order (VisualToLogicalLines): lines with more right-to-left
// letters than left-to-right ones read from their right end, numbers and
// Latin runs kept left to right, whatever the length of the font's codes.
std::u16string RunsToTextRtlLogicalH(const std::vector<PsrTextRun>& runs);

// Builds the text into the context; the returned buffer stays valid until
// the next extraction on it or its deletion. Flags: 2 rows top to bottom, 1
// left to right, 16 the logical-order assembly.
const std::u16string& PsrExtractText(PSRContext& ctx, int32_t flags, const PsrBBox* area);

}  // namespace zorva
