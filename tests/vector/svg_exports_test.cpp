// The SVG exports against their rows: results, the reports refusals leave,
// the top-down correction and the document opacity read from the page
// content (the numbers are the ones the rectangle arithmetic gives), the
// loaded documents' handles, sizes and symbol ids, UTF-8 W paths, graphics
// states shared within one drawing and the report of a drawing cut short.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "document/graphics_resources.h"
#include "document/page.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "vector/svg/svg_draw.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kArgument = ZORVA_ERRFLAG_ARGUMENT;
constexpr int32_t kState = ZORVA_ERRFLAG_STATE;
constexpr int32_t kFile = ZORVA_ERRFLAG_FILE;

// A blue rectangle filling a drawing of 100 x 200.
const std::string kTall =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='200' viewBox='0 0 100 200'>"
    "<rect width='100' height='200' fill='#00f'/></svg>";
// The same at 100 x 50, with two symbols.
const std::string kWide =
    "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='50' viewBox='0 0 100 50'>"
    "<symbol id='abcdefghij'><rect width='1' height='1'/></symbol><symbol id='s2'/>"
    "<rect width='100' height='50' fill='#00f'/></svg>";

// The pointer is borrowed from the string, so it holds only while the string lives. Passing a
// literal such as "<html/>" to the helpers below is fine, because the temporary string lasts until
// the whole call has returned.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }
uint32_t Size(const std::string& s) { return static_cast<uint32_t>(s.size()); }

// The insert exports return -1 for success and 0 for failure. The load exports below work the
// other way round, with -1 for failure and a handle from 1 up for success, so an expected -1 must
// be read together with the function called.
int32_t InsertBuffer(void* pdf, const std::string& svg, double x, double y, double w, double h) {
    return pdfInsertSVGEx(pdf, Bytes(svg), Size(svg), x, y, w, h);
}

int32_t LoadBuffer(void* pdf, const std::string& svg) { return pdfLoadSVGFromBuffer(pdf, Bytes(svg), Size(svg)); }

// A negative index means that the document has no such font entry. The rows use this to tell how
// far a refused call got: the refusal of an empty buffer leaves no entry, while the one for a
// missing root element comes after the entry was made.
bool HasHelvetica(void* pdf) { return testsupport::DocOf(pdf).Part<zorva::DocFonts>().FindFontEntry("Helvetica") >= 0; }

// The search resumes one character after the last hit, so overlapping hits count too: "aa" occurs
// twice in "aaa". An empty part would count text.size() + 1 times.
size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Returns the document's own table, not a copy. A later drawing can add entries and so move the
// elements, which is why a value needed after another insert has to be copied out first.
const std::vector<zorva::ExtGStateEntry>& States(void* pdf) {
    return testsupport::DocOf(pdf).Part<zorva::GraphicsResources>().graphics.extGStates;
}

// One call on a fresh document. The loop runs setup, clears the error log, makes the call,
// compares result and report, and runs then last. With an empty message, code and flags are not
// looked at; rows that succeed spell them out as 0, 0 only to reach the then member behind them.
struct Row {
    const char* what;
    std::function<void(void*)> setup;  // may be empty; its reports are cleared
    std::function<int64_t(void*)> call;
    int64_t result;
    std::string message;  // empty: the call reports nothing
    int32_t code = 0;
    int32_t flags = 0;
    std::function<void(void*)> then = {};  // further checks on the document
};

