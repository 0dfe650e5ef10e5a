// JBIG2 image XObjects drawn as readers draw them. Each stream is put
// together here from segments: a page information segment, a region whose
// bitmaps are MMR-coded (the Group 4 strips of make_jbig2_strips.py, cut
// from TIFF files that ImageMagick wrote) and, mostly, an end-of-page
// segment. Each row is a page rendered at 150 dpi over an orange ground and
// held to the fidelity rule against `mutool draw -N` and pdftoppm. Hostile
// streams go to the decoder itself, which must refuse them within bounded
// memory and say why.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "images/jbig2_decode.h"
#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "support/peak_memory.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;

// 64 x 40: a frame, a filled block, a diagonal and a dotted row (82 bytes).
const std::string kPageStrip(
    "\x26\xA0\x78\x6F\x28\xCF\xF9\x1A\xBD\xBF\x6F\xCE\x06\x86\xFF\x6F\xF6\xFF\x6F\xF6\xFF\x6F\xF6\xFF"
    "\x6F\xF6\xFF\x6F\xF6\xFF\x6F\xF6\xFF\x6F\xC5\xBF\x6F\xDB\xF6\xFD\xBF\x6F\xDB\xF6\xFD\xBF\x6F\xB2"
    "\xF9\x7C\xBE\x5F\x2F\x97\xCB\xE5\xF2\xF9\x7C\xBE\x5F\x2F\x84\x08\x8F\x74\x22\x22\x22\x22\x22\x22"
    "\x22\xC7\xBE\xFB\xFF\xFF\xC6\x00\x20\x02",
    82);
// 8 x 4: two 4 x 4 patterns, white and black but for one corner (6 bytes).
const std::string kPatternStrip("\x36\xFE\xA0\x02\x00\x20", 6);
// 16 x 10: a checkerboard of 2 x 2 cells with a black bar in row 8 (36 bytes).
const std::string kGridStrip(
    "\x26\xB9\x7C\xBE\x5F\xFF\xC3\x08\x20\x82\x08\x2F\xF8\x41\x04\x10\x41\x04\x17\xFE\x18\x41\x04\x10"
    "\x41\x7F\xC2\x11\x1C\xEE\x77\x3B\x85\x00\x10\x01",
    36);

// The page refined (make_jbig2_refinement.py): the block hollowed, a
// second stroke and a bar added. Template 0, default adaptive pixels (51 bytes)
const std::string kRefine0(
    "\xFE\x8A\x0D\x97\x42\xCF\xDF\x7A\x53\x22\x38\x5D\x84\x25\x72\xBA\x2A\x72\x71\x66\x44\xB2\x2F\x8F"
    "\x01\xC4\x74\xFF\x17\xD8\x13\xB9\xFF\x4E\x5F\xAB\xFF\x61\xE1\xBB\xF8\xEA\x78\xA1\xF2\x24\xD3\xFF"
    "\x7F\xFF\xAC",
    51);
// Refine0Typical (58 bytes)
const std::string kRefine0Typical(
    "\xFF\x1A\xB3\x6E\x10\x2A\x53\x7D\x00\x4B\x10\xFA\x74\xA4\x89\x7E\x51\xF9\x2B\x9E\x7C\x7D\xD2\xD0"
    "\xA4\x16\xE1\x65\xC4\x21\x63\xCC\x2B\x2E\x67\xBD\xE4\x9E\xA5\x21\xBF\x1B\xB1\xF0\xE9\x70\x42\xE2"
    "\x3D\x5C\x18\x43\x4E\xF4\xAC\x7F\xFF\xAC",
    58);
// Refine1 (47 bytes)
const std::string kRefine1(
    "\xFD\x04\x43\x4C\x76\x52\x70\x13\x7B\x0C\x0E\x39\xCF\x67\xC7\x4D\xA3\x1B\x8C\x7F\x62\x86\x48\x83"
    "\x99\x17\xC4\xD1\x59\x5C\x5F\xDA\xB8\x6F\xA5\x90\x27\xAA\xF7\x4D\x68\xB9\xB1\x82\x0F\xFF\xAC",
    47);
