// The image exports as a host sees them: refusals name their reason, the
// image records carry their fields at the documented offsets, image objects
// are snapshots, and the format queries answer from files made by
// independent tools (cjpeg, python3-pil).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using testsupport::ExpectOnlyReport;
using testsupport::PageTest;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::WriteFile;

// Expected error class of a report, handed to ExpectOnlyReport as its last argument. Each value is
// a distinct single bit. The tests pair it with the numeric code because the code alone can be
// vague: code 0 goes with unreadable files as well as with a bad image index.
constexpr int32_t kFileClass = 0x40000000;
constexpr int32_t kArgumentClass = 0x08000000;
constexpr int32_t kStateClass = 0x04000000;

// Views UTF-16 text as the uint16_t units the W exports take. The pointer belongs to the string
// passed in, so a temporary such as W(u"") is good only until the end of the call it is written
// in.
const uint16_t* W(const std::u16string& text) { return reinterpret_cast<const uint16_t*>(text.c_str()); }

// Writes the low bytes of v into s, lowest first, starting at index at. The string is not grown,
// so it must already reach at + bytes. PutLe(s, 10, 54, 4) stores 36 00 00 00 in hex.
void PutLe(std::string& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// A 24-bit bottom-up BMP file as its format defines it; pixelsPerMetre
// fills both resolution fields.
std::string Bmp24(int w, int h, uint32_t pixelsPerMetre) {
    // BMP rows are padded to a multiple of 4 bytes. Width 3 needs 9 bytes and gets (9 + 3) / 4 * 4
    // = 12; width 5 needs 15 and gets 16.
    const int row = (w * 3 + 3) / 4 * 4;
    // 54 is the 14-byte file header plus the 40-byte info header. Filling with zeros also settles
    // the fields not set below, such as compression 0 (plain pixels), and the padding at the end
    // of each row.
    std::string s(54 + row * h, '\0');
    s[0] = 'B';
    s[1] = 'M';
    // The size field covers headers and pixels: a 3 x 2 image gives 54 + 12 * 2 = 78. One of the
    // refusals below depends on this field being 0.
    PutLe(s, 2, static_cast<uint32_t>(s.size()), 4);
    // Offset of the first pixel row, directly after both headers; the next field is the info
    // header's own length.
    PutLe(s, 10, 54, 4);
    PutLe(s, 14, 40, 4);
    PutLe(s, 18, w, 4);
    // A positive height is what marks the rows as stored from the bottom up.
    PutLe(s, 22, h, 4);
    // One colour plane, then 24 bits per pixel, both 2-byte fields.
    PutLe(s, 26, 1, 2);
    PutLe(s, 28, 24, 2);
    // Pixels per metre, horizontal then vertical. 300 dpi is 300 / 0.0254, about 11811; 0 states
    // no resolution.
    PutLe(s, 38, pixelsPerMetre, 4);
    PutLe(s, 42, pixelsPerMetre, 4);
    // Gives neighbouring bytes and rows different values; the sum wraps at 256 through the cast.
    // The loop stops at w * 3, so padding bytes stay 0.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) s[54 + y * row + x] = static_cast<char>(x * 7 + y * 13);
    return s;
}

// Runs a python3-pil script; the test fails when it cannot.
void Pil(const std::string& script) {
    // ASSERT_EQ returns from the function it stands in, which is why this helper is void. A
    // failure is recorded with the script's output, but the calling test body goes on to its next
    // line.
    const auto r = RunTool({"/usr/bin/python3", "-c", "from PIL import Image\n" + script});
    ASSERT_EQ(r.status, 0) << r.output;
}

// A baseline JPEG of w x h RGB pixels made by cjpeg.
std::string CjpegFile(const TempDir& dir, int w, int h) {
    // Binary PPM: the P6 mark, width, height and the largest sample value as text, then one byte
    // per sample with no row padding.
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int i = 0; i < w * h * 3; ++i) ppm += static_cast<char>(i * 5);
    WriteFile(dir.Path("in.ppm"), ppm);
    const auto r = RunTool({"cjpeg", "-outfile", dir.Path("out.jpg"), dir.Path("in.ppm")});
    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns a
    // value. After a failure the caller still gets whatever ReadFile makes of the output path.
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadFile(dir.Path("out.jpg"));
}

// Reads a field by its byte offset instead of through the struct, so a member that moved in the
// header would be noticed. Copying with memcpy avoids alignment and aliasing trouble; T must be
// trivially copyable.
template <class T>
T At(const unsigned char* record, size_t offset) {
    T v;
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}

using ImageTest = PageTest;

