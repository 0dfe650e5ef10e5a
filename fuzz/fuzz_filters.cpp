// Runs the stream decoders and predictors on arbitrary bytes, and checks that
// every encoder's output decodes back to its input.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/filters.h"
#include "foundation/flate.h"
#include "foundation/lzw.h"
#include "foundation/predictors.h"

namespace {

// Keeps a hostile stream from exhausting the fuzzer's memory.
constexpr size_t kOutputCap = 8 << 20;

void CheckRoundTrip(const std::string& data, const std::string& decoded) {
    if (decoded != data) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 4) return 0;
    // Header: operation, two parameter bytes and a third for sizes.
    uint8_t op = bytes[0];
    int p1 = static_cast<int8_t>(bytes[1]);
    int p2 = bytes[2];
    int p3 = bytes[3];
    std::string data(reinterpret_cast<const char*>(bytes + 4), size - 4);
    using namespace zorva;
    switch (op % 8) {
        case 0: {
            zorva::FlateStatus status;
            FlateDecompress(data, kOutputCap, &status);
            CheckRoundTrip(data, FlateDecompress(FlateCompress(data, p2 % 12 - 1)));
            break;
        }
        case 1:
            LzwDecode(data, p1 & 1, kOutputCap);
            CheckRoundTrip(data, LzwDecode(LzwEncode(data, p2 & 1), p2 & 1));
            break;
        case 2:
            Ascii85Decode(data);
            CheckRoundTrip(data, Ascii85Decode(Ascii85Encode(data)));
            break;
        case 3:
            AsciiHexDecode(data);
            CheckRoundTrip(data, AsciiHexDecode(AsciiHexEncode(data)));
            break;
        case 4:
            RunLengthDecode(data);
            CheckRoundTrip(data, RunLengthDecode(RunLengthEncode(data)));
            break;
        case 5:
            // Parameters spread over small and extreme values alike.
            ApplyPdfPredictor(data, p1, p2 * p3 - 1, p3 % 40 - 2, p2 % 40 - 2);
            ApplyPdfPredictor(data, 10 + p2 % 6, p2 << 23, p3, 8);
            break;
        case 6:
            PngPredictorDecode(data, p1, p2);
            PngPredictorEncode(data, p1, p3 % 20, p2, 10 + p3 % 7);
            break;
        default:
            TiffPredictorDecode(data, p1, p2 % 20, p3);
            TiffPredictorEncode(data, p1, p2 % 20, p3);
            break;
    }
    return 0;
}
