// Embedding of the non-embedded simple fonts of imported pages.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "fonts/imported_simple_font.h"
#include "foundation/flate.h"
#include "save/conformance.h"
#include "save/imported_content_rules.h"

namespace zorva {

namespace {

// Only codes 0..255 exist in a simple font, so the builder never reads past
// 256 widths; a longer array from the file is cut rather than copied whole.
constexpr size_t kMaxCodes = 256;
constexpr int kFontFileFlateLevel = 6;

bool NameContains(const std::string& name, std::initializer_list<const char*> parts) {
    for (const char* part : parts)
        if (name.find(part) != std::string::npos) return true;
    return false;
}

// Nearest integer, ties to the even one, clamped to 32 bits; not a number
// counts as 0. Computed by hand so the host's rounding mode cannot change it.
int32_t RoundHalfEven(double v) {
    if (std::isnan(v)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    if (v <= lo) return std::numeric_limits<int32_t>::min();
    if (v >= hi) return std::numeric_limits<int32_t>::max();
    double r = std::floor(v);
    const double frac = v - r;
    if (frac > 0.5 || (frac == 0.5 && std::fmod(r, 2.0) != 0.0)) r += 1.0;
    return static_cast<int32_t>(r);
}

// An integer of the file, clamped to 32 bits; fallback for anything else.
int32_t ClampedInt(const IPtr<IPdfObj>& value, int32_t fallback) {
    if (!value || value->Kind() != PdfObjKind::Int) return fallback;
    const int64_t v = PdfGetInt(value, fallback);
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

std::string IntText(int64_t v) {
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string();
}

bool IsName(const IPtr<IPdfObj>& value) { return value && value->Kind() == PdfObjKind::Name; }

// Glyph names by code from a /Differences array; empty when it names none.
std::vector<std::string> DifferencesNames(const IPtr<IPdfArray>& differences, const ObjectResolver& resolve) {
    std::vector<std::string> names;
    if (!differences) return names;
    int64_t code = -1;
    for (int32_t i = 0; i < differences->Count(); ++i) {
        const IPtr<IPdfObj> item = resolve(differences->Items(i));
        if (!item) continue;
        if (item->Kind() == PdfObjKind::Int) {
            code = PdfGetInt(item, -1);
        } else if (IsName(item)) {
            // Names before the first code, or past 255, have no code to take.
            if (code >= 0 && code < static_cast<int64_t>(kMaxCodes)) {
                if (names.empty()) names.resize(kMaxCodes);
                names[static_cast<size_t>(code)] = PdfGetName(item);
            }
            if (code >= 0 && code < std::numeric_limits<int64_t>::max()) ++code;
        }
    }
    return names;
}

// The embedding request for a source font and its descriptor (may be null).
ImpSimpleFontSpec RequestFor(const IPdfDict& font, const IPtr<IPdfDict>& descriptor,
                             const ObjectResolver& resolve) {
    ImpSimpleFontSpec request;
    const IPtr<IPdfObj> baseFont = resolve(font.Get("BaseFont"));
    if (IsName(baseFont)) request.baseFont = PdfGetName(baseFont);
    const std::string& name = request.baseFont;
    request.bold = NameContains(name, {"Bold"});
    request.italic = NameContains(name, {"Italic", "Oblique"});
    request.serif = NameContains(name, {"Times", "Serif", "Georgia"});
    request.symbolic = NameContains(name, {"Symbol", "Dingbats", "Wingding"});
    request.fixedPitch = NameContains(name, {"Courier", "Mono"});
    if (descriptor) {
        const IPtr<IPdfObj> flags = resolve(descriptor->Get("Flags"));
        if (flags && flags->Kind() == PdfObjKind::Int) request.flagsText = IntText(PdfGetInt(flags, 0));
    }

    const IPtr<IPdfObj> encoding = resolve(font.Get("Encoding"));
    if (IsName(encoding)) {
        request.encodingName = PdfGetName(encoding);
    } else if (const auto dict = DynamicIPtrCast<IPdfDict>(encoding)) {
        const IPtr<IPdfObj> base = resolve(dict->Get("BaseEncoding"));
        if (IsName(base)) request.encodingName = PdfGetName(base);
        // Codes moved to other glyphs must stay moved in the new font, or the
        // text would render and extract as the base encoding's characters.
        request.glyphNames =
            DifferencesNames(DynamicIPtrCast<IPdfArray>(resolve(dict->Get("Differences"))), resolve);
    }
    if (request.encodingName.empty()) request.encodingName = "WinAnsiEncoding";

    for (size_t code = 32; code < kMaxCodes; ++code) request.usedCodes[code] = true;
    request.firstChar = ClampedInt(resolve(font.Get("FirstChar")), 0);
    request.lastChar = ClampedInt(resolve(font.Get("LastChar")), 0);
    if (const auto widths = DynamicIPtrCast<IPdfArray>(resolve(font.Get("Widths")))) {
        const int32_t count = std::min<int32_t>(widths->Count(), static_cast<int32_t>(kMaxCodes));
        request.SourceWidths.reserve(static_cast<size_t>(std::max(count, 0)));
        for (int32_t i = 0; i < count; ++i)
            request.SourceWidths.push_back(RoundHalfEven(PdfGetReal(resolve(widths->Items(i)), 0.0)));
    }
    return request;
}

// Builds the embedded replacement of a source font into the pool: the pool
// number of its new font dictionary, or 0 when it cannot be built.
uint32_t EmbedIntoPool(ImportedObjects& pool, const IPdfDict& font, const ObjectResolver& resolve) {
    const ImpSimpleFontSpec request =
        RequestFor(font, ResolvedDict(resolve, font.Get("FontDescriptor")), resolve);
    IPtr<IPdfDict> fontDict;
    std::vector<IPtr<IPdfObj>> objects;
    std::string message;
    if (!BuildEmbeddedSimpleFont(request, fontDict, objects, message) || !fontDict || objects.size() < 2)
        return 0;

    if (const auto program = DynamicIPtrCast<IPdfStreamObj>(objects[1]);
        program && program->DataSize() > 0 && !program->HasKey("Filter")) {
        const std::string raw(reinterpret_cast<const char*>(program->DataPtr()), program->DataSize());
        std::string packed = FlateCompress(raw, kFontFileFlateLevel);
        if (!packed.empty() && packed.size() < raw.size()) {
            program->AdoptData(std::move(packed));
            program->Put("Filter", PdfNameObj("FlateDecode"));
        }
    }

    // The source's map to Unicode already numbers into the pool; keeping it
    // keeps extraction of custom-encoded text right.
    const IPtr<IPdfObj> toUnicode = font.Get("ToUnicode");
    if (toUnicode && resolve(toUnicode) && !fontDict->HasKey("ToUnicode"))
        fontDict->Put("ToUnicode", toUnicode);

    const uint32_t fontNumber = pool.AllocObjNum();
    std::vector<uint32_t> numbers;
    numbers.reserve(objects.size());
    for (size_t i = 0; i < objects.size(); ++i) numbers.push_back(pool.AllocObjNum());
    pool.StoreObject(fontNumber, fontDict);
    for (size_t i = 0; i < objects.size(); ++i) pool.StoreObject(numbers[i], objects[i]);
    RelinkEmbeddedSimpleFont(fontDict, objects, numbers);
    return fontNumber;
}

}  // namespace

int32_t Conformance::EmbedImportedFontsH() {
    ImportedObjects& pool = doc_.Part<ImportedObjects>();
    const ObjectResolver resolve = PoolResolver(pool);
    // What each source font became (0: could not be built), so a font shared
    // by many pages is built and embedded once. The entry keeps the source
    // alive: a direct font dictionary dropped from a page must not free its
    // address for another one.
    struct Outcome {
        IPtr<IPdfDict> source;
        uint32_t number = 0;
    };
    std::unordered_map<const IPdfDict*, Outcome> done;
    int32_t count = 0;

    // Every font dictionary the merged content draws with is repaired in
    // place, wherever it hides: nested forms, patterns, Type 3 glyphs, soft
    // masks and the appearances of imported annotations.
    const NestedResources::Visit repair = [&](const IPtr<IPdfDict>& resources) {
        const IPtr<IPdfDict> fonts = ResolvedDict(resolve, resources->Get("Font"));
        if (!fonts) return;
        for (int32_t i = 0; i < fonts->Count(); ++i) {
            const IPtr<IPdfDict> font = ResolvedDict(resolve, fonts->ValAt(i));
            if (!font) continue;
            uint32_t number = 0;
            if (const auto it = done.find(font.get()); it != done.end()) {
                number = it->second.number;
            } else {
                const std::string subtype = PdfGetName(resolve(font->Get("Subtype")));
                if (subtype == "Type0" || subtype == "Type3" || FontIsEmbedded(*font, resolve)) continue;
                number = EmbedIntoPool(pool, *font, resolve);
                done.emplace(font.get(), Outcome{font, number});
            }
            if (number == 0) continue;
            fonts->Put(fonts->KeyAt(i), PdfRef(number, 0));
            ++count;
        }
    };
    NestedResources walk(resolve);

    for (size_t p = 0; p < doc_.content.pages.size(); ++p) {
        TRuzuvAduPage* page = doc_.content.pages[p].get();
        if (!page) continue;
        MaterializeImportedPageStored(&doc_, page);
        if (!page->imported) continue;
        if (const IPtr<IPdfDict> resources = ImportedPageResources(doc_, *page)) walk.Walk(resources, repair);
    }
    // Pages imported as templates place a form of the pool.
    for (const TemplateEntry& t : doc_.Part<GraphicsResources>().graphics.templates) {
        if (t.authored || t.deleted || t.objectIndex <= 0 ||
            static_cast<uint32_t>(t.objectIndex) > pool.PoolSize())
            continue;
        walk.WalkForm(pool.PoolAt(static_cast<uint32_t>(t.objectIndex)), repair);
    }
    ImportPendingAnnotations(doc_, 0);
    for (const Annot& annot : doc_.Part<Annotations>().table)
        if (annot.imported && !annot.deleted && annot.sourceDict)
            walk.WalkAppearances(annot.sourceDict, repair);
    return count;
}

}  // namespace zorva
