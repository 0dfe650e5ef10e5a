// SVG text and images: the bytes a text run is written with (Windows-1252
// as Python's codec encodes it), base64 payloads as Python's codec decodes
// them, the content text of text and image elements (numbers worked out from
// the drawing: a 100 x 100 viewBox in a 100 x 100 target maps (x, y) to
// (x, 100 - y)), and, through the insertion export, what pdftotext reads and
// how many image objects pikepdf finds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/hex.h"
#include "support/oracle.h"
#include "vector/svg/svg_converter.h"
#include "zorva.h"

namespace {

using testsupport::RunPython;
using testsupport::SplitLines;
using zorva::SvgResourceCallbacks;

// The root has no width or height, so the size comes from the caller's target. The body goes in
// unchanged, which lets a row pass raw bytes to the converter.
std::string Svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "viewBox=\"0 0 100 100\">" +
           body + "</svg>";
}

// Matches do not overlap, since the search resumes behind the one just found. The text sought must
// not be empty, because its length is what moves the search forward.
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Three decimals match the form in which the expected strings spell numbers, so 0.5 gives "0.500".
std::string F(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

// Images named after their bytes (hex), graphics states and groups after
// their arguments; `rejectImages` makes the image service refuse every image.
SvgResourceCallbacks Services(bool rejectImages = false) {
    // No width service is set here, so text written with these services stays at its x whatever
    // its anchor.
    SvgResourceCallbacks s;
    // A fill and stroke opacity of 0.5 with blend 0 gives "GS0.500_0.500_0", the name the last
    // content row looks for.
    s.extGStateService = [](double fa, double sa, int32_t blend) {
        return "GS" + F(fa) + "_" + F(sa) + "_" + std::to_string(blend);
    };
    // An empty name is how the service says no. The flag is captured by value because the callback
    // outlives this function's parameter.
    s.imageService = [rejectImages](const std::string& bytes) {
        return rejectImages ? std::string() : "Im" + testsupport::ToHex(bytes);
    };
    // The content is set between two marker lines, so a row can check what lies inside the group
    // by the order of its parts. The unnamed arguments do not reach the output.
    s.groupService = [](const std::string& content, double, double, double, double, double opacity, int32_t) {
        return "GROUP " + F(opacity) + "\n" + content + "ENDGROUP\n";
    };
    return s;
}

// The text of a UTF-8 string as Python's cp1252 codec writes it, "?" for
// what the code page lacks.
std::string Cp1252(const std::string& utf8) {
    // Text goes in and comes out as hex, so neither the command line nor the output encoding of
    // the Python process can change a byte. The "replace" handler writes one "?" per character,
    // not per UTF-8 byte.
    static const char* kScript =
        "import sys, binascii\n"
        "text = binascii.unhexlify(sys.argv[1]).decode('utf-8')\n"
        "print(binascii.hexlify(text.encode('cp1252', errors='replace')).decode())\n";
    const std::vector<std::string> lines = SplitLines(RunPython(kScript, {testsupport::ToHex(utf8)}));
    // A run without output gives a text that matches none of the cases, so the comparison fails
    // instead of passing on two empty strings.
    return lines.empty() ? std::string("no answer") : testsupport::FromHex(lines[0]);
}

}  // namespace

