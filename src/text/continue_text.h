#pragma once

// Continued text: lines written one below the other from a position the
// host set, each call moving down a line.

#include <string_view>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

class ContinuedText final : public DocComponent {
public:
    explicit ContinuedText(TRuzuvAduDoc& doc);
    // Continued text belongs to the document being built: a reset ends it.
    void OnReset() override;

    // One line at the continued-text position, which then moves down a line.
    bool AddContinueTextA(std::string_view text);
    bool AddContinueTextW(std::u16string_view text);
    // A continued line of 8-bit text, or UTF-16 after the bytes FE FF.
    bool AddContinueTextH(std::string_view text);

    bool continueText = false;
    double continueX = 0;
    double continueY = 0;

private:
    void NextLine();

    TRuzuvAduDoc& doc_;
};

}  // namespace zorva
