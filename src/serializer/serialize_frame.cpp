#include "document/doc.h"
#include "document/doc_info.h"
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
    }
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
    WritePageContents();
    // Images, colour spaces, graphics states, shadings, patterns, templates.
    WriteColorSpaces();
    WriteExtGStates();
    WriteShadings();
    WritePatterns();
    WriteTemplates();

    // Annotations, then the interactive form.

    WriteInfo();
    // Outlines follow the Info dictionary.
    WriteOutlines();

    if (encryptNum_ != 0) WriteObj(encryptNum_, BuildEncryptDict(crypt));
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
    NumberColorSpaces();
    NumberGraphics();

    // Bookmarks, one number each.
    NumberBookmarks();

    // Metadata, output intents, the structure tree and its elements.
    NumberStructure();
    // Threads and beads, layers, attachments, document parts.
    NumberThreads();
    NumberOptionalContent();
    NumberEmbeddedFiles();
    NumberDParts();
    NumberConformance();

}

void DocSerializer::WriteObj(uint32_t num, const IPtr<IPdfObj>& obj) {
    if (packer_ && !(obj && obj->Kind() == PdfObjKind::Stream)) {
        packer_->Pack(num, obj);
        return;
    }
    RecordObjStart(num);
    WriteIndirectObj(out_, num, 0, obj);
}

void DocSerializer::RecordObjStart(uint32_t num) {
    const int64_t at = out_->Tell();
    xref_.RecordOffset(num, at);
    if (packer_) packer_->Place(num, static_cast<uint64_t>(at));
}

IPtr<IPdfStreamObj> DocSerializer::CompressedStream(const std::string& data) const {
    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    const int level = doc_.output.compressionLevel;
    // Empty data stays unfiltered: there is nothing a decoder could check.
    if (level > 0 && !data.empty()) {
        const std::string packed = FlateCompress(data, level);
        if (!packed.empty()) {
            stream->Put("Filter", PdfNameObj("FlateDecode"));
            stream->SetData(packed.data(), packed.size());
            return stream;
        }
    }
    stream->SetData(data.data(), data.size());
    return stream;
}

void DocSerializer::CheckProgress(int32_t result) const {
    if (result < 0) throw ProgressCanceled{};
}

}  // namespace zorva