// Refine1Typical (50 bytes)
const std::string kRefine1Typical(
    "\xFE\x6E\x59\xA6\x3B\xCB\x90\xF2\xC8\x2D\xD6\xF7\xE3\x08\x69\x97\x83\xC4\xED\xC9\x6D\x10\x99\x74"
    "\xCC\x26\xC2\x6B\x46\xE7\x76\x35\x78\xB7\xB2\xC9\x80\x95\xAA\xE8\xA2\x9C\xE1\xF1\xB1\xBC\x2A\x54"
    "\xFF\xAC",
    50);

// The halftone page refined: a hollow frame over its middle, template 1.
// HalftoneFramed (46 bytes)
const std::string kHalftoneFramed(
    "\xF5\x29\x12\xF2\x18\xB1\x06\xE8\xAF\xA2\x0E\xCC\xBD\x40\x7E\x9E\xB1\x5C\xA5\xA6\x55\x5F\x22\x2F"
    "\xAB\x4F\xE4\xF5\x74\x06\x5F\xF3\xFC\x2C\xC4\xDA\xCF\x5A\xCC\x0C\x29\x50\x64\x9A\xFF\xAC",
    46);
// Two letters, 7 x 9 and 5 x 9 (19 bytes), and text regions that place seven
// of them in two strips, four refined to other sizes at moved positions.
// Letters (19 bytes)
const std::string kLetters(
    "\x47\xD2\x06\x61\x21\x7C\xE4\x7E\x2E\x9D\x47\x7D\x50\x60\x46\xAC\x7F\xFF\xAC",
    19);
// Text0 (46 bytes)
const std::string kText0(
    "\x9F\xAC\x82\x32\x75\x26\x53\x4F\x54\xEC\x6A\x29\x94\x78\x02\x15\x96\x8C\xAF\x56\xA3\x12\xD2\x91"
    "\xB6\x89\xDA\xD0\xE6\x11\x62\xCF\xF9\xF8\x0D\xCD\x80\xDF\x5E\x45\xDB\x07\xD5\x6F\xFF\xAC",
    46);
// Text0Moved (47 bytes)
const std::string kText0Moved(
    "\x9F\xAC\x82\x88\x76\x26\x53\x4F\x54\xEC\x65\xCC\x4F\x34\x10\x42\xB2\xD1\x94\x19\x42\xB2\x13\xF1"
    "\x3B\x68\x9D\x44\x93\xA4\x8F\x9F\x3B\x97\x88\xFE\xBF\xAF\x22\x4E\xFE\x70\x72\x55\xEF\xFF\xAC",
    47);
// Text1 (44 bytes)
const std::string kText1(
    "\x9F\xAC\x81\xB1\x73\xA6\x6D\x4F\xCF\x12\x50\xFD\x43\x5B\x94\xCD\x47\x5C\x43\xFA\x37\x44\x40\xDB"
    "\x44\xC0\x55\xB5\xFD\x78\xFC\x6F\x5F\x23\xD2\x32\xE4\x8E\xDA\x94\x96\x49\xFF\xAC",
    44);

std::string Be(uint64_t v, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
    return out;
}

// A segment header and its data; refs lists the segments it refers to.
std::string Segment(uint32_t number, uint8_t type, uint8_t page, const std::string& data,
                    const std::vector<uint8_t>& refs = {}) {
    std::string out = Be(number, 4);
    out.push_back(static_cast<char>(type));
    out.push_back(static_cast<char>(refs.size() << 5));
    for (uint8_t r : refs) out.push_back(static_cast<char>(r));
    out.push_back(static_cast<char>(page));
    return out + Be(data.size(), 4) + data;
}

