/*
 * Runs an appended update from start to saved file. Begin reads the base from disk, notes its
 * path, size and digest and hands the bytes to the updater; annotations are then appended, and
 * saving builds the result, compares the base on disk with those notes and writes. Failures of
 * these three steps are raised on the document's error channel through Report.
 */
#include "import/incremental_update_doc.h"

#include <filesystem>
#include <string>
#include <utility>

#include "document/doc.h"
#include "foundation/byte_stream.h"
#include "foundation/sha.h"
#include "foundation/unicode_text.h"
#include "import/import_state.h"
#include "save/replace_file.h"

namespace zorva {

namespace {

constexpr int32_t kIncrUpdErrorCode = 1;

// Returns false so that a caller can report and fail in one statement.
bool Report(TRuzuvAduDoc& doc, const std::string& reason) {
    doc.RaiseErrorSimple(kIncrUpdErrorCode, 0, "IncrUpd: " + reason);
    return false;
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

}  // namespace

std::string ImportFsPath(const ImportState& state) {
    if (!state.ctx.fileNameW.empty()) return utf8_from_u16(state.ctx.fileNameW);
    return state.ctx.fileName;
}

bool IncrUpdateCapable(TRuzuvAduDoc& doc) {
    ImportState& state = ImportStateOf(doc);
    if (state.ctx.fileName.empty()) return false;
    try {
        // Opened only to see whether it can be read; the stream is dropped at once.
        NewFileStream(ImportFsPath(state), 0);
    } catch (const StreamError&) {
        return false;
    }
    const PdfSourceDoc* source = state.ctx.source.get();
    // A closed import file passes, because the update reads the file from disk and needs no open
    // source.
    return !source || (!source->encrypted && !source->repaired);
}

bool IncrUpdateBegin(TRuzuvAduDoc& doc) {
    IncrementalUpdateState& holder = IncrementalUpdateOf(doc);
    // Dropped before any check, so a failed begin leaves no update under way, not even the earlier
    // one.
    holder.update.reset();
    ImportState& state = ImportStateOf(doc);
    if (state.ctx.fileName.empty()) return Report(doc, "document was not opened from a file");
    std::string bytes;
    if (!ReadWholeFile(ImportFsPath(state), bytes)) return Report(doc, "cannot read the base file");
    if (bytes.empty()) return Report(doc, "base file read empty");
    holder.basePath = ImportFsPath(state);
    // Size and digest must be taken before the bytes are moved into the updater below.
    holder.baseSize = bytes.size();
    holder.baseDigest = SHA256Hash(bytes);
    auto update = std::make_unique<PdfIncrementalUpdate>();
    if (!update->Begin(std::move(bytes))) return Report(doc, update->lastError);
    holder.update = std::move(update);
    return true;
}

uint32_t IncrUpdateAppendAnnot(TRuzuvAduDoc& doc, int32_t pageIndex, const IPtr<IPdfDict>& annot) {
    PdfIncrementalUpdate* update = IncrementalUpdateOf(doc).update.get();
    // The comma discards Report's false and returns 0, the number that means failure.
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
    // The update extends the base as it was read; written over a base that
    // changed since, it would throw those changes away.
    std::string now;
    // Reads the path noted at the beginning, since the document may have opened another import
    // file in the meantime.
    if (!ReadWholeFile(holder.basePath, now))
        return Report(doc, "the base file cannot be read any more; nothing was written");
    // The size is compared first, so a file that grew or shrank is refused without hashing it.
    if (now.size() != holder.baseSize || SHA256Hash(now) != holder.baseDigest)
        return Report(doc, "the base file changed since the update began; nothing was written");
    const std::string target = utf8_from_u16(path);
    ImportState& state = ImportStateOf(doc);
    const std::string importPath = ImportFsPath(state);
    if (!importPath.empty()) {
        std::error_code ec;
        // Compares the files themselves, so two spellings of one path match. A target that does
        // not exist yet is not the same file, and the import file stays open.
        const bool same = std::filesystem::equivalent(std::filesystem::u8path(target),
                                                      std::filesystem::u8path(importPath), ec);
        // The import file is replaced: it must not stay open on the old one.
        if (same && !ec) state.CloseImportInternal();
    }
    try {
        // Beside the target first: a failed write leaves the old file as it was.
        ReplaceFileWith(target, bytes);
    } catch (const StreamError& e) {
        return Report(doc, "write failed: " + e.WithReason());
    }
    // Reached only after a successful write; every earlier return keeps the update, so saving can
    // be tried again, for example to another path. A further update has to begin anew from the
    // bytes then on disk.
    holder.update.reset();
    return true;
}

}  // namespace zorva
