#include "content/shown_text_decode.h"

#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

#include "content/imported_fonts.h"
#include "content/page_text_cache.h"
#include "content/tounicode_map.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "fonts/glyph_names.h"
#include "foundation/unicode_text.h"
#include "import/object_importer.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

std::u16string WithoutNul(std::u16string text) {
    std::erase(text, u'\0');
    return text;
}

// Codes of width bytes, big-endian, through the map; a trailing partial
// code and unmapped codes add nothing.
std::u16string DecodeThroughMap(const ToUnicodeMap& map, const std::string& bytes, size_t width) {
    std::u16string out;
    for (size_t i = 0; i + width <= bytes.size(); i += width) {
        uint32_t code = 0;
        for (size_t k = 0; k < width; ++k) code = (code << 8) | static_cast<uint8_t>(bytes[i + k]);
        if (auto it = map.find(code); it != map.end()) out += it->second;
    }
    return out;
}

}  // namespace

GlyphNameTable256 DifferencesTable(const PdfImpRes& ctx, const IPtr<IPdfArray>& diffs) {
    GlyphNameTable256 table;
    int64_t code = 0;
    for (int32_t i = 0; i < diffs->Count(); ++i) {
        IPtr<IPdfObj> item = ctx.DR(diffs->Items(i));
        std::string name = PdfGetName(item);
        if (!name.empty()) {
            if (code >= 0 && code <= 255) table[static_cast<size_t>(code)] = std::move(name);
            if (code < std::numeric_limits<int64_t>::max()) ++code;
        } else {
            code = PdfGetInt(item, code);
        }
    }
    return table;
}

