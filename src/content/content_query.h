#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// True when a colour operator of the content sets a chromatic colour; with
// countGray, a gray level strictly between black and white counts too.
bool ContentSetsColor(std::string_view content, bool countGray);

// True when a unit is a Hebrew or Arabic letter or presentation form.
bool HasBidiUnit(std::u16string_view text);


// Answers about the document's content.
// The current page's saves and restores ("q" and "Q") pair up.
bool ContentBalanced(const TRuzuvAduDoc& doc);
bool PageHasFontResourcesH(TRuzuvAduDoc& doc, int32_t page);
// 1 empty (or no current page), 0 not.
int32_t IsEmptyPageH(const TRuzuvAduDoc& doc);
// 1 a colour operator sets a chromatic colour, 0 none, -1 no surface.
int32_t IsColorPageH(TRuzuvAduDoc& doc, bool countGray);
// 1 when a unit is a right-to-left letter, -1 when none is or text is null.
int32_t IsBidiTextH(const char16_t* text);

}  // namespace zorva