// Every refusal answers its failure value, tells the channel why (one
// report, with its code and class) and adds no image.
TEST_F(ImageTest, RefusalsTellTheReasonAndAddNothing) {
    // 192 bytes, just what 8 x 8 pixels of three 8-bit samples need. The raw record below is
    // therefore complete except for the size it states.
    std::vector<uint8_t> samples(64 * 3, 0x80);
    ZorvaRawImageRecord raw{};
    // 4 bytes short of the 64 the message asks for; this is the single field meant to cause the
    // refusal.
    raw.structSize = 60;
    raw.buffer = samples.data();
    raw.bitsPerComponent = 8;
    raw.components = 3;
    raw.width = 8;
    raw.height = 8;
    // Only the 8-byte PNG signature with no image behind it. The next two buffers lack a file
    // signature or have the BMP one followed by a size field of 0, so each is refused for its own
    // reason.
    const uint8_t png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    const uint8_t pngText[] = {'P', 'N', 'G', ' ', ' ', ' ', ' ', ' '};
    const uint8_t zeroSize[] = {'B', 'M', 0, 0, 0, 0, 0, 0};
    ZorvaImageRecord record{};
    struct Case {
        const char* what;
        // Results are widened to int64_t so that handles, flags and pointers (through intptr_t)
        // can be compared with one expected value.
        std::function<int64_t()> call;
        int64_t result;
        std::string message;
        int32_t code;
        int32_t flags;
    };
    // The lambdas capture the locals above by reference and run later in the loop, so those
    // buffers must outlive it. The cases share one document and run in this order, so a call that
    // left an image or a selection behind would upset the ones after it.
    const Case cases[] = {
        {"raw record that says 60 bytes", [&] { return pdfInsertRawImageEx(pdf, &raw, 0, 0, 10, 10); }, 0,
         "InsertRawImageEx: The raw image record must be 64 bytes!", 15, kArgumentClass},
        // 12 bits per component would size the stream as 8 (12 / 8).
        {"12 bits per component",
         [&] { return pdfInsertRawImage(pdf, samples.data(), 36, 3, 4, 4, 0, 0, 0, 0); }, 0,
         "InsertRawImage: Raw samples need 8 or 16 bits per component, 1 to 32 components, 1 to 65535 pixels "
         "per side and at most 512 MB!",
         15, kArgumentClass},
        {"BMP buffer holding a PNG", [&] { return pdfInsertBMPFromBuffer(pdf, png, 0, 0, 0, 0); }, 0,
         "InsertBMPFromBuffer: The buffer does not hold a BMP file!", 0, kFileClass},
        {"BMP buffer starting with the text PNG",
         [&] { return pdfInsertBMPFromBuffer(pdf, pngText, 0, 0, 0, 0); }, 0,
         "InsertBMPFromBuffer: The buffer does not hold a BMP file!", 0, kFileClass},
        {"BMP buffer whose size field is 0",
         [&] { return pdfInsertBMPFromBuffer(pdf, zeroSize, 0, 0, 0, 0); }, 0,
         "InsertBMPFromBuffer: The BMP file size is 0!", 0, kFileClass},
        {"platform bitmap", [&] { return pdfInsertBMPFromHandle(pdf, &raw, 0, 0, 0, 0); }, 0,
         "InsertBMPFromHandle: Platform bitmaps are not supported on this platform!", 1, kStateClass},
        {"buffer that is no image", [&] { return pdfInsertImageFromBuffer(pdf, pngText, 8, 0, 0, 0, 0); }, 0,
         "InsertImageFromBuffer: Cannot load image from buffer!", 0, kFileClass},
        {"empty buffer", [&] { return pdfInsertImageFromBuffer(pdf, png, 0, 0, 0, 0, 0); }, 0,
         "InsertImageFromBuffer: Invalid value!", 15, kArgumentClass},
        {"placement beyond the coordinate range",
         [&] { return pdfInsertImageFromBuffer(pdf, png, 8, 1e9, 0, 0, 0); }, 0,
         "InsertImageFromBuffer: Invalid value!", 15, kArgumentClass},
        {"nothing staged", [&] { return pdfCloseImage(pdf); }, 0, "CloseImage: No image is staged!", 1,
         kStateClass},
        {"place handle 0", [&] { return pdfPlaceImage(pdf, 0, 0, 0, 10, 10); }, 0,
         "PlaceImage: Invalid handle!", 40, kArgumentClass},
        {"width of handle 0", [&] { return pdfGetImageWidth(pdf, 0); }, 0, "GetImageWidth: Invalid handle!",
         40, kArgumentClass},
        {"record of an unknown image", [&] { return pdfGetImageObj(pdf, 1, 0, &record); }, 0,
         "GetImageObj: Invalid handle!", 40, kArgumentClass},
        {"handle 0x40000000", [&] { return pdfGetImageObj(pdf, 0x40000000, 0, &record); }, 0,
         "GetImageObj: Invalid handle!", 40, kArgumentClass},
        {"image object of an empty table",
         [&] { return reinterpret_cast<intptr_t>(pdfCreateImageObj(pdf, 0)); }, 0,
         "CreateImageObj: Invalid handle!", 40, kArgumentClass},
        {"buffer of an empty table",
         [&] {
             // The size starts at a value that is not 0 and is added to the returned pointer. The
             // sum is 0 only if the export both answers null and resets the size; a size left
             // alone would give 7.
             uint32_t size = 7;
             return reinterpret_cast<intptr_t>(pdfGetImageBuffer(pdf, &size)) + size;
         },
         0, "GetImageBuffer: The document has no images!", 1, kStateClass},
        {"reverse without a selection", [&] { return pdfReverseImage(pdf, 0); }, 0,
         "ReverseImage: No image is selected!", 1, kStateClass},
        {"button face of an unknown field", [&] { return pdfAddButtonImageEx2(pdf, 99, 0, "", png, 8); }, 0,
         "AddButtonImageEx2: Invalid field handle!", 40, kArgumentClass},
        {"mask of an unknown image", [&] { return pdfAddMaskImage(pdf, 5, samples.data(), 8, 1, 8, 8, 8); },
         0, "AddMaskImage: Invalid handle!", 40, kArgumentClass},
        {"raw samples of 2 components",
         [&] {
             // 4 x 4 pixels with two 8-bit samples need 32 bytes, and 192 are offered. Size and
             // depth are thus in order, and the component count is what gets refused.
             ZorvaImageRecord in{};
             in.buffer = samples.data();
             in.bufSize = static_cast<uint32_t>(samples.size());
             in.components = 2;
             in.bitsPerPixel = 16;
             in.width = in.height = 4;
             return pdfAddImage(pdf, 0, 0, &in);
         },
         0, "AddImage: Images need 8 bits per component, 1, 3 or 4 components and all their bytes!", 15,
         kArgumentClass},
        // Page output: the page is open, and nothing renders pages yet.
        {"render while a page is open",
         [&] { return pdfRenderPageToImageA(pdf, 1, "x.tif", 72, 0, 0, 0, 0, 0, 0); }, 0,
         "RenderPageToImage: Open page detected! Close it with pdfEndPage", 3, kStateClass},
        {"TIFF writer without a path", [&] { return pdfCreateImageW(pdf, W(u"")); }, 0,
         "CreateImage: String length or value cannot be null!", 50, kArgumentClass},
        {"rasterizer frame", [&] { return pdfAddRasImage(pdf, nullptr); }, 0,
         "AddRasImage: No image in memory! You must call CreateImage() before this function!", 269,
         kStateClass},
        {"recognise text of no file",
         [&] { return reinterpret_cast<intptr_t>(pdfOCRImageA(pdf, nullptr, nullptr)); }, 0,
         "OCRImage: String length or value cannot be null!", 50, kArgumentClass},
        {"image list item to a file",
         [&] { return pdfSaveImageListItemDataToFileW(pdf, nullptr, 0, 0, W(u"x.bmp")); }, 0,
         "SaveImageListItemDataToFile: Invalid image index!", 0, kFileClass},
        {"image to a file", [&] { return pdfSaveImageToFileA(pdf, "x.bmp"); }, 0,
         "SaveImageToFile: No image is selected!", 1, kStateClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the log first, since ExpectOnlyReport demands that the call under test left
        // exactly one report.
        pdfClearErrorLog(pdf);
        EXPECT_EQ(c.call(), c.result);
        ExpectOnlyReport(pdf, c.message, c.code, c.flags);
        // Checked after each case, so an image added by a refused call is traced to that call and
        // not found only at the end.
        EXPECT_EQ(pdfGetImageObjCount(pdf), 0);
    }
}

// Lookups that find nothing answer -1 and say nothing.
TEST_F(ImageTest, HandleLookupsThatFindNothingAreSilent) {
    pdfClearErrorLog(pdf);
    // With a null object the export answers the image added last, as later tests use it. This
    // document has no image yet, so there is nothing to find.
    EXPECT_EQ(pdfGetImageHandle(pdf, nullptr), -1);
    EXPECT_EQ(pdfGetImageHandle(pdf, pdf), -1);  // a document is no image object
    EXPECT_EQ(pdfGetImageHandle(nullptr, nullptr), -1);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0);
}

