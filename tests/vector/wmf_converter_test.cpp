/*
 * Each test builds a metafile in memory with WmfWriter, passes the finished bytes to a zorva
 * function and compares the result exactly, so a changed digit, space or operator fails. The
 * drawing tests are tables of BodyCase rows: a row adds records to a fresh Box100 writer, Body
 * converts the bytes, checks the frame around the picture and strips it, and the rest is compared
 * with the row's text. Bitmap tests also pass a callback from Handed, which keeps the image files
 * the converter hands out. The remaining tests look at the opening matrix, at refused input, or at
 * the box and extent read from the headers. Broken records are written with Raw, RawSized and
 * PolyCounted, since the ordinary calls write well-formed ones.
 */
#include "vector/wmf/wmf_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/metafile_writer.h"

// The content text the WMF converter writes for small metafiles built with
// the shared writer. Expected operator text is worked out by hand from the
// records (derivations beside the rows). Drawing rows use a placeable box
// 0, 0, 100, 100 drawn at its own size, so the opening lines are always
// kPrologue and each record's text follows them unchanged.

namespace {

using testsupport::ColorRef;
using testsupport::Dib;
using testsupport::MfPoint;
using testsupport::WmfWriter;
namespace mf = testsupport::mf;
namespace mfb = testsupport::mfbytes;

using zorva::MetafileImageCallback;

// scale 1 and 1, e = 0 - 0 * 1, f = 0 + 100 + 0 * 1.
const std::string kPrologue = "q\n1.000 0 0 -1.000 0.000 100.000 cm\n1 j 1 J\n";

// With this box at scale 1, record coordinates appear unchanged in the expected text. The matrix
// in kPrologue does the flip from y downwards to y upwards, so a record's y of 20 is written as
// 20.000 and not as 80.000.
WmfWriter Box100() { return WmfWriter::Placeable(0, 0, 100, 100); }

// Result and text travel together, so a test can check that a damaged file still counts as
// converted as well as what was drawn before the damage.
struct Converted {
    bool ok = false;
    std::string text;
};

Converted Convert(const std::string& wmf, uint32_t flags = 0, const MetafileImageCallback& image = {},
                  const std::string& font = "F1") {
    Converted r;
    // The text starts non-empty so that a converter which appended to its output, or left it
    // alone, would fail the comparison. The four zeros in the call below ask for the picture at
    // its own size with its corner at 0, 0.
    r.text = "stale";
    r.ok = zorva::WMFToPDF(wmf, 0, 0, 0, 0, font, image, flags, r.text);
    return r;
}

// The text between the opening lines and the closing "Q".
std::string Body(const std::string& wmf, uint32_t flags = 0, const MetafileImageCallback& image = {},
                 const std::string& font = "F1") {
    const Converted r = Convert(wmf, flags, image, font);
    EXPECT_TRUE(r.ok);
    // The size test must come before the compare: it guarantees two bytes after the opening lines,
    // so size() - 2 cannot wrap around and the closing "Q" cannot overlap the prologue. For an
    // empty picture the text is the prologue plus "Q\n", and the body is then an empty string.
    if (r.text.rfind(kPrologue, 0) != 0 || r.text.size() < kPrologue.size() + 2 ||
        r.text.compare(r.text.size() - 2, 2, "Q\n") != 0) {
        ADD_FAILURE() << "not framed as one picture:\n" << r.text;
        // The whole text is returned after the failure is recorded, so the caller's comparison
        // also fails and prints what was written.
        return r.text;
    }
    return r.text.substr(kPrologue.size(), r.text.size() - kPrologue.size() - 2);
}

// Builds the parameter bytes of a raw record, 16 bits per word, in the order given. Metafile
// records store their arguments last to first, so a rectangle is bottom, right, top, left: {80,
// 60} gives bottom 80 and right 60 and stops there.
std::string Params(std::initializer_list<int32_t> words) {
    std::string s;
    for (int32_t w : words) mfb::I16(s, w);
    return s;
}

// One table row. The function adds its records to a writer that already has the 100 x 100 box, the
// name only labels a failure, and the expected text leaves out the opening lines and the closing
// "Q".
struct BodyCase {
    const char* name;
    std::function<void(WmfWriter&)> records;
    std::string expected;
};

// The pen lines are written anew before each path, so an expected text with two shapes holds them
// twice. A created black pen of width 1 gives the same two lines as having no pen selected.
const std::string kBlackPen = "0.000 0.000 0.000 RG\n1.000 w\n";

// The rows pin how the painting operator is chosen: S with no solid or hatched brush, B with a
// brush and a visible pen, f with a brush and a null pen. Rectangles become left, top, width,
// height, so 10, 20, 60, 80 gives 10, 20, 60 - 10 = 50 and 80 - 20 = 60.
TEST(WmfConverter, RecordsWriteTheirOperatorText) {
    const BodyCase cases[] = {
        // No pen or brush selected: black pen of width 1, hollow brush.
        {"default state rectangle", [](WmfWriter& w) { w.Rectangle(10, 20, 60, 80); },
         kBlackPen + "10.000 20.000 50.000 60.000 re\nS\n"},
        {"null pen and solid brush fill only",
         [](WmfWriter& w) {
             // A null pen still writes its colour and width; only the painting operator changes,
             // from B to f. The pen is created first and so has index 0, the brush index 1.
             w.CreatePenIndirect(mf::PS_NULL, 3, ColorRef(0, 0, 255))
                 .CreateBrushIndirect(mf::BS_SOLID, ColorRef(255, 0, 0))
                 .SelectObject(0)
                 .SelectObject(1)
                 .Rectangle(10, 20, 60, 80);
         },
         "0.000 0.000 1.000 RG\n3.000 w\n1.000 0.000 0.000 rg\n10.000 20.000 50.000 60.000 re\nf\n"},
        {"solid pen and solid brush fill and stroke",
         [](WmfWriter& w) {
             w.CreatePenIndirect(mf::PS_SOLID, 2, ColorRef(0, 255, 0))
                 .CreateBrushIndirect(mf::BS_SOLID, ColorRef(0, 0, 255))
                 .SelectObject(0)
                 .SelectObject(1)
                 .Rectangle(10, 20, 60, 80);
         },
         "0.000 1.000 0.000 RG\n2.000 w\n0.000 0.000 1.000 rg\n10.000 20.000 50.000 60.000 re\nB\n"},
        {"null pen and null brush still stroke",
         [](WmfWriter& w) {
             // With neither an outline nor a fill there would be nothing to paint, and the
             // converter falls back to S. The null brush writes no fill colour line, although its
             // record carries red.
             w.CreatePenIndirect(mf::PS_NULL, 1, 0)
                 .CreateBrushIndirect(mf::BS_NULL, ColorRef(255, 0, 0))
                 .SelectObject(0)
                 .SelectObject(1)
                 .Rectangle(10, 20, 60, 80);
         },
         kBlackPen + "10.000 20.000 50.000 60.000 re\nS\n"},
        // Styles other than null are solid; a hatched brush fills solid.
        {"dashed pen and hatched brush are solid",
         [](WmfWriter& w) {
             w.CreatePenIndirect(mf::PS_DASH, 4, ColorRef(255, 128, 0))
                 .CreateBrushIndirect(mf::BS_HATCHED, ColorRef(0, 255, 0), mf::HS_CROSS)
                 .SelectObject(0)
                 .SelectObject(1)
                 .Rectangle(0, 0, 10, 10);
         },
         // 128 / 255 = 0.50196
         "1.000 0.502 0.000 RG\n4.000 w\n0.000 1.000 0.000 rg\n0.000 0.000 10.000 10.000 re\nB\n"},
        {"pen width 0 draws width 1",
         [](WmfWriter& w) {
             w.CreatePenIndirect(mf::PS_SOLID, 0, 0).SelectObject(0).Rectangle(0, 0, 10, 10);
         },
         kBlackPen + "0.000 0.000 10.000 10.000 re\nS\n"},
        {"polyline with a solid brush fills without closing",
         [](WmfWriter& w) {
             // The brush is the first object created, so it is index 0 here. The path goes
             // straight from its last point to B; a PDF fill closes the area by itself, but the
             // stroke leaves the side from 30, 40 back to 10, 10 undrawn.
             w.CreateBrushIndirect(mf::BS_SOLID, ColorRef(255, 255, 0))
                 .SelectObject(0)
                 .Polyline({{10, 10}, {50, 10}, {30, 40}});
         },
         kBlackPen + "1.000 1.000 0.000 rg\n10.000 10.000 m\n50.000 10.000 l\n30.000 40.000 l\nB\n"},
        {"polygon closes before painting",
         [](WmfWriter& w) {
             // Same points as the polyline above, so the one difference in the output is the "h",
             // which makes the stroke draw the third side too.
             w.CreateBrushIndirect(mf::BS_SOLID, ColorRef(255, 255, 0))
                 .SelectObject(0)
                 .Polygon({{10, 10}, {50, 10}, {30, 40}});
         },
         kBlackPen + "1.000 1.000 0.000 rg\n10.000 10.000 m\n50.000 10.000 l\n30.000 40.000 l\nh\nB\n"},
        {"polygon of count 0 writes nothing, not even the pen",
         [](WmfWriter& w) { w.PolyCounted(mf::META_POLYGON, 0, {}); }, ""},
        {"lineto with a null pen still strokes",
         [](WmfWriter& w) {
             // Each LineTo is a path of its own, with pen lines, start, end and stroke, and it
             // moves the current position to its end. That is why the second one starts at 30, 40.
             // Unlike the rectangle rows, the null pen makes no difference to the operator.
             w.CreatePenIndirect(mf::PS_NULL, 3, ColorRef(0, 0, 255))
                 .SelectObject(0)
                 .MoveTo(1, 2)
                 .LineTo(30, 40)
                 .LineTo(-5, 7);
         },
         "0.000 0.000 1.000 RG\n3.000 w\n1.000 2.000 m\n30.000 40.000 l\nS\n"
         "0.000 0.000 1.000 RG\n3.000 w\n30.000 40.000 m\n-5.000 7.000 l\nS\n"},
        // cx 20, cy 10, rx 20, ry 10, kx = 20 * 0.5523 = 11.046, ky = 5.523.
        {"ellipse as four curves", [](WmfWriter& w) { w.Ellipse(0, 0, 40, 20); },
         kBlackPen + "40.000 10.000 m\n"
                     "40.000 15.523 31.046 20.000 20.000 20.000 c\n"
                     "8.954 20.000 0.000 15.523 0.000 10.000 c\n"
                     "0.000 4.477 8.954 0.000 20.000 0.000 c\n"
                     "31.046 0.000 40.000 4.477 40.000 10.000 c\n"
                     "h\nS\n"},
        {"round rectangle has square corners", [](WmfWriter& w) { w.RoundRect(10, 20, 60, 80, 15, 15); },
         kBlackPen + "10.000 20.000 50.000 60.000 re\nS\n"},
        {"records the converter skips write nothing",
         [](WmfWriter& w) {
             // MoveTo belongs here because it only stores a position, which shows up once a LineTo
             // follows. The window records have no effect on a file with a placeable box: neither
             // the matrix nor any later coordinate depends on them.
             w.SetBkMode(mf::OPAQUE)
                 .SetBkColor(ColorRef(255, 0, 0))
                 .SetPolyFillMode(1)
                 .SetTextAlign(mf::TA_CENTER)
                 .SetMapMode(mf::MM_ANISOTROPIC)
                 .Raw(mf::META_SAVEDC, "")
                 .Raw(mf::META_RESTOREDC, Params({-1}))
                 .SetWindowOrg(50, 50)
                 .SetWindowExt(7, 7)
                 .MoveTo(5, 5);
         },
         ""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new writer for each row keeps object indexes starting at 0 and stops selections from
        // one row reaching the next.
        WmfWriter w = Box100();
        c.records(w);
        EXPECT_EQ(Body(w.Finish()), c.expected);
    }
}

// Each text record writes its own fill colour, font and text matrix. The matrix has -1 for y
// because the page is already flipped, and without it the letters would stand on their heads. The
// default baseline is y plus 0.8 x 12: for y = 20 that is 20 + 9.6 = 29.6, and with height 20 it
// is 20 + 16 = 36.
TEST(WmfConverter, TextRecords) {
    // The longest string the converter writes. One byte more and the record is dropped as a whole,
    // not cut to length.
    const std::string eight192(8192, 'x');
    const BodyCase cases[] = {
        // Font height 12 by default; the baseline lies 0.8 heights below y.
        {"textout in the default state", [](WmfWriter& w) { w.TextOut(10, 20, "Hi"); },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 10.000 29.600 Tm\n(Hi) Tj\nET\n"},
        {"font height -20 sets size 20 and baseline 16 below",
         [](WmfWriter& w) { w.CreateFontIndirect(-20, "Arial").SelectObject(0).TextOut(10, 20, "Hi"); },
         "0.000 0.000 0.000 rg\nBT\n/F1 20.000 Tf\n1 0 0 -1 10.000 36.000 Tm\n(Hi) Tj\nET\n"},
        {"font height 0 is 12",
         [](WmfWriter& w) { w.CreateFontIndirect(0, "Arial").SelectObject(0).TextOut(0, 0, "a"); },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 0.000 9.600 Tm\n(a) Tj\nET\n"},
        {"text colour", [](WmfWriter& w) { w.SetTextColor(ColorRef(255, 0, 51)).TextOut(0, 0, "a"); },
         "1.000 0.000 0.200 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 0.000 9.600 Tm\n(a) Tj\nET\n"},
        {"escapes: a ( b ) backslash become eight bytes", [](WmfWriter& w) { w.TextOut(0, 0, "a(b)\\"); },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 0.000 9.600 Tm\n(a\\(b\\)\\\\) Tj\nET\n"},
        {"tab, line feed and return are escaped, high bytes copied",
         [](WmfWriter& w) { w.TextOut(0, 0, std::string("\t\n\r\xE9\0", 5)); },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 0.000 9.600 Tm\n(\\t\\n\\r\xE9" +
             std::string(1, '\0') + ") Tj\nET\n"},
        {"exttextout without options", [](WmfWriter& w) { w.ExtTextOut(30, 40, "abc"); },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 30.000 49.600 Tm\n(abc) Tj\nET\n"},
        {"exttextout opaque skips its rectangle and draws no box",
         [](WmfWriter& w) {
             // With this option the rectangle's four words stand between the options and the
             // string. If they were not skipped, the text would begin with the rectangle's bytes
             // and lose its end.
             w.ExtTextOut(30, 40, "abc", mf::ETO_OPAQUE, {0, 0, 90, 90});
         },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 30.000 49.600 Tm\n(abc) Tj\nET\n"},
        {"exttextout clipped skips its rectangle",
         [](WmfWriter& w) {
             // The three widths after the string are a spacing array. They leave no trace in the
             // output: the string is still written with one plain Tj.
             w.ExtTextOut(30, 40, "abc", mf::ETO_CLIPPED, {0, 0, 90, 90}, {7, 7, 7});
         },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 30.000 49.600 Tm\n(abc) Tj\nET\n"},
        {"8192 bytes are written", [eight192](WmfWriter& w) { w.TextOut(0, 0, eight192); },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 0.000 9.600 Tm\n(" + eight192 + ") Tj\nET\n"},
        {"8193 bytes write nothing", [eight192](WmfWriter& w) { w.TextOut(0, 0, eight192 + "x"); }, ""},
        {"0 bytes write nothing", [](WmfWriter& w) { w.TextOut(0, 0, "").ExtTextOut(0, 0, ""); }, ""},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        WmfWriter w = Box100();
        c.records(w);
        EXPECT_EQ(Body(w.Finish()), c.expected);
    }

    WmfWriter w = Box100();
    // The rectangle comes after both text records, so its presence in the output shows that
    // leaving text out does not stop the walk through the records.
    w.TextOut(0, 0, "a").ExtTextOut(0, 0, "b").Rectangle(0, 0, 10, 10);
    const std::string wmf = w.Finish();
    const std::string rect = kBlackPen + "0.000 0.000 10.000 10.000 re\nS\n";
    EXPECT_EQ(Body(wmf, 0x800), rect) << "flag 0x800 leaves text out, and only text";
    EXPECT_EQ(Body(wmf, 0, {}, ""), rect) << "no font alias, no text";
}

// A 2 x 2 bitmap of 8 bits whose palette is written in full (colours used 0).
Dib EightBit() {
    // Two colours are given but the palette in the file has 256 entries, which is 4 x 256 = 1024
    // bytes. A colours used field of 0 means the full palette for the bit depth, so the pixel
    // offset has to be worked out from the 8 bits.
    return testsupport::MakeIndexedDib(2, 2, 8, {ColorRef(255, 0, 0), ColorRef(0, 0, 255)}, {0, 1, 1, 0},
                                       false);
}

// Collects the image files handed to the callback. The callback holds a pointer to this object, so
// the object must stay in place and outlive the conversion. The name it returns is the one written
// before "Do"; an empty name refuses the image.
struct Handed {
    std::vector<std::string> files;
    MetafileImageCallback Callback(std::string name = "Im1") {
        return [this, name](const std::string& bytes) {
            files.push_back(bytes);
            return name;
        };
    }
};

uint32_t U32At(const std::string& s, size_t at) { return mfb::GetU32(s, at); }

// The image matrix is width, 0, 0, -height, x, y + height. For a destination of 5, 15, 20, 10 the
// last value is 15 + 10 = 25. The negative height turns the image upright again inside the flipped
// page.
TEST(WmfConverter, BitmapsBecomeBmpFilesPlacedAtTheirDestination) {
    const Dib eight = EightBit();
    const Dib rgb = testsupport::MakeRgbDib(3, 2, {0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    Dib rgbUsed = rgb;
    // The change is made on a copy, so the other rows keep the unchanged bitmap. If those 5
    // colours were counted as a palette, the pixel offset would be 54 + 4 x 5 = 74 instead of 54.
    mfb::PutU32(rgbUsed.info, 32, 5);  // colours used 5
    struct Case {
        const char* name;
        std::function<void(WmfWriter&)> records;
        // Points to the bitmap the row's records were made from, and the loop rebuilds the
        // expected file from it. The bitmaps are locals of the test declared before the table, so
        // they outlive it.
        const Dib* dib;
        // Pixel data offset of the BMP: header + 4 x palette entries + 14.
        uint32_t pixelOffset;
        std::string expected;
    };
    const Case cases[] = {
        // 8 bits, colours used 0: 40 + 4 x 256 + 14.
        {"stretchdib, 8 bits with colours used 0", [&](WmfWriter& w) { w.StretchDib(5, 15, 20, 10, eight); },
         &eight, 40 + 1024 + 14, "q\n20.000 0 0 -10.000 5.000 25.000 cm\n/Im1 Do\nQ\n"},
        // 24 bits: no palette, whatever colours used says.
        {"stretchdib, 24 bits with colours used 5",
         [&](WmfWriter& w) { w.StretchDib(5, 15, 20, 10, rgbUsed); }, &rgbUsed, 40 + 14,
         "q\n20.000 0 0 -10.000 5.000 25.000 cm\n/Im1 Do\nQ\n"},
        // Destination 0 x 0: the bitmap's own 3 x 2 pixels in logical units.
        {"stretchdib 0 x 0 takes the pixel size", [&](WmfWriter& w) { w.StretchDib(7, 8, 0, 0, rgb); }, &rgb,
         54, "q\n3.000 0 0 -2.000 7.000 10.000 cm\n/Im1 Do\nQ\n"},
        {"dibbitblt", [&](WmfWriter& w) { w.DibBitBlt(1, 2, 30, 40, rgb); }, &rgb, 54,
         "q\n30.000 0 0 -40.000 1.000 42.000 cm\n/Im1 Do\nQ\n"},
        {"dibstretchblt", [&](WmfWriter& w) { w.DibStretchBlt(-3, 4, 50, 60, eight); }, &eight, 1078,
         "q\n50.000 0 0 -60.000 -3.000 64.000 cm\n/Im1 Do\nQ\n"},
        // The writer puts the bitmap's own size as the destination.
        {"setdibtodev", [&](WmfWriter& w) { w.SetDibToDev(9, 11, rgb); }, &rgb, 54,
         "q\n3.000 0 0 -2.000 9.000 13.000 cm\n/Im1 Do\nQ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WmfWriter w = Box100();
        c.records(w);
        Handed handed;
        EXPECT_EQ(Body(w.Finish(), 0, handed.Callback()), c.expected);
        // This must stop the test on failure, since the next line takes the first file without
        // looking. It also catches a bitmap handed over twice.
        ASSERT_EQ(handed.files.size(), 1u);
        const std::string& bmp = handed.files[0];
        const std::string whole = c.dib->Whole();
        // The file is the bitmap's own bytes behind a 14 byte file header. The size is asserted
        // before the fields are read, because substr(14) throws on anything shorter than 14 bytes.
        ASSERT_EQ(bmp.size(), whole.size() + 14);
        EXPECT_EQ(bmp.substr(0, 2), "BM");
        EXPECT_EQ(U32At(bmp, 2), whole.size() + 14);
        EXPECT_EQ(U32At(bmp, 6), 0u);
        // This offset counts from the start of the file, so it includes the 14 bytes in front: 14
        // + 40 = 54 without a palette and 14 + 40 + 1024 = 1078 with a full one.
        EXPECT_EQ(U32At(bmp, 10), c.pixelOffset);
        EXPECT_EQ(bmp.substr(14), whole);
    }
}

// Three ways for a bitmap to be left out, each with a rectangle after it to show that later
// records are still drawn.
TEST(WmfConverter, BitmapsLeftOut) {
    const Dib rgb = testsupport::MakeRgbDib(3, 2, {0, 0, 0, 0, 0, 0});
    WmfWriter bitmap = Box100();
    bitmap.StretchDib(0, 0, 10, 10, rgb).Rectangle(0, 0, 10, 10);
    const std::string wmf = bitmap.Finish();
    const std::string rect = kBlackPen + "0.000 0.000 10.000 10.000 re\nS\n";

    // One collector serves both the flagged and the refusing conversion. The final count of 1
    // therefore also proves that the flag keeps the callback from being called at all.
    Handed handed;
    EXPECT_EQ(Body(wmf, 0x100, handed.Callback()), rect) << "flag 0x100";
    EXPECT_EQ(Body(wmf, 0, {}), rect) << "no image callback";
    EXPECT_EQ(Body(wmf, 0, handed.Callback("")), rect) << "callback refuses the bytes";
    EXPECT_EQ(handed.files.size(), 1u) << "only the refusing callback was asked";

    // A DIBBITBLT that stops after its destination fields: no bitmap.
    WmfWriter bare = Box100();
    // The record holds a 4 byte raster operation, six words for source, size and destination, and
    // then 38 bytes. That is two fewer than the 40 bytes of a bitmap info header, so nothing is
    // handed out and nothing drawn.
    bare.Raw(mf::META_DIBBITBLT, std::string(4, '\0') + Params({0, 0, 10, 10, 0, 0}) + std::string(38, 'x'));
    Handed none;
    EXPECT_EQ(Body(bare.Finish(), 0, none.Callback()), "");
    EXPECT_TRUE(none.files.empty());
}

// Returns the text up to and including the matrix line; the 4 is the length of " cm\n". If there
// is no such line the whole text comes back, so the failed comparison shows it. The last two
// arguments are the extent for files that state none.
std::string Prologue(const std::string& wmf, double x, double y, double w, double h, int32_t defW = 0,
                     int32_t defH = 0) {
    std::string out = "stale";
    EXPECT_TRUE(zorva::WMFToPDF(wmf, x, y, w, h, "F1", {}, 0, out, defW, defH));
    const size_t cm = out.find(" cm\n");
    return cm == std::string::npos ? out : out.substr(0, cm + 4);
}

// The scales are target width / box width and target height / box height. The offsets are e = x -
// left x scaleX and f = y + target height + top x scaleY. A target side of 0 is derived from the
// other side, and two zeros mean the box's own size.
TEST(WmfConverter, PictureBoxFitsTheTarget) {
    struct Case {
        const char* name;
        std::string wmf;
        double x, y, w, h;
        std::string expected;
    };
    // Had the window been used, its origin 10, 10 and extent 500 would give e = -10 and f = 500 +
    // 10 = 510, instead of 0 and 50.
    WmfWriter windowsIgnored = WmfWriter::Placeable(0, 0, 100, 50);
    windowsIgnored.SetWindowOrg(10, 10).SetWindowExt(500, 500);
    // The matrix is the first thing written, yet it must follow window records that come after a
    // drawing record, so the box has to be known before any drawing is converted. The first window
    // would give e = -5 and f = 10 + 5 = 15.
    WmfWriter lastWindow = WmfWriter::Plain();
    lastWindow.SetWindowOrg(5, 5)
        .SetWindowExt(10, 10)
        .Rectangle(0, 0, 5, 5)
        .SetWindowOrg(-10, 20)
        .SetWindowExt(200, 100);
    // A missing origin counts as 0, 0. With the target corner at 3, 4 the offsets are 3 and 4 + 30
    // = 34.
    WmfWriter extOnly = WmfWriter::Plain();
    extOnly.SetWindowExt(40, 30);
    const Case cases[] = {
        // width -100, height 50: scaleX 200 / -100 = -2, scaleY 2,
        // e = 10 - 100 x -2 = 210, f = 20 + 100 + 0 = 120; X = 100 lands at 10.
        {"right-to-left placeable box", WmfWriter::Placeable(100, 0, 0, 50).Finish(), 10, 20, 200, 100,
         "q\n-2.000 0 0 -2.000 210.000 120.000 cm\n"},
        {"placeable box wins over the window", windowsIgnored.Finish(), 0, 0, 0, 0,
         "q\n1.000 0 0 -1.000 0.000 50.000 cm\n"},
        // box -10, 20, 190, 120: e = 0 + 10, f = 0 + 100 + 20.
        {"only the last window records count", lastWindow.Finish(), 0, 0, 0, 0,
         "q\n1.000 0 0 -1.000 10.000 120.000 cm\n"},
        {"window extent without origin", extOnly.Finish(), 3, 4, 0, 0,
         "q\n1.000 0 0 -1.000 3.000 34.000 cm\n"},
        // w 0, h 100 on 200 x 50: W = 200 x 100 / 50 = 400, scales 2 and 2.
        {"w 0 keeps the aspect", WmfWriter::Placeable(0, 0, 200, 50).Finish(), 0, 0, 0, 100,
         "q\n2.000 0 0 -2.000 0.000 100.000 cm\n"},
        // h 0, w 100 on 200 x 50: H = 50 x 100 / 200 = 25.
        {"h 0 keeps the aspect", WmfWriter::Placeable(0, 0, 200, 50).Finish(), 0, 0, 100, 0,
         "q\n0.500 0 0 -0.500 0.000 25.000 cm\n"},
        // 300 / 100 and 200 / 50; f = 7 + 200 + 10 x 4.
        {"both given", WmfWriter::Placeable(20, 10, 120, 60).Finish(), 5, 7, 300, 200,
         "q\n3.000 0 0 -4.000 -55.000 247.000 cm\n"},
        {"a huge target is clamped to the content range", WmfWriter::Placeable(0, 0, 1, 1).Finish(), 0, 0,
         1e300, 1e300, "q\n2147483647.000 0 0 -2147483647.000 0.000 2147483647.000 cm\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Prologue(c.wmf, c.x, c.y, c.w, c.h), c.expected);
    }
}

TEST(WmfConverter, RefusedMetafilesLeaveTheOutputEmpty) {
    std::string typeThree = WmfWriter::Placeable(0, 0, 10, 10).Finish();
    // The placeable header takes 22 bytes, so offset 22 is the first word of the standard header,
    // its type. The format knows types 1 and 2.
    mfb::PutU16(typeThree, 22, 3);
    WmfWriter plainNoExt = WmfWriter::Plain();
    // Neither an origin nor the shapes drawn stand in for an extent: the box is not guessed from
    // this rectangle.
    plainNoExt.SetWindowOrg(0, 0).Rectangle(0, 0, 10, 10);
    WmfWriter zeroHeightWindow = WmfWriter::Plain();
    zeroHeightWindow.SetWindowExt(100, 0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::string wmf;
        double x, y, w, h;
    };
    // The standard header is 18 bytes, so 17 is one byte short, and 39 is one short of 22 + 18 =
    // 40. The last three rows have a good file and a bad target.
    const Case cases[] = {
        {"empty data", "", 0, 0, 0, 0},
        {"shorter than a header", WmfWriter::Plain().Finish().substr(0, 17), 0, 0, 0, 0},
        {"placeable key but no header after it", WmfWriter::Placeable(0, 0, 10, 10).Finish().substr(0, 39), 0,
         0, 0, 0},
        {"header type 3", typeThree, 0, 0, 0, 0},
        {"plain without a window extent", plainNoExt.Finish(), 0, 0, 0, 0},
        {"window extent of height 0", zeroHeightWindow.Finish(), 0, 0, 0, 0},
        {"placeable box of width 0", WmfWriter::Placeable(5, 0, 5, 10).Finish(), 0, 0, 0, 0},
        {"target x not a number", WmfWriter::Placeable(0, 0, 10, 10).Finish(), nan, 0, 10, 10},
        {"target width not a number", WmfWriter::Placeable(0, 0, 10, 10).Finish(), 0, 0, nan, 10},
        {"target height infinite", WmfWriter::Placeable(0, 0, 10, 10).Finish(), 0, 0, 10, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        EXPECT_FALSE(zorva::WMFToPDF(c.wmf, c.x, c.y, c.w, c.h, "F1", {}, 0, out));
        // A caller that ignores the result must not be left with the text of an earlier picture,
        // so a refusal clears the output too.
        EXPECT_EQ(out, "");
    }
}

TEST(WmfConverter, DefaultExtentStandsInForAMissingWindow) {
    WmfWriter plain = WmfWriter::Plain();
    plain.Rectangle(0, 0, 10, 10);
    const std::string wmf = plain.Finish();
    EXPECT_EQ(Prologue(wmf, 0, 0, 0, 0, 640, 480), "q\n1.000 0 0 -1.000 0.000 480.000 cm\n");
    // The edges start at -1, so the two zeros expected below must have been written by the call.
    double l = -1, t = -1, r = -1, b = -1;
    EXPECT_TRUE(zorva::WMFPictureBox(wmf, 640, 480, l, t, r, b));
    EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({0, 0, 640, 480}));
    // Both sides of the default must be above 0. One good side is not enough, and no aspect rule
    // fills in the other as it does for a target.
    for (const auto& [w, h] : std::vector<std::pair<int32_t, int32_t>>{{640, 0}, {0, 480}, {-1, 480}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        std::string out = "stale";
        EXPECT_FALSE(zorva::WMFToPDF(wmf, 0, 0, 0, 0, "F1", {}, 0, out, w, h));
        EXPECT_EQ(out, "");
        EXPECT_FALSE(zorva::WMFPictureBox(wmf, w, h, l, t, r, b));
    }
    // A window extent, or a placeable box, wins over the default.
    WmfWriter windowed = WmfWriter::Plain();
    windowed.SetWindowExt(40, 30);
    EXPECT_EQ(Prologue(windowed.Finish(), 0, 0, 0, 0, 640, 480), "q\n1.000 0 0 -1.000 0.000 30.000 cm\n");
    EXPECT_EQ(Prologue(WmfWriter::Placeable(0, 0, 20, 10).Finish(), 0, 0, 0, 0, 640, 480),
              "q\n1.000 0 0 -1.000 0.000 10.000 cm\n");
    // A default of 0 x 0 does no harm when the file has its own box. The last two values are the
    // right and bottom edges as stored, 20 and 10, not a width of 25 and a height of 4.
    EXPECT_TRUE(zorva::WMFPictureBox(WmfWriter::Placeable(-5, 6, 20, 10).Finish(), 0, 0, l, t, r, b));
    EXPECT_EQ(std::vector<double>({l, t, r, b}), std::vector<double>({-5, 6, 20, 10}));
}

TEST(WmfConverter, TheWalkEndsCleanlyAtABrokenRecord) {
    const std::string rect = kBlackPen + "0.000 0.000 10.000 10.000 re\nS\n";
    EXPECT_EQ(Convert(Box100().Finish()).text, kPrologue + "Q\n") << "an empty picture";
    // Record sizes count 16-bit words and include the 3 words of size and function, so 0, 1 and 2
    // are impossible, and a 0 would never move the walk forward. Doubling 0xFFFFFFFF to bytes
    // overflows 32 bits. In each case the first rectangle stays, the rectangle after the bad
    // record is not drawn, and the picture is still closed and reported as converted.
    for (uint32_t size : {0u, 1u, 2u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        SCOPED_TRACE(size);
        WmfWriter w = Box100();
        w.Rectangle(0, 0, 10, 10)
            .RawSized(mf::META_RECTANGLE, size, Params({5, 5, 0, 0}))
            .Rectangle(0, 0, 10, 10);
        const Converted r = Convert(w.Finish());
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.text, kPrologue + rect + "Q\n");
    }
    // A record whose end lies past the data, and data that ends without an
    // end record in the middle of a record start.
    WmfWriter overlong = Box100();
    // The record claims 9 words but holds 3 + 4 = 7, so it ends 2 words past the data. The end
    // record must be left off: its 3 words would make 10, and the claimed size would fit.
    overlong.Rectangle(0, 0, 10, 10).RawSized(mf::META_RECTANGLE, 9, Params({5, 5, 0, 0}));
    EXPECT_EQ(Convert(overlong.Finish(false)).text, kPrologue + rect + "Q\n");
    WmfWriter cut = Box100();
    cut.Rectangle(0, 0, 10, 10);
    // The length 3 is given because the bytes include zeros; without it the string would stop
    // after the first byte. Three bytes are less than the 4 of a size field.
    EXPECT_EQ(Convert(cut.Finish(false) + std::string("\x03\x00\x00", 3)).text, kPrologue + rect + "Q\n");
    // Records after the end record are not drawn.
    WmfWriter afterEnd = Box100();
    // The writer adds its own end record at Finish, so this file has two, and the walk must stop
    // at the first.
    afterEnd.Rectangle(0, 0, 10, 10).Raw(mf::META_EOF, "").Rectangle(0, 0, 20, 20);
    EXPECT_EQ(Convert(afterEnd.Finish()).text, kPrologue + rect + "Q\n");
}

TEST(WmfConverter, ObjectTableSlots) {
    // Puts the expected text together in the order the converter writes it: pen, brush if there is
    // one, path, painting operator. The pen and brush lines reveal which object an index led to.
    const auto rectWith = [](const std::string& penLines, const std::string& brushLine, const char* paint) {
        return penLines + brushLine + "0.000 0.000 10.000 10.000 re\n" + paint;
    };
    const std::string bluePen7 = "0.000 0.000 1.000 RG\n7.000 w\n";
    const std::string redPen = "1.000 0.000 0.000 RG\n1.000 w\n";
    const BodyCase cases[] = {
        // pen 0, brush 1, font 2; deleting the brush frees slot 1 for the new pen.
        {"a new object takes the lowest free slot",
         [](WmfWriter& w) {
             // If the new pen were put at the end, in slot 3, slot 1 would be empty, selecting it
             // would do nothing, and the rectangle would come out with the default black pen.
             w.CreatePenIndirect(mf::PS_SOLID, 1, ColorRef(255, 0, 0))
                 .CreateBrushIndirect(mf::BS_SOLID, ColorRef(0, 255, 0))
                 .CreateFontIndirect(-30, "Arial")
                 .DeleteObject(1)
                 .CreatePenIndirect(mf::PS_SOLID, 7, ColorRef(0, 0, 255))
                 .SelectObject(1)
                 .Rectangle(0, 0, 10, 10);
         },
         rectWith(bluePen7, "", "S\n")},
        {"selecting index 7 of 4 slots changes nothing",
         [](WmfWriter& w) { w.SelectObject(7).SelectObject(0xFFFF).Rectangle(0, 0, 10, 10); },
         rectWith(kBlackPen, "", "S\n")},
        {"selecting a free slot changes nothing",
         [](WmfWriter& w) {
             // The blue pen is selected once and then survives two selections that find nothing:
             // slot 3, which was never filled, and slot 0 after its deletion.
             w.CreatePenIndirect(mf::PS_SOLID, 7, ColorRef(0, 0, 255))
                 .SelectObject(0)
                 .SelectObject(3)
                 .DeleteObject(0)
                 .SelectObject(0)
                 .Rectangle(0, 0, 10, 10);
         },
         rectWith(bluePen7, "", "S\n")},
        // The palette holds slot 0, so the pen is in slot 1; selecting the
        // palette changes nothing, and deleting it frees its slot.
        {"a palette takes a slot that selection ignores",
         [](WmfWriter& w) {
             // The last two steps prove that slot 0 was freed: the brush lands there, and
             // selecting index 0 now gives a green fill. The blue pen stays in force throughout,
             // hence B.
             w.CreatePalette({ColorRef(1, 2, 3)})
                 .CreatePenIndirect(mf::PS_SOLID, 7, ColorRef(0, 0, 255))
                 .SelectObject(1)
                 .SelectObject(0)
                 .DeleteObject(0)
                 .CreateBrushIndirect(mf::BS_SOLID, ColorRef(0, 255, 0))
                 .SelectObject(0)
                 .Rectangle(0, 0, 10, 10);
         },
         rectWith(bluePen7, "0.000 1.000 0.000 rg\n", "B\n")},
        {"deleted objects stay in force once selected",
         [](WmfWriter& w) {
             // Selecting must not leave the drawing state dependent on the table slot, since the
             // slots are emptied before the rectangle is drawn. Deleting index 9, where no object
             // was ever created, is ignored.
             w.CreatePenIndirect(mf::PS_SOLID, 1, ColorRef(255, 0, 0))
                 .CreateBrushIndirect(mf::BS_SOLID, ColorRef(0, 255, 0))
                 .SelectObject(0)
                 .SelectObject(1)
                 .DeleteObject(0)
                 .DeleteObject(1)
                 .DeleteObject(9)
                 .Rectangle(0, 0, 10, 10);
         },
         rectWith(redPen, "0.000 1.000 0.000 rg\n", "B\n")},
        // Four slots are used, the fifth object grows the table.
        {"the table grows past four slots",
         [](WmfWriter& w) {
             // The four brushes take slots 0 to 3 and none of them is selected, so the pen is
             // index 4 and the rectangle is stroked without a fill.
             for (int i = 0; i < 4; ++i) w.CreateBrushIndirect(mf::BS_SOLID, ColorRef(0, 255, 0));
             w.CreatePenIndirect(mf::PS_SOLID, 7, ColorRef(0, 0, 255))
                 .SelectObject(4)
                 .Rectangle(0, 0, 10, 10);
         },
         rectWith(bluePen7, "", "S\n")},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        WmfWriter w = Box100();
        c.records(w);
        EXPECT_EQ(Body(w.Finish()), c.expected);
    }

    // Many creations without a delete: each takes the next slot, and a slot
    // freed late in the table is found again.
    WmfWriter many = Box100();
    // The fonts fill slots 0 to 59999. A search from slot 0 at every creation would look at about
    // 60000 x 59999 / 2, or 1.8 thousand million slots, so this loop also shows up a slow search.
    for (int i = 0; i < 60000; ++i) many.Raw(mf::META_CREATEFONTINDIRECT, Params({-10}));
    // Slot 59998 is freed first, but the lowest free slot goes first: the blue pen gets 5 and the
    // red one 59998. The two rectangles then tell the slots apart by colour.
    many.DeleteObject(59998)
        .DeleteObject(5)
        .CreatePenIndirect(mf::PS_SOLID, 7, ColorRef(0, 0, 255))
        .CreatePenIndirect(mf::PS_SOLID, 1, ColorRef(255, 0, 0))
        .SelectObject(5)
        .Rectangle(0, 0, 10, 10)
        .SelectObject(59998)
        .Rectangle(0, 0, 10, 10);
    EXPECT_EQ(Body(many.Finish()), rectWith(bluePen7, "", "S\n") + rectWith(redPen, "", "S\n"));
}

TEST(WmfConverter, ReadsStayInsideTheirRecord) {
    const BodyCase cases[] = {
        // The count says 60000 but the record holds three points; the
        // rectangle after it is not read as points.
        {"a point count beyond the record",
         [](WmfWriter& w) {
             // A count that is too high is cut to the points present, and the polygon is still
             // closed and painted.
             w.PolyCounted(mf::META_POLYGON, 60000, {{1, 2}, {3, 4}, {5, 6}}).Rectangle(0, 0, 10, 10);
         },
         kBlackPen + "1.000 2.000 m\n3.000 4.000 l\n5.000 6.000 l\nh\nS\n" + kBlackPen +
             "0.000 0.000 10.000 10.000 re\nS\n"},
        {"a count with no point in the record writes nothing",
         [](WmfWriter& w) { w.PolyCounted(mf::META_POLYLINE, 2, {}).Rectangle(0, 0, 10, 10); },
         kBlackPen + "0.000 0.000 10.000 10.000 re\nS\n"},
        // Only bottom 80 and right 60 are in the record: top and left read 0,
        // not the size field of the next record.
        {"a field past the record's end reads 0",
         [](WmfWriter& w) {
             // The next rectangle record is 3 + 4 = 7 words long and begins with that size, so
             // reading on would give top 7 and left 0 instead of 0 and 0.
             w.Raw(mf::META_RECTANGLE, Params({80, 60})).Rectangle(1, 1, 2, 2);
         },
         kBlackPen + "0.000 0.000 60.000 80.000 re\nS\n" + kBlackPen + "1.000 1.000 1.000 1.000 re\nS\n"},
        {"a string running past its record writes nothing",
         [](WmfWriter& w) {
             std::string s;
             // The length says 40 and two bytes follow. Unlike a point list, a string is not cut
             // to what is there; the whole record is dropped.
             mfb::U16(s, 40);
             w.Raw(mf::META_TEXTOUT, s + "Hi").Rectangle(0, 0, 10, 10);
         },
         kBlackPen + "0.000 0.000 10.000 10.000 re\nS\n"},
        // The position after the string lies past the record: 0, 0.
        {"a text position past the record reads 0",
         [](WmfWriter& w) {
             std::string s;
             mfb::U16(s, 2);
             w.Raw(mf::META_TEXTOUT, s + "Hi").Rectangle(0, 0, 10, 10);
         },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 0.000 9.600 Tm\n(Hi) Tj\nET\n" + kBlackPen +
             "0.000 0.000 10.000 10.000 re\nS\n"},
        {"a short text colour record sets black",
         [](WmfWriter& w) {
             // Red is set first, so black in the output shows that the short record was acted on
             // and not skipped. It holds 2 of the colour's 4 bytes, and the value 0xFF in them
             // does not count: a partly present colour reads 0 as a whole, not as red.
             w.SetTextColor(ColorRef(255, 0, 0))
                 .Raw(mf::META_SETTEXTCOLOR, Params({0xFF}))
                 .TextOut(0, 0, "a");
         },
         "0.000 0.000 0.000 rg\nBT\n/F1 12.000 Tf\n1 0 0 -1 0.000 9.600 Tm\n(a) Tj\nET\n"},
        // A pen record of style only: width and colour read 0, so the new
        // pen is black of width 1, not made of the next record's bytes.
        {"a short pen record",
         [](WmfWriter& w) {
             // The red pen is selected first so that black cannot be mistaken for a selection that
             // failed. The short record still creates a pen in slot 1, and its width of 0 is drawn
             // as 1.
             w.CreatePenIndirect(mf::PS_SOLID, 5, ColorRef(255, 0, 0))
                 .SelectObject(0)
                 .Raw(mf::META_CREATEPENINDIRECT, Params({0}))
                 .SelectObject(1)
                 .Rectangle(0, 0, 1, 1);
         },
         kBlackPen + "0.000 0.000 1.000 1.000 re\nS\n"},
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(c.name);
        WmfWriter w = Box100();
        c.records(w);
        EXPECT_EQ(Body(w.Finish()), c.expected);
    }

    // A window extent record cut short in a plain file: the extent's x
    // reads 0 rather than the next record's bytes, so the box is empty.
    WmfWriter window = WmfWriter::Plain();
    // The extent is stored height first, so the 50 is the height and the width is the missing
    // word. A box of width 0 is refused.
    window.Raw(mf::META_SETWINDOWEXT, Params({50})).Rectangle(0, 0, 1, 1);
    std::string out;
    EXPECT_FALSE(zorva::WMFToPDF(window.Finish(), 0, 0, 0, 0, "F1", {}, 0, out));
}

TEST(WmfConverter, ExtentOfThePlaceableHeader) {
    // The last three values are what the caller's variables must hold afterwards, including when
    // the call returns false.
    struct Case {
        const char* name;
        std::string wmf;
        bool ok;
        int32_t width, height, units;
    };
    // Width and height come out positive whichever way the box runs: from 100 to -100 is 200. A
    // box of width 0 is refused but its values are still written, while a plain file or one cut at
    // 21 of the 22 header bytes leaves the variables at -1.
    const Case cases[] = {
        {"box (100, 50) - (-100, -50)", WmfWriter::Placeable(100, 50, -100, -50, 1440).Finish(), true, 200,
         100, 1440},
        {"units per inch 0 reads 96", WmfWriter::Placeable(0, 0, 30, 20, 0).Finish(), true, 30, 20, 96},
        {"box of width 0", WmfWriter::Placeable(7, 0, 7, 20, 600).Finish(), false, 0, 20, 600},
        {"plain file", WmfWriter::Plain().SetWindowExt(10, 10).Finish(), false, -1, -1, -1},
        {"fewer than 22 bytes", WmfWriter::Placeable(0, 0, 30, 20).Finish().substr(0, 21), false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t w = -1, h = -1, u = -1;
        EXPECT_EQ(zorva::WMFGetExtent(c.wmf, w, h, u), c.ok);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(u, c.units);
    }
}

TEST(WmfConverter, NeverConvertsToEmf) {
    std::string out = "stale";
    // The input is a well-formed placeable file, so the refusal does not come from bad data. The
    // output is cleared here as well.
    EXPECT_FALSE(zorva::WMFToEMFBytes(WmfWriter::Placeable(0, 0, 10, 10).Finish(), out, 96));
    EXPECT_EQ(out, "");
}

}  // namespace
