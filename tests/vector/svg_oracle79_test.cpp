// SVG text and images judged by independent readers: pdftotext for the
// characters a "text" element writes, mutool trace for where and how large
// each run is set, pdfimages -list and the rendered page for embedded
// base64 images. Every drawing is inserted with pdfInsertSVGEx into a new
// one-page document that must pass qpdf --check without a warning.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Picture;
using testsupport::RunPython;
using testsupport::RunTool;
using testsupport::TempDir;

// A new document at path, one page of pageW x pageH, the drawing inserted
// into the target rectangle (lower-left x, y), saved.
void WritePage(const std::string& svg, double pageW, double pageH, double x, double y, double w, double h,
               const std::string& path) {
    void* pdf = pdfNewPDF();
    ASSERT_NE(pdf, nullptr);
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfSetPageWidth(pdf, pageW), -1);
    ASSERT_EQ(pdfSetPageHeight(pdf, pageH), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    EXPECT_EQ(pdfInsertSVGEx(pdf, reinterpret_cast<const uint8_t*>(svg.data()),
                             static_cast<uint32_t>(svg.size()), x, y, w, h),
              -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_TRUE(pdfCloseFile(pdf));
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

std::string Svg(int width, int height, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
           std::to_string(width) + " " + std::to_string(height) + "\">\n" + body + "</svg>\n";
}

// ---------------------------------------------------------------------------
// pdftotext: Latin-1 characters keep their code, the characters of
// Windows-1252 above it (euro, curly quotes, dashes) come through that code
// page, and only what it lacks becomes "?".

TEST(SvgOracle79, PdftotextReadsTheTextInWindows1252) {
    struct Row {
        const char* svgText;  // UTF-8 inside the element
        const char* read;     // what pdftotext returns for it
    };
    const Row rows[] = {
        {"Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 na\xC3\xAF"
         "ve",
         "Caf\xC3\xA9 d\xC3\xA9j\xC3\xA0 na\xC3\xAF"
         "ve"},
        {"\xC3\x84pfel \xC3\xB6 \xC3\xBC \xC3\x9F \xC2\xA9 \xC2\xB1",
         "\xC3\x84pfel \xC3\xB6 \xC3\xBC \xC3\x9F \xC2\xA9 \xC2\xB1"},
        {"Preis 5 \xE2\x82\xAC", "Preis 5 \xE2\x82\xAC"},
        {"\xE2\x80\x9Cquoted\xE2\x80\x9D and \xE2\x80\x98single\xE2\x80\x99",
         "\xE2\x80\x9Cquoted\xE2\x80\x9D and \xE2\x80\x98single\xE2\x80\x99"},
        {"en \xE2\x80\x93 em \xE2\x80\x94 dagger \xE2\x80\xA0",
         "en \xE2\x80\x93 em \xE2\x80\x94 dagger \xE2\x80\xA0"},
        // Greek omega and an emoji (four bytes) are not in the code page.
        {"\xCE\xA9mega x\xF0\x9F\x98\x80y", "?mega x?y"},
    };
    std::string body;
    int y = 20;
    for (const Row& row : rows) {
        body += "<text x=\"10\" y=\"" + std::to_string(y) + "\" font-family=\"Helvetica\" font-size=\"12\">" +
                row.svgText + "</text>\n";
        y += 24;
    }
    TempDir dir;
    const std::string path = dir.Path("text.pdf");
    WritePage(Svg(400, 160, body), 400, 160, 0, 0, 400, 160, path);
    const testsupport::ToolResult r = RunTool({"pdftotext", "-layout", "-enc", "UTF-8", path, "-"});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    for (const std::string& line : testsupport::SplitLines(r.output)) {
        const std::string squeezed = testsupport::SqueezeBlanks(line);
        if (!squeezed.empty()) lines.push_back(squeezed);
    }
    ASSERT_EQ(lines.size(), std::size(rows)) << r.output;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], rows[i].read) << "row " << i;
}

// ---------------------------------------------------------------------------
// mutool trace: each run starts where x and y of its element land through
// the element's transform and the mapping of the drawing onto its target,
// at the size "font-size" gives.

