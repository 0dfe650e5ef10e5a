#pragma once

// The document's import file: at most one open at a time, the importer that
// copies from it, the sources kept alive for pages still imported lazily
// after their file was closed, and page import itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "annotations/annot.h"
#include "document/doc.h"
#include "document/doc_component.h"
#include "document/imported_objects.h"
#include "document/outlines.h"
#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"
#include "import/imported_field_copies.h"
#include "import/object_importer.h"
#include "import/version_info.h"
#include "reader/source_doc.h"

namespace zorva {

class TRuzuvAduDoc;
class TRuzuvAduPage;
struct TemplateEntry;

// Source page object number -> 0-based page index, for destination lookups.
struct PageNumberCache {
    std::unordered_map<uint32_t, int32_t> map;
    const PdfSourceDoc* source = nullptr;
    int32_t pageCount = 0;
};

// Destination name -> destination object of the import file.
struct NamedDestCache {
    std::unordered_map<std::string, IPtr<IPdfObj>> map;
    const PdfSourceDoc* source = nullptr;
    bool complete = false;  // the whole name tree has been read
};

// Everything that makes up one open import file. Members are destroyed in
// reverse order: caches, names and stream first, then the sink, the
// importer and last the source they point into.
struct ImportContext {
    std::unique_ptr<PdfSourceDoc> source;
    std::unique_ptr<TPdfObjectImporter> importer;
    std::unique_ptr<TDocImportSink> sink;
    IPtr<IPdfStream> stream;
    std::string fileName;      // 8-bit path; kept after closing
    std::u16string fileNameW;  // empty after an 8-bit open; kept after closing
    PageNumberCache pageNumbers;
    NamedDestCache namedDests;
    // Drawn at each opening; tells import files apart after they closed.
    uint32_t serial = 0;

    void Swap(ImportContext& other);
};

// The context of an import file closed while pages still depended on it
// lazily; its source was moved into memory first.
struct RetainedImport {
    ImportContext ctx;
};

class ImportState final : public DocComponent, public ImportHooks {
public:
    explicit ImportState(TRuzuvAduDoc& doc);
    ~ImportState() override;
    // The import part of a document reset.
    void OnReset() override;

    // Import file lifecycle. An open that fails says why on the error
    // channel: a missing file, an encrypted one that stays closed (and why),
    // or one that is no PDF.
    bool OpenImportFileWithPwd(const std::string& path, const std::string& password);
    bool OpenImportFileWithPwdW(std::u16string_view path, const std::string& password);
    bool OpenImportBufferH(const uint8_t* data, uint64_t size);
    bool AdoptImportStream(const IPtr<IPdfStream>& stream, const std::string& path, std::u16string_view wpath,
                           const std::string& password);
    bool ReOpenImportFileH();
    void CloseImportInternal();
    void ReopenImporterForCurrentDoc();
    void AbandonLazyImports();
    bool HasLazyPending() const;
    // Runs task with retained (may be null) swapped in as the import context.
    void WithImportCtx(RetainedImport* retained, const std::function<void()>& task);
    bool IsOpen() const { return ctx.source != nullptr; }

    // Page import: results as the exports hand them on.
    uint32_t ImportPageH(uint32_t n);
    uint32_t ImportPageExOntoCurrentH(uint32_t n);
    int32_t ImportWholePDFH();
    // Lets the open file forget the parsed objects a page import left unheld.
    void ReleaseCopiedSourceObjects();
    void RegisterImportPageLanding(int32_t src, int32_t dst);
    // Tells the host that page src (0-based) of the import file kept its
    // content as stored because it was too large to decode.
    void NoteContentKeptAsStored(int32_t src);
    // The 0-based document page where page src (0-based) of the import file
    // landed, or -1.
    int32_t LandedPageOfSource(int32_t src);
    void MaterializeAllPageContent();

    // Destinations and links of the import file. Page numbers are 1-based
    // pages of the import file, 0 for none.
    IPtr<IPdfObj> ResolveSourceNamedDestH(const std::string& name);
    IPtr<IPdfObj> LookupNamedDestH(const IPtr<IPdfDict>& catalog, const std::string& name);
    int32_t ImpResolveDestPage(const IPtr<IPdfObj>& dest);
    int32_t ImpDestPageOfFirst(const IPtr<IPdfObj>& first);
    // bookmark is 1-based; the result is a document page (1-based) or 0.
    int32_t ResolveBookmarkDestH(int32_t bookmark);
    int32_t GetImportPageLinkCount(int32_t page);
    bool GetImportPageLink(int32_t page, int32_t link, double& x1, double& y1, double& x2, double& y2,
                           int32_t& destPage);
    // The outline of the import file as document bookmarks; the number of
    // entries processed.
    int32_t ImportBookmarks();

    // Optional content used by imported pages, or listed by the import file.
    void ImportPageOCGsH(int32_t page);
    int32_t RegisterImportedOCGH(uint32_t sourceObjNum, const IPtr<IPdfDict>& group,
                                 const std::string& alias);
    bool ImportOCPropertiesH();

