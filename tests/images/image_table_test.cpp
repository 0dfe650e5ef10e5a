// The document's image table seen from inside the engine: numbering and
// names, the record handed to the host, placement on pages and canvases,
// the file cache, staging, replacement, raw samples, masks and button faces.
// Expected bytes and numbers are worked out from the image data in each
// case, and the BMP and JPEG inputs come from byte layouts or cjpeg.

#include "images/image_table.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::ContentOf;
using zorva::ImageEntry;
using zorva::ImageInfoOut;
using zorva::ImageTable;

// Appends the low bytes of v, least significant first, so PutLE(s, 54, 4) adds 36 00 00 00. The
// count must stay within 4, because shifting a 32-bit value by 32 or more is undefined.
void PutLE(std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 24-bit bottom-up BMP of w x h pixels; rgb holds the pixels top-down.
std::string Bmp24(int w, int h, const std::string& rgb) {
    // BMP rows are padded to a multiple of four bytes: one pixel takes 3 bytes and rounds up to 4,
    // two take 6 and round up to 8, three take 9 and round up to 12.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::string px;
    // Rows go out last to first, because the positive height written below declares a bottom-up
    // picture.
    for (int row = h - 1; row >= 0; --row) {
        for (int x = 0; x < w; ++x) {
            const size_t at = (static_cast<size_t>(row) * w + x) * 3;
            // BMP stores blue, green, red, so each RGB triple is written backwards.
            px += rgb[at + 2];
            px += rgb[at + 1];
            px += rgb[at];
        }
        px.append(static_cast<size_t>(stride - w * 3), '\0');
    }
    std::string out = "BM";
    // The headers take 14 + 40 = 54 bytes, which is also the offset of the pixels written two
    // lines below. A 1 x 1 picture makes a file of 58 bytes.
    PutLE(out, static_cast<uint32_t>(54 + px.size()), 4);
    PutLE(out, 0, 4);
    PutLE(out, 54, 4);
    PutLE(out, 40, 4);
    PutLE(out, static_cast<uint32_t>(w), 4);
    PutLE(out, static_cast<uint32_t>(h), 4);
    // One colour plane, then 24 bits per pixel and compression 0, so the rows are plain samples
    // and no palette follows the header.
    PutLE(out, 1, 2);
    PutLE(out, 24, 2);
    PutLE(out, 0, 4);
    PutLE(out, static_cast<uint32_t>(px.size()), 4);
    PutLE(out, 2835, 4);  // 72 dpi in pixels per metre
    PutLE(out, 2835, 4);
    PutLE(out, 0, 4);
    PutLE(out, 0, 4);
    return out + px;
}

// The start of a JPEG file: SOI, then the given segments, then EOI.
std::string Jpeg(const std::vector<std::string>& segments) {
    std::string out = "\xFF\xD8";
    for (const std::string& s : segments) out += s;
    return out + "\xFF\xD9";
}

// A marker segment: FF, marker, big-endian length (2 + body), body.
std::string Segment(uint8_t marker, const std::string& body) {
    // The length field counts its own two bytes but not the marker. The 14-byte body from JfifBody
    // gives 16, written as 00 10. A body over 65533 bytes would not fit the field.
    const size_t n = body.size() + 2;
    return std::string{'\xFF', static_cast<char>(marker), static_cast<char>(n >> 8),
                       static_cast<char>(n & 0xFF)} +
           body;
}

// A JFIF APP0 body: signature, version 1.1, unit, densities, no thumbnail.
std::string JfifBody(uint8_t unit, uint16_t x, uint16_t y, const char* signature = "JFIF") {
    // Takes exactly four characters, so a signature passed in must have at least four. The
    // terminating zero is added separately on the next line.
    std::string b(signature, 4);
    b += '\0';
    b += "\x01\x01";
    b += static_cast<char>(unit);
    b += static_cast<char>(x >> 8);
    b += static_cast<char>(x & 0xFF);
    b += static_cast<char>(y >> 8);
    b += static_cast<char>(y & 0xFF);
    b += std::string(2, '\0');
    return b;
}

// The pointer borrows from s. Passing a literal, as in U8("junk"), works only within the call it
// is written in, since the temporary string ends with that full expression.
const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Fixture for tests that work on the engine's own table instead of going through the public calls.
// They read and change its fields directly, so they can set up states such as chosen handles or
// hand-built entries.
class ImageTableTest : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    // Returns a reference to the document's live table, so a change made through it is seen by
    // every later call on the document.
    ImageTable& T() { return Doc().Part<ImageTable>(); }
    // A staged raw image of w x h pixels; its handle.
    int32_t Raw(int w, int h, int components = 3, char fill = '\x40') {
        // Goes through the staging call, which draws nothing: the page content stays empty and the
        // entry has no placement yet. It also becomes the staged image.
        const std::string px(static_cast<size_t>(w) * h * components, fill);
        return T().AddRawImageH(U8(px), px.size(), w, h, 8, components);
    }
};

