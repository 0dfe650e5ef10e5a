// The one PDFDocEncoding table: field texts decode through it, and the XMP
// packet reads document information through it while dropping the bytes
// that stand for no character there.

#include <gtest/gtest.h>

#include <string>

#include "foundation/unicode_text.h"
#include "save/xmp_packet.h"

namespace {

TEST(PdfDocUnits, SharedTableAndXmpDrops) {
    const struct {
        unsigned char byte;
        char16_t unit;    // the encoding's character (undefined bytes keep their value)
        const char* xmp;  // UTF-8 in the packet; empty when dropped
    } rows[] = {
        {0x41, u'A', "A"},
        {0x18, 0x02D8, "\xCB\x98"},
        {0x80, 0x2022, "\xE2\x80\xA2"},
        {0xA0, 0x20AC, "\xE2\x82\xAC"},
        {0x9F, 0x009F, ""},
        {0x7F, 0x007F, ""},
        {0xAD, 0x00AD, ""},
        {0xE9, 0x00E9, "\xC3\xA9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(static_cast<int>(row.byte));
        EXPECT_EQ(zorva::PdfDocUnit(row.byte), row.unit);
        EXPECT_EQ(zorva::XmpTextFromInfo(std::string(1, static_cast<char>(row.byte))), row.xmp);
    }
}

}  // namespace
