// The JPEG decoder judged by djpeg: every file cjpeg writes in the
// supported coding processes (every sampling, grey, restart intervals,
// optimised and 16-bit tables, odd sizes, progressive, separate scans,
// CMYK) and every DCT stream of the corpus must give djpeg's size and
// samples within 3 (the corpus within 2) of its floating-point decode
// without smoothing; what it does not support is refused with nothing left
// behind, and damaged files never take it outside their buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "images/image_loader.h"
#include "images/jpeg_bands.h"
#include "support/corpus.h"
#include "support/oracle.h"

namespace zorva {
namespace {

using testsupport::ImageFixtures;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;

std::string Jpeg(const std::string& name) { return ReadFile(ImageFixtures::Path("jdec_" + name + ".jpg")); }

std::vector<std::string> Listed(const std::string& list) {
    std::istringstream in(ReadFile(ImageFixtures::Path(list)));
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) names.push_back(line);
    return names;
}

struct Decoded {
    bool ok = false;
    int32_t width = -1, height = -1;
    std::string rgb = "stale";
};

Decoded Decode(const std::string& jpeg) {
    Decoded d;
    d.ok = DecodeImageRGB(jpeg, d.width, d.height, d.rgb, "");
    return d;
}

// A binary PPM (P6, maxval 255) as djpeg writes it.
bool ParsePpm(const std::string& ppm, int32_t& width, int32_t& height, std::string& pixels) {
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255) return false;
    in.get();
    const size_t at = static_cast<size_t>(in.tellg());
    pixels = ppm.substr(at);
    return pixels.size() == static_cast<size_t>(width) * height * 3;
}

// The largest difference of a sample from djpeg's; -1 on a size mismatch.
int MaxDifference(const Decoded& d, const std::string& ppm) {
    int32_t width = 0, height = 0;
    std::string expected;
    if (!ParsePpm(ppm, width, height, expected)) {
        ADD_FAILURE() << "djpeg wrote no PPM";
        return -1;
    }
    if (d.width != width || d.height != height || d.rgb.size() != expected.size()) return -1;
    int worst = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<uint8_t>(d.rgb[i]) - static_cast<uint8_t>(expected[i])));
    return worst;
}

void ExpectRefused(const Decoded& d) {
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.width, 0);
    EXPECT_EQ(d.height, 0);
    EXPECT_TRUE(d.rgb.empty());
}

// What a marker walk over the headers finds: the frame header's offset,
// marker, precision and component count, and the first scan header's offset,
// component count and end (where the entropy-coded data begin).
struct Layout {
    size_t frame = 0, scan = 0, entropy = 0;
    int frameMarker = 0, precision = 0, components = 0, scanComponents = 0;
};
Layout LayoutOf(const std::string& jpeg) {
    Layout l;
    auto at = [&](size_t i) -> uint8_t { return i < jpeg.size() ? static_cast<uint8_t>(jpeg[i]) : 0; };
    size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        while (pos + 4 <= jpeg.size() && (at(pos) != 0xFF || at(pos + 1) == 0xFF)) ++pos;
        const uint8_t marker = at(pos + 1);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            pos += 2;
            continue;
        }
        const size_t length = size_t{at(pos + 2)} << 8 | at(pos + 3);
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            l.frame = pos;
            l.frameMarker = marker;
            l.precision = at(pos + 4);
            l.components = at(pos + 9);
        }
        if (marker == 0xDA) {
            l.scan = pos;
            l.scanComponents = at(pos + 4);
            l.entropy = pos + 2 + length;
            return l;
        }
        pos += 2 + length;
    }
    return l;
}

std::string Patched(std::string s, size_t at, uint8_t value) {
    s.at(at) = static_cast<char>(value);
    return s;
}

TEST(JpegDecoder, ToolFilesMatchDjpeg) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::vector<std::string> good = Listed("jdec_good.txt");
    ASSERT_GE(good.size(), 15u);
    for (const std::string& name : good) {
        SCOPED_TRACE(name);
        const Decoded d = Decode(Jpeg(name));
        ASSERT_TRUE(d.ok);
        const int worst = MaxDifference(d, ReadFile(ImageFixtures::Path("jdec_" + name + ".ppm")));
        EXPECT_GE(worst, 0) << "size " << d.width << " x " << d.height;
        EXPECT_LE(worst, 3);
    }
}

// Collects what the banded decoder hands over, checking that rows come
// whole and in order.
struct Bands : JpegBandSink {
    int32_t width = 0, height = 0, next = 0, calls = 0;
    std::string rgb;
    bool Start(int32_t w, int32_t h) override {
        width = w;
        height = h;
        return true;
    }
    bool Rows(int32_t firstRow, int32_t rows, const uint8_t* data) override {
        EXPECT_EQ(firstRow, next);
        rgb.append(reinterpret_cast<const char*>(data), static_cast<size_t>(width) * 3 * rows);
        next += rows;
        ++calls;
        return true;
    }
};