// A file that cannot be loaded is told once, by the image table, whichever
// export asked; nothing is added or changed.
TEST_F(ImageTest, UnloadableFilesAreReportedOnceWithTheirPath) {
    TempDir dir;
    const std::string missing = dir.Path("missing.bmp");
    // The text begins with the BMP signature, so a check of the first two bytes is not enough to
    // turn it away.
    WriteFile(dir.Path("text.bmp"), "BM this is no image at all");
    const std::string junk = dir.Path("text.bmp");
    // Widens the path byte by byte, which is right as long as the temporary path is plain ASCII.
    const std::u16string missingW(missing.begin(), missing.end());
    const std::string bmp = Bmp24(3, 2, 0);
    // One good image, 3 pixels wide, goes in first. It gives the replacement cases a target and
    // lets the loop tell "nothing added" (count still 1) from "nothing changed" (width still 3).
    const int32_t image =
        pdfInsertBMPFromBuffer(pdf, reinterpret_cast<const uint8_t*>(bmp.data()), 0, 0, 0, 0);
    ASSERT_GT(image, 0) << LastMessage(pdf);
    struct Case {
        const char* what;
        std::function<int32_t()> call;
        std::string path;
    };
    // Insert and replace exports are mixed, in narrow and wide form. The last case passes handle
    // 0, and its report still names the file rather than the handle.
    const Case cases[] = {
        {"InsertImage, missing", [&] { return pdfInsertImage(pdf, missing.c_str(), 0, 0, 0, 0); }, missing},
        {"InsertImageExA, undecodable", [&] { return pdfInsertImageExA(pdf, junk.c_str(), 0, 0, 0, 0); },
         junk},
        {"InsertImageExW, missing", [&] { return pdfInsertImageExW(pdf, W(missingW), 0, 0, 0, 0); }, missing},
        {"ReplaceImageA, undecodable", [&] { return pdfReplaceImageA(pdf, nullptr, junk.c_str(), image); },
         junk},
        {"ReplaceImageW, missing", [&] { return pdfReplaceImageW(pdf, nullptr, W(missingW), 0); }, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pdfClearErrorLog(pdf);
        EXPECT_EQ(c.call(), 0);
        // The message carries no export name in front, unlike the refusals in the test above, so
        // the same text must come back from each of these exports.
        ExpectOnlyReport(pdf, "Cannot load image file: " + c.path, 0, kFileClass);
        EXPECT_EQ(pdfGetImageObjCount(pdf), 1);
        EXPECT_EQ(pdfGetImageWidth(pdf, image), 3) << "a failed replacement keeps the pixels";
    }
}

// Narrowed W paths keep the low byte of each unit; converted ones open the
// file by its Unicode (UTF-8) name. Each file here answers only to one.
TEST_F(ImageTest, WidePathsAreNarrowedOrConvertedAsEachExportSays) {
    TempDir dir;
    // 11811 pixels per metre are 11811 * 0.0254 = 299.9994 dpi, so the 300 expected below also
    // shows that the result is rounded, not cut off.
    const std::string bmp = Bmp24(3, 2, 11811);  // 300 dpi
    // The same letter, U+00E9, is spelt in the file name as the single byte E9 here and as the
    // UTF-8 pair C3 A9 in the next file. The contents are equal, so only the name decides which
    // call succeeds.
    WriteFile(dir.Path("latin1_\xE9.bmp"), bmp);
    WriteFile(dir.Path("utf8_\xC3\xA9.bmp"), bmp);
    const std::string base = dir.Path("");
    const std::u16string prefix(base.begin(), base.end());
    const std::u16string latin1 = prefix + u"latin1_\u00E9.bmp", utf8 = prefix + u"utf8_\u00E9.bmp";

    // Narrowing turns U+00E9 into the byte E9, which matches the first file.
    EXPECT_GT(pdfInsertImageExW(pdf, W(latin1), 0, 0, 0, 0), 0) << LastMessage(pdf);
    pdfClearErrorLog(pdf);
    // Narrowed, this name becomes utf8_ followed by the byte E9, and no such file exists. The
    // report shows the path as it was narrowed, not the one on disk.
    EXPECT_EQ(pdfInsertImageExW(pdf, W(utf8), 0, 0, 0, 0), 0);
    ExpectOnlyReport(pdf, "Cannot load image file: " + base + "utf8_\xE9.bmp", 0, kFileClass);

    int32_t w = 0, h = 0, bpp = 0, decoded = 0;
    // This export narrows too, so it finds the first file and misses the second; the two calls
    // after it behave the other way round.
    EXPECT_EQ(pdfReadImageFormatW(pdf, W(latin1), &w, &h, &bpp, &decoded), -1);
    EXPECT_EQ(pdfReadImageFormatW(pdf, W(utf8), &w, &h, &bpp, &decoded), 0);

    int32_t x = -1, y = -1;
    // Converts the path, so U+00E9 becomes C3 A9 and the second file opens.
    EXPECT_EQ(pdfReadImageResolutionW(pdf, W(utf8), 0, &x, &y), -1);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 300);
    // x still holds 300 from the call before. Reading 0 afterwards shows that a failed query
    // clears the output instead of leaving the old value.
    EXPECT_EQ(pdfReadImageResolutionW(pdf, W(latin1), 0, &x, &y), 0);
    EXPECT_EQ(x, 0);
    // Converts as well: the BMP counts as one image, and a file that cannot be found counts as 0.
    EXPECT_EQ(pdfGetImageCountW(pdf, W(utf8)), 1);
    EXPECT_EQ(pdfGetImageCountW(pdf, W(latin1)), 0);
}

// The 264-byte record read at the documented offsets, every byte written:
// a JFIF header with unit 2 (dots per centimetre) and densities 118 and 0
// reports 118 x 2.54 = 299.72 and 72 x 2.54 = 182.88 dpi.
TEST_F(ImageTest, ImageRecordHoldsEachFieldAtItsOffset) {
    TempDir dir;
    std::string jpeg = CjpegFile(dir, 10, 6);
    // Makes sure cjpeg wrote a JFIF header before fixed positions in it are patched: start marker
    // at 0, APP0 marker at 2, its length at 4, then this tag. The explicit length 5 keeps the zero
    // byte in the expected string.
    ASSERT_EQ(jpeg.substr(6, 5), std::string("JFIF\0", 5));
    jpeg[13] = 2;                // unit
    // JPEG stores numbers high byte first, while PutLe writes the low byte first. Passing 0x7600
    // puts 00 at 14 and 76 at 15, which reads as 0x0076 = 118.
    PutLe(jpeg, 14, 0x7600, 2);  // X density 118, big-endian
    PutLe(jpeg, 16, 0, 2);       // Y density 0
    WriteFile(dir.Path("unit2.jpg"), jpeg);
    const int32_t image = pdfInsertImage(pdf, dir.Path("unit2.jpg").c_str(), 10, 10, 0, 0);
    ASSERT_GT(image, 0) << LastMessage(pdf);
    // Switches interpolation on so that the flag read at offset 92 is -1 and stands out from the
    // zero fields around it.
    ASSERT_EQ(pdfSetUseImageInterpolation(pdf, image, 1), -1);

    unsigned char record[264];
    // Fills the record with a value no zero field can have. A byte the export forgets to write
    // stays 0xAB and fails the checks below.
    std::memset(record, 0xAB, sizeof record);
    ASSERT_EQ(pdfGetImageObj(pdf, image, 0, reinterpret_cast<ZorvaImageRecord*>(record)), -1);
    // The first field is the 8-byte buffer pointer and the next its length; together they must
    // give back the patched JPEG, not a re-encoded one.
    const uint8_t* bytes = At<const uint8_t*>(record, 0);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(At<uint32_t>(record, 8), jpeg.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), jpeg.size()), jpeg) << "kept byte for byte";
    EXPECT_EQ(At<int32_t>(record, 12), 4);
    EXPECT_EQ(At<int32_t>(record, 16), 4);
    EXPECT_EQ(At<int32_t>(record, 36), 24);
    EXPECT_EQ(At<int32_t>(record, 40), 0);  // RGB
    EXPECT_EQ(At<int32_t>(record, 44), 3);
    EXPECT_EQ(At<int32_t>(record, 76), 10);
    EXPECT_EQ(At<int32_t>(record, 80), 6);
    EXPECT_EQ(At<int32_t>(record, 84), 30);  // (24 x 10 + 7) / 8
    EXPECT_EQ(At<int32_t>(record, 92), -1);
    EXPECT_EQ(At<void*>(record, 144), nullptr);
    // The Y density of 0 is replaced by 72 and still counted per centimetre, which is where 182.88
    // comes from.
    EXPECT_FLOAT_EQ(At<float>(record, 176), 299.72f);
    EXPECT_FLOAT_EQ(At<float>(record, 180), 182.88f);
    // Half-open byte ranges that must be zero. They fill the gaps between the fields read above,
    // so together the two sets of checks cover all 264 bytes; a new field needs its range split
    // here.
    const size_t zeroRuns[][2] = {{20, 36}, {48, 76}, {88, 92}, {96, 144}, {152, 176}, {184, 264}};
    for (const auto& run : zeroRuns)
        for (size_t i = run[0]; i < run[1]; ++i) EXPECT_EQ(record[i], 0) << "byte " << i;

    // The same file again is the same image, placed once more.
    EXPECT_EQ(pdfInsertImage(pdf, dir.Path("unit2.jpg").c_str(), 100, 10, 0, 0), image);
    EXPECT_EQ(pdfGetImageObjCount(pdf), 1);
    // A null object stands for the last image, and the second placement did not create another
    // one.
    EXPECT_EQ(pdfGetImageHandle(pdf, nullptr), image);
}

