// What the writer makes of the image table: one image XObject per entry in
// a fixed key order, samples encoded by the entry's filter code (Flate, LZW,
// bilevel with and without error diffusion, raw), soft masks, JPEG files
// copied as they are, PostScript XObjects, and the faces and layers form
// fields get. Entries are put into the table by hand and shown with a
// content line of our own; qpdf, pdfimages, PIL and pikepdf judge the files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/optional_content.h"
#include "forms/form_fields.h"
#include "images/image_table.h"
#include "serializer/doc_serializer.h"
#include "support/imported_pool.h"

namespace {

using importedfixture::ImportedDoc;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using zorva::ImageEntry;
using zorva::ImageTable;

// Takes ints so that samples above 127 can be written as plain numbers; the cast keeps the low
// byte. Zero bytes survive because the string is filled one char at a time instead of from a C
// string.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Leaves handle and alias unset, which Add fills in. The length of data is not checked against
// width, height and components, and the tests with short samples depend on that.
ImageEntry Entry(int32_t width, int32_t height, int32_t components, std::string data, int32_t code = 0,
                 int32_t bits = 8) {
    ImageEntry e;
    e.width = width;
    e.height = height;
    e.components = components;
    e.bitsPerComponent = bits;
    e.data = std::move(data);
    e.compressionFilter = code;
    return e;
}

// Adds e to the table with the next handle and alias; returns its handle.
int32_t Add(ImportedDoc& d, ImageEntry e) {
    ImageTable& table = d.Doc().Part<ImageTable>();
    // The counter goes up before it is used, and the alias is built from the handle, so handles
    // must stay unique for the names to be unique as well.
    e.handle = ++table.imagesMade;
    e.alias = "Im" + std::to_string(e.handle);
    table.images.push_back(std::move(e));
    // The entry was moved into the table, so its handle is read back from the stored copy.
    return table.images.back().handle;
}

// The same, and shows it on the open page.
int32_t Show(ImportedDoc& d, ImageEntry e, int x = 10, int y = 10) {
    const int32_t handle = Add(d, std::move(e));
    const std::string alias = "Im" + std::to_string(handle);
    // Takes the last page, so a page must have been opened with pdfAppend or ImportedPage before
    // this runs; back() on an empty list is undefined.
    zorva::TRuzuvAduPage& page = *d.Doc().content.pages.back();
    // Both steps are needed: UseImage names the alias among the page's resources, and the content
    // line draws it. The matrix scales the image's unit square to 20 by 20 units with its lower
    // left corner at x, y.
    page.UseImage(alias);
    page.EnsureOwnContent()->Buffer() +=
        "q 20 0 0 20 " + std::to_string(x) + " " + std::to_string(y) + " cm /" + alias + " Do Q\n";
    return handle;
}

// The reference points into the table's vector, so adding another image may invalidate it. Tests
// look entries up after Save, when the object numbers they need have been filled in. An unknown
// handle throws and fails the test at once.
const ImageEntry& EntryOf(ImportedDoc& d, int32_t handle) {
    for (const ImageEntry& e : d.Doc().Part<ImageTable>().images)
        if (e.handle == handle) return e;
    throw std::runtime_error("no image with that handle");
}

// Empty parts are dropped, so the newline that ends a tool's output, and blank lines inside it,
// add nothing to the vectors the tests compare.
std::vector<std::string> Split(const std::string& text, char by = '\n') {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// pdfimages -list: per image "type width height color comp bpc".
std::vector<std::string> ImageList(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"pdfimages", "-list", path});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> rows;
    const std::vector<std::string> lines = Split(r.output);
    // The first two lines are the column heads and a rule. Fields 0 and 1 of a row are the page
    // and image numbers, so a row beginning "1 0 image 2 1 rgb 3 8" is returned as "image 2 1 rgb
    // 3 8".
    for (size_t i = 2; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::vector<std::string> f;
        for (std::string w; in >> w;) f.push_back(w);
        if (f.size() < 9) continue;
        rows.push_back(f[2] + " " + f[3] + " " + f[4] + " " + f[5] + " " + f[6] + " " + f[7]);
    }
    return rows;
}

// pdfimages -png, each file decoded by PIL: "mode: hex bytes" in file order,
// one-bit images (mode 1) widened to 0 and 255.
std::vector<std::string> Pixels(const std::string& path) {
    TempDir dir;
    const testsupport::ToolResult r = RunTool({"pdfimages", "-png", path, dir.Path("img")});
    EXPECT_EQ(r.status, 0) << r.output;
    // The mode is noted before the conversion, so a one-bit image still prints as 1 while its
    // pixels come out one byte each instead of packed eight to a byte. Four pixels dark, light,
    // dark, light give "1: 00ff00ff". Sorting the names keeps file order because pdfimages pads
    // its numbers with zeros.
    const char* script = R"PY(
import glob, sys
from PIL import Image
for name in sorted(glob.glob(sys.argv[1] + '-*.png')):
    im = Image.open(name)
    mode = im.mode
    if mode == '1':
        im = im.convert('L')
    print(mode + ': ' + im.tobytes().hex())
)PY";
    const testsupport::ToolResult p = RunTool({"/usr/bin/python3", "-c", script, dir.Path("img")});
    EXPECT_EQ(p.status, 0) << p.output;
    return Split(p.output);
}

