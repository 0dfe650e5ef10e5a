// Media annotations through the exports: a whole file with a 3D annotation
// (views, background, projection, activation), rich media with assets,
// screen annotations and an SVG marker, judged by qpdf, mutool, pdfdetach
// and pikepdf; the 3D stream read back; view handles; and the refusals,
// which add nothing.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using testsupport::DocWithPage;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// The value RichMediaAnnot gives on failure. It is also what a signed -1 looks like in its low 32
// bits, which lets the refusal table use it for exports with signed results.
constexpr uint32_t kMinusOne = 0xFFFFFFFFu;
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The explicit count is needed because the data holds zero bytes, at which a constructor without a
// length would stop. Tests that write this model compare against the same constant, so a reader
// that cuts at the first zero is caught.
const std::string kU3D("U3D\0\x10\x20\x00\xFF tail", 12);

// The W exports take zero-terminated UTF-16 as uint16_t, while u"" literals are char16_t. Both are
// 16 bits wide, so the pointer is only reinterpreted and the literal must stay alive for the call.
const uint16_t* W(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// Finishes the open page, names the output file only now, closes it and has qpdf check the result.
// The exports used here answer -1 on success. A failing ASSERT leaves just this helper, so the
// calling test goes on and may then read a file that was not completed.
void Save(void* pdf, const std::string& path) {
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfOpenOutputFileA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// A script that fails is reported here, but its output is still returned, so the caller's own
// comparison fails as well and shows what was printed.
std::string RunPython(const char* script, const std::string& file) {
    const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", "-c", script, file});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// Object number of each annotation of page 1 with its subtype, and of the
// 3D stream; the rich-media assets with their embedded bytes; view names
// as bytes.
const char* const kAnnotList = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].Annots:
    print('annot', a.objgen[0], str(a.Subtype)[1:])
    if '/3DD' in a:
        print('stream', a['/3DD'].objgen[0])
        for v in a['/3DD'].get('/VA', []):
            print('xn', bytes(v.XN).hex() if '/XN' in v else '-')
    if '/RichMediaContent' in a:
        names = a.RichMediaContent.Assets.Names
        for i in range(0, len(names), 2):
            spec = names[i + 1]
            ef = spec.EF.F
            print('asset', str(names[i]), str(spec.F), str(spec.UF), str(ef.Type), ef.read_bytes().decode())
)PY";

struct Listed {
    std::vector<std::pair<std::string, std::string>> annots;  // object number, subtype
    // These lists are flat across the page: view names of several 3D annotations follow one
    // another in page order, with "-" for a view that has no name.
    std::vector<std::string> streams, xn, assets;
};

// Turns the lines printed by kAnnotList into lists by their first word. "annot 12 3D" becomes the
// pair "12", "3D", while an asset line keeps everything after its tag as one string. Lines with an
// unknown tag are skipped. A new tag in the script therefore needs a branch here, or its lines
// vanish without a failure.
Listed List(const std::string& file) {
    Listed out;
    for (const std::string& line : testsupport::SplitLines(RunPython(kAnnotList, file))) {
        const size_t sp = line.find(' ');
        const std::string tag = line.substr(0, sp);
        const std::string rest = line.substr(sp + 1);
        if (tag == "annot") {
            const size_t sp2 = rest.find(' ');
            out.annots.emplace_back(rest.substr(0, sp2), rest.substr(sp2 + 1));
        } else if (tag == "stream") {
            out.streams.push_back(rest);
        } else if (tag == "xn") {
            out.xn.push_back(rest);
        } else if (tag == "asset") {
            out.assets.push_back(rest);
        }
    }
    return out;
}

// Builds one page with five annotations in a fixed order, saves it, then looks at the same file
// through several readers. The later checks address annotations by position, so a new one has to
// go at the end or the indices 0 to 4 below must change with it.
TEST(MediaExports, WholeFile) {
    TempDir dir;
    const std::string model = dir.Path("model.bin");  // the name says nothing of the format
    testsupport::WriteFile(model, kU3D);
    testsupport::WriteFile(dir.Path("clip.swf"), "movie one");
    testsupport::WriteFile(dir.Path("poster.txt"), "poster bytes");
    testsupport::WriteFile(dir.Path("mark.svg"),
                           "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'>"
                           "<rect width='10' height='10' fill='#00f'/></svg>");
    const std::string out = dir.Path("media.pdf");

    PdfHandle pdf(Start::kPage);
    const uint32_t model3d = pdfCreate3DAnnotA(pdf.h, "Ann", "Model", model.c_str(), 50, 400, 300, 300);
    ASSERT_GE(model3d, 1u);
    // Twelve numbers, written to the file in this order as /C2W: nine for the rotation, then the
    // translation 0 0 -50. The trailing 50 of the call comes back as /CO 50.
    const std::array<double, 12> front{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, -50};
    EXPECT_EQ(pdfCreate3DViewA(pdf.h, model3d, "Front", 0, front.data(), 6, 4, 50), 1u);
    // A null matrix is accepted and yields the identity with no translation. The 1 after the name,
    // where Front passes 0, goes with the /DV 1 and /3DV 1 expected below: these indices count
    // from zero, so 1 is the second view.
    const uint64_t side = pdfCreate3DViewA(pdf.h, model3d, "Side", 1, nullptr, 14, 11, 0);
    EXPECT_EQ(side, 2u);
    // Red sits in the lowest byte of the colour: 0x0000FF is expected as /C [ 1 0 0 ]. The view
    // handle alone is enough, as no annotation handle is passed.
    EXPECT_EQ(pdfCreate3DBackground(pdf.h, side, 0x0000FF), -1);
    EXPECT_EQ(pdfCreate3DProjection(pdf.h, side, 1, 0, 5, 30), -1);
    // The six zeros are not left out of the file. They appear as the six explicit entries of /3DA
    // checked below, from /A /PO to /NP false.
    EXPECT_EQ(pdfSet3DAnnotProps(pdf.h, model3d, 0, 0, 0, 0, 0, 0), -1);

    const uint32_t media = pdfRichMediaAnnotA(pdf.h, 0, dir.Path("clip.swf").c_str(), 50, 100, 200, 150);
    // Failure is 0xFFFFFFFF here, which a plain "at least 1" test would let through, so it has to
    // be excluded by name.
    ASSERT_NE(media, kMinusOne);
    ASSERT_NE(media, 0u);
    EXPECT_EQ(pdfAddRichMediaAssetA(pdf.h, media, dir.Path("poster.txt").c_str()), -1);

    // The movie's file name is the last part of the author text.
    const std::string movie = dir.Path("clip.swf");
    EXPECT_GE(pdfAddSWFAnnotationFromFileA(pdf.h, movie.c_str(), "dir/clip.swf", 300, 100, 50, 50), 1u);
    // Without author text there is no name to cut out, and the embedded file is called movie.swf,
    // as the pdfdetach listing shows.
    EXPECT_GE(pdfAddSWFAnnotationFromFileA(pdf.h, movie.c_str(), "", 300, 200, 50, 50), 1u);
    const uint32_t svg = pdfAddSVGAnnotationFromFileA(pdf.h, dir.Path("mark.svg").c_str(), 400, 400, 40, 40);
    ASSERT_GE(svg, 1u);
    // The SVG drawing is represented by an ordinary square annotation, so readers of the type get
    // the square's value and not one of its own.
    EXPECT_EQ(pdfGetAnnotType(pdf.h, svg), ZORVA_ANNOT_SQUARE);
    EXPECT_EQ(pdfGetAnnotType(pdf.h, model3d), ZORVA_ANNOT_3D);
    // An empty log shows that none of the calls so far left a message while still returning a
    // success value.
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << LastMessage(pdf.h);
    Save(pdf.h, out);

    const Listed listed = List(out);
    // A wrong count must end the test here, because the lines below index the list without further
    // checks.
    ASSERT_EQ(listed.annots.size(), 5u);
    EXPECT_EQ(listed.annots[0].second, "3D");
    EXPECT_EQ(listed.annots[1].second, "RichMedia");
    EXPECT_EQ(listed.annots[2].second, "Screen");
    EXPECT_EQ(listed.annots[3].second, "Screen");
    EXPECT_EQ(listed.annots[4].second, "Square");
    ASSERT_EQ(listed.streams.size(), 1u);

    // The object number found by pikepdf is handed to mutool, which prints the dictionary on one
    // line. The parts are matched as text, so the order of neighbouring keys matters too.
    const std::string annot3d = testsupport::MutoolShowCompact(out, listed.annots[0].first);
    for (const char* part :
         {"/Subtype /3D", "/NM (Model) /T (Ann) /3DD ", "/3DV 1",
          "/3DA << /Type /3DActivation /A /PO /AIS /L /D /PC /DIS /U /TB false /NP false >>"})
        EXPECT_NE(annot3d.find(part), std::string::npos) << part << "\n" << annot3d;

    // The stream holds the model's bytes as they were.
    const testsupport::ToolResult raw =
        testsupport::RunTool({"qpdf", "--show-object=" + listed.streams[0], "--raw-stream-data", out});
    EXPECT_EQ(raw.status, 0);
    EXPECT_EQ(raw.output, kU3D);
    const std::string stream = testsupport::MutoolShowCompact(out, listed.streams[0]);
    EXPECT_NE(stream.find("/Type /3D /Subtype /U3D /VA [ "), std::string::npos) << stream;
    EXPECT_NE(stream.find("/DV 1"), std::string::npos) << stream;
    // Trailing blanks are dropped because the view array is compared as a whole and not searched
    // for parts.
    std::string views = testsupport::MutoolShowCompact(out, listed.streams[0] + "/VA");
    while (!views.empty() && views.back() == ' ') views.pop_back();
    // The exact match also shows what must be absent: Front has neither /BG nor /P, since the
    // background and the projection were given for Side's handle.
    EXPECT_EQ(
        views,
        "[ << /Type /3DView /XN (Front) /MS /M /C2W [ 1 0 0 0 1 0 0 0 1 0 0 -50 ] /CO 50 "
        "/RM << /Type /3DRenderMode /Subtype /Solid >> /LS << /Type /3DLightingScheme /Subtype /Day >> >> "
        "<< /Type /3DView /XN (Side) /MS /M /C2W [ 1 0 0 0 1 0 0 0 1 0 0 0 ] /CO 0 "
        "/RM << /Type /3DRenderMode /Subtype /Wireframe >> "
        "/LS << /Type /3DLightingScheme /Subtype /White >> "
        "/BG << /Type /3DBG /Subtype /SC /C [ 1 0 0 ] >> "
        "/P << /Type /3DProjection /Subtype /P /CS /W /CD 5 /FOV 30 >> >> ]");

    // Each entry reads name, /F, /UF, stream type and content. The file passed on creation comes
    // first and the one added later follows; both are reduced from a full path to the bare file
    // name.
    EXPECT_EQ(listed.assets,
              (std::vector<std::string>{"clip.swf clip.swf clip.swf /EmbeddedFile movie one",
                                        "poster.txt poster.txt poster.txt /EmbeddedFile poster bytes"}));

    // The count is two, not four: pdfdetach lists the movies of the two screen annotations, and
    // the two rich-media assets are not among them.
    const testsupport::ToolResult detach = testsupport::RunTool({"pdfdetach", "-list", out});
    EXPECT_EQ(detach.status, 0);
    EXPECT_NE(detach.output.find("2 embedded files"), std::string::npos) << detach.output;
    EXPECT_NE(detach.output.find("1: clip.swf"), std::string::npos) << detach.output;
    EXPECT_NE(detach.output.find("2: movie.swf"), std::string::npos) << detach.output;
    // The name is cut for the embedded file alone; /T keeps the whole author text, directory
    // included.
    EXPECT_NE(testsupport::MutoolShowCompact(out, listed.annots[2].first).find("/T (dir/clip.swf)"),
              std::string::npos);

    const std::string marker = testsupport::MutoolShowCompact(out, listed.annots[4].first);
    EXPECT_NE(marker.find("/Subtype /Square"), std::string::npos) << marker;
    // With a border width of 0 the square frame itself adds no line around the drawing.
    EXPECT_NE(marker.find("/Contents (SVG) /BS << /W 0 >>"), std::string::npos) << marker;

    // The drawing lies under its marker: pdftoppm shows the blue of
    // mark.svg at the centre of the rectangle (420, 420 from the lower left).
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    // At 72 dpi one pixel is one point, so the numbers of the rectangle can be used directly.
    ASSERT_TRUE(testsupport::RenderPage(out, 1, 72, width, height, pixels));
    ASSERT_GT(height, 420);
    // Pixel rows run from the top while page coordinates run from the bottom, hence height - 420.
    // On a page 792 points high that is row 372. The check that height exceeds 420 keeps the
    // difference positive before it is cast to an unsigned type.
    const testsupport::Rgb centre = pixels[static_cast<size_t>(height - 420) * width + 420];
    // The fill #00f is pure blue (0, 0, 255); the margins of 40 leave room for small differences
    // in rendering.
    EXPECT_LT(centre.r, 40);
    EXPECT_LT(centre.g, 40);
    EXPECT_GT(centre.b, 215);
}

// The format comes from the data's first bytes, whatever the file is called.
TEST(MediaExports, ModelStreamReadBack) {
    struct Case {
        const char* file;
        std::string bytes;
        const char* format;
    };
    // The last two cases carry the extension of the other format, so a choice made by file name
    // would fail on them. The count 13 is the four bytes of "U3D\0" plus the nine of "named prc".
    const std::vector<Case> cases = {
        {"a.u3d", kU3D, "U3D"},
        {"b.PRC", "PRC data", "PRC"},
        {"c.u3d", "PRC named u3d", "PRC"},
        {"d.prc", std::string("U3D\0named prc", 13), "U3D"},
    };
    TempDir dir;
    DocWithPage pdf;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::WriteFile(dir.Path(c.file), c.bytes);
        const uint32_t h = pdfCreate3DAnnotA(pdf.h, "", "", dir.Path(c.file).c_str(), 0, 0, 99, 99);
        ASSERT_GE(h, 1u);
        const void* data = nullptr;
        uint32_t size = 0;
        const char* const* subtype = nullptr;
        ASSERT_EQ(pdfGet3DAnnotStream(pdf.h, h, &data, &size, &subtype), -1);
        // The string is built from pointer and size, since the model may contain zero bytes.
        EXPECT_EQ(std::string(static_cast<const char*>(data), size), c.bytes);
        ASSERT_NE(subtype, nullptr);
        // The export hands out a pointer to a text pointer, so one dereference gives the
        // characters.
        EXPECT_STREQ(*subtype, c.format);
        uint32_t length = 0;
        // The four bytes just before the characters hold the text's length, and callers may rely
        // on that layout. Copying them avoids reading an integer through a character pointer. Both
        // "U3D" and "PRC" have length 3.
        std::memcpy(&length, *subtype - 4, 4);  // little-endian on the hosts we build for
        EXPECT_EQ(length, 3u);
    }
    // The W forms: UTF-8 author and name, a narrowed path.
    const std::string narrow = dir.Path("a.u3d");
    // Widening char by char is right for ASCII paths only; bytes above 127 would not become the
    // matching UTF-16 units.
    const std::u16string path(narrow.begin(), narrow.end());
    const uint32_t wide = pdfCreate3DAnnotW(pdf.h, W(u"\u00e9"), W(u"n"), W(path.c_str()), 0, 0, 9, 9);
    EXPECT_GE(wide, 1u);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << LastMessage(pdf.h);
}