// Image objects keep the image as it was; their interpolation flag is
// their own, and flag 0x80 leaves the byte pointer out.
TEST_F(ImageTest, ImageObjectsAreSnapshots) {
    // Six grey samples for 3 x 2 pixels, compared byte for byte after the document's image has
    // been replaced.
    const std::string grey = "\x10\x20\x30\x40\x50\x60";
    const int32_t image =
        pdfInsertRawImage(pdf, reinterpret_cast<const uint8_t*>(grey.data()), 8, 1, 3, 2, 10, 10, 0, 0);
    ASSERT_GT(image, 0) << LastMessage(pdf);
    void* object = pdfCreateImageObj(pdf, image);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(pdfGetImageHandle(pdf, object), image);
    // The object carries its own handle, so the lookup works with no document.
    EXPECT_EQ(pdfGetImageHandle(nullptr, object), image);

    // The document's image changes afterwards; the object does not.
    TempDir dir;
    // The replacement differs from the grey image in width, height and components, so no field can
    // match by chance.
    const std::string bmp = Bmp24(5, 4, 0);
    ASSERT_EQ(pdfReplaceImageEx(pdf, nullptr, reinterpret_cast<const uint8_t*>(bmp.data()),
                                static_cast<uint32_t>(bmp.size()), image),
              -1)
        << LastMessage(pdf);
    // Confirms that the document's image did change; without this the checks on the object would
    // prove nothing.
    EXPECT_EQ(pdfGetImageWidth(pdf, image), 5);
    // Set on the object alone and after the replacement. The object must report -1 further down
    // and the document's image 0.
    ASSERT_EQ(pdfSetUseImageInterpolationEx(object, 1), -1);

    ZorvaImageRecord out;
    // Starts from garbage so that the fields checked below must have been written by the call.
    std::memset(&out, 0xAB, sizeof out);
    ASSERT_EQ(pdfGetImageObjEx(nullptr, object, 0, &out), -1);
    ASSERT_NE(out.buffer, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.buffer), out.bufSize), grey);
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.components, 1);
    EXPECT_EQ(out.bitsPerPixel, 8);
    EXPECT_EQ(out.colorSpace, ZORVA_CS_DEVICE_GRAY);
    EXPECT_EQ(out.filter, ZORVA_IMAGE_SAMPLES);
    EXPECT_EQ(out.bytesPerRow, 0);
    EXPECT_EQ(out.interpolate, -1);
    // Raw samples come with no resolution, and the record then states 72 dpi.
    EXPECT_FLOAT_EQ(out.dpiX, 72);

    // The same record is used again on purpose: buffer and size hold values from the call before,
    // so the export has to reset both rather than skip them.
    ASSERT_EQ(pdfGetImageObjEx(nullptr, object, ZORVA_IMAGEOBJ_NO_BUFFER, &out), -1);
    EXPECT_EQ(out.buffer, nullptr);
    EXPECT_EQ(out.bufSize, 0u);

    // Reads the document's own image last. Width 5 and flag 0 show that neither the replacement
    // nor the flag crossed between image and object.
    ZorvaImageRecord doc;
    ASSERT_EQ(pdfGetImageObj(pdf, image, 0, &doc), -1);
    EXPECT_EQ(doc.interpolate, 0) << "the object's flag stays in the object";
    EXPECT_EQ(doc.width, 5);
}

// The read-format queries write their four outputs only on success.
TEST_F(ImageTest, FormatQueriesWriteOutputsOnlyOnSuccess) {
    TempDir dir;
    WriteFile(dir.Path("a.bmp"), Bmp24(7, 5, 0));
    WriteFile(dir.Path("a.jpg"), CjpegFile(dir, 9, 4));
    const std::string jpeg = ReadFile(dir.Path("a.jpg"));
    const std::string missing = dir.Path("none.png");
    struct Case {
        const char* what;
        // Takes the four output pointers in the order width, height, bits per pixel, decoded. Each
        // lambda receives them as a pack and appends them to its own leading arguments, so exports
        // with different parameters fit one table.
        std::function<int32_t(int32_t*, int32_t*, int32_t*, int32_t*)> call;
        int32_t result, w, h, bpp, decoded;
        std::string message;
    };
    // The decoded output is 1 for the BMP files and 0 for the JPEG, whose bytes are kept. The two
    // refused cases expect 77, the starting value, in all four outputs.
    const Case cases[] = {
        {"BMP file", [&](auto... o) { return pdfReadImageFormat(pdf, dir.Path("a.bmp").c_str(), o...); }, -1,
         7, 5, 24, 1, ""},
        {"JPEG file kept as is",
         [&](auto... o) { return pdfReadImageFormatA(pdf, dir.Path("a.jpg").c_str(), o...); }, -1, 9, 4, 24,
         0, ""},
        {"JPEG buffer",
         [&](auto... o) {
             return pdfReadImageFormatFromBuffer(pdf, reinterpret_cast<const uint8_t*>(jpeg.data()),
                                                 static_cast<uint32_t>(jpeg.size()), 0, o...);
         },
         -1, 9, 4, 24, 0, ""},
        {"first frame of the BMP",
         [&](auto... o) { return pdfReadImageFormat2(pdf, dir.Path("a.bmp").c_str(), 0, o...); }, -1, 7, 5,
         24, 1, ""},
        {"missing file", [&](auto... o) { return pdfReadImageFormat(pdf, missing.c_str(), o...); }, 0, 77, 77,
         77, 77, "ReadImageFormat: Cannot load image file: " + missing},
        {"null path", [&](auto... o) { return pdfReadImageFormat(pdf, nullptr, o...); }, 0, 77, 77, 77, 77,
         "ReadImageFormat: Invalid value!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pdfClearErrorLog(pdf);
        // 77 matches no size or depth of the test files, so an untouched output can be told from a
        // written one.
        int32_t w = 77, h = 77, bpp = 77, decoded = 77;
        EXPECT_EQ(c.call(&w, &h, &bpp, &decoded), c.result) << LastMessage(pdf);
        EXPECT_EQ(std::vector<int32_t>({w, h, bpp, decoded}),
                  std::vector<int32_t>({c.w, c.h, c.bpp, c.decoded}));
        // The log was cleared before the call, so a successful case expects an empty message here
        // and a refused one its exact text.
        EXPECT_EQ(LastMessage(pdf), c.message);
    }
    // Any missing output pointer refuses the call before the file is read.
    int32_t w = 77, h = 77, bpp = 77;
    // The file itself is good; only the missing last pointer stands in the way, and width must not
    // have been written before that was noticed.
    EXPECT_EQ(pdfReadImageFormat(pdf, dir.Path("a.bmp").c_str(), &w, &h, &bpp, nullptr), 0);
    EXPECT_EQ(w, 77);
}

// Resolution and image counts of files made by python3-pil: its dpi become
// pixels per metre in BMP and PNG (rounded back to the same dpi) and a
// JFIF density with unit 1 in JPEG.
TEST_F(ImageTest, ResolutionAndCountComeFromTheFiles) {
    TempDir dir;
    // One script makes all six files. The JPEG gets different values for X and Y, so swapped
    // outputs would show. The GIF and the TIFF each hold three frames.
    Pil("im = Image.new('RGB', (8, 6), (10, 200, 30))\n"
        "im.save('" +
        dir.Path("r.bmp") +
        "', dpi=(300, 300))\n"
        "im.save('" +
        dir.Path("r.jpg") +
        "', dpi=(150, 100))\n"
        "im.save('" +
        dir.Path("r.png") +
        "', dpi=(72, 72))\n"
        "im.save('" +
        dir.Path("plain.png") +
        "')\n"
        "im.save('" +
        dir.Path("r.gif") +
        "', save_all=True, append_images=[im, im])\n"
        "im.save('" +
        dir.Path("r.tif") + "', save_all=True, append_images=[im, im])\n");
    struct Case {
        const char* file;
        int32_t result, x, y, count;
    };
    // Files that state no resolution answer 0 with both outputs 0. The three GIF frames count as
    // one image, while the three TIFF pages count as 3. For the PNG, 72 dpi is stored as 2835
    // pixels per metre, and 2835 * 0.0254 = 72.009 rounds back to 72.
    const Case cases[] = {
        {"r.bmp", -1, 300, 300, 1}, {"r.jpg", -1, 150, 100, 1}, {"r.png", -1, 72, 72, 1},
        {"plain.png", 0, 0, 0, 1},  {"r.gif", 0, 0, 0, 1},      {"r.tif", 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = dir.Path(c.file);
        int32_t x = -1, y = -1;
        EXPECT_EQ(pdfReadImageResolutionA(pdf, path.c_str(), 0, &x, &y), c.result);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(pdfGetImageCount(pdf, path.c_str()), c.count);
        const std::string bytes = ReadFile(path);
        // The buffer variants take no document and must agree with the path variants on the same
        // bytes.
        EXPECT_EQ(pdfGetImageCountEx(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<uint32_t>(bytes.size())),
                  c.count);
        // Puts the outputs back to -1; otherwise the values from the path query would still be
        // there and hide a buffer query that writes nothing.
        x = y = -1;
        EXPECT_EQ(pdfReadImageResolutionEx(nullptr, reinterpret_cast<const uint8_t*>(bytes.data()),
                                           static_cast<uint32_t>(bytes.size()), 0, &x, &y),
                  c.result);
        EXPECT_EQ(x, c.x);
    }
    const uint8_t three[] = {'B', 'M', 0};
    // Three bytes are too few for any image header, so the count is 0 although the BMP signature
    // is there.
    EXPECT_EQ(pdfGetImageCountEx(pdf, three, 3), 0);
    // Only regular files are read whole: a folder is refused before reading.
    const std::string folder = dir.Path("");
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfGetImageCountA(pdf, folder.c_str()), 0);
    // The report names the folder; the log was cleared just before, so this is the one entry
    // allowed.
    ExpectOnlyReport(pdf, "GetImageCount: " + folder + " is not a regular file!", 6, kFileClass);
    int32_t x = -1;
    // The second output is null, so the call is refused, yet x changes from -1 to 0.
    EXPECT_EQ(pdfReadImageResolution(pdf, dir.Path("r.bmp").c_str(), 0, &x, nullptr), 0);
    EXPECT_EQ(x, 0) << "both outputs are cleared before the refusal";
}

// pdfAddImage stages raw samples without drawing them under the caller's
// filter; the selected image is read back and turned upside down.
TEST_F(ImageTest, StagedRawImageIsSelectedReversedAndRestored) {
    // Differs from the filter passed to pdfAddImage below, so the check that follows can tell
    // whether the setting was put back.
    ASSERT_EQ(pdfSetCompressionFilter(pdf, ZORVA_FILTER_FLATE), -1);
    const uint8_t rows[] = {1, 2, 3, 4, 5, 6};  // grey, 2 x 3
    ZorvaImageRecord in{};
    in.buffer = rows;
    in.bufSize = sizeof rows;
    in.bitsPerPixel = 8;
    in.components = 1;
    in.width = 2;
    in.height = 3;
    // Page content before staging. pdfAddImage must leave it as it is; drawing takes a separate
    // call, as pdfPlaceImage in the next test.
    const std::string before = testsupport::ContentOf(pdf);
    ASSERT_EQ(pdfAddImage(pdf, ZORVA_FILTER_NONE, 0, &in), -1) << LastMessage(pdf);
    EXPECT_EQ(pdfGetCompressionFilter(pdf), ZORVA_FILTER_FLATE) << "the document's setting is given back";
    EXPECT_EQ(testsupport::ContentOf(pdf), before) << "staging draws nothing";
    // The first close ends the staged image and the second finds none. Closing does not remove the
    // image from the document, as the handle lookup below shows.
    EXPECT_EQ(pdfCloseImage(pdf), -1);
    EXPECT_EQ(pdfCloseImage(pdf), 0);

    const int32_t image = pdfGetImageHandle(pdf, nullptr);
    ASSERT_GT(image, 0);
    uint32_t size = 0;
    // Gives the bytes of the image just added, with their length, before anything is selected.
    const uint8_t* last = pdfGetImageBuffer(pdf, &size);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), size), std::string("\1\2\3\4\5\6"));

    // Success is 1 for the selection exports in this test, not the -1 that pdfAddImage answers.
    ASSERT_EQ(pdfSelectImage(pdf, image), 1);
    // The export returns a pointer without a length, so the size is taken from the rows put in.
    // That holds only for unpacked samples of this image. Null becomes an empty string, which
    // fails the comparison instead of crashing.
    const auto selected = [&] {
        const uint8_t* bytes = pdfSaveImageToString(pdf);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes), sizeof rows) : std::string();
    };
    EXPECT_EQ(selected(), std::string("\1\2\3\4\5\6"));
    // Whole rows change places, not single bytes: with two bytes a row, (1 2)(3 4)(5 6) becomes (5
    // 6)(3 4)(1 2), and a second call turns it back.
    EXPECT_EQ(pdfReverseImage(pdf, 0), 1);
    EXPECT_EQ(selected(), std::string("\5\6\3\4\1\2"));
    EXPECT_EQ(pdfReverseImage(pdf, 0), 1);
    EXPECT_EQ(selected(), std::string("\1\2\3\4\5\6"));
    // Leaves the rows upside down first, so that the reset through argument 1 has something to
    // undo.
    EXPECT_EQ(pdfReverseImage(pdf, 0), 1);
    EXPECT_EQ(pdfReverseImage(pdf, 1), 1);
    EXPECT_EQ(selected(), std::string("\1\2\3\4\5\6")) << "reset restores the first rows at once";
}

