// The fax codec judged by independent coders: our encoders against
// libtiff's decoder (tifftopnm reads a TIFF that wraps our data), our
// decoders against libtiff's encoder (tiffcp, PIL) and against poppler
// (pdfimages on the fax images of the corpus), plus a round trip of our own
// on planes whose runs stress the code tables, and hand-coded rows.

#include "images/ccitt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::WriteFile;

struct Plane {
    std::string name;
    int32_t columns;
    int32_t rows;
    std::string pixels;  // 0 white, 1 black
};

Plane Make(const std::string& name, int32_t columns, int32_t rows, int (*pixel)(int32_t x, int32_t y)) {
    Plane p{name, columns, rows, std::string(static_cast<size_t>(columns) * rows, '\0')};
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            p.pixels[static_cast<size_t>(y) * columns + x] = char(pixel(x, y));
    return p;
}

// Text-like marks on an A4 fax row: short black runs of varied length,
// rows that repeat with small shifts (vertical modes) and rows that do not.
Plane Page(int32_t columns, int32_t rows, uint32_t seed) {
    Plane p{"page" + std::to_string(columns), columns, rows,
            std::string(static_cast<size_t>(columns) * rows, '\0')};
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < rows; ++y) {
        if (y % 5 == 4) continue;  // blank line between "text lines"
        int32_t x = int32_t(rng() % 40);
        while (x < columns) {
            const int32_t black = 1 + int32_t(rng() % ((y % 7 == 0) ? 300 : 9));
            for (int32_t i = x; i < std::min(columns, x + black); ++i) p.pixels[size_t(y) * columns + i] = 1;
            x += black + 1 + int32_t(rng() % 70);
        }
    }
    return p;
}

std::vector<Plane> Planes() {
    std::vector<Plane> planes;
    planes.push_back(Make("empty rows", 40, 6, [](int32_t, int32_t) { return 0; }));
    planes.push_back(Make("all black", 37, 5, [](int32_t, int32_t) { return 1; }));
    planes.push_back(Make("alternating pixels", 33, 8, [](int32_t x, int32_t y) { return (x + y) & 1; }));
    planes.push_back(Make("one column", 1, 9, [](int32_t, int32_t y) { return y % 3 == 0 ? 1 : 0; }));
    planes.push_back(
        Make("odd width stripes", 13, 11, [](int32_t x, int32_t y) { return (x / 3 + y / 2) & 1; }));
    // Black starting at the left edge, and widening wedges (pass and
    // horizontal modes as well as vertical ones).
    planes.push_back(Make("wedges", 101, 40, [](int32_t x, int32_t y) {
        return (x < y || (x > 50 && x < 50 + y / 4)) ? 1 : 0;
    }));
    // Runs of 64, 1728 and beyond 1791: several make-up codes in a row.
    planes.push_back(Make("long runs", 4001, 4, [](int32_t x, int32_t y) {
        if (y == 0) return x >= 64 && x < 128 ? 1 : 0;
        if (y == 1) return x >= 1728 ? 1 : 0;
        if (y == 2) return x < 3000 ? 1 : 0;
        return 0;
    }));
    planes.push_back(Page(1728, 60, 7));
    planes.push_back(Page(1723, 25, 11));
    return planes;
}

// (encode, decode) with one K: K > 0 is a 2-D row after each K-1 others.
std::string Encode(const Plane& p, int32_t K) {
    return K < 0 ? zorva::G4Encode(p.pixels, p.columns, p.rows)
                 : zorva::G3Encode(p.pixels, p.columns, p.rows, K);
}

TEST(FaxCodec, OwnEncodingDecodesToTheSamePlane) {
    for (const Plane& p : Planes()) {
        for (int32_t K : {0, 1, 4, -1}) {
            SCOPED_TRACE(p.name + " K=" + std::to_string(K));
            const std::string coded = Encode(p, K);
            ASSERT_FALSE(coded.empty());
            EXPECT_EQ(zorva::G3Decode(coded, p.columns, p.rows, K, false, false, false), p.pixels);
            if (K < 0) {
                EXPECT_EQ(zorva::G4Decode(coded, p.columns, p.rows), p.pixels);
            }
            // blackIs1 inverts every byte, rows never coded included.
            std::string inverted = zorva::G3Decode(coded, p.columns, p.rows + 2, K, true, false, false);
            if (K >= 0) {
                std::string expected = p.pixels + std::string(size_t(2) * p.columns, '\0');
                for (char& c : expected) c ^= 1;
                EXPECT_EQ(inverted, expected);
            }
        }
    }
}

