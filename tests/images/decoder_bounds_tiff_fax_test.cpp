// TIFF and fax pages in bounded memory: hostile files made here (a few
// bytes claiming a page at the pixel limit) are refused or decoded within
// 64 MB plus 1.5 times their size plus one copy of the samples kept, and
// bilevel pages stay at one bit per pixel all the way into the PDF, where
// poppler must show their black as black.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "support/oracle.h"
#include "support/peak_memory.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;

// A little-endian TIFF: the data blobs first, then one directory whose
// entries (tag, type, count, value) are written in the order given, which
// must be ascending. A value of a LONG array goes out of line.
class TiffBuilder {
public:
    // Appends bytes and returns their offset.
    uint32_t Blob(const std::string& bytes) {
        const auto at = static_cast<uint32_t>(8 + data_.size());
        data_ += bytes;
        if (data_.size() % 2) data_.push_back('\0');
        return at;
    }
    void Short(uint16_t tag, uint32_t value) { entries_.push_back({tag, 3, {value}}); }
    void Long(uint16_t tag, uint32_t value) { entries_.push_back({tag, 4, {value}}); }
    void Longs(uint16_t tag, const std::vector<uint32_t>& values) { entries_.push_back({tag, 4, values}); }

    std::string Build() const {
        std::string out = "II*";
        out.push_back('\0');
        std::string tail;  // out-of-line arrays after the directory
        const uint32_t ifd = static_cast<uint32_t>(8 + data_.size());
        const uint32_t tailStart = ifd + 2 + 12 * static_cast<uint32_t>(entries_.size()) + 4;
        Put32(out, ifd);
        out += data_;
        Put16(out, static_cast<uint16_t>(entries_.size()));
        for (const Entry& e : entries_) {
            Put16(out, e.tag);
            Put16(out, e.type);
            Put32(out, static_cast<uint32_t>(e.values.size()));
            if (e.values.size() == 1) {
                Put32(out, e.values[0]);
            } else {
                Put32(out, tailStart + static_cast<uint32_t>(tail.size()));
                for (uint32_t v : e.values) Put32(tail, v);
            }
        }
        Put32(out, 0);
        return out + tail;
    }

private:
    struct Entry {
        uint16_t tag, type;
        std::vector<uint32_t> values;
    };
    static void Put16(std::string& s, uint16_t v) {
        s.push_back(char(v & 0xFF));
        s.push_back(char(v >> 8));
    }
    static void Put32(std::string& s, uint32_t v) {
        Put16(s, uint16_t(v & 0xFFFF));
        Put16(s, uint16_t(v >> 16));
    }
    std::string data_;
    std::vector<Entry> entries_;
};

// The bombs below, and the Deflate they use, are only built where their
// memory bound is tested: the address sanitizer's shadow memory would blur
// the bound.
#ifndef __SANITIZE_ADDRESS__
std::string Deflate(const std::string& raw) {
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 9),
              Z_OK);
    out.resize(size);
    return out;
}

// RGB at 16384 x 16384 (the pixel limit) in 256 x 256 Deflate tiles: the
// first tile is real, every other one is a zlib stream cut after two bytes.
std::string TiledBomb() {
    TiffBuilder b;
    const uint32_t real = b.Blob(Deflate(std::string(256 * 256 * 3, '\0')));
    const std::string cut = Deflate(std::string(1000, '\0')).substr(0, 2);
    const uint32_t cutAt = b.Blob(cut);
    std::vector<uint32_t> offsets(64 * 64, cutAt), counts(64 * 64, uint32_t(cut.size()));
    offsets[0] = real;
    counts[0] = static_cast<uint32_t>(Deflate(std::string(256 * 256 * 3, '\0')).size());
    b.Long(256, 16384);
    b.Long(257, 16384);
    b.Longs(258, {8, 8, 8});
    b.Short(259, 8);
    b.Short(262, 2);
    b.Short(277, 3);
    b.Short(322, 256);
    b.Short(323, 256);
    b.Longs(324, offsets);
    b.Longs(325, counts);
    return b.Build();
}

// A fax page of 1728 x 60000 in 4 KB: two-dimensional coding of a white row
// above a white row is a single bit 1, and rows the data do not reach stay
// white. photometric 0 is the fax convention, 0 white.
std::string FaxBomb() {
    TiffBuilder b;
    const std::string coded(4096, '\xFF');
    const uint32_t at = b.Blob(coded);
    b.Long(256, 1728);
    b.Long(257, 60000);
    b.Short(259, 4);
    b.Short(262, 0);
    b.Long(273, at);
    b.Long(278, 60000);
    b.Long(279, static_cast<uint32_t>(coded.size()));
    return b.Build();
}

// An honest 6000 x 6000 RGB page of zeros in one Deflate strip (about 100 KB
// for 108 MB of samples).
std::string LargeDeflate() {
    TiffBuilder b;
    const std::string coded = Deflate(std::string(size_t{6000} * 6000 * 3, '\0'));
    const uint32_t at = b.Blob(coded);
    b.Long(256, 6000);
    b.Long(257, 6000);
    b.Longs(258, {8, 8, 8});
    b.Short(259, 8);
    b.Short(262, 2);
    b.Long(273, at);
    b.Short(277, 3);
    b.Long(278, 6000);
    b.Long(279, static_cast<uint32_t>(coded.size()));
    return b.Build();
}

