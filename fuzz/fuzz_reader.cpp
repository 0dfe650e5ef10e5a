// The whole open-and-walk path over hostile bytes: open from memory, resolve
// every object the cross-reference data names, walk every page, read its
// boxes and decode its content.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/source_doc.h"
#include "reader/stream_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zorva;
    // Keeps one input's memory small enough for the fuzzer's limits.
    static const bool capped = (SetReaderDecodeCap(size_t{16} << 20), true);
    (void)capped;
    try {
        PdfSourceDoc doc(NewMemoryStreamFrom(data, size), "", false);
        std::vector<uint32_t> numbers;
        if (const XRefTable* table = doc.XRef()) {
            for (const auto& [num, entry] : table->entries) numbers.push_back(num);
        }
        for (uint32_t num : numbers) {
            IPtr<IPdfObj> obj = doc.Resolve(num);
            if (obj && obj->Kind() == PdfObjKind::Stream) doc.DecodeContentStream(obj);
        }
        const int32_t count = doc.PageCount();
        doc.GetPageObjNums();
        doc.HeaderVersion();
        std::string content;
        for (int32_t i = 0; i < count && i < 5000; ++i) {
            double x1, y1, x2, y2;
            doc.GetPageMediaBox(i, x1, y1, x2, y2);
            doc.GetPageContentDecoded(i, content);
        }
    } catch (...) {
    }
    return 0;
}
