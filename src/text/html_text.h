#pragma once

// The small HTML subset of rich text: bold, italic, underline, colours,
// line breaks and character references, parsed into runs of equally
// formatted text. Characters stay UTF-16 throughout, so references and
// typed characters beyond Latin-1 come out as themselves.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct HtmlRun {
    std::u16string text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int32_t color = -1;  // red in bits 0-7, green 8-15, blue 16-23; -1 default
    bool lineBreak = false;
};

std::vector<HtmlRun> ParseHtmlRuns(std::u16string_view text);
// A colour text ("#F00", "#FF0000" or a name); -1 when it names no colour.
int32_t HtmlParseColor(std::u16string_view text);
// The value of attribute name in the text of a tag; empty when absent.
std::u16string TagAttr(std::u16string_view tag, std::u16string_view name);

}  // namespace zorva