std::string Hex(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    // The unsigned type matters: with a signed char, 0x80 would be negative and c >> 4 would index
    // before the digits. As it stands, 0x80 gives digits 8 and 0.
    for (unsigned char c : bytes) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// The top-level keys of object num's dictionary in the order the file
// holds them (readers sort them, so the raw file is read).
std::vector<std::string> KeyOrder(const std::string& path, int32_t num) {
    const std::string file = ReadFile(path);
    // The leading newline keeps object 2 from matching inside "12 0 obj". An object that isn't
    // found gives an empty list, which fails the comparison in the test.
    size_t at = file.find("\n" + std::to_string(num) + " 0 obj");
    if (at == std::string::npos) return {};
    // Images are stream objects, so the dictionary ends before the word "stream"; stopping there
    // keeps sample bytes out of the tokens.
    const size_t end = file.find("stream", at);
    // Tokens up to the data: << >> [ ] names and other runs.
    std::vector<std::string> tokens;
    for (at = file.find("<<", at); at < end;) {
        const char c = file[at];
        if (std::strchr(" \t\r\n", c)) {
            ++at;
        } else if (file.compare(at, 2, "<<") == 0 || file.compare(at, 2, ">>") == 0) {
            tokens.push_back(file.substr(at, 2));
            at += 2;
        } else if (c == '[' || c == ']') {
            tokens.push_back(std::string(1, c));
            ++at;
        } else {
            // Scanning starts one past the first character because a name begins with a slash,
            // itself one of the stop characters. "/Width/Height" therefore splits into two names
            // that keep their slashes, and each turn moves forward by at least one byte.
            size_t stop = at + 1;
            while (stop < end && !std::strchr(" \t\r\n/<>[]", file[stop])) ++stop;
            tokens.push_back(file.substr(at, stop - at));
            at = stop;
        }
    }
    // Skips one value from token i: a nested dictionary or array, a
    // reference (two numbers and R) or one token.
    const auto skip = [&](size_t i) {
        if (tokens[i] == "<<" || tokens[i] == "[") {
            // One counter serves both kinds of bracket, which works because they nest properly.
            // For [0 10] it rises to 1 at the opening bracket and returns to 0 at the closing one,
            // and the index after that is returned.
            int depth = 0;
            for (; i < tokens.size(); ++i) {
                if (tokens[i] == "<<" || tokens[i] == "[") ++depth;
                if (tokens[i] == ">>" || tokens[i] == "]") --depth;
                if (depth == 0) return i + 1;
            }
            return i;
        }
        // In "8 0 R" the R sits two tokens after the first number. A plain number followed by the
        // next key can't be mistaken for a reference, since a name token would carry its slash.
        if (i + 2 < tokens.size() && tokens[i + 2] == "R") return i + 3;
        return i + 1;
    };
    std::vector<std::string> keys;
    // Starts after the outer opening brackets and jumps over each value, so keys of nested
    // dictionaries are never collected. The first closing pair met here is thus the outer one.
    for (size_t i = 1; i < tokens.size() && tokens[i] != ">>";) {
        keys.push_back(tokens[i].substr(1));
        i = skip(i + 1);
    }
    return keys;
}

// Values of object num as pikepdf reads them: "key=value" sorted by key;
// names as /Name, numbers %g, arrays in brackets, an optional-content group
// as OCG:<name>, an image as Image:<w>x<h>.
std::vector<std::string> Values(const std::string& path, int32_t num) {
    // In fmt, bool is tested before the conversion to a number, because float(True) would print as
    // 1 and the Interpolate check expects "true". A key the dictionary lacks prints no line at
    // all, which ValueOf turns into "-".
    const char* script = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
o = pdf.get_object((int(sys.argv[2]), 0))
def fmt(v):
    if isinstance(v, pikepdf.Name): return str(v)
    if isinstance(v, bool): return 'true' if v else 'false'
    if isinstance(v, pikepdf.Array): return '[' + ' '.join(fmt(x) for x in v) + ']'
    if isinstance(v, (pikepdf.Dictionary, pikepdf.Stream)):
        if v.get('/Type') == '/OCG': return 'OCG:' + str(v.Name)
        if v.get('/Type') == '/OCMD': return 'OCMD'
        if v.get('/Subtype') == '/Image': return 'Image:%dx%d' % (int(v.Width), int(v.Height))
        return 'dict'
    try: return '%g' % float(v)
    except Exception: return repr(v)
for k in sorted(o.keys()):
    print(k[1:] + '=' + fmt(o[k]))
)PY";
    const testsupport::ToolResult r = RunTool({"/usr/bin/python3", "-c", script, path, std::to_string(num)});
    EXPECT_EQ(r.status, 0) << r.output;
    return Split(r.output);
}

