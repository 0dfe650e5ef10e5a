// Font record queries: hosts ask about the public records of fonts.

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "capi/export_frame.h"
#include "fonts/font_pub.h"
#include "fonts/glyf_outline.h"
#include "zorva/fnt.h"

using namespace zorva;

// Hosts read these records by byte position, so a moved or resized field must stop the build
// instead of shifting what they read. The gaps also show array sizes: from widths at 284 to
// toUnicode at 796 there are 512 bytes, which is 256 entries of two bytes, one for each
// single-byte code.
static_assert(sizeof(ZorvaFntPub) == 1336);
static_assert(offsetof(ZorvaFntPub, fontName) == 4);
static_assert(offsetof(ZorvaFntPub, family) == 132);
static_assert(offsetof(ZorvaFntPub, isTrueType) == 260);
static_assert(offsetof(ZorvaFntPub, hasTTProgram) == 261);
static_assert(offsetof(ZorvaFntPub, unitsPerEm) == 264);
static_assert(offsetof(ZorvaFntPub, ascent) == 268);
static_assert(offsetof(ZorvaFntPub, descent) == 272);
static_assert(offsetof(ZorvaFntPub, capHeight) == 276);
static_assert(offsetof(ZorvaFntPub, style) == 280);
static_assert(offsetof(ZorvaFntPub, widths) == 284);
static_assert(offsetof(ZorvaFntPub, toUnicode) == 796);
static_assert(offsetof(ZorvaFntPub, isCID) == 1308);
static_assert(offsetof(ZorvaFntPub, ucs2) == 1309);
static_assert(offsetof(ZorvaFntPub, cmap) == 1312);
static_assert(offsetof(ZorvaFntPub, cid2uni) == 1320);
static_assert(offsetof(ZorvaFntPub, fontSize) == 1328);
// The library keeps its records as FntPub and hands them out as ZorvaFntPub:
// the two must be the same bytes.
static_assert(sizeof(FntPub) == sizeof(ZorvaFntPub) && alignof(FntPub) == alignof(ZorvaFntPub));
// Standard layout gives offsetof a defined meaning for the record, and trivial copyability allows
// it to be copied as plain bytes.
static_assert(std::is_standard_layout_v<FntPub> && std::is_trivially_copyable_v<FntPub>);
static_assert(kFntPubMagic == ZORVA_FNTPUB_MAGIC);
// Equal size and alignment would not notice two fields of the same type that changed places, so
// each field is compared by offset as well. A field added to one record needs a line here and a
// twin in the other.
static_assert(offsetof(FntPub, fontName) == offsetof(ZorvaFntPub, fontName));
static_assert(offsetof(FntPub, family) == offsetof(ZorvaFntPub, family));
static_assert(offsetof(FntPub, isTrueType) == offsetof(ZorvaFntPub, isTrueType));
static_assert(offsetof(FntPub, hasTTProgram) == offsetof(ZorvaFntPub, hasTTProgram));
static_assert(offsetof(FntPub, unitsPerEm) == offsetof(ZorvaFntPub, unitsPerEm));
static_assert(offsetof(FntPub, ascent) == offsetof(ZorvaFntPub, ascent));
static_assert(offsetof(FntPub, descent) == offsetof(ZorvaFntPub, descent));
static_assert(offsetof(FntPub, capHeight) == offsetof(ZorvaFntPub, capHeight));
static_assert(offsetof(FntPub, style) == offsetof(ZorvaFntPub, style));
static_assert(offsetof(FntPub, widths) == offsetof(ZorvaFntPub, widths));
static_assert(offsetof(FntPub, toUnicode) == offsetof(ZorvaFntPub, toUnicode));
static_assert(offsetof(FntPub, isCID) == offsetof(ZorvaFntPub, isCID));
static_assert(offsetof(FntPub, ucs2) == offsetof(ZorvaFntPub, ucs2));
static_assert(offsetof(FntPub, cmap) == offsetof(ZorvaFntPub, cmap));
static_assert(offsetof(FntPub, cid2uni) == offsetof(ZorvaFntPub, cid2uni));
static_assert(offsetof(FntPub, fontSize) == offsetof(ZorvaFntPub, fontSize));
// This record is filled field by field in fntGetFont and has no internal twin, so only its public
// layout is pinned.
static_assert(sizeof(ZorvaFntFontRecord) == 128);
static_assert(offsetof(ZorvaFntFontRecord, fontName) == 8);
static_assert(offsetof(ZorvaFntFontRecord, capHeight) == 16);
static_assert(offsetof(ZorvaFntFontRecord, descent) == 20);
static_assert(offsetof(ZorvaFntFontRecord, family) == 40);
static_assert(offsetof(ZorvaFntFontRecord, fontName2) == 56);
static_assert(offsetof(ZorvaFntFontRecord, fontType) == 64);
static_assert(offsetof(ZorvaFntFontRecord, italicAngle) == 68);
static_assert(offsetof(ZorvaFntFontRecord, value) == 72);
static_assert(offsetof(ZorvaFntFontRecord, spaceWidth) == 76);