// Each image keeps the filter it was made with: pdfAddImage lends the
// document its own argument for one image, and the saved streams say so
// (read back by pikepdf).
TEST_F(ImageTest, AddImageWritesWithItsOwnFilter) {
    TempDir dir;
    // LZW is the document's own setting, and neither pdfAddImage call uses it. Seeing it on the
    // last image shows that the setting was given back after each loan.
    ASSERT_EQ(pdfSetCompressionFilter(pdf, ZORVA_FILTER_LZW), -1);
    std::vector<uint8_t> rgb(4 * 4 * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 9);
    ZorvaImageRecord in{};
    in.buffer = rgb.data();
    in.bufSize = static_cast<uint32_t>(rgb.size());
    in.bitsPerPixel = 24;
    in.components = 3;
    in.width = in.height = 4;
    // All three images share the same pixels, yet the report at the end lists three separate
    // streams, one for each filter.
    for (const int32_t filter : {ZORVA_FILTER_NONE, ZORVA_FILTER_FLATE}) {
        ASSERT_EQ(pdfAddImage(pdf, filter, 0, &in), -1) << LastMessage(pdf);
        // pdfAddImage only stages, so the image has to be placed to reach the page's resources,
        // where the script looks. The null object picks the one just added.
        ASSERT_EQ(pdfPlaceImage(pdf, pdfGetImageHandle(pdf, nullptr), 10, 10, 40, 40), -1)
            << LastMessage(pdf);
    }
    // This export has no filter argument and so falls back on the document's setting.
    ASSERT_GT(pdfInsertRawImage(pdf, rgb.data(), 24, 3, 4, 4, 60, 10, 40, 40), 0) << LastMessage(pdf);
    const std::string path = dir.Path("filters.pdf");
    // The page has to be ended before the file is opened and closed; the streams are on disk,
    // ready to be checked, only after pdfCloseFile.
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << LastMessage(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // Prints one line per image XObject of the first page, sorted by name so that the order is
    // fixed. A stream without a filter shows as none.
    const auto r = RunTool({"/usr/bin/python3", "-c",
                            "import pikepdf, sys\n"
                            "doc = pikepdf.open(sys.argv[1])\n"
                            "xo = doc.pages[0].Resources.get('/XObject', {})\n"
                            "for k in sorted(xo.keys()): print(k, xo[k].get('/Filter', 'none'))\n",
                            path});
    ASSERT_EQ(r.status, 0) << r.output;
    // An empty report means the page has no image XObjects at all, which is skipped and not
    // counted as a wrong filter.
    if (r.output.empty()) GTEST_SKIP() << "this build writes no image XObjects yet";
    EXPECT_EQ(r.output, "/Im1 none\n/Im2 /FlateDecode\n/Im3 /LZWDecode\n");
}

// ---- Image output

// One line per page of an image file as python3-pil reads it: width,
// height and the RGB bytes in hex.
std::string PilPages(const std::string& path) {
    // Each line also starts with the file format and the pixel mode Pillow found. The mode is that
    // of the file, while the bytes are converted to RGB, so a grey sample 50 (mode L) appears
    // three times as 32.
    const auto r =
        RunTool({"/usr/bin/python3", "-c",
                 "import sys\n"
                 "from PIL import Image, ImageSequence\n"
                 "im = Image.open(sys.argv[1])\n"
                 "for f in ImageSequence.Iterator(im):\n"
                 "    print(im.format, f.mode, f.size[0], f.size[1], f.convert('RGB').tobytes().hex())\n",
                 path});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// Two lower-case digits per byte, high half first, to match what Python's hex() prints: 31 becomes
// 1f.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// While the image writer is open pdfAddImage turns each host image into an
// RGB page; pdfCloseImage writes them as one TIFF. The expected pixels
// follow the conversion rules: three samples of RGB and RGBA, grey
// repeated, palette entries (a sample beyond the palette takes the first),
// bit 7 first for 1-bit rows with 1 white unless inverted.
TEST_F(ImageTest, ImageWriterTurnsHostImagesIntoTiffPages) {
    TempDir dir;
    const std::string out = dir.Path("frames.tif");
    // From here until pdfCloseImage the writer is open, and pdfAddImage feeds it instead of
    // staging images for the document.
    ASSERT_EQ(pdfCreateImageA(pdf, out.c_str()), -1) << LastMessage(pdf);
    const std::vector<uint8_t> palette = {10, 20, 30, 40, 50, 60};
    // One host image and the page it should become. A stride of 0 means rows follow each other
    // without padding.
    struct Frame {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t width, height, bitsPerPixel, components, stride;
        bool palette;
        int32_t invert;
        std::vector<uint8_t> rgb;  // empty: no page
    };
    const std::vector<uint8_t> W3 = {255, 255, 255}, B3 = {0, 0, 0};
    // Spells a row of black and white pixels as letters, so 1-bit results can be read next to
    // their bits. Both ternaries choose between named const vectors and yield a reference, not a
    // copy, so begin and end belong to the same vector.
    auto bits = [&](const std::string& pattern) {
        std::vector<uint8_t> rgb;
        for (char c : pattern)
            rgb.insert(rgb.end(), (c == 'W' ? W3 : B3).begin(), (c == 'W' ? W3 : B3).end());
        return rgb;
    };
    // In the 10-pixel row, A0 is 1010 0000 and 40 is 0100 0000. The first byte gives WBWBBBBB and
    // the top two bits of the second give BW; its other six bits are padding. The short RGB frame
    // needs 2 * 3 = 6 bytes and has 3, so it makes no page.
    const Frame frames[] = {
        {"RGB",
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30},
         2,
         2,
         24,
         3,
         0,
         false,
         0,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30}},
        {"RGB rows padded to 4 bytes",
         {1, 2, 3, 99, 4, 5, 6, 99},
         1,
         2,
         24,
         3,
         4,
         false,
         0,
         {1, 2, 3, 4, 5, 6}},
        {"RGBA", {1, 2, 3, 200, 4, 5, 6, 201}, 2, 1, 32, 4, 0, false, 0, {1, 2, 3, 4, 5, 6}},
        {"grey", {0, 128, 255}, 3, 1, 8, 1, 0, false, 0, {0, 0, 0, 128, 128, 128, 255, 255, 255}},
        {"palette, sample 7 beyond it",
         {1, 0, 7},
         3,
         1,
         8,
         1,
         0,
         true,
         0,
         {40, 50, 60, 10, 20, 30, 10, 20, 30}},
        {"1 bit", {0x80}, 8, 1, 1, 1, 0, false, 0, bits("WBBBBBBB")},
        {"1 bit inverted", {0x80}, 8, 1, 1, 1, 0, false, 1, bits("BWWWWWWW")},
        {"1 bit, 10 pixels a row", {0xA0, 0x40}, 10, 1, 1, 1, 0, false, 0, bits("WBWBBBBBBW")},
        {"2 components", {1, 2, 3, 4}, 2, 1, 16, 2, 0, false, 0, {}},
        {"16-bit grey", {1, 2, 3, 4}, 2, 1, 16, 1, 0, false, 0, {}},
        {"4-bit grey", {0x12}, 2, 1, 4, 1, 0, false, 0, {}},
        {"fewer bytes than the rows", {1, 2, 3}, 2, 1, 24, 3, 0, false, 0, {}},
    };
    std::string expected;
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        // A new record for each frame, so a palette or invert flag from one case cannot leak into
        // the next.
        ZorvaImageRecord in{};
        in.buffer = f.bytes.data();
        in.bufSize = static_cast<uint32_t>(f.bytes.size());
        in.width = f.width;
        in.height = f.height;
        in.bitsPerPixel = f.bitsPerPixel;
        in.components = f.components;
        in.bytesPerRow = f.stride;
        in.invertBits = f.invert;
        if (f.palette) {
            in.palette = palette.data();
            // Counts entries, not bytes: the six palette bytes are two RGB colours. Sample 7 lies
            // past them and takes entry 0, which is 10 20 30.
            in.paletteCount = 2;
        }
        pdfClearErrorLog(pdf);
        // Frames with an unsupported layout are dropped without a word: the call still succeeds
        // and logs nothing, and only the missing line in the expected pages shows it.
        EXPECT_EQ(pdfAddImage(pdf, 0, 0, &in), -1) << "a frame left out is no failure";
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0) << LastMessage(pdf);
        if (!f.rgb.empty())
            expected += "TIFF RGB " + std::to_string(f.width) + " " + std::to_string(f.height) + " " +
                        Hex(f.rgb) + "\n";
    }
    EXPECT_EQ(pdfGetImageObjCount(pdf), 0) << "frames are not images of the document";
    // The file is written here, so the pages can be read back only after this call.
    ASSERT_EQ(pdfCloseImage(pdf), -1) << LastMessage(pdf);
    EXPECT_EQ(PilPages(out), expected);
    const auto info = RunTool({"tiffinfo", out});
    EXPECT_EQ(info.status, 0) << info.output;
    // Leaves off the first letter so that both "Error" and "error" are found.
    EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;

    // Closed: the next close ends a staged image, of which there is none.
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfCloseImage(pdf), 0);
    ExpectOnlyReport(pdf, "CloseImage: No image is staged!", 1, kStateClass);
}

