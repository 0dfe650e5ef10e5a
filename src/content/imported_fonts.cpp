/*
 * Finds fonts in the resources of imported pages, reads their widths and ToUnicode data, and
 * measures strings with them. A lookup materialises the page, resolves its resources in the object
 * pool and then its font alias. Width records and composite font metrics are cached by resource
 * pool number and alias, so pages that share resources share them. Measuring tries the document's
 * own fonts first, then composite metrics, then a simple width record, and at last assumes half an
 * em per byte.
 */
#include "content/imported_fonts.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "content/shown_text_decode.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "fonts/std14_fonts.h"
#include "fonts/tt_font.h"
#include "foundation/number_text.h"
#include "import/object_importer.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

// Cache keys: a letter for the kind, the pool number of the page's
// resources, "/", the alias.
std::string CacheKey(char kind, uint32_t resObj, const std::string& alias) {
    // Kind P with resources 12 and alias F1 gives "P12/F1". P and D keys live in the same map,
    // where the letter keeps records read from a font apart from default ones.
    return std::string(1, kind) + std::to_string(resObj) + "/" + alias;
}

// Width maps past this many codes stop growing: real fonts list far fewer,
// and a hostile /W must not take memory without bound.
constexpr size_t kMaxWidthEntries = size_t{1} << 20;

// The resources the import of page index copied into the pool, with their
// pool number. The page is materialised first.
bool ImportedPageResources(TRuzuvAduDoc& doc, int32_t index, IPtr<IPdfDict>& resources, uint32_t& resObj) {
    auto& pages = doc.content.pages;
    if (index < 0 || static_cast<size_t>(index) >= pages.size()) return false;
    TRuzuvAduPage* page = pages[static_cast<size_t>(index)].get();
    if (!page || !page->imported) return false;
    // Has to come before the pool number is read and checked, as materialising may grow the pool.
    MaterializeImportedPage(&doc, page);
    const ImportedObjects& pool = doc.Part<ImportedObjects>();
    // Pool numbers start at 1: 0 means the page has no resources, and a number equal to the pool
    // size is still valid.
    if (page->importedResObj == 0 || page->importedResObj > pool.PoolSize()) return false;
    const PdfImpRes ctx(nullptr, &pool);
    resources = ctx.DRDict(pool.PoolAt(page->importedResObj));
    resObj = page->importedResObj;
    return static_cast<bool>(resources);
}

// Gives -1 for a document without pages, which ImportedPageResources rejects.
int32_t CurrentOrLastPage(const TRuzuvAduDoc& doc) {
    if (doc.content.currentPage >= 0) return doc.content.currentPage;
    return static_cast<int32_t>(doc.content.pages.size()) - 1;
}

// Rounded half to even and kept to the range an int32 holds.
int64_t RoundedNumber(const PdfImpRes& ctx, const IPtr<IPdfObj>& value) {
    // Clamping first lets callers cast the result to 32 bits without overflow. A value of 2.5
    // rounds to 2 and 3.5 to 4; anything that is not a number counts as 0.
    const double v = std::clamp(PdfGetReal(ctx.DR(value), 0), -2147483648.0, 2147483647.0);
    return RoundHalfEven(v);
}

// Default widths are in thousandths of an em: 500 for each code, 250 for the space at 32. They
// stand wherever the font gives no usable width.
FntPub NewImportRecord(const std::string& baseFont) {
    FntPub record = EmptyFntPub();
    SetFntPubText(record.fontName, baseFont);
    record.isTrueType = 1;
    record.unitsPerEm = 1000;
    for (uint16_t& w : record.widths) w = 500;
    record.widths[32] = 250;
    return record;
}

// /FirstChar and /Widths over the defaults; zero and negative widths keep
// them.
void ReadSimpleWidths(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, FntPub& record) {
    const int64_t first = PdfGetInt(ctx.DRKey(font, "FirstChar"), 0);
    IPtr<IPdfArray> widths = ctx.DRArr(ctx.DRKey(font, "Widths"));
    // A start above 255 has no slot in the table, and one below minus 2^32 could not reach code 0
    // with a 32-bit index.
    if (!widths || first > 255 || first < -(int64_t{1} << 32)) return;
    for (int32_t i = 0; i < widths->Count(); ++i) {
        const int64_t code = first + i;
        if (code > 255) break;
        // With a negative /FirstChar the leading widths are skipped, not shifted: from -2, the
        // third width belongs to code 0.
        if (code < 0) continue;
        const int64_t w = RoundedNumber(ctx, widths->Items(i));
        // Capped because the record holds 16-bit widths; a plain cast would wrap 65536 to 0.
        if (w > 0) record.widths[code] = static_cast<uint16_t>(std::min<int64_t>(w, 65535));
    }
}