namespace {

// A host's record as the library's own type (the same bytes, checked above).
const FntPub* Internal(const ZorvaFntPub* font) { return reinterpret_cast<const FntPub*>(font); }

// IsFntPub goes first, so unitsPerEm is read only from a record that it accepts. Callers divide by
// unitsPerEm, hence the test for more than 0. Exports that need only names or mappings use
// IsFntPub alone.
bool Usable(const ZorvaFntPub* font) { return IsFntPub(Internal(font)) && font->unitsPerEm > 0; }

// A record without a positive font size is measured at size 1, so widths come out as fractions of
// the em instead of collapsing to 0.
double SizeOf(const ZorvaFntPub& font) { return font.fontSize > 0 ? font.fontSize : 1; }

// Offsets of the content-parsing text record and its items.
constexpr size_t kTextItemsOffset = 232;
// The items pointer occupies the 8 bytes from 232 to 240, so these offsets hold for 64-bit
// pointers only.
constexpr size_t kTextCountOffset = 240;
constexpr size_t kItemSize = 24;
constexpr size_t kItemUnitsOffset = 8;
constexpr size_t kItemCountOffset = 16;

// Copying the bytes avoids the alignment and aliasing rules that a cast pointer would have to
// meet. Nothing checks the range: the caller must know that offset plus the size of T lies inside
// the record.
template <class T>
T ReadAt(const void* base, size_t offset) {
    T value;
    std::memcpy(&value, static_cast<const char*>(base) + offset, sizeof value);
    return value;
}

}  // namespace

ZORVA_API int32_t fntBuildFamilyNameAndStyle(const ZorvaFntPub* font, char* familyName, int32_t* style) {
    // The return value is 0 on both paths. A refused record shows only in that the two outputs
    // stay untouched.
    if (!IsFntPub(Internal(font))) return 0;
    if (familyName) {
        // The length is capped one below the array size, so a name that fills the array without a
        // terminator is cut and still ends properly. The host's buffer must hold that many
        // characters plus the terminator, at most 128 bytes in all.
        const size_t n = strnlen(font->fontName, sizeof font->fontName - 1);
        std::memcpy(familyName, font->fontName, n);
        familyName[n] = '\0';
    }
    if (style) {
        // The weight goes into the bits from 20 upwards and style bit 2 into the lowest bit. A
        // style of 3 gives 1 + 0x500 + (700 << 20), which is 0x2BC00501; a style of 0 gives
        // 0x19000500.
        const uint32_t weight = (font->style & 1) ? 700 : 400;
        *style = static_cast<int32_t>(((font->style & 2) ? 1u : 0u) + 0x500u + (weight << 20));
    }
    return 0;
}

ZORVA_API int32_t fntGetFont(const ZorvaFntPub* font, ZorvaFntFontRecord* record) {
    if (!Usable(font) || !record) return 0;
    // Fields that are not assigned below reach the host as 0 and not as leftover memory.
    std::memset(static_cast<void*>(record), 0, sizeof *record);
    // Metrics are handed out in thousandths of the em. With 2048 units per em, an ascent of 1854
    // becomes about 905.3.
    const double scale = 1000.0 / font->unitsPerEm;
    record->ascent = static_cast<float>(font->ascent * scale);
    // The name pointers lead into the font record itself, so the filled record is usable only as
    // long as that font record lives.
    record->fontName = record->fontName2 = font->fontName;
    record->capHeight = static_cast<float>(font->capHeight * scale);
    record->descent = static_cast<float>(font->descent * scale);
    record->family = font->family;
    record->fontType = !font->isTrueType ? 3 : (font->isCID ? 2 : 1);
    // The public record carries no angle, so the slant is a fixed value chosen by the style bit.
    record->italicAngle = (font->style & 2) ? -12.0f : 0.0f;
    record->value = 255;
    // This stays in font units, unlike the scaled metrics above. fntGetSpaceWidth does the
    // division by unitsPerEm.
    record->spaceWidth = font->widths[32];
    return -1;
}

ZORVA_API int32_t fntGetFontInfo(const ZorvaFntPub* font, ZorvaFontInfoEx* info) {
    // The host must set structSize before the call. A mismatch is refused before anything is
    // written, so a host built with a smaller struct does not have memory past its end cleared.
    if (!IsFntPub(Internal(font)) || !info ||
        info->structSize != static_cast<int32_t>(sizeof(ZorvaFontInfoEx)))
        return 0;
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    // The clearing above also wiped the size, so it is put back for the host's next call.
    info->structSize = static_cast<int32_t>(sizeof(ZorvaFontInfoEx));
    info->baseFont = info->baseFont2 = font->fontName;
    info->familyName = font->family;
    info->nine = 9;
    info->fontKind = font->isTrueType ? 1 : 3;
    return -1;
}

