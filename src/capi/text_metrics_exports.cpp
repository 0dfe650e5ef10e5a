// Queries of the active font: vertical metrics, kerning, glyph outlines,
// glyph coverage and the box of a line of text.

#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "foundation/unicode_text.h"
#include "text/doc_fonts.h"
#include "text/glyph_outline_query.h"
#include "text/text_output.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The bool that comes back is cast by the callers to their own return type, so one helper serves
// both the outline and the box query.
bool RefuseNoFont(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrInvalidValue, kErrClassState, op, "No active font!");
}

// The text up to its first zero, cut to length units when length is
// positive and smaller.
template <class Char>
std::basic_string<Char> CutText(const Char* text, int32_t length) {
    // A null text becomes an empty string here, because the loop below reads through the pointer
    // at once.
    if (!text) return {};
    // Both loop conditions must hold to go on: "abcdef" with length 3 stops at n = 3, "ab" with
    // length 10 stops at its zero with n = 2, and a length of 0 or -1 leaves the zero as the only
    // stop.
    size_t n = 0;
    while (text[n] != 0 && (length <= 0 || n < static_cast<size_t>(length))) ++n;
    return std::basic_string<Char>(text, n);
}

// One body for both character widths: C selects the WideText conversion, after which 8-bit and
// UTF-16 text take the same kerning lookup.
template <class C>
int32_t Kerning(void* pdf, const C* text) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().GetKerningPair(WideText(text)); });
}

}  // namespace

ZORVA_API double pdfGetAscent(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().GetFontAscent(); });
}

ZORVA_API double pdfGetDescent(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().GetFontDescent(); });
}

ZORVA_API double pdfGetCapHeight(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().GetFontCapHeight(); });
}

ZORVA_API double pdfGetTypoLeading(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& doc) { return doc.Part<TextOutput>().GetTypoLeading(); });
}

ZORVA_API int32_t pdfGetKerningA(void* pdf, const char* text) { return Kerning(pdf, text); }

ZORVA_API int32_t pdfGetKerningW(void* pdf, const uint16_t* text) { return Kerning(pdf, text); }

ZORVA_API int32_t pdfGetKerning(void* pdf, const char* text) { return pdfGetKerningA(pdf, text); }

// Checks run in order: the outline pointer, then the active font, then the glyph. Each refusal
// returns before the host's record is written, so the record keeps its earlier contents unless the
// query succeeds.
ZORVA_API uint32_t pdfGetGlyphOutline(void* pdf, uint32_t code, ZorvaGlyphOutline* outline) {
    return WithDoc(pdf, 0u, [&](TRuzuvAduDoc& doc) {
        if (!outline) return static_cast<uint32_t>(RefuseInvalid(doc, "GetGlyphOutline"));
        if (!doc.Part<DocFonts>().ActiveFontEntry())
            return static_cast<uint32_t>(RefuseNoFont(doc, "GetGlyphOutline"));
        // The query fills these locals by reference; they reach the host's record only after it
        // reports success.
        const float* points = nullptr;
        uint32_t count = 0;
        int32_t width = 0;
        // The points live in the document's outline buffer until the next
        // outline query or the document's end.
        if (!ActiveType1GlyphOutline(doc.Part<DocFonts>(), code, doc.Part<TextOutput>().flow.outline, points,
                                     count, width))
            return static_cast<uint32_t>(Refuse(doc, kErrInvalidValue, kErrClassFont, "GetGlyphOutline",
                                                "The active font has no outline for this character!"));
        // The host borrows the points and must not free them. A host that needs two outlines at
        // once has to copy the first before asking for the second.
        outline->pointCount = count;
        outline->points = points;
        outline->advance = width;
        return count;
    });
}

// Length 0 means no cut: the whole text up to its zero is tested.
ZORVA_API int32_t pdfTestGlyphsA(void* pdf, int32_t fontHandle, const char* text) {
    return pdfTestGlyphsExA(pdf, fontHandle, text, 0);
}