std::string PageInformation(uint32_t number, uint32_t width, uint32_t height) {
    return Segment(number, 48, 1, Be(width, 4) + Be(height, 4) + Be(0, 4) + Be(0, 4) + Be(0, 1) + Be(0, 2));
}

// A region of the page's top left corner, combined by OR.
std::string RegionInformation(uint32_t width, uint32_t height) {
    return Be(width, 4) + Be(height, 4) + Be(0, 4) + Be(0, 4) + Be(0, 1);
}

// An immediate generic region, MMR-coded.
std::string GenericRegion(uint32_t number, uint32_t width, uint32_t height, const std::string& mmr) {
    return Segment(number, 38, 1, RegionInformation(width, height) + Be(1, 1) + mmr);
}

std::string EndOfPage(uint32_t number) { return Segment(number, 49, 1, ""); }

// The 64 x 40 picture as one generic region.
std::string GenericPage() {
    return PageInformation(0, 64, 40) + GenericRegion(1, 64, 40, kPageStrip) + EndOfPage(2);
}

// Shared segments: a pattern dictionary of two 4 x 4 patterns (segment 0,
// MMR-coded, gray values up to 1).
std::string PatternGlobals() {
    return Segment(0, 16, 0, Be(1, 1) + Be(4, 1) + Be(4, 1) + Be(1, 4) + kPatternStrip);
}

// A halftone region over the whole 64 x 40 page that paints those patterns
// on a 16 x 10 grid of 4-pixel steps; its gray image is one MMR bit plane.
std::string HalftonePage() {
    const std::string grid = Be(16, 4) + Be(10, 4) + Be(0, 4) + Be(0, 4) + Be(4 * 256, 2) + Be(0, 2);
    return PageInformation(1, 64, 40) +
           Segment(2, 22, 1, RegionInformation(64, 40) + Be(1, 1) + grid + kGridStrip, {0}) + EndOfPage(3);
}

// The generic page refined by an immediate refinement region of the whole
// page, which reads the page as it stands; combined by REPLACE unless op
// says otherwise. flags: template (bit 0), typical prediction (bit 1); at:
// the adaptive pixels a template 0 region carries.
std::string RefinedPage(uint8_t flags, const std::string& at, const std::string& coded, uint8_t op = 4) {
    const std::string region = Be(64, 4) + Be(40, 4) + Be(0, 4) + Be(0, 4) + Be(op, 1);
    return PageInformation(0, 64, 40) + GenericRegion(1, 64, 40, kPageStrip) +
           Segment(2, 42, 1, region + Be(flags, 1) + at + coded) + EndOfPage(3);
}

// The letters as a symbol dictionary (template 0, its usual adaptive
// pixels) and a text region of the page that refines some of them: flags
// as a text region has them beyond refinement and the top left corner.
std::string TextPage(uint16_t flags, const std::string& at, const std::string& coded) {
    const std::string letters = Segment(
        1, 0, 1, Be(0, 2) + "\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE" + Be(2, 4) + Be(2, 4) + kLetters);
    return PageInformation(0, 64, 40) + letters +
           Segment(2, 6, 1, RegionInformation(64, 40) + Be(flags | 0x0012, 2) + at + Be(7, 4) + coded, {1}) +
           EndOfPage(3);
}

// The halftone page refined by a region of the whole page; with
// intermediate, the halftone region is an intermediate one that the
// refinement refers to.
std::string RefinedHalftonePage(bool intermediate = false) {
    const std::string grid = Be(16, 4) + Be(10, 4) + Be(0, 4) + Be(0, 4) + Be(4 * 256, 2) + Be(0, 2);
    const std::string replace = Be(64, 4) + Be(40, 4) + Be(0, 4) + Be(0, 4) + Be(4, 1);
    return PageInformation(1, 64, 40) +
           Segment(2, intermediate ? 20 : 22, 1, RegionInformation(64, 40) + Be(1, 1) + grid + kGridStrip, {0}) +
           Segment(3, 42, 1, replace + Be(1, 1) + kHalftoneFramed,
                   intermediate ? std::vector<uint8_t>{2} : std::vector<uint8_t>{}) +
           EndOfPage(4);
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (char c : bytes) {
        out.push_back(kDigits[static_cast<uint8_t>(c) >> 4]);
        out.push_back(kDigits[static_cast<uint8_t>(c) & 15]);
    }
    return out + ">";
}