// The lambdas write to and read from the locals declared here by reference, so these must outlive
// the loop at the end. They are shared by all rows; a row that checks one of them sets it first in
// its own setup or call, which keeps the rows independent of their order.
TEST(SvgExports, AnswerAsTheirRows) {
    testsupport::TempDir dir;
    const std::string wideFile = dir.Path("wide.svg");
    testsupport::WriteFile(wideFile, kWide);
    const std::string emptyFile = dir.Path("empty.svg");
    testsupport::WriteFile(emptyFile, "");
    const std::string missing = dir.Path("missing.svg");
    const std::string folder = dir.Path("folder.svg");
    // The folder carries the .svg ending like the files do, so the expected refusal has to come
    // from what the path is and not from how it is spelled.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    char name[8] = {};
    // Neither start value is a size the drawing could have, so a call that reported success
    // without storing anything would fail the check for 100 and 50.
    double width = -1, height = -1;
    std::string contentBefore;

    const Row rows[] = {
        // Buffers: null, empty, without a root "svg".
        {"null buffer", {}, [](void* p) { return pdfInsertSVGEx(p, nullptr, 10, 0, 0, 10, 10); }, 0,
         "InsertSVGEx: String length or value cannot be null!", 50, kArgument},
        {"length 0 writes nothing", [&](void* p) { contentBefore = testsupport::ContentOf(p); },
         [&](void* p) { return pdfInsertSVGEx(p, Bytes(kTall), 0, 0, 0, 10, 10); }, 0,
         "InsertSVGEx: The buffer is empty!", 15, kArgument,
         [&](void* p) {
             // The content is compared with the copy taken in setup, just before the call. The
             // missing font entry shows that this refusal comes earlier than the one in the next
             // row, which already leaves Helvetica behind.
             EXPECT_EQ(testsupport::ContentOf(p), contentBefore);
             EXPECT_FALSE(HasHelvetica(p));
         }},
        {"no <svg, yet the Helvetica entry", {}, [](void* p) { return InsertBuffer(p, "<html/>", 0, 0, 10, 10); },
         0, "InsertSVGEx: No usable root \"svg\" element!", 1, kFile,
         [](void* p) { EXPECT_TRUE(HasHelvetica(p)); }},
        {"NaN x", {}, [](void* p) { return InsertBuffer(p, kTall, kNaN, 0, 10, 10); }, 0,
         "InsertSVGEx: Invalid value!", 15, kArgument},
        {"width beyond 1e8", {}, [](void* p) { return InsertBuffer(p, kTall, 0, 0, 2e8, 10); }, 0,
         "InsertSVGEx: Invalid value!", 15, kArgument},
        {"infinite y", {}, [](void* p) { return InsertBuffer(p, kTall, 0, -HUGE_VAL, 10, 10); }, 0,
         "InsertSVGEx: Invalid value!", 15, kArgument},
        {"no surface", [](void* p) { pdfEndPage(p); }, [](void* p) { return InsertBuffer(p, kTall, 0, 0, 10, 10); },
         0, "InsertSVGEx: No open page!", 19, kState},

        // Files.
        {"null path", {}, [](void* p) { return pdfInsertSVGA(p, nullptr, 0, 0, 10, 10); }, 0,
         "InsertSVG: String length or value cannot be null!", 50, kArgument},
        {"missing file", {}, [&](void* p) { return pdfInsertSVGA(p, missing.c_str(), 0, 0, 10, 10); }, 0,
         "InsertSVG: Cannot open file \"" + missing + "\": No such file or directory!", 6, kFile},
        {"directory", {}, [&](void* p) { return pdfInsertSVGA(p, folder.c_str(), 0, 0, 10, 10); }, 0,
         "InsertSVG: " + folder + " is not a regular file!", 6, kFile},
        {"empty file", {}, [&](void* p) { return pdfInsertSVGA(p, emptyFile.c_str(), 0, 0, 10, 10); }, 0,
         "InsertSVG: The file \"" + emptyFile + "\" is empty!", 6, kFile},
        {"file drawn", {}, [&](void* p) { return pdfInsertSVGA(p, wideFile.c_str(), 0, 0, 100, 50); }, -1, ""},
        {"directory loaded", {}, [&](void* p) { return pdfLoadSVGA(p, folder.c_str()); }, -1,
         "LoadSVG: " + folder + " is not a regular file!", 6, kFile},

        // Top-down coordinates on a page 842 high: y becomes 842 - 100 - 200.
        {"top-down y 542", [](void* p) { pdfSetPageCoords(p, 1); },
         [](void* p) { return InsertBuffer(p, kTall, 0, 100, 100, 200); }, -1, "", 0, 0,
         [](void* p) {
             // The rectangle fills the drawing, so both its edges show in the numbers: the lower
             // one at 542 and the upper one at 542 + 200 = 742, which is also 842 - 100.
             const std::string content = testsupport::ContentOf(p);
             EXPECT_NE(content.find("542.000"), std::string::npos) << content;
             EXPECT_NE(content.find("742.000"), std::string::npos) << content;
         }},
        // Height 0: 50 x 300 / 100 = 150 high, so y = 842 - 100 - 150.
        {"top-down y 592 from the intrinsic size", [](void* p) { pdfSetPageCoords(p, 1); },
         [](void* p) { return InsertBuffer(p, kWide, 0, 100, 300, 0); }, -1, "", 0, 0,
         [](void* p) {
             // The lower edge moves to 592 because the drawing is only 150 high, but the upper one
             // is again 592 + 150 = 742, since the distance of 100 from the top is the same as in
             // the row before.
             const std::string content = testsupport::ContentOf(p);
             EXPECT_NE(content.find("592.000"), std::string::npos) << content;
             EXPECT_NE(content.find("742.000"), std::string::npos) << content;
         }},
        // A moved origin leaves y alone.
        {"top-down after a translation", [](void* p) {
             pdfSetPageCoords(p, 1);
             pdfTranslateCoords(p, 10, 10);
         },
         [](void* p) { return InsertBuffer(p, kTall, 0, 100, 100, 200); }, -1, "", 0, 0,
         [](void* p) {
             // Uncorrected, the rectangle runs from y = 100 to 100 + 200 = 300. The search for 542
             // must fail, since that is the number the corrected y would give, as two rows
             // earlier.
             const std::string content = testsupport::ContentOf(p);
             EXPECT_NE(content.find("100.000"), std::string::npos) << content;
             EXPECT_NE(content.find("300.000"), std::string::npos) << content;
             EXPECT_EQ(content.find("542.000"), std::string::npos) << content;
         }},

        // Loaded documents.
        {"first load", {}, [](void* p) { return LoadBuffer(p, kWide); }, 1, ""},
        {"second load", [](void* p) { LoadBuffer(p, kTall); }, [](void* p) { return LoadBuffer(p, kWide); }, 2, ""},
        {"load without <svg", {}, [](void* p) { return LoadBuffer(p, "<html><body/></html>"); }, -1,
         "LoadSVGFromBuffer: No usable root \"svg\" element!", 1, kFile,
         [](void* p) { EXPECT_EQ(LoadBuffer(p, kWide), 1); }},
        {"load of length 0", {}, [](void* p) { return pdfLoadSVGFromBuffer(p, Bytes(kWide), 0); }, -1,
         "LoadSVGFromBuffer: The buffer is empty!", 15, kArgument},
        {"load of a null path", {}, [](void* p) { return pdfLoadSVGA(p, nullptr); }, -1,
         "LoadSVG: String length or value cannot be null!", 50, kArgument},
        {"delete", [](void* p) { LoadBuffer(p, kWide); }, [](void* p) { return pdfDeleteSVG(p, 1); }, -1, ""},
        {"delete twice", [](void* p) {
             // Load and first delete belong to the setup, so the call under test is the second
             // delete of a handle that did exist.
             LoadBuffer(p, kWide);
             pdfDeleteSVG(p, 1);
         },
         [](void* p) { return pdfDeleteSVG(p, 1); }, 0, "DeleteSVG: Invalid handle!", 40, kArgument,
         [](void* p) {
             // A deleted handle is not given out again: the next load gets 2, not 1, so a stale
             // handle cannot come to name another document. The symbol count of handle 1 fails
             // here, but the log has been checked by then, so its report does not matter.
             EXPECT_EQ(LoadBuffer(p, kWide), 2);
             EXPECT_EQ(pdfGetSVGSymbolCount(p, 1), -1);
         }},
        {"size", [](void* p) { LoadBuffer(p, kWide); },
         [&](void* p) { return pdfGetSVGSize(p, 1, &width, &height); }, -1, "", 0, 0,
         [&](void*) {
             EXPECT_EQ(width, 100);
             EXPECT_EQ(height, 50);
         }},
        {"size of a null pointer", [](void* p) { LoadBuffer(p, kWide); },
         [&](void* p) { return pdfGetSVGSize(p, 1, &width, nullptr); }, 0,
         "GetSVGSize: String length or value cannot be null!", 50, kArgument},
        {"size of handle 2 of 1", [](void* p) { LoadBuffer(p, kWide); },
         [&](void* p) { return pdfGetSVGSize(p, 2, &width, &height); }, 0, "GetSVGSize: Invalid handle!", 40,
         kArgument},
        {"symbol count", [](void* p) { LoadBuffer(p, kWide); }, [](void* p) { return pdfGetSVGSymbolCount(p, 1); },
         2, ""},
        {"symbol count of handle 0", {}, [](void* p) { return pdfGetSVGSymbolCount(p, 0); }, -1,
         "GetSVGSymbolCount: Invalid handle!", 40, kArgument},
        {"symbol name in 4 bytes", [](void* p) { LoadBuffer(p, kWide); },
         [&](void* p) {
             // The buffer is filled first so that a write past the stated size of 4 would show.
             // Three characters of "abcdefghij" and the terminator fit, while the result is still
             // the full length, 10, from which a caller can tell that the name was cut.
             std::memset(name, 'x', sizeof name);
             return pdfGetSVGSymbolNameA(p, 1, 0, name, 4);
         },
         10, "", 0, 0,
         [&](void*) {
             // The explicit length makes the terminator part of the comparison; a string built
             // from "abc\0" without it would stop after three characters. The byte behind the
             // stated size must still hold its fill.
             EXPECT_EQ(std::string(name, 4), std::string("abc\0", 4));
             EXPECT_EQ(name[4], 'x');
         }},
        {"symbol name length only", [](void* p) { LoadBuffer(p, kWide); },
         [](void* p) { return pdfGetSVGSymbolNameA(p, 1, 0, nullptr, 0); }, 10, ""},
        {"symbol index -1", [](void* p) { LoadBuffer(p, kWide); },
         [&](void* p) { return pdfGetSVGSymbolNameA(p, 1, -1, name, sizeof name); }, -1,
         "GetSVGSymbolName: Invalid index!", 15, kArgument},
        {"symbol index 2 of 2", [](void* p) { LoadBuffer(p, kWide); },
         [&](void* p) { return pdfGetSVGSymbolNameA(p, 1, 2, name, sizeof name); }, -1,
         "GetSVGSymbolName: Invalid index!", 15, kArgument},
        {"symbol name of a deleted handle", [](void* p) {
             // Index 0 was valid while the document was loaded, so only the deleted handle can be
             // the reason for the refusal.
             LoadBuffer(p, kWide);
             pdfDeleteSVG(p, 1);
         },
         [&](void* p) { return pdfGetSVGSymbolNameA(p, 1, 0, name, sizeof name); }, -1,
         "GetSVGSymbolName: Invalid handle!", 40, kArgument},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // A new document for each row lets the handles start at 1 again, on which the expected
        // load results and the literal handles in the rows depend.
        PdfHandle pdf(Start::kPage);
        // Most rows leave setup or then empty, and calling an empty std::function throws, hence
        // the tests before both calls.
        if (row.setup) row.setup(pdf.h);
        // This has to stand between setup and call: a report left by the setup would otherwise be
        // counted against the call.
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(row.call(pdf.h), row.result);
        if (row.message.empty())
            EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << pdfGetErrorMessage(pdf.h);
        else
            testsupport::ExpectOnlyReport(pdf.h, row.message, row.code, row.flags);
        // The further checks come after the log has been compared, because they may call exports
        // that fail and add reports of their own.
        if (row.then) row.then(pdf.h);
    }
}

