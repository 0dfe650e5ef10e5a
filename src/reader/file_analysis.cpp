#include "reader/file_analysis.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "document/doc.h"
#include "document/import_file_access.h"
#include "document/imported_objects.h"
#include "document/object_texts.h"
#include "foundation/checked_int.h"
#include "foundation/number_text.h"
#include "foundation/utf8_files.h"
#include "reader/crypt_refusal_text.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

constexpr uint16_t kReadOnly = 0;

// Where a file header may start: readers accept leading bytes before it.
constexpr size_t kHeaderWindow = 1024;

bool HasPdfHeader(const IPtr<IPdfStream>& stream) {
    std::string head(kHeaderWindow, '\0');
    stream->Seek(0, SeekOrigin::Begin);
    head.resize(stream->Read(head.data(), head.size()));
    stream->Seek(0, SeekOrigin::Begin);
    return head.find("%PDF-") != std::string::npos;
}

// Opens the file for reading; null with the reason when it cannot be.
IPtr<IPdfStream> OpenForAnalysis(const std::string& path, std::string& reason) {
    FileReadStatus status = FileReadStatus::kOk;
    errno = 0;
    std::FILE* file = OpenRegularFileForRead(path, status);
    const int error = errno;
    if (!file) {
        if (status == FileReadStatus::kNotRegular) {
            reason = FileReadReason(status, path);
        } else {
            reason = "cannot open " + path;
            if (error != 0) reason += std::string(": ") + std::strerror(error);
        }
        return {};
    }
    std::fclose(file);
    try {
        return NewFileStream(path, kReadOnly);
    } catch (const StreamError& e) {
        reason = e.WithReason();
        return {};
    }
}

}  // namespace

FileAnalysisTable::FileAnalysisTable(TRuzuvAduDoc&) {}

int32_t FileAnalysisTable::AnalyseFileH(const std::string& path, const std::string& password,
                                        std::string& reason, std::vector<std::string>* repairs) {
    reason.clear();
    if (repairs) repairs->clear();
    if (path.empty()) {
        reason = "The file name is empty";
        return 0;
    }
    IPtr<IPdfStream> stream = OpenForAnalysis(path, reason);
    if (!stream) return 0;
    if (stream->Size() < 1) {
        reason = path + " is empty";
        return 0;
    }
    FileAnalysis record;
    record.fileSize = stream->Size();
    {
        const bool header = HasPdfHeader(stream);
        PdfSourceDoc reader(stream, password, false);
        if (!reader.usable) {
            if (reader.encrypted)
                reason = CryptRefusalReason(reader.cryptRefusal, path);
            else if (!header)
                reason = path + " is not a PDF file";
            else
                reason = path + " is damaged beyond repair";
            return 0;
        }
        if (repairs) {
            if (reader.repaired)
                repairs->push_back(path +
                                   ": the cross-reference data is damaged; the objects were found by "
                                   "scanning the file");
            for (const std::string& w : reader.XRef()->warnings) repairs->push_back(path + ": " + w);
        }
        record.pageCount = reader.PageCount();
        record.xrefEntries = CheckedCast<int32_t>(reader.XRef()->entries.size());
        // A /Size past the signed 32-bit range reads as the largest count the
        // field can hold, as other readers take it, instead of wrapping.
        record.highestObjNum = static_cast<int32_t>(
            std::min<int64_t>(reader.XRef()->XRefSize(), std::numeric_limits<int32_t>::max()) - 1);
        record.headerVersion = reader.HeaderVersion();
        record.encrypted = reader.encrypted;
        IPtr<IPdfDict> catalog = reader.Catalog();
        record.hasForm = catalog && catalog->HasKey("AcroForm");
    }
    const int32_t handle = analyses_.counter++;
    analyses_.records[handle] = record;
    return handle;
}

std::string FileAnalysisTable::GetAnalysisItem(int32_t handle, int32_t item) const {
    const auto it = analyses_.records.find(handle);
    if (it == analyses_.records.end()) return {};
    const FileAnalysis& r = it->second;
    switch (item) {
        case 0:
            return IntToStr(r.fileSize);
        case 1:
            return IntToStr(r.pageCount);
        case 2:
            return IntToStr(r.xrefEntries);
        case 3:
            return IntToStr(r.headerVersion);
        case 4:
            return r.encrypted ? "1" : "0";
        case 5:
            return IntToStr(r.highestObjNum);
        case 6:
            return r.hasForm ? "1" : "0";
        default:
            return {};
    }
}

bool FileAnalysisTable::DeleteAnalysisH(int32_t handle) { return analyses_.records.erase(handle) > 0; }

// A text the host stored for the number comes first, then the object of the
// open import file: a stream's decoded data when the decode mode asks for it,
// else the object written in PDF syntax, a stream with its raw data.
bool GetObjectAsString(TRuzuvAduDoc& doc, int32_t objNum, std::string& out) {
    out.clear();
    if (const std::string* text = doc.Part<ObjectTexts>().Find(objNum)) {
        out = *text;
        return true;
    }
    PdfSourceDoc* source = OpenImportSource(doc);
    if (!source || objNum < 0) return false;
    const IPtr<IPdfObj> obj = source->Resolve(static_cast<uint32_t>(objNum));
    if (!obj) return false;
    if (doc.misc.decodeMode != 0 && obj->Kind() == PdfObjKind::Stream) {
        out = source->DecodeContentStream(obj);
        return true;
    }
    obj->WritePdf(NewAppendStream(out));
    return true;
}

// A linearized file puts its parameter dictionary first, so the objects
// numbered 1 to 16 are the only ones looked at.
bool IsLinearizedH(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = OpenImportSource(doc);
    if (!source) return false;
    constexpr uint32_t kLastLooked = 16;
    for (uint32_t n = 1; n <= kLastLooked; ++n) {
        const IPtr<IPdfObj> obj = source->Resolve(n);
        if (obj && obj->Kind() == PdfObjKind::Dict && DynamicIPtrCast<IPdfDict>(obj)->HasKey("Linearized"))
            return true;
    }
    return false;
}

uint32_t GetDocFileSize(const TRuzuvAduDoc& doc) {
    if (doc.content.outputPath.empty()) return 0;
    try {
        IPtr<IPdfStream> file = NewFileStream(doc.content.outputPath, kReadOnly);
        const int64_t size = file->Seek(0, SeekOrigin::End);
        // A size the result cannot hold is a failure, not a wrapped number.
        return size > 0 ? TryCast<uint32_t>(size).value_or(0) : 0;
    } catch (const StreamError&) {
        return 0;
    }
}

uint32_t GetDocumentID(const TRuzuvAduDoc& doc, int32_t part) {
    std::string id;
    // Without an import file the identifier array is the document's own,
    // which holds its identifier twice.
    if (!ImportFileIdentifier(doc, part, id)) {
        if (part != 0 && part != 1) return 0;
        id = doc.content.fileId;
    }
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | (i < id.size() ? static_cast<uint8_t>(id[i]) : 0u);
    return value;
}

}  // namespace zorva