void Put16(std::string& s, uint32_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xffff);
    Put16(s, v >> 16);
}

// A one-strip little-endian TIFF, white is zero: fax data (compression 3
// with T4Options, 4 with T6Options) or packed rows, 1 black (compression 1).
std::string WrapInTiff(const std::string& strip, const Plane& p, int compression, uint32_t options) {
    struct Entry {
        uint16_t tag, type;
        uint32_t value;
    };
    std::vector<Entry> entries = {
        {256, 4, uint32_t(p.columns)},
        {257, 4, uint32_t(p.rows)},
        {258, 3, 1},
        {259, 3, uint32_t(compression)},
        {262, 3, 0},
        {273, 4, 0},
        {277, 3, 1},
        {278, 4, uint32_t(p.rows)},
        {279, 4, uint32_t(strip.size())},
    };
    if (compression == 3 || compression == 4)
        entries.push_back({uint16_t(compression == 3 ? 292 : 293), 4, options});
    entries[5].value = uint32_t(8 + 2 + 12 * entries.size() + 4);
    std::string t = "II";
    Put16(t, 42);
    Put32(t, 8);
    Put16(t, uint16_t(entries.size()));
    for (const Entry& e : entries) {
        Put16(t, e.tag);
        Put16(t, e.type);
        Put32(t, 1);
        if (e.type == 3) {
            Put16(t, e.value);
            Put16(t, 0);
        } else {
            Put32(t, e.value);
        }
    }
    Put32(t, 0);
    return t + strip;
}

std::string PackRows(const Plane& p) {
    const size_t stride = (size_t(p.columns) + 7) / 8;
    std::string packed(stride * p.rows, '\0');
    for (int32_t y = 0; y < p.rows; ++y)
        for (int32_t x = 0; x < p.columns; ++x)
            if (p.pixels[size_t(y) * p.columns + x]) packed[y * stride + x / 8] |= char(0x80 >> (x % 8));
    return packed;
}

// The first value of each tag of the first directory of a little-endian
// TIFF, and its one strip; false for anything else.
bool ReadSingleStrip(const std::string& tif, std::map<int, uint32_t>& tags, std::string& strip) {
    auto u16 = [&](size_t at) {
        return uint32_t(uint8_t(tif.at(at))) | uint32_t(uint8_t(tif.at(at + 1))) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (tif.size() < 8 || tif.compare(0, 2, "II") != 0) return false;
    const size_t ifd = u32(4);
    const uint32_t count = u16(ifd);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + 12 * i;
        const uint32_t type = u16(e + 2);
        if ((u16(e) == 273 || u16(e) == 279) && u32(e + 4) != 1) return false;
        tags[int(u16(e))] = type == 3 ? u16(e + 8) : u32(e + 8);
    }
    if (tags[273] + uint64_t(tags[279]) > tif.size()) return false;
    strip = tif.substr(tags[273], tags[279]);
    return true;
}

// A raw PBM (P4) as one byte per pixel, 1 black.
bool ReadPbm(const std::string& pbm, int32_t& columns, int32_t& rows, std::string& pixels) {
    std::istringstream in(pbm);
    std::string magic;
    in >> magic >> columns >> rows;
    if (magic != "P4" || !in || columns < 1 || rows < 1) return false;
    in.get();  // the single blank after the header
    const size_t stride = (size_t(columns) + 7) / 8;
    const size_t start = size_t(in.tellg());
    if (pbm.size() < start + stride * rows) return false;
    pixels.assign(size_t(columns) * rows, '\0');
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            pixels[size_t(y) * columns + x] =
                char((uint8_t(pbm[start + y * stride + x / 8]) >> (7 - x % 8)) & 1);
    return true;
}