// Reads the two forms a /W array mixes: a start code with a list of widths, or a first code, a
// last code and one width. For example, 10 [500 600] 20 22 700 gives 10 the width 500, 11 the
// width 600, and 20 to 22 the width 700. A code listed twice keeps its last width.
void ReadCidWidths(const PdfImpRes& ctx, const IPtr<IPdfArray>& w, CidWidthMap& out) {
    const int32_t count = w->Count();
    int32_t i = 0;
    // Either form needs at least two items, so a lone last item is ignored.
    while (i < count - 1 && out.size() < kMaxWidthEntries) {
        const auto c = static_cast<uint32_t>(RoundedNumber(ctx, w->Items(i)));
        IPtr<IPdfObj> next = ctx.DR(w->Items(i + 1));
        if (IPtr<IPdfArray> list = DynamicIPtrCast<IPdfArray>(next)) {
            for (int32_t j = 0; j < list->Count() && out.size() < kMaxWidthEntries; ++j)
                out[c + static_cast<uint32_t>(j)] = static_cast<int32_t>(RoundedNumber(ctx, list->Items(j)));
            i += 2;
        } else if (i + 2 < count) {
            const auto last = static_cast<uint32_t>(RoundedNumber(ctx, next));
            const auto width = static_cast<int32_t>(RoundedNumber(ctx, w->Items(i + 2)));
            i += 3;
            // The index has already moved past the three items, so a reversed range or one of more
            // than 65536 codes is skipped and reading goes on with the next entry.
            if (last < c || last - c > 65535) continue;
            // The counter is 64 bits wide because last can be 4294967295, for instance from -1 in
            // the array; a 32-bit counter would wrap to 0 and never end the loop.
            for (uint64_t code = c; code <= last; ++code) out[static_cast<uint32_t>(code)] = width;
        } else {
            // Two numbers without a width remain, so the array ends mid-entry; what was read
            // before is kept.
            break;
        }
    }
}

}  // namespace

// A stream that cannot be decoded yields an empty string, which callers treat like missing data.
// Running out of memory is passed on, so that it is not mistaken for a damaged stream and cached
// as such.
std::string DecodedStream(const PdfImpRes& ctx, const IPtr<IPdfObj>& stream) {
    try {
        return ctx.DecodeStream(stream);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return {};
    }
}

ImportedFontCache::ImportedFontCache(TRuzuvAduDoc&) {}

// Frees the records and width maps whose addresses were handed out, so pointers got from the
// lookups below must not be used after a reset.
void ImportedFontCache::OnReset() {
    std::lock_guard<std::mutex> hold(mutex);
    records.clear();
    cidDefaultWidths.clear();
    cidWidths.clear();
    cidToUnicode.clear();
}

IPtr<IPdfDict> ImpFontDictFor(const PdfImpRes& ctx, const IPtr<IPdfDict>& resources,
                              const std::string& alias) {
    IPtr<IPdfDict> fonts = ctx.DRKeyDict(resources, "Font");
    return fonts ? ctx.DRKeyDict(fonts, alias) : IPtr<IPdfDict>();
}

// The returned record belongs to the cache. Each one is allocated on its own, so its address holds
// while other records are added. A missing font returns null and is not remembered, so it is
// looked up again on the next call.
const FntPub* BuildImportFntPubH(TRuzuvAduDoc& doc, int32_t index, const std::string& alias) {
    IPtr<IPdfDict> resources;
    uint32_t resObj = 0;
    if (!ImportedPageResources(doc, index, resources, resObj)) return nullptr;
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    ImportedFontCache& cache = doc.Part<ImportedFontCache>();
    const std::string key = CacheKey('P', resObj, alias);
    std::lock_guard<std::mutex> hold(cache.mutex);
    if (auto it = cache.records.find(key); it != cache.records.end()) return it->second.get();
    IPtr<IPdfDict> font = ImpFontDictFor(ctx, resources, alias);
    if (!font) return nullptr;
    auto record = std::make_unique<FntPub>(NewImportRecord(PdfGetName(ctx.DRKey(font, "BaseFont"))));
    // A Type0 font keeps the defaults here; its widths are stored by CID and come from
    // GetImportCidMetricsH.
    if (PdfGetName(ctx.DRKey(font, "Subtype")) != "Type0") ReadSimpleWidths(ctx, font, *record);
    const FntPub* out = record.get();
    cache.records[key] = std::move(record);
    return out;
}