ZORVA_API int32_t pdfTestGlyphsW(void* pdf, int32_t fontHandle, const uint16_t* text) {
    return pdfTestGlyphsExW(pdf, fontHandle, text, 0);
}

ZORVA_API int32_t pdfTestGlyphsExA(void* pdf, int32_t fontHandle, const char* text, int32_t length) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The cut comes before the decoding, so length counts bytes of the 8-bit text, not decoded
        // characters.
        return doc.Part<TextOutput>().TestGlyphsH(fontHandle, WinAnsiDecode(CutText(text, length)));
    });
}

ZORVA_API int32_t pdfTestGlyphsExW(void* pdf, int32_t fontHandle, const uint16_t* text, int32_t length) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Length counts UTF-16 units. A character outside the basic plane takes two, so a length
        // of 1 would keep just the first half of its surrogate pair.
        const std::u16string units = CutText(reinterpret_cast<const char16_t*>(text), length);
        return doc.Part<TextOutput>().TestGlyphsH(fontHandle, units);
    });
}

ZORVA_API const uint32_t* pdfGetMissingGlyphs(void* pdf, int32_t* count) {
    // Cleared ahead of the document lookup, so a call that never reaches the body still leaves the
    // host a count of 0.
    if (count) *count = 0;
    return WithDoc(pdf, static_cast<const uint32_t*>(nullptr), [&](TRuzuvAduDoc& doc) {
        // A null count is refused inside the body because the refusal needs a document to be
        // recorded on.
        if (!count) {
            RefuseInvalid(doc, "GetMissingGlyphs");
            // The cast keeps both returns of the lambda at one type; a bare nullptr would break
            // the return type deduction.
            return static_cast<const uint32_t*>(nullptr);
        }
        return doc.Part<TextOutput>().MissingGlyphsPtr(*count);
    });
}

namespace {

// The text of a box query: length units when length is positive, else the
// text up to its zero.
std::string BoxText(const char* text, int32_t length) {
    // Unlike CutText, a positive length is taken as it stands and zeros inside the text are kept:
    // "ab\0cd" with length 5 gives five bytes, with length 0 just "ab". The host must therefore
    // own at least length units.
    return length > 0 && text ? std::string(text, static_cast<size_t>(length)) : BytesFromHost(text);
}

std::u16string BoxText(const uint16_t* text, int32_t length) {
    return length > 0 && text
               ? std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length))
               : U16FromHost(text);
}

template <class C>
int32_t TextBox(void* pdf, const C* text, int32_t length, float* box) {
    // Zeroed before the document is looked up, so a failed call leaves an empty box. The host must
    // provide room for four floats.
    if (box) std::memset(box, 0, 4 * sizeof(float));
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const auto units = BoxText(text, length);
        // Empty text and a null box get the same refusal, and this test must stay ahead of the
        // writes to box below.
        if (units.empty() || !box) return static_cast<int32_t>(RefuseInvalid(doc, "GetTextBBox"));
        if (!doc.Part<DocFonts>().ActiveFontEntry())
            return static_cast<int32_t>(RefuseNoFont(doc, "GetTextBBox"));
        TextOutput& out = doc.Part<TextOutput>();
        // The choice has to be made at compile time: units is a std::string or a std::u16string
        // depending on C, and each width function is called with its own type.
        if constexpr (std::is_same_v<C, char>)
            box[2] = static_cast<float>(out.GetTextWidthStr(units));
        else
            box[2] = static_cast<float>(out.GetTextWidthStrW(units));
        // The height is the font size, not the extent of the glyphs, and box[0] and box[1] stay 0.
        // Text 50 wide at size 12 gives {0, 0, 50, 12}.
        box[3] = static_cast<float>(doc.Part<DocFonts>().fontSize);
        return -1;
    });
}

}  // namespace

ZORVA_API int32_t pdfGetTextBBoxA(void* pdf, const char* text, int32_t length, float* box) {
    return TextBox(pdf, text, length, box);
}

ZORVA_API int32_t pdfGetTextBBoxW(void* pdf, const uint16_t* text, int32_t length, float* box) {
    return TextBox(pdf, text, length, box);
}
