#pragma once

// The user watermark: its settings record, the property setters the host
// fills it through, and the text helpers of the stamp drawing.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// A colour-space selector (-1 keeps the document's current one) and a
// packed colour read in that space.
struct WmkColor {
    int32_t space = 0;
    uint32_t color = 0;
};

// Booleans are int32 stored as 0 or 1; every field has a property id (see
// WmkSetInt and WmkSetDbl).
struct WatermarkBag {
    int32_t enabled = 1;                     // 1
    int32_t reserved2 = 0;                   // 2, stored only
    int32_t position = 4;                    // 3: 0..8, reading order from top-left
    int32_t fitMode = 0;                     // 4: none, width, height, both, diagonal
    int32_t rotateWithPage = 0;              // 5
    int32_t blendMode = 1;                   // 6
    double offsetX = 0;                      // 7
    double offsetY = 0;                      // 8
    double angle = 0;                        // 9, degrees counter-clockwise
    double opacity = 1;                      // 10
    double textOpacity = -1;                 // 11; -1 takes opacity
    double outlineOpacity = -1;              // 12
    double scale = 1;                        // 13
    double margin = 0;                       // 14
    std::u16string text;                     // 20; line feeds separate lines
    std::u16string textFont = u"Helvetica";  // 21
    int32_t textStyle = 0;                   // 22, the host's font style constants
    int32_t embedFont = 0;                   // 23
    int32_t reserved24 = 2;                  // 24, stored only
    int32_t textAlign = 1;                   // 25: left, centre, right, left
    int32_t drawText = 1;                    // 26
    double textSize = 48;                    // 27
    double charSpacing = 0;                  // 28
    double wordSpacing = 0;                  // 29
    double lineSpacing = 0;                  // 30; 0 = 1.2 x size
    WmkColor textColor{-1, 0};               // 31
    int32_t outline = 0;                     // 40
    int32_t outlineCap = 0;                  // 41
    int32_t outlineJoin = 0;                 // 42
    double outlineWidth = 0;                 // 43
    double outlineMiter = 10;                // 44
    WmkColor outlineColor{0, 0};             // 45
    std::u16string outlineDash;              // 46
    int32_t shadow = 0;                      // 60
    double shadowAngle = 315;                // 61
    double shadowDistance = 2;               // 62
    double shadowOpacity = -1;               // 63
    double shadowSpread = 0;                 // 64
    WmkColor shadowColor{0, 0x808080};       // 65
    int32_t frameShape = 0;                  // 80: none, rectangle, rounded, circle, ellipse
    int32_t frameFill = 1;                   // 81
    int32_t frameBorder = 1;                 // 82
    double frameWidth = 0;                   // 83; 0 = text block + padding
    double frameHeight = 0;                  // 84
    double frameBorderWidth = 1;             // 85
    double frameRadius = 6;                  // 86
    double framePadding = 6;                 // 87
    double frameOpacity = -1;                // 88
    WmkColor frameFillColor{0, 0xFFFFFF};    // 89
    WmkColor frameBorderColor{0, 0};         // 90
    int32_t tileMode = 0;                    // 100: single, grid, shifted grid
    int32_t tileMaxCount = 0;                // 101; 0 = only the drawing's own cap
    double tileDX = 0;                       // 102; 0 = 1.5 x rotated box
    double tileDY = 0;                       // 103
    double tileOffsetX = 0;                  // 104
    double tileOffsetY = 0;                  // 105
    int32_t firstPage = 1;                   // 120
    int32_t lastPage = 0;                    // 121; 0 = last page
    int32_t pageParity = 0;                  // 122: all, odd, even
    std::u16string pageRange;                // 123; replaces 120..122 when set
};

// Replaces the whole record by a default one.
void WmkSetDefaults(WatermarkBag& bag);
// True when the id is an integer (or real) property and the value passes its check.
bool WmkSetInt(WatermarkBag& bag, int32_t id, int32_t value);
bool WmkSetDbl(WatermarkBag& bag, int32_t id, double value);
// Colour properties 31, 45, 65, 89, 90; selectors below -1 are refused.
bool WmkSetClr(WatermarkBag& bag, int32_t id, int32_t space, uint32_t color);
// Text properties 20, 21, 46 (dash pattern) and 123 (page range).
bool WmkSetStr(WatermarkBag& bag, int32_t id, std::u16string_view text);

// Non-negative decimal numbers separated by blanks, tabs or commas; empty is valid.
bool WmkIsValidDashPattern(std::u16string_view text);
// Comma-separated pages and ranges "a-b" with 0 < a <= b; empty is valid.
bool WmkIsValidPageRange(std::u16string_view text);
// Pieces of the low bytes of text between separators; always at least one.
std::vector<std::string> WmkSplitAscii(std::u16string_view text, char separator);
// Every match of a lower-case token (ASCII case ignored in text) becomes n.
std::u16string WmkReplaceToken(std::u16string_view text, std::u16string_view token, int64_t n);
// Lines between line feeds, each without one trailing carriage return.
std::vector<std::u16string> WmkSplitLines(std::u16string_view text);
// Whether page (1-based) of count gets the watermark.
bool WmkPageSelected(const WatermarkBag& bag, int32_t page, int32_t count);
// The style bits of font selection (1 bold, 2 italic) of the host's style value.
int32_t WmkFontStyle(int32_t textStyle);

}  // namespace zorva