ZORVA_API double fntGetSpaceWidth(const ZorvaFntPub* font, double fontSize) {
    if (!Usable(font)) return 0;
    // The size comes from the caller, not from the record. A space of 512 units in a 2048-unit
    // font at size 12 is 3 wide.
    return static_cast<double>(font->widths[32]) / font->unitsPerEm * fontSize;
}

ZORVA_API double fntGetTextWidth(const ZorvaFntPub* font, const uint8_t* text, uint32_t length,
                                 float charSpacing, float wordSpacing, float hScale) {
    if (!Usable(font) || !text) return 0;
    double sum = 0;
    double spaces = 0;
    // The length is in bytes. For single-byte fonts that equals the character count; the CID
    // branch replaces it with half.
    double characters = length;
    if (font->isCID) {
        // CID fonts read 2-byte codes, each as wide as the font's /W says
        // and each one character; word spacing never applies to them.
        for (uint32_t i = 0; i + 1 < length; i += 2)
            sum += FntPubCidWidth(*Internal(font), static_cast<uint16_t>((text[i] << 8) | text[i + 1]));
        // CID widths are in thousandths of the em. Turning them into font units lets the shared
        // formula below divide both kinds by unitsPerEm: a sum of 1500 with 2048 units becomes
        // 3072, then 1.5 em.
        sum = sum * font->unitsPerEm / 1000;
        // An odd last byte is dropped here and by the loop condition alike, so 5 bytes are 2
        // characters for both the width and the spacing.
        characters = length / 2;
    } else {
        for (uint32_t i = 0; i < length; ++i) {
            sum += font->widths[text[i]];
            if (text[i] == 32) spaces += 1;
        }
    }
    // Only the glyph widths are multiplied by the font size; the spacings are added as given,
    // character spacing once for each character including the last. One em of glyphs at size 10,
    // with three characters and a spacing of 0.5, is 11.5 wide.
    const double width = static_cast<double>(wordSpacing) * spaces + sum / font->unitsPerEm * SizeOf(*font) +
                         characters * charSpacing;
    // The horizontal scale is a percentage that also covers the spacings: 11.5 at 50 becomes 5.75.
    // Zero or less leaves the width alone.
    return hScale > 0 ? width * hScale / 100 : width;
}

ZORVA_API int32_t fntTranslateRawCode(const ZorvaFntPub* font, const uint8_t* text, uint32_t length,
                                      double* width, uint16_t* unicode, int32_t* characters, int32_t* decoded,
                                      float charSpacing, float wordSpacing, float hScale) {
    // The return value is the number of bytes to step over. Only unicode may be null; a missing
    // required output answers 1 with nothing written.
    if (!width || !characters || !decoded) return 1;
    *width = 0;
    *characters = 0;
    *decoded = 0;
    // Tested before the font, so the end of the text answers 0 even when the record is unusable.
    if (length == 0) return 0;
    // The step is still 1, so a loop that advances by the result moves on; the character count of
    // 0 tells that nothing was read.
    if (!Usable(font) || !text) return 1;
    const double scale = hScale > 0 ? hScale / 100.0 : 1.0;
    const double size = SizeOf(*font);
    if (!font->isCID) {
        const uint8_t code = text[0];
        // A 0 in the table means no mapping, and the code itself then stands in as the character.
        if (unicode) *unicode = font->toUnicode[code] != 0 ? font->toUnicode[code] : code;
        *characters = 1;
        *width = scale * (static_cast<double>(font->widths[code]) / font->unitsPerEm * size + charSpacing +
                          (code == 32 ? wordSpacing : 0.0f));
        *decoded = -1;
        return 1;
    }
    // One byte left over is not a code: it is stepped over with width and character count at 0.
    if (length < 2) return 1;
    // Codes are stored high byte first, so the bytes 0x12 0x34 give 0x1234.
    const auto code = static_cast<uint16_t>((text[0] << 8) | text[1]);
    const uint32_t value = FntPubCidUnicode(*Internal(font), code);
    if (unicode) *unicode = static_cast<uint16_t>(value > 0 ? value : code);
    *characters = 1;
    *width = scale * (FntPubCidWidth(*Internal(font), code) / 1000.0 * size + charSpacing);
    *decoded = (value > 0 || font->ucs2) ? -1 : 0;
    return 2;
}

