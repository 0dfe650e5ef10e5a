/*
 * Turns the bytes of a shown string into UTF-16 text. DecodeGIDString leads: it asks the
 * document's own font table first, then the fonts of that name on imported pages, and falls back
 * to WinAnsi or replacement characters. The imported side goes through decoders that are built
 * once per font name and kept in the document's FontTextCache. In an imported font, a ToUnicode
 * map is tried before glyph names.
 */
#include "content/shown_text_decode.h"

#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "content/font_text_cache.h"
#include "content/imported_fonts.h"
#include "content/tounicode_map.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "fonts/glyph_names.h"
#include "fonts/type1_program.h"
#include "foundation/unicode_text.h"
#include "import/object_importer.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

// The last resort for a string no font could explain; bytes below 0x20 add nothing, so the text
// can be shorter than the input.
std::u16string WinAnsiGlyphs(const std::string& bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char ch : bytes) AppendWinAnsiGlyph(out, static_cast<uint8_t>(ch));
    return out;
}

// Codes of width bytes, big-endian, through the map; a trailing partial
// code and unmapped codes add nothing.
std::u16string DecodeThroughMap(const ToUnicodeMap& map, const std::string& bytes, size_t width) {
    std::u16string out;
    for (size_t i = 0; i + width <= bytes.size(); i += width) {
        uint32_t code = 0;
        // The cast stops a byte from 0x80 up from sign-extending into the higher bits. With width
        // 2 the bytes 0x01 0x42 give code 0x0142.
        for (size_t k = 0; k < width; ++k) code = (code << 8) | static_cast<uint8_t>(bytes[i + k]);
        if (auto it = map.find(code); it != map.end()) out += it->second;
    }
    return out;
}

}  // namespace

// A number sets the current code and each name takes that code and moves it on by one: [65 /A /B
// 97 /x] names 65, 66 and 97. Codes that are not mentioned keep an empty name.
GlyphNameTable256 DifferencesTable(const PdfImpRes& ctx, const IPtr<IPdfArray>& diffs) {
    GlyphNameTable256 table;
    int64_t code = 0;
    for (int32_t i = 0; i < diffs->Count(); ++i) {
        IPtr<IPdfObj> item = ctx.DR(diffs->Items(i));
        std::string name = PdfGetName(item);
        if (!name.empty()) {
            // A name outside 0 to 255 is dropped, but counting goes on, so a list that starts at
            // -1 still places its second name at 0.
            if (code >= 0 && code <= 255) table[static_cast<size_t>(code)] = std::move(name);
            // A file can give any number as a code; the check keeps the increment from
            // overflowing.
            if (code < std::numeric_limits<int64_t>::max()) ++code;
        } else {
            code = PdfGetInt(item, code);
        }
    }
    return table;
}

// Reads the code names out of the clear-text head of an embedded Type 1 program. True only when at
// least one name was stored; entries the program does not name are left as they came in.
bool ProgramEncodingNames(const PdfImpRes& ctx, const IPtr<IPdfDict>& descriptor, GlyphNameTable256& names) {
    IPtr<IPdfStreamObj> file = descriptor ? ctx.DRStream(descriptor->Get("FontFile")) : IPtr<IPdfStreamObj>();
    if (!file) return false;
    // This string must outlive clear, which is only a view into it.
    const std::string program = DecodedStream(ctx, file);
    const int64_t length1 = PdfGetInt(ctx.DRKey(file, "Length1"), 0);
    std::string_view clear(program);
    // Length1 gives the size of the clear-text part. It comes from the file, so it is used only
    // when it is positive and shorter than the data.
    if (length1 > 0 && static_cast<uint64_t>(length1) < clear.size())
        clear = clear.substr(0, static_cast<size_t>(length1));
    // What follows eexec is encrypted, and a chance match for /Encoding in there would be
    // meaningless.
    if (const size_t eexec = clear.find("eexec"); eexec != std::string_view::npos)
        clear = clear.substr(0, eexec);
    const size_t start = clear.find("/Encoding");
    if (start == std::string_view::npos) return false;
    std::vector<std::string> declared;
    ParseT1Encoding(clear.substr(start), declared);
    bool named = false;
    for (size_t c = 0; c < 256 && c < declared.size(); ++c) {
        // An empty name or .notdef says nothing about the character, so the code stays unnamed and
        // DecodeSimpleWithDiffsLocal reads it as WinAnsi.
        if (declared[c].empty() || declared[c] == ".notdef") continue;
        names[c] = std::move(declared[c]);
        named = true;
    }
    return named;
}