struct Jbig2Case {
    std::string label;
    std::string entries;  // beyond /Width 64 /Height 40 and the filter
    std::string data;
    std::string globals;  // object 6 when not empty
    std::string filter = "/JBIG2Decode";
};

void JudgeCase(const Jbig2Case& c) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 130] /Contents 4 0 R "
        "/Resources << /XObject << /Im 5 0 R >> >> >>",
        testsupport::StreamObj("", "1 0.5 0 rg 0 0 200 130 re f 0 0 1 rg q 160 0 0 100 20 15 cm /Im Do Q\n"),
        testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 64 /Height 40 /Filter " + c.filter +
                                   " " + c.entries +
                                   (c.globals.empty() ? "" : " /DecodeParms << /JBIG2Globals 6 0 R >>"),
                               c.data)};
    if (!c.globals.empty()) objects.push_back(testsupport::StreamObj("", c.globals));
    testsupport::WriteFile(path, testsupport::BuildPdf(objects));
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
    Picture ours;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
    testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
}

const char* const kGray = "/ColorSpace /DeviceGray /BitsPerComponent 1";

TEST(Jbig2ImageFidelity, DrawsAsReadersDraw) {
    const std::string page = GenericPage();
    const std::vector<Jbig2Case> cases = {
        // JBIG2's 1 is black, the inverse of 1-bit gray samples.
        {"generic region, gray", kGray, page, ""},
        {"generic region, /Decode [1 0]", std::string(kGray) + " /Decode [1 0]", page, ""},
        // A stencil paints the fill colour where JBIG2 has black.
        {"generic region, image mask", "/ImageMask true /BitsPerComponent 1", page, ""},
        // The end-of-page segment is optional in a PDF stream.
        {"no end of page", kGray, page.substr(0, page.size() - 11), ""},
        // The patterns live only in /JBIG2Globals.
        {"halftone over shared patterns", kGray, HalftonePage(), PatternGlobals()},
        {"behind ASCIIHex", kGray, Hex(page), "", "[/ASCIIHexDecode /JBIG2Decode]"},
        // The region's data is cut: both readers show the page blank.
        {"truncated region", kGray, page.substr(0, 60), ""},
        // 65536 x 32768 pixels declared: refused, the image drawn blank.
        {"page of 2^31 pixels", kGray,
         PageInformation(0, 65536, 32768) + GenericRegion(1, 64, 40, kPageStrip) + EndOfPage(2), ""},
        // Refinement of what the generic region drew.
        {"refinement, template 0", kGray, RefinedPage(0, "\xFF\xFF\xFF\xFF", kRefine0), ""},
        {"refinement, template 1", kGray, RefinedPage(1, "", kRefine1), ""},
        {"refinement, template 0, typical prediction, moved pixels", kGray,
         RefinedPage(2, "\x02\xFE\x01\x01", kRefine0Typical), ""},
        {"refinement, template 1, typical prediction", kGray, RefinedPage(3, "", kRefine1Typical), ""},
        // OR keeps the page's block where the refined picture hollows it.
        {"refinement combined by OR", kGray, RefinedPage(1, "", kRefine1, 0), ""},
        {"refinement, image mask", "/ImageMask true /BitsPerComponent 1", RefinedPage(1, "", kRefine1), ""},
        {"halftone refined", kGray, RefinedHalftonePage(), PatternGlobals()},
        // Letters placed by a text region, some refined.
        {"text region with refinement", kGray, TextPage(0, "\xFF\xFF\xFF\xFF", kText0), ""},
        // An offset of 2 between letters, the refinement's adaptive pixels moved.
        {"text region with refinement, moved pixels and offset", kGray,
         TextPage(2 << 10, "\x01\xFF\xFE\x01", kText0Moved), ""},
        // An offset of -3, refinement template 1.
        {"text region with refinement template 1", kGray, TextPage(0x8000 | 0x1D << 10, "", kText1), ""},
    };
    for (const Jbig2Case& c : cases) JudgeCase(c);
}

