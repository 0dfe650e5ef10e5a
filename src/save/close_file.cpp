#include "save/close_file.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/signing_state.h"
#include "foundation/byte_stream.h"
#include "foundation/content_writer.h"
#include "foundation/unicode_text.h"
#include "save/prepare_save.h"
#include "save/replace_file.h"
#include "serializer/doc_serializer.h"
#include "text/decorations.h"
#include "text/doc_fonts.h"
#include "text/font_table.h"

namespace zorva {

namespace {

// The save's preparation, then the writer.
void PrepareAndSerialize(TRuzuvAduDoc& doc, const IPtr<IPdfStream>& out, bool packObjects) {
    PrepareSave(doc);
    SerializeTo(doc, out, packObjects);
}

// Collects the file in blocks as the writer emits it, front to back, and
// hands it over in one vector: growing one vector instead would hold the
// old and the new copy at each doubling, and a memory stream read out at the
// end would hold the file twice. The blocks are mapped from the system and
// given back one by one as they are copied out, so that the file is held
// once, not once in the blocks and once in the vector; small blocks keep
// the overlap while copying small.
class BlockOutput final : public IPdfStream {
public:
    ~BlockOutput() override {
        for (uint8_t* block : blocks_) Unmap(block);
    }
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* src, size_t n) override {
        const auto* p = static_cast<const uint8_t*>(src);
        for (size_t left = n; left > 0;) {
            if (blocks_.empty() || lastUsed_ == kBlock) {
                void* block =
                    mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (block == MAP_FAILED) throw std::bad_alloc();
                blocks_.push_back(static_cast<uint8_t*>(block));
                lastUsed_ = 0;
            }
            const size_t step = std::min(left, kBlock - lastUsed_);
            std::memcpy(blocks_.back() + lastUsed_, p, step);
            lastUsed_ += step;
            p += step;
            left -= step;
        }
        size_ += n;
        return n;
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override {
        const int64_t target = origin == SeekOrigin::Begin ? offset : Tell() + offset;
        if (target != Tell()) throw StreamError("the output is written front to back");
        return target;
    }
    int64_t Tell() override { return static_cast<int64_t>(size_); }
    int64_t Size() override { return Tell(); }

    // The bytes in one vector; each block is given back once it is copied.
    std::vector<uint8_t> Take() {
        std::vector<uint8_t> bytes;
        bytes.reserve(size_);
        for (size_t i = 0; i < blocks_.size(); ++i) {
            const size_t used = i + 1 == blocks_.size() ? lastUsed_ : kBlock;
            bytes.insert(bytes.end(), blocks_[i], blocks_[i] + used);
            Unmap(blocks_[i]);
            blocks_[i] = nullptr;
        }
        blocks_.clear();
        size_ = 0;
        lastUsed_ = 0;
        return bytes;
    }

private:
    static constexpr size_t kBlock = size_t{1} << 16;
    static void Unmap(uint8_t* block) {
        if (block) munmap(block, kBlock);
    }
    std::vector<uint8_t*> blocks_;
    size_t lastUsed_ = 0;
    size_t size_ = 0;
};

// The whole file in a new vector.
std::vector<uint8_t> SerializeToBytes(TRuzuvAduDoc& doc, bool packObjects = false) {
    IPtr<BlockOutput> out(new BlockOutput);
    PrepareAndSerialize(doc, IPtr<IPdfStream>(out), packObjects);
    return out->Take();
}

std::string OutputPath(const DocContent& c) {
    return c.outputPathW.empty() ? c.outputPath : utf8_from_u16(c.outputPathW);
}

// The host's operation behind this thread's saves; null outside any.
thread_local const char* gSaveOperation = nullptr;

// What a snapshot puts back: the pages as their writers had them, the font
// table with the glyphs marked used, and the decorations flag.
class DecorationsUndo {
public:
    explicit DecorationsUndo(TRuzuvAduDoc& doc) : doc_(doc) {
        const Decorations& decor = doc.Part<Decorations>();
        // Only header and footer lines ask for it: a watermark drawn by a
        // snapshot stays, and the save finds it drawn.
        wanted_ = !decor.tables.drawn && (decor.settings.header.set || decor.settings.footer.set);
        if (!wanted_) return;
        MaterializeAllPageContent(doc);
        const FontTables& fonts = doc.Part<DocFonts>().tables;
        fonts_ = fonts.fonts;
        usedGlyphs_ = fonts.usedGlyphs;
        usedGlyphTexts_ = fonts.usedGlyphTexts;
        programs_ = fonts.ttFonts.size();
        type1Programs_ = fonts.type1Fonts.size();
        cidFonts_ = fonts.cidFonts.size();
        pages_.reserve(doc.content.pages.size());
        for (const auto& page : doc.content.pages) {
            PageState state;
            state.hadContent = page->Content() != nullptr;
            if (state.hadContent) state.content = *page->Content();
            const auto lists = AliasLists(*page);
            for (size_t k = 0; k < lists.size(); ++k) state.aliases[k] = *lists[k];
            state.templateAliases = page->templateAliases;
            pages_.push_back(std::move(state));
        }
    }

