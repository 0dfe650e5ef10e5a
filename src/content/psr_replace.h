#pragma once

// Replacing the selected text of a parsed page with new text, each piece
// encoded through the font of the run it lands in.

#include <cstdint>
#include <string_view>

#include "content/psr_records.h"

namespace zorva {

class PSRContext;
class TRuzuvAduDoc;

// The selection (or the hit in record) becomes text; only the runs whose
// text changes are rewritten, each in its own show string, and the result
// is kept as the pending edit. False, the context unchanged, when nothing
// is selected, a piece cannot be encoded in its run's font, or the show
// string of a changed run cannot be found. With ZORVA_PSR_DEBUG in the
// environment each step is traced to standard error.
bool PsrReplaceSelText(TRuzuvAduDoc& doc, PSRContext& ctx, const PsrFoundTextRec* record,
                       std::u16string_view text);

}  // namespace zorva