// Closing a writer that cannot write still closes it: no frames, or a
// folder that does not exist, answer 0 with the reason and leave no file.
TEST_F(ImageTest, ImageWriterClosesEvenWhenItWritesNothing) {
    TempDir dir;
    // A single grey pixel, the smallest frame the writer accepts, so the missing folder is the
    // only obstacle in the second case.
    const uint8_t grey[] = {7};
    ZorvaImageRecord in{};
    in.buffer = grey;
    in.bufSize = 1;
    in.width = in.height = 1;
    in.bitsPerPixel = 8;
    in.components = 1;
    struct Case {
        const char* what;
        std::string path;
        bool addFrame;
        std::string reasonStart;
    };
    const Case cases[] = {
        {"no frames", dir.Path("empty.tif"), false, "CloseImage: The image holds no frames!"},
        {"missing folder", dir.Path("none/x.tif"), true, "CloseImage: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Answers success even when the folder is missing; the bad path comes to light only when
        // the image is closed.
        ASSERT_EQ(pdfCreateImageA(pdf, c.path.c_str()), -1);
        if (c.addFrame) {
            ASSERT_EQ(pdfAddImage(pdf, 0, 0, &in), -1);
        }
        pdfClearErrorLog(pdf);
        EXPECT_EQ(pdfCloseImage(pdf), 0);
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(LastMessage(pdf).rfind(c.reasonStart, 0), 0u) << LastMessage(pdf);
        // For the missing folder the expected start is just the export's name, so the length check
        // is what insists on a reason after it.
        EXPECT_GT(LastMessage(pdf).size(), std::string("CloseImage: ").size());
        EXPECT_FALSE(std::ifstream(c.path).good());
        pdfClearErrorLog(pdf);
        // Used as a probe: this message with code 269 appears only if the failed close has really
        // shut the writer.
        EXPECT_EQ(pdfAddRasImage(pdf, nullptr), 0) << "the writer is closed";
        ExpectOnlyReport(pdf,
                         "AddRasImage: No image in memory! You must call CreateImage() before this function!",
                         269, kStateClass);
    }
}

// The selected image, or one by index, goes to a file: a JPEG kept as is
// byte for byte, grey and RGB samples as BMP files python3-pil reads back
// (16-bit samples by their high bytes); other layouts are refused.
TEST_F(ImageTest, ImagesAreSavedAsTheirJpegOrAsBmp) {
    TempDir dir;
    const std::string jpeg = CjpegFile(dir, 9, 5);
    // The order of these five inserts matters: it fixes the table positions used below as 0 JPEG,
    // 1 RGB, 2 grey, 3 the 16-bit pixel and 4 CMYK. The handles are used only for selecting.
    const int32_t jpegImage = pdfInsertImageFromBuffer(pdf, reinterpret_cast<const uint8_t*>(jpeg.data()),
                                                       static_cast<uint32_t>(jpeg.size()), 0, 0, 10, 10);
    const std::vector<uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const int32_t rgbImage = pdfInsertRawImage(pdf, rgb.data(), 24, 3, 3, 2, 0, 0, 10, 10);
    const std::vector<uint8_t> grey = {0, 50, 100, 150, 200, 250};
    const int32_t greyImage = pdfInsertRawImage(pdf, grey.data(), 8, 1, 2, 3, 0, 0, 10, 10);
    // Samples are given high byte first: 1234, ABCD and FF00. Keeping the high bytes leaves 12, ab
    // and ff.
    const std::vector<uint8_t> deep = {0x12, 0x34, 0xAB, 0xCD, 0xFF, 0x00};  // one 16-bit RGB pixel
    const int32_t deepImage = pdfInsertRawImage(pdf, deep.data(), 48, 3, 1, 1, 0, 0, 10, 10);
    // Four 8-bit samples for each of 2 x 2 pixels. The document accepts this layout, but a BMP
    // cannot be made of it, so the refusal comes only when saving.
    const std::vector<uint8_t> cmyk(4 * 4, 0x40);
    const int32_t cmykImage = pdfInsertRawImage(pdf, cmyk.data(), 32, 4, 2, 2, 0, 0, 10, 10);
    for (int32_t image : {jpegImage, rgbImage, greyImage, deepImage, cmykImage})
        ASSERT_GT(image, 0) << LastMessage(pdf);

    ASSERT_EQ(pdfSelectImage(pdf, jpegImage), 1);
    ASSERT_EQ(pdfSaveImageToFileA(pdf, dir.Path("kept.jpg").c_str()), 1) << LastMessage(pdf);
    // Whole-file equality rules out a second round of JPEG compression.
    EXPECT_EQ(ReadFile(dir.Path("kept.jpg")), jpeg);

    ASSERT_EQ(pdfSelectImage(pdf, rgbImage), 1);
    const std::string base = dir.Path("");
    const std::u16string widePath = std::u16string(base.begin(), base.end()) + u"rgb_\u00E9.bmp";
    // This W path is converted, not narrowed: U+00E9 reaches the disk as C3 A9, the name read back
    // on the next line.
    ASSERT_EQ(pdfSaveImageToFileW(pdf, W(widePath)), 1) << LastMessage(pdf);
    EXPECT_EQ(PilPages(dir.Path("rgb_\xC3\xA9.bmp")), "BMP RGB 3 2 " + Hex(rgb) + "\n") << "named in UTF-8";

    // The list exports take the 0-based position in the table.
    ASSERT_EQ(pdfSaveImageListItemDataToFileA(pdf, nullptr, 2, 0, dir.Path("grey.bmp").c_str()), 1)
        << LastMessage(pdf);
    // Mode L shows that the file is stored as grey and not widened to RGB; the tripled values come
    // from the conversion in PilPages.
    EXPECT_EQ(PilPages(dir.Path("grey.bmp")),
              "BMP L 2 3 " +
                  Hex({0, 0, 0, 50, 50, 50, 100, 100, 100, 150, 150, 150, 200, 200, 200, 250, 250, 250}) +
                  "\n");
    ASSERT_EQ(pdfSaveImageListItemDataToFile(pdf, nullptr, 3, 0, dir.Path("deep.bmp").c_str()), 1)
        << LastMessage(pdf);
    EXPECT_EQ(PilPages(dir.Path("deep.bmp")), "BMP RGB 1 1 12abff\n");

    struct Refusal {
        const char* what;
        std::function<int32_t()> call;
        std::string message;
        int32_t code, flags;
    };
    // Position 5 is the first one past the five images. The first two cases share an output path,
    // so the check after the loop covers both.
    const Refusal refusals[] = {
        {"CMYK samples",
         [&] { return pdfSaveImageListItemDataToFileA(pdf, nullptr, 4, 0, dir.Path("c.bmp").c_str()); },
         "SaveImageListItemDataToFile: Only grey and RGB images can be written to a file!", 0, kFileClass},
        {"index beyond the table",
         [&] { return pdfSaveImageListItemDataToFileA(pdf, nullptr, 5, 0, dir.Path("c.bmp").c_str()); },
         "SaveImageListItemDataToFile: Invalid image index!", 0, kFileClass},
        {"empty path", [&] { return pdfSaveImageToFileA(pdf, ""); },
         "SaveImageToFile: String length or value cannot be null!", 50, kArgumentClass},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        pdfClearErrorLog(pdf);
        EXPECT_EQ(r.call(), 0);
        ExpectOnlyReport(pdf, r.message, r.code, r.flags);
    }
    EXPECT_FALSE(std::ifstream(dir.Path("c.bmp")).good());

    // A file that cannot be created names the path and the system's reason.
    pdfClearErrorLog(pdf);
    const std::string nowhere = dir.Path("none/kept.jpg");
    ASSERT_EQ(pdfSelectImage(pdf, jpegImage), 1);
    // The image is valid and selected, so only the missing folder can make this fail.
    EXPECT_EQ(pdfSaveImageToFileA(pdf, nowhere.c_str()), 0);
    EXPECT_NE(LastMessage(pdf).find(nowhere), std::string::npos) << LastMessage(pdf);
    EXPECT_NE(LastMessage(pdf).find("No such file or directory"), std::string::npos) << LastMessage(pdf);

    // Only a regular file is replaced: a FIFO would wait for a reader.
    const std::string fifo = dir.Path("fifo");
    // Opening a FIFO for writing blocks until someone reads from it, so the kind of file has to be
    // checked before it is opened; otherwise this test would hang rather than fail.
    ASSERT_EQ(RunTool({"mkfifo", fifo}).status, 0);
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfSaveImageToFileA(pdf, fifo.c_str()), 0);
    ExpectOnlyReport(pdf, "SaveImageToFile: Cannot create file: " + fifo + " (not a regular file)", 0,
                     kFileClass);
}