struct HostileCase {
    const char* label;
    std::string globals;
    std::string data;
    bool decodes;      // the page comes back (blank where its data is cut)
    bool tooLarge;     // refused for its size, to be drawn blank
    const char* says;  // a part of the message
};

TEST(Jbig2ImageFidelity, HostileStreamsStayWithinBounds) {
    const std::string page = GenericPage();
    const std::vector<HostileCase> cases = {
        {"truncated region", "", page.substr(0, 60), true, false, "ends inside segment 1"},
        {"page of 2^31 pixels", "", PageInformation(0, 65536, 32768) + GenericRegion(1, 64, 40, kPageStrip),
         false, true, "beyond the limit"},
        {"striped page too wide", "", PageInformation(0, 0x80000000u, 0xFFFFFFFFu), false, true,
         "beyond the limit"},
        // 65536 patterns of 255 x 255 pixels: 530 MB of bitmap for a small page.
        {"pattern dictionary of 530 MB",
         Segment(0, 16, 0, Be(1, 1) + Be(255, 1) + Be(255, 1) + Be(65535, 4) + kPatternStrip),
         PageInformation(1, 64, 40), false, true, "needs more than"},
        {"no page information", "", GenericRegion(1, 64, 40, kPageStrip), false, false,
         "no page information"},
    };
    for (const HostileCase& c : cases) {
        const long long before = testsupport::StatusBytes("VmRSS");
        ASSERT_TRUE(testsupport::ResetPeak());
        const auto start = std::chrono::steady_clock::now();
        zorva::Jbig2Page out;
        std::string why;
        bool tooLarge = false;
        const bool decoded = zorva::DecodeJbig2(c.data, c.globals, out, &why, &tooLarge);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const long long peak = testsupport::StatusBytes("VmHWM");
        EXPECT_EQ(decoded, c.decodes) << c.label;
        EXPECT_EQ(tooLarge, c.tooLarge) << c.label;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.label << ": " << why;
        EXPECT_LT(peak - before, 100LL << 20) << c.label;
        EXPECT_LT(seconds, 2.0) << c.label;
        // What was decoded before the cut is blank, as both readers show it.
        if (decoded) {
            EXPECT_EQ(out.width, 64u) << c.label;
            EXPECT_EQ(out.height, 40u) << c.label;
            EXPECT_EQ(out.bits, std::string(8 * 40, '\xFF')) << c.label;
        }
    }
}

// The document's log, one message per entry.
std::vector<std::string> Log(void* pdf) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < pdfGetErrLogMessageCount(pdf); ++i) {
        ZorvaErrLogRecord record{};
        if (pdfGetErrLogMessage(pdf, i, &record) == -1 && record.message) out.push_back(record.message);
    }
    return out;
}

std::string Joined(const std::vector<std::string>& log) {
    std::string all;
    for (const std::string& m : log) all += m + "\n";
    return all;
}