// Runs a command line through the shell to get stdout alone into a file.
bool ShellToFile(const std::string& command, const std::string& out) {
    return RunTool({"sh", "-c", command + " > '" + out + "' 2>/dev/null"}).status == 0;
}

TEST(FaxCodec, LibtiffDecodesOurEncoding) {
    TempDir dir;
    struct Case {
        int compression;
        int32_t K;
        uint32_t options;  // T4Options bit 0: 2-D rows may follow
    };
    for (const Case c : {Case{3, 0, 0}, Case{3, 4, 1}, Case{3, 1, 1}, Case{4, -1, 0}}) {
        for (const Plane& p : Planes()) {
            SCOPED_TRACE(p.name + " compression " + std::to_string(c.compression) +
                         " K=" + std::to_string(c.K));
            const std::string tif = dir.Path("in.tif"), pbm = dir.Path("out.pbm");
            WriteFile(tif, WrapInTiff(Encode(p, c.K), p, c.compression, c.options));
            ASSERT_TRUE(ShellToFile("tifftopnm '" + tif + "'", pbm));
            int32_t columns = 0, rows = 0;
            std::string pixels;
            ASSERT_TRUE(ReadPbm(ReadFile(pbm), columns, rows, pixels));
            EXPECT_EQ(columns, p.columns);
            EXPECT_EQ(rows, p.rows);
            EXPECT_EQ(pixels, p.pixels);
        }
    }
}

// Fax data coded by libtiff (tiffcp, and through PIL for the run-length
// compression 2) from an uncompressed TIFF of each plane; our decoders,
// given the options of the coded file, must give the plane back. Wide
// planes bring in the extended make-up codes.
TEST(FaxCodec, LibtiffEncodingDecodesToThePlane) {
    TempDir dir;
    const std::vector<std::string> codings = {"g3:1d", "g3:2d", "g3:2d:fill", "g4", "run-length"};
    for (const Plane& p : Planes()) {
        const std::string plain = dir.Path("plain.tif"), coded = dir.Path("coded.tif");
        WriteFile(plain, WrapInTiff(PackRows(p), p, 1, 0));
        for (const std::string& coding : codings) {
            SCOPED_TRACE(p.name + " " + coding);
            const auto made =
                coding == "run-length"
                    ? RunTool({"/usr/bin/python3", "-c",
                               "import sys\nfrom PIL import Image\nImage.open(sys.argv[1]).save(sys.argv[2], "
                               "compression='tiff_ccitt')",
                               plain, coded})
                    : RunTool({"tiffcp", "-c", coding, "-r", "100000", plain, coded});
            ASSERT_EQ(made.status, 0) << made.output;
            std::map<int, uint32_t> tags;
            std::string strip;
            ASSERT_TRUE(ReadSingleStrip(ReadFile(coded), tags, strip));
            std::string decoded;
            if (tags[259] == 4) {
                decoded = zorva::G4Decode(strip, p.columns, p.rows);
            } else if (tags[259] == 3) {
                const uint32_t options = tags.count(292) ? tags[292] : 0;
                decoded = zorva::G3Decode(strip, p.columns, p.rows, int32_t(options & 1), false,
                                          (options & 4) != 0, false);
            } else {
                ASSERT_EQ(tags[259], 2u);
                decoded = zorva::G3Decode(strip, p.columns, p.rows, 0, false, false, true);
            }
            // The coded runs follow the stored bits: PIL stores its bilevel
            // images black-is-zero, so there the coded "black" is our white.
            std::string expected = p.pixels;
            if (tags[262] == 1)
                for (char& c : expected) c ^= 1;
            EXPECT_EQ(decoded, expected);
        }
    }
}

}  // namespace