// Covers two things that are read from outside: how view handles are numbered across annotations,
// and which bytes a view name has in the file.
TEST(MediaExports, ViewHandlesAndNames) {
    TempDir dir;
    testsupport::WriteFile(dir.Path("m.u3d"), kU3D);
    const std::string out = dir.Path("views.pdf");
    PdfHandle pdf(Start::kPage);
    const uint32_t first = pdfCreate3DAnnotA(pdf.h, "", "", dir.Path("m.u3d").c_str(), 0, 0, 99, 99);
    const uint32_t second = pdfCreate3DAnnotA(pdf.h, "", "", dir.Path("m.u3d").c_str(), 0, 100, 99, 99);
    ASSERT_GE(first, 1u);
    ASSERT_GE(second, 1u);
    // A pair joins into one four-byte character; a lone half keeps three bytes.
    const char16_t pair[] = {'a', 0xD83D, 0xDE00, 0};
    const char16_t lone[] = {0xD83D, 'b', 0};
    EXPECT_EQ(pdfCreate3DViewW(pdf.h, first, W(pair), 0, nullptr, 0, 0, 0), 1u);
    EXPECT_EQ(pdfCreate3DViewW(pdf.h, first, W(lone), 0, nullptr, 0, 0, 0), 2u);
    // The first view of the second annotation is 4097, that is 4096 + 1: each annotation has its
    // own range of handles, and views count from 1 inside it. A null name is accepted.
    EXPECT_EQ(pdfCreate3DView(pdf.h, second, nullptr, 0, nullptr, 0, 0, 0), 4097u);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << LastMessage(pdf.h);
    Save(pdf.h, out);
    // In the first name 61 is the "a" and f09f9880 the joined pair. In the second, eda0bd is the
    // lone half 0xD83D and 62 the "b". The names are compared as hex because a lone half is not
    // valid UTF-8 and could not be decoded as text. The null name leaves no /XN, shown as "-".
    EXPECT_EQ(List(out).xn, (std::vector<std::string>{"61f09f9880", "eda0bd62", "-"}));
}