    void Restore() {
        if (!wanted_) return;
        doc_.Part<Decorations>().tables.drawn = false;
        FontTables& fonts = doc_.Part<DocFonts>().tables;
        fonts.fonts = std::move(fonts_);
        fonts.usedGlyphs = std::move(usedGlyphs_);
        fonts.usedGlyphTexts = std::move(usedGlyphTexts_);
        // Programs the lines loaded are no longer named by any entry.
        if (fonts.ttFonts.size() > programs_) fonts.ttFonts.resize(programs_);
        if (fonts.type1Fonts.size() > type1Programs_) fonts.type1Fonts.resize(type1Programs_);
        if (fonts.cidFonts.size() > cidFonts_) fonts.cidFonts.resize(cidFonts_);
        const size_t count = std::min(pages_.size(), doc_.content.pages.size());
        for (size_t i = 0; i < count; ++i) {
            TRuzuvAduPage& page = *doc_.content.pages[i];
            PageState& state = pages_[i];
            // A page that had no writer keeps an empty one: the page list
            // offers no way to drop it, and an empty program draws nothing.
            if (state.hadContent)
                *page.EnsureOwnContent() = std::move(state.content);
            else
                page.DropContent();
            const auto lists = AliasLists(page);
            for (size_t k = 0; k < lists.size(); ++k) *lists[k] = std::move(state.aliases[k]);
            page.templateAliases = std::move(state.templateAliases);
        }
    }

private:
    using AliasList = CompactVector<std::string>;
    struct PageState {
        bool hadContent = false;
        RuzuvAduContent content;
        std::array<AliasList, 8> aliases;
        std::vector<std::string> templateAliases;
    };
    // Every resource the decorations may name goes into one of these (or
    // the page's templates).
    static std::array<AliasList*, 8> AliasLists(TRuzuvAduPage& page) {
        return {&page.fontAliases,       &page.imageAliases,   &page.psAliases,      &page.ocgAliases,
                &page.colorSpaceAliases, &page.shadingAliases, &page.patternAliases, &page.extGStateAliases};
    }