const FntPub* ImportFntPubForPageH(TRuzuvAduDoc& doc, int32_t index, const std::string& alias) {
    if (const FntPub* found = BuildImportFntPubH(doc, index, alias)) return found;
    IPtr<IPdfDict> resources;
    uint32_t resObj = 0;
    if (!ImportedPageResources(doc, index, resources, resObj)) return nullptr;
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    IPtr<IPdfDict> fonts = ctx.DRKeyDict(resources, "Font");
    if (!fonts || !fonts->HasKey(alias)) return nullptr;
    // The alias is there but names no font dictionary: a record with the
    // default widths still lets text be measured.
    ImportedFontCache& cache = doc.Part<ImportedFontCache>();
    // The separate letter keeps this placeholder from being found by BuildImportFntPubH, which
    // looks under P and would otherwise report a real font.
    const std::string key = CacheKey('D', resObj, alias);
    std::lock_guard<std::mutex> hold(cache.mutex);
    if (auto it = cache.records.find(key); it != cache.records.end()) return it->second.get();
    auto record = std::make_unique<FntPub>(NewImportRecord(std::string()));
    const FntPub* out = record.get();
    cache.records[key] = std::move(record);
    return out;
}

const FntPub* ImportFntPubForActivePageH(TRuzuvAduDoc& doc, const std::string& alias) {
    return ImportFntPubForPageH(doc, CurrentOrLastPage(doc), alias);
}

// A negative index means the current page, or the last one when none is open. For a font that is
// not Type0 it returns false and leaves the width at 1000, the map null and the text empty. On
// success widths points into the cache, not to a copy.
bool GetImportCidMetricsH(TRuzuvAduDoc& doc, int32_t index, const std::string& alias, int32_t& dw,
                          const CidWidthMap*& widths, std::string& toUnicode) {
    dw = 1000;
    widths = nullptr;
    toUnicode.clear();
    if (index < 0) index = CurrentOrLastPage(doc);
    IPtr<IPdfDict> resources;
    uint32_t resObj = 0;
    if (!ImportedPageResources(doc, index, resources, resObj)) return false;
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    ImportedFontCache& cache = doc.Part<ImportedFontCache>();
    const std::string key = CacheKey('C', resObj, alias);
    std::lock_guard<std::mutex> hold(cache.mutex);
    // The default width is stored for every font cached here, even one without /W or ToUnicode, so
    // its presence alone marks a hit.
    if (auto it = cache.cidDefaultWidths.find(key); it != cache.cidDefaultWidths.end()) {
        dw = it->second;
        if (auto w = cache.cidWidths.find(key); w != cache.cidWidths.end()) widths = &w->second;
        if (auto t = cache.cidToUnicode.find(key); t != cache.cidToUnicode.end()) toUnicode = t->second;
        return true;
    }
    IPtr<IPdfDict> font = ImpFontDictFor(ctx, resources, alias);
    if (!font || PdfGetName(ctx.DRKey(font, "Subtype")) != "Type0") return false;
    CidWidthMap map;
    if (IPtr<IPdfArray> descendants = ctx.DRArr(ctx.DRKey(font, "DescendantFonts"));
        descendants && descendants->Count() > 0) {
        if (IPtr<IPdfDict> cid = ctx.DRDict(descendants->Items(0))) {
            if (cid->HasKey("DW"))
                dw = static_cast<int32_t>(
                    std::clamp<int64_t>(PdfGetInt(ctx.DRKey(cid, "DW"), 1000), INT32_MIN, INT32_MAX));
            if (IPtr<IPdfArray> w = ctx.DRArr(ctx.DRKey(cid, "W"))) ReadCidWidths(ctx, w, map);
        }
    }
    // An empty result is no failure: the metrics are still cached and returned, since widths are
    // useful without a ToUnicode map.
    toUnicode = DecodedStream(ctx, font->Get("ToUnicode"));
    cache.cidDefaultWidths[key] = dw;
    widths = &(cache.cidWidths[key] = std::move(map));
    cache.cidToUnicode[key] = toUnicode;
    return true;
}