TEST(TiffFaxBounds, HostilePagesStayWithinTheirMemoryBound) {
    struct Case {
        const char* name;
        std::string file;
        bool loads;
        uint64_t keptBytes;  // the samples the page keeps when it loads
        int32_t bits;
    };
    const Case cases[] = {
        {"tiles cut after the first", TiledBomb(), false, 0, 0},
        {"fax of 60000 rows", FaxBomb(), true, uint64_t{216} * 60000, 1},
        {"honest deflate strip", LargeDeflate(), true, uint64_t{6000} * 6000 * 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zorva::ZorvaLoadedImage image;
        const long long before = testsupport::StatusBytes("VmRSS");
        ASSERT_TRUE(testsupport::ResetPeak());
        const bool loaded = zorva::LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(c.file.data()),
                                                       c.file.size(), image, 0);
        const long long peak = testsupport::StatusBytes("VmHWM");
        EXPECT_EQ(loaded, c.loads);
        if (loaded) {
            EXPECT_EQ(image.bitsPerComponent, c.bits);
            EXPECT_EQ(image.data.size(), c.keptBytes);
        }
        const long long bound = (64LL << 20) + static_cast<long long>(c.file.size()) * 3 / 2 +
                                static_cast<long long>(c.keptBytes);
        EXPECT_LE(peak - before, bound) << "peak " << (peak - before) / (1 << 20) << " MB";
    }
}
#endif

// A fax page made by PIL through libtiff: black where PIL drew black.
struct FaxPage {
    const char* compression;
    int width, height;
};

TEST(TiffFaxBounds, FaxPageIsOneBitAndRendersBlackOnWhite) {
    // 400 x 200 white, a black box from (40, 20) to (200, 100) exclusive.
    const char* script =
        "import sys\n"
        "from PIL import Image, ImageDraw\n"
        "im = Image.new('1', (400, 200), 1)\n"
        "ImageDraw.Draw(im).rectangle([40, 20, 199, 99], fill=0)\n"
        "im.save(sys.argv[1], compression=sys.argv[2])\n";
    for (const char* compression : {"group4", "group3"}) {
        SCOPED_TRACE(compression);
        TempDir dir;
        const std::string tif = dir.Path("fax.tif");
        const ToolResult made = RunTool({"/usr/bin/python3", "-c", script, tif, compression});
        ASSERT_EQ(made.status, 0) << made.output;

        const std::string out = dir.Path("out.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        // 400 x 200 pixels on 400 x 200 points at the page's lower left.
        const int32_t handle = pdfInsertImageExA(pdf, tif.c_str(), 0, 0, 400, 200);
        ASSERT_GT(handle, 0);
        ZorvaImageRecord record{};
        ASSERT_EQ(pdfGetImageObj(pdf, handle, 0, &record), -1);
        EXPECT_EQ(record.bitsPerPixel, 1);
        EXPECT_EQ(record.bytesPerRow, 50);
        EXPECT_EQ(record.bufSize, 50u * 200u);
        // The packed rows turn upside down and come back (the box's rows
        // meet white ones).
        ASSERT_EQ(record.bufSize, 50u * 200u);
        const std::string rows(reinterpret_cast<const char*>(record.buffer), record.bufSize);
        ASSERT_EQ(pdfSelectImage(pdf, handle), 1);
        ASSERT_EQ(pdfReverseImage(pdf, 0), 1);
        const uint8_t* reversed = pdfSaveImageToString(pdf);
        ASSERT_NE(reversed, nullptr);
        for (size_t y : {size_t{20}, size_t{150}})
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(reversed) + y * 50, 50),
                      rows.substr((199 - y) * 50, 50));
        ASSERT_EQ(pdfReverseImage(pdf, 1), 1);
        pdfEndPage(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1);
        pdfDeletePDF(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;

        int width = 0, height = 0;
        std::vector<testsupport::Rgb> px;
        ASSERT_TRUE(testsupport::RenderPage(out, 1, 72, width, height, px));
        ASSERT_GE(width, 400);
        ASSERT_GE(height, 200);
        // The image sits at the bottom of the page; pixel (x, y) of the image
        // is page pixel (x, height - 200 + y).
        const auto at = [&](int x, int y) { return px[static_cast<size_t>((height - 200 + y) * width + x)]; };
        const struct {
            int x, y;
            int grey;
        } probes[] = {{100, 60, 0},  {45, 25, 0},     {195, 95, 0},
                      {10, 10, 255}, {300, 150, 255}, {100, 150, 255}};
        for (const auto& p : probes) {
            const testsupport::Rgb got = at(p.x, p.y);
            EXPECT_EQ(got.r, p.grey) << p.x << "," << p.y;
            EXPECT_EQ(got.g, p.grey) << p.x << "," << p.y;
            EXPECT_EQ(got.b, p.grey) << p.x << "," << p.y;
        }
    }
}

}  // namespace
