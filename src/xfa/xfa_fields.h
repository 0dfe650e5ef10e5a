#pragma once

// XFA field values and properties, read and changed straight in the packet
// XML without running the form: values are the leaves under "data" of the
// datasets packet, properties sit on the template's "field" elements. A
// packet is parsed once and kept until the packet list changes; a change
// becomes the packet's bytes, the whole tree written out when they are next
// read. Text is UTF-8, as the packets are.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// Why a field operation did nothing.
enum class XfaFieldStatus {
    kDone,
    kNoPacket,     // no datasets (values) or template (properties) packet
    kNotXml,       // the packet holds no element
    kNoField,      // no leaf or template field of that name
    kNoBorder,     // reading a border property of a field without border or edge
    kUnknownProp,  // not one of the four property names
};

// The reason a setter tells the host, for a status other than kDone.
const char* XfaFieldReason(XfaFieldStatus status);

// Local names of the leaves under "data" of the datasets packet (the root
// when it has no "data" child), in document order, repeats kept. Valid
// until the next field call on the document.
const std::vector<std::string>& XfaFieldList(TRuzuvAduDoc& doc);
// How many times the field calls parsed a packet, for checking that they
// parse each version once.
uint64_t XfaFieldPacketParses(TRuzuvAduDoc& doc);

// The text of the first leaf of that name (any ASCII case); empty unless done.
XfaFieldStatus XfaGetFieldValue(TRuzuvAduDoc& doc, std::string_view name, std::string& value);
// Replaces that leaf's text and rewrites the packet; an AcroForm field of
// the same name gets the value too.
XfaFieldStatus XfaSetFieldValue(TRuzuvAduDoc& doc, std::string_view name, std::string_view value);

// Properties of the template field whose name attribute is `name` (any
// ASCII case): "access", "borderpresence", "borderwidth", "bordercolor",
// the property name in any ASCII case. Reading gives "open" for a field
// without access and "visible" for an edge without presence.
XfaFieldStatus XfaGetFieldProp(TRuzuvAduDoc& doc, std::string_view name, std::string_view prop, std::string& value);
// Sets the attribute, making "border", "edge" and "color" as needed.
XfaFieldStatus XfaSetFieldProp(TRuzuvAduDoc& doc, std::string_view name, std::string_view prop,
                               std::string_view value);

// "r,g,b" to red + 256 green + 65536 blue, each part reduced to 8 bits;
// -1 for fewer than three parts or a part that is empty, not a whole
// decimal integer, or negative.
int32_t XfaColorFromTriple(std::string_view text);
// One part of a triple, blanks and control bytes around it ignored; -1
// when it is not a whole decimal integer (large values saturate).
int64_t ParseXfaColorComponent(std::string_view text);
// "r,g,b" of bits 0..7, 8..15 and 16..23.
std::string XfaTripleFromColor(int32_t color);
// The number at the start of a thickness ("0.5mm" gives 0.5), unit not
// converted; 0 when the digits, signs and points there do not read as one
// number.
double XfaWidthFromThickness(std::string_view text);
// A width as a thickness text: six significant digits, then "pt".
std::string XfaThicknessFromWidth(double width);

}  // namespace zorva
