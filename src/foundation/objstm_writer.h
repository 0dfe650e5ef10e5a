#pragma once

// The packed ending of a file: every object that is not a stream goes into
// one Flate-compressed object stream, and a cross-reference stream replaces
// the classic table and trailer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"

namespace zorva {

// Bytes a cross-reference stream field needs for values up to maxValue,
// never fewer than minWidth.
int XRefFieldWidth(uint64_t maxValue, int minWidth);

// Collects the objects of one file as they are written. Packed objects are
// deflated as they arrive, so only their compressed form stays in memory,
// never the file's whole text.
class ObjStmWriter {
public:
    ObjStmWriter();
    ~ObjStmWriter();
    ObjStmWriter(const ObjStmWriter&) = delete;
    ObjStmWriter& operator=(const ObjStmWriter&) = delete;

    // Adds obj (not a stream) to the object stream as object num.
    void Pack(uint32_t num, const IPtr<IPdfObj>& obj);
    // Notes that object num, written by the caller, starts at offset.
    void Place(uint32_t num, uint64_t offset);
    // Appends the object stream as object `size` and the cross-reference
    // stream as `size` + 1, then startxref and %%EOF. size is the classic
    // /Size: one above the highest object number. rootText and infoText are
    // the references of /Root and /Info (no /Info when empty); /ID is given
    // when fileId is not empty. smallest (the compression level that asks for
    // the smallest file) predicts each cross-reference row from the one
    // above (PNG Up) and deflates the rows at the highest level.
    void Finish(const IPtr<IPdfStream>& out, uint64_t size, const std::string& rootText,
                const std::string& infoText, const std::string& fileId, bool smallest = false);

private:
    struct Row {
        uint8_t type = 0;  // 0 free, 1 at an offset, 2 packed
        uint64_t value = 0;  // offset, or index in the object stream
    };
    class Deflater;

    std::vector<Row> rows_;
    std::string header_;  // "number offset " per packed object
    uint64_t packed_ = 0;
    std::string text_;  // one object's text
    IPtr<IPdfStream> textSink_;
    std::unique_ptr<Deflater> body_;
};

}  // namespace zorva
