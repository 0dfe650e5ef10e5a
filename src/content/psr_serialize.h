#pragma once

// Content programs written back as content-stream text, and the codecs of
// PDF string syntax that edits of raw content text need. Free functions of
// byte strings; none keeps state.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reader/psr_content.h"

namespace zorva {

// One operator per line: operands separated by a space, then the keyword and
// a line feed. Dictionaries come out with their entries in order; an
// operator with a marked-content id but no dictionary operand gets
// <</MCID n>> before the keyword. Inline images (PsrOp::inlineImage) come out as BI, their
// operands, ID, one space, the data, a line feed and EI. A program the
// parser gave reads back as the same program.
std::string PsrSerProgram(const std::vector<PsrOp>& program);
// The PDF text of one operand; the empty text for an unknown kind.
std::string PsrSerOperand(const PsrOperand& operand);
// A number as content text: integers without a point, other values in fixed
// notation with at most 10 decimals; NaN and infinities give 0.
std::string PsrFmtNum(double x);

// The value of the bytes between the parentheses of a literal string.
std::string PsrUnescapeLit(std::string_view s);
// The text to put between parentheses for a value (tab, line feed, carriage
// return, parentheses and backslash escaped).
std::string PsrEscapeLit(std::string_view s);
// The value of the text between < and > of a hexadecimal string.
std::string PsrHexDecode(std::string_view s);
// Two upper-case hexadecimal digits per byte.
std::string PsrHexEncode(std::string_view s);

// One byte per UTF-16 unit: the unit when at most 255, else "?".
std::string UniToLatin1(std::u16string_view u);
// 1-based position of the first occurrence of needle at or after start;
// 0 when none, when start < 1 or when needle is empty.
int32_t BytesIndexOf(std::string_view needle, std::string_view haystack, int32_t start);
// Every occurrence of from replaced by to, left to right, never overlapping.
std::string BytesReplaceAll(std::string_view subject, std::string_view from, std::string_view to);

}  // namespace zorva
