#pragma once

// The built-in encodings of the two standard symbolic fonts, read for text.

#include <cstdint>

namespace zorva {

// The character a code of the standard Symbol font stands for; 0 for none.
uint16_t SymbolEncodingUnicode(uint8_t code);
// The same for the standard ZapfDingbats font.
uint16_t DingbatsEncodingUnicode(uint8_t code);

}  // namespace zorva
