#pragma once

// Changes an existing PDF file without rewriting it: the base file's bytes
// stay as they are and an update section is appended with the new and
// changed objects, a cross-reference section for them and a trailer whose
// /Prev leads back into the base's chain.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"
#include "reader/source_doc.h"

namespace zorva {

// The writer over one base file. Failures return false, 0 or an empty
// string and leave their reason in lastError; none throws except for
// allocation failures.
class PdfIncrementalUpdate {
public:
    struct Staged {
        uint32_t gen = 0;  // written as its low 16 bits
        IPtr<IPdfObj> obj;
    };

    PdfIncrementalUpdate() = default;
    PdfIncrementalUpdate(const PdfIncrementalUpdate&) = delete;
    PdfIncrementalUpdate& operator=(const PdfIncrementalUpdate&) = delete;

    // Takes the base file and parses it; drops any earlier state first.
    bool Begin(std::string bytes);
    // As Begin, over a base that stays where it is (a file read in place):
    // only its tail, its cross-reference data and the objects asked for are
    // read. The stream must not change while the update lives.
    bool BeginOver(const IPtr<IPdfStream>& file);
    void Reset();
    bool Fail(const std::string& message);

    // The next new object number; 0 before Begin.
    uint32_t AllocObjNum();
    // The generation of a free or in-use entry of the base; 0 otherwise.
    uint16_t BaseGenOf(uint32_t objNum) const;
    bool PutObject(uint32_t objNum, const IPtr<IPdfObj>& obj);
    bool HasStaged(uint32_t objNum) const { return staged.count(objNum) != 0; }
    IPtr<IPdfObj> StagedAt(uint32_t objNum) const;
    // The staged object, else the base's.
    IPtr<IPdfObj> StagedOrResolve(uint32_t objNum);
    // Adds the annotation to page pageIndex (from 0); its new object number, 0 on failure.
    uint32_t AppendPageAnnot(int32_t pageIndex, const IPtr<IPdfDict>& annot);
    // The whole updated file, or empty on failure; staged objects stay.
    std::string Build();
    // Only the appended section, for a base of baseLength bytes that ends
    // with a line feed (the caller writes the base and any line feed it
    // lacks); empty on failure.
    std::string BuildSection(int64_t baseLength);

    // Declared before base: the base reads these bytes without copying them.
    std::string baseBytes;
    std::unique_ptr<PdfSourceDoc> base;
    std::map<uint32_t, Staged> staged;
    int64_t baseStartXRef = -1;
    bool baseUsesXRefStream = false;
    uint32_t baseSize = 0;
    uint32_t nextObjNum = 0;
    std::string lastError;

private:
    bool Open(const IPtr<IPdfStream>& file);
};

}  // namespace zorva