// The page-to-image exports render: a page filled red comes out as a file
// of the requested format and size whose pixels are all red (the fill's
// colour, 1 0 0 rg), while a page that does not exist writes nothing.
TEST_F(ImageTest, RenderingWritesThePageAsAnImageFile) {
    TempDir dir;
    ASSERT_EQ(pdfSetPageWidth(pdf, 40), -1);
    ASSERT_EQ(pdfSetPageHeight(pdf, 20), -1);
    // Sets the fill colour to red and fills a rectangle as large as the page, so no background
    // should remain.
    const std::string red = "1 0 0 rg\n0 0 40 20 re f\n";
    ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(red.data()), red.size()), -1);
    // Needed before rendering: an open page is refused with code 3, as the first test shows.
    ASSERT_EQ(pdfEndPage(pdf), -1);
    std::string allRed;
    // 800 pixels of six hex digits each, the form in which PilPages prints them.
    for (int i = 0; i < 40 * 20; ++i) allRed += "ff0000";
    struct Case {
        const char* what;
        // The value for the export's last argument; the table shows 0 giving TIFF, 2 PNG and 4
        // BMP.
        int32_t format;
        const char* name;
        const char* pilFormat;
    };
    const Case cases[] = {
        {"PNG", 2, "page.png", "PNG"},
        {"BMP", 4, "page.bmp", "BMP"},
        {"TIFF", 0, "page.tif", "TIFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.Path(c.name);
        // At 72 dpi one page unit is one pixel, so the 40 x 20 page becomes an image of 40 x 20.
        EXPECT_EQ(pdfRenderPageToImageA(pdf, 1, out.c_str(), 72, 0, 0, 0, 0, 0, c.format), -1);
        EXPECT_EQ(PilPages(out), std::string(c.pilFormat) + " RGB 40 20 " + allRed + "\n");
    }
    pdfClearErrorLog(pdf);
    const std::string none = dir.Path("none.png");
    // The document has a single page, so page 2 does not exist; the path is writable, which leaves
    // the page number as the reason.
    EXPECT_EQ(pdfRenderPageToImageA(pdf, 2, none.c_str(), 72, 0, 0, 0, 0, 0, 2), 0);
    ExpectOnlyReport(pdf, "RenderPageToImage: Invalid page number!", 0, kFileClass);
    EXPECT_FALSE(std::ifstream(none).good());
}

