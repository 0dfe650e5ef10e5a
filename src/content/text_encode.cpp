/*
 * Turns Unicode text into the bytes that show it in a font of an imported page or of a pool form.
 * Both entry points clear the outputs, find the /Resources dictionary and hand over to
 * EncodeViaFontOf, which turns the font's code-to-text mapping round and then walks the text from
 * left to right. When that fails, mapFound and isType0 still tell the caller how far it got.
 */
#include "content/text_encode.h"

#include <map>

#include "content/imported_fonts.h"
#include "content/shown_text_decode.h"
#include "content/tounicode_map.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "import/object_importer.h"

namespace zorva {

namespace {

// The font's mapping turned round, split by text length: one UTF-16 unit or two. Codes with longer
// or empty text are dropped, so the encoder can't pick them through these maps.
struct ReverseMaps {
    std::map<char16_t, uint32_t> single;
    std::map<std::u16string, uint32_t> pairs;

    bool Empty() const { return single.empty() && pairs.empty(); }
    // Entries come in ascending code order, so keeping the first entry of a
    // text keeps its lowest code.
    void Add(uint32_t code, const std::u16string& text) {
        if (text.size() == 1) {
            single.emplace(text[0], code);
        } else if (text.size() == 2) {
            pairs.emplace(text, code);
        }
    }
};

// The codes of text in the font named alias of resources; see
// EncodeViaImportedResourcesH.
bool EncodeViaFontOf(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources, const std::string& alias,
                     std::u16string_view text, std::string& out, bool& mapFound, bool& isType0) {
    const IPtr<IPdfDict> font = ImpFontDictFor(ctx, resources, alias);
    if (!font) return false;
    // Set before a map is built, so it also holds for a font that fails further down.
    isType0 = PdfGetName(ctx.DRKey(font, "Subtype")) == "Type0";

    ReverseMaps maps;
    if (IPtr<IPdfObj> toUnicode = font->Get("ToUnicode"); ctx.DRStream(toUnicode)) {
        const std::string cmap = DecodedStream(ctx, toUnicode);
        if (!cmap.empty())
            for (const auto& [code, value] : ParseToUnicodeMapH(cmap)) maps.Add(code, value);
    }
    if (maps.Empty() && !isType0) {
        const IPtr<IPdfDict> encoding = ctx.DRKeyDict(font, "Encoding");
        const IPtr<IPdfArray> diffs = encoding ? ctx.DRArr(ctx.DRKey(encoding, "Differences")) : IPtr<IPdfArray>();
        if (!diffs) return false;
        const GlyphNameTable256 names = DifferencesTable(ctx, diffs);
        // Runs the names through the decoder itself, so the map mirrors what reading gives. Codes
        // without a name stay out, because the decoder would fall back to Windows-1252 for them.
        for (uint32_t code = 0; code < 256; ++code) {
            if (names[code].empty()) continue;
            const std::string byte(1, static_cast<char>(code));
            maps.Add(code, DecodeSimpleWithDiffsLocal(names, byte));
        }
    }
    if (maps.Empty()) return false;
    mapFound = true;

    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        uint32_t code = 0;
        bool found = false;
        // With "fi" mapped to code 3 and "n" to 7, the text "fin" becomes 3, 7. Trying "f" alone
        // first would miss the ligature.
        if (i + 1 < text.size()) {
            if (auto it = maps.pairs.find(std::u16string(text.substr(i, 2))); it != maps.pairs.end()) {
                code = it->second;
                found = true;
                i += 2;
            }
        }
        if (!found) {
            if (auto it = maps.single.find(text[i]); it != maps.single.end()) {
                code = it->second;
                found = true;
            } else if (!isType0 && text[i] <= 0xFF) {
                code = text[i];
                found = true;
            }
            // The codes gather in a local string, so leaving here hands no partial result to the
            // caller.
            if (!found) return false;
            ++i;
        }
        // High byte first: code 0x0123 is written as 01 23. A simple font writes the low byte
        // alone.
        if (isType0) bytes.push_back(static_cast<char>((code >> 8) & 0xFF));
        bytes.push_back(static_cast<char>(code & 0xFF));
    }
    if (bytes.empty()) return false;
    out = std::move(bytes);
    return true;
}

}  // namespace

bool EncodeViaImportedResourcesH(TRuzuvAduDoc& doc, int32_t pageIndex, const std::string& alias,
                                 std::u16string_view text, std::string& out, bool& mapFound,
                                 bool& isType0) {
    out.clear();
    mapFound = false;
    isType0 = false;
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return false;
    TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(pageIndex)].get();
    if (!page || !page->imported) return false;
    // Has to run before the resource number is read, because the checks below rely on the page's
    // imported fields as this call leaves them.
    MaterializeImportedPage(&doc, page);
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    if (page->importedResObj == 0 || page->importedResObj > pool.PoolSize()) return false;
    const PdfImpRes ctx(nullptr, &pool);
    const IPtr<IPdfDict> resources = ctx.DRDict(pool.PoolAt(page->importedResObj));
    if (!resources) return false;
    return EncodeViaFontOf(ctx, resources, alias, text, out, mapFound, isType0);
}

bool EncodeViaPoolFormH(TRuzuvAduDoc& doc, uint32_t formPool, const std::string& alias, std::u16string_view text,
                        std::string& out, bool& mapFound, bool& isType0) {
    out.clear();
    mapFound = false;
    isType0 = false;
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    // Pool numbers run from 1 to PoolSize(), and 0 stands for no entry.
    if (formPool == 0 || formPool > pool.PoolSize()) return false;
    const PdfImpRes ctx(nullptr, &pool);
    const IPtr<IPdfStreamObj> form = ctx.DRStream(pool.PoolAt(formPool));
    if (!form) return false;
    const IPtr<IPdfDict> resources = ctx.DRDict(form->Get("Resources"));
    // Just the form's own /Resources count here; unlike in FindDrawnForms, the search doesn't go
    // on to the resources around the form.
    if (!resources) return false;
    return EncodeViaFontOf(ctx, resources, alias, text, out, mapFound, isType0);
}

}  // namespace zorva
