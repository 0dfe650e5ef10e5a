/*
 * Answers questions about a page by reading its content bytes as plain text, without tracking
 * graphics state. The page questions fetch the bytes through one shared helper, which decodes
 * stored content into a scratch string that must outlive the view. They then count operators,
 * search for a fragment, or run a small tokenizer that holds numbers until an operator uses them.
 * The bidi question needs no page and looks at the caller's UTF-16 text alone.
 */
#include "content/content_query.h"

#include <charconv>
#include <cmath>

#include "document/content_op_count.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

bool IsNumberStart(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// A leading number as a decimal reader takes it from the token; 0 when none.
double LeadingNumber(std::string_view t) {
    // std::from_chars takes a minus sign but no plus, so "+.5" would read as 0 without this step.
    // The fixed format reads no exponent, and trailing characters are ignored: "1-2" gives 1.
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::fixed);
    return v;
}

constexpr double kColorEpsilon = 0.0001;

bool RgbChromatic(const double* a) {
    return std::fabs(a[0] - a[1]) > kColorEpsilon || std::fabs(a[1] - a[2]) > kColorEpsilon ||
           std::fabs(a[0] - a[2]) > kColorEpsilon;
}

bool CmykChromatic(const double* a) {
    // Black is left out: 0 0 0 1 is a pure gray, while 0.2 0 0 0 counts as chromatic.
    return a[0] > kColorEpsilon || a[1] > kColorEpsilon || a[2] > kColorEpsilon;
}

// Judges one operator against the numbers kept before it (at most four).
bool OperatorSetsColor(std::string_view op, const double* kept, int n, bool countGray) {
    if ((op == "rg" || op == "RG") && n >= 3) return RgbChromatic(kept + n - 3);
    if ((op == "k" || op == "K") && n >= 4) return CmykChromatic(kept + n - 4);
    // These operators don't name their colour space, so the number of operands stands in for it:
    // four are judged as CMYK, three as RGB. One or two give false, even with countGray.
    if (op == "sc" || op == "scn" || op == "SC" || op == "SCN") {
        if (n >= 4) return CmykChromatic(kept + n - 4);
        if (n == 3) return RgbChromatic(kept);
        return false;
    }
    if ((op == "g" || op == "G") && n >= 1 && countGray)
        return kept[n - 1] > kColorEpsilon && kept[n - 1] < 1 - kColorEpsilon;
    return false;
}

// The page's content as written so far (decoded for the question when an
// imported page still keeps it as stored); false without a page.
bool PageText(const TRuzuvAduPage* page, std::string& scratch, std::string_view& text) {
    text = {};
    if (!page) return false;
    auto* held = const_cast<TRuzuvAduPage*>(page);
    if (page->ownerDoc) {
        text = PageContentView(*page->ownerDoc, held, scratch);
        return true;
    }
    if (!page->Content()) return false;
    text = page->Content()->Buffer();
    return true;
}

}  // namespace

bool ContentSetsColor(std::string_view content, bool countGray) {
    double kept[4];
    int n = 0;
    const size_t size = content.size();
    size_t i = 0;
    while (i < size) {
        const char c = content[i];
        if (IsContentSpace(c) || c == '[' || c == ']') {
            ++i;
            continue;
        }
        size_t end = i;
        if (IsNumberStart(c)) {
            while (end < size && IsNumberStart(content[end])) ++end;
            if (n < 4) kept[n++] = LeadingNumber(content.substr(i, end - i));
        } else {
            while (end < size && !IsContentSpace(content[end]) && content[end] != '[' && content[end] != ']')
                ++end;
            // A token that doesn't start like a number is judged as an operator and then clears
            // the kept numbers, so operands don't leak into the next one. In "1 0 0 rg" the three
            // numbers are kept, and rg finds red differing from green and returns true.
            if (OperatorSetsColor(content.substr(i, end - i), kept, n, countGray)) return true;
            n = 0;
        }
        i = end;
    }
    return false;
}

bool HasBidiUnit(std::u16string_view text) {
    for (char16_t u : text)
        if ((u >= 0x0590 && u <= 0x08FF) || (u >= 0xFB1D && u <= 0xFDFF) || (u >= 0xFE70 && u <= 0xFEFF))
            return true;
    return false;
}

bool ContentBalanced(const TRuzuvAduDoc& doc) {
    std::string scratch;
    std::string_view text;
    if (!PageText(doc.CurrentPagePtr(), scratch, text) || text.empty()) return true;
    // The totals are compared, not the nesting order. A missing page or empty content counts as
    // balanced.
    return CountContentOp(text, 'q') == CountContentOp(text, 'Q');
}

bool PageHasFontResourcesH(TRuzuvAduDoc& doc, int32_t page) {
    const TRuzuvAduPage* found = doc.GetPagePtr(page);
    if (!found) return RefuseInvalid(doc, "PageHasFontResources");
    std::string scratch;
    std::string_view text;
    return PageText(found, scratch, text) && text.find(" Tf") != std::string_view::npos;
}

int32_t IsEmptyPageH(const TRuzuvAduDoc& doc) {
    std::string scratch;
    std::string_view text;
    return !PageText(doc.CurrentPagePtr(), scratch, text) || text.empty() ? 1 : 0;
}

int32_t IsColorPageH(TRuzuvAduDoc& doc, bool countGray) {
    const TRuzuvAduPage* surface = doc.CurrentSurface();
    if (!surface) {
        RefuseNoPage(doc, "IsColorPage");
        return -1;
    }
    std::string scratch;
    std::string_view text;
    return PageText(surface, scratch, text) && ContentSetsColor(text, countGray) ? 1 : 0;
}

int32_t IsBidiTextH(const char16_t* text) {
    if (!text) return -1;
    // The view is built by searching for the terminator, so the text must end in a zero unit.
    return HasBidiUnit(std::u16string_view(text)) ? 1 : -1;
}

}  // namespace zorva
