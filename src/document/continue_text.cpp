#include "document/doc.h"

namespace zorva {

namespace {

// The continued-text position moves down one line: by the leading when one
// is set, else by 1.2 times the font size.
void NextContinueLine(TRuzuvAduDoc& doc) {
    const double step = doc.drawing.leading > 0 ? doc.drawing.leading : doc.content.fontSize * 1.2;
    doc.content.continueY += doc.drawing.pageCoordMode == 1 ? step : -step;
}

}  // namespace

bool TRuzuvAduDoc::AddContinueTextA(std::string_view text) {
    if (!content.continueText) return false;
    if (!text.empty()) WriteTextA(content.continueX, content.continueY, text);
    NextContinueLine(*this);
    return true;
}

bool TRuzuvAduDoc::AddContinueTextW(std::u16string_view text) {
    if (!content.continueText) return false;
    if (!text.empty()) WriteTextW(content.continueX, content.continueY, text);
    NextContinueLine(*this);
    return true;
}

}  // namespace zorva