// The output variables start at values other than the expected ones, so the checks show that a
// failed lookup really resets them and does not merely leave them alone.
TEST_F(ImageTableTest, EmptyTableAnswersNothing) {
    ImageInfoOut info;
    uint32_t size = 7;
    int32_t w = 1, h = 1, c = 1;
    bool pass = true;
    std::string bytes = "x";
    EXPECT_EQ(T().GetLastImageHandle(), -1);
    EXPECT_EQ(T().FindImageIdx(0), -1);
    EXPECT_FALSE(T().GetImageObjByHandle(0, info));
    // The record carries the default of 72 dpi even though no entry was found.
    EXPECT_EQ(info.dpiX, 72);
    EXPECT_EQ(T().GetImageBufferLast(size), nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(T().FreeImageObjByHandle(0));
    EXPECT_FALSE(T().SetImageInterpolation(0, true));
    EXPECT_FALSE(T().GetImageData(0, w, h, c, pass, bytes));
    // Each started at 1, so a sum of 0 means that the failed call cleared width, height and
    // components.
    EXPECT_EQ(w + h + c, 0);
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(T().ReverseImageData(0, false));
}

// Handle 0 means the last entry where the operation says so, and no entry
// otherwise; 0x40000000 and above name nothing even when an entry has it.
TEST_F(ImageTableTest, HandleZeroAndTheHandleBound) {
    ASSERT_EQ(Raw(2, 1), 1);
    ASSERT_EQ(Raw(5, 4, 1), 2);
    // Copies of a valid entry with only handle and width changed; the width then tells which entry
    // a lookup found.
    ImageEntry high = T().images[0];
    high.handle = 0x40000000;
    high.width = 9;
    T().images.push_back(high);
    ImageEntry below = high;
    below.handle = 0x3FFFFFFF;
    below.width = 11;
    // Inserted before the last entry, so the table holds handles 1, 2, 0x3FFFFFFF and 0x40000000
    // at indexes 0 to 3.
    T().images.insert(T().images.begin() + 2, below);

    ImageInfoOut info;
    EXPECT_FALSE(T().GetImageObjByHandle(0x40000000, info));
    EXPECT_FALSE(T().FreeImageObjByHandle(0x40000000));
    EXPECT_EQ(T().GetImageWidthH(0x40000000), 0);
    // The largest handle that is still accepted, one below the bound.
    EXPECT_EQ(T().GetImageWidthH(0x3FFFFFFF), 11);
    // The size getters treat 0 as no entry, unlike FindImageIdx and GetImageObjByHandle below,
    // which take it as the last one.
    EXPECT_EQ(T().GetImageWidthH(0), 0);
    EXPECT_EQ(T().GetImageHeightH(0), 0);
    EXPECT_EQ(T().GetImageHeightH(2), 4);
    EXPECT_EQ(T().GetImageWidthH(-1), 0);

    // The last entry here is the one with the out-of-bound handle.
    EXPECT_EQ(T().FindImageIdx(0), 3);
    EXPECT_TRUE(T().GetImageObjByHandle(0, info));
    EXPECT_EQ(info.width, 9);
    // With the out-of-bound entry gone, handle 0 moves on to the entry of width 11, now at index
    // 2.
    T().images.pop_back();
    EXPECT_TRUE(T().GetImageObjByHandle(0, info));
    EXPECT_EQ(info.width, 11);
    EXPECT_TRUE(T().SetImageInterpolation(0, true));
    EXPECT_TRUE(T().images[2].interpolate);
    EXPECT_FALSE(T().SetImageInterpolation(77, true));
    EXPECT_EQ(T().GetLastImageHandle(), 0x3FFFFFFF);
}

// The record's layout fields and filter codes, and the host copy.
TEST_F(ImageTableTest, ImageRecordDescribesTheEntry) {
    // The first fields are put into an entry; the last four are what the host record must report
    // for it.
    struct Case {
        const char* what;
        int32_t width, bpc, components;
        bool passThrough;
        const char* filterName;
        int32_t bitsPerPixel, colorSpace, bytesPerRow, filter;
    };
    // Bits per pixel are bits per component times components, and a row is rounded up to whole
    // bytes: 10 one-bit pixels need 2 bytes, 3 pixels of 48 bits need 18. Colour space is 0 for
    // three components, 1 for four and 2 for one. A filter name outside the two with codes 7 and 6
    // gives 0, even on an entry marked as pass-through.
    const Case cases[] = {
        {"rgb samples", 5, 8, 3, false, "", 24, 0, 15, 0},
        {"grey samples", 5, 8, 1, false, "", 8, 2, 5, 0},
        {"cmyk samples", 5, 8, 4, false, "", 32, 1, 20, 0},
        {"1-bit rows round up", 10, 1, 1, false, "", 1, 2, 2, 0},
        {"16-bit rgb", 3, 16, 3, false, "", 48, 0, 18, 0},
        {"jpeg kept as is", 5, 8, 3, true, "", 24, 0, 15, 4},
        {"jpeg 2000 data", 5, 8, 3, false, "JPXDecode", 24, 0, 15, 7},
        {"jbig2 data", 5, 8, 1, false, "JBIG2Decode", 8, 2, 5, 6},
        {"other filter wins over pass-through", 5, 8, 3, true, "CCITTFaxDecode", 24, 0, 15, 0},
    };
    for (const Case& c : cases) {
        T().images.clear();
        ImageEntry e;
        e.handle = 3;
        e.width = c.width;
        e.height = 2;
        e.bitsPerComponent = c.bpc;
        e.components = c.components;
        e.jpegPassThrough = c.passThrough;
        e.filterName = c.filterName;
        // Three bytes do not match any of the declared layouts, so the layout numbers must come
        // from the entry's fields, while the buffer size follows the data.
        e.data = "abc";
        e.ocHandle = 1000001;
        T().images.push_back(e);
        ImageInfoOut info;
        ASSERT_TRUE(T().GetImageObjByHandle(3, info)) << c.what;
        EXPECT_EQ(info.width, c.width) << c.what;
        EXPECT_EQ(info.height, 2) << c.what;
        EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << c.what;
        EXPECT_EQ(info.components, c.components) << c.what;
        EXPECT_EQ(info.colorSpace, c.colorSpace) << c.what;
        EXPECT_EQ(info.bytesPerRow, c.bytesPerRow) << c.what;
        EXPECT_EQ(info.filter, c.filter) << c.what;
        EXPECT_EQ(info.filterCopy, c.filter) << c.what;
        EXPECT_EQ(info.ocHandle, 1000001) << c.what;
        ASSERT_NE(info.buffer, nullptr) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.buffer), info.bufferSize), "abc") << c.what;
    }

    // The host copy goes with FreeImageObjByHandle; the image itself stays.
    ASSERT_TRUE(T().FreeImageObjByHandle(0));
    // Only the copy made for the host is dropped. GetImageBufferLast still finds the bytes
    // afterwards, because data is untouched.
    EXPECT_TRUE(T().images[0].hostBuffer.empty());
    EXPECT_EQ(T().images[0].data, "abc");
    uint32_t size = 0;
    const uint8_t* last = T().GetImageBufferLast(size);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), size), "abc");
    // An entry without data answers like an empty table: a null pointer and size 0.
    T().images[0].data.clear();
    EXPECT_EQ(T().GetImageBufferLast(size), nullptr);
    EXPECT_EQ(size, 0u);
}