// Matching the key together with its equals sign keeps "Decode" from finding "DecodeParms". A
// missing key gives "-", so tests can state absence as an ordinary expected value.
std::string ValueOf(const std::vector<std::string>& lines, const std::string& key) {
    for (const std::string& l : lines)
        if (l.rfind(key + "=", 0) == 0) return l.substr(key.size() + 1);
    return "-";
}

// The stream data of object num with its filters undone by qpdf.
std::string DecodedData(const std::string& path, int32_t num) {
    const testsupport::ToolResult r =
        RunTool({"qpdf", "--show-object=" + std::to_string(num), "--filtered-stream-data", path});
    EXPECT_EQ(r.status, 0);
    return r.output;
}

struct FilterCase {
    const char* name;
    // The order differs from Entry's arguments: components and bits come first, so a row with 3,
    // 8, 2, 1 is an RGB image of 8 bits, 2 pixels wide and 1 high.
    int32_t components, bits, width, height;
    // Holds width x height x components x bits / 8 bytes: 6 for that 2 x 1 RGB image, 4 for the 2
    // x 1 grey one of 16 bits.
    std::string samples;
    // The code goes into the entry's compressionFilter, while the level belongs to the whole
    // document and is handed to ImportedDoc.
    int32_t code, level;
    const char* filter;  // "-" for none
    const char* listed;  // pdfimages -list: "color comp bpc"
    // Left empty for the JPEG rows whose samples vary, where lossy coding doesn't promise exact
    // bytes, and for the CMYK and 16-bit rows.
    const char* pixels;  // PIL's decode, "" not compared
};

// Luminances of the RGB samples below: (127,127,127) 127, (128,128,128)
// 128, (255,0,0) 77*255/256 = 76, (0,255,0) 150*255/256 = 149; dark below 128.
// Error diffusion over a uniform 4 x 2 grey of 128, worked by hand:
//   row 1: 128 light (error -127, right neighbour 72.4) dark, 159.7 light, 86.3 dark
//   row 2 arrives as 101.9 124.8 118.9 149.0: dark, 169.4 light, 81.5 dark, 184.7 light.
const FilterCase kFilterCases[] = {
    {"Flate at level 0 leaves samples raw", 3, 8, 2, 1, Bytes({10, 20, 30, 200, 100, 50}), 0, 0, "-",
     "rgb 3 8", "RGB: 0a141ec86432"},
    {"Flate at level 1", 3, 8, 2, 1, Bytes({10, 20, 30, 200, 100, 50}), 0, 1, "FlateDecode", "rgb 3 8",
     "RGB: 0a141ec86432"},
    {"code 7 means Flate", 1, 8, 3, 1, Bytes({0, 128, 255}), 7, 1, "FlateDecode", "gray 1 8", "L: 0080ff"},
    {"LZW", 3, 8, 2, 1, Bytes({10, 20, 30, 200, 100, 50}), 4, 0, "LZWDecode", "rgb 3 8", "RGB: 0a141ec86432"},
    {"code 9 raw even at level 1", 1, 8, 3, 1, Bytes({0, 128, 255}), 9, 1, "-", "gray 1 8", "L: 0080ff"},
    {"bilevel LZW by luminance", 3, 8, 4, 1, Bytes({127, 127, 127, 128, 128, 128, 255, 0, 0, 0, 255, 0}), 5,
     0, "LZWDecode", "gray 1 1", "1: 00ff00ff"},
    {"bilevel Flate at level 0 still deflates", 3, 8, 4, 1,
     Bytes({127, 127, 127, 128, 128, 128, 255, 0, 0, 0, 255, 0}), 6, 0, "FlateDecode", "gray 1 1",
     "1: 00ff00ff"},
    {"bilevel threshold on uniform 128", 1, 8, 4, 2, std::string(8, '\x80'), 6, 1, "FlateDecode", "gray 1 1",
     "1: ffffffffffffffff"},
    {"bilevel with error diffusion", 1, 8, 4, 2, std::string(8, '\x80'), 0x1006, 1, "FlateDecode", "gray 1 1",
     "1: ff00ff0000ff00ff"},
    {"JPEG for RGB", 3, 8, 2, 1, Bytes({10, 20, 30, 200, 100, 50}), 1, 1, "DCTDecode", "rgb 3 8", ""},
    {"JPEG for grey at level 0", 1, 8, 9, 3,
     Bytes({0,   30,  60,  90,  120, 150, 180, 210, 240, 5,   35,  65,  95, 125,
            155, 185, 215, 245, 9,   39,  69,  99,  129, 159, 189, 219, 249}),
     1, 0, "DCTDecode", "gray 1 8", ""},
    // Mid-grey makes every coefficient 0, which any decoder turns back into 128 exactly.
    {"JPEG of uniform mid-grey RGB", 3, 8, 2, 2, std::string(12, '\x80'), 1, 1, "DCTDecode", "rgb 3 8",
     "RGB: 808080808080808080808080"},
    {"JPEG of uniform mid-grey", 1, 8, 3, 1, std::string(3, '\x80'), 1, 1, "DCTDecode", "gray 1 8",
     "L: 808080"},
    {"CMYK never JPEG", 4, 8, 2, 1, Bytes({0, 0, 0, 0, 255, 255, 255, 255}), 1, 1, "FlateDecode", "cmyk 4 8",
     ""},
    {"CMYK never bilevel", 4, 8, 2, 1, Bytes({0, 0, 0, 0, 255, 255, 255, 255}), 5, 1, "FlateDecode",
     "cmyk 4 8", ""},
    {"16 bits never bilevel", 1, 16, 2, 1, Bytes({0, 0, 255, 255}), 6, 1, "FlateDecode", "gray 1 16", ""},
};

