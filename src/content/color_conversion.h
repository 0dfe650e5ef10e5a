#pragma once

// Device RGB and CMYK colour operators of page content turned into grey.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// The content with every rg, RG, k and K that has enough operands replaced
// by g or G with the grey of the colour; changed counts the replaced
// operators. Text without such operators comes back unchanged.
std::string ConvertContentToGray(const std::string& content, int32_t& changed);

// Converts every page of the document; the number of replaced operators
// plus the number of pages, 0 for a document without pages.
int32_t ConvertDocColorsToGray(TRuzuvAduDoc& doc);

}  // namespace zorva