// Adds one unit, or a surrogate pair from 0x10000 up; zero and values beyond Unicode's last code
// point add nothing.
void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF) return;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 offset in the same step: U+1F600
    // gives 0xD7C0 + 0x7D = 0xD83D, then 0xDE00.
    out.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
}

void AppendGlyphChar(std::u16string& out, uint32_t cp) {
    if (cp >= 0x20) AppendCodePoint(out, cp);
}

void AppendWinAnsiGlyph(std::u16string& out, uint8_t byte) {
    const char ch = static_cast<char>(byte);
    if (byte >= 0x20) out += WinAnsiDecode(std::string_view(&ch, 1));
}

// The position of the first entry with this alias, or -1. It is a table position, so it holds only
// while the font table is unchanged.
int32_t FindFontIdxByAlias(TRuzuvAduDoc& doc, const std::string& alias) {
    const std::vector<FontEntry>& fonts = doc.Part<DocFonts>().tables.fonts;
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].alias == alias) return static_cast<int32_t>(i);
    return -1;
}

// Decides byte by byte: a named code goes through its glyph name, an unnamed one through WinAnsi.
// A name that yields no printable character adds nothing and does not fall back. The index always
// fits, as a byte cannot exceed 255.
std::u16string DecodeSimpleWithDiffsLocal(const GlyphNameTable256& names, const std::string& bytes) {
    std::u16string out;
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (!names[b].empty()) {
            AppendGlyphChar(out, GlyphNameToText(names[b]));
        } else {
            AppendWinAnsiGlyph(out, b);
        }
    }
    return out;
}

// What one imported page's font of a given name offers for decoding.
struct ImportedFontDecoder {
    int32_t page = -1;  // 0-based index of the page whose resources hold it
    // Also sets the code width: two bytes per code for Type0, one for the simple fonts.
    bool type0 = false;
    std::shared_ptr<const ToUnicodeMap> map;  // null or empty: none or unusable
    std::optional<GlyphNameTable256> diffs;   // simple fonts with /Differences
};

// The decoders of one font name over the document's imported pages, in
// page order, built once per name and kept by the document's font cache
// while its pages and imported-object pool stay as they were. Shown
// strings are decoded one by one, so looking the font up on every imported
// page and parsing its ToUnicode stream again for each string made a
// page's text cost grow with the document's page count.
struct ImportedFontDecoders {
    std::vector<ImportedFontDecoder> list;
};

namespace {

// Walks the pages in order and adds one decoder for each imported page that has a font of this
// name. Pages without one are skipped, so the list can be empty and its indexes are not page
// numbers.
std::shared_ptr<const ImportedFontDecoders> BuildImportedDecoders(TRuzuvAduDoc& doc,
                                                                  const std::string& alias) {
    auto decoders = std::make_shared<ImportedFontDecoders>();
    FontTextCache& cache = doc.Part<FontTextCache>();
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    const PdfImpRes ctx(nullptr, &pool);
    for (size_t p = 0; p < doc.content.pages.size(); ++p) {
        TRuzuvAduPage* page = doc.content.pages[p].get();
        if (!page || !page->imported) continue;
        // Has to come before importedResObj is read below, since the page's resources are looked
        // up through that number.
        MaterializeImportedPage(&doc, page);
        // Pool numbers start at 1; zero means no resources, and a number past the pool's end must
        // not reach PoolAt.
        if (page->importedResObj == 0 || page->importedResObj > pool.PoolSize()) continue;
        IPtr<IPdfDict> font = ImpFontDictFor(ctx, ctx.DRDict(pool.PoolAt(page->importedResObj)), alias);
        if (!font) continue;
        ImportedFontDecoder decoder;
        decoder.page = static_cast<int32_t>(p);
        decoder.type0 = PdfGetName(ctx.DRKey(font, "Subtype")) == "Type0";
        decoder.map = cache.ToUnicode(ctx, font->Get("ToUnicode"));
        // Glyph names serve only fonts with one-byte codes, so a Type0 font depends on its
        // ToUnicode map alone.
        if (!decoder.type0) {
            IPtr<IPdfDict> encoding = ctx.DRKeyDict(font, "Encoding");
            IPtr<IPdfArray> diffs =
                encoding ? ctx.DRArr(ctx.DRKey(encoding, "Differences")) : IPtr<IPdfArray>();
            if (diffs) decoder.diffs = DifferencesTable(ctx, diffs);
            // An embedded Type 1 program without /Encoding names its codes
            // itself (the symbol fonts of typeset documents do).
            const std::string subtype = PdfGetName(ctx.DRKey(font, "Subtype"));
            GlyphNameTable256 names;
            if (!font->HasKey("Encoding") && (subtype == "Type1" || subtype == "MMType1") &&
                ProgramEncodingNames(ctx, ctx.DRKeyDict(font, "FontDescriptor"), names))
                decoder.diffs = std::move(names);
        }
        decoders->list.push_back(std::move(decoder));
    }
    return decoders;
}

// The text one imported font makes of the bytes; empty when it makes none.
std::u16string DecodeInImportedFont(const ImportedFontDecoder& decoder, const std::string& bytes) {
    if (decoder.map && !decoder.map->empty()) {
        std::u16string text = DecodeThroughMap(*decoder.map, bytes, decoder.type0 ? 2 : 1);
        if (!text.empty()) return text;
    }
    // Reached when there is no usable map or the map knew none of the codes. A simple font without
    // names returns nothing here, so that the caller can try other pages before guessing WinAnsi.
    if (decoder.type0 || !decoder.diffs) return {};
    return DecodeSimpleWithDiffsLocal(*decoder.diffs, bytes);
}

}  // namespace

