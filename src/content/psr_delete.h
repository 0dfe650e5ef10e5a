#pragma once

// Cutting shown text out of content text: the show operators whose text
// starts inside a rectangle of the page go, with their operands; every
// other byte stays.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace zorva {

class PSRContext;
class TRuzuvAduDoc;

// Where the first string of each show operator (Tj, TJ, ', ") begins on
// the page, by the operator's ordinal from 1 in content order. Operators
// that show nothing have no entry.
using ShowOrigins = std::map<int32_t, std::pair<double, double>>;

// Area to cut from: bounds included. all cuts every show operator.
struct TextCutArea {
    bool all = false;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};

// content without the show operators whose origin lies in area; count gets
// the number cut. False (content unchanged) when the operators found in
// the text are not the ones origins was made from. split: see
// PsrReplaceShowText.
bool PsrDeleteTextArea(std::string_view content, const ShowOrigins& origins, int32_t showOperators,
                       const TextCutArea& area, std::string& out, int32_t& count, int64_t* split = nullptr);

// Cuts from the edit base of the parsed page and keeps the result as the
// pending edit, also when nothing was cut. Null area: all text. False
// without a parsed page or when its page is gone.
bool PsrDeleteText(TRuzuvAduDoc& doc, PSRContext& ctx, const float* area);

}  // namespace zorva
