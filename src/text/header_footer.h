#pragma once

// Header and footer lines: the records of a stamping request, the simple
// save-time lines, the settings read back from the stored XML, and the
// token language of their texts.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// A stamping request (pdfAddHeaderFooter's settings record).
struct HdrFtrInitCpp {
    int32_t first = 1;
    int32_t last = 0;
    uint32_t flags = 3;  // bit 0 even pages, bit 1 odd pages
    uint32_t color = 0;
    int32_t cs = 0;
    std::string font;  // UTF-8; may be empty
    double size = 8;
    double ml = 0, mb = 0, mr = 0, mt = 0;
};

// One text slot of a request.
struct HdrFtrSlotCpp {
    bool used = false;
    std::u16string text;
    bool header = true;
    uint32_t position = 0;  // left, centre, right
    std::string font;       // UTF-8; empty = the request's font
    double size = 0;
    bool inheritColor = false;
    uint32_t color = 0;
    int32_t cs = 0;
    double sx = 0, sy = 0;  // added to the computed x and y
};

// Settings read back from the stored XML.
struct HdrFtrLoadedCpp {
    struct Rec {
        bool used = false;
        std::string text;  // UTF-8
        uint32_t color = 0;
        int32_t cs = 0;
        std::string font;
        double size = 0;
        double sx = 0, sy = 0;
        bool header = false;
        int32_t position = 0;
    };
    int32_t first = 1;
    int32_t last = 0;
    int32_t flags = 3;
    uint32_t color = 0;
    int32_t cs = 0;
    std::string font;
    double size = 8;
    double ml = 0, mb = 0, mr = 0, mt = 0;
    std::array<Rec, 6> slots;  // header left, centre, right, footer left, centre, right
};

// One simple line drawn on every page at save time.
struct HeaderFooterLine {
    std::u16string left, centre, right;
    double size = 10;
    uint32_t color = 0;
    int32_t firstPage = 1;
    bool set = false;
};

// Texts handed out by the settings loader, kept until its next call.
struct HFRetBufs {
    std::array<std::u16string, 6> textW, fontW;
    std::array<std::string, 6> textA, fontA;
    std::u16string defaultFontW;
    std::string defaultFontA;
    std::string fontType = "TrueType";
};

// The text with its tokens ("<<...>>": Bates numbers, dates, page
// expressions) expanded for page (1-based) of count; batesIndex counts the
// stamped pages from 1.
std::u16string HFExpandTokens(std::u16string_view text, int32_t page, int32_t count, int32_t batesIndex);
// The delimiters around a free-standing "n": blank % ( ) / < > [ ] { }.
bool HFIsEscW(char16_t c);
// One date field ("d", "dd", "m", "mm", "yy", "yyyy") of the given date;
// false for any other piece.
bool HFFormatDateField(std::u16string_view piece, int year, int month, int day, std::u16string& out);
// Decimal text of a value, one unit per character.
std::u16string U16FromInt(int64_t value);

// The settings XML of a successful request (UTF-8), from the effective page
// range, the request, its default size and the six working slots.
std::string HFBuildSettingsXml(const HdrFtrInitCpp& request, int32_t first, int32_t last, double size,
                               const std::array<HdrFtrSlotCpp, 6>& slots);
// Reads settings XML into out; the number of slots read, 0 when there is no
// root element "zorvahf" or no slot.
int32_t HFReadSettingsXml(std::string_view xml, HdrFtrLoadedCpp& out);
// True when the text holds the Bates keyword.
bool HFHasBates(std::string_view xml);

}  // namespace zorva