std::u16string DecodeViaImportedResourcesH(TRuzuvAduDoc& doc, const std::string& alias,
                                           const std::string& bytes, bool& isType0, int32_t page) {
    // Has a meaning for the caller only when the returned text is empty: a hit on the page's own
    // font returns before the flag is set.
    isType0 = false;
    const std::shared_ptr<const ImportedFontDecoders> decoders =
        doc.Part<FontTextCache>().Decoders(alias, [&] { return BuildImportedDecoders(doc, alias); });
    // The page's own font of that name speaks first: pages of merged files
    // reuse names for fonts that code their text differently.
    if (page >= 0) {
        for (const ImportedFontDecoder& decoder : decoders->list) {
            if (decoder.page != page) continue;
            std::u16string text = DecodeInImportedFont(decoder, bytes);
            if (!text.empty()) return text;
        }
    }
    for (const ImportedFontDecoder& decoder : decoders->list) {
        // Set before the page's own font is skipped, so that a Type0 font there counts although
        // its decoding was already tried above.
        if (decoder.type0) isType0 = true;
        // With page at -1 this skips nothing, because stored page indexes start at 0.
        if (decoder.page == page) continue;
        std::u16string text = DecodeInImportedFont(decoder, bytes);
        if (!text.empty()) return text;
    }
    return {};
}

std::u16string DecodeGIDString(TRuzuvAduDoc& doc, const std::string& alias, const std::string& bytes,
                               int32_t page) {
    if (bytes.empty()) return {};
    const int32_t idx = FindFontIdxByAlias(doc, alias);
    if (idx >= 0) {
        const FontTables& tables = doc.Part<DocFonts>().tables;
        const FontEntry& entry = tables.fonts[static_cast<size_t>(idx)];
        const int32_t tt = entry.ttIndex;
        // A TrueType entry with recorded glyphs has its strings coded as two-byte glyph numbers,
        // and the record leads from the number back to the character. An entry without such a
        // record is decoded as a simple font below.
        if (tt >= 0 && static_cast<size_t>(tt) < tables.usedGlyphs.size() &&
            !tables.usedGlyphs[static_cast<size_t>(tt)].empty()) {
            const auto& glyphs = tables.usedGlyphs[static_cast<size_t>(tt)];
            std::u16string out;
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
                const auto gid = static_cast<uint16_t>((static_cast<uint8_t>(bytes[i]) << 8) |
                                                       static_cast<uint8_t>(bytes[i + 1]));
                // A glyph without a record is left out, and an odd last byte is never read.
                if (auto it = glyphs.find(gid); it != glyphs.end()) AppendCodePoint(out, it->second);
            }
            return out;
        }
        return DecodeSimpleWithDiffsLocal(entry.differences, bytes);
    }
    bool isType0 = false;
    std::u16string text = DecodeViaImportedResourcesH(doc, alias, bytes, isType0, page);
    if (!text.empty()) return text;
    // Two-byte codes read as WinAnsi would give false letters, so each code becomes one
    // replacement character: six bytes give three.
    if (isType0) return std::u16string(bytes.size() / 2, u'\xFFFD');
    return WinAnsiGlyphs(bytes);
}

}  // namespace zorva