TEST(ImageWriter, FilterCodesEncodeSamplesThatDecodeBack) {
    for (const FilterCase& c : kFilterCases) {
        SCOPED_TRACE(c.name);
        // A new document for each row, because the level is fixed when the document is made and
        // the checks below expect exactly one image in the file. A failed ASSERT leaves the whole
        // test, so later rows don't run.
        ImportedDoc d(c.level);
        ASSERT_EQ(pdfAppend(d.pdf), -1);
        const int32_t h = Show(d, Entry(c.width, c.height, c.components, c.samples, c.code, c.bits));
        d.Save();
        const int32_t num = EntryOf(d, h).objectNumber;
        ASSERT_GT(num, 0);
        // When no filter is expected, the "-" from the table meets the "-" ValueOf gives for a
        // missing key; otherwise the name gets the slash Values prints.
        EXPECT_EQ(ValueOf(Values(d.path, num), "Filter"),
                  std::string(c.filter) == "-" ? "-" : "/" + std::string(c.filter));
        const std::vector<std::string> list = ImageList(d.path);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0],
                  "image " + std::to_string(c.width) + " " + std::to_string(c.height) + " " + c.listed);
        if (*c.pixels) {
            EXPECT_EQ(Pixels(d.path), std::vector<std::string>{c.pixels});
        }
    }
}

TEST(ImageWriter, BilevelRowsArePaddedToWholeBytesWithZeroBits) {
    // 9 pixels: rows of 2 bytes, the last 7 bits 0. Row 1 all light, row 2
    // alternating dark and light from dark.
    ImportedDoc d(0);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    std::string samples(9, '\xff');
    for (int x = 0; x < 9; ++x) samples.push_back(x % 2 ? '\xff' : '\x00');
    const int32_t h = Show(d, Entry(9, 2, 1, samples, 6));
    d.Save();
    // A light pixel is a 1 bit, the first pixel the highest bit. Row 1 is nine ones, 11111111 1
    // and seven padding zeros, or ff 80. Row 2 is 01010101 0 and its padding, or 55 00.
    EXPECT_EQ(Hex(DecodedData(d.path, EntryOf(d, h).objectNumber)), "ff805500");
}