// Characters of Latin-1 and of the 0x80..0x9F range of Windows-1252 keep
// their glyphs; what neither holds, a four-byte emoji included, is one "?".
TEST(SvgTextEncoding, WindowsAnsiAsPythonEncodesIt) {
    // These texts hold no parenthesis, backslash or control below 0x20: EncodeSvgText escapes or
    // replaces such characters and the codec does not, so the two would differ. U+0080 becomes "?"
    // because byte 0x80 is the euro sign in this code page. A digit or a letter from a to f right
    // after a \x escape would become part of the escape.
    const std::vector<std::string> texts = {
        "caf\xC3\xA9",                                          // e-acute, two bytes
        "\xE2\x82\xAC 5",                                       // euro sign, three bytes
        "\xE2\x80\x9Cq\xE2\x80\x9D \xE2\x80\x98s\xE2\x80\x99",  // curly quotes
        "a\xE2\x80\x93z\xE2\x80\x94y\xE2\x80\xA6",              // dashes and ellipsis
        "\xC5\xA0\xC5\x92\xC5\xB8\xE2\x84\xA2\xCB\x9C",         // the letters and signs of 0x8A..0x9F
        "x\xF0\x9F\x98\x80y",                                   // emoji, four bytes
        "\xCE\xA9 \xE4\xB8\xAD",                                // Greek and CJK
        "\xC2\x80\xC2\xA0\xC3\xBF",                             // a C1 control, no-break space, y-diaeresis
    };
    for (const std::string& text : texts) {
        // The trace and both sides are in hex, so a failure shows the bytes themselves, not
        // characters the terminal may be unable to print.
        SCOPED_TRACE(testsupport::ToHex(text));
        EXPECT_EQ(testsupport::ToHex(zorva::EncodeSvgText(text)), testsupport::ToHex(Cp1252(text)));
    }
}