// Resolution: a JPEG kept as is answers from its JFIF segment (dots per
// centimetre times 2.54, a zero density counting as 72); decoded samples
// answer from the entry.
TEST_F(ImageTableTest, ResolutionFromJfifOrFromTheEntry) {
    // The length 6 is given explicitly, since the literal holds zero bytes and would otherwise be
    // cut after "Exif".
    const std::string exif = Segment(0xE1, std::string("Exif\0\0", 6) + std::string(20, 'x'));
    struct Case {
        const char* what;
        bool passThrough;
        std::string data;
        float entryX, entryY;
        float dpiX, dpiY;
    };
    // 118 dots per centimetre give 118 x 2.54 = 299.72 dpi. A zero density is replaced by 72
    // before scaling, hence 72 x 2.54 = 182.88 with unit 2 but plain 72 with unit 1. The truncated
    // segment declares 16 bytes but ends inside the first density, so the walk must check the
    // data's end. For decoded samples a missing dpiX makes both values 72, whereas a missing dpiY
    // alone is passed on as 0.
    const Case cases[] = {
        {"unit 2, 118 and 0", true, Jpeg({Segment(0xE0, JfifBody(2, 118, 0))}), 0, 0, 299.72f, 182.88f},
        {"unit 1", true, Jpeg({Segment(0xE0, JfifBody(1, 300, 200))}), 0, 0, 300, 200},
        {"unit 1, zero densities", true, Jpeg({Segment(0xE0, JfifBody(1, 0, 0))}), 0, 0, 72, 72},
        {"unit 0 says nothing", true, Jpeg({Segment(0xE0, JfifBody(0, 300, 300))}), 0, 0, 72, 72},
        {"after an Exif segment", true, Jpeg({exif, Segment(0xE0, JfifBody(1, 96, 96))}), 0, 0, 96, 96},
        {"APP0 without the signature is skipped", true,
         Jpeg({Segment(0xE0, JfifBody(1, 50, 50, "JFXX")), Segment(0xE0, JfifBody(1, 150, 120))}), 0, 0, 150,
         120},
        {"only the first JFIF segment counts", true,
         Jpeg({Segment(0xE0, JfifBody(1, 150, 120)), Segment(0xE0, JfifBody(1, 10, 10))}), 0, 0, 150, 120},
        {"densities past the end", true,
         "\xFF\xD8" + Segment(0xE1, "abcd") + std::string("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x01\x00", 13), 0,
         0, 72, 72},
        {"no SOI marker", true, "\xFF\xD9" + Jpeg({Segment(0xE0, JfifBody(1, 300, 300))}), 0, 0, 72, 72},
        {"the entry's numbers do not count for a JPEG", true, Jpeg({Segment(0xE1, std::string(16, 'x'))}),
         300, 300, 72, 72},
        {"a stray byte stops the walk", true,
         std::string("\xFF\xD8\x00", 3) + Segment(0xE0, JfifBody(1, 300, 300)), 0, 0, 72, 72},
        {"decoded: dpiX 300, dpiY 0", false, "samples", 300, 0, 300, 0},
        {"decoded: no dpiX", false, "samples", 0, 150, 72, 72},
    };
    for (const Case& c : cases) {
        T().images.clear();
        ImageEntry e;
        e.handle = 1;
        e.width = e.height = 1;
        e.jpegPassThrough = c.passThrough;
        e.data = c.data;
        // Set for JPEG entries too; the case with 300 here and 72 expected shows that pass-through
        // data ignore these fields.
        e.dpiX = c.entryX;
        e.dpiY = c.entryY;
        T().images.push_back(e);
        ImageInfoOut info;
        ASSERT_TRUE(T().GetImageObjByHandle(1, info)) << c.what;
        // Compared with a float tolerance, because products such as 118 x 2.54 have no exact
        // binary value.
        EXPECT_FLOAT_EQ(info.dpiX, c.dpiX) << c.what;
        EXPECT_FLOAT_EQ(info.dpiY, c.dpiY) << c.what;
    }
}

// Handles and names come from counters that only move forward. Reusing a number after entries are
// dropped would let content already written under an old name show a different image.
TEST_F(ImageTableTest, HandlesAndAliasesNeverRepeat) {
    EXPECT_EQ(Raw(1, 1), 1);
    EXPECT_EQ(Raw(1, 1), 2);
    EXPECT_EQ(Raw(1, 1), 3);
    EXPECT_EQ(T().images[0].alias, "Im1");
    EXPECT_EQ(T().images[1].alias, "Im2");
    // The argument is an index, not a handle: 1 and 2 are the second and third entries. Reversing
    // them stores their original rows, which must vanish with the entries.
    ASSERT_TRUE(T().ReverseImageData(1, false));
    ASSERT_TRUE(T().ReverseImageData(2, false));
    // The cache maps a key to a handle. These two point at the entries about to be dropped; left
    // behind, they would hand out handles that no longer exist.
    T().imageFileCache["b"] = 2;
    T().imageFileCache["c"] = 3;

    // The optimiser drops the last two: their numbers stay used.
    T().KeepUsedImages({"Im1", "Im9"});
    // Im9 names no entry and is simply ignored; Im1 is the only survivor.
    ASSERT_EQ(T().images.size(), 1u);
    EXPECT_EQ(T().images[0].handle, 1);
    EXPECT_TRUE(T().savedImageRows.empty());
    EXPECT_TRUE(T().imageFileCache.empty());

    // Only one entry is left, yet the next handle is 4 and not 2.
    EXPECT_EQ(Raw(1, 1), 4);
    EXPECT_EQ(T().images.back().alias, "Im4");
    T().KeepUsedImages({"Im4"});
    EXPECT_EQ(T().images.size(), 1u);
    EXPECT_EQ(T().GetLastImageHandle(), 4);
    // Handle 4 now sits at index 0, so neither number can be worked out from the other.
    EXPECT_EQ(T().FindImageIdx(4), 0);
}

// A source page that names /Im1 and /Im2 in its XObject resources.
std::string SourceWithImageNames() {
    const std::string image = testsupport::StreamObj(
        "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
        "\x80");
    // Object numbers follow the order of this list, starting at 1. The page is object 3, its
    // content 4 and the two images 5 and 6, so inserting an object in the middle breaks the
    // references.
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
        " /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> >>",
        testsupport::StreamObj("", "q 10 0 0 10 0 0 cm /Im1 Do Q q 10 0 0 10 20 0 cm /Im2 Do Q"),
        image,
        image,
    });
}

// New names must not clash with those an imported page already uses, or its content would draw the
// wrong picture. Handles are numbered apart from names, so they still start at 1.
TEST_F(ImageTableTest, AliasesStepOverNamesOfImportedPages) {
    const std::string source = SourceWithImageNames();
    ASSERT_EQ(pdfOpenImportBuffer(pdf, source.data(), static_cast<uint32_t>(source.size())), 0)
        << pdfGetErrorMessage(pdf);
    ASSERT_GT(pdfImportPage(pdf, 1), 0) << pdfGetErrorMessage(pdf);

    const int32_t a = Raw(1, 1);
    const int32_t b = Raw(1, 1);
    const int32_t c = Raw(1, 1);
    // The first handle is 1 although the first free name is Im3; the gap of two stays for all
    // images made here.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(T().FindImageH(a)->alias, "Im3");
    EXPECT_EQ(T().FindImageH(b)->alias, "Im4");
    EXPECT_EQ(T().FindImageH(c)->alias, "Im5");
    // Dropping Im4 and Im5 must not hand their names out again.
    T().KeepUsedImages({"Im3"});
    // Im3, Im4 and Im5 were given out before, so the fourth image gets handle 4 and name Im6,
    // although two entries have just been dropped.
    const int32_t d = Raw(1, 1);
    EXPECT_EQ(d, 4);
    EXPECT_EQ(T().FindImageH(d)->alias, "Im6");
}

