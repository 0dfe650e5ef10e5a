// Import onto the page being drawn, and every page of the import file at
// once with the host's progress procedures.

#include <array>
#include <optional>
#include <string>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "import/import_facts.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/page_attributes.h"

namespace zorva {

namespace {

constexpr int32_t kProgressWholeImport = 0;  // progress kind of whole-file import

// Puts the pending page size back however whole-file import ends.
class RestorePendingSize {
public:
    explicit RestorePendingSize(OutputSettings& output)
        : output_(output), width_(output.pendingPageWidth), height_(output.pendingPageHeight) {}
    ~RestorePendingSize() {
        output_.pendingPageWidth = width_;
        output_.pendingPageHeight = height_;
    }
    RestorePendingSize(const RestorePendingSize&) = delete;
    RestorePendingSize& operator=(const RestorePendingSize&) = delete;

private:
    OutputSettings& output_;
    double width_;
    double height_;
};

}  // namespace

uint32_t ImportState::ImportPageExOntoCurrentH(uint32_t n) {
    const int32_t index = SourcePageIndex(n);
    if (index < 0) return 0;
    PdfSourceDoc& source = *ctx.source;
    const uint32_t flags = static_cast<uint32_t>(doc_.settings.importFlags);
    const bool pageMode = (flags & kImportAsPage) != 0;

    TRuzuvAduPage* surface = doc_.CurrentSurface();
    MaterializeImportedPage(&doc_, surface);
    const bool hasContent = surface && surface->Content() && !surface->Content()->Buffer().empty();

    if (pageMode && surface && !hasContent) {
        uint32_t resNum = 0;
        std::string content;
        std::array<double, 4> box{};
        bool kept = false;
        if (!ctx.importer->ImportPageAsPage(index, resNum, content, box, &kept)) return 0;
        if (kept) NoteContentKeptAsStored(index);
        if (!content.empty()) {
            surface->importedContentLength = content.size();
            surface->EnsureContent()->Buffer() = std::move(content);
        }
        // The fallbacks of page import: an empty or inverted media box must
        // not give a page without area.
        SetImportedSize(*surface, box);
        surface->imported = 1;
        surface->importedContentKept = kept;
        surface->importedResObj = resNum;
        surface->sourcePageIndex = index;
        surface->importSource = &source;
        CopySourcePageAttributes(source, source.GetPage(index), *surface, flags);
        const int32_t current = doc_.content.currentPage;
        if (current >= 0) RegisterImportPageLanding(index, current);
        // Never queued: the page is being drawn and its annotations belong to it now.
        if ((flags & kImportAnnotBits) && current >= 0) ImportPageAnnotsRawH(index, current);
        ImportPageOCGsH(index);
        return doc_.CurrentPagePtr() ? static_cast<uint32_t>(current + 1) : 0;
    }

    const uint32_t r = ImportPageH(n);
    if (r > 0 && !pageMode && surface && doc_.content.open && doc_.CurrentPagePtr()) {
        GraphicsResources& graphics = doc_.Part<GraphicsResources>();
        graphics.PlaceTemplateH(static_cast<int32_t>(r), 0, 0, 0, 0);
        const int32_t placed = graphics.FindTemplateH(static_cast<int32_t>(r));
        if (placed >= 0) ImportTemplateFieldsInline(placed, 0, 0, 0, 0, surface);
    }
    return r;
}

void ImportState::ReleaseCopiedSourceObjects() {
    // The page's objects are in the pool now; the file's parsed ones that
    // nothing holds would otherwise stay until the file closes.
    if (ctx.source) ctx.source->ReleaseUnheldObjects();
}

int32_t ImportState::ImportWholePDFH() {
    if (!doc_.content.open && !doc_.ResetNewDocument(std::string())) return 0;
    if (!ctx.source) return 0;
    const int32_t pageCount = ctx.source->PageCount();
    if (pageCount <= 0) return 0;
    const uint32_t flags = static_cast<uint32_t>(doc_.settings.importFlags);
    const bool pageMode = (flags & kImportAsPage) != 0;
    if (flags & kImportDocInfo) ImportDocInfoInternal(doc_, true);

    const HostCallbacks& host = doc_.callbacks;
    if (host.progressInitProc &&
        host.progressInitProc(host.progressData, kProgressWholeImport, pageCount) < 0)
        return 0;

    RestorePendingSize restore(doc_.output);
    int32_t count = 0;
    for (int32_t i = 1; i <= pageCount; ++i) {
        if (host.progressProc && host.progressProc(host.progressData, i) < 0) break;
        if (pageMode) {
            if (ImportPageH(static_cast<uint32_t>(i)) > 0) {
                doc_.EndPage();
                ++count;
            }
            ReleaseCopiedSourceObjects();
            continue;
        }
        // A progress procedure may have closed the import file.
        if (!ctx.source) break;
        IPtr<IPdfDict> sourcePage = ctx.source->GetPage(i - 1);
        // Read as the template's bounding box is, so page and form agree.
        const std::array<double, 4> box =
            sourcePage ? SourceMediaBox(*ctx.source, sourcePage) : std::array<double, 4>{0, 0, 0, 0};
        if (box[2] > box[0] && box[3] > box[1]) {
            doc_.output.pendingPageWidth = box[2] - box[0];
            doc_.output.pendingPageHeight = box[3] - box[1];
        }
        doc_.AppendPage();
        // The form carries no rotation, so the page takes the source's.
        if (TRuzuvAduPage* page = doc_.CurrentPagePtr(); page && sourcePage)
            if (const std::optional<int32_t> rotation = SourceRotation(*ctx.source, sourcePage))
                page->rotation = *rotation;
        const uint32_t t = ImportPageH(static_cast<uint32_t>(i));
        if (t > 0 && doc_.content.currentPage >= 0)
            RegisterImportPageLanding(i - 1, doc_.content.currentPage);
        if (t > 0) {
            GraphicsResources& graphics = doc_.Part<GraphicsResources>();
            graphics.PlaceTemplateH(static_cast<int32_t>(t), 0, 0, 0, 0);
            const int32_t placed = graphics.FindTemplateH(static_cast<int32_t>(t));
            if (TRuzuvAduPage* surface = doc_.CurrentSurface(); placed >= 0 && surface)
                ImportTemplateFieldsInline(placed, 0, 0, 0, 0, surface);
        }
        doc_.EndPage();
        if (t > 0) ++count;
        ReleaseCopiedSourceObjects();
    }
    // After the pages: bookmarks reach the merged pages through where their
    // source pages landed.
    if (flags & kImportOutlines) ImportBookmarks();
    return count;
}

}  // namespace zorva
