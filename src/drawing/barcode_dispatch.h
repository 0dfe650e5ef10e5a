#pragma once

// What each barcode type code draws: the linear codes are prepared (padded,
// cut, prefixed, given check digits) and encoded here; the two-dimensional
// and decorative codes are only recognised.

#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/linear_barcode.h"

namespace zorva {

// The symbol a linear type code encodes the data (and, for the composite
// codes 130 to 139, the second text) into; the empty record for an unknown
// code, a code that is not linear, or data that cannot be encoded.
LinearBarcode EncodeLinearBarcode(int32_t type, std::string_view data, std::string_view text2);

// How a type code is drawn.
enum class BarcodeFamily { kUnknown, kLinear, kMatrix };
BarcodeFamily BarcodeFamilyOf(int32_t type);

// The symbology a type code draws, for messages ("Code 128", "EAN-13"); empty
// for an unknown code.
std::string_view BarcodeSymbologyName(int32_t type, std::string_view data);

// '0' put in front until the text has n characters; a longer text unchanged.
std::string PadLeftZeros(std::string_view text, size_t n);
// At most count characters from the 1-based position; empty past the end.
std::string CopyStr(std::string_view text, size_t position, size_t count);
// Check digit of the German postal codes: weights 4, 9, 4, 9, ... from the left.
char DPCheck(std::string_view text);
// The rune value of type 128: the data read as a decimal number; false
// unless it is one from 0 to 255.
bool AztecRuneValue(std::string_view data, uint8_t& value);

// Why a type code refuses the data before any encoding ("SSCC-18 takes
// digits only"); empty when the code has no such rule or the data keeps it.
std::string BarcodeDataRefusal(int32_t type, std::string_view data);

}  // namespace zorva