namespace {

ToUnicodeMap ParseStreamMap(const PdfImpRes& ctx, const IPtr<IPdfObj>& stream) {
    std::string text;
    try {
        text = ctx.DecodeStream(stream);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
    return text.empty() ? ToUnicodeMap() : ParseToUnicodeMapH(text);
}

}  // namespace

void AppendCodePoint(std::u16string& out, uint32_t cp) {
    if (cp == 0 || cp > 0x10FFFF) return;
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    out.push_back(static_cast<char16_t>(0xD7C0 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
}

int32_t FindFontIdxByAlias(TRuzuvAduDoc& doc, const std::string& alias) {
    const std::vector<FontEntry>& fonts = doc.Part<DocFonts>().tables.fonts;
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].alias == alias) return static_cast<int32_t>(i);
    return -1;
}

std::u16string DecodeSimpleWithDiffsLocal(const GlyphNameTable256& names, const std::string& bytes) {
    std::u16string out;
    for (char ch : bytes) {
        const auto b = static_cast<uint8_t>(ch);
        if (!names[b].empty()) {
            AppendCodePoint(out, GlyphNameToUnicode(names[b]));
        } else {
            out += WinAnsiDecode(std::string_view(&ch, 1));
        }
    }
    return out;
}

namespace {

// What one imported page's font of a given name offers for decoding.
struct ImportedFontDecoder {
    bool type0 = false;
    ToUnicodeMap map;                          // empty: none or unusable
    std::optional<GlyphNameTable256> diffs;  // simple fonts with /Differences
};

// The decoders of each font name over the document's imported pages, in
// page order, built once per name. Shown strings are decoded one by one,
// so looking the font up on every imported page and parsing its ToUnicode
// stream again for each string made a page's text cost grow with the
// document's page count. Kept per thread, so decoding on two threads never
// shares it, and dropped whenever the document, its page list or its
// imported-object pool is no longer the one it was built for.
struct ImportedDecoderMemo {
    uint64_t docSerial = 0;
    uint64_t pagesGeneration = 0;
    size_t pageCount = 0;
    size_t poolSize = 0;
    std::unordered_map<std::string, std::vector<ImportedFontDecoder>> byAlias;
};

thread_local ImportedDecoderMemo tDecoderMemo;

std::vector<ImportedFontDecoder> BuildImportedDecoders(TRuzuvAduDoc& doc, const std::string& alias) {
    std::vector<ImportedFontDecoder> decoders;
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    const PdfImpRes ctx(nullptr, &pool);
    for (size_t p = 0; p < doc.content.pages.size(); ++p) {
        TRuzuvAduPage* page = doc.content.pages[p].get();
        if (!page || !page->imported) continue;
        MaterializeImportedPage(&doc, page);
        if (page->importedResObj == 0 || page->importedResObj > pool.PoolSize()) continue;
        IPtr<IPdfDict> font = ImpFontDictFor(ctx, ctx.DRDict(pool.PoolAt(page->importedResObj)), alias);
        if (!font) continue;
        ImportedFontDecoder decoder;
        decoder.type0 = PdfGetName(ctx.DRKey(font, "Subtype")) == "Type0";
        if (ctx.DRStream(font->Get("ToUnicode"))) decoder.map = ParseStreamMap(ctx, font->Get("ToUnicode"));
        if (!decoder.type0) {
            IPtr<IPdfDict> encoding = ctx.DRKeyDict(font, "Encoding");
            IPtr<IPdfArray> diffs = encoding ? ctx.DRArr(ctx.DRKey(encoding, "Differences")) : IPtr<IPdfArray>();
            if (diffs) decoder.diffs = DifferencesTable(ctx, diffs);
        }
        decoders.push_back(std::move(decoder));
    }
    return decoders;
}

const std::vector<ImportedFontDecoder>& ImportedDecodersFor(TRuzuvAduDoc& doc, const std::string& alias) {
    ImportedDecoderMemo& memo = tDecoderMemo;
    const PageTextState& state = doc.Part<PageTextState>();
    auto fresh = [&] {
        return memo.docSerial == state.Serial() && memo.pagesGeneration == state.PagesGeneration() &&
               memo.pageCount == doc.content.pages.size() && memo.poolSize == doc.Part<ImportedObjects>().PoolSize();
    };
    if (!fresh()) {
        memo.byAlias.clear();
        memo.docSerial = 0;
    }
    if (auto it = memo.byAlias.find(alias); it != memo.byAlias.end()) return it->second;
    std::vector<ImportedFontDecoder> decoders = BuildImportedDecoders(doc, alias);
    // Building materialises lazily imported pages, which may grow the pool:
    // the memo is keyed by the state after that.
    if (memo.docSerial == 0 || !fresh()) {
        memo.byAlias.clear();
        memo.docSerial = state.Serial();
        memo.pagesGeneration = state.PagesGeneration();
        memo.pageCount = doc.content.pages.size();
        memo.poolSize = doc.Part<ImportedObjects>().PoolSize();
    }
    return memo.byAlias.emplace(alias, std::move(decoders)).first->second;
}

}  // namespace

std::u16string DecodeViaImportedResourcesH(TRuzuvAduDoc& doc, const std::string& alias,
                                           const std::string& bytes, bool& isType0) {
    isType0 = false;
    for (const ImportedFontDecoder& decoder : ImportedDecodersFor(doc, alias)) {
        if (decoder.type0) isType0 = true;
        if (!decoder.map.empty()) {
            std::u16string text = DecodeThroughMap(decoder.map, bytes, decoder.type0 ? 2 : 1);
            if (!text.empty()) return text;
        }
        if (decoder.type0 || !decoder.diffs) continue;
        std::u16string text = DecodeSimpleWithDiffsLocal(*decoder.diffs, bytes);
        if (!text.empty()) return text;
    }
    return {};
}

std::u16string DecodeGIDString(TRuzuvAduDoc& doc, const std::string& alias, const std::string& bytes) {
    if (bytes.empty()) return {};
    const int32_t idx = FindFontIdxByAlias(doc, alias);
    if (idx >= 0) {
        const FontTables& tables = doc.Part<DocFonts>().tables;
        const FontEntry& entry = tables.fonts[static_cast<size_t>(idx)];
        const int32_t tt = entry.ttIndex;
        if (tt >= 0 && static_cast<size_t>(tt) < tables.usedGlyphs.size() &&
            !tables.usedGlyphs[static_cast<size_t>(tt)].empty()) {
            const auto& glyphs = tables.usedGlyphs[static_cast<size_t>(tt)];
            std::u16string out;
            for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
                const auto gid = static_cast<uint16_t>((static_cast<uint8_t>(bytes[i]) << 8) |
                                                       static_cast<uint8_t>(bytes[i + 1]));
                if (auto it = glyphs.find(gid); it != glyphs.end()) AppendCodePoint(out, it->second);
            }
            return out;
        }
        return WithoutNul(DecodeSimpleWithDiffsLocal(entry.differences, bytes));
    }
    bool isType0 = false;
    std::u16string text = DecodeViaImportedResourcesH(doc, alias, bytes, isType0);
    if (!text.empty()) return text;
    if (isType0) return std::u16string(bytes.size() / 2, u'\xFFFD');
    return WithoutNul(WinAnsiDecode(bytes));
}

}  // namespace zorva