// A 400 x 300 image drawn at (10, 20): the rectangle from the requested
// size, as the content shows it. Top-down coordinates put the lower edge
// at 842 - 20 - height.
TEST_F(ImageTableTest, PlacementRectangle) {
    // A width or height of zero or less asks for a derived value; placed is the matrix line
    // expected in the content.
    struct Case {
        double w, h;
        bool topDown;
        const char* placed;
    };
    // With one side given, the other keeps the ratio: 200 wide gives 200 x 300 / 400 = 150 high,
    // and 30 high gives 40 wide. With neither, the pixel counts serve as points; with both, the
    // picture may be distorted. Top-down, the lower edge is 842 - 20 - 300 = 522, or 672 for a
    // height of 150.
    const Case cases[] = {
        {0, 0, false, "400 0 0 300 10 20 cm"},     {200, 0, false, "200 0 0 150 10 20 cm"},
        {-5, -5, false, "400 0 0 300 10 20 cm"},   {0, 150, false, "200 0 0 150 10 20 cm"},
        {100, 100, false, "100 0 0 100 10 20 cm"}, {-5, 30, false, "40 0 0 30 10 20 cm"},
        {0, 0, true, "400 0 0 300 10 522 cm"},     {200, 0, true, "200 0 0 150 10 672 cm"},
    };
    const std::string px(400 * 300 * 3, '\x11');
    for (const Case& c : cases) {
        // A new document for each case keeps the handle at 1, the name at Im1 and the content
        // limited to a single drawing.
        testsupport::DocWithPage page;
        pdfSetPageCoords(page.h, c.topDown ? 1 : 0);
        ImageTable& table = testsupport::DocOf(page.h).Part<ImageTable>();
        const int32_t handle = table.InsertRawImage(U8(px), 24, 3, 400, 300, 10, 20, c.w, c.h);
        ASSERT_EQ(handle, 1);
        // The whole content is compared, so the q and Q around the matrix are checked too; without
        // them the scaling would carry over to whatever is drawn next.
        EXPECT_EQ(page.Content(), std::string("q\n") + c.placed + "\n/Im1 Do\nQ\n") << c.w << " " << c.h;
        // Raw inserts leave the placed size alone; placements record it.
        EXPECT_EQ(table.images[0].maxPlacedWidth, 0);
        ASSERT_TRUE(table.PlaceImage(handle, 0, 0, c.w, c.h));
        EXPECT_GT(table.images[0].maxPlacedWidth, 0);
    }
}

// The largest width and height are kept separately, so the recorded pair need not match any single
// placement.
TEST_F(ImageTableTest, PlacementsRecordTheLargestSize) {
    const int32_t h = Raw(40, 20);
    // Handle 0 does not stand for the last image when placing.
    EXPECT_FALSE(T().PlaceImage(0, 0, 0, 10, 10));
    EXPECT_FALSE(T().PlaceImage(h + 1, 0, 0, 10, 10));
    ASSERT_TRUE(T().PlaceImage(h, 0, 0, 100, 0));  // 100 x 50
    ASSERT_TRUE(T().PlaceImage(h, 0, 0, 60, 80));
    ASSERT_TRUE(T().PlaceImage(h, 0, 0, 0, 0));  // 40 x 20
    // The width comes from the 100 x 50 placement and the height from the 60 x 80 one.
    EXPECT_EQ(T().images[0].maxPlacedWidth, 100);
    EXPECT_EQ(T().images[0].maxPlacedHeight, 80);
    // Three placements list the name once on the page.
    EXPECT_EQ(Doc().CurrentPagePtr()->imageAliases, std::vector<std::string>{"Im1"});
}

// While a template is open it is the current canvas, so both the drawing operator and the image
// name belong to it and not to the page underneath.
TEST_F(ImageTableTest, PlacingIntoATemplateNamesTheImageOnTheTemplate) {
    const int32_t h = Raw(4, 4);
    ASSERT_GT(pdfBeginTemplate(pdf, 100, 100), 0);
    zorva::TRuzuvAduPage* canvas = Doc().content.currentCanvas;
    ASSERT_NE(canvas, nullptr);
    ASSERT_TRUE(T().PlaceImage(h, 1, 2, 3, 4));
    EXPECT_EQ(canvas->imageAliases, std::vector<std::string>{"Im1"});
    EXPECT_TRUE(Doc().CurrentPagePtr()->imageAliases.empty());
    ASSERT_NE(canvas->Content(), nullptr);
    EXPECT_NE(canvas->Content()->Buffer().find("/Im1 Do"), std::string::npos);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    // Closing the template does not place it, so the page's own content is still empty.
    EXPECT_EQ(ContentOf(pdf), "");
}

// Bits per component are not passed in but follow from bits per pixel divided by components; the
// cases accept only 8 and 16.
TEST_F(ImageTableTest, RawSampleLayouts) {
    struct Case {
        const char* what;
        int32_t bitsPerPixel, components, pw, ph;
        bool ok;
        int32_t bpc, storedComponents;
    };
    // 36 / 3 = 12, 72 / 3 = 24 and 8 / 3 = 2 bits are refused. 33 components are refused although
    // 264 / 33 = 8 would be a valid depth. A width of 70000 fails while a height of 65535 passes,
    // and 65535 x 65535 x 3 bytes is far beyond the size limit.
    const Case cases[] = {
        {"8-bit RGB", 24, 3, 3, 2, true, 8, 3},
        {"2-bit samples", 8, 3, 3, 2, false, 0, 0},
        {"12-bit samples", 36, 3, 3, 2, false, 0, 0},
        {"24-bit samples", 72, 3, 3, 2, false, 0, 0},
        {"components 0 means 3", 24, 0, 3, 2, true, 8, 3},
        {"negative components mean 3", 48, -1, 3, 2, true, 16, 3},
        {"16-bit RGB", 48, 3, 3, 2, true, 16, 3},
        {"bits 0 mean 8", 0, 1, 3, 2, true, 8, 1},
        {"8-bit grey", 8, 1, 3, 2, true, 8, 1},
        {"33 components", 264, 33, 1, 1, false, 0, 0},
        {"70000 wide", 24, 3, 70000, 1, false, 0, 0},
        {"65535 high", 8, 1, 1, 65535, true, 8, 1},
        {"zero wide", 24, 3, 0, 2, false, 0, 0},
        {"beyond 0x20000000 bytes", 24, 3, 65535, 65535, false, 0, 0},
    };
    // 131070 bytes cover every accepted case, the largest needing 65535. The refused 70000-wide
    // case would need 210000, so it has to be turned down before the samples are read.
    std::string samples(65535 * 2, '\0');
    // Seven is odd, so any 256 neighbouring bytes all differ, and samples taken from a wrong
    // offset or in a wrong order show up.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>(i * 7);
    for (const Case& c : cases) {
        T().images.clear();
        const int32_t handle =
            T().InsertRawImage(U8(samples), c.bitsPerPixel, c.components, c.pw, c.ph, 0, 0, 0, 0);
        ASSERT_EQ(handle != 0, c.ok) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(T().images.empty()) << c.what;
            continue;
        }
        const ImageEntry& e = T().images.back();
        EXPECT_EQ(e.bitsPerComponent, c.bpc) << c.what;
        EXPECT_EQ(e.components, c.storedComponents) << c.what;
        // The 16-bit RGB case expects 3 x 2 x 3 x 16 / 8 = 36 bytes, in the order they were
        // passed.
        EXPECT_EQ(e.data,
                  samples.substr(0, static_cast<size_t>(c.pw) * c.ph * c.storedComponents * c.bpc / 8))
            << c.what;
        EXPECT_TRUE(e.alpha.empty()) << c.what;
    }
    EXPECT_EQ(T().InsertRawImage(nullptr, 24, 3, 1, 1, 0, 0, 0, 0), 0);
}