// The script export's three readings of its length, and asset names cut
// after whichever separator comes last.
TEST(MediaExports, ScriptsAndAssetNames) {
    TempDir dir;
    testsupport::WriteFile(dir.Path("m.u3d"), kU3D);
    // The backslash belongs to the file name here, so the path passed below holds slashes first
    // and a backslash last. The asset is expected as "b.txt", cut after the backslash.
    testsupport::WriteFile(dir.Path("a\\b.txt"), "asset");
    const std::string out = dir.Path("scripts.pdf");
    PdfHandle pdf(Start::kPage);
    const struct {
        const char* script;
        uint32_t length;
    } cases[] = {{"abcdef", 3}, {"whole text", 0}, {nullptr, 5}};
    // Length 3 takes "abc" from "abcdef", length 0 reads up to the terminating zero, and a null
    // script succeeds with nothing stored whatever length is given. One annotation per case keeps
    // the results apart.
    for (const auto& c : cases) {
        const uint32_t h = pdfCreate3DAnnotA(pdf.h, "", "", dir.Path("m.u3d").c_str(), 0, 0, 99, 99);
        ASSERT_GE(h, 1u);
        EXPECT_EQ(pdfSet3DAnnotScriptA(pdf.h, h, c.script, c.length), -1);
    }
    // Created without a file, so the asset added next is the first in the name list that the
    // script prints.
    const uint32_t media = pdfRichMediaAnnotA(pdf.h, 0, nullptr, 0, 0, 9, 9);
    EXPECT_EQ(pdfAddRichMediaAssetA(pdf.h, media, dir.Path("a\\b.txt").c_str()), -1);
    // A 3D annotation's appearance can be dropped like any other.
    EXPECT_EQ(pdfResetAnnotAP(pdf.h, 1), -1);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << LastMessage(pdf.h);
    Save(pdf.h, out);
    const char* const script = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
for a in pdf.pages[0].Annots:
    if '/3DD' in a:
        s = a['/3DD']
        print(s.OnInstantiate.read_bytes().decode() if '/OnInstantiate' in s else '-')
    else:
        print(str(a.RichMediaContent.Assets.Names[0]))
)PY";
    EXPECT_EQ(testsupport::SplitLines(RunPython(script, out)),
              (std::vector<std::string>{"abc", "whole text", "-", "b.txt"}));
}