TEST(ImageWriter, DictionaryKeysFollowTheFixedOrder) {
    ImportedDoc d(0);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    const int32_t layer = pdfCreateOCGA(d.pdf, "Layer", nullptr, 1);
    ASSERT_GT(layer, 0);
    // Inverted CMYK with an explicit decode array as well: the explicit one
    // takes the inverted array's place.
    ImageEntry full = Entry(2, 1, 4, std::string(8, '\x40'), 4);
    full.ocHandle = layer;
    full.interpolate = true;
    full.adobeCmyk = true;
    full.decode = {0, 0.5, 0, 1, 0, 1, 0, 1};
    full.hasIntent = true;
    // Intent 2 is expected as /RelativeColorimetric below. The second entry leaves hasIntent alone
    // and gets no Intent key.
    full.intent = 2;
    full.colorKeyMask = {0, 10, 0, 10, 0, 10, 0, 10};
    // One alpha byte for each pixel, so two for a 2 x 1 image. These bytes are what give this
    // entry an SMask; the second entry has none and keeps a soft mask number of 0.
    full.alpha = Bytes({0, 255});
    const int32_t a = Show(d, full);
    ImageEntry inverted = Entry(2, 1, 4, std::string(8, '\x40'), 0);
    inverted.adobeCmyk = true;
    const int32_t b = Show(d, inverted, 40);
    d.Save();

    const ImageEntry& ea = EntryOf(d, a);
    EXPECT_EQ(KeyOrder(d.path, ea.objectNumber),
              (std::vector<std::string>{"Type", "Subtype", "Width", "Height", "ColorSpace",
                                        "BitsPerComponent", "OC", "Interpolate", "Decode", "Intent", "Mask",
                                        "SMask", "Filter", "Length"}));
    const std::vector<std::string> va = Values(d.path, ea.objectNumber);
    EXPECT_EQ(ValueOf(va, "Decode"), "[0 0.5 0 1 0 1 0 1]");
    EXPECT_EQ(ValueOf(va, "OC"), "OCG:Layer");
    EXPECT_EQ(ValueOf(va, "Intent"), "/RelativeColorimetric");
    EXPECT_EQ(ValueOf(va, "Mask"), "[0 10 0 10 0 10 0 10]");
    EXPECT_EQ(ValueOf(va, "SMask"), "Image:2x1");
    EXPECT_EQ(ValueOf(va, "Interpolate"), "true");
    // The soft mask follows its image at once.
    EXPECT_EQ(ea.smaskObjectNumber, ea.objectNumber + 1);

    const ImageEntry& eb = EntryOf(d, b);
    EXPECT_EQ(KeyOrder(d.path, eb.objectNumber),
              (std::vector<std::string>{"Type", "Subtype", "Width", "Height", "ColorSpace",
                                        "BitsPerComponent", "Decode", "Length"}));
    // Without an explicit array, adobeCmyk alone yields the pair 1 0 for each of the four
    // components.
    EXPECT_EQ(ValueOf(Values(d.path, eb.objectNumber), "Decode"), "[1 0 1 0 1 0 1 0]");
    EXPECT_EQ(eb.smaskObjectNumber, 0);
}

TEST(ImageWriter, OptionalContentOnlyForHandlesThatNameAWrittenObject) {
    struct Case {
        const char* name;
        int32_t handle;  // 1 and 2 are groups, 1000001 the membership
        const char* oc;
    };
    const Case cases[] = {
        {"none", 0, "-"},
        {"first group", 1, "OCG:A"},
        {"second group", 2, "OCG:B"},
        {"beyond the groups", 3, "-"},
        {"1000000 names nothing", 1000000, "-"},
        {"membership", 1000001, "OCMD"},
        {"beyond the memberships", 1000002, "-"},
        {"negative", -1, "-"},
    };
    ImportedDoc d(0);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    // Asserting the returned handles matters, since the table above has them written in as
    // constants. Groups count from 1 and memberships from 1000001, which leaves 1000000 belonging
    // to neither.
    ASSERT_EQ(pdfCreateOCGA(d.pdf, "A", nullptr, 1), 1);
    ASSERT_EQ(pdfCreateOCGA(d.pdf, "B", nullptr, 1), 2);
    const int32_t groups[] = {1, 2};
    ASSERT_EQ(pdfCreateOCMD(d.pdf, 0, groups, 2), 1000001);
    std::vector<int32_t> handles;
    int x = 0;
    for (const Case& c : cases) {
        ImageEntry e = Entry(1, 1, 1, Bytes({0}), 9);
        e.ocHandle = c.handle;
        // Steps of 25 keep the 20-unit squares apart, from x = 25 for the first case to 200 for
        // the last. The handles are stored in the order of the cases, so index i below serves both
        // arrays.
        handles.push_back(Show(d, e, x += 25));
    }
    d.Save();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(ValueOf(Values(d.path, EntryOf(d, handles[i]).objectNumber), "OC"), cases[i].oc);
    }
}

TEST(ImageWriter, SoftMaskAtLevelZeroIsTheAlphaBytesUnfiltered) {
    ImportedDoc d(0);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    ImageEntry e = Entry(3, 2, 3, std::string(18, '\x60'), 0);
    e.alpha = Bytes({0, 64, 128, 192, 255, 7});
    const int32_t h = Show(d, e);
    d.Save();
    const ImageEntry& written = EntryOf(d, h);
    EXPECT_EQ(ImageList(d.path), (std::vector<std::string>{"image 3 2 rgb 3 8", "smask 3 2 gray 1 8"}));
    EXPECT_EQ(ValueOf(Values(d.path, written.smaskObjectNumber), "Filter"), "-");
    // The 3 x 2 mask has six alpha bytes, so a Length of 6 agrees with their being stored without
    // any encoding.
    EXPECT_EQ(ValueOf(Values(d.path, written.smaskObjectNumber), "Length"), "6");
    EXPECT_EQ(Pixels(d.path),
              (std::vector<std::string>{"RGB: " + Hex(std::string(18, '\x60')), "L: " + Hex(e.alpha)}));
}

