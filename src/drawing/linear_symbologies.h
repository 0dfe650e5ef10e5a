#pragma once

// The linear, postal and stacked encoders. Each is a pure function of its
// data: it returns a LinearBarcode with ok set, or the empty record when the
// data cannot be encoded; none throws for bad data.

#include <string>
#include <string_view>

#include "drawing/linear_barcode.h"

namespace zorva {

// Classic symbologies (linear_classic.cpp). checkDigit 0 (the NUL
// character) asks for a computed check digit; any other value must be a digit
// and is used as given.
LinearBarcode EncodeCode11(std::string_view data);
LinearBarcode EncodeC25Bars(std::string_view data, int variant);
LinearBarcode EncodeC25Interleaved(std::string_view data, bool check, std::string_view text);
LinearBarcode EncodeCode39(std::string_view data, bool check, std::string_view text);
LinearBarcode EncodeEAN2(std::string_view data);
LinearBarcode EncodeEAN5(std::string_view data);
LinearBarcode EncodeEAN8(std::string_view data, char checkDigit);
LinearBarcode EncodeEAN13(std::string_view data, char checkDigit);
LinearBarcode EncodeCode128(std::string_view data, bool bOnly, bool brackets, std::string_view text);
LinearBarcode EncodeCodabar(std::string_view data);
LinearBarcode EncodeCode93(std::string_view data);
// UPC-A as the EAN-13 of "0" and the eleven digits, text without that 0.
LinearBarcode EncodeUPCA(std::string_view digits, char checkDigit);
// Italian pharmacy code: Code 39 of the base-32 form of up to 8 digits and
// their check digit.
LinearBarcode EncodeCode32(std::string_view data);

// Stacked, DataBar and postal symbologies (linear_stacked_postal.cpp).
LinearBarcode EncodeFlattermarken(std::string_view data);
LinearBarcode EncodeDataBar14(std::string_view data, bool stacked, bool tall);
// Eight element widths of one DataBar Omnidirectional data character.
void RSS14Char(int value, bool outside, int widths[8]);
// The standard width generation: `elements` widths summing to `modules`.
void GetRSSWidths(int value, int modules, int elements, int maxWidth, int noNarrow, int* widths);
LinearBarcode EncodeStacked128(std::string_view data, int perRow);
std::string HIBCBody(std::string_view data);
LinearBarcode EncodeJapanPost(std::string_view data);
LinearBarcode EncodeKoreaPost(std::string_view data);

// Further symbologies and the patterns of this library's own
// (linear_misc.cpp).
LinearBarcode EncodeTelepenStandin(std::string_view text);
LinearBarcode EncodeChannelStandin(std::string_view text);
LinearBarcode Encode4StateStandin(std::string_view text, int count);
LinearBarcode EncodePlessey(std::string_view text);
LinearBarcode EncodeUPCE(char numberSystem, std::string_view digits, char checkDigit);
LinearBarcode EncodePostnet(std::string_view text, bool planet);
// One letter A to E, either case: the facing identification mark it names.
LinearBarcode EncodeFIM(std::string_view text);
LinearBarcode EncodePharmaOne(std::string_view text);
LinearBarcode EncodePharmaTwo(std::string_view text);
LinearBarcode EncodeAusPost(std::string_view text, std::string_view fcc);
LinearBarcode EncodeRM4SCC(std::string_view text, bool kix);
LinearBarcode EncodeDAFT(std::string_view text);
// MSI with a mod-10 check digit; reached by no type code.
LinearBarcode BarcodeEncodeMSI_ForTest(std::string_view text);
// EAN/UPC check digit of a digit string, '0' to '9'.
char EanCheck(std::string_view digits);
// Not empty, and only the digits 0 to 9.
bool AllDigits(std::string_view text);

}  // namespace zorva