// One row of the refusal table. The result type is 64 bits wide so that exports returning signed,
// unsigned and 64-bit values fit the same call signature.
struct Refusal {
    const char* what;
    std::function<uint64_t(void*)> call;
    uint64_t result;
    std::string message;
};

// Each refusal answers its failure value, says why and adds nothing.
TEST(MediaExports, RefusalsAddNothing) {
    TempDir dir;
    const std::string model = dir.Path("m.u3d");
    testsupport::WriteFile(model, kU3D);
    // Three bytes are refused as too short although they spell the start of a U3D model, so the
    // length check is seen apart from the format check.
    testsupport::WriteFile(dir.Path("short.u3d"), "U3D");
    testsupport::WriteFile(dir.Path("other.u3d"), "PDF-1.7 not a model");
    testsupport::WriteFile(dir.Path("empty.svg"), "");
    testsupport::WriteFile(dir.Path("asset.txt"), "x");
    const std::string missing = dir.Path("missing.u3d");
    const std::string shortFile = dir.Path("short.u3d");
    const std::string other = dir.Path("other.u3d");
    const std::string emptySvg = dir.Path("empty.svg");
    const std::string asset = dir.Path("asset.txt");

    DocWithPage pdf;
    const uint32_t model3d = pdfCreate3DAnnotA(pdf.h, "", "", model.c_str(), 0, 0, 99, 99);
    const uint32_t media = pdfRichMediaAnnotA(pdf.h, 0, nullptr, 0, 0, 99, 99);
    const uint32_t square = pdfSquareAnnotA(pdf.h, 0, 0, 0, "", "", "", 0, 0, 9, 9, 1);
    ASSERT_GE(model3d, 1u);
    ASSERT_GE(media, 1u);
    ASSERT_NE(media, kMinusOne);
    // Counted after the three annotations the cases aim at, so any increase comes from a refused
    // call.
    const int32_t annots = pdfGetAnnotCount(pdf.h);

    // The calls are stored here and run in the loop further down, after a view was made. By then
    // handle 1 exists while 2 does not. The lambdas capture the locals by reference, so these must
    // outlive the table.
    const std::vector<Refusal> cases = {
        {"3D model missing",
         [&](void* p) { return pdfCreate3DAnnotA(p, "", "", missing.c_str(), 0, 0, 9, 9); }, 0,
         "Create3DAnnot: Cannot open file \"" + missing + "\": No such file or directory!"},
        {"3D model short",
         [&](void* p) { return pdfCreate3DAnnotA(p, "", "", shortFile.c_str(), 0, 0, 9, 9); }, 0,
         "Create3DAnnot: The 3D model file \"" + shortFile + "\" is too short!"},
        {"3D model of neither format",
         [&](void* p) { return pdfCreate3DAnnotA(p, "", "", other.c_str(), 0, 0, 9, 9); }, 0,
         "Create3DAnnot: The file \"" + other + "\" holds no U3D or PRC model!"},
        {"3D without path", [](void* p) { return pdfCreate3DAnnot(p, "", "", nullptr, 0, 0, 9, 9); }, 0,
         "Create3DAnnot: String length or value cannot be null!"},
        {"empty SVG", [&](void* p) { return pdfAddSVGAnnotationFromFileA(p, emptySvg.c_str(), 0, 0, 9, 9); },
         0, "AddSVGAnnotationFromFile: The file \"" + emptySvg + "\" is empty!"},
        {"rich media unreadable",
         [&](void* p) { return pdfRichMediaAnnotA(p, 0, missing.c_str(), 0, 0, 9, 9); }, kMinusOne,
         "RichMediaAnnot: Cannot open file!"},
        {"view of a rich-media annotation",
         [&](void* p) { return pdfCreate3DViewA(p, media, "v", 0, nullptr, 0, 0, 0); }, 0,
         "Create3DView: The handle names no 3D annotation!"},
        {"view with an infinite distance",
         [&](void* p) { return pdfCreate3DViewA(p, model3d, "v", 0, nullptr, 0, 0, kInfinity); }, 0,
         "Create3DView: Invalid value!"},
        {"props of a rich-media annotation",
         [&](void* p) { return pdfSet3DAnnotProps(p, media, 1, 1, 1, 1, 1, 1); }, 0,
         "Set3DAnnotProps: The annotation is not a 3D annotation!"},
        {"script of a square", [&](void* p) { return pdfSet3DAnnotScriptA(p, square, "s", 0); }, 0,
         "Set3DAnnotScript: The annotation is not a 3D annotation!"},
        {"asset of a 3D annotation",
         [&](void* p) { return pdfAddRichMediaAssetA(p, model3d, asset.c_str()); }, 0,
         "AddRichMediaAsset: The annotation is not a rich-media annotation!"},
        {"asset unreadable", [&](void* p) { return pdfAddRichMediaAssetA(p, media, missing.c_str()); }, 0,
         "AddRichMediaAsset: Cannot open file \"" + missing + "\": No such file or directory!"},
        // These two answer -1 whatever becomes of the view.
        {"background of no view", [](void* p) { return pdfCreate3DBackground(p, 0, 0xFF); }, kMinusOne,
         "Create3DBackground: The handle names no 3D view!"},
        {"projection of a view not made", [](void* p) { return pdfCreate3DProjection(p, 2, 1, 0, 1, 1); },
         kMinusOne, "Create3DProjection: The handle names no 3D view!"},
        {"projection of another annotation's view",
         [](void* p) { return pdfCreate3DProjection(p, 4097, 1, 0, 1, 1); }, kMinusOne,
         "Create3DProjection: The handle names no 3D view!"},
    };
    // One view to aim at: handle 1.
    ASSERT_EQ(pdfCreate3DViewA(pdf.h, model3d, "only", 0, nullptr, 0, 0, 0), 1u);
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied before each call; otherwise a case that logs nothing could pass on the message
        // of the one before.
        pdfClearErrorLog(pdf.h);
        const uint64_t got = c.call(pdf.h);
        // A signed -1 widened to 64 bits becomes all ones, while kMinusOne fills only the low
        // half. Masking both sides makes them equal, at the price of not looking at the upper 32
        // bits of a view handle.
        EXPECT_EQ(got & 0xFFFFFFFFu, c.result & 0xFFFFFFFFu);
        EXPECT_EQ(LastMessage(pdf.h), c.message);
        EXPECT_EQ(pdfGetAnnotCount(pdf.h), annots);
    }
    // A record that is not 3D has no model to hand out.
    const void* data = nullptr;
    uint32_t size = 0;
    const char* const* subtype = nullptr;
    // The outputs start out null and zero and must stay that way, so a caller that ignores the
    // result is not handed another annotation's data.
    EXPECT_EQ(pdfGet3DAnnotStream(pdf.h, media, &data, &size, &subtype), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

TEST(MediaExports, NoPageAndBadHandles) {
    PdfHandle document(Start::kDocument);
    // A document without a page has nothing to hold the annotation: the call fails with its own
    // failure value and the count stays 0.
    EXPECT_EQ(pdfRichMediaAnnotA(document.h, 0, nullptr, 0, 0, 9, 9), kMinusOne);
    EXPECT_EQ(LastMessage(document.h), "RichMediaAnnot: No open page!");
    EXPECT_EQ(pdfGetAnnotCount(document.h), 0);

    int local = 0;
    // Besides null, the address of a local variable is tried: a valid pointer that no export ever
    // returned as a handle.
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&local)}) {
        EXPECT_EQ(pdfRichMediaAnnotW(bad, 0, nullptr, 0, 0, 9, 9), kMinusOne);
        EXPECT_EQ(pdfCreate3DAnnotA(bad, "", "", "m.u3d", 0, 0, 9, 9), 0u);
        // A bad document handle gives 0 here, in contrast to the -1 that the background and
        // projection calls answer for a bad view.
        EXPECT_EQ(pdfCreate3DBackground(bad, 1, 0), 0);
        EXPECT_EQ(pdfCreate3DProjection(bad, 1, 0, 0, 0, 0), 0);
        EXPECT_EQ(pdfCreate3DViewA(bad, 1, "", 0, nullptr, 0, 0, 0), 0u);
        EXPECT_EQ(pdfAddRichMediaAssetA(bad, 1, "a"), 0);
        // The output pointers are null as well, so the call has to answer 0 without writing
        // through them.
        EXPECT_EQ(pdfGet3DAnnotStream(bad, 1, nullptr, nullptr, nullptr), 0);
    }
}

}  // namespace