TEST(ImageWriter, ColourKeyOrDecodeArrayKeepsBilevelCodesFromConverting) {
    // One-bit grey beside ranges and a decode array sized for RGB would be
    // an invalid image: such entries are deflated as they are.
    ImportedDoc d(1);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    const std::string rgb = Bytes({10, 20, 30, 200, 100, 50});
    ImageEntry keyed = Entry(2, 1, 3, rgb, 6);
    // One low and high pair for each component, three pairs for RGB. A single grey component would
    // leave two pairs too many, which is why this entry must stay RGB although code 6 asks for
    // bilevel.
    keyed.colorKeyMask = {0, 20, 0, 20, 0, 40};
    const int32_t a = Show(d, keyed);
    // Code 5 gives LZW where it converts, as the table above shows, but an entry kept as it is
    // gets Flate, so the filter expected below isn't the one the code names.
    ImageEntry decoded = Entry(2, 1, 3, rgb, 0x1005);
    decoded.decode = {0, 1, 0, 1, 0, 1};
    const int32_t b = Show(d, decoded, 40);
    d.Save();
    for (int32_t h : {a, b}) {
        const std::vector<std::string> v = Values(d.path, EntryOf(d, h).objectNumber);
        EXPECT_EQ(ValueOf(v, "Filter"), "/FlateDecode");
        EXPECT_EQ(ValueOf(v, "ColorSpace"), "/DeviceRGB");
        EXPECT_EQ(ValueOf(v, "BitsPerComponent"), "8");
    }
    EXPECT_EQ(ImageList(d.path), (std::vector<std::string>{"image 2 1 rgb 3 8", "image 2 1 rgb 3 8"}));
}

TEST(ImageWriter, SamplesShortOfTheImageSizeAreOnlyCompressed) {
    // Converting would read past the samples; they are deflated as they are.
    ImportedDoc d(1);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    const int32_t codes[] = {5, 6, 0x1006, 1};
    std::vector<int32_t> handles;
    // A 64 x 64 RGB image needs 12288 bytes and gets 3. Add is enough here because entries are
    // written even if no page shows them.
    for (int32_t code : codes) handles.push_back(Add(d, Entry(64, 64, 3, Bytes({1, 2, 3}), code)));
    d.Save();
    for (int32_t h : handles) {
        const std::vector<std::string> v = Values(d.path, EntryOf(d, h).objectNumber);
        EXPECT_EQ(ValueOf(v, "Filter"), "/FlateDecode");
        EXPECT_EQ(ValueOf(v, "ColorSpace"), "/DeviceRGB");
        EXPECT_EQ(ValueOf(v, "BitsPerComponent"), "8");
    }
}

TEST(ImageWriter, JpegFilesAreCopiedByteForByte) {
    TempDir dir;
    // A 16 x 8 gradient, baseline and progressive.
    std::string ppm = "P6\n16 8\n255\n";
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ppm += Bytes({x * 16, y * 32, 128});
    testsupport::WriteFile(dir.Path("in.ppm"), ppm);
    std::vector<std::string> jpegs;
    for (const char* option : {"-baseline", "-progressive"}) {
        // Adding 1 to the option skips its dash, giving baseline.jpg and progressive.jpg.
        const std::string out = dir.Path(std::string(option + 1) + ".jpg");
        ASSERT_EQ(RunTool({"cjpeg", option, "-outfile", out, dir.Path("in.ppm")}).status, 0);
        jpegs.push_back(ReadFile(out));
    }
    ImportedDoc d(1);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    int x = 0;
    for (const std::string& jpeg : jpegs) {
        ImageEntry e = Entry(16, 8, 3, jpeg, 0);
        // The data is now a whole JPEG file and not samples, so its length has no relation to 16 x
        // 8 x 3.
        e.jpegPassThrough = true;
        Show(d, e, x += 30);
    }
    d.Save();
    // With -j, pdfimages saves DCT streams as .jpg files without decoding them, so equal files
    // mean the stream data was not encoded again. The output numbers follow the order in which the
    // images were shown.
    ASSERT_EQ(RunTool({"pdfimages", "-j", d.path, dir.Path("out")}).status, 0);
    EXPECT_EQ(ReadFile(dir.Path("out-000.jpg")), jpegs[0]);
    EXPECT_EQ(ReadFile(dir.Path("out-001.jpg")), jpegs[1]);
}