// A handle that names no document gets each export's failure value.
TEST(SvgExports, BadHandles) {
    // The address of a plain int is a pointer that is not null and yet names no document, so the
    // exports must do more than test for null. The failure values differ by export: 0 where
    // success is -1, but -1 for the symbol count, where 0 would be a possible answer.
    int notADocument = 0;
    for (void* handle : {static_cast<void*>(nullptr), static_cast<void*>(&notADocument)}) {
        EXPECT_EQ(InsertBuffer(handle, kTall, 0, 0, 10, 10), 0);
        EXPECT_EQ(pdfInsertSVGA(handle, "a.svg", 0, 0, 10, 10), 0);
        EXPECT_EQ(LoadBuffer(handle, kTall), -1);
        EXPECT_EQ(pdfLoadSVGA(handle, "a.svg"), -1);
        EXPECT_EQ(pdfDeleteSVG(handle, 1), 0);
        double w = 0, h = 0;
        EXPECT_EQ(pdfGetSVGSize(handle, 1, &w, &h), 0);
        EXPECT_EQ(pdfGetSVGSymbolCount(handle, 1), -1);
        EXPECT_EQ(pdfGetSVGSymbolNameA(handle, 1, 0, nullptr, 0), -1);
        EXPECT_EQ(pdfNewPostScriptXObjectA(handle, "x"), 0);
    }
}

