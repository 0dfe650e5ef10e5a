#pragma once

// Drawing decorations onto existing pages borrows the document's text and
// colour state; this puts it back however the drawing ends.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;
class TRuzuvAduPage;

class DecorScope {
public:
    // Saves the active font and size, the current page, the fill colour and
    // its selector, the coordinate mode and the open canvas; then switches
    // to bottom-up page coordinates with no canvas, so decorations land on
    // the pages where their geometry puts them.
    explicit DecorScope(TRuzuvAduDoc& doc);
    ~DecorScope();
    DecorScope(const DecorScope&) = delete;
    DecorScope& operator=(const DecorScope&) = delete;

private:
    TRuzuvAduDoc& doc_;
    int currentFont_;
    double fontSize_;
    std::string fontName_;
    int currentPage_;
    int fillColorSpace_;
    uint32_t fillColor_;
    int pageCoordMode_;
    TRuzuvAduPage* canvas_;
};

}  // namespace zorva