Decoded DecodeBands(const std::string& jpeg, Bands& bands) {
    Decoded d;
    d.ok = DecodeJpegBands(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), bands);
    d.width = bands.width;
    d.height = bands.height;
    d.rgb = bands.rgb;
    return d;
}

TEST(JpegDecoder, BandsMatchDjpegRowByRow) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::vector<std::string> damaged = Listed("jdec_damaged.txt");
    for (const std::string& name : Listed("jdec_good.txt")) {
        SCOPED_TRACE(name);
        Bands bands;
        const Decoded d = DecodeBands(Jpeg(name), bands);
        if (std::find(damaged.begin(), damaged.end(), name) != damaged.end()) {
            // What DecodeImageRGB shows as empty blocks stops the banded decoder.
            EXPECT_FALSE(d.ok);
            continue;
        }
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(bands.next, bands.height);
        // One band per row of MCUs (at most 32 rows), not the whole picture at once.
        EXPECT_GE(bands.calls, (bands.height + 31) / 32);
        const int worst = MaxDifference(d, ReadFile(ImageFixtures::Path("jdec_" + name + ".ppm")));
        EXPECT_GE(worst, 0) << "size " << d.width << " x " << d.height;
        EXPECT_LE(worst, 3);
    }
}

// Where DecodeImageRGB makes up zero bits for data a cut file lacks, the
// banded decoder stops: the rows before the cut come, the rest never do.
// A header declaring 8192 x 8192 pixels over 16 bytes of scan data stops
// within the first row of MCUs.
TEST(JpegDecoder, BandsStopWhereTheDataStop) {
    using std::string_literals::operator""s;
    const std::string full = Jpeg("s420");
    const struct {
        const char* what;
        std::string jpeg;
        int32_t atMostRows;
    } cases[] = {
        {"cut at nine tenths", full.substr(0, full.size() - full.size() / 10), 76},
        {"cut at the end of the scan header", full.substr(0, LayoutOf(full).entropy), 0},
        {"8192 x 8192 declared, 16 bytes of data",
         "\xFF\xD8\xFF\xDB\x00\x43\x00"s + std::string(64, '\x01') +
             "\xFF\xC0\x00\x11\x08\x20\x00\x20\x00\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00"s +
             "\xFF\xC4\x00\x26\x00\x01"s + std::string(16, '\0') + "\x10\x01"s + std::string(16, '\0') +
             "\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00"s + std::string(16, '\0') +
             "\xFF\xD9"s,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bands bands;
        EXPECT_FALSE(DecodeBands(c.jpeg, bands).ok);
        EXPECT_LE(bands.next, c.atMostRows);
    }
    // The cut file's rows that did come are those of the whole file.
    Bands cut, whole;
    DecodeBands(cases[0].jpeg, cut);
    ASSERT_TRUE(DecodeBands(full, whole).ok);
    ASSERT_GT(cut.next, 0);
    EXPECT_TRUE(whole.rgb.compare(0, cut.rgb.size(), cut.rgb) == 0);
}

TEST(JpegDecoder, GreyGivesThreeEqualSamples) {
    for (const char* name : {"grey", "grey_odd_37x23"}) {
        SCOPED_TRACE(name);
        const Decoded d = Decode(Jpeg(name));
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.rgb.size(), static_cast<size_t>(d.width) * d.height * 3);
        for (size_t i = 0; i < d.rgb.size(); i += 3) {
            ASSERT_EQ(d.rgb[i], d.rgb[i + 1]) << "pixel " << i / 3;
            ASSERT_EQ(d.rgb[i], d.rgb[i + 2]) << "pixel " << i / 3;
        }
    }
}

TEST(JpegDecoder, RefusesWhatItDoesNotDecode) {
    // Arithmetic coding, 12-bit samples (two frame types) and lossless.
    const std::vector<std::string> refused = Listed("jdec_refused.txt");
    ASSERT_GE(refused.size(), 4u);
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        ExpectRefused(Decode(Jpeg(name)));
    }
}

