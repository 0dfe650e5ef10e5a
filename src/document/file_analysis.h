#pragma once

// Quick facts about PDF files that are not imported, kept as numbered records
// the host queries and deletes.

#include <cstdint>
#include <unordered_map>

namespace zorva {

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

}  // namespace zorva