namespace {

// The value of /Key in a dictionary printed by qpdf, or `fallback`.
std::string DictValue(const std::string& dict, const std::string& key, const std::string& fallback) {
    std::smatch m;
    const std::regex re("/" + key + R"(\s+([-0-9.]+|true|false))");
    return std::regex_search(dict, m, re) ? m[1].str() : fallback;
}

// Where two planes part, as "row R column C", or "none"; planes of
// millions of pixels are not printed whole.
std::string FirstDifference(const std::string& got, const std::string& want, int32_t columns) {
    if (got.size() != want.size())
        return "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    const auto diff = std::mismatch(got.begin(), got.end(), want.begin());
    if (diff.first == got.end()) return "none";
    const size_t at = size_t(diff.first - got.begin());
    return "row " + std::to_string(at / columns) + " column " + std::to_string(at % columns);
}

// Samples of a 1-bit grey image: rows of (columns + 7) / 8 bytes, padding
// bits cleared, from a PBM (1 black) where a sample 0 is black.
std::string SamplesFromPbm(const std::string& pixels, int32_t columns, int32_t rows) {
    const size_t stride = (size_t(columns) + 7) / 8;
    std::string samples(stride * rows, '\0');
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x)
            if (!pixels[size_t(y) * columns + x]) samples[y * stride + x / 8] |= char(0x80 >> (x % 8));
    return samples;
}

// Every image poppler lists with "ccitt" encoding in a corpus file that
// names the filter in plain text (object streams hide some; those are not
// looked for). Our decode with the stream's parameters must give the bits
// pdfimages writes to its PBM (1 black): a sample 0 shows black in
// DeviceGray, so BlackIs1 true means the coded black shows white.
TEST(FaxCodec, CorpusImagesDecodeAsPopplerDoes) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
        const std::string path = entry.path().string();
        if (ReadFile(path).find("CCITTFax") == std::string::npos) continue;
        const auto list = RunTool({"pdfimages", "-list", path});
        std::istringstream lines(list.output);
        std::string line;
        TempDir dir;
        bool extracted = false;
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string page, num, type, width, height, color, comp, bpc, enc, interp, object;
            fields >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >>
                object;
            if (enc != "ccitt" || type != "image" || color != "gray") continue;
            SCOPED_TRACE(path + " object " + object);
            const std::string dict = RunTool({"qpdf", "--show-object=" + object, path}).output;
            // One filter only, and no /Decode inversion: the bits are the image.
            if (dict.find("/Decode ") != std::string::npos || dict.find("/Decode[") != std::string::npos)
                continue;
            if (dict.find("/FlateDecode") != std::string::npos ||
                dict.find("/DCTDecode") != std::string::npos)
                continue;
            const std::string raw = dir.Path("obj" + object + ".bin");
            ASSERT_TRUE(
                ShellToFile("qpdf --show-object=" + object + " --raw-stream-data '" + path + "'", raw));
            if (!extracted) {
                ASSERT_EQ(RunTool({"pdfimages", path, dir.Path("img")}).status, 0);
                extracted = true;
            }
            const std::string pbmPath =
                dir.Path("img-" + std::string(3 - std::min<size_t>(3, num.size()), '0') + num + ".pbm");
            int32_t columns = 0, rows = 0;
            std::string expected;
            ASSERT_TRUE(ReadPbm(ReadFile(pbmPath), columns, rows, expected)) << pbmPath;
            const int32_t K = std::stoi(DictValue(dict, "K", "0"));
            const bool blackIs1 = DictValue(dict, "BlackIs1", "false") == "true";
            const bool byteAlign = DictValue(dict, "EncodedByteAlign", "false") == "true";
            const int32_t imageColumns = std::stoi(DictValue(dict, "Columns", "1728"));
            const int32_t imageRows = std::stoi(DictValue(dict, "Height", "0"));
            ASSERT_EQ(imageColumns, columns);
            ASSERT_EQ(imageRows, rows);
            std::string decoded =
                K < 0 ? zorva::G4Decode(ReadFile(raw), imageColumns, imageRows)
                      : zorva::G3Decode(ReadFile(raw), imageColumns, imageRows, K, false, byteAlign, false);
            if (blackIs1)
                for (char& c : decoded) c ^= 1;
            EXPECT_EQ(FirstDifference(decoded, expected, columns), "none");
            // The filter's own entry gives the image samples straight away.
            zorva::FaxFilterParams params;
            params.K = K;
            params.columns = imageColumns;
            params.rows = std::stoi(DictValue(dict, "Rows", "0"));
            params.endOfLine = DictValue(dict, "EndOfLine", "false") == "true";
            params.encodedByteAlign = byteAlign;
            params.blackIs1 = blackIs1;
            params.endOfBlock = DictValue(dict, "EndOfBlock", "true") == "true";
            params.damagedRowsBeforeError = std::stoi(DictValue(dict, "DamagedRowsBeforeError", "0"));
            const std::string data = ReadFile(raw);
            std::string samples;
            ASSERT_TRUE(zorva::DecodeFaxFilter(reinterpret_cast<const uint8_t*>(data.data()), data.size(),
                                               params, samples));
            EXPECT_EQ(
                FirstDifference(samples, SamplesFromPbm(expected, columns, rows), int32_t((columns + 7) / 8)),
                "none");
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "no fax image found in the corpus";
}

}  // namespace