// Staging takes fewer layouts than InsertRawImage: 16-bit samples are refused here. In return it
// knows the buffer's length and checks it against the picture size.
TEST_F(ImageTableTest, StagedRawSamples) {
    const std::string px = "0123456789abcdefgh";
    struct Case {
        const char* what;
        size_t count;
        int32_t w, h, bpc, components;
        bool ok;
    };
    // The buffer must hold at least width x height x components bytes; 11 for a 2 x 2 RGB picture
    // is one too few, and the thirteenth byte of a longer one is dropped. For the huge sizes the
    // product wraps to 4 in 32-bit arithmetic, which 18 bytes would satisfy, so the check must not
    // be done that way.
    const Case cases[] = {
        {"2 x 2 RGB", 12, 2, 2, 8, 3, true},
        {"one byte short", 11, 2, 2, 8, 3, false},
        {"longer buffer", 13, 2, 2, 8, 3, true},
        {"16-bit samples", 16, 2, 2, 16, 3, false},
        {"2 components", 8, 2, 2, 8, 2, false},
        {"grey", 4, 2, 2, 8, 1, true},
        {"CMYK", 16, 2, 2, 8, 4, true},
        {"zero high", 12, 2, 0, 8, 3, false},
        {"huge sizes", 18, 0x7FFFFFFF, 0x7FFFFFFF, 8, 4, false},
    };
    for (const Case& c : cases) {
        T().images.clear();
        // Reset for each case, so that a refused one is expected to show 0 and not the handle
        // staged by the case before.
        T().stagedImage = 0;
        const int32_t handle = T().AddRawImageH(U8(px), c.count, c.w, c.h, c.bpc, c.components);
        ASSERT_EQ(handle != 0, c.ok) << c.what;
        EXPECT_EQ(T().stagedImage, handle) << c.what;
        if (c.ok) {
            EXPECT_EQ(T().images.back().data, px.substr(0, static_cast<size_t>(c.w) * c.h * c.components));
        }
    }
    EXPECT_EQ(T().AddRawImageH(nullptr, 12, 2, 2, 8, 3), 0);
    // Nothing is drawn.
    EXPECT_EQ(ContentOf(pdf), "");
    ASSERT_GT(T().AddRawImageH(U8(px), 3, 1, 1, 8, 3), 0);
    // Closing succeeds once per staged image; the second call finds nothing to close.
    EXPECT_TRUE(T().CloseStagedImage());
    EXPECT_FALSE(T().CloseStagedImage());
}

// ReverseImageData takes an index. With false it flips the order of the rows, and with true it
// puts back the rows saved earlier.
TEST_F(ImageTableTest, ReversingRows) {
    // Three grey rows of two pixels.
    const std::string rows = "aabbcc";
    ASSERT_EQ(T().AddRawImageH(U8(rows), 6, 2, 3, 8, 1), 1);
    const std::string rgb16(12, 'x');
    ASSERT_GT(T().InsertRawImage(U8(rgb16), 48, 3, 2, 1, 0, 0, 0, 0), 0);
    // Built directly as an entry, since the call should refuse it on its pass-through flag:
    // compressed data have no rows to swap.
    ImageEntry jpeg;
    jpeg.handle = 99;
    jpeg.width = jpeg.height = 1;
    jpeg.jpegPassThrough = true;
    jpeg.data = Jpeg({});
    T().images.push_back(jpeg);

    EXPECT_FALSE(T().ReverseImageData(1, false)) << "16-bit samples";
    EXPECT_FALSE(T().ReverseImageData(2, false)) << "JPEG kept as is";
    EXPECT_FALSE(T().ReverseImageData(3, false)) << "past the table";
    EXPECT_FALSE(T().ReverseImageData(-1, false));

    // The reference stays valid because no entry is added or removed after this point.
    std::string& data = T().images[0].data;
    // Restoring without saved rows counts as success and changes nothing.
    EXPECT_TRUE(T().ReverseImageData(0, true)) << "nothing saved yet";
    EXPECT_EQ(data, "aabbcc");
    ASSERT_TRUE(T().ReverseImageData(0, false));
    EXPECT_EQ(data, "ccbbaa");
    ASSERT_TRUE(T().ReverseImageData(0, false));
    EXPECT_EQ(data, "aabbcc");
    ASSERT_TRUE(T().ReverseImageData(0, false));
    // The third reversal left ccbbaa, which now becomes ccXbaa. Flipping it again would give
    // aaXbcc, so the aabbcc expected below can only come from the saved copy.
    data[2] = 'X';  // changed after the first reversal
    ASSERT_TRUE(T().ReverseImageData(0, true));
    EXPECT_EQ(data, "aabbcc");

    // Three rows of two bytes need 6; with 4 the swap would run past the end.
    T().images[0].data = "aabb";  // shorter than its rows
    EXPECT_FALSE(T().ReverseImageData(0, false));
}

// Masks on a 3 x 2 image unless a case says otherwise.
TEST_F(ImageTableTest, Masks) {
    // alpha is the expected result with one byte per pixel, and is ignored for refused masks. A
    // stride of 0 means rows packed to whole bytes.
    struct Case {
        const char* what;
        std::string mask;
        int32_t stride, bits, w, h;
        bool ok;
        std::string alpha;
        int32_t imageW = 3, imageH = 2;
    };
    // Set bits become FF, with the top bit first: A0 is 1010, giving FF 00 FF 00. Nine pixels take
    // two bytes per row, so in 80 40 the second byte's 40 is padding and only the first pixel is
    // set. A stride of 1 for three 8-bit pixels must fail although 1 x 2 rows fits the 2-byte
    // buffer, because each row would read beyond its stride.
    const Case cases[] = {
        {"1-bit, first pixel in the top bit", "\xA0", 0, 1, 4, 1, true, std::string("\xFF\x00\xFF\x00", 4), 4,
         1},
        {"1-bit rows of two bytes", std::string("\x80\x40\x01\x80", 4), 0, 1, 9, 2, true,
         std::string("\xFF\0\0\0\0\0\0\0\0", 9) + std::string("\0\0\0\0\0\0\0\xFF\xFF", 9), 9, 2},
        {"1-bit with a stride", std::string("\xF0\x00\x0F\x00", 4), 2, 1, 8, 2, true,
         std::string("\xFF\xFF\xFF\xFF\0\0\0\0\0\0\0\0\xFF\xFF\xFF\xFF", 16), 8, 2},
        {"8-bit rows", "abcdef", 0, 8, 3, 2, true, "abcdef"},
        {"8-bit rows with padding", "abc-def-", 4, 8, 3, 2, true, "abcdef"},
        {"the last row's padding counts", "abc-def", 4, 8, 3, 2, false, ""},
        {"one byte short", "abcde", 0, 8, 3, 2, false, ""},
        {"a short stride must not read past the buffer", "ab", 1, 8, 3, 2, false, ""},
        {"one pixel narrower", "abcdef", 0, 8, 2, 2, false, ""},
        {"one row more", "abcdefghi", 0, 8, 3, 3, false, ""},
        {"4-bit mask", "abcdef", 0, 4, 3, 2, false, ""},
        {"zero high", "abcdef", 0, 8, 3, 0, false, ""},
    };
    for (const Case& c : cases) {
        T().images.clear();
        ImageEntry e;
        e.handle = 5;
        e.width = c.imageW;
        e.height = c.imageH;
        e.data = "x";
        // An earlier mask, so that a refused call can be seen to leave it in place.
        e.alpha = "old";
        T().images.push_back(e);
        // Handle 0 stands for the last entry here, which is the one with handle 5.
        const bool ok = T().AddMaskToImageH(0, U8(c.mask), c.mask.size(), c.stride, c.bits, c.w, c.h);
        ASSERT_EQ(ok, c.ok) << c.what;
        EXPECT_EQ(T().images[0].alpha, c.ok ? c.alpha : "old") << c.what;
    }
    EXPECT_FALSE(T().AddMaskToImageH(6, U8("abcdef"), 6, 0, 8, 3, 2)) << "no such handle";
    EXPECT_FALSE(T().AddMaskToImageH(5, nullptr, 6, 0, 8, 3, 2));
}