// The W forms (the SVG annotation's too) open the file of the path's UTF-8
// name: narrowed, a character above U+00FF could not name it.
TEST(SvgExports, WidePathsOpenTheirUtf8Name) {
    testsupport::TempDir dir;
    // The two escaped bytes are the UTF-8 form of U+0161, the character appended to the wide path
    // below. A hex escape takes in all hex digits that follow it; here the dot ends it.
    testsupport::WriteFile(dir.Path("mark\xC5\xA1.svg"), kTall);
    std::u16string path;
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended where char
    // is signed. Widening byte by byte gives the right path only if the temporary directory's name
    // is ASCII, since the bytes of a longer UTF-8 sequence would become separate characters.
    for (char c : dir.Path("mark")) path += static_cast<char16_t>(static_cast<unsigned char>(c));
    path += u"\u0161.svg";
    // This points into path, which must not be changed from here on. c_str() supplies the
    // terminating zero that marks the end, as no length is passed.
    const uint16_t* wide = reinterpret_cast<const uint16_t*>(path.c_str());
    PdfHandle pdf(Start::kPage);
    EXPECT_EQ(pdfInsertSVGW(pdf.h, wide, 0, 0, 100, 200), -1);
    EXPECT_EQ(pdfLoadSVGW(pdf.h, wide), 1);
    EXPECT_GE(pdfAddSVGAnnotationFromFileW(pdf.h, wide, 0, 0, 100, 200), 1u);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << pdfGetErrorMessage(pdf.h);
}