// A stream the decoder refuses leaves its image out, and the render export
// says so on the error channel, naming the page; one it decodes (even cut
// short, which the readers draw as far as it goes) says nothing.
TEST(Jbig2ImageFidelity, RefusedStreamIsWarnedOfWithItsPage) {
    struct Case {
        const char* label;
        std::string data;
        const char* says;     // nullptr: no warning
        std::string globals;  // object 7 when not empty
    };
    const std::string page = GenericPage();
    const std::vector<Case> cases = {
        {"no page information", GenericRegion(1, 64, 40, kPageStrip),
         "JBIG2 image of 64 x 40 pixels left out: JBIG2 data has no page information segment", ""},
        {"striped page too wide", PageInformation(0, 0x80000000u, 0xFFFFFFFFu),
         "JBIG2 image of 64 x 40 pixels drawn blank: JBIG2 page of 2147483648 x striped pixels is beyond the "
         "limit",
         ""},
        // A refinement of a region that is not in the stream.
        {"refinement without its reference",
         PageInformation(0, 64, 40) + Segment(2, 42, 1, RegionInformation(64, 40) + Be(1, 1) + kRefine1, {1}),
         "JBIG2 image of 64 x 40 pixels left out: JBIG2 data rejected: failed to find referred to segment 1", ""},
        // The decoder keeps no intermediate halftone region to refine.
        {"refinement of an intermediate halftone", RefinedHalftonePage(true),
         "JBIG2 image of 64 x 40 pixels left out: JBIG2 data rejected: failed to find reference bitmap",
         PatternGlobals()},
        {"truncated region", page.substr(0, 60), nullptr, ""},
        {"refinement", RefinedPage(3, "", kRefine1Typical), nullptr, ""},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        // The image is on page 2; page 1 is blank.
        std::vector<std::string> objects = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R "
            "/Resources << /XObject << /Im 6 0 R >> >> >>",
            testsupport::StreamObj("", "q 64 0 0 40 10 10 cm /Im Do Q\n"),
            testsupport::StreamObj(std::string("/Type /XObject /Subtype /Image /Width 64 /Height 40 "
                                               "/Filter /JBIG2Decode ") +
                                       kGray + (c.globals.empty() ? "" : " /DecodeParms << /JBIG2Globals 7 0 R >>"),
                                   c.data)};
        if (!c.globals.empty()) objects.push_back(testsupport::StreamObj("", c.globals));
        const std::string pdf = testsupport::BuildPdf(objects);
        const std::string path = dir.Path("warned.pdf");
        testsupport::WriteFile(path, pdf);
        void* doc = pdfNewPDF();
        ASSERT_NE(doc, nullptr);
        ASSERT_EQ(pdfCreateNewPDFA(doc, ""), -1);
        ASSERT_EQ(pdfOpenImportFileA(doc, path.c_str(), 0, ""), 0) << c.label;
        // Every page of the file drawn, then page 2 of the imported document.
        EXPECT_EQ(pdfRenderPDFFileExA(doc, dir.Path("file.bmp").c_str(), 72, 0, 0, 0, 0, 0), -1) << c.label;
        const std::vector<std::string> fileLog = Log(doc);
        pdfClearErrorLog(doc);
        ASSERT_GE(pdfImportPDFFile(doc), 1) << c.label;
        pdfClearErrorLog(doc);
        EXPECT_EQ(pdfRenderPageToImageA(doc, 2, dir.Path("page.bmp").c_str(), 72, 0, 0, 0, 0, 0, 3), -1)
            << c.label;
        const std::vector<std::string> pageLog = Log(doc);
        pdfDeletePDF(doc);
        for (const auto& [log, op] : {std::pair{fileLog, std::string("RenderPDFFileEx")},
                                      std::pair{pageLog, std::string("RenderPageToImage")}}) {
            const std::string all = Joined(log);
            if (!c.says) {
                EXPECT_EQ(all.find("JBIG2"), std::string::npos) << c.label << ", " << op << ":\n" << all;
                continue;
            }
            EXPECT_NE(all.find(op + ": Warning: page 2: " + c.says), std::string::npos)
                << c.label << ", " << op << ":\n"
                << all;
            EXPECT_EQ(all.find("page 1:"), std::string::npos) << c.label << ", " << op << ":\n" << all;
        }
    }
}

}  // namespace