// Joins the units of all items into one terminated string, cutting it when dest is full. The
// capacity includes the terminator: 4 leaves room for 3 units, and 1 gives an empty string. Items
// whose units pointer is null are passed over.
ZORVA_API int32_t fntTranslateString(const void* textRecord, uint16_t* dest, int32_t capacity) {
    if (!textRecord || !dest || capacity <= 0) return 0;
    const auto* items = ReadAt<const char*>(textRecord, kTextItemsOffset);
    const auto count = ReadAt<int32_t>(textRecord, kTextCountOffset);
    int32_t written = 0;
    for (int32_t i = 0; items && i < count && written < capacity - 1; ++i) {
        const char* item = items + static_cast<size_t>(i) * kItemSize;
        const auto* units = ReadAt<const uint16_t*>(item, kItemUnitsOffset);
        const auto n = ReadAt<int32_t>(item, kItemCountOffset);
        for (int32_t k = 0; units && k < n && written < capacity - 1; ++k) dest[written++] = units[k];
    }
    dest[written] = 0;
    return written;
}

// No terminator is written, and the result counts the codes in the text, not those stored. Ten
// bytes of CID text with a capacity of 4 store 4 units and return 5, which tells the host how much
// room it needs.
ZORVA_API int32_t fntTranslateString2(const ZorvaFntPub* font, const uint8_t* text, int32_t length,
                                      uint16_t* dest, int32_t capacity) {
    if (!IsFntPub(Internal(font)) || !text || !dest || capacity <= 0 || length <= 0) return 0;
    if (font->isCID) {
        const int32_t codes = length / 2;
        for (int32_t i = 0; i < codes && i < capacity; ++i) {
            const auto code = static_cast<uint16_t>((text[2 * i] << 8) | text[2 * i + 1]);
            // With ucs2 set the lookup is skipped, so the codes themselves go out as the
            // characters.
            const uint32_t value = font->ucs2 ? 0 : FntPubCidUnicode(*Internal(font), code);
            dest[i] = static_cast<uint16_t>(value > 0 ? value : code);
        }
        return codes;
    }
    for (int32_t i = 0; i < length && i < capacity; ++i)
        dest[i] = font->toUnicode[text[i]] != 0 ? font->toUnicode[text[i]] : text[i];
    return length;
}

ZORVA_API int32_t fntGlyfOutline(const void* program, uint32_t length, int32_t glyph, int32_t maxPoints,
                                 int32_t maxContours, float* xs, float* ys, int32_t* contourEnds,
                                 int32_t* pointCount, int32_t* contourCount, int32_t* unitsPerEm,
                                 int32_t* advance, int32_t* xMin, int32_t* yMin, int32_t* xMax,
                                 int32_t* yMax) {
    return Guarded(0, [&] {
        // Only the three arrays xs, ys and contourEnds may be null. The scalar outputs get their
        // defaults before the program is looked at, so a failed call still leaves defined values.
        if (!pointCount || !contourCount || !unitsPerEm || !advance || !xMin || !yMin || !xMax || !yMax)
            return 0;
        *pointCount = *contourCount = *advance = *xMin = *yMin = *xMax = *yMax = 0;
        *unitsPerEm = 1000;
        if (!program || length == 0) return 0;
        const std::string bytes(static_cast<const char*>(program), length);
        zorva::GlyfOutlineResult outline;
        if (!zorva::GlyfOutline(bytes, glyph, outline)) return 0;
        *unitsPerEm = outline.unitsPerEm;
        *advance = outline.advance;
        *xMin = outline.xMin, *yMin = outline.yMin, *xMax = outline.xMax, *yMax = outline.yMax;
        int32_t points = 0, contours = 0;
        for (const zorva::GlyfContour& contour : outline.contours) {
            if (contours >= maxContours) break;
            for (const zorva::GlyfPointF& p : contour) {
                if (points >= maxPoints) break;
                if (xs) xs[points] = p.x;
                if (ys) ys[points] = p.y;
                ++points;
            }
            // Each entry is the index of the contour's last point: contours of 4 and 3 points give
            // 3 and 6. If maxPoints is 5, the second contour is cut and ends at 4. The counts set
            // afterwards tell what was stored, not what the glyph has.
            if (contourEnds) contourEnds[contours] = points - 1;
            ++contours;
        }
        *pointCount = points;
        *contourCount = contours;
        return -1;
    });
}

ZORVA_API int32_t fntCmapGID(const void* program, uint32_t length, uint32_t code) {
    return Guarded(0, [&] {
        // The lookup takes a 16-bit code, so a larger one is refused before the cast could turn it
        // into a different character.
        if (!program || length == 0 || code > 0xFFFF) return 0;
        const std::string bytes(static_cast<const char*>(program), length);
        return zorva::CmapUnicodeToGID(bytes, static_cast<uint16_t>(code));
    });
}