// With the document opacity at 0.5 the drawing starts with one graphics
// state of 0.5 outside its save/restore pair; the alphas the drawing asks
// for are halved, a group's opacity is not.
TEST(SvgExports, DocumentOpacityHalvesTheDrawingsAlphas) {
    PdfHandle pdf(Start::kPage);
    ASSERT_EQ(pdfSetOpacity(pdf.h, 0.5), -1);
    const std::string svg =
        "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>"
        "<rect width='50' height='50' fill='#00f' fill-opacity='0.5'/>"
        "<g opacity='0.4'><rect width='60' height='60' fill='#f00'/><rect x='30' width='60' height='60'/></g>"
        "</svg>";
    const std::string before = pdf.Content();
    ASSERT_EQ(InsertBuffer(pdf.h, svg, 0, 0, 100, 100), -1);
    // Content is only appended, so cutting off the length measured before leaves just what this
    // drawing wrote.
    const std::string added = pdf.Content().substr(before.size());
    const size_t firstSave = added.find("q\n");
    ASSERT_NE(firstSave, std::string::npos) << added;
    EXPECT_EQ(Count(added.substr(0, firstSave), " gs"), 1u) << added;
    // The table is searched as a whole, so the order in which the states were made does not
    // matter. Exact comparison works because halving a double loses nothing here. The first
    // rectangle asks for a fill of 0.5 and no stroke alpha, which gives 0.5 x 0.5 = 0.25 and 1 x
    // 0.5 = 0.5.
    bool outer = false, halved = false, group = false;
    for (const zorva::ExtGStateEntry& e : States(pdf.h)) {
        outer = outer || (e.fillAlpha == 0.5 && e.strokeAlpha == 0.5);
        halved = halved || (e.fillAlpha == 0.25 && e.strokeAlpha == 0.5);
        group = group || (e.fillAlpha == 0.4 && e.strokeAlpha == 0.4);
        // 0.2 is 0.4 x 0.5, the value a group would get if the document opacity were applied to it
        // a second time, on top of the outer state.
        EXPECT_NE(e.fillAlpha, 0.2);
    }
    EXPECT_TRUE(outer);
    EXPECT_TRUE(halved);
    EXPECT_TRUE(group);
}

