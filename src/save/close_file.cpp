#include "save/close_file.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/page.h"
#include "foundation/byte_stream.h"
#include "foundation/content_writer.h"
#include "foundation/unicode_text.h"
#include "save/prepare_save.h"
#include "save/replace_file.h"
#include "serializer/doc_serializer.h"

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
// end would hold the file twice.
class BlockOutput final : public IPdfStream {
public:
    size_t Read(void*, size_t) override { return 0; }
    size_t Write(const void* src, size_t n) override {
        const auto* p = static_cast<const char*>(src);
        for (size_t left = n; left > 0;) {
            if (blocks_.empty() || blocks_.back().size() == kBlock) {
                blocks_.emplace_back();
                blocks_.back().reserve(kBlock);
            }
            const size_t step = std::min(left, kBlock - blocks_.back().size());
            blocks_.back().append(p, step);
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

    // The bytes in one vector; each block is released once it is copied.
    std::vector<uint8_t> Take() {
        std::vector<uint8_t> bytes;
        bytes.reserve(size_);
        for (std::string& block : blocks_) {
            bytes.insert(bytes.end(), block.begin(), block.end());
            std::string().swap(block);
        }
        blocks_.clear();
        size_ = 0;
        return bytes;
    }

private:
    static constexpr size_t kBlock = size_t{256} << 10;
    std::vector<std::string> blocks_;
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

}  // namespace

bool OpenOutputFileReal(TRuzuvAduDoc& doc, const std::string& path) {
    if (!doc.content.open) return doc.ResetNewDocument(path);
    doc.content.outputPath = path;
    doc.content.outputPathW.clear();
    return true;
}

bool CloseFile(TRuzuvAduDoc& doc) {
    if (!doc.content.open) return false;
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
        Refuse(doc, kErrCannotOpenFile, kErrClassFile, "CloseFile", r.what());
    } catch (const ProgressCanceled&) {
        doc.RaiseErrorSimple(1, 0, "CloseFile: write canceled by progress callback");
    } catch (const StreamError& e) {
        // The file's failures carry the system's reason.
        doc.RaiseErrorSimple(1, 0, "CloseFile: " + e.WithReason());
    } catch (const std::exception& e) {
        doc.RaiseErrorSimple(1, 0, std::string("CloseFile: ") + e.what());
    } catch (...) {
        doc.RaiseErrorSimple(1, 0, "CloseFile: unknown error");
    }
    // A failed save leaves the document open with its pages, for a retry.
    doc.content.open = !ok;
    doc.content.currentPage = -1;
    return ok;
}

const uint8_t* GetBuffer(TRuzuvAduDoc& doc, uint32_t* size) {
    if (size) *size = 0;
    if (!doc.content.outputPath.empty()) return nullptr;
    try {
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
    doc.content.open = false;
    doc.content.currentPage = -1;
    if (size) *size = static_cast<uint32_t>(doc.content.memoryOutput.size());
    return doc.content.memoryOutput.empty() ? nullptr : doc.content.memoryOutput.data();
}

bool SnapshotToBuffer(TRuzuvAduDoc& doc, std::vector<uint8_t>& out) {
    out.clear();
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
    try {
        out = SerializeToBytes(doc);
    } catch (const ProgressCanceled&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    return !out.empty();
}

}  // namespace zorva