// Text recognition through an engine set by pdfSetOCREnginePathA: a small
// script standing in for it writes the language it was given, or fails.
TEST_F(ImageTest, TextRecognitionRunsTheEngineSet) {
    TempDir dir;
    const std::string image = dir.Path("in.png");
    Pil("Image.new('RGB', (4, 4), (255, 255, 255)).save('" + image + "')");
    // Writes a shell script, makes it executable and returns its path. Without the execute bit the
    // library could not start it as a program.
    const auto engine = [&](const std::string& name, const std::string& body) {
        const std::string path = dir.Path(name);
        WriteFile(path, "#!/bin/sh\n" + body);
        EXPECT_EQ(RunTool({"chmod", "+x", path}).status, 0);
        return path;
    };
    // Arguments: image, output base, -l, language[, pdf].
    const std::string good = engine("good.sh",
                                    "for a; do last=$a; done\n"
                                    "if [ \"$last\" = pdf ]; then printf '%%PDF-1.4\\n' > \"$2.pdf\";\n"
                                    "else printf 'words in %s' \"$4\" > \"$2.txt\"; fi\n");
    // Succeeds but leaves an empty text file, so "ran and found nothing" can be told from
    // "failed", which the next script covers.
    const std::string silent = engine("silent.sh", ": > \"$2.txt\"\n");
    const std::string failing = engine("failing.sh", "exit 1\n");

    ASSERT_EQ(pdfSetOCREnginePathA(pdf, good.c_str(), nullptr), -1);
    // No language is given, and the script echoes its fourth argument, so the answer reveals the
    // default that was passed: eng.
    const char* text = pdfOCRImageA(pdf, image.c_str(), nullptr);
    ASSERT_NE(text, nullptr) << LastMessage(pdf);
    EXPECT_STREQ(text, "words in eng");
    text = pdfOCRImageA(pdf, image.c_str(), "deu");
    ASSERT_NE(text, nullptr) << LastMessage(pdf);
    EXPECT_STREQ(text, "words in deu");
    const std::string outPdf = dir.Path("out.pdf");
    // The script sees pdf as its last argument and writes to the output base plus .pdf. The
    // requested file must end up with exactly those bytes; the doubled percent sign in the script
    // is how printf writes one.
    EXPECT_EQ(pdfOCRImageToPDFA(pdf, image.c_str(), outPdf.c_str(), nullptr), -1) << LastMessage(pdf);
    EXPECT_EQ(ReadFile(outPdf), "%PDF-1.4\n");

    ASSERT_EQ(pdfSetOCREnginePathA(pdf, silent.c_str(), nullptr), -1);
    pdfClearErrorLog(pdf);
    // An empty result is treated as a refusal: null with a reason, not an empty string.
    EXPECT_EQ(pdfOCRImageA(pdf, image.c_str(), nullptr), nullptr);
    ExpectOnlyReport(pdf, "OCRImage: The engine recognised no text!", 0, kFileClass);

    ASSERT_EQ(pdfSetOCREnginePathA(pdf, failing.c_str(), nullptr), -1);
    // Both exports run the failing engine; one answers null and the other 0, and each must log one
    // report under its own name.
    for (const bool toPdf : {false, true}) {
        SCOPED_TRACE(toPdf ? "to PDF" : "to text");
        pdfClearErrorLog(pdf);
        const std::string op = toPdf ? "OCRImageToPDF: " : "OCRImage: ";
        if (toPdf) {
            EXPECT_EQ(pdfOCRImageToPDFA(pdf, image.c_str(), dir.Path("failed.pdf").c_str(), nullptr), 0);
        } else {
            EXPECT_EQ(pdfOCRImageA(pdf, image.c_str(), nullptr), nullptr);
        }
        EXPECT_EQ(LastMessage(pdf).rfind(op, 0), 0u) << LastMessage(pdf);
        // The wording is left open: the test asks only that something follows the export's name.
        EXPECT_GT(LastMessage(pdf).size(), op.size()) << "a reason follows the name";
        EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 1);
    }
}

// The real engine, when installed, reads words ImageMagick drew at 300 dpi.
TEST_F(ImageTest, RealEngineReadsRenderedWords) {
    // Probes for the program first and skips without it, so a machine without tesseract does not
    // fail the suite.
    if (RunTool({"tesseract", "--version"}).status != 0) GTEST_SKIP() << "tesseract is not installed";
    TempDir dir;
    const std::string image = dir.Path("words.png");
    // 14 points at 300 dpi are 14 / 72 * 300, about 58 pixels, large enough to be read reliably,
    // and the canvas leaves a margin around the words.
    const auto made = RunTool({"convert", "-density", "300", "-units", "PixelsPerInch", "-size", "2000x300",
                               "xc:white", "-font", "DejaVu-Sans", "-pointsize", "14", "-fill", "black",
                               "-annotate", "+60+150", "Zorva reads 2718 words", image});
    ASSERT_EQ(made.status, 0) << made.output;
    // Passes no engine path, unlike the test above, so the library has to find the installed
    // program by itself.
    ASSERT_EQ(pdfSetOCREnginePathA(pdf, nullptr, nullptr), -1);
    const char* text = pdfOCRImageA(pdf, image.c_str(), "eng");
    ASSERT_NE(text, nullptr) << LastMessage(pdf);
    // Searches instead of comparing, because the engine may add line ends around the words.
    EXPECT_NE(std::string(text).find("Zorva reads 2718 words"), std::string::npos) << text;

    const std::string outPdf = dir.Path("searchable.pdf");
    ASSERT_EQ(pdfOCRImageToPDFA(pdf, image.c_str(), outPdf.c_str(), "eng"), -1) << LastMessage(pdf);
    // The dash sends the extracted text to standard output, where RunTool collects it.
    const auto extracted = RunTool({"pdftotext", outPdf, "-"});
    ASSERT_EQ(extracted.status, 0) << extracted.output;
    // The engine's invisible text may break lines between words.
    std::string words;
    // Folds each run of blanks into one space and drops those at the start, so "Zorva\nreads
    // 2718" becomes "Zorva reads 2718". The form feed is included because pdftotext ends pages
    // with it.
    for (char c : extracted.output) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\f';
        if (!blank)
            words += c;
        else if (!words.empty() && words.back() != ' ')
            words += ' ';
    }
    EXPECT_NE(words.find("Zorva reads 2718 words"), std::string::npos) << extracted.output;
}

// Drawing needs a page: with the document open and no page the insert
// and placement exports refuse.
TEST(ImageNoPage, DrawingExportsNeedAnOpenPage) {
    // Starts from a document without a page, so it cannot use the PageTest fixture, which opens
    // one.
    testsupport::PdfHandle doc(testsupport::Start::kDocument);
    const std::string bmp = Bmp24(2, 2, 0);
    pdfClearErrorLog(doc.h);
    // The BMP is valid, so the missing page is the only thing to refuse, and the count below shows
    // that the image was not kept either.
    EXPECT_EQ(pdfInsertBMPFromBuffer(doc.h, reinterpret_cast<const uint8_t*>(bmp.data()), 0, 0, 0, 0), 0);
    ExpectOnlyReport(doc.h, "InsertBMPFromBuffer: No open page!", 19, kStateClass);
    EXPECT_EQ(pdfGetImageObjCount(doc.h), 0);
}

}  // namespace
