#pragma once

// Helpers around the public font record that hosts receive: validity,
// its fixed-size name fields and the style bits its name implies.

#include <cstdint>
#include <string_view>

#include "zorva/fnt.h"

namespace zorva {

// Non-null with the "FNTP" magic.
bool IsFntPub(const ZorvaFntPub* record);
// A record with every byte 0 but the magic.
ZorvaFntPub EmptyFntPub();
// Copies at most 127 bytes and a terminating NUL.
void SetFntPubText(char (&field)[128], std::string_view text);
// Bit 0 when the name contains "Bold", bit 1 when "Italic" or "Oblique".
uint32_t FntPubStyleOf(std::string_view fontName);
// Unicode value of a 2-byte code of a CID record; 0 when unknown.
uint32_t FntPubCidUnicode(const ZorvaFntPub& record, uint16_t code);

}  // namespace zorva