    // Annotations and form fields of imported pages and placed templates.
    // Copies the annotations of source page src (0-based) onto document
    // page dst (0-based) as imported records, pooled kids and fields.
    void ImportPageAnnotsRawH(int32_t src, int32_t dst);
    // Fills the descriptive fields of an imported record from its source
    // dictionary; the record's subtype must be set.
    void HarvestImportedAnnotMetaH(const IPtr<IPdfDict>& dict, Annot& record);
    // The embedded-file handle of an imported attachment annotation, its
    // file loaded on first use; 0 when there is none.
    int32_t AnnotEmbFileH(uint32_t annotHandle);
    // The annotations (not widgets) of an imported template's source page,
    // copied onto surface with their rectangles mapped through the placement.
    void ImportTemplateAnnotsInline(int32_t templateIndex, double x, double y, double width, double height,
                                    TRuzuvAduPage* surface);
    // The template at templateIndex when it came from the open import file
    // and can be placed with its source page's annotations (not authored,
    // a box of some size, a readable source page, given out); else null.
    const TemplateEntry* SourceOfImportedTemplate(int32_t templateIndex, IPtr<IPdfDict>& sourcePage);
    // The widgets of an imported template's source page, copied onto page
    // as imported fields.
    void ImportTemplateFieldsInline(int32_t templateIndex, double x, double y, double width, double height,
                                    TRuzuvAduPage* page);
    // The font a field's default appearance names, copied once per document
    // from the import file's form resources into the form fonts, so a
    // viewer can draw the field's value again; Helv and ZaDb are the
    // writer's own.
    void ImportFormFontOfField(const IPtr<IPdfDict>& field);
    // Appends to the document's calculation order the handles of the pairs
    // (source object number, field handle) in the order of the source /CO.
    void ImportSourceFieldCalcOrder(const std::vector<std::pair<uint32_t, uint32_t>>& pairs);

    // Document-level objects of the import file's catalog.
    bool ImportCatalogObjects();
    void ImportEmbeddedFilesFromSource();
    bool ImportStructureTreeFromSource();

    // ImportHooks.
    void MaterializePage(TRuzuvAduPage& page) override;  // fills a lazy page once
    void DecodeStoredContent(TRuzuvAduPage& page, std::string* into) override;
    PdfSourceDoc* ImportSource() override { return ctx.source.get(); }
    IPtr<IPdfDict> ImportFilePage(int32_t index) override;
    IPtr<IPdfObj> ImportFileDeref(const IPtr<IPdfObj>& obj) override;
    IPtr<IPdfDict> ImportFileTrailer() override;
    void ResolveAllBookmarkDests() override;
    int32_t ImportPendingAnnots(int32_t count) override;
    void TemplatePlaced(int32_t templateIndex, double x, double y, double width, double height,
                        TRuzuvAduPage* surface) override;

    ImportContext ctx;
    // Shared records in creation order; emptied only by AbandonLazyImports.
    std::vector<std::shared_ptr<RetainedImport>> retained;
    // Held while a retained import is swapped in or being built.
    std::recursive_mutex ctxLock;
    // The source whose outline was imported last; cleared on close.
    const PdfSourceDoc* outlineMark = nullptr;
    // What the import file claims of itself, rebuilt on each query.
    ImportVersionInfo versionInfo;
    // Returned-string buffers of the import-file queries.
    std::u16string infoValueBuf;
    std::string infoKeyBuf;
    std::string infoValueBytes;
    std::string metadataBuf;
    // Whether the import file with this serial has optional content; not
    // exchanged with retained imports.
    uint32_t ocPresenceSerial = 0;
    bool ocPresent = false;
    // Copies of the import files' fields above their widgets, by (serial,
    // generation, source object number): pages of one file share them, so a
    // field keeps one copy however many pages hold its widgets. A page whose
    // widgets were placed before starts a new generation of copies.
    ImportedFieldCopies fieldCopies;

private:
    // The 0-based index of source page n (from 1), or -1 when no importer
    // and source are open or n names no page of it.
    int32_t SourcePageIndex(uint32_t n);
    // Installs stream and source with a new sink and importer.
    void Install(const IPtr<IPdfStream>& stream, std::unique_ptr<PdfSourceDoc> source);
    // The open steps after the close: status, file stream, source.
    bool OpenImportPath(const std::string& shownPath, const std::string& utf8Path, std::u16string_view wpath,
                        const std::string& password);
    // Gives page what ImportPageKeepingContent copied for it.
    void TakeImportedCopy(TRuzuvAduPage& page, uint32_t resNum, uint32_t contentObj, std::string&& content,
                          bool kept);
    // Destroys importer, source and sink and empties the caches.
    void ReleaseOpenSource();
    // A bookmark waits for a destination from the open import file.
    bool BookmarkDependsLazily(const Bookmark& b) const;
    // Serial numbers drawn by openings; 0 names no import file.
    uint32_t nextSerial_ = 1;

    TRuzuvAduDoc& doc_;
};

// The document's import state, made on first use.
inline ImportState& ImportStateOf(TRuzuvAduDoc& doc) { return doc.Part<ImportState>(); }

// An in-memory copy of a stream of 1 byte to 96 MiB, else the stream itself.
IPtr<IPdfStream> SlurpIfSmall(const IPtr<IPdfStream>& stream);

}  // namespace zorva
