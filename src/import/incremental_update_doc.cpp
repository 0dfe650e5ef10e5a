#include "import/incremental_update_doc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>

#include "document/doc.h"
#include "foundation/byte_stream.h"
#include "foundation/unicode_text.h"
#include "import/import_state.h"

namespace zorva {

namespace {

constexpr int32_t kIncrUpdErrorCode = 1;

bool Report(TRuzuvAduDoc& doc, const std::string& reason) {
    doc.RaiseErrorSimple(kIncrUpdErrorCode, 0, "IncrUpd: " + reason);
    return false;
}

// The import file as the file system names it: the UTF-16 name when it was
// opened by one (its 8-bit form may name nothing), else the 8-bit name.
std::string ImportFsPath(const ImportState& state) {
    if (!state.ctx.fileNameW.empty()) return utf8_from_u16(state.ctx.fileNameW);
    return state.ctx.fileName;
}

// The whole file, or false when it cannot be opened for reading.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    try {
        IPtr<IPdfStream> file = NewFileStream(path, 0);
        bytes = StreamContents(file);
        return true;
    } catch (const StreamError&) {
        return false;
    }
}

// Writes bytes into a new file beside path and renames it over path only
// once every byte is stored, so that a failed write leaves the old file as
// it was. A link is followed, so that it stays a link. Throws StreamError.
void ReplaceFile(const std::string& path, const std::string& bytes) {
    namespace fs = std::filesystem;
    fs::path target = fs::u8path(path);
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path real = fs::canonical(target, ec);
        if (ec) throw StreamError("cannot follow the link " + path, ec.value());
        target = real;
    }
    struct stat st {};
    // A replaced file keeps its permissions.
    const int perms = stat(target.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    static std::atomic<unsigned> counter{0};
    std::string temp;
    IPtr<IPdfStream> out;
    for (int attempt = 0; !out; ++attempt) {
        temp = (target.parent_path() / (".zorva-update-" + std::to_string(getpid()) + "-" +
                                        std::to_string(counter.fetch_add(1)) + ".tmp"))
                   .string();
        try {
            out = NewExclusiveFileStream(temp, path, perms);
        } catch (const StreamError& e) {
            if (e.Error() != EEXIST || attempt >= 100) throw;
        }
    }
    try {
        if (out->Write(bytes.data(), bytes.size()) != bytes.size()) {
            out->Close();  // throws the stored reason
            throw StreamError("cannot write " + path);
        }
        out->Close();
        errno = 0;
        if (std::rename(temp.c_str(), target.c_str()) != 0)
            throw StreamError("cannot replace " + path, errno);
    } catch (...) {
        out = nullptr;
        unlink(temp.c_str());
        throw;
    }
}

}  // namespace

bool IncrUpdateCapable(TRuzuvAduDoc& doc) {
    ImportState& state = ImportStateOf(doc);
    if (state.ctx.fileName.empty()) return false;
    try {
        NewFileStream(ImportFsPath(state), 0);
    } catch (const StreamError&) {
        return false;
    }
    const PdfSourceDoc* source = state.ctx.source.get();
    return !source || (!source->encrypted && !source->repaired);
}

bool IncrUpdateBegin(TRuzuvAduDoc& doc) {
    IncrementalUpdateState& holder = IncrementalUpdateOf(doc);
    holder.update.reset();
    ImportState& state = ImportStateOf(doc);
    if (state.ctx.fileName.empty()) return Report(doc, "document was not opened from a file");
    std::string bytes;
    if (!ReadWholeFile(ImportFsPath(state), bytes)) return Report(doc, "cannot read the base file");
    if (bytes.empty()) return Report(doc, "base file read empty");
    auto update = std::make_unique<PdfIncrementalUpdate>();
    if (!update->Begin(std::move(bytes))) return Report(doc, update->lastError);
    holder.update = std::move(update);
    return true;
}

uint32_t IncrUpdateAppendAnnot(TRuzuvAduDoc& doc, int32_t pageIndex, const IPtr<IPdfDict>& annot) {
    PdfIncrementalUpdate* update = IncrementalUpdateOf(doc).update.get();
    if (!update) return Report(doc, "no update begun"), 0;
    const uint32_t num = update->AppendPageAnnot(pageIndex, annot);
    if (num == 0) Report(doc, update->lastError);
    return num;
}

bool IncrUpdateSaveToFile(TRuzuvAduDoc& doc, std::u16string_view path) {
    IncrementalUpdateState& holder = IncrementalUpdateOf(doc);
    if (!holder.update) return Report(doc, "no update begun");
    const std::string bytes = holder.update->Build();
    if (bytes.empty()) return Report(doc, holder.update->lastError);
    const std::string target = utf8_from_u16(path);
    ImportState& state = ImportStateOf(doc);
    const std::string importPath = ImportFsPath(state);
    if (!importPath.empty()) {
        std::error_code ec;
        const bool same = std::filesystem::equivalent(std::filesystem::u8path(target),
                                                      std::filesystem::u8path(importPath), ec);
        // The import file is replaced: it must not stay open on the old one.
        if (same && !ec) state.CloseImportInternal();
    }
    try {
        ReplaceFile(target, bytes);
    } catch (const StreamError& e) {
        return Report(doc, "write failed: " + e.WithReason());
    }
    holder.update.reset();
    return true;
}

}  // namespace zorva