// 2 x 2 matrix with translation, applied to row vectors as the converter
// and the readers do: (x, y) -> (a x + c y + e, b x + d y + f).
struct M6 {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
M6 Then(const M6& p, const M6& q) {  // p first, then q
    return {p.a * q.a + p.b * q.c, p.a * q.b + p.b * q.d,       p.c * q.a + p.d * q.c,
            p.c * q.b + p.d * q.d, p.e * q.a + p.f * q.c + q.e, p.e * q.b + p.f * q.d + q.f};
}

struct TextRun {
    std::string text;
    M6 transform;         // the fill_text transform: user space to mutool's device space
    double trm[4] = {};   // the span's text rendering matrix, without translation
    double x = 0, y = 0;  // first glyph's origin in user space
};

M6 ParseSix(const std::string& s) {
    std::istringstream in(s);
    M6 m;
    in >> m.a >> m.b >> m.c >> m.d >> m.e >> m.f;
    return m;
}

std::vector<TextRun> TraceRuns(const std::string& trace) {
    std::vector<TextRun> runs;
    const std::regex fillText(R"re(<fill_text [^>]*transform="([^"]*)")re");
    const std::regex span(R"re(<span [^>]*trm="([^"]*)")re");
    const std::regex glyph(R"re(<g unicode="([^"]*)" [^>]*x="([^"]*)" y="([^"]*)")re");
    M6 current;
    for (const std::string& line : testsupport::SplitLines(trace)) {
        std::smatch m;
        if (std::regex_search(line, m, fillText)) {
            current = ParseSix(m[1].str());
        } else if (std::regex_search(line, m, span)) {
            TextRun run;
            run.transform = current;
            std::istringstream in(m[1].str());
            in >> run.trm[0] >> run.trm[1] >> run.trm[2] >> run.trm[3];
            runs.push_back(run);
        } else if (std::regex_search(line, m, glyph) && !runs.empty()) {
            TextRun& run = runs.back();
            if (run.text.empty()) {
                run.x = std::atof(m[2].str().c_str());
                run.y = std::atof(m[3].str().c_str());
            }
            run.text += m[1].str();
        }
    }
    return runs;
}

TEST(SvgOracle79, MutoolTraceSetsEachRunWhereItsAttributesSay) {
    // The drawing's 200 x 100 viewBox fills the target 400 x 200 at (50, 100)
    // on a 600 x 400 page: a root point (u, v) lands at (50 + 2u, 300 - 2v).
    const M6 target{2, 0, 0, -2, 50, 300};
    constexpr double kPageHeight = 400;
    struct Row {
        const char* word;
        const char* attributes;  // of the "text" element, after the word's own
        double x, y, size;       // what the element's x, y and font-size say
        M6 transform;            // its "transform", written out by hand
        const char* wrapper;     // a group around it, or none
        M6 wrapperTransform;
    };
    const Row rows[] = {
        {"Plain", "x=\"10\" y=\"24\" font-size=\"20\"", 10, 24, 20, {}, nullptr, {}},
        {"Moved",
         "x=\"5\" y=\"60\" font-size=\"12\" transform=\"translate(20 10)\"",
         5,
         60,
         12,
         {1, 0, 0, 1, 20, 10},
         nullptr,
         {}},
        {"Turned",
         "x=\"3\" y=\"4\" font-size=\"9\" transform=\"translate(150 20) rotate(90)\"",
         3,
         4,
         9,
         {0, 1, -1, 0, 150, 20},
         nullptr,
         {}},
        {"Stretched",
         "x=\"10\" y=\"90\" font-size=\"10\" transform=\"scale(1.5 1)\"",
         10,
         90,
         10,
         {1.5, 0, 0, 1, 0, 0},
         nullptr,
         {}},
        {"Grouped",
         "x=\"2\" y=\"3\" font-size=\"14\"",
         2,
         3,
         14,
         {},
         "translate(100 40) scale(0.5)",
         {0.5, 0, 0, 0.5, 100, 40}},
        // A size in px is that many user units.
        {"Unit", "x=\"120\" y=\"90\" font-size=\"12px\"", 120, 90, 12, {}, nullptr, {}},
    };
    std::string body;
    for (const Row& row : rows) {
        const std::string text =
            std::string("<text font-family=\"Helvetica\" ") + row.attributes + ">" + row.word + "</text>\n";
        body += row.wrapper ? std::string("<g transform=\"") + row.wrapper + "\">" + text + "</g>\n" : text;
    }
    TempDir dir;
    const std::string path = dir.Path("trace.pdf");
    WritePage(Svg(200, 100, body), 600, kPageHeight, 50, 100, 400, 200, path);
    const testsupport::ToolResult r = RunTool({"mutool", "trace", path});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<TextRun> runs = TraceRuns(r.output);
    // mutool's device space has y down from the top of the page.
    const M6 toPdf{1, 0, 0, -1, 0, kPageHeight};

    for (const Row& row : rows) {
        SCOPED_TRACE(row.word);
        const TextRun* run = nullptr;
        for (const TextRun& candidate : runs)
            if (candidate.text == row.word) run = &candidate;
        ASSERT_NE(run, nullptr) << r.output;
        const M6 ctm = Then(Then(row.transform, row.wrapperTransform), target);
        // Origin: (x, y) through the element's matrix.
        const double wantX = ctm.a * row.x + ctm.c * row.y + ctm.e;
        const double wantY = ctm.b * row.x + ctm.d * row.y + ctm.f;
        const M6 user = Then(run->transform, toPdf);
        const double gotX = user.a * run->x + user.c * run->y + user.e;
        const double gotY = user.b * run->x + user.d * run->y + user.f;
        EXPECT_NEAR(gotX, wantX, 0.01);
        EXPECT_NEAR(gotY, wantY, 0.01);
        // Size and direction: the glyph square of side font-size, set
        // upright in y-down user space, through the same matrix.
        const M6 want = Then(M6{row.size, 0, 0, -row.size, 0, 0}, ctm);
        const M6 got =
            Then(Then(M6{run->trm[0], run->trm[1], run->trm[2], run->trm[3], 0, 0}, run->transform), toPdf);
        EXPECT_NEAR(got.a, want.a, 0.01);
        EXPECT_NEAR(got.b, want.b, 0.01);
        EXPECT_NEAR(got.c, want.c, 0.01);
        EXPECT_NEAR(got.d, want.d, 0.01);
    }
}

// ---------------------------------------------------------------------------
// Images: a PNG and a JPEG made by PIL, embedded as base64 with line breaks
// in the payload.

struct TestImages {
    std::string pngBase64, jpegBase64;  // wrapped at 60 characters
};

// A 6 x 4 PNG whose left half is red and right half blue, and a 16 x 8 JPEG
// (4:4:4) whose left half is green and right half orange.
TestImages MakeImages() {
    static const char* script =
        "import base64, io, textwrap\n"
        "from PIL import Image\n"
        "def enc(im, fmt, **kw):\n"
        "    b = io.BytesIO(); im.save(b, fmt, **kw)\n"
        "    return '\\n'.join(textwrap.wrap(base64.b64encode(b.getvalue()).decode(), 60))\n"
        "png = Image.new('RGB', (6, 4))\n"
        "for x in range(6):\n"
        "    for y in range(4): png.putpixel((x, y), (220, 30, 30) if x < 3 else (30, 60, 220))\n"
        "jpg = Image.new('RGB', (16, 8))\n"
        "for x in range(16):\n"
        "    for y in range(8): jpg.putpixel((x, y), (30, 160, 60) if x < 8 else (250, 150, 20))\n"
        "print(enc(png, 'PNG'))\n"
        "print('--')\n"
        "print(enc(jpg, 'JPEG', quality=95, subsampling=0))\n";
    const std::string out = RunPython(script, {});
    TestImages images;
    const size_t cut = out.find("\n--\n");
    if (cut == std::string::npos) return images;
    images.pngBase64 = out.substr(0, cut);
    images.jpegBase64 = out.substr(cut + 4);
    return images;
}

// The rows of pdfimages -list: width, height, encoding and object number.
struct ListedImage {
    int width = 0, height = 0;
    std::string enc;
    int object = 0;
};

std::vector<ListedImage> ListImages(const std::string& pdf) {
    const testsupport::ToolResult r = RunTool({"pdfimages", "-list", pdf});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<ListedImage> images;
    const std::vector<std::string> lines = testsupport::SplitLines(r.output);
    // Two heading lines, then: page num type width height color comp bpc
    // enc interp object ID x-ppi y-ppi size ratio.
    for (size_t i = 2; i < lines.size(); ++i) {
        std::istringstream in(lines[i]);
        std::string page, num, type, color, comp, bpc, interp;
        ListedImage image;
        if (in >> page >> num >> type >> image.width >> image.height >> color >> comp >> bpc >> image.enc >>
            interp >> image.object)
            images.push_back(image);
    }
    return images;
}

TEST(SvgOracle79, Base64ImagesAreListedAndDrawnInTheirColours) {
    const TestImages images = MakeImages();
    ASSERT_FALSE(images.pngBase64.empty());
    ASSERT_NE(images.pngBase64.find('\n'), std::string::npos) << "the payload should hold line breaks";
    ASSERT_NE(images.jpegBase64.find('\n'), std::string::npos) << "the payload should hold line breaks";
    const std::string body =
        "<image x=\"20\" y=\"20\" width=\"120\" height=\"80\" xlink:href=\"data:image/png;base64,\n" +
        images.pngBase64 +
        "\n\"/>\n<image x=\"160\" y=\"110\" width=\"128\" height=\"64\" href=\"data:image/jpeg;base64," +
        images.jpegBase64 + "\"/>\n";
    TempDir dir;
    const std::string path = dir.Path("images.pdf");
    // The drawing fills a page of its own size: one unit is one point.
    WritePage(Svg(300, 200, body), 300, 200, 0, 0, 300, 200, path);

    const std::vector<ListedImage> listed = ListImages(path);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].width, 6);
    EXPECT_EQ(listed[0].height, 4);
    EXPECT_EQ(listed[1].width, 16);
    EXPECT_EQ(listed[1].height, 8);
    EXPECT_EQ(listed[1].enc, "jpeg") << "the JPEG passes through as DCT data";

    struct Sample {
        int x, y;  // in points from the top left, the middle of a block
        int r, g, b;
    };
    const Sample samples[] = {
        {50, 60, 220, 30, 30},    {110, 60, 30, 60, 220},    // PNG halves
        {192, 142, 30, 160, 60},  {256, 142, 250, 150, 20},  // JPEG halves
        {150, 10, 255, 255, 255},                            // outside both
    };
    constexpr int kDpi = 144;
    constexpr int kTolerance = 12;  // JPEG quantisation
    struct Reader {
        const char* name;
        bool (*render)(const std::string&, int, int, Picture&);
    };
    const Reader readers[] = {
        {"pdftoppm", [](const std::string& pdf, int page, int dpi,
                        Picture& out) { return testsupport::RenderPagePoppler(pdf, page, dpi, out); }},
        {"mutool", [](const std::string& pdf, int page, int dpi,
                      Picture& out) { return testsupport::RenderPageMutool(pdf, page, dpi, out); }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        Picture picture;
        ASSERT_TRUE(reader.render(path, 1, kDpi, picture));
        for (const Sample& s : samples) {
            const int px = s.x * kDpi / 72, py = s.y * kDpi / 72;
            ASSERT_LT(px, picture.width);
            ASSERT_LT(py, picture.height);
            const unsigned char* p = &picture.rgb[(static_cast<size_t>(py) * picture.width + px) * 3];
            EXPECT_NEAR(p[0], s.r, kTolerance) << "at " << s.x << "," << s.y;
            EXPECT_NEAR(p[1], s.g, kTolerance) << "at " << s.x << "," << s.y;
            EXPECT_NEAR(p[2], s.b, kTolerance) << "at " << s.x << "," << s.y;
        }
    }
}

// One image inside a pattern tile, the pattern filling two shapes over
// many tiles: the file holds that image once.
TEST(SvgOracle79, AnImageInAPatternTileIsStoredOnce) {
    const TestImages images = MakeImages();
    ASSERT_FALSE(images.pngBase64.empty());
    const std::string body =
        "<defs><pattern id=\"tiles\" patternUnits=\"userSpaceOnUse\" width=\"30\" height=\"20\">"
        "<image width=\"24\" height=\"16\" xlink:href=\"data:image/png;base64," +
        images.pngBase64 +
        "\"/></pattern></defs>\n"
        "<rect x=\"10\" y=\"10\" width=\"280\" height=\"80\" fill=\"url(#tiles)\"/>\n"
        "<circle cx=\"150\" cy=\"150\" r=\"40\" fill=\"url(#tiles)\"/>\n";
    TempDir dir;
    const std::string path = dir.Path("pattern.pdf");
    WritePage(Svg(300, 200, body), 300, 200, 0, 0, 300, 200, path);

    // pdfimages does not look inside tiling patterns; mutool info walks the
    // page's resources down through them and lists each image object once.
    const testsupport::ToolResult info = RunTool({"mutool", "info", "-I", path});
    ASSERT_EQ(info.status, 0) << info.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info.output, m, std::regex(R"re(Images \((\d+)\):)re"))) << info.output;
    EXPECT_EQ(m[1].str(), "1") << "one image object for every tile: " << info.output;
    ASSERT_TRUE(std::regex_search(info.output, m, std::regex(R"re(\] (\d+)x(\d+) )re"))) << info.output;
    EXPECT_EQ(m[1].str() + "x" + m[2].str(), "6x4");

    // And the file as a whole, whatever draws it: one image XObject.
    static const char* count =
        "import sys, pikepdf\n"
        "pdf = pikepdf.open(sys.argv[1])\n"
        "print(sum(1 for o in pdf.objects if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == "
        "'/Image'))\n";
    EXPECT_EQ(RunPython(count, {path}), "1\n");
}

}  // namespace