// Equal requests within one drawing share one graphics state; the next
// drawing makes its own.
TEST(SvgExports, EqualAlphasShareOneGraphicsState) {
    PdfHandle pdf(Start::kPage);
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100' viewBox='0 0 100 100'>";
    for (int i = 0; i < 50; ++i)
        svg += "<circle cx='" + std::to_string(i * 2) + "' cy='50' r='10' fill='#00f' fill-opacity='0.5'/>";
    svg += "</svg>";
    ASSERT_EQ(InsertBuffer(pdf.h, svg, 0, 0, 100, 100), -1);
    ASSERT_EQ(States(pdf.h).size(), 1u);
    // The alias is copied, as the second insert below adds a state and may move the table's
    // elements.
    const std::string alias = States(pdf.h)[0].alias;
    // The state is shared, but it is still selected once for each of the 50 circles. The slash and
    // the " gs" bound the name, so a longer alias containing this one would not be counted.
    EXPECT_EQ(Count(pdf.Content(), "/" + alias + " gs"), 50u) << pdf.Content();
    ASSERT_EQ(InsertBuffer(pdf.h, svg, 0, 0, 100, 100), -1);
    EXPECT_EQ(States(pdf.h).size(), 2u);
}

// Past a budget the drawing stops, and an element too long to draw is left
// out; either way the export succeeds and tells the host what is missing.
TEST(SvgExports, CutsAreReportedByWhatWasLeftOut) {
    // Ten "use" of ten "use" of ... seven levels: ten million squares.
    std::string fanOut =
        "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='10' "
        "height='10' viewBox='0 0 10 10'><defs><g id='a0'>";
    for (int i = 0; i < 10; ++i) fanOut += "<rect width='1' height='1'/>";
    fanOut += "</g>";
    // Group a0 holds 10 squares and each level multiplies that by ten: a1 stands for 100, a7 for
    // 10^8. The text stays below a hundred elements, so it is the repetition that meets the limit
    // and not the size of the input.
    for (int level = 1; level <= 7; ++level) {
        fanOut += "<g id='a" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i) fanOut += "<use xlink:href='#a" + std::to_string(level - 1) + "'/>";
        fanOut += "</g>";
    }
    // What stands in "defs" is not drawn by itself; this one reference sets off the whole
    // expansion.
    fanOut += "</defs><use xlink:href='#a7'/></svg>";
    std::string longPath = "<svg viewBox='0 0 10 10'><rect width='1' height='1'/><path d='M0 0";
    while (longPath.size() < (size_t{9} << 20)) longPath += " L1 2 3 4 5 6 7 8";
    longPath += "'/></svg>";
    const struct {
        const char* name;
        // A reference avoids copying the 9 MiB string; both strings are complete before the table
        // is built and outlive it.
        const std::string& svg;
        const char* report;
    } cases[] = {
        {"use fan-out", fanOut,
         "InsertSVGEx: The drawing was cut after 2000000 numbers drawn again through \"use\", markers, clip "
         "paths, masks or patterns!"},
        {"9 MiB of path data", longPath,
         "InsertSVGEx: The drawing left out elements whose start tag is longer than 8 MiB!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PdfHandle pdf(Start::kPage);
        // The report has the same code and flag as the one for a missing root element. Only the
        // result tells them apart: -1 for a drawing that was cut, 0 for one that was refused.
        EXPECT_EQ(InsertBuffer(pdf.h, c.svg, 0, 0, 10, 10), -1);
        testsupport::ExpectOnlyReport(pdf.h, c.report, 1, kFile);
    }
}

// On an A4 portrait page turned by -90 degrees the host sees 842 x 595.
TEST(SvgExports, LogicalPageSizeFollowsTheRotation) {
    PdfHandle pdf(Start::kPage);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    ASSERT_NE(doc.CurrentPagePtr(), nullptr);
    // The size is stored as the page is without its rotation and is set directly here. A quarter
    // turn swaps the two values in the answer, also when the angle is negative; the half turn
    // below leaves them as they are.
    doc.CurrentPagePtr()->width = 595;
    doc.CurrentPagePtr()->height = 842;
    doc.CurrentPagePtr()->rotation = -90;
    double w = 0, h = 0;
    ASSERT_TRUE(zorva::LogicalPageSizeH(doc, w, h));
    EXPECT_EQ(w, 842);
    EXPECT_EQ(h, 595);
    doc.CurrentPagePtr()->rotation = 180;
    ASSERT_TRUE(zorva::LogicalPageSizeH(doc, w, h));
    EXPECT_EQ(w, 595);
    EXPECT_EQ(h, 842);
}

}  // namespace

