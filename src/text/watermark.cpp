/*
 * Checks and stores the settings of a watermark, and works out from them which pages it goes on
 * and how its text is split and styled. The setters share one pattern: find the property by id,
 * test the value, then write the field in the caller's WatermarkBag, so a false result means the
 * record is unchanged. Dash patterns and page ranges are tested when set but kept as text, and
 * WmkPageSelected parses the range again on each call. Nothing is remembered outside the bag. The
 * order of calls matters in one respect: an outline width or shadow distance above 0 also switches
 * its layer on.
 */
#include "text/watermark.h"

#include <cmath>

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"

namespace zorva {

namespace {

enum class IntCheck { Flag, Any, Range, NonNeg, Positive };

// One row ties an id to a field through a member pointer, so a single loop can set any integer
// property. A new property needs only a row here and its field in the bag.
struct IntProp {
    int32_t id;
    int32_t WatermarkBag::*field;
    IntCheck check;
    uint32_t max;  // Range only
};

// The last column is the highest value allowed, itself included, and is read for Range rows only.
// Ids here do not occur in the real, colour or text properties, so each id belongs to one setter.
constexpr IntProp kIntProps[] = {
    {1, &WatermarkBag::enabled, IntCheck::Flag, 0},
    {2, &WatermarkBag::reserved2, IntCheck::Range, 1},
    {3, &WatermarkBag::position, IntCheck::Range, 8},
    {4, &WatermarkBag::fitMode, IntCheck::Range, 4},
    {5, &WatermarkBag::rotateWithPage, IntCheck::Flag, 0},
    {6, &WatermarkBag::blendMode, IntCheck::Range, 16},
    {22, &WatermarkBag::textStyle, IntCheck::Any, 0},
    {23, &WatermarkBag::embedFont, IntCheck::Flag, 0},
    {24, &WatermarkBag::reserved24, IntCheck::Range, 70},
    {25, &WatermarkBag::textAlign, IntCheck::Range, 3},
    {26, &WatermarkBag::drawText, IntCheck::Flag, 0},
    {40, &WatermarkBag::outline, IntCheck::Flag, 0},
    {41, &WatermarkBag::outlineCap, IntCheck::Range, 2},
    {42, &WatermarkBag::outlineJoin, IntCheck::Range, 2},
    {60, &WatermarkBag::shadow, IntCheck::Flag, 0},
    {80, &WatermarkBag::frameShape, IntCheck::Range, 4},
    {81, &WatermarkBag::frameFill, IntCheck::Flag, 0},
    {82, &WatermarkBag::frameBorder, IntCheck::Flag, 0},
    {100, &WatermarkBag::tileMode, IntCheck::Range, 2},
    {101, &WatermarkBag::tileMaxCount, IntCheck::NonNeg, 0},
    {120, &WatermarkBag::firstPage, IntCheck::Positive, 0},
    {121, &WatermarkBag::lastPage, IntCheck::NonNeg, 0},
    {122, &WatermarkBag::pageParity, IntCheck::Range, 2},
};

// Clamp01 and Size adjust a value that is out of bounds, while the other limits refuse it. Opacity
// also admits -1, the mark for no opacity of its own.
enum class DblCheck { Any, Clamp01, Opacity, Positive, Size, AtLeast1, NonNeg };

struct DblProp {
    int32_t id;
    double WatermarkBag::*field;
    DblCheck check;
};

constexpr DblProp kDblProps[] = {
    {7, &WatermarkBag::offsetX, DblCheck::Any},
    {8, &WatermarkBag::offsetY, DblCheck::Any},
    {9, &WatermarkBag::angle, DblCheck::Any},
    {10, &WatermarkBag::opacity, DblCheck::Clamp01},
    {11, &WatermarkBag::textOpacity, DblCheck::Opacity},
    {12, &WatermarkBag::outlineOpacity, DblCheck::Opacity},
    {13, &WatermarkBag::scale, DblCheck::Positive},
    {14, &WatermarkBag::margin, DblCheck::NonNeg},
    {27, &WatermarkBag::textSize, DblCheck::Size},
    {28, &WatermarkBag::charSpacing, DblCheck::Any},
    {29, &WatermarkBag::wordSpacing, DblCheck::Any},
    {30, &WatermarkBag::lineSpacing, DblCheck::NonNeg},
    {43, &WatermarkBag::outlineWidth, DblCheck::NonNeg},
    {44, &WatermarkBag::outlineMiter, DblCheck::AtLeast1},
    {61, &WatermarkBag::shadowAngle, DblCheck::Any},
    {62, &WatermarkBag::shadowDistance, DblCheck::NonNeg},
    {63, &WatermarkBag::shadowOpacity, DblCheck::Opacity},
    {64, &WatermarkBag::shadowSpread, DblCheck::NonNeg},
    {83, &WatermarkBag::frameWidth, DblCheck::NonNeg},
    {84, &WatermarkBag::frameHeight, DblCheck::NonNeg},
    {85, &WatermarkBag::frameBorderWidth, DblCheck::NonNeg},
    {86, &WatermarkBag::frameRadius, DblCheck::NonNeg},
    {87, &WatermarkBag::framePadding, DblCheck::NonNeg},
    {88, &WatermarkBag::frameOpacity, DblCheck::Opacity},
    {102, &WatermarkBag::tileDX, DblCheck::NonNeg},
    {103, &WatermarkBag::tileDY, DblCheck::NonNeg},
    {104, &WatermarkBag::tileOffsetX, DblCheck::Any},
    {105, &WatermarkBag::tileOffsetY, DblCheck::Any},
};

// The value to store, or false when the check refuses it. Non-finite values
// are refused everywhere: the drawing does geometry with every one of them.
bool CheckDbl(DblCheck check, double value, double& out) {
    if (!IsPdfCoordinate(value)) return false;
    // Written before the check, so out can hold a refused value; it counts only when the result is
    // true.
    out = value;
    switch (check) {
        case DblCheck::Any:
            return true;
        case DblCheck::Clamp01:
            // Never refuses a value that got this far: 1.7 is stored as 1 and -0.5 as 0.
            out = value < 0 ? 0 : (value > 1 ? 1 : value);
            return true;
        case DblCheck::Opacity:
            // Only -1 itself is accepted below zero; -0.5 is refused.
            return value == -1 || (value >= 0 && value <= 1);
        case DblCheck::Positive:
            return value > 0;
        case DblCheck::Size:
            // Zero or less falls back to 48, the same size a fresh bag has.
            if (value <= 0) out = 48;
            return true;
        case DblCheck::AtLeast1:
            return value >= 1;
        case DblCheck::NonNeg:
            return value >= 0;
    }
    return false;
}

// Counts control characters as blanks along with the space. The unsigned parameter matters: as
// signed chars, bytes from 0x80 up would be negative and be trimmed too.
bool IsBlankByte(unsigned char c) { return c <= 0x20; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlankByte(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && IsBlankByte(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// One piece of a page range as (first, last); false when it is not a page
// number above 0 or a range of two such numbers in order.
bool ParseRangePiece(std::string_view piece, int64_t& first, int64_t& last) {
    // " 3 - 7 " gives 3 and 7, and "5" gives 5 and 5, so callers can treat a single page as a
    // range. "7-3" is refused. The outputs are to be used only after a true result.
    piece = Trim(piece);
    const size_t dash = piece.find('-');
    if (dash == std::string_view::npos) {
        if (!TryStrToInt64(piece, first) || first <= 0) return false;
        last = first;
        return true;
    }
    return TryStrToInt64(Trim(piece.substr(0, dash)), first) && first > 0 &&
           TryStrToInt64(Trim(piece.substr(dash + 1)), last) && last >= first;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

void WmkSetDefaults(WatermarkBag& bag) { bag = WatermarkBag(); }

// An unknown id and a value that fails its check both return false, and the caller cannot tell
// them apart.
bool WmkSetInt(WatermarkBag& bag, int32_t id, int32_t value) {
    for (const IntProp& p : kIntProps) {
        if (p.id != id) continue;
        switch (p.check) {
            case IntCheck::Flag:
                // Any non-zero value is stored as 1, which keeps flags to 0 and 1.
                bag.*p.field = value != 0 ? 1 : 0;
                return true;
            case IntCheck::Any:
                break;
            case IntCheck::Range:
                // Compared unsigned, so every negative value is out of range.
                if (static_cast<uint32_t>(value) > p.max) return false;
                break;
            case IntCheck::NonNeg:
                if (value < 0) return false;
                break;
            case IntCheck::Positive:
                if (value <= 0) return false;
                break;
        }
        bag.*p.field = value;
        return true;
    }
    return false;
}

bool WmkSetDbl(WatermarkBag& bag, int32_t id, double value) {
    for (const DblProp& p : kDblProps) {
        if (p.id != id) continue;
        double stored = 0;
        if (!CheckDbl(p.check, value, stored)) return false;
        bag.*p.field = stored;
        // A visible width or distance switches its layer on; 0 leaves it alone.
        if (id == 43 && stored > 0) bag.outline = 1;
        // Only ever switches the layer on. To have a distance without a shadow, the shadow flag
        // must be set to 0 after the distance.
        if (id == 62 && stored > 0) bag.shadow = 1;
        return true;
    }
    return false;
}

// Both the id and the selector are tested before the colour is written. The packed colour itself
// is taken as it comes.
bool WmkSetClr(WatermarkBag& bag, int32_t id, int32_t space, uint32_t color) {
    WmkColor* target = nullptr;
    switch (id) {
        case 31:
            target = &bag.textColor;
            break;
        case 45:
            target = &bag.outlineColor;
            break;
        case 65:
            target = &bag.shadowColor;
            break;
        case 89:
            target = &bag.frameFillColor;
            break;
        case 90:
            target = &bag.frameBorderColor;
            break;
        default:
            return false;
    }
    if (space < -1) return false;
    *target = {space, color};
    return true;
}

bool WmkSetStr(WatermarkBag& bag, int32_t id, std::u16string_view text) {
    switch (id) {
        case 20:
            bag.text = text;
            return true;
        case 21:
            bag.textFont = text;
            return true;
        case 46:
            // Tested before the assignment, so a refused pattern leaves the earlier one in place;
            // the page range below works the same way.
            if (!WmkIsValidDashPattern(text)) return false;
            bag.outlineDash = text;
            return true;
        case 123:
            if (!WmkIsValidPageRange(text)) return false;
            bag.pageRange = text;
            return true;
        default:
            return false;
    }
}

bool WmkIsValidDashPattern(std::u16string_view text) {
    std::string token;
    const auto tokenOk = [&token] {
        double v = 0;
        // An empty token passes, which lets separators follow one another, as in "3, 2". The
        // finiteness test is for digit strings too long for a double.
        const bool ok = token.empty() || (TryStrToFloatInv(token, v) && v >= 0 && std::isfinite(v));
        token.clear();
        return ok;
    };
    for (char16_t c : text) {
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'.') {
            token += static_cast<char>(c);
        } else if (c == u' ' || c == u'\t' || c == u',') {
            if (!tokenOk()) return false;
        } else {
            // A minus sign or an exponent letter ends up here, so neither can be part of a number.
            return false;
        }
    }
    // The last number has no separator after it and is tested here.
    return tokenOk();
}

bool WmkIsValidPageRange(std::u16string_view text) {
    // Splitting an empty text still gives one empty piece, so the empty range is accepted before
    // any piece is parsed.
    if (text.empty()) return true;
    int64_t first = 0, last = 0;
    for (const std::string& piece : WmkSplitAscii(text, ','))
        if (!ParseRangePiece(piece, first, last)) return false;
    return true;
}

std::vector<std::string> WmkSplitAscii(std::u16string_view text, char separator) {
    // Starts with one empty piece, which the loop fills. A closing separator leaves an empty piece
    // at the end: "1,2," gives "1", "2" and "".
    std::vector<std::string> pieces(1);
    for (char16_t c : text) {
        const char byte = static_cast<char>(c & 0xFF);
        if (byte == separator)
            pieces.emplace_back();
        else
            pieces.back() += byte;
    }
    return pieces;
}

// With token "%p" and n 12, "Page %P" becomes "Page 12". Only the text is lowered for comparing,
// so a token with capitals A to Z would never match. Inserted digits are not searched again.
std::u16string WmkReplaceToken(std::u16string_view text, std::u16string_view token, int64_t n) {
    if (token.empty()) return std::u16string(text);
    const std::string digits = IntToStr(n);
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        // The length test comes first and keeps text[i + k] inside the text.
        bool match = text.size() - i >= token.size();
        for (size_t k = 0; match && k < token.size(); ++k) match = LowerAscii(text[i + k]) == token[k];
        if (match) {
            out.append(digits.begin(), digits.end());
            i += token.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::vector<std::u16string> WmkSplitLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    const auto push = [&lines](std::u16string_view line) {
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        lines.emplace_back(line);
    };
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n') continue;
        push(text.substr(start, i - start));
        start = i + 1;
    }
    // Pushes what follows the last line feed even when it is empty, so the result has at least one
    // line and "a\n" gives "a" and "".
    push(text.substr(start));
    return lines;
}

bool WmkPageSelected(const WatermarkBag& bag, int32_t page, int32_t count) {
    if (page < 1) return false;
    // A page range, when set, decides alone: first page, last page and parity are then ignored.
    if (bag.pageRange.empty()) {
        if (page < bag.firstPage) return false;
        // count matters only while lastPage is 0: with 10 pages, page 11 is then refused.
        if (page > (bag.lastPage > 0 ? bag.lastPage : count)) return false;
        if (bag.pageParity == 1) return page % 2 == 1;
        if (bag.pageParity == 2) return page % 2 == 0;
        return true;
    }
    int64_t first = 0, last = 0;
    // One matching piece is enough: "2-4, 9" selects page 3 but not page 5. A piece that does not
    // parse is passed over.
    for (const std::string& piece : WmkSplitAscii(bag.pageRange, ','))
        if (ParseRangePiece(piece, first, last) && first <= page && page <= last) return true;
    return false;
}

// The weight test compares the whole word: 600 is 0x258, so anything from 0x25800000 up is bold.
// The plain bold bit counts only while bits 22 to 31 are clear, so 0x19000002, weight 400 with
// that bit set, is not bold. A value of 3 gives 3, bold and italic.
int32_t WmkFontStyle(int32_t textStyle) {
    // Unsigned, so that a word with its top bit set compares as a large weight and not as a
    // negative number.
    const auto word = static_cast<uint32_t>(textStyle);
    // A weight of at least 600 in bits 20-31, or the plain bold bit.
    const bool bold = word > 0x257FFFFFu || (word & 0xFFC00002u) == 2;
    const bool italic = (word & 1u) != 0;
    return (bold ? 1 : 0) | (italic ? 2 : 0);
}

}  // namespace zorva