TEST(ImageWriter, PagesTemplatesAndPatternsNameTheirImagesAndPostScript) {
    ImportedDoc d(0);
    ImageTable& table = d.Doc().Part<ImageTable>();
    // The names count from 1, so ZPS2 is the second string. The page's resources list just the one
    // it uses, while the catalog's array holds both.
    table.psXObjects = {"% first\n", "% second\n"};
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    const int32_t shown = Show(d, Entry(2, 2, 1, std::string(4, '\x20'), 9));
    zorva::TRuzuvAduPage& page = *d.Doc().content.pages.back();
    page.UsePS("ZPS2");
    page.UseImage("Im99");  // no such entry: left out
    // An image drawn in a template placed on the page.
    const int32_t tpl = pdfBeginTemplate(d.pdf, 20, 20);
    ASSERT_GT(tpl, 0);
    ImageEntry inner = Entry(3, 1, 1, Bytes({0, 128, 255}), 9);
    inner.handle = ++table.imagesMade;
    inner.alias = "Im" + std::to_string(inner.handle);
    table.images.push_back(inner);
    // Show would draw on the last page, so this image is added and drawn by hand on the surface
    // that pdfBeginTemplate opened. The check below makes sure it isn't the page.
    zorva::TRuzuvAduPage* canvas = d.Doc().CurrentSurface();
    ASSERT_NE(canvas, &page);
    canvas->UseImage(inner.alias);
    canvas->EnsureOwnContent()->Buffer() += "q 20 0 0 20 0 0 cm /" + inner.alias + " Do Q\n";
    pdfEndTemplate(d.pdf);
    ASSERT_EQ(pdfPlaceTemplate(d.pdf, tpl, 100, 100, 0, 0), -1);
    d.Save();

    const char* script = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
xo = pdf.pages[0].Resources.XObject
for k in sorted(xo.keys()):
    v = xo[k]
    if v.Subtype == '/PS':
        print(k, 'PS', v.read_bytes().decode())
    elif v.Subtype == '/Image':
        print(k, 'Image', int(v.Width))
    else:
        for kk in sorted(v.Resources.XObject.keys()):
            print(k, kk, 'Image', int(v.Resources.XObject[kk].Width))
print('catalog', ' '.join(a.read_bytes().decode().strip() for a in pdf.Root.ZorvaPSXObjects))
)PY";
    const testsupport::ToolResult r = RunTool({"/usr/bin/python3", "-c", script, d.path});
    ASSERT_EQ(r.status, 0) << r.output;
    // Im99 is absent, and Im2 appears under the template's resources only, since the page itself
    // never names it.
    EXPECT_EQ(Split(r.output), (std::vector<std::string>{"/Im1 Image 2", "/Tpl1 /Im2 Image 3",
                                                         "/ZPS2 PS % second", "catalog % first % second"}));
    // The PostScript XObjects come right after the header, before the catalog.
    const std::string file = ReadFile(d.path);
    const size_t ps = file.find("/Subtype /PS");
    EXPECT_LT(ps, file.find("/Type /Catalog"));
    EXPECT_NE(ps, std::string::npos);
    (void)shown;
}

TEST(ImageWriter, AuthoredImageOnAnImportedPageTakesAFreeName) {
    ImportedDoc d(0);
    // The imported page already shows its own /Im1.
    const uint32_t own = d.Pool(importedfixture::GrayImage(5, 5, 0));
    const uint32_t resources = d.Pool(
        importedfixture::Dict({{"XObject", importedfixture::Dict({{"Im1", importedfixture::Ref(own)}})}}));
    d.ImportedPage(resources, importedfixture::ShowXObject("Im1", 0, 0));
    // The first entry gets the alias Im1, the very name the imported page uses. The widths tell
    // the two apart: 5 is the imported image and 7 this one, which must become Im2 both in the
    // resources and in its Do operator.
    Show(d, Entry(7, 1, 1, std::string(7, '\x10'), 9), 200, 200);
    d.Save();
    const char* script = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
page = pdf.pages[0]
xo = page.Resources.XObject
print(' '.join('%s=%d' % (k, int(xo[k].Width)) for k in sorted(xo.keys())))
for op in pikepdf.parse_content_stream(page):
    if str(op.operator) == 'Do':
        print('Do', op.operands[0])
)PY";
    const testsupport::ToolResult r = RunTool({"/usr/bin/python3", "-c", script, d.path});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Split(r.output), (std::vector<std::string>{"/Im1=5 /Im2=7", "Do /Im1", "Do /Im2"}));
}