TEST(SvgTextEncoding, EscapesAndBytesThatStartNoCharacter) {
    // Here the expected bytes are written out by hand, since escaping belongs to the PDF string
    // and has no counterpart in the codec.
    struct Case {
        const char* what;
        std::string in, out;
    };
    // A line feed becomes two characters, a backslash and the letter n, while a tab becomes one
    // blank. The malformed sequences come back byte for byte: "\xE2\x82" lacks its third byte, so
    // both bytes stand alone and neither turns into "?".
    const Case cases[] = {
        {"parentheses and backslash", "f(x) \\ g", "f\\(x\\) \\\\ g"},
        {"tab as a blank", "a\tb", "a b"},
        {"line feed and return escaped", "a\nb\rc", "a\\nb\\rc"},
        // A byte that starts no complete sequence is a character of its own.
        {"lone Latin-1 byte", "caf\xE9", "caf\xE9"},
        {"stray continuation byte", "a\x80z", "a\x80z"},
        {"lead byte cut short", "\xE2\x82", "\xE2\x82"},
        {"overlong lead bytes", "\xC0\xAF\xC1", "\xC0\xAF\xC1"},
        {"lead byte beyond F4", "\xF5\x80\x80\x80", "\xF5\x80\x80\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(testsupport::ToHex(zorva::EncodeSvgText(c.in)), testsupport::ToHex(c.out));
    }
}

// Payloads from Python's encoder, with its line breaks every 76 characters,
// decode to the bytes Python started from.
TEST(SvgBase64, DecodesWhatPythonEncodes) {
    // Lengths 0 to 4 go through each padding form. 57 bytes give 57 / 3 * 4 = 76 characters,
    // exactly one full line, and 200 bytes give 268 characters, which take four lines. The breaks
    // travel as "|", because each case must stay on one line of output.
    static const char* kScript =
        "import base64, binascii\n"
        "for n in (0, 1, 2, 3, 4, 57, 200):\n"
        "    data = bytes((i * 37 + n) % 256 for i in range(n))\n"
        "    print(base64.encodebytes(data).decode().replace('\\n', '|') + ' ' + "
        "binascii.hexlify(data).decode())\n";
    const std::vector<std::string> lines = SplitLines(RunPython(kScript, {}));
    // One line per length. Length 0 prints a single blank, and that line has to survive the
    // splitting for the count to be right.
    ASSERT_EQ(lines.size(), 7u);
    for (const std::string& line : lines) {
        // Base64 and hex contain no blanks, so the one found is the separator. For length 0 it is
        // at position 0, which leaves both halves empty.
        const size_t blank = line.rfind(' ');
        ASSERT_NE(blank, std::string::npos) << line;
        std::string payload = line.substr(0, blank);
        for (char& c : payload)
            if (c == '|') c = '\n';
        SCOPED_TRACE(payload);
        // When the blank is the last character, substr starts at the end of the line, which is
        // allowed and gives an empty string.
        EXPECT_EQ(testsupport::ToHex(zorva::DecodeSvgBase64(payload)), line.substr(blank + 1));
    }
}

// Four characters carry 24 bits, or three bytes. The "-" and "_" of the URL alphabet are skipped
// like blanks, not read as digits. "QQ" carries 12 bits: eight make the "A", four are dropped, and
// whatever follows the "=" is not read.
TEST(SvgBase64, SkipsForeignBytesAndStopsAtPadding) {
    EXPECT_EQ(zorva::DecodeSvgBase64("QUJD"), "ABC");
    EXPECT_EQ(zorva::DecodeSvgBase64(" Q U\r\nJ-D_ "), "ABC");
    EXPECT_EQ(zorva::DecodeSvgBase64("QQ==QUJD"), "A");
    EXPECT_EQ(zorva::DecodeSvgBase64("=QUJD"), "");
    EXPECT_EQ(zorva::DecodeSvgBase64("Q"), "");  // six bits make no byte
}

namespace {

// Rows are filled by position, so the order of the members matters. The defaults let a row stop
// early, but one that sets the font alias must write out both lists first, as the row with an
// empty alias does.
struct Row {
    const char* name;
    std::string svg;
    std::vector<std::string> has = {};    // each found after the previous one
    std::vector<std::string> lacks = {};  // none of these anywhere
    std::string fontAlias = "F1";
    bool rejectImages = false;
};

}  // namespace

TEST(SvgTextImageContent, Rows) {
    // The target flips y: text and images are written under that matrix.
    const std::string base = "1.000 0.000 0.000 -1.000 0.000 100.000 cm\n";
    // The text matrix has its own -1, which turns the glyphs upright again under the flipped base
    // matrix. An image at y 7 with height 20 is anchored at 7 + 20 = 27 with a negative height for
    // the same reason. translate(5 6) moves the base to x = 5 and y = 100 - 6 = 94. Image names
    // spell the decoded bytes, so Im010203 stands for 01 02 03.
    const std::vector<Row> rows = {
        {"text trimmed at both ends, inner blanks kept",
         Svg("<text x=\"10\" y=\"20\">\n  Hello  World \t</text>"),
         {"q\n" + base +
          "0.000 0.000 0.000 rg\nBT\n/F1 16.000 Tf\n1 0 0 -1 10.000 20.000 Tm\n(Hello  World) Tj\nET\nQ\n"}},
        {"inner line feed kept and escaped", Svg("<text>a\n b</text>"), {"(a\\n b) Tj"}},
        {"tspan text not drawn",
         Svg("<text x=\"1\" y=\"2\">Out<tspan>In</tspan></text>"),
         {"(Out) Tj"},
         {"In"}},
        {"text only in a tspan draws nothing", Svg("<text><tspan>In</tspan></text>"), {}, {"BT", "In"}},
        {"e-acute as one byte, euro as 0x80, emoji as one ?",
         Svg("<text>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</text>"),
         {"(\xE9\x80?) Tj"}},
        {"parenthesis escaped, tab a blank", Svg("<text>a(b\tc</text>"), {"(a\\(b c) Tj"}},
        {"font-size read", Svg("<text font-size=\"12\">a</text>"), {"/F1 12.000 Tf"}},
        {"font-size 0 gives 16", Svg("<text font-size=\"0\">a</text>"), {"/F1 16.000 Tf"}},
        {"negative font-size gives 16", Svg("<text font-size=\"-4\">a</text>"), {"/F1 16.000 Tf"}},
        {"font-size in style ignored", Svg("<text style=\"font-size:30\">a</text>"), {"/F1 16.000 Tf"}},
        {"font-size with a unit", Svg("<text font-size=\"12px\">a</text>"), {"/F1 12.000 Tf"}},
        {"font-size of an ancestor ignored",
         Svg("<g font-size=\"30\"><text>a</text></g>"),
         {"/F1 16.000 Tf"}},
        {"fill colour", Svg("<text fill=\"#ff0000\">a</text>"), {"1.000 0.000 0.000 rg\nBT"}},
        {"fill from the parent", Svg("<g fill=\"blue\"><text>a</text></g>"), {"0.000 0.000 1.000 rg\nBT"}},
        {"gradient fill written black",
         Svg("<defs><linearGradient id=\"g\"/></defs><text fill=\"url(#g)\">a</text>"),
         {"0.000 0.000 0.000 rg\nBT"}},
        {"fill none writes nothing", Svg("<text fill=\"none\" x=\"1\">a</text>"), {"q\nQ\n"}, {"BT", "rg"}},
        {"fill none in style writes nothing", Svg("<text style=\"fill:none\">a</text>"), {}, {"BT"}},
        {"fill none inherited writes nothing", Svg("<g fill=\"none\"><text>a</text></g>"), {}, {"BT"}},
        {"no font alias writes nothing", Svg("<text>a</text>"), {}, {"BT"}, ""},
        {"blank text writes nothing", Svg("<text x=\"3\"> \n\t</text>"), {}, {"BT"}},
        {"transform concatenated",
         Svg("<text transform=\"translate(5 6)\">a</text>"),
         {"1.000 0.000 0.000 -1.000 5.000 94.000 cm\n"}},

        {"image: data URI with a line break in the payload",
         Svg("<image x=\"5\" y=\"7\" width=\"10\" height=\"20\" href=\"data:image/png;base64, AQ\nID \"/>"),
         {"q\n" + base + "10.000 0 0 -20.000 5.000 27.000 cm\n0 0 1 1 re W n\n/Im010203 Do\nQ\n"}},
        {"image: xlink:href when href is absent",
         Svg("<image width=\"1\" height=\"1\" xlink:href=\"data:x;base64,AQID\"/>"),
         {"/Im010203 Do"}},
        {"image: href before xlink:href",
         Svg("<image width=\"1\" height=\"1\" href=\"data:x;base64,BAU=\" "
             "xlink:href=\"data:x;base64,AQID\"/>"),
         {"/Im0405 Do"}},
        {"image: without width draws nothing",
         Svg("<image height=\"10\" href=\"data:image/png;base64,AQID\"/>"),
         {},
         {"Do"}},
        {"image: width with a unit",
         Svg("<image width=\"10px\" height=\"10\" href=\"data:image/png;base64,AQID\"/>"),
         {"Do"},
         {}},
        {"image: a file reference draws nothing",
         Svg("<image width=\"10\" height=\"10\" href=\"pic.png\"/>"),
         {},
         {"Do"}},
        {"image: a data URI without base64 draws nothing",
         Svg("<image width=\"10\" height=\"10\" href=\"data:image/svg+xml,AQID\"/>"),
         {},
         {"Do"}},
        {"image: an empty payload draws nothing",
         Svg("<image width=\"10\" height=\"10\" href=\"data:image/png;base64,==\"/>"),
         {},
         {"Do"}},
        {"image: bytes the service rejects draw nothing",
         Svg("<image width=\"10\" height=\"10\" href=\"data:image/png;base64,AQID\"/>"),
         {"q\nQ\n"},
         {"Do", "cm"},
         "F1",
         true},
        {"image: its own opacity ignored",
         Svg("<image opacity=\"0.5\" style=\"opacity:0.5\" width=\"10\" height=\"10\" "
             "href=\"data:x;base64,AQID\"/>"),
         {"/Im010203 Do"},
         {"gs", "GROUP"}},
        {"image: a group's opacity applies",
         Svg("<g opacity=\"0.5\"><image width=\"10\" height=\"10\" href=\"data:x;base64,AQID\"/></g>"),
         {"GROUP 0.500\n", "/Im010203 Do", "ENDGROUP"}},
        {"a text-only group with opacity has no extent: q, gs, content, Q",
         Svg("<g opacity=\"0.5\"><text>a</text></g>"),
         {"q\n/GS0.500_0.500_0 gs\nq\n" + base + "0.000 0.000 0.000 rg\nBT\n", "(a) Tj\nET\nQ\nQ\n"},
         {"GROUP"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string out;
        // The conversion must succeed in each row, also where nothing is drawn: an unusable
        // element is left out without failing the drawing.
        ASSERT_TRUE(zorva::SVGToPDF(row.svg, 0, 0, 100, 100, row.fontAlias, Services(row.rejectImages), out));
        // The search position moves behind each part found, which is what checks the order. After
        // a missing part it stays put, so the remaining parts are still looked for from the last
        // match.
        size_t at = 0;
        for (const std::string& part : row.has) {
            const size_t found = out.find(part, at);
            EXPECT_NE(found, std::string::npos) << "missing, in order: " << part << "\n--- content:\n" << out;
            if (found != std::string::npos) at = found + part.size();
        }
        // These are plain substring searches over the whole output, operators and text alike. A
        // short entry such as "In" or "gs" must therefore not occur by chance in a row's names or
        // text.
        for (const std::string& part : row.lacks) EXPECT_EQ(Count(out, part), 0u) << part << "\n" << out;
    }
}

// "text-anchor" moves the text back by its share of the advance the text
// font measures (here 500/1000 of the size per byte: "abcd" at size 10 is
// 20 units wide), as an attribute, a style declaration or inherited; with
// no measure to ask, text starts at its x.
TEST(SvgTextAnchor, MovesTheStartByTheMeasuredAdvance) {
    SvgResourceCallbacks measured;
    // The callback writes here through a reference, so this string must live as long as the
    // callback is used. It holds the bytes of the latest call.
    std::string asked;
    // The width is in thousandths of the font size: four bytes give 2000, and 2000 * 10 / 1000 =
    // 20 units.
    measured.textWidthService = [&asked](const std::string& bytes) {
        asked = bytes;
        return 500.0 * static_cast<double>(bytes.size());
    };
    // The expected x is text in the converter's three-decimal form. Middle gives 50 - 20 / 2 = 40
    // and end gives 50 - 20 = 30. A value the converter does not know, here "centre", acts as
    // start.
    const struct {
        const char* name;
        std::string body;
        bool measure;
        const char* x;
    } cases[] = {
        {"start", "<text x='50' y='20' font-size='10' text-anchor='start'>abcd</text>", true, "50.000"},
        {"middle", "<text x='50' y='20' font-size='10' text-anchor='middle'>abcd</text>", true, "40.000"},
        {"end", "<text x='50' y='20' font-size='10' text-anchor='end'>abcd</text>", true, "30.000"},
        {"style", "<text x='50' y='20' font-size='10' style='text-anchor:end'>abcd</text>", true, "30.000"},
        {"inherited", "<g text-anchor='middle'><text x='50' y='20' font-size='10'>abcd</text></g>", true, "40.000"},
        {"child resets", "<g text-anchor='end'><text x='50' y='20' font-size='10' text-anchor='start'>abcd</text></g>",
         true, "50.000"},
        {"unknown value", "<text x='50' y='20' font-size='10' text-anchor='centre'>abcd</text>", true, "50.000"},
        {"no measure", "<text x='50' y='20' font-size='10' text-anchor='end'>abcd</text>", false, "50.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ASSERT_TRUE(zorva::SVGToPDF(Svg(c.body), 0, 0, 100, 100, "F1", c.measure ? measured : SvgResourceCallbacks{}, out));
        // The y of 20.000 is part of the string sought, so the anchor may move the text along x
        // alone.
        EXPECT_NE(out.find("1 0 0 -1 " + std::string(c.x) + " 20.000 Tm\n(abcd) Tj"), std::string::npos) << out;
    }
    // The measure sees the bytes as drawn, before escaping.
    std::string out;
    // The bytes left over from the loop are overwritten by this run. The font gets five bytes: the
    // accented letter is already one byte and the parentheses carry no backslash, whereas the
    // escaped string would have seven.
    ASSERT_TRUE(zorva::SVGToPDF(Svg("<text x='50' y='20' text-anchor='end'>a(b)\xc3\xa9</text>"), 0, 0, 100, 100,
                                "F1", measured, out));
    EXPECT_EQ(testsupport::ToHex(asked), testsupport::ToHex("a(b)\xe9"));
}

// Through the insertion export on a document: the text reads back with its
// Windows-1252 characters, equal images are stored once, and image bytes
// the loader rejects draw nothing while the drawing still succeeds.
TEST(SvgTextImageDocument, TextImagesAndRejectedBytes) {
    // The line breaks of the encoder become blanks, so each payload fits on one output line. The
    // decoder skips those blanks.
    static const char* kImages =
        "import io, base64\n"
        "from PIL import Image\n"
        "for fmt in ('PNG', 'JPEG'):\n"
        "    buf = io.BytesIO()\n"
        "    Image.new('RGB', (4, 3), (200, 30, 40)).save(buf, fmt)\n"
        "    print(base64.encodebytes(buf.getvalue()).decode().replace('\\n', ' '))\n";
    const std::vector<std::string> images = SplitLines(RunPython(kImages, {}));
    // The two references below index the list, so a missing payload has to end the test here.
    ASSERT_EQ(images.size(), 2u);
    const std::string& png = images[0];
    const std::string& jpeg = images[1];
    // The 12 x 9 box has the 4:3 shape of the 4 x 3 pixel images, so keeping the aspect leaves no
    // margin.
    auto image = [](const std::string& type, const std::string& payload, int x) {
        return "<image x=\"" + std::to_string(x) +
               "\" y=\"50\" width=\"12\" height=\"9\" href=\"data:image/" + type + ";base64," + payload +
               "\"/>";
    };
    // Five images go in: the PNG twice, the JPEG twice, once inside a group with line breaks
    // around its payload, and one payload that is no image. Four are drawn and two are stored.
    const std::string svg =
        Svg("<text x=\"5\" y=\"20\" font-size=\"8\">caf\xC3\xA9 5 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D "
            "a\xE2\x80\x93z \xCE\xA9</text>"
            "<text x=\"5\" y=\"40\" font-size=\"8\" fill=\"none\">hidden</text>" +
            image("png", png, 5) + image("png", png, 20) + image("jpeg", jpeg, 35) +
            "<g><image x=\"50\" y=\"50\" width=\"12\" height=\"9\" href=\"data:image/jpeg;base64,\n" + jpeg +
            "\n\"/></g>" + image("png", "AAECAwQFBgc=", 65));

    testsupport::TempDir dir;
    const std::string path = dir.Path("drawn.pdf");
    {
        // The handle lives in this block, so it is gone before the outside tools open the file.
        testsupport::PdfHandle pdf(testsupport::Start::kPage, path);
        // Lossless, so that the PNG is told apart from the JPEG, which passes through.
        ASSERT_EQ(pdfSetCompressionFilter(pdf.h, ZORVA_FILTER_FLATE), -1);
        // These calls answer -1 for success, so a plain truth test would say less. The 100-unit
        // viewBox is drawn at 400, a scale of 4.
        ASSERT_EQ(pdfInsertSVGEx(pdf.h, reinterpret_cast<const uint8_t*>(svg.data()),
                                 static_cast<uint32_t>(svg.size()), 0, 0, 400, 400),
                  -1)
            << pdfGetErrorMessage(pdf.h);
        // The content is read while the page is still open. Then the page is ended and the file
        // closed, in that order, before a tool can read it.
        const std::string content = pdf.Content();
        EXPECT_EQ(Count(content, " Do\n"), 4u) << content;  // the rejected bytes draw nothing
        EXPECT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    }
    // The file is checked as a whole first, so a damaged structure shows up as such and not just
    // as odd text or image counts below.
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    // The final "-" sends the text to standard output, where RunTool collects it.
    const testsupport::ToolResult text = testsupport::RunTool({"pdftotext", "-enc", "UTF-8", path, "-"});
    ASSERT_EQ(text.status, 0) << text.output;
    // Runs of blanks are squeezed because the tool's layout is not what is tested. The Greek
    // letter reads back as "?", and the text with fill none is absent.
    EXPECT_EQ(testsupport::SqueezeBlanks(text.output),
              "caf\xC3\xA9 5 \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D a\xE2\x80\x93z ?");

    // The script walks the document's objects, not the page's drawing operators, so an image drawn
    // twice but stored once is listed once.
    static const char* kImageObjects =
        "import sys, pikepdf\n"
        "doc = pikepdf.open(sys.argv[1])\n"
        "for obj in doc.objects:\n"
        "    if isinstance(obj, pikepdf.Stream) and obj.get('/Subtype') == '/Image':\n"
        "        print(int(obj.Width), int(obj.Height), str(obj.get('/Filter')))\n";
    std::vector<std::string> listed = SplitLines(RunPython(kImageObjects, {path}));
    // The order of objects in the file is no part of the check. After sorting, the JPEG's
    // DCTDecode comes before the PNG's FlateDecode.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"4 3 /DCTDecode", "4 3 /FlateDecode"}))
        << "one image object per distinct image";
}

// A pattern draws its content once per tile, and here fills two shapes: the
// image in it is still stored once.
TEST(SvgTextImageDocument, AnImageInAPatternIsStoredOnce) {
    // This encoder adds no line breaks, so the payload is a single line and needs no replacement.
    static const char* kPng =
        "import io, base64\n"
        "from PIL import Image\n"
        "buf = io.BytesIO()\n"
        "Image.new('RGB', (2, 2), (10, 120, 200)).save(buf, 'PNG')\n"
        "print(base64.b64encode(buf.getvalue()).decode())\n";
    const std::vector<std::string> png = SplitLines(RunPython(kPng, {}));
    ASSERT_EQ(png.size(), 1u);
    // The rectangle alone spans 10 x 5 = 50 tiles, so an image stored per tile would give a count
    // far above one. Both shapes name the same pattern, which also tests sharing between two
    // fills.
    const std::string svg =
        Svg("<defs><pattern id=\"p\" patternUnits=\"userSpaceOnUse\" width=\"10\" height=\"10\">"
            "<image width=\"8\" height=\"8\" href=\"data:image/png;base64," +
            png[0] +
            "\"/></pattern></defs>"
            "<rect width=\"100\" height=\"50\" fill=\"url(#p)\"/>"
            "<circle cx=\"50\" cy=\"75\" r=\"20\" fill=\"url(#p)\"/>");
    testsupport::TempDir dir;
    const std::string path = dir.Path("pattern.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kPage, path);
        ASSERT_EQ(pdfInsertSVGEx(pdf.h, reinterpret_cast<const uint8_t*>(svg.data()),
                                 static_cast<uint32_t>(svg.size()), 0, 0, 200, 200),
                  -1)
            << pdfGetErrorMessage(pdf.h);
        EXPECT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // PatternType 1 marks a tiling pattern. Counting patterns beside images shows that the fills
    // really became patterns.
    static const char* kCount =
        "import sys, pikepdf\n"
        "doc = pikepdf.open(sys.argv[1])\n"
        "images = [o for o in doc.objects if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == "
        "'/Image']\n"
        "patterns = [o for o in doc.objects if isinstance(o, pikepdf.Stream) and o.get('/PatternType') == "
        "1]\n"
        "print(len(images), len(patterns))\n";
    const std::vector<std::string> counted = SplitLines(RunPython(kCount, {path}));
    ASSERT_EQ(counted.size(), 1u);
    // Each filled shape has a tiling pattern of its own, and both patterns share the one image.
    EXPECT_EQ(counted[0], "1 2") << "images, tiling patterns";
}
