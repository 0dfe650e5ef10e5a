#pragma once

// What the two halves of the report definition XML share: the rules by which
// attribute values are read and written, and the error raiser.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/xml_tree.h"
#include "report/rpt_model.h"

namespace zorva::rptxml {

// Attribute readers over XmlNode::AttrValue. A missing attribute gives the
// default; so does a malformed or empty one, except for AttrB. They never fail.

// Optional blanks and sign, decimal digits, optional blanks; the 64-bit value
// cut to its low 32 bits.
int32_t AttrI(const XmlNode& node, std::string_view name, int32_t def);
// Optional blanks, a decimal number with optional fraction and exponent,
// optional blanks.
double AttrF(const XmlNode& node, std::string_view name, double def);
// "1" or "true" in any case is true; any other present value false.
bool AttrB(const XmlNode& node, std::string_view name, bool def);
// Optional blanks, hexadecimal digits with an optional "0x", optional blanks;
// cut to the low 32 bits.
PackedColor AttrC(const XmlNode& node, std::string_view name, PackedColor def);
// Trimmed of bytes up to 0x20: left, center, right, justify (any case) or 0..3.
TRptHAlign AttrHAlign(const XmlNode& node, std::string_view name, TRptHAlign def);
// Trimmed of bytes up to 0x20: top, middle or center, bottom (any case) or 0..2.
TRptVAlign AttrVAlign(const XmlNode& node, std::string_view name, TRptVAlign def);
// The attribute's decoded text, or the default when it is missing.
std::string AttrText(const XmlNode& node, std::string_view name, std::string_view def = {});

// Upper-case hexadecimal, left-padded with "0" to at least `digits` digits.
std::string IntToHex(uint32_t value, int digits);
// The written forms of the writer: FloatToStrInv, IntToStr, "1" or "0".
std::string FloatText(double value);
std::string IntText(int64_t value);
inline std::string_view BoolText(bool value) { return value ? "1" : "0"; }

[[noreturn]] void FmtErr(int32_t code, const std::string& context, const std::string& message);

}  // namespace zorva::rptxml