    TRuzuvAduDoc& doc_;
    bool wanted_ = false;
    std::vector<FontEntry> fonts_;
    std::vector<std::map<uint16_t, uint32_t>> usedGlyphs_;
    std::vector<std::map<uint16_t, std::u16string>> usedGlyphTexts_;
    size_t programs_ = 0;
    size_t type1Programs_ = 0;
    size_t cidFonts_ = 0;
    std::vector<PageState> pages_;
};

}  // namespace

bool OpenOutputFileReal(TRuzuvAduDoc& doc, const std::string& path) {
    if (!doc.content.open) return doc.ResetNewDocument(path);
    doc.content.outputPath = path;
    doc.content.outputPathW.clear();
    return true;
}

bool CloseFile(TRuzuvAduDoc& doc) {
    if (!doc.content.open) return false;
    const std::string op = SaveOperation::Current();
    // Object streams are wanted under the default settings. Either way the
    // writer streams the file out as it goes: memory holds the document, not
    // a copy of the file.
    const bool packObjects = doc.output.useObjectStreams && doc.content.conformanceTarget == -1 &&
                             doc.output.compressionLevel != 0 &&
                             static_cast<uint32_t>(doc.output.pdfVersion) >= 5;
    bool ok = false;
    try {
        if (!doc.content.outputPath.empty()) {
            const std::string shown = OutputPath(doc.content);
            ReplacementTarget(shown);  // refused before the document is prepared
            FileReplacement file(shown);
            PrepareAndSerialize(doc, file.Stream(), packObjects);
            file.Commit();
        } else {
            // The earlier buffer stays until the new file is whole.
            doc.content.memoryOutput = SerializeToBytes(doc, packObjects);
        }
        ok = true;
    } catch (const ReplaceRefused& r) {
        Refuse(doc, kErrCannotOpenFile, kErrClassFile, op.c_str(), r.what());
    } catch (const ProgressCanceled&) {
        doc.RaiseErrorSimple(1, 0, op + ": write canceled by progress callback");
    } catch (const StreamError& e) {
        // The file's failures carry the system's reason.
        doc.RaiseErrorSimple(1, 0, op + ": " + e.WithReason());
    } catch (const std::exception& e) {
        doc.RaiseErrorSimple(1, 0, op + ": " + e.what());
    } catch (...) {
        doc.RaiseErrorSimple(1, 0, op + ": unknown error");
    }
    // A failed save leaves the document open with its pages, for a retry.
    doc.content.open = !ok;
    doc.content.currentPage = -1;
    return ok;
}

std::string DocOutputPath(const TRuzuvAduDoc& doc) { return OutputPath(doc.content); }

const uint8_t* GetBuffer(TRuzuvAduDoc& doc, uint32_t* size) {
    if (size) *size = 0;
    // A prepared signature hands out what the host is to sign, and the
    // document stays as it is until the signature comes back.
    const DeferredSignState& deferred = doc.Part<SigningState>().deferred;
    if (deferred.armed) {
        if (deferred.signedData.empty()) return nullptr;
        if (size) *size = static_cast<uint32_t>(deferred.signedData.size());
        return reinterpret_cast<const uint8_t*>(deferred.signedData.data());
    }
    if (!doc.content.outputPath.empty()) return nullptr;
    // A save has closed the document into the buffer already (the usual
    // pdfCloseFile then pdfGetBuffer): those bytes are the file, and a second
    // write would only hold it twice.
    const bool written = !doc.content.open && !doc.content.memoryOutput.empty();
    if (!written) {
        try {
            // The old bytes go first, so that the file is never held twice.
            std::vector<uint8_t>().swap(doc.content.memoryOutput);
            doc.content.memoryOutput = SerializeToBytes(doc);
        } catch (const ProgressCanceled&) {
            doc.content.memoryOutput.clear();
            doc.RaiseErrorSimple(1, 0, "GetBuffer: write canceled by progress callback");
            return nullptr;
        } catch (const std::exception& e) {
            doc.content.memoryOutput.clear();
            doc.RaiseErrorSimple(1, 0, std::string("GetBuffer: ") + e.what());
            return nullptr;
        }
    }
    doc.content.open = false;
    doc.content.currentPage = -1;
    if (size) *size = static_cast<uint32_t>(doc.content.memoryOutput.size());
    return doc.content.memoryOutput.empty() ? nullptr : doc.content.memoryOutput.data();
}

bool SnapshotToBuffer(TRuzuvAduDoc& doc, std::vector<uint8_t>& out, std::string* why) {
    out.clear();
    if (why) why->clear();
    // Writing a pop-up uses up its record's flag; a snapshot is not the save,
    // so the file written later must still get every pop-up.
    struct PopupFlags {
        std::vector<Annot>& table;
        std::vector<uint8_t> saved;
        explicit PopupFlags(std::vector<Annot>& t) : table(t) {
            saved.reserve(t.size());
            for (const Annot& a : t) saved.push_back(a.wantsPopup ? 1 : 0);
        }
        ~PopupFlags() {
            for (size_t i = 0; i < saved.size() && i < table.size(); ++i) table[i].wantsPopup = saved[i] != 0;
        }
    } keep(doc.Part<Annotations>().table);
    bool written = false;
    try {
        DecorationsUndo undo(doc);
        try {
            out = SerializeToBytes(doc);
            written = true;
        } catch (const ProgressCanceled&) {
            if (why) *why = "write canceled by progress callback";
        } catch (const std::exception& e) {
            if (why) *why = e.what();
        }
        // Also after a failed write: the document goes on as if no snapshot
        // had been taken.
        undo.Restore();
    } catch (const std::exception& e) {
        if (why) *why = e.what();
        return false;
    }
    return written && !out.empty();
}

SaveOperation::SaveOperation(const char* name) : previous_(gSaveOperation) { gSaveOperation = name; }

SaveOperation::~SaveOperation() { gSaveOperation = previous_; }

const char* SaveOperation::Current() { return gSaveOperation ? gSaveOperation : "CloseFile"; }

}  // namespace zorva
