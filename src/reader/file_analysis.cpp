#include "reader/file_analysis.h"

#include <filesystem>

#include "document/doc.h"
#include "foundation/checked_int.h"
#include "foundation/number_text.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

constexpr uint16_t kReadOnly = 0;

}  // namespace

FileAnalysisTable::FileAnalysisTable(TRuzuvAduDoc&) {}

int32_t FileAnalysisTable::AnalyseFileH(const std::string& path, const std::string& password) {
    IPtr<IPdfStream> stream;
    try {
        stream = NewFileStream(path, kReadOnly);
    } catch (const StreamError&) {
        return 0;
    }
    if (!stream || stream->Size() < 1) return 0;
    FileAnalysis record;
    record.fileSize = stream->Size();
    {
        PdfSourceDoc reader(stream, password, false);
        if (!reader.usable) return 0;
        record.pageCount = reader.PageCount();
        record.xrefEntries = CheckedCast<int32_t>(reader.XRef()->entries.size());
        record.highestObjNum = CheckedCast<int32_t>(int64_t{reader.XRef()->XRefSize()} - 1);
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

// A document does not hold an import file yet, so there is no object to
// write and nothing to test for linearization.
bool GetObjectAsString(TRuzuvAduDoc&, int32_t, std::string& out) {
    out.clear();
    return false;
}

bool IsLinearizedH(TRuzuvAduDoc&) { return false; }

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
    // Without an import file the identifier array is the document's own,
    // which holds its identifier twice.
    if (part != 0 && part != 1) return 0;
    const std::string& id = doc.content.fileId;
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | (i < id.size() ? static_cast<uint8_t>(id[i]) : 0u);
    return value;
}

}  // namespace zorva
