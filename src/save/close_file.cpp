#include "save/close_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/page.h"
#include "foundation/byte_stream.h"
#include "foundation/content_writer.h"
#include "foundation/unicode_text.h"
#include "save/prepare_save.h"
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

// A save that stops before writing, with the reason for the host.
struct SaveRefused {
    std::string reason;
};

std::string OutputPath(const DocContent& c) {
    return c.outputPathW.empty() ? c.outputPath : utf8_from_u16(c.outputPathW);
}

// The file a save replaces. A link is followed and the file it names is
// replaced, so that the link stays a link: writing through it is what a host
// saving to a link expects, and replacing the link itself would break it.
// Anything but a regular file (a directory, FIFO, device or socket) is
// refused before a byte is written: renaming over it would remove it.
std::string ResolveTarget(const std::string& path) {
    namespace fs = std::filesystem;
    const fs::path given = fs::u8path(path);
    std::error_code ec;
    const fs::file_status link = fs::symlink_status(given, ec);
    if (!fs::exists(link)) return path;
    fs::path target = given;
    if (fs::is_symlink(link)) {
        target = fs::canonical(given, ec);
        if (ec) throw SaveRefused{path + " is a link that cannot be followed: " + ec.message() + "!"};
    }
    if (!fs::is_regular_file(fs::status(target, ec)))
        throw SaveRefused{path + " is not a regular file!"};
    return target.string();
}

// The bytes go into a new file beside the target and replace it only once
// every one of them is stored; until then the target is untouched.
class TemporaryOutput {
public:
    explicit TemporaryOutput(const std::string& shownPath) {
        const std::string target = ResolveTarget(shownPath);
        const std::filesystem::path t = std::filesystem::u8path(target);
        target_ = target;
        struct stat st{};
        // A replaced file keeps its permissions.
        const int perms = stat(target.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
        static std::atomic<unsigned> counter{0};
        for (int attempt = 0;; ++attempt) {
            const std::string name = ".zorva-save-" + std::to_string(getpid()) + "-" +
                                     std::to_string(counter.fetch_add(1)) + ".tmp";
            temp_ = (t.parent_path() / name).string();
            try {
                stream_ = NewExclusiveFileStream(temp_, shownPath, perms);
                return;
            } catch (const StreamError& e) {
                if (e.Error() != EEXIST || attempt >= 100) {
                    temp_.clear();
                    throw;
                }
            }
        }
    }
    ~TemporaryOutput() {
        // A save that did not finish leaves nothing behind.
        stream_ = nullptr;
        if (!temp_.empty()) unlink(temp_.c_str());
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    const IPtr<IPdfStream>& Stream() const { return stream_; }

    // Stores the bytes (Close syncs them) and puts the file in the target's place.
    void Commit(const std::string& shownPath) {
        stream_->Close();
        errno = 0;
        if (std::rename(temp_.c_str(), target_.c_str()) != 0)
            throw StreamError("cannot replace " + shownPath, errno);
        temp_.clear();
        // The new name is durable only once the folder is synced; the file
        // is already in place, so a folder that cannot be synced is no
        // failure of the save.
        const std::string folder = std::filesystem::u8path(target_).parent_path().string();
        const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }

private:
    std::string target_;
    std::string temp_;
    IPtr<IPdfStream> stream_;
};

// Passes writes on and stops the save at the first one the file could not
// store, with the file's reason, instead of writing on into a full disk.
class CheckedOutput final : public IPdfStream {
public:
    explicit CheckedOutput(IPtr<IPdfStream> inner) : inner_(std::move(inner)) {}
    size_t Read(void* dst, size_t n) override { return inner_->Read(dst, n); }
    size_t Write(const void* src, size_t n) override {
        const size_t written = inner_->Write(src, n);
        if (written != n) {
            inner_->Close();  // throws the stored reason
            throw StreamError("short write");
        }
        return written;
    }
    int64_t Seek(int64_t offset, SeekOrigin origin) override { return inner_->Seek(offset, origin); }
    int64_t Tell() override { return inner_->Tell(); }
    int64_t Size() override { return inner_->Size(); }
    void Close() override { inner_->Close(); }

private:
    IPtr<IPdfStream> inner_;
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
            ResolveTarget(shown);  // refused before the document is prepared
            TemporaryOutput file(shown);
            PrepareAndSerialize(doc, IPtr<IPdfStream>(new CheckedOutput(file.Stream())), packObjects);
            file.Commit(shown);
        } else {
            // The earlier buffer stays until the new file is whole.
            doc.content.memoryOutput = SerializeToBytes(doc, packObjects);
        }
        ok = true;
    } catch (const SaveRefused& r) {
        Refuse(doc, kErrCannotOpenFile, kErrClassFile, "CloseFile", r.reason);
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
