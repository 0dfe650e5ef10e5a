// Revalidation of imported content merged into the document: once the
// import file is closed, only the pool and the pages' copied content are
// left to judge a claim by.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/pdf_object.h"
#include "reader/psr_content.h"
#include "reader/stream_decode.h"
#include "save/conformance.h"
#include "save/conversion_targets.h"
#include "save/imported_content_rules.h"

namespace zorva {

namespace {

// Violations of the last check that no repair can lift: JavaScript and
// embedded files.
constexpr int32_t kViolationJavaScript = 5;

// An "rg" or "RG" standing as an operator of the program: one inside a
// string, a comment, a name or an inline image's bytes sets no colour.
bool HasRgbOperator(std::string_view text) {
    if (text.find("rg") == std::string_view::npos && text.find("RG") == std::string_view::npos) return false;
    PsrContentParser parser{std::string(text)};
    for (const PsrOp& op : parser.Parse())
        if (op.op == "rg" || op.op == "RG") return true;
    return false;
}

bool ContentUsesRgb(std::string_view text) {
    if (HasRgbOperator(text)) return true;
    return text.size() >= 10 && text.find("/DeviceRGB") != std::string_view::npos;
}

bool IsName(const IPtr<IPdfObj>& value, std::string_view name) {
    return value && value->Kind() == PdfObjKind::Name && PdfGetName(value) == name;
}

// An image XObject of the resources painted in DeviceRGB by name; a
// colour-space array (an ICC-based RGB space among them) does not count.
bool HasRgbImage(const IPdfDict& resources, const ObjectResolver& resolve) {
    const IPtr<IPdfDict> xobjects = ResolvedDict(resolve, resources.Get("XObject"));
    if (!xobjects) return false;
    for (int32_t i = 0; i < xobjects->Count(); ++i) {
        const IPtr<IPdfDict> xobject = ResolvedDict(resolve, xobjects->ValAt(i));
        if (!xobject || xobject->Kind() != PdfObjKind::Stream) continue;
        if (!IsName(ResolveValue(resolve, xobject->Get("Subtype")), "Image")) continue;
        const IPtr<IPdfObj> space = ResolveValue(resolve, xobject->Get("ColorSpace"));
        if (IsName(space, "DeviceRGB") || IsName(space, "RGB")) return true;
    }
    return false;
}

size_t CountNonEmbeddedFonts(const IPdfDict& resources, const ObjectResolver& resolve) {
    const IPtr<IPdfDict> fonts = ResolvedDict(resolve, resources.Get("Font"));
    if (!fonts) return 0;
    size_t count = 0;
    for (int32_t i = 0; i < fonts->Count(); ++i) {
        const IPtr<IPdfDict> font = ResolvedDict(resolve, fonts->ValAt(i));
        // A dangling entry names no font at all; only fonts are judged.
        if (font && !FontIsEmbedded(*font, resolve)) ++count;
    }
    return count;
}

}  // namespace

bool Conformance::RevalidateMergedH(int32_t code) {
    ImportedObjects& pool = doc_.Part<ImportedObjects>();
    const ObjectResolver resolve = PoolResolver(pool);
    const bool examineTransparency = IsFlatteningCode(code);
    const bool examineRgb = IsCmykConversionCode(code);

    size_t transparentPages = 0;
    size_t nonEmbeddedFonts = 0;
    size_t lzwXObjects = 0;
    bool rgbFound = false;

    // Fonts and transparency are judged in every resource dictionary the
    // merged content draws with: nested forms, patterns, Type 3 glyphs, soft
    // masks and the appearances of imported annotations, each once.
    // Transparency counts on imported pages only, fonts wherever the pool
    // resources are: pages not marked imported have a walk of their own.
    NestedResources walk(resolve), fontsOnlyWalk(resolve);
    const NestedResources::Visit judge = [&](const IPtr<IPdfDict>& resources) {
        if (examineTransparency && ResourcesUseTransparency(*resources, resolve)) ++transparentPages;
        nonEmbeddedFonts += CountNonEmbeddedFonts(*resources, resolve);
    };
    const NestedResources::Visit judgeFonts = [&](const IPtr<IPdfDict>& resources) {
        nonEmbeddedFonts += CountNonEmbeddedFonts(*resources, resolve);
    };

    for (size_t index = 0; index < doc_.content.pages.size(); ++index) {
        TRuzuvAduPage* page = doc_.content.pages[index].get();
        if (!page) continue;
        // Only the pool is judged: a page without imported resources holds
        // nothing merged, whatever its own content draws.
        const IPtr<IPdfDict> resources = ImportedPageResources(doc_, *page);
        if (!resources) continue;

        if (examineRgb && page->imported && !rgbFound) {
            std::string text;
            ReadPageContent(doc_, page, text);
            rgbFound = page->importedContentKept || ContentUsesRgb(text) || HasRgbImage(*resources, resolve);
        }

        if (page->imported)
            walk.Walk(resources, judge);
        else
            fontsOnlyWalk.Walk(resources, judgeFonts);
        lzwXObjects += CountLzwXObjects(ResolvedDict(resolve, resources->Get("XObject")), resolve);
    }

    // Pages imported as templates are authored pages that place a form of
    // the pool: the form's resources and content are imported content too.
    for (const TemplateEntry& t : doc_.Part<GraphicsResources>().graphics.templates) {
        if (t.authored || t.deleted || t.objectIndex <= 0 ||
            static_cast<uint32_t>(t.objectIndex) > pool.PoolSize())
            continue;
        const auto form = DynamicIPtrCast<IPdfStreamObj>(pool.PoolAt(static_cast<uint32_t>(t.objectIndex)));
        if (!form) continue;
        const IPtr<IPdfDict> resources = ResolvedDict(resolve, form->Get("Resources"));
        if (resources) {
            walk.Walk(resources, judge);
            lzwXObjects += CountLzwXObjects(ResolvedDict(resolve, resources->Get("XObject")), resolve);
        }
        if (examineRgb && !rgbFound) {
            const uint8_t* bytes = form->DataPtr();
            std::string data =
                bytes ? std::string(reinterpret_cast<const char*>(bytes), form->DataSize()) : "";
            // Content kept as stored, or too large to read whole, cannot be
            // vouched for.
            bool capped = false;
            const std::string text =
                DecodeStructureStream(form, std::move(data), ImportedContentDecodeCap(), &capped);
            rgbFound = t.contentKept || capped || ContentUsesRgb(text) ||
                       (resources && HasRgbImage(*resources, resolve));
        }
    }

    // Imported annotations draw their appearances from the pool too; those
    // still queued are taken in first.
    ImportPendingAnnotations(doc_, 0);
    for (const Annot& annot : doc_.Part<Annotations>().table)
        if (annot.imported && !annot.deleted && annot.sourceDict)
            walk.WalkAppearances(annot.sourceDict, judge);

    size_t unrepairable = 0;
    for (const ConfViolation& v : tables.violations)
        if (v.code == kViolationJavaScript || v.code == kViolationEmbeddedFiles) ++unrepairable;

    // A walk cut at its depth limit did not see everything it vouches for.
    const bool verified = unrepairable == 0 && transparentPages == 0 && nonEmbeddedFonts == 0 &&
                          lzwXObjects == 0 && !rgbFound && !walk.Cut() && !fontsOnlyWalk.Cut();
    pool.mergedVerified = verified;
    return verified;
}

}  // namespace zorva