TEST(JpegDecoder, RefusesDamagedHeaders) {
    const std::string base = Jpeg("s420");  // 131 x 77, three components
    const Layout l = LayoutOf(base);
    const size_t sof = l.frame, sos = l.scan;
    auto without = [&](uint8_t marker) {
        std::string s = base;
        for (size_t pos = 2; pos + 4 <= s.size() && static_cast<uint8_t>(s[pos + 1]) != 0xDA;) {
            const size_t n = 2 + (static_cast<uint8_t>(s[pos + 2]) << 8 | static_cast<uint8_t>(s[pos + 3]));
            if (static_cast<uint8_t>(s[pos + 1]) == marker)
                s.erase(pos, n);
            else
                pos += n;
        }
        return s;
    };
    auto insertAfterSoi = [&](const std::string& bytes) {
        return base.substr(0, 2) + bytes + base.substr(2);
    };
    using std::string_literals::operator""s;
    const struct {
        const char* what;
        std::string jpeg;
    } cases[] = {
        {"empty", ""},
        {"start and end of image only", "\xFF\xD8\xFF\xD9"s},
        {"no start of image", base.substr(2)},
        {"height 0", Patched(Patched(base, sof + 5, 0), sof + 6, 0)},
        {"width 0", Patched(Patched(base, sof + 7, 0), sof + 8, 0)},
        // 65535 x 4097 is just above 2^28 pixels: refused before any
        // allocation, though the file is small.
        {"more than 2^28 pixels",
         Patched(Patched(Patched(Patched(base, sof + 5, 0x10), sof + 6, 0x01), sof + 7, 0xFF), sof + 8,
                 0xFF)},
        {"two components", Patched(base, sof + 9, 2)},
        {"sampling factor 0", Patched(base, sof + 11, 0x02)},
        {"sampling factor 5", Patched(base, sof + 11, 0x51)},
        {"quantisation table id 4", Patched(base, sof + 12, 4)},
        {"no quantisation tables", without(0xDB)},
        {"no Huffman tables", without(0xC4)},
        {"no frame header", without(0xC0)},
        {"Huffman table class 2", insertAfterSoi("\xFF\xC4\x00\x13\x20"s + std::string(16, '\0'))},
        {"Huffman counts above 256", insertAfterSoi("\xFF\xC4\x00\x13\x00"s + std::string(16, '\x11'))},
        {"quantisation precision 2", insertAfterSoi("\xFF\xDB\x00\x43\x20"s + std::string(64, '\x01'))},
        {"quantisation values cut", insertAfterSoi("\xFF\xDB\x00\x42\x00"s + std::string(63, '\x01'))},
        {"restart interval of one byte", insertAfterSoi("\xFF\xDD\x00\x03\x00"s)},
        {"segment length 1", insertAfterSoi("\xFF\xFE\x00\x01"s)},
        {"segment longer than the file", insertAfterSoi("\xFF\xFE\xFF\xFF"s)},
        {"scan names a missing component", Patched(base, sos + 5, 9)},
        {"scan DC table id 4", Patched(base, sos + 6, 0x40)},
        {"scan spectral end 62", Patched(base, sos + 5 + 6 + 1, 62)},
        {"scan approximation bits", Patched(base, sos + 5 + 6 + 2, 0x01)},
        {"scan of two of three components", Patched(base, sos + 4, 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectRefused(Decode(c.jpeg));
    }
}

// Bytes the marker walk steps over change nothing: fill bytes, stand-alone
// markers, comments, stray bytes between segments, a missing end of image,
// restart markers numbered wrongly, and anything after the first scan.
TEST(JpegDecoder, SkippedBytesChangeNothing) {
    const std::string base = Jpeg("restart_blocks");
    const Decoded reference = Decode(base);
    ASSERT_TRUE(reference.ok);
    using std::string_literals::operator""s;
    std::string renumbered = base;
    for (size_t i = LayoutOf(base).entropy; i + 1 < renumbered.size(); ++i)
        if (static_cast<uint8_t>(renumbered[i]) == 0xFF &&
            (static_cast<uint8_t>(renumbered[i + 1]) & 0xF8) == 0xD0)
            renumbered[i + 1] = '\xD5';
    const struct {
        const char* what;
        std::string jpeg;
    } cases[] = {
        {"fill bytes and stand-alone markers",
         base.substr(0, 2) + "\xFF\xFF\xFF\x01\xFF\xD0\xFF\xD8"s + base.substr(2)},
        {"comment", base.substr(0, 2) +
                        "\xFF\xFE\x00\x05"
                        "abc"s +
                        base.substr(2)},
        {"stray bytes before a marker", base.substr(0, 2) + "\x12\x34\x00"s + base.substr(2)},
        {"no end of image", base.substr(0, base.size() - 2)},
        {"restart numbers out of order", renumbered},
        {"a second scan after the first", base.substr(0, base.size() - 2) + base.substr(LayoutOf(base).scan)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = Decode(c.jpeg);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, reference.width);
        EXPECT_EQ(d.height, reference.height);
        EXPECT_TRUE(d.rgb == reference.rgb);
    }
}

// Cuts of a file: inside the headers it is refused; inside the entropy-coded
// data it decodes to the full size from zero bits, and the blocks before the
// cut keep their samples. Every header cut and the last bytes are tried one
// by one, the data between in steps. Under the sanitizer this also shows
// that no cut takes the decoder outside its buffer.
TEST(JpegDecoder, CutFilesDecodeFromZeroBits) {
    const struct {
        const char* name;
        bool restarts;  // a cut can remove a restart marker that is due
    } files[] = {{"s420", false}, {"optimized", false}, {"grey_odd_37x23", true}, {"restart_rows", true}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string full = Jpeg(f.name);
        const Decoded whole = Decode(full);
        ASSERT_TRUE(whole.ok);
        const size_t entropy = LayoutOf(full).entropy;
        ASSERT_GT(entropy, 0u);
        for (size_t n = 0; n < full.size(); n += (n < entropy + 64 || n + 64 > full.size()) ? 1 : 7) {
            const Decoded d = Decode(full.substr(0, n));
            if (n < entropy) {
                ASSERT_FALSE(d.ok) << "cut at " << n;
                ASSERT_TRUE(d.rgb.empty());
            } else if (!f.restarts || d.ok) {
                ASSERT_TRUE(d.ok) << "cut at " << n;
                ASSERT_EQ(d.rgb.size(), whole.rgb.size());
            }
        }
        if (f.restarts) continue;
        // Cut near the end: the first eight lines are intact.
        const Decoded late = Decode(full.substr(0, full.size() - full.size() / 10));
        ASSERT_TRUE(late.ok);
        const size_t band = static_cast<size_t>(whole.width) * 3 * 8;
        EXPECT_TRUE(late.rgb.compare(0, band, whole.rgb, 0, band) == 0);
    }
}

// Every DCT stream of the corpus that djpeg decodes (frame C0 to C2, 8-bit,
// one, three or four components; damaged ones with its warnings) decodes
// within 2 of djpeg; the others are refused. Files are chosen by a byte search for the filter name
// (a few dozen of the corpus's 700), so the test takes a few seconds.
TEST(JpegDecoder, CorpusStreamsMatchDjpeg) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    int compared = 0, refused = 0, worstSeen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
        if (ReadFile(entry.path().string()).find("DCTDecode") == std::string::npos) continue;
        TempDir dir;
        RunTool({"pdfimages", "-j", entry.path().string(), dir.Path("img")});
        for (const auto& image : std::filesystem::directory_iterator(dir.Path(""))) {
            if (image.path().extension() != ".jpg") continue;
            const std::string path = image.path().string();
            SCOPED_TRACE(entry.path().string() + " " + image.path().filename().string());
            const std::string jpeg = ReadFile(path);
            const Decoded d = Decode(jpeg);
            const Layout l = LayoutOf(jpeg);
            // djpeg turns CMYK into RGB only when not asked for RGB by name.
            std::vector<std::string> argv = {"djpeg", "-dct",     "float",       "-nosmooth", "-rgb",
                                             "-pnm",  "-outfile", path + ".ppm", path};
            if (l.components == 4) argv.erase(argv.begin() + 4);
            const ToolResult djpeg = RunTool(argv);
            // djpeg warns about damaged data (status 2) and still writes its picture.
            const bool supported = l.frameMarker >= 0xC0 && l.frameMarker <= 0xC2 && l.precision == 8 &&
                                   (l.components == 1 || l.components == 3 || l.components == 4) &&
                                   (djpeg.status == 0 || djpeg.status == 2) &&
                                   std::filesystem::exists(path + ".ppm");
            if (!supported) {
                EXPECT_FALSE(d.ok) << "frame " << std::hex << l.frameMarker << std::dec << ", "
                                   << l.components << " components";
                ++refused;
                std::printf("refused by djpeg too: %s %s: %s\n", entry.path().filename().c_str(),
                            image.path().filename().c_str(), djpeg.output.c_str());
                continue;
            }
            ASSERT_TRUE(d.ok);
            const int worst = MaxDifference(d, ReadFile(path + ".ppm"));
            EXPECT_GE(worst, 0);
            // RGB from CMYK is a product of two samples: a difference of 1
            // in both shows as up to 3.
            EXPECT_LE(worst, l.components == 4 ? 3 : 2);
            worstSeen = std::max(worstSeen, worst);
            ++compared;
        }
    }
    EXPECT_GT(compared, 0);
    std::printf("corpus: %d streams compared with djpeg (largest difference %d), %d refused\n", compared,
                worstSeen, refused);
}

}  // namespace
}  // namespace zorva
