#include "text/continue_text.h"

#include "document/doc.h"
#include "document/drawing.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

ContinuedText::ContinuedText(TRuzuvAduDoc& doc) : doc_(doc) {}

void ContinuedText::OnReset() {
    continueText = false;
    continueX = 0;
    continueY = 0;
}

// The continued-text position moves down one line: by the leading when one
// is set, else by 1.2 times the font size.
void ContinuedText::NextLine() {
    const double step = doc_.Part<Drawing>().state.leading > 0 ? doc_.Part<Drawing>().state.leading : doc_.Part<DocFonts>().fontSize * 1.2;
    continueY += doc_.Part<Drawing>().state.pageCoordMode == 1 ? step : -step;
}

bool ContinuedText::AddContinueTextA(std::string_view text) {
    if (!continueText) return false;
    if (!text.empty()) doc_.Part<TextOutput>().WriteTextA(continueX, continueY, text);
    NextLine();
    return true;
}

bool ContinuedText::AddContinueTextW(std::u16string_view text) {
    if (!continueText) return false;
    if (!text.empty()) doc_.Part<TextOutput>().WriteTextW(continueX, continueY, text);
    NextLine();
    return true;
}

bool ContinuedText::AddContinueTextH(std::string_view text) {
    if (!continueText) return false;
    if (text.size() >= 2 && static_cast<uint8_t>(text[0]) == 0xFE && static_cast<uint8_t>(text[1]) == 0xFF) {
        // A UTF-16 text string, high byte first; an odd last byte is dropped.
        std::u16string units;
        for (size_t i = 2; i + 1 < text.size(); i += 2)
            units +=
                static_cast<char16_t>(static_cast<uint8_t>(text[i]) << 8 | static_cast<uint8_t>(text[i + 1]));
        if (!units.empty()) doc_.Part<TextOutput>().WriteTextW(continueX, continueY, units);
    } else if (!text.empty()) {
        doc_.Part<TextOutput>().WriteTextA(continueX, continueY, text);
    }
    NextLine();
    return true;
}

}  // namespace zorva
