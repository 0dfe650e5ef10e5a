// The check of the open import file against a conformance target.

#include <set>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "reader/source_doc.h"
#include "save/conformance.h"
#include "save/imported_content_rules.h"

namespace zorva {

namespace {

constexpr int32_t kEncrypted = 1, kNoMetadata = 2, kNoOutputIntent = 3, kNoId = 4, kJavaScript = 5,
                  kEmbeddedFiles = 6, kTransparency = 7, kFontNotEmbedded = 8, kLzw = 9;
// With this flag the host accepts JavaScript in the name tree.
constexpr uint32_t kAllowJavaScript = 8;

// The PDF/A part the checks assume for a target; codes that name no PDF/A
// part are checked as strictly as part 1.
int32_t CheckedPart(int32_t code) {
    const int32_t part = PdfAPartOfTarget(code);
    return part ? part : 1;
}

// Colour model for the host: 0 gray, 2 CMYK, 1 anything else.
int32_t ColourModel(int64_t components) { return components == 1 ? 0 : (components == 4 ? 2 : 1); }

// A page's resource subdictionary (/XObject), or null.
IPtr<IPdfDict> PageResources(PdfSourceDoc& src, const IPtr<IPdfDict>& page, const char* kind) {
    return src.DerefDict(src.DerefKey(src.DerefDict(src.DerefKey(page, "Resources")), kind));
}

bool PageHasLzwXObject(PdfSourceDoc& src, const IPtr<IPdfDict>& page, const ObjectResolver& resolve) {
    return CountLzwXObjects(PageResources(src, page, "XObject"), resolve, 1) > 0;
}

// Every resource dictionary a page draws with: its own, those nested in
// them and those of its annotations' appearances, each once.
// Returns false when the walk was cut at its depth limit.
bool WalkPage(PdfSourceDoc& src, const IPtr<IPdfDict>& page, const ObjectResolver& resolve,
              const NestedResources::Visit& visit) {
    if (!page) return true;
    NestedResources walk(resolve);
    walk.Walk(page->Get("Resources"), visit);
    if (const auto annots = DynamicIPtrCast<IPdfArray>(src.DerefKey(page, "Annots")))
        for (int32_t i = 0; i < annots->Count(); ++i) walk.WalkAppearances(annots->Items(i), visit);
    return !walk.Cut();
}

}  // namespace

int32_t Conformance::CheckImportConformanceH(int32_t code, uint32_t flags, void* userData,
                                             ViolationProc onViolation, IntentProc onOutputIntent) {
    std::vector<ConfViolation>& list = tables.violations;
    list.clear();
    PdfSourceDoc* src = OpenImportSource(doc_);
    if (!src) {
        // Without an import file only the document's own content is checked,
        // and the verified flag, which speaks of imported content, stays.
        list = CheckOwnContent();
        return static_cast<int32_t>(list.size());
    }
    const ObjectResolver resolve = [src](const IPtr<IPdfObj>& value) { return src->Deref(value); };
    const auto record = [&list](int32_t violation, std::string message) {
        list.push_back({violation, std::move(message)});
    };
    const IPtr<IPdfDict> catalog = src->Catalog();
    const IPtr<IPdfDict> trailer = src->Trailer();
    const int32_t part = CheckedPart(code);

    if (src->encrypted) record(kEncrypted, "Encryption is forbidden by PDF/A");
    if (!src->DerefDict(src->DerefKey(catalog, "Metadata")))
        record(kNoMetadata, "Missing catalog /Metadata (XMP) stream");

    IPtr<IPdfDict> intent;
    if (const auto intents = DynamicIPtrCast<IPdfArray>(src->DerefKey(catalog, "OutputIntents"));
        intents && intents->Count() > 0)
        intent = src->DerefDict(intents->Items(0));
    if (!intent) {
        record(kNoOutputIntent, "Missing PDF/A /OutputIntents");
    } else if (onOutputIntent) {
        if (const IPtr<IPdfDict> profile = src->DerefDict(src->DerefKey(intent, "DestOutputProfile")))
            onOutputIntent(userData, ColourModel(PdfGetInt(src->DerefKey(profile, "N"), 3)), -1);
    }

    if (!trailer || !trailer->Get("ID")) record(kNoId, "Missing trailer /ID");

    if (const IPtr<IPdfDict> names = src->DerefDict(src->DerefKey(catalog, "Names"))) {
        if (names->HasKey("JavaScript") && !(flags & kAllowJavaScript))
            record(kJavaScript, "JavaScript actions are forbidden by PDF/A");
        if (part == 1 && names->HasKey("EmbeddedFiles"))
            record(kEmbeddedFiles, "Embedded files are forbidden by PDF/A-1");
    }

    // The page walks go through the reader's flat page list; pages that do
    // not resolve are skipped.
    const int32_t pageCount = src->PageCount();
    if (part == 1) {
        // Graphics states and image soft masks alike, wherever the page's
        // drawing reaches them.
        for (int32_t i = 0; i < pageCount; ++i) {
            bool transparent = false;
            WalkPage(*src, src->GetPage(i), resolve, [&](const IPtr<IPdfDict>& resources) {
                transparent = transparent || ResourcesUseTransparency(*resources, resolve);
            });
            if (transparent) {
                record(kTransparency, "Transparency is forbidden by PDF/A-1");
                break;
            }
        }
    }
    for (int32_t i = 0; i < pageCount; ++i)
        if (PageHasLzwXObject(*src, src->GetPage(i), resolve)) {
            record(kLzw, "LZWDecode is forbidden by PDF/A");
            break;
        }
    // Resources nested deeper than the walks go were not seen, so the
    // content cannot be verified, though nothing was found.
    bool wholePages = true;
    // A font is reported once for every page whose drawing reaches it:
    // through the page's resources, forms, patterns, Type 3 glyphs, soft
    // masks or annotation appearances.
    for (int32_t i = 0; i < pageCount; ++i) {
        std::set<const IPdfDict*> reported;
        std::vector<IPtr<IPdfDict>> notEmbedded;
        wholePages =
            wholePages && WalkPage(*src, src->GetPage(i), resolve, [&](const IPtr<IPdfDict>& resources) {
                const IPtr<IPdfDict> fonts = src->DerefDict(resources->Get("Font"));
                for (int32_t k = 0; fonts && k < fonts->Count(); ++k) {
                    const IPtr<IPdfDict> font = src->DerefDict(fonts->ValAt(k));
                    if (!font || FontIsEmbedded(*font, resolve) || !reported.insert(font.get()).second)
                        continue;
                    notEmbedded.push_back(font);
                }
            });
        for (const IPtr<IPdfDict>& font : notEmbedded) {
            const std::string name = PdfGetName(src->DerefKey(font, "BaseFont"));
            record(kFontNotEmbedded, "Non-embedded font: " + name);
            if (onViolation) onViolation(userData, nullptr, name.c_str(), 0, -1, 0);
        }
    }

    bool verified = wholePages;
    for (const ConfViolation& v : list) verified = verified && (v.code < kJavaScript || v.code > kLzw);
    // The open file alone cannot vouch for content merged from an earlier
    // one: that content is judged where it now lives, in the pool.
    if (verified && doc_.Part<ImportedObjects>().earlierFileContent) verified = RevalidateMergedH(code);
    doc_.Part<ImportedObjects>().mergedVerified = verified;
    return static_cast<int32_t>(list.size());
}

}  // namespace zorva
