#include "document/doc.h"
#include "document/drawing.h"

namespace zorva {

namespace {

// The continued-text position moves down one line: by the leading when one
// is set, else by 1.2 times the font size.
void NextContinueLine(TRuzuvAduDoc& doc) {
    const double step = doc.Part<Drawing>().state.leading > 0 ? doc.Part<Drawing>().state.leading
                                                              : doc.content.fontSize * 1.2;
    doc.content.continueY += doc.Part<Drawing>().state.pageCoordMode == 1 ? step : -step;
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

bool TRuzuvAduDoc::AddContinueTextH(std::string_view text) {
    if (!content.continueText) return false;
    if (text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFE && static_cast<uint8_t>(text[1]) == 0xFF) {
        // A UTF-16 text string, high byte first; an odd last byte is dropped.
        std::u16string units;
        for (size_t i = 2; i + 1 < text.size(); i += 2)
            units +=
                static_cast<char16_t>(static_cast<uint8_t>(text[i]) << 8 | static_cast<uint8_t>(text[i + 1]));
        if (!units.empty()) WriteTextW(content.continueX, content.continueY, units);
    } else if (!text.empty()) {
        WriteTextA(content.continueX, content.continueY, text);
    }
    NextContinueLine(*this);
    return true;
}

}  // namespace zorva
