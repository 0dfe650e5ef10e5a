// UTF-8 decoders over arbitrary bytes: whatever they return must encode to
// valid UTF-8 that every decoder, the platform converter included, reads
// back unchanged. The same bytes as a PDF text string and as a system path:
// their characters written as PDF text read back as themselves, and a path
// loses no byte and makes no lone surrogate.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "foundation/codepage.h"
#include "foundation/unicode_text.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string lenient = zorva::utf8_from_u16(zorva::u16_from_utf8(bytes));
    Check(zorva::RptUtf8Sanitize(lenient) == lenient);
    const std::string strict = zorva::RptUtf8Sanitize(bytes);
    Check(zorva::RptUtf8Sanitize(strict) == strict);
    const std::u16string units = zorva::RptUtf8ToUtf16(strict);
    Check(zorva::u16_from_utf8(strict) == units);
    Check(zorva::utf8_from_u16(units) == strict);
    if (!strict.empty() && strict.size() < 4096) {
        std::u16string viaConverter(strict.size(), u'\0');
        const int n =
            zorva::ZorvaMultiByteToWideChar(65001, 0, strict.data(), static_cast<int>(strict.size()),
                                            viaConverter.data(), static_cast<int>(viaConverter.size()));
        viaConverter.resize(static_cast<size_t>(n));
        Check(viaConverter == units);
    }
    const std::u16string pdfText = zorva::U16FromPdfText(bytes);
    Check(zorva::U16FromPdfText(zorva::PdfTextFromUnicode(pdfText)) == zorva::ValidUtf16(pdfText));
    const std::u16string path = zorva::U16FromSystemBytes(bytes);
    Check(zorva::ValidUtf16(path) == path && path.size() <= bytes.size());
    if (zorva::RptUtf8Sanitize(bytes) == bytes) Check(path == zorva::RptUtf8ToUtf16(bytes));
    return 0;
}
