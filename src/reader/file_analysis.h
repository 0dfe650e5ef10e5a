#pragma once

// Quick facts about PDF files that are not imported, kept as numbered records
// the host queries and deletes, and what the document tells of its own file.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

struct FileAnalysis {
    int64_t fileSize = 0;
    int32_t pageCount = 0;
    int32_t xrefEntries = 0;
    int32_t highestObjNum = 0;  // trailer /Size - 1
    int32_t headerVersion = -1;
    bool encrypted = false;
    bool hasForm = false;
};

// Records survive a document reset; handles count up from 1 and are never reused.
struct FileAnalyses {
    std::unordered_map<int32_t, FileAnalysis> records;
    int32_t counter = 1;
};

// The document's table of file analyses. It outlives a document reset.
class FileAnalysisTable final : public DocComponent {
public:
    explicit FileAnalysisTable(TRuzuvAduDoc& doc);

    // Reads the file at path, opening an encrypted one with the empty user
    // password or else with password (as user, then as owner password): the
    // new record's handle, 0 when it cannot be read, with the reason in
    // `reason` (naming the path; the system's reason when the file cannot be
    // opened; which password is missing or wrong for an encrypted one). A file read only after a
    // repair is analysed, and `repairs` says what was repaired.
    int32_t AnalyseFileH(const std::string& path, const std::string& password, std::string& reason,
                         std::vector<std::string>* repairs = nullptr);
    // Item 0 file size, 1 pages, 2 cross-reference entries, 3 header
    // version, 4 encrypted, 5 highest object number, 6 has a form; empty
    // for an unknown handle or item.
    std::string GetAnalysisItem(int32_t handle, int32_t item) const;
    bool DeleteAnalysisH(int32_t handle);

private:
    FileAnalyses analyses_;
};

// Source-file queries.
// The text the host stored for the number, else the object of the open
// import file as text; false when there is neither.
bool GetObjectAsString(TRuzuvAduDoc& doc, int32_t objNum, std::string& out);
bool IsLinearizedH(TRuzuvAduDoc& doc);
// Size of the document's output file on disk; 0 without one.
uint32_t GetDocFileSize(const TRuzuvAduDoc& doc);
// The first four bytes of identifier part, big-endian: from the open import
// file's /ID, else the document's own (parts 0 and 1); 0 otherwise.
uint32_t GetDocumentID(const TRuzuvAduDoc& doc, int32_t part);

}  // namespace zorva
