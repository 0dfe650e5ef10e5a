#include "document/doc.h"
#include "document/page.h"
#include "import/import_state.h"

namespace zorva {

void ImportContext::Swap(ImportContext& other) {
    std::swap(source, other.source);
    std::swap(importer, other.importer);
    std::swap(sink, other.sink);
    std::swap(stream, other.stream);
    std::swap(fileName, other.fileName);
    std::swap(fileNameW, other.fileNameW);
    std::swap(pageNumbers, other.pageNumbers);
    std::swap(namedDests, other.namedDests);
}

ImportState::ImportState(TRuzuvAduDoc& doc) : doc_(doc) { doc_.Part<ImportedObjects>().hooks = this; }

ImportState::~ImportState() {
    AbandonLazyImports();
    doc_.Part<ImportedObjects>().hooks = nullptr;
}

void ImportState::OnReset() {
    AbandonLazyImports();
    CloseImportInternal();
}

bool ImportState::AdoptImportStream(const IPtr<IPdfStream>& stream, const std::string& path,
                                    std::u16string_view wpath, const std::string& password) {
    auto source = std::make_unique<PdfSourceDoc>(stream, password, doc_.settings.useExactPassword);
    if (!source->usable) return false;
    ctx.stream = stream;
    ctx.source = std::move(source);
    ctx.sink = std::make_unique<TDocImportSink>(doc_);
    ctx.importer = std::make_unique<TPdfObjectImporter>(ctx.source.get(), ctx.sink.get());
    ctx.fileName = path;
    ctx.fileNameW.assign(wpath);
    return true;
}

bool ImportState::OpenImportBufferH(const uint8_t* data, uint64_t size) {
    CloseImportInternal();
    if (!data || size == 0) return false;
    IPtr<IPdfStream> stream = NewMemoryStreamFrom(data, static_cast<size_t>(size));
    if (!AdoptImportStream(stream, std::string(), std::u16string_view(), std::string())) return false;
    return true;
}

void ImportState::CloseImportInternal() {
    ctx.importer.reset();
    ctx.source.reset();
    ctx.sink.reset();
    ctx.stream = IPtr<IPdfStream>();
    ctx.pageNumbers = PageNumberCache();
    ctx.namedDests = NamedDestCache();
    outlineMark = nullptr;
}

void ImportState::AbandonLazyImports() {
    for (auto& page : doc_.content.pages) {
        page->lazyFlags.store(0);
        page->retainedImport = nullptr;
    }
    while (!retained.empty()) retained.pop_back();
}

IPtr<IPdfDict> ImportState::ImportFilePage(int32_t index) {
    return ctx.source ? ctx.source->GetPage(index) : IPtr<IPdfDict>();
}

IPtr<IPdfObj> ImportState::ImportFileDeref(const IPtr<IPdfObj>& obj) {
    return ctx.source ? ctx.source->Deref(obj) : IPtr<IPdfObj>();
}

IPtr<IPdfDict> ImportState::ImportFileTrailer() { return ctx.source ? ctx.source->Trailer() : IPtr<IPdfDict>(); }

}  // namespace zorva