// Returns true just when there is ToUnicode text to use. codeBytes is set before that test, so for
// a Type0 font without a map it is 2 even though the result is false.
bool GetImportPageFontToUniH(TRuzuvAduDoc& doc, int32_t index, const std::string& alias,
                             std::string& toUnicode, int32_t& codeBytes) {
    toUnicode.clear();
    codeBytes = 1;
    IPtr<IPdfDict> resources;
    uint32_t resObj = 0;
    if (!ImportedPageResources(doc, index, resources, resObj)) return false;
    const PdfImpRes ctx(nullptr, &doc.Part<ImportedObjects>());
    IPtr<IPdfDict> font = ImpFontDictFor(ctx, resources, alias);
    if (!font) return false;
    if (PdfGetName(ctx.DRKey(font, "Subtype")) == "Type0") codeBytes = 2;
    if (!ctx.DRStream(font->Get("ToUnicode"))) return false;
    toUnicode = DecodedStream(ctx, font->Get("ToUnicode"));
    return !toUnicode.empty();
}

// Returns the advance in ems, before font size, spacing or scaling. The fallback of half an em per
// byte makes a two-byte code one em wide.
double AdvanceEmForAliasH(TRuzuvAduDoc& doc, const std::string& alias, const std::string& bytes) {
    if (bytes.empty()) return 0;
    const double half = static_cast<double>(bytes.size()) * 0.5;
    const int32_t idx = FindFontIdxByAlias(doc, alias);
    if (idx < 0) return half;
    const FontTables& tables = doc.Part<DocFonts>().tables;
    const FontEntry& entry = tables.fonts[static_cast<size_t>(idx)];
    const int32_t tt = entry.ttIndex;
    // With a TrueType program that has used glyphs recorded, the string is taken as two-byte glyph
    // numbers, high byte first. Bytes 0 and 36 mean glyph 36; if it advances 1024 units of 2048,
    // the result is 0.5. An odd last byte is ignored.
    if (tt >= 0 && static_cast<size_t>(tt) < tables.ttFonts.size() &&
        static_cast<size_t>(tt) < tables.usedGlyphs.size() &&
        !tables.usedGlyphs[static_cast<size_t>(tt)].empty()) {
        const ZorvaTTFont& program = tables.ttFonts[static_cast<size_t>(tt)];
        const double upem = program.unitsPerEm ? program.unitsPerEm : 1000;
        double sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto gid = static_cast<uint16_t>((static_cast<uint8_t>(bytes[i]) << 8) |
                                                   static_cast<uint8_t>(bytes[i + 1]));
            sum += GetGlyphAdvance(program, gid);
        }
        return sum / upem;
    }
    if (entry.type1Index < 0) {
        if (const Std14Font std = Std14FontOf(entry.name); std != 0)
            return Std14TextWidth1000(std, bytes) / 1000.0;
    }
    return half;
}

// A font of the document wins over an imported one with the same alias. The imported lookups use
// the current page, or the last when none is open.
double AdvanceEmForActivePageH(TRuzuvAduDoc& doc, const std::string& alias, const std::string& bytes) {
    if (FindFontIdxByAlias(doc, alias) >= 0) return AdvanceEmForAliasH(doc, alias, bytes);
    int32_t dw = 1000;
    const CidWidthMap* widths = nullptr;
    std::string toUnicode;
    // Composite metrics go first because ImportFntPubForActivePageH also returns a record for
    // Type0 fonts, but one with default widths, read byte by byte.
    if (GetImportCidMetricsH(doc, -1, alias, dw, widths, toUnicode)) {
        double sum = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const uint32_t code = (static_cast<uint8_t>(bytes[i]) << 8) | static_cast<uint8_t>(bytes[i + 1]);
            // The empty iterator is a placeholder for a null map; the test of widths on the next
            // line keeps it from being compared.
            auto it = widths ? widths->find(code) : CidWidthMap::const_iterator();
            sum += (widths && it != widths->end()) ? it->second : dw;
        }
        return sum / 1000.0;
    }
    if (const FntPub* record = ImportFntPubForActivePageH(doc, alias); record && record->unitsPerEm > 0) {
        double sum = 0;
        // Here each byte is a code of its own. In a record with default widths, "A B" adds 500,
        // 250 and 500, which gives 1.25 ems.
        for (char ch : bytes) sum += record->widths[static_cast<uint8_t>(ch)];
        return sum / record->unitsPerEm;
    }
    // The alias is known not to be a document font by now, so this yields the half em per byte
    // estimate, or 0 for an empty string.
    return AdvanceEmForAliasH(doc, alias, bytes);
}

}  // namespace zorva