TEST(ImageWriter, ImportedFieldsCarryButtonFacesAndLayers) {
    TempDir dir;
    const std::string form = dir.Path("form.pdf");
    ASSERT_EQ(RunTool({"/usr/bin/python3",
                       std::string(ZORVA_SOURCE_DIR) + "/tests/import/make_form_fixture.py", form})
                  .status,
              0);
    ImportedDoc d(0);
    pdfSetImportFlags(d.pdf, 0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfOpenImportFileA(d.pdf, form.c_str(), 0, nullptr), 0);
    ASSERT_GT(pdfImportPageEx(d.pdf, 1), 0) << pdfGetErrorMessage(d.pdf);
    pdfCloseImportFile(d.pdf);
    // Faces need not be shown anywhere: every entry is written.
    const int32_t normal = Add(d, Entry(4, 1, 1, std::string(4, '\x10'), 9));
    const int32_t down = Add(d, Entry(5, 1, 1, std::string(5, '\x10'), 9));
    const int32_t rollover = Add(d, Entry(6, 1, 1, std::string(6, '\x10'), 9));
    const int32_t layer = pdfCreateOCGA(d.pdf, "Fields", nullptr, 1);
    ASSERT_GT(layer, 0);

    // "name" is a lone widget (an annotation record's dictionary), "choice"
    // a merged parent in the imported-object pool.
    zorva::FormFields& fields = d.Doc().Part<zorva::FormFields>();
    fields.FindImportedField(0);  // imports pending widgets
    zorva::IPtr<zorva::IPdfDict> name, choice;
    for (const zorva::AcroField& f : fields.importedFields) {
        const std::string t = zorva::PdfGetStr(f.fieldDict->Get("T"));
        if (t == "name") name = f.fieldDict;
        if (t == "choice") choice = f.fieldDict;
    }
    ASSERT_TRUE(name && choice);
    ImageTable& table = d.Doc().Part<ImageTable>();
    table.buttonImages = {
        {name, normal, 0}, {name, down, 1}, {name, rollover, 2}, {choice, 77, 0}, {choice, normal, 5}};
    zorva::OptionalContentTables& oc = d.Doc().Part<zorva::OptionalContent>().tables;
    // The handle 1000000 names no written object, so the first record for "choice" has no effect
    // and the second still gives it the layer.
    oc.fieldLayers = {{name, layer}, {choice, 1000000}, {choice, layer}};
    d.Save();

    const char* script = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
def walk(f):
    mk = f.get('/MK')
    faces = []
    if mk is not None:
        for k in ('/I', '/IX', '/RI'):
            if k in mk:
                faces.append('%s=%d' % (k[1:], int(mk[k].Width)))
    oc = f.get('/OC')
    print(str(f.T), ' '.join(faces), 'OC=' + (str(oc.Name) if oc is not None else '-'))
for f in pdf.Root.AcroForm.Fields:
    if str(f.T) in ('name', 'choice'):
        walk(f)
)PY";
    const testsupport::ToolResult r = RunTool({"/usr/bin/python3", "-c", script, d.path});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines = Split(r.output);
    // Sorted so that the check doesn't depend on the order of the fields in the file.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"choice I=4 OC=Fields", "name I=4 IX=5 RI=6 OC=Fields"}));
}

TEST(ImageWriter, BoxFilterAveragesTheSourcePixelsEachTargetPixelCovers) {
    struct Case {
        const char* name;
        int32_t width, height, targetWidth, targetHeight;
        std::string rgb, expected;
    };
    // Each target pixel is the truncated mean of source columns x*w/tw up to
    // max((x+1)*w/tw, that + 1), rows likewise.
    const Case cases[] = {
        {"2 x 2 blocks to one pixel each", 4, 2, 2, 1,
         Bytes({0, 0, 0, 1, 1, 1, 10, 20, 30, 11, 21, 31, 2, 2, 2, 4, 4, 4, 50, 60, 70, 51, 61, 71}),
         Bytes({1, 1, 1, 30, 40, 50})},
        // Columns [0,1) and [1,3): (10+20)/2 = 15, (20+31)/2 = 25, (30+40)/2 = 35.
        {"uneven boxes", 3, 1, 2, 1, Bytes({9, 9, 9, 10, 20, 30, 20, 31, 40}), Bytes({9, 9, 9, 15, 25, 35})},
        {"growing repeats the nearest box", 1, 1, 2, 2, Bytes({7, 8, 9}),
         Bytes({7, 8, 9, 7, 8, 9, 7, 8, 9, 7, 8, 9})},
        {"short input gives nothing", 2, 2, 1, 1, Bytes({1, 2, 3}), ""},
        {"empty target gives nothing", 1, 1, 0, 1, Bytes({1, 2, 3}), ""},
    };
    // In the first case the red values 10, 11, 50 and 51 sum to 122, and 122 / 4 is cut to 30.
    // When growing 1 pixel to 2, target column 0 would cover 0 up to 0; the "that + 1" rule widens
    // it to one source column, so no box is empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Hex(zorva::BoxDownsampleRGB24(c.rgb, c.width, c.height, c.targetWidth, c.targetHeight)),
                  Hex(c.expected));
    }
}

}  // namespace
