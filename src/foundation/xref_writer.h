#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/ref_counted.h"

namespace zorva {

enum class PdfXRefEntryKind : int32_t { Free = 0, InUse = 1 };

struct PdfXRefEntry {
    int64_t offset = 0;  // of the object's "obj" line in the output
    uint16_t generation = 0;
    PdfXRefEntryKind kind = PdfXRefEntryKind::Free;
};

// Classic cross-reference table of one save: hands out object numbers from 1
// (never reused), records where each object was written and writes the
// "xref" section as one subsection of 20-byte entries. Object numbers that
// are skipped stay free entries with offset 0 and generation 0.
class TPdfXRef {
public:
    // Entry 0 is the free head (generation 65535); the next number is 1.
    TPdfXRef();

    // Returns the next number and marks its entry in use at offset 0.
    uint32_t AllocObj();
    // Stores the offset and marks the entry in use, growing the table as
    // needed; the generation is kept.
    void RecordOffset(uint32_t objNum, int64_t offset);
    // Highest entry number + 1: the trailer's /Size.
    size_t Count() const { return entries_.size(); }
    uint32_t NextObjNum() const { return next_; }
    // Writes the section and returns the stream position before it (the
    // startxref value).
    int64_t WriteTable(const IPtr<IPdfStream>& out) const;

    // One entry line: 10-digit offset, 5-digit generation, "n" or "f", CR LF.
    // Offsets of 10^10 and more do not fit the field and throw StreamError
    // rather than shift every later entry; negative offsets are written as 0.
    static void WriteXRefEntry(const IPtr<IPdfStream>& out, int64_t offset, uint16_t generation,
                               PdfXRefEntryKind kind);
    // The offset field and its trailing blank.
    static void WriteOffset(const IPtr<IPdfStream>& out, int64_t offset);
    // The generation field and its trailing blank.
    static void WriteGen(const IPtr<IPdfStream>& out, uint16_t generation);

private:
    PdfXRefEntry& EnsureEntry(uint32_t objNum);

    std::vector<PdfXRefEntry> entries_;
    uint32_t next_ = 1;
};

}  // namespace zorva