// These setters need a real handle; 0 is refused by the colour mask and optional content calls and
// does not fall back to the last image.
TEST_F(ImageTableTest, SettingsOnAnEntry) {
    const int32_t rgb = Raw(1, 1, 3);
    const int32_t grey = Raw(1, 1, 1);
    // The mask takes a low and a high value per component: six numbers for RGB, two for grey. Any
    // other count is refused and the earlier mask stays, as the next checks show.
    EXPECT_TRUE(T().SetColorMaskH(rgb, {0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(T().FindImageH(rgb)->colorKeyMask, (std::vector<int32_t>{0, 10, 20, 30, 40, 50}));
    EXPECT_FALSE(T().SetColorMaskH(rgb, {1, 2}));
    EXPECT_EQ(T().FindImageH(rgb)->colorKeyMask.size(), 6u);
    EXPECT_FALSE(T().SetColorMaskH(grey, {}));
    EXPECT_TRUE(T().SetColorMaskH(grey, {3, 4}));
    EXPECT_FALSE(T().SetColorMaskH(0, {3, 4}));

    EXPECT_TRUE(T().SetImageOC(grey, 1000001));
    EXPECT_EQ(T().FindImageH(grey)->ocHandle, 1000001);
    EXPECT_FALSE(T().SetImageOC(0, 1));

    struct Intent {
        int32_t value;
        bool has;
    };
    // The call succeeds and stores the value even when it is outside the range; hasIntent alone
    // tells whether the stored number is usable, so readers must check it first.
    for (const Intent& i : {Intent{0, true}, Intent{3, true}, Intent{4, false}, Intent{-1, false}}) {
        ASSERT_TRUE(T().SetImageIntent(rgb, i.value));
        EXPECT_EQ(T().FindImageH(rgb)->hasIntent, i.has) << i.value;
        EXPECT_EQ(T().FindImageH(rgb)->intent, i.value);
    }
    EXPECT_FALSE(T().SetImageIntent(9, 1));
}

// An association is identified by field and face together. Setting the same pair again changes its
// image, while another face or another field adds an entry.
TEST_F(ImageTableTest, ButtonFacesRetargetOrAdd) {
    zorva::FormFields& fields = Doc().Part<zorva::FormFields>();
    for (uint32_t handle : {1u, 2u}) {
        // Fields are put straight into the form's list, each with its own dictionary, so that the
        // associations can be told apart by it.
        zorva::AcroField f;
        f.fieldDict = zorva::PdfDict();
        f.handle = handle;
        fields.createdFields.push_back(f);
    }
    const int32_t a = Raw(1, 1);
    const int32_t b = Raw(1, 1);
    ASSERT_TRUE(T().AddButtonImageAssoc(1, a, 0));
    ASSERT_TRUE(T().AddButtonImageAssoc(1, b, 0));
    ASSERT_EQ(T().buttonImages.size(), 1u);
    // Still one association, now pointing at the second image.
    EXPECT_EQ(T().buttonImages[0].imageHandle, b);
    ASSERT_TRUE(T().AddButtonImageAssoc(1, a, 2));
    ASSERT_TRUE(T().AddButtonImageAssoc(2, a, 0));
    ASSERT_EQ(T().buttonImages.size(), 3u);
    EXPECT_EQ(T().buttonImages[1].face, 2);
    // Compares the pointers, not the contents: the association must refer to the field's own
    // dictionary.
    EXPECT_EQ(T().buttonImages[2].fieldDict.get(), fields.createdFields[1].fieldDict.get());
    EXPECT_FALSE(T().AddButtonImageAssoc(3, a, 0)) << "no such field";
    EXPECT_FALSE(T().AddButtonImageAssoc(1, 0, 0)) << "handle 0 names no image";
    EXPECT_FALSE(T().AddButtonImageAssoc(1, 7, 0));
    EXPECT_EQ(T().buttonImages.size(), 3u);
}

// PostScript objects have handles of their own, starting at 1. Zero is not a shorthand for the
// last one, and creating an object draws nothing.
TEST_F(ImageTableTest, PostScriptXObjects) {
    EXPECT_FALSE(T().DrawPSXObjectH(1));
    EXPECT_EQ(T().NewPSXObjectH("0 0 moveto"), 1);
    EXPECT_EQ(T().NewPSXObjectH("1 1 lineto"), 2);
    EXPECT_FALSE(T().DrawPSXObjectH(0));
    EXPECT_FALSE(T().DrawPSXObjectH(3));
    ASSERT_TRUE(T().DrawPSXObjectH(2));
    // Only the object drawn appears in the content and in the page's name list; the first one
    // stays unused.
    EXPECT_EQ(ContentOf(pdf), "q\n/ZPS2 Do\nQ\n");
    EXPECT_EQ(Doc().CurrentPagePtr()->psAliases, std::vector<std::string>{"ZPS2"});
}

// Without a page nothing is inserted or drawn; staging and registering need
// only an open document.
TEST(ImageTableDocument, WhatNeedsAPage) {
    const std::string bmp = Bmp24(1, 1, "\x10\x20\x30");
    const std::string px(3, 'p');
    // A document is open but has no page yet, so calls that draw must return 0 while registering
    // still works.
    testsupport::PdfHandle doc(testsupport::Start::kDocument);
    ImageTable& t = testsupport::DocOf(doc.h).Part<ImageTable>();
    EXPECT_EQ(t.InsertRawImage(U8(px), 24, 3, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(t.InsertBufferImage(U8(bmp), bmp.size(), 0, 0, 0, 0), 0);
    // Returns an index counted from 0, with -1 for failure, unlike the calls that return handles
    // from 1 with 0 for failure. The same buffer registered twice makes two entries, as only files
    // go through the cache.
    EXPECT_EQ(t.RegisterBufferImageNoPlace(U8(bmp), bmp.size()), 0);
    EXPECT_EQ(t.RegisterBufferImageNoPlace(U8(bmp), bmp.size()), 1);
    EXPECT_EQ(t.RegisterBufferImageNoPlace(U8(bmp), 0), -1);
    ASSERT_EQ(t.images.size(), 2u);
    EXPECT_EQ(t.images[1].alias, "Im2");
    // The BMP holds the pixel as 30 20 10, so finding 10 20 30 proves that the decoder swapped it
    // back.
    EXPECT_TRUE(t.images[0].data == "\x10\x20\x30") << "pixels as RGB, top-down";

    // No document is open on this handle; each call reports that with its own failure value, -1 or
    // 0.
    testsupport::BareHandle closed;
    ImageTable& none = testsupport::DocOf(closed.h).Part<ImageTable>();
    EXPECT_EQ(none.RegisterBufferImageNoPlace(U8(bmp), bmp.size()), -1);
    EXPECT_EQ(none.AddRawImageH(U8(px), 3, 1, 1, 8, 3), 0);
    EXPECT_EQ(none.CreateImageFromBuffer(U8(bmp), bmp.size()), 0);
}

// ---- Files: the cache, staging, replacement and format queries

class ImageFileTest : public ImageTableTest {
protected:
    testsupport::TempDir dir;
    // Writing to a name already used replaces the file, which the tests for changed files rely on.
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.Path(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }
    // Counts the drawing operators on the page, whichever image they name; this separates how
    // often a picture is shown from how often it is stored.
    size_t Placements() {
        const std::string content = ContentOf(pdf);
        size_t n = 0;
        for (size_t at = content.find(" Do\n"); at != std::string::npos; at = content.find(" Do\n", at + 1))
            ++n;
        return n;
    }
};

TEST_F(ImageFileTest, KeyOfAFile) {
    const std::string path = Write("Pic.BMP", Bmp24(1, 1, "abc"));
    std::string lower = path;
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which bytes above 7F can be when char is signed.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const std::string key = zorva::ImgFileCacheKeyH(path);
    const std::string prefix = lower + "|" + std::to_string(std::filesystem::file_size(path)) + "|";
    EXPECT_EQ(key.compare(0, prefix.size(), prefix), 0) << key;
    // Something follows the size. ChangedFileIsDecodedAgain shows that a new time stamp alone must
    // also lead to a new entry.
    EXPECT_GT(key.size(), prefix.size());

    // A relative form of the same file gives the same key.
    const std::filesystem::path here = std::filesystem::current_path();
    // The working directory belongs to the whole process, so it has to be put back below. The
    // check in between is an EXPECT and not an ASSERT, since a failing ASSERT would leave the test
    // before that happens.
    std::filesystem::current_path(std::filesystem::path(path).parent_path());
    EXPECT_EQ(zorva::ImgFileCacheKeyH("Pic.BMP"), key);
    std::filesystem::current_path(here);

    // Without a file the key is the lower-cased absolute path; other bytes
    // than A to Z stay as they are.
    EXPECT_EQ(zorva::ImgFileCacheKeyH("/No/Such/\xC4Pic.BMP"), "/no/such/\xC4pic.bmp");
}

// The cache saves the decoding and the second copy of the pixels, but each insertion still draws.
TEST_F(ImageFileTest, UnchangedFileIsDecodedOnce) {
    const std::string path = Write("a.bmp", Bmp24(2, 1, "abcdef"));
    const int32_t first = T().InsertFileImage(path, 0, 0, 0, 0);
    ASSERT_EQ(first, 1) << pdfGetErrorMessage(pdf);
    EXPECT_EQ(T().InsertFileImage(path, 50, 50, 20, 0), first);
    EXPECT_EQ(T().images.size(), 1u);
    EXPECT_EQ(Placements(), 2u);
    // The first placement was 2 wide, the pixel size. File insertions record their placed size,
    // unlike raw ones.
    EXPECT_EQ(T().images[0].maxPlacedWidth, 20);

    // Staged first, inserted later: still one entry.
    const std::string other = Write("b.bmp", Bmp24(1, 1, "xyz"));
    // Staging fills the same cache as inserting, so the insertion below finds the entry and only
    // adds its drawing. That makes three placements in all, as the two staging calls draw nothing.
    const int32_t staged = T().CreateImageFromFile(other);
    ASSERT_EQ(staged, 2);
    EXPECT_EQ(T().CreateImageFromFile(other), staged);
    EXPECT_EQ(T().InsertFileImage(other, 0, 0, 0, 0), staged);
    EXPECT_EQ(T().images.size(), 2u);
    EXPECT_EQ(Placements(), 3u);
}

TEST_F(ImageFileTest, ChangedFileIsDecodedAgain) {
    const std::string path = Write("c.bmp", Bmp24(1, 1, "abc"));
    ASSERT_EQ(T().InsertFileImage(path, 0, 0, 0, 0), 1);

    // Other size.
    Write("c.bmp", Bmp24(2, 1, "abcdef"));
    EXPECT_EQ(T().InsertFileImage(path, 0, 0, 0, 0), 2);
    EXPECT_EQ(T().images[1].width, 2);

    // Same size, other time stamp.
    Write("c.bmp", Bmp24(2, 1, "ghijkl"));
    // Both versions have 62 bytes and may be written within one tick of the file clock, so the
    // stamp is moved on by an hour to make the difference certain.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
    EXPECT_EQ(T().InsertFileImage(path, 0, 0, 0, 0), 3);
    // The new pixels show that the file was read again; the two older entries stay, since
    // placements may still use them.
    EXPECT_EQ(T().images[2].data, "ghijkl");
    EXPECT_EQ(T().images.size(), 3u);
}

TEST_F(ImageFileTest, UnloadableFilesAreReportedAndAddNothing) {
    const std::string missing = dir.Path("missing.bmp");
    const std::string garbage = Write("garbage.bmp", "BM not an image");
    // An image staged beforehand: the failures below must neither replace it, nor clear the staged
    // handle, nor add to the table.
    const int32_t h = Raw(1, 1);
    struct Case {
        const char* what;
        std::string path;
    };
    for (const Case& c : {Case{"missing", missing}, Case{"undecodable", garbage}}) {
        // Cleared before every call, so that each one has to produce exactly one report of its
        // own.
        pdfClearErrorLog(pdf);
        EXPECT_EQ(T().InsertFileImage(c.path, 0, 0, 0, 0), 0) << c.what;
        testsupport::ExpectOnlyReport(pdf, "Cannot load image file: " + c.path, 0, 0x40000000);
        pdfClearErrorLog(pdf);
        EXPECT_EQ(T().CreateImageFromFile(c.path), 0) << c.what;
        testsupport::ExpectOnlyReport(pdf, "Cannot load image file: " + c.path, 0, 0x40000000);
        pdfClearErrorLog(pdf);
        EXPECT_FALSE(T().ReplaceImageFileH(h, c.path)) << c.what;
        testsupport::ExpectOnlyReport(pdf, "Cannot load image file: " + c.path, 0, 0x40000000);
    }
    EXPECT_EQ(T().images.size(), 1u);
    // A failed load must leave no key behind, or a later insertion of the same path would find a
    // handle without an image.
    EXPECT_TRUE(T().imageFileCache.empty());
    EXPECT_EQ(ContentOf(pdf), "");
    EXPECT_EQ(T().stagedImage, h);
}

// New pixels under the old name: every placement already written shows
// them, and what the entry carried beside the pixels stays.
TEST_F(ImageFileTest, ReplacementKeepsNameHandleAndSettings) {
    const std::string jpegPath = dir.Path("photo.jpg");
    testsupport::WriteFile(dir.Path("photo.ppm"), "P6\n8 8\n255\n" + std::string(8 * 8 * 3, '\x80'));
    const auto made = testsupport::RunTool({"cjpeg", "-outfile", jpegPath, dir.Path("photo.ppm")});
    ASSERT_EQ(made.status, 0) << made.output;

    const int32_t h = T().InsertFileImage(jpegPath, 0, 0, 0, 0);
    ASSERT_EQ(h, 1) << pdfGetErrorMessage(pdf);
    // Makes sure that the entry starts as a JPEG kept as is, otherwise the change to decoded
    // samples below would prove nothing.
    ASSERT_TRUE(T().images[0].jpegPassThrough);
    ASSERT_TRUE(T().SetImageOC(h, 7));
    ASSERT_TRUE(T().SetImageInterpolation(h, true));
    // These two describe the old data: how they are encoded and which mask object belongs to them.
    // They must be cleared with the pixels, while the optional content handle and interpolation
    // set above survive.
    T().images[0].filterName = "DCTDecode";
    T().images[0].smaskObjectNumber = 12;

    const std::string bmp = Bmp24(2, 1, "abcdef");
    // Handle 0 means the last entry here, which is the JPEG.
    ASSERT_TRUE(T().ReplaceImageBufH(0, U8(bmp), bmp.size()));
    const ImageEntry& e = T().images[0];
    EXPECT_EQ(e.handle, h);
    EXPECT_EQ(e.alias, "Im1");
    EXPECT_FALSE(e.jpegPassThrough);
    EXPECT_EQ(e.width, 2);
    EXPECT_EQ(e.data, "abcdef");
    EXPECT_TRUE(e.filterName.empty());
    EXPECT_EQ(e.smaskObjectNumber, 0);
    EXPECT_EQ(e.ocHandle, 7);
    EXPECT_TRUE(e.interpolate);

    // Reversed rows saved before do not come back over the new pixels.
    const std::string tall = Bmp24(1, 2, "abcdef");
    ASSERT_TRUE(T().ReplaceImageBufH(h, U8(tall), tall.size()));
    // Saves the rows of the first tall picture. If the replacement did not discard them, restoring
    // would bring abcdef back over ghijkl.
    ASSERT_TRUE(T().ReverseImageData(0, false));
    const std::string tall2 = Bmp24(1, 2, "ghijkl");
    ASSERT_TRUE(T().ReplaceImageBufH(h, U8(tall2), tall2.size()));
    ASSERT_TRUE(T().ReverseImageData(0, true));
    EXPECT_EQ(T().images[0].data, "ghijkl");

    // Data that cannot be decoded are refused before the entry is touched, so the current pixels
    // stay.
    EXPECT_FALSE(T().ReplaceImageBufH(h, U8("junk"), 4));
    EXPECT_EQ(T().images[0].data, "ghijkl");
    EXPECT_FALSE(T().ReplaceImageBufH(h + 1, U8(tall2), tall2.size()));
    EXPECT_EQ(T().images.size(), 1u);
}

// ImageMagick writes the JFIF segment (PIL reads it back as unit 2,
// densities 118 and 40): 118 x 2.54 and 40 x 2.54 dots per inch.
TEST_F(ImageFileTest, ResolutionOfAJpegFromAnotherTool) {
    const std::string path = dir.Path("dense.jpg");
    const auto made = testsupport::RunTool(
        {"convert", "-size", "4x4", "xc:gray", "-units", "PixelsPerCentimeter", "-density", "118x40", path});
    ASSERT_EQ(made.status, 0) << made.output;
    const int32_t h = T().InsertFileImage(path, 0, 0, 0, 0);
    ASSERT_GT(h, 0) << pdfGetErrorMessage(pdf);
    ImageInfoOut info;
    ASSERT_TRUE(T().GetImageObjByHandle(h, info));
    EXPECT_EQ(info.filter, 4);
    EXPECT_FLOAT_EQ(info.dpiX, 299.72f);
    EXPECT_FLOAT_EQ(info.dpiY, 101.6f);
    // The host gets the complete file, headers included, byte for byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.buffer), info.bufferSize),
              testsupport::ReadFile(path));
}

TEST_F(ImageFileTest, FormatQueries) {
    const std::string bmp = Write("q.bmp", Bmp24(3, 2, std::string(18, 'q')));
    const std::string jpegPath = dir.Path("q.jpg");
    testsupport::WriteFile(dir.Path("q.pgm"), "P5\n5 4\n255\n" + std::string(20, '\x40'));
    const auto made = testsupport::RunTool({"cjpeg", "-grayscale", "-outfile", jpegPath, dir.Path("q.pgm")});
    ASSERT_EQ(made.status, 0) << made.output;

    // decoded is 1 for the BMP, whose pixels would be stored as samples, and 0 for the JPEG, which
    // is kept as it is.
    struct Case {
        std::string path;
        bool ok;
        int32_t w, h, bpp, decoded;
    };
    const Case cases[] = {
        {bmp, true, 3, 2, 24, 1},
        {jpegPath, true, 5, 4, 8, 0},
        {dir.Path("none.png"), false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 shows that the query sets all four values, clearing them to 0 for a file
        // that cannot be read.
        int32_t w = -1, h = -1, bpp = -1, decoded = -1;
        EXPECT_EQ(zorva::ReadImageFormatH(c.path, w, h, bpp, decoded), c.ok) << c.path;
        EXPECT_EQ(std::vector<int32_t>({w, h, bpp, decoded}),
                  std::vector<int32_t>({c.w, c.h, c.bpp, c.decoded}))
            << c.path;
        if (!c.ok) continue;
        const std::string bytes = testsupport::ReadFile(c.path);
        // Reset again, otherwise the results of the file query would satisfy the checks on the
        // buffer query.
        w = h = bpp = decoded = -1;
        EXPECT_TRUE(zorva::ReadImageFormatFromBufH(U8(bytes), bytes.size(), w, h, bpp, decoded));
        EXPECT_EQ(std::vector<int32_t>({w, h, bpp, decoded}),
                  std::vector<int32_t>({c.w, c.h, c.bpp, c.decoded}));
    }
    // Queries add no entry and log nothing, not even for the missing file, in contrast to the
    // calls that load images.
    EXPECT_TRUE(T().images.empty());
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0);
}

}  // namespace