namespace {

// The resources a drawing asks for, answered by the document directly.
TEST(SvgExports, BoundServicesAnswerAsTheDocumentAllows) {
    PdfHandle pdf(Start::kPage);
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    // A reference to the live tables, so the checks between the calls see what each callback has
    // just added. No SVG is parsed in this test; the callbacks are called by hand.
    zorva::GraphicsTables& g = doc.Part<zorva::GraphicsResources>().graphics;
    zorva::SvgDocServices services(doc);
    const zorva::SvgResourceCallbacks c = services.Bind();

    // Blend codes outside 0..16 become 0; equal requests share the state.
    const std::string a = c.extGStateService(0.5, 1, 17);
    // 17 and -1 lie just outside the two ends of the range. Both become 0, which makes this
    // request equal to the one before, so it gets the same alias and adds no second state.
    const std::string b = c.extGStateService(0.5, 1, -1);
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    ASSERT_EQ(g.extGStates.size(), 1u);
    EXPECT_EQ(g.extGStates[0].blendMode, 0);
    // An empty name is how the services say no; an opacity that is not a number gets that answer
    // instead of a state.
    EXPECT_TRUE(c.extGStateService(std::numeric_limits<double>::quiet_NaN(), 1, 0).empty());

    // Too few coordinates register nothing.
    EXPECT_TRUE(c.shadingService(true, {0, 0, 0, 10, 10}, {1, 0, 0, 1, 0, 0}, 0, 0xFF, false, false).empty());
    // Three coordinates are refused here where four are accepted below. With the first argument
    // true, even five are too few. Both tables must stay empty, so a refusal leaves no shading
    // without its pattern.
    EXPECT_TRUE(c.shadingService(false, {0, 0, 10}, {1, 0, 0, 1, 0, 0}, 0, 0xFF, false, false).empty());
    EXPECT_TRUE(g.shadings.empty());
    EXPECT_TRUE(g.patterns.empty());
    const std::string pattern = c.shadingService(false, {0, 0, 10, 0}, {1, 0, 0, 1, 0, 0}, 0, 0xFF, false, false);
    // The number 1 shows that the refused calls used up no pattern name. The pattern refers to its
    // shading by handle, not by position in the table.
    EXPECT_EQ(pattern, "Pt1");
    ASSERT_EQ(g.shadings.size(), 1u);
    ASSERT_EQ(g.patterns.size(), 1u);
    EXPECT_EQ(g.patterns[0].shadingHandle, g.shadings[0].handle);

    // A group is a template drawn under its own graphics state; its canvas
    // is closed again, so the page stays the surface.
    EXPECT_TRUE(c.groupService("0 0 1 1 re f\n", 5, 5, 5, 10, 0.5, 0).empty());
    // The call before had a box from x = 5 to x = 5, without width, and got an empty answer. That
    // exactly one template exists after this call shows that the refused one left none behind.
    const std::string group = c.groupService("0 0 1 1 re f\n", 0, 0, 10, 10, 0.3, 2);
    ASSERT_EQ(g.templates.size(), 1u);
    // The answer is content text for the caller to place: save, select the state, draw the
    // template, restore. The group's state is the one added last, hence back(). The save and
    // restore pair keeps its alpha of 0.3 and blend code 2 from reaching what is drawn afterwards.
    EXPECT_EQ(group, "q\n/" + g.extGStates.back().alias + " gs\n/" + g.templates[0].alias + " Do\nQ\n");
    EXPECT_EQ(g.extGStates.back().fillAlpha, 0.3);
    EXPECT_EQ(g.extGStates.back().blendMode, 2);
    EXPECT_EQ(doc.CurrentSurface(), doc.CurrentPagePtr());
    EXPECT_TRUE(g.templates[0].group);
}

}  // namespace
