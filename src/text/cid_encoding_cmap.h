#pragma once

// The text of a CID font's encoding CMap as a file carries it: the built-in
// CMap's header and whole codespace, with the mappings of the codes the
// document used. Readers that hold a copy of a built-in CMap without its
// codespace read the codespace from here.

#include <cstdint>
#include <string>

#include "text/font_table.h"

namespace zorva {

// The code as the CMap's codespace gives its length, in hex digits.
void AppendCIDCode(std::string& out, const TPredefCMap& cmap, uint32_t code);
std::string CIDEncodingCMapText(const CIDFontEntry& font);

}  // namespace zorva
