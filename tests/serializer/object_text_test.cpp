// Object text the writer spells out in fixed buffers: names up to and past
// the buffer's size, and indirect-object headers at the largest numbers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/pdf_write.h"

namespace zorva {
namespace {

std::string Contents(const IPtr<IPdfStream>& s) { return StreamContents(s); }

std::string Repeat(const std::string& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(ObjectText, NamesOfEveryLengthAreWrittenWhole) {
    for (size_t n : {84u, 85u, 86u, 300u, 5000u}) {
        SCOPED_TRACE(n);
        IPtr<IPdfStream> out = NewMemoryStream();
        WriteNameStr(out, std::string(n, '#'));
        EXPECT_EQ(Contents(out), "/" + Repeat("#23", n));
        out = NewMemoryStream();
        WriteNameStr(out, std::string(n, 'a'));
        EXPECT_EQ(Contents(out), "/" + std::string(n, 'a'));
    }
}

TEST(ObjectText, IndirectHeadersAndNumbersAtTheirLimits) {
    IPtr<IPdfStream> out = NewMemoryStream();
    WriteIndirectObj(out, UINT32_MAX, UINT16_MAX, PdfInt(INT64_MIN));
    EXPECT_EQ(Contents(out), "4294967295 65535 obj\n-9223372036854775808\nendobj\n");
    out = NewMemoryStream();
    WriteIndirectObj(out, 7, 0, PdfReal(-999999999999999.0));
    EXPECT_EQ(Contents(out), "7 0 obj\n-999999999999999.\nendobj\n");
}

}  // namespace
}  // namespace zorva
