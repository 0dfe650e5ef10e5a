#include <chrono>

#include "document/doc.h"
#include "document/doc_info.h"
#include "document/imported_objects.h"
#include "document/navigation.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/flate.h"
#include "foundation/pdf_write.h"
#include "serializer/doc_serializer.h"
#include "serializer/write_encrypt.h"
#include "text/decorations.h"

namespace zorva {

namespace {

// Removes the thread's save-encryption hook however the save ends, so it
// never outlives the crypt state of the save that installed it.
struct SaveCryptGuard {
    ~SaveCryptGuard() { SetSaveCrypt(nullptr, nullptr); }
};

}  // namespace

void SerializeTo(TRuzuvAduDoc& doc, const IPtr<IPdfStream>& out, bool packObjects) {
    DocSerializer(doc, out, packObjects).Run();
}

void DocSerializer::Run() {
    // The keys come from the file identifier the save pipeline drew. The
    // guard, made after the state, removes the hook before the state goes.
    PdfCryptState crypt;
    SaveCryptGuard guard;
    if (InitSaveEncryption(doc_, crypt)) {
        SetSaveCrypt(SaveCryptCallback, &crypt);
        encryptNum_ = kEncryptNumPending;
        crypt_ = &crypt;
    }
    // Annotations still queued by a deferred import join the document before
    // anything is numbered (a no-op when the save's preparation drained them).
    if (AnnotDrainDue(doc_)) ImportPendingAnnotations(doc_, 0);
    pageCount_ = static_cast<int32_t>(doc_.content.pages.size());
    // The save pipeline has given the document its new file identifier,
    // drawn the page decorations, applied the conformance gate and completed
    // the packet; from here on the writer only reads what that left.
    NumberUpFront();
    // An encrypted file stays classic: its objects are sealed one by one.
    if (packObjects_ && encryptNum_ == 0 && !SaveCryptActive()) packer_ = std::make_unique<ObjStmWriter>();

    WriteHeader();
    WriteCatalog();
    WriteThreads();
    WriteOptionalContent();
    WriteEmbeddedFiles();
    // Document-level objects after the catalog: threads, optional content,
    // embedded files, the structure tree, metadata.
    WriteStructureTree();
    WriteDParts();
    WriteConformanceObjects();

    WritePageTree();
    // Fonts follow the page tree.
    WriteFonts();
    WriteTrueTypeFonts();
    WriteCIDFonts();

    WritePages();
    // Shrinking placed JPEGs starts after the progress callbacks (host code
    // that might still change the image table) and runs while the contents
    // are written.
    QueueImageShrinks();
    WritePageContents();
    // Images, colour spaces, graphics states, shadings, patterns, templates.
    WriteImages();
    WriteColorSpaces();
    WriteExtGStates();
    WriteShadings();
    WritePatterns();
    WriteTemplates();

    // Annotations, then the interactive form.
    WriteAnnotations();
    WriteAcroForm();

    // The signature value, then the imported objects the document still uses.
    WriteSignatureValue();
    WriteImportedObjects();
    WriteInfo();
    // Outlines follow the Info dictionary.
    WriteOutlines();

    if (encryptNum_ != 0) WriteObj(encryptNum_, BuildEncryptDict(crypt));
    FlushPending(0);
    WriteTrailer();
}

void DocSerializer::NumberUpFront() {
    catalogNum_ = xref_.AllocObj();
    pagesNum_ = xref_.AllocObj();
    const DocInfoTables& info = doc_.Part<DocInformation>().tables;
    if (!info.info.empty() || !info.customInfo.empty()) infoNum_ = xref_.AllocObj();
    // The outline root, when there are bookmarks.
    if (!doc_.Part<Navigation>().tables.outlines.items.empty()) outlineRootNum_ = xref_.AllocObj();
    // The encryption dictionary stays plain: it holds what opens the rest.
    if (encryptNum_ == kEncryptNumPending) {
        encryptNum_ = xref_.AllocObj();
        SaveCryptSkipObj(encryptNum_);
    }

    pageNums_.reserve(pageCount_);
    for (int32_t i = 0; i < pageCount_; ++i) pageNums_.push_back(xref_.AllocObj());
    // Fonts in font-table order, with their companion objects.
    NumberFonts();
    NumberTrueTypeFonts();
    NumberCIDFonts();

    contentNums_.reserve(pageCount_);
    for (const auto& page : doc_.content.pages)
        contentNums_.push_back(page->Content() ? xref_.AllocObj() : 0);
    // Images, then colour spaces, graphics states, shadings, patterns, templates.
    NumberImages();
    NumberColorSpaces();
    NumberGraphics();

    // Bookmarks, one number each.
    NumberBookmarks();
    // Annotations page by page, then the form font and the form dictionary.
    NumberAnnotations();
    NumberAcroForm();
    // The signature value of a signing save, before the pool whose adopted
    // field refers to it.
    NumberSignatureValue();
    // The imported-object pool, after the templates and annotations whose
    // numbers it may give.
    NumberImportedObjects();

    // Metadata, output intents, the structure tree and its elements.
    NumberStructure();
    // Threads and beads, layers, attachments, document parts.
    NumberThreads();
    NumberOptionalContent();
    NumberEmbeddedFiles();
    NumberDParts();
    NumberConformance();
    // Button faces and layers of form fields, now that images and layers
    // have their numbers.
    CollectFieldEntries();
}

void DocSerializer::WriteObj(uint32_t num, const IPtr<IPdfObj>& obj) {
    const bool isStream = obj && obj->Kind() == PdfObjKind::Stream;
    if (packer_ && !isStream) {
        packer_->Pack(num, obj);
        return;
    }
    PendingWrite w;
    w.num = num;
    if (isStream) {
        if (const auto found = compressing_.find(obj.get()); found != compressing_.end()) {
            w.stream = obj;
            w.result = std::move(found->second.result);
            compressing_.erase(found);
        }
    }
    if (!w.result.valid()) {
        // Large data is not copied to wait in line: the line is written first.
        constexpr size_t kLargeData = size_t{1} << 20;
        if (isStream && dynamic_cast<const IPdfStreamObj*>(obj.get())->DataSize() > kLargeData)
            FlushPending(0);
        if (pending_.empty()) {
            RecordObjStart(num);
            WriteIndirectObj(out_, num, 0, obj);
            return;
        }
        // Written out now, while the object is as the caller left it.
        WriteIndirectObj(NewAppendStream(w.text), num, 0, obj);
    }
    pending_.push_back(std::move(w));
    FlushPending(pendingLimit_);
}

void DocSerializer::FlushPending(size_t keep) {
    while (!pending_.empty()) {
        PendingWrite& w = pending_.front();
        if (pending_.size() <= keep && w.result.valid() &&
            w.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        const int64_t at = out_->Tell();
        xref_.RecordOffset(w.num, at);
        if (packer_) packer_->Place(w.num, static_cast<uint64_t>(at));
        if (w.result.valid()) {
            // Rather than wait, this thread deflates what the workers have
            // not taken yet.
            while (w.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
                   pool_->RunOne()) {
            }
            FlatePool::Result r = w.result.get();
            auto* stream = dynamic_cast<IPdfStreamObj*>(w.stream.get());
            if (r.packed.empty()) {
                // Deflating failed: the data goes in plain.
                stream->Drop("Filter");
                stream->AdoptData(std::move(r.input));
            } else {
                stream->AdoptData(std::move(r.packed));
            }
            WriteIndirectObj(out_, w.num, 0, w.stream);
        } else {
            PdfWriteBytes(out_, w.text);
        }
        pending_.pop_front();
    }
}

void DocSerializer::RecordObjStart(uint32_t num) {
    FlushPending(0);
    const int64_t at = out_->Tell();
    xref_.RecordOffset(num, at);
    if (packer_) packer_->Place(num, static_cast<uint64_t>(at));
}

IPtr<IPdfStreamObj> DocSerializer::CompressedStream(const std::string& data) const {
    constexpr size_t kCopyLimit = size_t{16} << 20;
    const int level = doc_.output.compressionLevel;
    if (data.size() <= kCopyLimit || level <= 0) return CompressedStream(std::string(data));
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    std::string packed = FlateCompress(data, level);
    if (packed.empty()) {
        stream->SetData(data.data(), data.size());
    } else {
        stream->Put("Filter", PdfNameObj("FlateDecode"));
        stream->AdoptData(std::move(packed));
    }
    return stream;
}

IPtr<IPdfStreamObj> DocSerializer::CompressedStream(std::string&& data) const {
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    const int level = doc_.output.compressionLevel;
    // Empty data stays unfiltered: there is nothing a decoder could check.
    if (level > 0 && !data.empty()) {
        stream->Put("Filter", PdfNameObj("FlateDecode"));
        StartCompression(stream, std::move(data), level);
        return stream;
    }
    stream->SetData(data.data(), data.size());
    return stream;
}

void DocSerializer::StartCompression(const IPtr<IPdfStreamObj>& stream, std::string data, int level) const {
    if (!pool_) {
        const unsigned threads = SaveThreadCount();
        pool_ = std::make_unique<FlatePool>(threads);
        // Enough work queued to keep every thread busy, and no more held in memory.
        pendingLimit_ = 2 * size_t{threads} + 2;
    }
    IPtr<IPdfObj> key(stream);
    const IPdfObj* at = key.get();
    compressing_[at] = {key, pool_->Compress(std::move(data), level)};
}

void DocSerializer::CheckProgress(int32_t result) const {
    if (result < 0) throw ProgressCanceled{};
}

}  // namespace zorva
