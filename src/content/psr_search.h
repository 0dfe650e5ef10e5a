#pragma once

// Text search and selection on a parsed page: hits found line by line,
// ignoring ASCII case and optionally only as whole words, and the boxes of
// a hit.

#include <cstdint>
#include <string>
#include <string_view>

#include "content/psr_records.h"
#include "content/text_runs.h"

namespace zorva {

class PSRContext;

// Units from 'A' to 'Z' lowered; every other unit kept.
std::u16string LowerAsciiU16(std::u16string_view s);
// ASCII digits and letters only.
bool PsrIsWordChar(char16_t u);
// Whether the len units at 1-based pos stand as a word of their own in s.
bool PsrIsWholeWord(std::u16string_view s, int64_t pos, int64_t len);
// The 0-based index of the first acceptable occurrence at or after start,
// or -1.
int64_t PsrFindSub(std::u16string_view hay, std::u16string_view needle, int64_t start, bool ignoreCase,
                   bool wholeWord);

// The gap along a line above which a search line gets a blank between two
// runs: an eighth of the run's height, 1.5 without one.
double PsrBlankThreshold(const PsrTextRun& run);

// The next hit of needle behind start (from the first run without one);
// fills result and selects the hit. False without a hit, with result and
// the selection untouched.
bool PsrFindText(PSRContext& ctx, int32_t flags, const PsrFoundTextRec* start, std::u16string_view needle,
                 PsrFoundTextRec& result);
// The part of a hit inside its first run, axis-aligned.
bool PsrGetSelBBox(const PSRContext& ctx, const PsrFoundTextRec& record, PsrBBox& out);
// The selection of the last parsed or searched context as four corners
// along the text; false when there is no such context or selection.
bool PsrGetSelBBox2(PsrFoundTextRec& record, PsrFltPoint out[4]);

}  // namespace zorva
