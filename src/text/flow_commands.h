#pragma once

// The inline command language of 8-bit flowing text: one paragraph of host
// text becomes the characters to lay out plus the settings its commands ask
// for. Pure functions over bounded input, so they can be fuzzed alone.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct FlowParagraph {
    // The text with the commands removed, cut where page breaks were asked
    // for: a page break comes between each two consecutive pieces.
    std::vector<std::string> pieces{std::string()};
    std::optional<int32_t> alignment;  // 0 left, 1 centre, 2 right, 3 justify
    std::optional<double> fontSize;    // only sizes above 0
    // A colour met before any non-blank text recolours this paragraph; one
    // met later applies from the next paragraph on.
    std::optional<uint32_t> colorBefore;
    std::optional<uint32_t> colorAfter;
    std::optional<std::string> bookmark;
};

// Reads one paragraph (no line feed inside).
FlowParagraph ParseFlowParagraph(std::string_view paragraph);

// A list item's marker ("-" for "* ", the digits with the dot for "12. ")
// taken off the front of text; empty when text is no list item.
std::string TakeListMarker(std::string& text);

// Blanks and tabs trimmed, then a whole decimal integer; 0 otherwise.
int32_t FlowParseInt(std::string_view text);

// The colour argument of "fc"; nothing when it names no colour.
std::optional<uint32_t> FlowParseColor(std::string_view arg);

// Line ends normalised to "\n" and the text split into paragraphs; a text
// ending in a line feed ends with an empty paragraph.
std::vector<std::string_view> SplitFlowParagraphs(std::string_view text, std::string& normalised);

}  // namespace zorva
