#include "save/close_file.h"

#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/byte_stream.h"
#include "foundation/content_writer.h"
#include "foundation/unicode_text.h"
#include "save/prepare_save.h"
#include "save/repack_objstm.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

constexpr uint16_t kCreateReadWrite = 0xFF00;

// The repacked file when it was wanted and could be made, else the classic bytes.
std::string RepackOrKeep(TRuzuvAduDoc& doc, std::string bytes, bool repack) {
    if (!repack) return bytes;
    std::string packed = RepackWithObjStm(doc, bytes);
    return packed.empty() ? bytes : packed;
}

// The save's preparation, then the writer.
void PrepareAndSerialize(TRuzuvAduDoc& doc, const IPtr<IPdfStream>& out) {
    PrepareSave(doc);
    SerializeTo(doc, out);
}

std::string SerializeToBytes(TRuzuvAduDoc& doc) {
    IPtr<IPdfStream> stream = NewMemoryStream();
    PrepareAndSerialize(doc, stream);
    std::string bytes(static_cast<size_t>(stream->Size()), '\0');
    if (!bytes.empty()) {
        stream->Seek(0, SeekOrigin::Begin);
        if (stream->Read(bytes.data(), bytes.size()) != bytes.size())
            throw StreamError("CloseFile: memory stream read short");
    }
    return bytes;
}

IPtr<IPdfStream> OpenOutput(const DocContent& c) {
    if (!c.outputPathW.empty()) return NewFileStreamW(c.outputPathW, kCreateReadWrite);
    return NewFileStream(c.outputPath, kCreateReadWrite);
}

// A failed save must not leave a file behind that looks like a finished one.
// Only a regular file is ours to remove: an output path may name a device.
void RemoveOutput(const DocContent& c) {
    std::error_code ec;
    const std::string path = c.outputPathW.empty() ? c.outputPath : utf8_from_u16(c.outputPathW);
    const std::filesystem::path target = std::filesystem::u8path(path);
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(target, ec)))
        std::filesystem::remove(target, ec);
}

// A short write is remembered by the stream, whose Close names the reason.
void WriteAll(const IPtr<IPdfStream>& stream, const std::string& bytes) {
    if (!bytes.empty()) stream->Write(bytes.data(), bytes.size());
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
    // Object streams are wanted under the default settings; the file is then
    // built whole in memory before the output file is created.
    const bool viaMemory = doc.output.useObjectStreams && doc.content.conformanceTarget == -1 &&
                           doc.output.compressionLevel != 0 &&
                           static_cast<uint32_t>(doc.output.pdfVersion) >= 5;
    bool ok = false;
    bool fileOpened = false;
    try {
        if (!doc.content.outputPath.empty()) {
            if (viaMemory) {
                const std::string bytes = RepackOrKeep(doc, SerializeToBytes(doc), true);
                IPtr<IPdfStream> file = OpenOutput(doc.content);
                fileOpened = true;
                WriteAll(file, bytes);
                file->Close();
            } else {
                IPtr<IPdfStream> file = OpenOutput(doc.content);
                fileOpened = true;
                PrepareAndSerialize(doc, file);
                file->Close();
            }
        } else {
            const std::string bytes = RepackOrKeep(doc, SerializeToBytes(doc), viaMemory);
            doc.content.memoryOutput.assign(bytes.begin(), bytes.end());
        }
        ok = true;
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
    if (!ok && fileOpened) RemoveOutput(doc.content);
    doc.content.open = false;
    doc.content.currentPage = -1;
    return ok;
}

const uint8_t* GetBuffer(TRuzuvAduDoc& doc, uint32_t* size) {
    if (size) *size = 0;
    if (!doc.content.outputPath.empty()) return nullptr;
    try {
        const std::string bytes = SerializeToBytes(doc);
        doc.content.memoryOutput.assign(bytes.begin(), bytes.end());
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
        const std::string bytes = SerializeToBytes(doc);
        out.assign(bytes.begin(), bytes.end());
    } catch (const ProgressCanceled&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    return !out.empty();
}

}  // namespace zorva
