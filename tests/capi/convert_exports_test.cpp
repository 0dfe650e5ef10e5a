// The refusals of the file-conversion exports: an input that cannot be
// opened gives -2 and writes no file, leaving the handle usable; an EMF that
// cannot be shown adds no page and the host learns why, one that can adds a
// page sized from its bounds and margins (pdfinfo) with the drawing where
// the margins put it (mutool trace). Saved files judged by qpdf.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/metafile_writer.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// True for anything that stat can reach, directories included. The tests use it to show that a
// refused conversion left no output file.
bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Widens byte by byte, which is right for ASCII alone; a path with other characters would need
// real decoding.
std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TEST(ConvertFile, MissingInputGivesMinusTwoAndTheHandleStillSaves) {
    testsupport::TempDir dir;
    const std::string missing = dir.Path("missing.pdf");
    const std::string out = dir.Path("converted.pdf");
    const std::u16string missingW = U16(missing), outW = U16(out);
    // One handle goes through all three refusals and then saves a document, so anything a failed
    // conversion left open would show in a later step.
    testsupport::BareHandle h;
    // The three exports share one outcome. Each gets a different fourth argument, which must not
    // matter when the input cannot be opened.
    for (int form = 0; form < 3; ++form) {
        int32_t rc = 0;
        if (form == 0)
            rc = pdfConvertFileA(h.h, missing.c_str(), out.c_str(), 0, 0, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
        if (form == 1)
            rc = pdfConvertFile(h.h, missing.c_str(), out.c_str(), 28, 0, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr);
        if (form == 2)
            rc = pdfConvertFileW(h.h, reinterpret_cast<const uint16_t*>(missingW.c_str()),
                                 reinterpret_cast<const uint16_t*>(outW.c_str()), -1, 0, nullptr, nullptr,
                                 nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(rc, -2) << "form " << form;
        EXPECT_FALSE(Exists(out)) << "form " << form;
        const testsupport::Logged logged = testsupport::LastLogged(h.h);
        // Finds the prefix at position 0. The A, W and plain forms all report under the same name,
        // without a suffix.
        EXPECT_EQ(logged.message.rfind("ConvertFile: ", 0), 0u) << logged.message;
    }

    const std::string next = dir.Path("next.pdf");
    ASSERT_EQ(pdfCreateNewPDFA(h.h, next.c_str()), -1) << pdfGetErrorMessage(h.h);
    ASSERT_EQ(pdfAppend(h.h), -1);
    ASSERT_EQ(pdfEndPage(h.h), -1);
    ASSERT_EQ(pdfCloseFile(h.h), -1) << pdfGetErrorMessage(h.h);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(next, &report)) << report;
    // Checked again after the save, since closing the later file must not bring the refused output
    // into being.
    EXPECT_FALSE(Exists(out));
}

TEST(ConvertFile, BadHandlesGiveMinusOne) {
    // The pointer keeps its value after the delete, so the exports have to recognise that it no
    // longer names a document.
    void* deleted = pdfNewPDF();
    pdfDeletePDF(deleted);
    for (void* bad : {static_cast<void*>(nullptr), deleted}) {
        EXPECT_EQ(pdfConvertFileA(bad, "in.pdf", "out.pdf", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
                  -1);
        EXPECT_EQ(pdfConvertFile(bad, "in.pdf", "out.pdf", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr),
                  -1);
        // The names are null here, so the handle must be refused before they are looked at. The
        // same goes for the W form of the spool export, which answers 0 where the file conversions
        // answer -1.
        EXPECT_EQ(pdfConvertFileW(bad, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr),
                  -1);
        EXPECT_EQ(pdfConvertEMFSpoolA(bad, "in.emf", 10, 20), 0);
        EXPECT_EQ(pdfConvertEMFSpoolW(bad, nullptr, 10, 20), 0);
    }
}

TEST(ConvertEMFSpool, NoPageIsAddedAndTheReasonIsTold) {
    testsupport::TempDir dir;
    const std::string text = dir.Path("note.txt");
    // Long enough that the content and not the length is the reason for the refusal.
    testsupport::WriteFile(text, "not a metafile, just some text that is long enough to hold a header\n");
    const std::string empty = dir.Path("empty.emf");
    testsupport::WriteFile(empty, "");
    // Each way of failing has a message of its own that names the path. For the missing file the
    // system's error text is part of it, and an empty name in dir.Path gives the directory itself.
    const struct {
        const char* name;
        std::string path;
        std::string message;
    } cases[] = {
        {"text file", text, "ConvertEMFSpool: " + text + " is not an EMF file!"},
        {"missing file", dir.Path("none.emf"),
         "ConvertEMFSpool: cannot open " + dir.Path("none.emf") + ": No such file or directory!"},
        {"empty file", empty, "ConvertEMFSpool: " + empty + " is empty!"},
        {"directory", dir.Path(""), "ConvertEMFSpool: " + dir.Path("") + " is not a regular file!"},
    };
    for (const auto& c : cases) {
        // The wide call must report the same text as the narrow one, with the path converted back.
        for (bool wide : {false, true}) {
            testsupport::DocWithPage d;
            // Compared with the count before the call, because this document already has a page.
            const int32_t pages = pdfGetPageCount(d.h);
            const std::u16string w = U16(c.path);
            const int32_t rc =
                wide ? pdfConvertEMFSpoolW(d.h, reinterpret_cast<const uint16_t*>(w.c_str()), 10, 20)
                     : pdfConvertEMFSpoolA(d.h, c.path.c_str(), 10, 20);
            EXPECT_EQ(rc, 0) << c.name;
            EXPECT_EQ(pdfGetPageCount(d.h), pages) << c.name;
            EXPECT_EQ(testsupport::LastLogged(d.h).message, c.message) << c.name << (wide ? " (W)" : " (A)");
        }
    }
}

// The bounds 0, 0, 800, 600 at 72 / 96 points per unit are 600 x 450;
// with margins 10 and 20 the page is 620 x 490 and the drawing spans x 10 to
// 610 and, from the page top, y 20 to 470. At 600 dpi the same bounds are
// 96 x 72 on a page of 116 x 112.
TEST(ConvertEMFSpool, PageOfTheBoundsPlusMargins) {
    testsupport::TempDir dir;
    const std::string emf = dir.Path("spool.emf");
    // A filled rectangle as large as the bounds, so the extent of the drawing on the page can be
    // read from the traced path.
    testsupport::WriteFile(
        emf, testsupport::EmfWriter(0, 0, 800, 600)
                 .CreateBrushIndirect(1, testsupport::mf::BS_SOLID, testsupport::ColorRef(0, 0, 255))
                 .SelectObject(1)
                 .Rectangle(0, 0, 800, 600)
                 .Finish());
    const struct {
        int32_t dpi;  // 0: not set
        bool wide;
        const char* mediaBox;
        const char* drawing;
    } cases[] = {
        {0, false, "0.00 0.00 620.00 490.00", "10.00 20.00 610.00 470.00"},
        {0, true, "0.00 0.00 620.00 490.00", "10.00 20.00 610.00 470.00"},
        {600, false, "0.00 0.00 116.00 112.00", "10.00 20.00 106.00 92.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + (c.wide ? " W" : " A"));
        // Each case writes the same file again, so the document must be closed before the tools
        // below read it.
        const std::string out = dir.Path("spool.pdf");
        {
            testsupport::PdfHandle pdf(testsupport::Start::kDocument, out);
            // With 0 the default resolution stays in force, which the expected sizes of the first
            // two cases rely on.
            if (c.dpi) {
                ASSERT_EQ(pdfSetEMFFrameDPI(pdf.h, c.dpi, c.dpi), -1);
            }
            const std::u16string w = U16(emf);
            const int32_t rc =
                c.wide ? pdfConvertEMFSpoolW(pdf.h, reinterpret_cast<const uint16_t*>(w.c_str()), 10, 20)
                       : pdfConvertEMFSpoolA(pdf.h, emf.c_str(), 10, 20);
            ASSERT_EQ(rc, 1) << pdfGetErrorMessage(pdf.h);
            EXPECT_EQ(pdfGetPageCount(pdf.h), 1);
            // A successful conversion must not leave warnings behind either.
            EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0) << pdfGetErrorMessage(pdf.h);
            ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
        }
        const testsupport::ToolResult info = testsupport::RunTool({"pdfinfo", "-box", out});
        // A missing tool skips the test instead of failing it. GTEST_SKIP returns from the whole
        // test, so the remaining cases are not run either.
        if (info.status == -1) GTEST_SKIP() << "pdfinfo is missing";
        const size_t at = info.output.find("MediaBox:");
        ASSERT_NE(at, std::string::npos) << info.output;
        double box[4] = {};
        // A space in the format matches any run of blanks, so the column layout of the output does
        // not matter. All four numbers must be read.
        ASSERT_EQ(std::sscanf(info.output.c_str() + at, "MediaBox: %lf %lf %lf %lf", &box[0], &box[1],
                              &box[2], &box[3]),
                  4);
        char text[128];
        // Two decimals, so the comparison ignores tiny differences in how numbers are written.
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", box[0], box[1], box[2], box[3]);
        EXPECT_EQ(std::string(text), c.mediaBox);

        bool ok = false;
        // Starts inside out, so the first point sets all four limits. If the trace has no points
        // the limits stay at 1e9 and the comparison fails.
        double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
        // Takes the smallest and largest coordinates over all traced paths. Heights count down
        // from the page top here, so the drawing starts at the vertical margin of 20 and ends at
        // 20 + 450 = 470.
        for (const testsupport::TraceOp& op : testsupport::MutoolTrace(out, 1, &ok))
            for (const testsupport::TraceSegment& seg : op.path)
                for (const testsupport::TracePoint& p : seg.points) {
                    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
                    x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
                }
        ASSERT_TRUE(ok) << "mutool trace failed";
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", x0, y0, x1, y1);
        EXPECT_EQ(std::string(text), c.drawing);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    }
}

// Empty bounds and margins that are no numbers are refused before a page
// is added; the page size for new pages stays.
TEST(ConvertEMFSpool, RefusalsAddNoPage) {
    testsupport::TempDir dir;
    const std::string flat = dir.Path("flat.emf");
    // The height of the bounds is 0, though the file is otherwise a metafile with a record in it.
    testsupport::WriteFile(flat, testsupport::EmfWriter(0, 0, 800, 0).Rectangle(0, 0, 800, 0).Finish());
    const std::string good = dir.Path("good.emf");
    testsupport::WriteFile(good, testsupport::EmfWriter(0, 0, 800, 600).Rectangle(0, 0, 800, 600).Finish());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The good file appears with bad margins, so those refusals can come from nothing but the
    // margins. The last case is negative: the limit applies to the size of the number, whatever
    // its sign.
    const struct {
        const char* name;
        std::string path;
        double marginX, marginY;
        std::string message;
        int32_t code, flags;
    } cases[] = {
        {"empty bounds", flat, 10, 20, "ConvertEMFSpool: The bounds of " + flat + " are empty!", 1,
         ZORVA_ERRFLAG_FILE},
        {"NaN margin", good, nan, 20, "ConvertEMFSpool: Invalid value!", 15, ZORVA_ERRFLAG_ARGUMENT},
        {"margin beyond 1e8", good, 10, -2e8, "ConvertEMFSpool: Invalid value!", 15, ZORVA_ERRFLAG_ARGUMENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PdfHandle pdf(testsupport::Start::kDocument);
        // ExpectOnlyReport below looks for a single report, so the log must start out empty.
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(pdfConvertEMFSpoolA(pdf.h, c.path.c_str(), c.marginX, c.marginY), 0);
        EXPECT_EQ(pdfGetPageCount(pdf.h), 0);
        testsupport::ExpectOnlyReport(pdf.h, c.message, c.code, c.flags);
        // The next page has the default A4 size.
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        // Had the refused call already set the page size, the good file's bounds and margins would
        // show up here instead.
        EXPECT_EQ(pdfGetPageWidth(pdf.h), 595);
        EXPECT_EQ(pdfGetPageHeight(pdf.h), 842);
    }
}

}  // namespace

namespace {

// With a page of the host's open, that page is finished first and the
// drawing goes to a page of its own, which is closed after it.
TEST(ConvertEMFSpool, AnOpenPageIsFinishedFirst) {
    testsupport::TempDir dir;
    const std::string emf = dir.Path("spool.emf");
    testsupport::WriteFile(emf, testsupport::EmfWriter(0, 0, 800, 600).Rectangle(0, 0, 800, 600).Finish());
    testsupport::DocWithPage d;
    // Kept for comparison: the drawing must not end up in the page that was open when the export
    // was called.
    const std::string before = testsupport::ContentOf(d.h);
    ASSERT_EQ(pdfConvertEMFSpoolA(d.h, emf.c_str(), 10, 20), 1) << pdfGetErrorMessage(d.h);
    EXPECT_EQ(pdfGetPageCount(d.h), 2);
    EXPECT_EQ(pdfEndPage(d.h), 0);  // nothing is open any more
    // The pages have to be opened again to be inspected, and page 1 ended before page 2 is edited.
    ASSERT_EQ(pdfEditPage(d.h, 1), -1);
    EXPECT_EQ(testsupport::ContentOf(d.h), before);
    EXPECT_EQ(pdfGetPageWidth(d.h), 595);
    ASSERT_EQ(pdfEndPage(d.h), -1);
    ASSERT_EQ(pdfEditPage(d.h, 2), -1);
    // The width is 600 plus a margin of 10 on both sides, the height 450 plus 20 at top and
    // bottom. Page 1 keeps its own width.
    EXPECT_EQ(pdfGetPageWidth(d.h), 620);
    EXPECT_EQ(pdfGetPageHeight(d.h), 490);
}

}  // namespace
