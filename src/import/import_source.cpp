#include <sys/stat.h>

#include <utility>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/navigation.h"
#include "document/page.h"
#include "foundation/checked_int.h"
#include "foundation/unicode_text.h"
#include "foundation/wide_text.h"
#include "import/import_state.h"
#include "reader/crypt_refusal_text.h"

namespace zorva {

namespace {

// Files up to this size are read whole, so the source works on memory.
constexpr int64_t kSlurpLimit = 0x6000000;
// A source still serving lazy pages at close is moved into memory up to this.
constexpr int64_t kRetainLimit = 0x20000000;
// Open failures carry no category bit, so every error mode but 0 shows them.
constexpr int32_t kFlagsFileMissing = 0x20;
constexpr int32_t kFlagsNotPdf = 2;

bool PathExists(const std::string& utf8Path) {
    struct stat st;
    return ::stat(utf8Path.c_str(), &st) == 0;
}

// Why an encrypted source stayed closed, with subject naming it; empty for
// a source that is not encrypted (or opened), which is no valid PDF.
std::string EncryptionReason(const PdfSourceDoc& source, const std::string& kind,
                             const std::string& subject) {
    if (!source.encrypted || source.cryptRefusal == CryptRefusal::None) return {};
    return kind + " is encrypted: " + CryptRefusalReason(source.cryptRefusal, subject);
}

bool DependsLazily(const TRuzuvAduPage& page) {
    return page.retainedImport == nullptr && (page.lazyFlags.load(std::memory_order_acquire) &
                                              (kPageNotMaterialized | kPageAnnotsPending)) != 0;
}

}  // namespace

void ImportContext::Swap(ImportContext& other) {
    std::swap(source, other.source);
    std::swap(importer, other.importer);
    std::swap(sink, other.sink);
    std::swap(stream, other.stream);
    std::swap(fileName, other.fileName);
    std::swap(fileNameW, other.fileNameW);
    std::swap(pageNumbers, other.pageNumbers);
    std::swap(namedDests, other.namedDests);
    std::swap(serial, other.serial);
}

IPtr<IPdfStream> SlurpIfSmall(const IPtr<IPdfStream>& stream) {
    if (!stream) return stream;
    const int64_t size = stream->Size();
    if (size < 1 || size > kSlurpLimit) return stream;
    // Read once, straight into the buffer the source then parses in place.
    if (IPtr<IPdfStream> bytes = NewMemoryStreamReading(*stream, CheckedCast<size_t>(size))) return bytes;
    stream->Seek(0, SeekOrigin::Begin);
    return stream;
}

ImportState::ImportState(TRuzuvAduDoc& doc) : doc_(doc) { doc_.Part<ImportedObjects>().hooks = this; }

ImportState::~ImportState() {
    // The document has dropped its pages already, and other components may
    // be gone: only the retained sources are left to let go.
    retained.clear();
    doc_.Part<ImportedObjects>().hooks = nullptr;
}

void ImportState::OnReset() {
    // The pool itself is emptied by ImportedObjects; a file kept open for
    // the next document gets an importer whose map names no old pool entry.
    AbandonLazyImports();
    fieldCopies = {};
    if (doc_.settings.useGlobalImportFiles && IsOpen())
        ReopenImporterForCurrentDoc();
    else
        CloseImportInternal();
}

void ImportState::Install(const IPtr<IPdfStream>& stream, std::unique_ptr<PdfSourceDoc> source) {
    // A check of the file opened now cannot speak for content merged before.
    ImportedObjects& merged = doc_.Part<ImportedObjects>();
    bool holdsImports = merged.importedMark;
    for (const auto& page : doc_.content.pages) holdsImports = holdsImports || page->imported;
    if (holdsImports) merged.earlierFileContent = true;
    ctx.stream = stream;
    ctx.source = std::move(source);
    ctx.sink = std::make_unique<TDocImportSink>(doc_);
    ctx.importer = std::make_unique<TPdfObjectImporter>(ctx.source.get(), ctx.sink.get());
    ctx.serial = nextSerial_++;
}

bool ImportState::AdoptImportStream(const IPtr<IPdfStream>& stream, const std::string& path,
                                    std::u16string_view wpath, const std::string& password) {
    auto source = std::make_unique<PdfSourceDoc>(stream, password, doc_.settings.useExactPassword);
    if (!source->usable) {
        const std::string encrypted = EncryptionReason(*source, "Import file", path);
        doc_.RaiseErrorSimple(0, kFlagsNotPdf,
                              encrypted.empty() ? "Import file is not a valid PDF: " + path : encrypted);
        return false;
    }
    Install(stream, std::move(source));
    ctx.fileName = path;
    ctx.fileNameW.assign(wpath);
    return true;
}

bool ImportState::OpenImportPath(const std::string& shownPath, const std::string& utf8Path,
                                 std::u16string_view wpath, const std::string& password) {
    if (!PathExists(utf8Path)) {
        doc_.RaiseErrorSimple(0, kFlagsFileMissing, "Import file not found: " + shownPath);
        return false;
    }
    IPtr<IPdfStream> file;
    try {
        file = NewFileStream(utf8Path, 0);
    } catch (const StreamError&) {
        doc_.RaiseErrorSimple(0, kFlagsFileMissing, "Cannot open import file: " + shownPath);
        return false;
    }
    IPtr<IPdfStream> stream = SlurpIfSmall(file);
    if (stream.get() != file.get()) file = IPtr<IPdfStream>();
    // The adoption says why it failed.
    return AdoptImportStream(stream, shownPath, wpath, password);
}

bool ImportState::OpenImportFileWithPwd(const std::string& path, const std::string& password) {
    CloseImportInternal();
    return OpenImportPath(path, path, std::u16string_view(), password);
}

bool ImportState::OpenImportFileWithPwdW(std::u16string_view path, const std::string& password) {
    CloseImportInternal();
    // Messages and the recorded name keep the low byte of each unit.
    const std::string narrow = WideToNarrow(path);
    return OpenImportPath(narrow, utf8_from_u16(path), path, password);
}

bool ImportState::OpenImportBufferH(const uint8_t* data, uint64_t size) {
    CloseImportInternal();
    if (!data || size == 0) {
        doc_.RaiseErrorSimple(0, kFlagsNotPdf, "Import buffer is empty");
        return false;
    }
    IPtr<IPdfStream> stream = NewMemoryStreamFrom(data, CheckedCast<size_t>(size));
    // A buffer has no password: the empty user password is always tried.
    auto source = std::make_unique<PdfSourceDoc>(stream, std::string(), false);
    if (!source->usable) {
        const std::string encrypted = EncryptionReason(*source, "Import buffer", "the buffer");
        doc_.RaiseErrorSimple(0, kFlagsNotPdf,
                              encrypted.empty() ? "Import buffer is not a valid PDF" : encrypted);
        return false;
    }
    Install(stream, std::move(source));
    ctx.fileName.clear();
    ctx.fileNameW.clear();
    return true;
}

bool ImportState::ReOpenImportFileH() {
    if (ctx.fileName.empty()) return false;
    // Copies: the open closes first, and the names are replaced on success.
    if (!ctx.fileNameW.empty()) return OpenImportFileWithPwdW(std::u16string(ctx.fileNameW), std::string());
    return OpenImportFileWithPwd(std::string(ctx.fileName), std::string());
}

bool ImportState::BookmarkDependsLazily(const Bookmark& b) const {
    return b.importedDest && b.retainedImport == nullptr;
}

bool ImportState::HasLazyPending() const {
    for (const auto& page : doc_.content.pages)
        if (page && DependsLazily(*page)) return true;
    for (const Bookmark& b : doc_.Part<Navigation>().tables.outlines.items)
        if (BookmarkDependsLazily(b)) return true;
    return false;
}

void ImportState::ReleaseOpenSource() {
    ctx.importer.reset();
    ctx.source.reset();
    ctx.sink.reset();
    ctx.stream = IPtr<IPdfStream>();
    ctx.pageNumbers = PageNumberCache();
    ctx.namedDests = NamedDestCache();
    outlineMark = nullptr;
}

void ImportState::CloseImportInternal() {
    if (ctx.importer && ctx.source && HasLazyPending() && ctx.source->DetachToMemory(kRetainLimit)) {
        std::lock_guard<std::recursive_mutex> hold(ctxLock);
        auto kept = std::make_shared<RetainedImport>();
        const PdfSourceDoc* source = ctx.source.get();
        kept->ctx.source = std::move(ctx.source);
        kept->ctx.importer = std::move(ctx.importer);
        kept->ctx.sink = std::move(ctx.sink);
        // The source holds its own (now in-memory) stream; the file stream goes.
        ctx.stream = IPtr<IPdfStream>();
        kept->ctx.fileName = ctx.fileName;
        kept->ctx.fileNameW = ctx.fileNameW;
        kept->ctx.pageNumbers = std::move(ctx.pageNumbers);
        kept->ctx.namedDests = std::move(ctx.namedDests);
        kept->ctx.serial = ctx.serial;
        for (auto& page : doc_.content.pages)
            if (page && page->importSource == source && page->retainedImport == nullptr)
                page->retainedImport = kept.get();
        for (Bookmark& b : doc_.Part<Navigation>().tables.outlines.items)
            if (b.importedDest && b.importSource == source && b.retainedImport == nullptr)
                b.retainedImport = kept.get();
        retained.push_back(std::move(kept));
        outlineMark = nullptr;
        ctx.pageNumbers = PageNumberCache();
        ctx.namedDests = NamedDestCache();
        return;
    }
    // Finish every lazy page (those of retained imports too) and every
    // waiting bookmark, then let go.
    zorva::MaterializeAllPagesStored(doc_);
    ResolveAllBookmarkDests();
    ImportPendingAnnots(0);
    ReleaseOpenSource();
}

void ImportState::ReopenImporterForCurrentDoc() {
    ctx.importer.reset();
    ctx.sink.reset();
    ctx.sink = std::make_unique<TDocImportSink>(doc_);
    ctx.importer = std::make_unique<TPdfObjectImporter>(ctx.source.get(), ctx.sink.get());
}

void ImportState::AbandonLazyImports() {
    for (auto& page : doc_.content.pages) {
        if (!page) continue;
        page->lazyFlags.fetch_and(static_cast<uint8_t>(~(kPageNotMaterialized | kPageAnnotsPending)));
        page->retainedImport = nullptr;
    }
    ImportedObjects& queue = doc_.Part<ImportedObjects>();
    queue.pendingAnnotPages.clear();
    queue.pendingAnnotCursor = 0;
    for (Bookmark& b : doc_.Part<Navigation>().tables.outlines.items) {
        b.importedDest = IPtr<IPdfObj>();
        b.retainedImport = nullptr;
    }
    while (!retained.empty()) retained.pop_back();
}

void ImportState::WithImportCtx(RetainedImport* kept, const std::function<void()>& task) {
    if (!kept) {
        task();
        return;
    }
    std::lock_guard<std::recursive_mutex> hold(ctxLock);
    struct Restore {
        ImportContext& mine;
        ImportContext& theirs;
        ~Restore() { mine.Swap(theirs); }
    };
    ctx.Swap(kept->ctx);
    Restore restore{ctx, kept->ctx};
    task();
}

IPtr<IPdfDict> ImportState::ImportFilePage(int32_t index) {
    return ctx.source ? ctx.source->GetPage(index) : IPtr<IPdfDict>();
}

IPtr<IPdfObj> ImportState::ImportFileDeref(const IPtr<IPdfObj>& obj) {
    return ctx.source ? ctx.source->Deref(obj) : IPtr<IPdfObj>();
}

IPtr<IPdfDict> ImportState::ImportFileTrailer() {
    return ctx.source ? ctx.source->Trailer() : IPtr<IPdfDict>();
}

}  // namespace zorva
