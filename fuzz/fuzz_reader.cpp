// The whole open-and-walk path over hostile bytes, as a host reaches it: the
// input is read from a file through a file stream, with the decode caps of
// production, so that a bomb the caps do not stop shows under the fuzzer's
// memory limit. Resolves every object the cross-reference data names, walks
// every page, reads its boxes and decodes its content.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "reader/source_doc.h"

namespace {

// Open mode of a file stream that only reads.
constexpr uint16_t kReadOnly = 0;

// One file per process, rewritten for every input.
const std::string& InputPath() {
    static const std::string path = "/tmp/zorva-fuzz-reader-" + std::to_string(::getpid()) + ".pdf";
    return path;
}

bool WriteInput(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zorva;
    if (!WriteInput(data, size)) return 0;
    try {
        PdfSourceDoc doc(NewFileStream(InputPath(), kReadOnly), "", false);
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
    std::remove(InputPath().c_str());
    return 0;
}