namespace {

// Bits written as text ("0111 11"), padded with zeros to whole bytes.
std::string Bits(const std::string& text) {
    std::string out;
    int count = 0;
    unsigned current = 0;
    for (char c : text) {
        if (c != '0' && c != '1') continue;
        current = (current << 1) | unsigned(c - '0');
        if (++count == 8) {
            out.push_back(char(current));
            count = 0;
            current = 0;
        }
    }
    if (count != 0) out.push_back(char(current << (8 - count)));
    return out;
}

std::string Rows(std::initializer_list<const char*> rows) {
    std::string out;
    for (const char* row : rows)
        for (const char* c = row; *c; ++c) out.push_back(char(*c - '0'));
    return out;
}

// Hand-coded streams whose pixels follow from the code tables: rows
// without EOL start on a byte boundary (TIFF compression 2 data), and
// rows the data never reach stay white.
TEST(FaxCodec, HandCodedRowsDecodeAsTheirCodesSay) {
    struct Case {
        const char* what;
        std::string data;
        int32_t K;
        bool rowsWithoutEol;
        std::string expected;  // 8 columns, 3 rows
    };
    const Case cases[] = {
        {"rows without EOL, byte aligned", Bits("0111 11 1011 000000  00110101 000101 00"), 0, true,
         Rows({"00110000", "11111111", "00000000"})},
        {"rows after EOLs, data end after two",
         Bits("000000000001 0111 11 1011  000000000001 00110101 000101"), 0, false,
         Rows({"00110000", "11111111", "00000000"})},
        {"tagged rows: one- then two-dimensional (V0, VL1 on a shifted edge)",
         Bits("000000000001 1 0111 11 1011  000000000001 0 010 1 1"), 1, false,
         Rows({"00110000", "01110000", "00000000"})},
        {"two-dimensional rows end at EOFB", Bits("1 1 000000000001 000000000001"), -1, false,
         Rows({"00000000", "00000000", "00000000"})},
        // "0000000001" is no code: the row is damaged, and what follows it
        // up to the next EOL is no row start.
        {"after a damaged row, the next row starts at the next EOL",
         Bits("000000000001 0111 11 1011  000000000001 0000000001 1 1111 1111  000000000001 0111 11 1011"), 0,
         false, Rows({"00110000", "00000000", "00110000"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(zorva::G3Decode(c.data, 8, 3, c.K, false, false, c.rowsWithoutEol), c.expected);
    }
}

// No plane without pixels, none beyond the decoders' pixel limit of 2^28.
TEST(FaxCodec, RefusesPlanesWithoutPixelsOrTooLarge) {
    const std::string data = Bits("1 1 1 1");
    const int32_t sizes[][2] = {{0, 5}, {5, 0}, {-1, 5}, {5, -7}, {16385, 16384}, {INT32_MAX, INT32_MAX}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        EXPECT_TRUE(zorva::G4Decode(data, size[0], size[1]).empty());
        EXPECT_TRUE(zorva::G3Decode(data, size[0], size[1], 0, false, false, false).empty());
        EXPECT_TRUE(zorva::G3Decode(data, size[0], size[1], -1, true, false, true).empty());
    }
}

}  // namespace

namespace {

// Bytes as a string of '0' and '1', most significant bit first.
std::string BitText(const std::string& bytes) {
    std::string bits;
    for (char c : bytes)
        for (int i = 7; i >= 0; --i) bits.push_back(((uint8_t(c) >> i) & 1) ? '1' : '0');
    return bits;
}

const std::string kEol = "000000000001";

// The rows of fax data coded with an EOL before each row and no fill bits
// (libtiff's Group 3 strips), as bit strings without their EOLs: a run of
// eleven zeros or more then a 1 is an EOL, whose last eleven zeros are its
// own (no code has eleven zeros in a row). A trailing empty row (RTC) is
// dropped.
std::vector<std::string> RowsBetweenEols(const std::string& strip) {
    const std::string bits = BitText(strip);
    std::vector<std::string> rows;
    size_t rowStart = std::string::npos;
    size_t i = 0;
    while (i < bits.size()) {
        if (bits[i] != '0') {
            ++i;
            continue;
        }
        const size_t zeros = bits.find('1', i);
        const size_t end = zeros == std::string::npos ? bits.size() : zeros;
        if (zeros != std::string::npos && end - i >= 11) {
            if (rowStart != std::string::npos) rows.push_back(bits.substr(rowStart, end - 11 - rowStart));
            rowStart = end + 1;
        }
        i = end;
    }
    if (rowStart != std::string::npos && rowStart < bits.size()) rows.push_back(bits.substr(rowStart));
    while (!rows.empty() && rows.back().find('1') == std::string::npos) rows.pop_back();
    return rows;
}

// The rows framed as a PDF fax stream's parameters say: each row after an
// EOL or straight after the row before, rows (or EOLs) ending byte-aligned,
// and an end-of-block mark after the last.
std::string Frame(const std::vector<std::string>& rows, bool endOfLine, bool byteAlign,
                  const std::string& end) {
    std::string bits;
    const auto align = [&](size_t extra) {
        while ((bits.size() + extra) % 8 != 0) bits.push_back('0');
    };
    for (const std::string& row : rows) {
        if (endOfLine) {
            if (byteAlign) align(kEol.size());
            bits += kEol;
        } else if (byteAlign) {
            align(0);
        }
        bits += row;
    }
    bits += end;
    return Bits(bits);
}

// The samples poppler gives the one image of a PDF holding `stream` under
// /CCITTFaxDecode with the given parameters: pdfimages -png, read back
// through pngtopnm.
bool PopplerSamples(const TempDir& dir, const std::string& stream, const std::string& parms, int32_t columns,
                    int32_t rows, std::string& samples) {
    const std::string pdf = dir.Path("fax.pdf");
    WriteFile(pdf,
              testsupport::BuildPdf({
                  "<< /Type /Catalog /Pages 2 0 R >>",
                  "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
                  "/Resources << /XObject << /Im1 5 0 R >> >> >>",
                  testsupport::StreamObj("", "q 200 0 0 200 0 0 cm /Im1 Do Q"),
                  testsupport::StreamObj("/Type /XObject /Subtype /Image /Width " + std::to_string(columns) +
                                             " /Height " + std::to_string(rows) +
                                             " /ColorSpace /DeviceGray /BitsPerComponent 1 "
                                             "/Filter /CCITTFaxDecode /DecodeParms << " +
                                             parms + " >>",
                                         stream),
              }));
    if (RunTool({"pdfimages", "-png", pdf, dir.Path("img")}).status != 0) return false;
    const std::string pbm = dir.Path("img.pbm");
    if (!ShellToFile("pngtopnm '" + dir.Path("img-000.png") + "'", pbm)) return false;
    int32_t c = 0, r = 0;
    std::string pixels;
    if (!ReadPbm(ReadFile(pbm), c, r, pixels) || c != columns || r != rows) return false;
    samples = SamplesFromPbm(pixels, columns, rows);
    return true;
}

// Streams in every framing the filter's parameters describe, rows coded by
// libtiff (one-dimensional, and mixed with a tag bit per row) and reframed
// here: without EOLs (the PDF default, which a search for EOLs misreads),
// byte-aligned, with EOLs, with or without RTC, and two-dimensional data
// with its EOFB. Our samples must equal poppler's bit for bit.
TEST(FaxFilter, StreamsDecodeAsPopplerDecodesThem) {
    for (const char* tool : {"pdfimages", "pngtopnm", "tiffcp"})
        if (RunTool({"sh", "-c", std::string("command -v ") + tool}).status != 0) {
            if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true")
                FAIL() << tool << " missing";
            GTEST_SKIP() << tool << " missing";
        }
    TempDir dir;
    struct Framing {
        const char* what;
        const char* coding;  // tiffcp's
        int32_t K;
        bool endOfLine, byteAlign, rtc, blackIs1, rowsGiven;
    };
    const Framing framings[] = {
        {"K 0 without EOLs", "g3:1d", 0, false, false, false, false, true},
        {"K 0 without EOLs, rows byte-aligned", "g3:1d", 0, false, true, false, false, true},
        {"K 0 without EOLs, RTC, no /Rows", "g3:1d", 0, false, false, true, false, false},
        {"K 0 with EOLs", "g3:1d", 0, true, false, true, false, true},
        {"K 0 with byte-aligned EOLs, BlackIs1", "g3:1d", 0, true, true, false, true, true},
        {"K 2 without EOLs", "g3:2d", 2, false, false, false, false, true},
        {"K 2 without EOLs, rows byte-aligned, RTC", "g3:2d", 2, false, true, true, false, true},
        {"K 2 with EOLs", "g3:2d", 2, true, false, false, false, true},
        {"K 2 with byte-aligned EOLs, RTC, no /Rows", "g3:2d", 2, true, true, true, false, false},
        {"K -1 with EOFB, BlackIs1", "g4", -1, false, false, false, true, true},
        {"K -1 with EOFB, no /Rows", "g4", -1, false, false, false, false, false},
    };
    std::vector<Plane> planes;
    for (Plane& p : Planes())
        if (p.columns >= 13 && p.rows >= 8) planes.push_back(std::move(p));
    for (const Plane& p : planes) {
        const std::string plain = dir.Path("plain.tif"), coded = dir.Path("coded.tif");
        WriteFile(plain, WrapInTiff(PackRows(p), p, 1, 0));
        for (const Framing& f : framings) {
            SCOPED_TRACE(p.name + ": " + f.what);
            const auto made = RunTool({"tiffcp", "-c", f.coding, "-r", "100000", plain, coded});
            ASSERT_EQ(made.status, 0) << made.output;
            std::map<int, uint32_t> tags;
            std::string strip;
            ASSERT_TRUE(ReadSingleStrip(ReadFile(coded), tags, strip));
            std::string stream = strip;
            if (f.K >= 0) {
                const std::vector<std::string> rows = RowsBetweenEols(strip);
                ASSERT_EQ(rows.size(), size_t(p.rows));
                std::string rtc;
                for (int i = 0; f.rtc && i < 6; ++i) rtc += kEol + (f.K > 0 ? "1" : "");
                stream = Frame(rows, f.endOfLine, f.byteAlign, rtc);
            }
            std::string parms = "/K " + std::to_string(f.K) + " /Columns " + std::to_string(p.columns);
            if (f.rowsGiven) parms += " /Rows " + std::to_string(p.rows);
            if (f.endOfLine) parms += " /EndOfLine true";
            if (f.byteAlign) parms += " /EncodedByteAlign true";
            if (f.blackIs1) parms += " /BlackIs1 true";
            std::string expected;
            ASSERT_TRUE(PopplerSamples(dir, stream, parms, p.columns, p.rows, expected));

            zorva::FaxFilterParams params;
            params.K = f.K;
            params.columns = p.columns;
            params.rows = f.rowsGiven ? p.rows : 0;
            params.endOfLine = f.endOfLine;
            params.encodedByteAlign = f.byteAlign;
            params.blackIs1 = f.blackIs1;
            std::string samples;
            zorva::FaxFilterResult result;
            ASSERT_TRUE(zorva::DecodeFaxFilter(reinterpret_cast<const uint8_t*>(stream.data()), stream.size(),
                                               params, samples, &result));
            EXPECT_EQ(result.rows, p.rows);
            EXPECT_EQ(FirstDifference(samples, expected, int32_t((p.columns + 7) / 8)), "none");
        }
    }
}

}  // namespace

namespace {

std::string FilterSamples(const std::string& data, const zorva::FaxFilterParams& params, bool& ok) {
    std::string out = "kept";
    ok = zorva::DecodeFaxFilter(reinterpret_cast<const uint8_t*>(data.data()), data.size(), params, out);
    return out.substr(4);
}

// Hand-coded streams, 8 columns: the row "00110000" is white 2, black 2,
// white 4 (0111 11 1011) and gives the samples 0xCF; white rows give 0xFF.
// "0000000001" is no code and no EOL: damage.
TEST(FaxFilter, RowCountsAndDamageFollowTheParameters) {
    const std::string row = "0111 11 1011 ";
    const std::string eol = "000000000001 ";
    struct Case {
        const char* what;
        std::string bits;
        int32_t K, rows;
        bool endOfLine;
        int32_t damagedRowsBeforeError;
        std::string expected;
    };
    const Case cases[] = {
        {"without /Rows, V0 rows as many as the bits", "1111 1111 1111 1111", -1, 0, false, 0,
         std::string(16, '\xFF')},
        {"without /Rows, rows end at EOFB", "1 1 1 " + eol + eol + "1111 1111", -1, 0, false, 0,
         std::string(3, '\xFF')},
        {"without /Rows, rows end at RTC", row + row + eol + eol + eol + eol + eol + eol + row, 0, 0, false,
         0, "\xCF\xCF"},
        {"without /Rows, a short row ends the rows", row + row + "0111", 0, 0, false, 0, "\xCF\xCF\xFF"},
        {"with /Rows, rows the data miss are white", row, 0, 3, false, 0, "\xCF\xFF\xFF"},
        {"an EOL where rows have none is read", row + eol + row, 0, 2, false, 0, "\xCF\xCF"},
        {"a damaged row stops decoding", eol + row + eol + "0000000001 1" + eol + row, 0, 3, true, 0,
         "\xCF\xFF\xFF"},
        {"one damaged row tolerated", eol + row + eol + "0000000001 1" + eol + row, 0, 3, true, 1,
         "\xCF\xFF\xCF"},
        {"damage without EOLs stops decoding", row + "0000000001 1" + row, 0, 3, false, 5, "\xCF\xFF\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zorva::FaxFilterParams params;
        params.K = c.K;
        params.columns = 8;
        params.rows = c.rows;
        params.endOfLine = c.endOfLine;
        params.damagedRowsBeforeError = c.damagedRowsBeforeError;
        bool ok = false;
        EXPECT_EQ(FilterSamples(Bits(c.bits), params, ok), c.expected);
        EXPECT_TRUE(ok);
    }
}

// No plane without pixels or beyond the pixel limit; without /Rows the
// limit bounds the rows, so a wide image gets no room it cannot fill.
TEST(FaxFilter, RefusesPlanesWithoutPixelsOrTooLarge) {
    const int32_t sizes[][2] = {{0, 5}, {-3, 5}, {5, -1}, {16385, 16384}, {INT32_MAX, 2}, {(1 << 28) + 1, 0}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size[0]) + " x " + std::to_string(size[1]));
        zorva::FaxFilterParams params;
        params.K = -1;
        params.columns = size[0];
        params.rows = size[1];
        bool ok = true;
        EXPECT_EQ(FilterSamples(Bits("1111"), params, ok), "");
        EXPECT_FALSE(ok);
    }
    zorva::FaxFilterParams wide;
    wide.K = -1;
    wide.columns = 1 << 28;
    bool ok = false;
    EXPECT_EQ(FilterSamples(Bits("1"), wide, ok).size(), size_t(1) << 25);
    EXPECT_TRUE(ok);
}

}  // namespace
