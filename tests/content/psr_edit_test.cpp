// Operator editing through a parser context: deletions and wraps judged by
// the program written back, the saved files by qpdf, mutool and pdftotext,
// and the edge cases of the context's life.

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "content/psr_context.h"
#include "document/doc.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "foundation/content_writer.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace zorva;
using testsupport::RunTool;

namespace {

// A document whose pages come from a file given as bytes (imported as
// pages) or from content texts, saved to a scratch file on demand.
class EditDoc {
public:
    EditDoc() {
        pdf = pdfNewPDF();
        ctx = psrCreateParserContext();
    }
    ~EditDoc() {
        psrDeleteParserContext(&ctx);
        pdfDeletePDF(pdf);
    }
    EditDoc(const EditDoc&) = delete;
    EditDoc& operator=(const EditDoc&) = delete;

    void FromContents(const std::vector<std::string>& contents) {
        ASSERT_EQ(pdfCreateNewPDFA(pdf, Out().c_str()), -1);
        for (const std::string& c : contents) {
            ASSERT_EQ(pdfAppend(pdf), -1);
            if (!c.empty())
                pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(c.data()),
                              static_cast<uint32_t>(c.size()));
            ASSERT_EQ(pdfEndPage(pdf), -1);
        }
    }
    void FromFile(const std::string& bytes) {
        ASSERT_EQ(pdfCreateNewPDFA(pdf, Out().c_str()), -1);
        ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_GT(pdfImportPDFFile(pdf), 0);
        pdfCloseImportFile(pdf);
    }
    int32_t Parse(int32_t page = 1, int32_t flags = 0) {
        return psrParsePage(pdf, ctx, nullptr, nullptr, page, flags, nullptr, &content);
    }
    // Index of the first record of a kind at or after from; -1 when none.
    int32_t Find(int kind, int32_t from = 0) const {
        for (int32_t i = from; i < content.count; ++i)
            if (content.ops[i].kind == kind) return i;
        return -1;
    }
    // The page's content as the engine holds it now.
    std::string PageContent(int32_t page = 1) const {
        std::string text;
        GetPageContentBytes(*ResolveHandleAs<TRuzuvAduDoc>(pdf), page - 1, text);
        return text;
    }
    std::string Save() {
        EXPECT_EQ(pdfCloseFile(pdf), -1);
        return Out();
    }
    std::string Out() const { return dir.Path("out.pdf"); }

    testsupport::TempDir dir;
    void* pdf = nullptr;
    void* ctx = nullptr;
    ZorvaContent content{};
};

// The operators of a content text, one keyword per entry, as written back.
std::vector<std::string> Keywords(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t space = line.rfind(' ');
        out.push_back(space == std::string::npos ? line : line.substr(space + 1));
    }
    return out;
}

// The decoded content of page 1 of a saved file, as mutool shows it.
std::string MutoolContent(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"mutool", "show", "-b", path, "pages/1/Contents"});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

std::string Pdftotext(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"pdftotext", "-raw", path, "-"});
    EXPECT_EQ(r.status, 0) << r.output;
    return testsupport::SqueezeBlanks(r.output);
}

TEST(PsrEdit, DeletingAndWrappingRanges) {
    struct Case {
        const char* name;
        const char* content;
        int32_t index;  // record index, or an operator index past the records
        bool wrap;
        std::vector<std::string> keywords;
    };
    const Case cases[] = {
        // q, BT, ET, Q are records 0..3; 4 names the fifth operator.
        {"index past the records deletes one operator",
         "q BT /F1 9 Tf (a) Tj ET 1 0 0 1 0 0 cm Q",
         6,
         false,
         {"q", "BT", "Tf", "Tj", "ET", "cm"}},
        {"a path record deletes its construction too", "0 0 m 5 5 l S 1 w", 0, false, {"w"}},
        {"a shown string wraps its whole text object",
         "BT /F1 9 Tf (a) Tj ET",
         2,
         true,
         {"q", "cm", "BT", "Tf", "Tj", "ET", "Q"}},
        {"a path between text objects wraps alone",
         "BT ET 0 0 m 5 5 l S BT ET",
         2,
         true,
         {"BT", "ET", "q", "cm", "m", "l", "S", "Q", "BT", "ET"}},
        // An ET named on its own takes its text object with it, so the new
        // q never lands inside BT ... ET.
        {"a range ending with ET looks no further",
         "BT (a) Tj ET BT ET",
         2,
         true,
         {"q", "cm", "BT", "Tj", "ET", "Q", "BT", "ET"}},
    };
    for (const Case& c : cases) {
        EditDoc d;
        d.FromContents({c.content});
        ASSERT_EQ(d.Parse(), -1) << c.name;
        const int32_t r =
            c.wrap ? psrTransformOp(d.ctx, c.index, 1, 0, 0, 1, 5, 6) : psrDeleteOperator(d.ctx, c.index);
        ASSERT_EQ(r, -1) << c.name;
        ASSERT_EQ(psrWriteToPage(d.pdf, d.ctx), -1) << c.name;
        const std::string text = d.PageContent();
        EXPECT_EQ(Keywords(text), c.keywords) << c.name << "\n" << text;
        if (c.wrap) {
            EXPECT_NE(text.find("1 0 0 1 5 6 cm\n"), std::string::npos) << c.name;
        }
    }
}

TEST(PsrEdit, SecondWrapAddressesTheOperatorsNowAtTheRecordedPlaces) {
    EditDoc d;
    d.FromContents({"0 0 m 1 1 l S 2 w 3 w"});
    ASSERT_EQ(d.Parse(), -1);
    // Record 0 is the path over operators 0..2; the first wrap moves them
    // two places on, so the second wraps q, cm and m.
    ASSERT_EQ(psrTransformOp(d.ctx, 0, 1, 0, 0, 1, 0, 0), -1);
    ASSERT_EQ(psrTransformOp(d.ctx, 0, 2, 0, 0, 2, 0, 0), -1);
    ASSERT_EQ(psrWriteToPage(d.pdf, d.ctx), -1);
    EXPECT_EQ(Keywords(d.PageContent()),
              (std::vector<std::string>{"q", "cm", "q", "cm", "m", "Q", "l", "S", "Q", "w", "w"}));
}

TEST(PsrEdit, EdgeCasesOfTheContext) {
    EditDoc d;
    d.FromContents({"1 w 2 w", "3 w"});
    // A null output record: 0, nothing parsed.
    EXPECT_EQ(psrParsePage(d.pdf, d.ctx, nullptr, nullptr, 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(FindPsrContext(d.ctx)->page, 0);
    // Bad handles and page numbers leave count 0 and a null pointer.
    for (int32_t page : {0, -1, 3}) {
        d.content.count = 7;
        EXPECT_EQ(d.Parse(page), 0) << page;
        EXPECT_EQ(d.content.count, 0);
        EXPECT_EQ(d.content.ops, nullptr);
    }
    EXPECT_EQ(psrParsePage(d.ctx, d.ctx, nullptr, nullptr, 1, 0, nullptr, &d.content), 0);
    EXPECT_EQ(psrParsePage(d.pdf, d.pdf, nullptr, nullptr, 1, 0, nullptr, &d.content), 0);
    // No parsed page: no edit.
    EXPECT_EQ(psrDeleteOperator(d.ctx, 0), 0);

    ASSERT_EQ(d.Parse(2), -1);
    const ZorvaContentOp* first = d.content.ops;
    // A failing parse leaves the records of the last one valid.
    ZorvaContent again{};
    EXPECT_EQ(psrParsePage(d.pdf, d.ctx, nullptr, nullptr, 9, 0, nullptr, &again), 0);
    EXPECT_EQ(first[0].kind, ZORVA_PSR_LINE_WIDTH);
    EXPECT_EQ(*static_cast<const float*>(first[0].data), 3.0f);

    ASSERT_EQ(d.Parse(1), -1);
    EXPECT_EQ(psrDeleteOperator(d.ctx, 2), 0);   // past records and operators
    EXPECT_EQ(psrDeleteOperator(d.ctx, -1), 0);  // negative
    EXPECT_EQ(psrDeleteOperatorInObject(d.ctx, d.pdf, 0), 0);
    EXPECT_EQ(psrWriteToPage(d.pdf, d.ctx), 0);  // nothing pending
    ASSERT_EQ(psrDeleteOperatorInObject(d.ctx, nullptr, 0), -1);
    // Twice in a row: the second has nothing left to write.
    EXPECT_EQ(psrWriteToPage(d.pdf, d.ctx), -1);
    EXPECT_EQ(psrWriteToPage(d.pdf, d.ctx), 0);
    EXPECT_EQ(d.PageContent(1), "2 w\n");

    // An edit of page 2 whose page was deleted stays pending until the
    // document has a page 2 again.
    ASSERT_EQ(d.Parse(2), -1);
    ASSERT_EQ(psrTransformOp(d.ctx, 0, 1, 0, 0, 1, 7, 7), -1);
    ASSERT_NE(pdfDeletePage(d.pdf, 2), 0);
    EXPECT_EQ(psrWriteToPage(d.pdf, d.ctx), 0);
    EXPECT_TRUE(FindPsrContext(d.ctx)->hasEdit);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    ASSERT_EQ(pdfEndPage(d.pdf), -1);
    EXPECT_EQ(psrWriteToPage(d.pdf, d.ctx), -1);
    EXPECT_EQ(d.PageContent(2), "q\n1 0 0 1 7 7 cm\n3 w\nQ\n");

    // Aborted: every parse fails until the reset, which also drops the edit.
    ASSERT_EQ(psrDeleteOperator(d.ctx, 0), -1);
    psrAbort(d.ctx);
    EXPECT_EQ(d.Parse(1), 0);
    EXPECT_EQ(d.Parse(2), 0);
    psrReset(d.ctx);
    EXPECT_FALSE(FindPsrContext(d.ctx)->hasEdit);
    EXPECT_EQ(psrWriteToPage(d.pdf, d.ctx), 0);
    EXPECT_EQ(d.Parse(1), -1);

    // Alternative fonts: the low byte of each unit; only chosen by number.
    const uint16_t name[] = {0x00C4, 0x20AC, 0};
    EXPECT_EQ(psrChangeAltFont(nullptr, d.ctx, 1), 0);
    EXPECT_EQ(psrSetAltFontW(nullptr, d.ctx, name), 1);
    EXPECT_EQ(psrSetAltFontA(nullptr, d.ctx, nullptr), 2);
    EXPECT_EQ(FindPsrContext(d.ctx)->altFonts[0], "\xC4\xAC");
    EXPECT_EQ(FindPsrContext(d.ctx)->altFonts[1], "");
    EXPECT_EQ(psrChangeAltFont(nullptr, d.ctx, 3), 0);
    EXPECT_EQ(psrChangeAltFont(nullptr, d.ctx, 0), 0);
    EXPECT_EQ(psrChangeAltFont(nullptr, d.ctx, 2), -1);
    EXPECT_EQ(FindPsrContext(d.ctx)->altFont, 2);
}

TEST(PsrEdit, HandlesThatNameNoContext) {
    EditDoc d;
    d.FromContents({"BT /F1 9 Tf (hello) Tj ET"});
    ZorvaFoundText found{};
    const uint16_t needle[] = {'h', 'e'};
    const uint16_t* text = nullptr;
    int32_t length = 0;
    ZorvaBBox box{};
    ZorvaFltPoint corners[4];
    void* dead = psrCreateParserContext();
    void* deadCopy = dead;
    psrDeleteParserContext(&dead);
    EXPECT_EQ(dead, nullptr);
    psrDeleteParserContext(&dead);  // null handle: nothing happens
    psrDeleteParserContext(nullptr);
    for (void* h : {deadCopy, d.pdf, static_cast<void*>(nullptr)}) {
        EXPECT_EQ(psrParsePage(d.pdf, h, nullptr, nullptr, 1, 0, nullptr, &d.content), 0);
        EXPECT_EQ(psrFindText(nullptr, h, nullptr, 0, nullptr, needle, 2, &found), 0);
        EXPECT_EQ(psrDeleteOperator(h, 0), 0);
        EXPECT_EQ(psrTransformOp(h, 0, 1, 0, 0, 1, 0, 0), 0);
        EXPECT_EQ(psrWriteToPage(d.pdf, h), 0);
        EXPECT_EQ(psrSetAltFontA(nullptr, h, "F"), 0);
        EXPECT_EQ(psrChangeAltFont(nullptr, h, 1), 0);
        EXPECT_EQ(psrExtractText(nullptr, h, 0, nullptr, &text, &length), 0);
        EXPECT_EQ(text, nullptr);
        EXPECT_EQ(psrGetSelBBox(nullptr, h, &found, &box), 0);
        psrReset(h);
        psrAbort(h);
        psrClearSelection(h);
    }
    // A deleted context is no document either.
    void* docCopy = pdfNewPDF();
    EXPECT_EQ(psrWriteToPage(d.ctx, d.ctx), 0);
    pdfDeletePDF(docCopy);
    EXPECT_EQ(psrWriteToPage(docCopy, d.ctx), 0);

    ASSERT_EQ(d.Parse(), -1);
    ASSERT_EQ(psrFindText(nullptr, d.ctx, nullptr, 0, nullptr, needle, 2, &found), -1);
    // Null records and outputs.
    EXPECT_EQ(psrFindText(nullptr, d.ctx, nullptr, 0, nullptr, needle, 2, nullptr), 0);
    EXPECT_EQ(psrFindText(nullptr, d.ctx, nullptr, 0, nullptr, nullptr, 2, &found), 0);
    EXPECT_EQ(psrFindText(nullptr, d.ctx, nullptr, 0, nullptr, needle, 0, &found), 0);
    EXPECT_EQ(psrGetSelText(nullptr, nullptr, &text, &length), 0);
    EXPECT_EQ(psrGetSelBBox(nullptr, d.ctx, nullptr, &box), 0);
    EXPECT_EQ(psrGetSelBBox(nullptr, d.ctx, &found, nullptr), 0);
    EXPECT_EQ(psrGetSelBBox2(nullptr, nullptr, corners), 0);
    EXPECT_EQ(psrExtractText(nullptr, d.ctx, 0, nullptr, nullptr, &length), 0);
    ZorvaFoundText zero{};
    text = needle;
    length = 5;
    EXPECT_EQ(psrGetSelText(nullptr, &zero, &text, &length), 0);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(length, 0);

    // Deleting the context the selection measure reads leaves nothing to
    // read: the call fails instead of reaching freed memory.
    EXPECT_EQ(psrGetSelBBox2(nullptr, &found, corners), -1);
    psrDeleteParserContext(&d.ctx);
    EXPECT_EQ(GLastPsrCtx, nullptr);
    EXPECT_EQ(psrGetSelBBox2(nullptr, &found, corners), 0);
    // The found text belonged to the deleted context; a new context that
    // parsed nothing is not the last one.
    void* fresh = psrCreateParserContext();
    EXPECT_EQ(psrGetSelBBox2(nullptr, &found, corners), 0);
    psrDeleteParserContext(&fresh);
}

// A file with an image XObject drawn inside its own q ... Q, with extra
// content put around the Do.
std::string ImagePage(const std::string& before = "", const std::string& after = "") {
    const std::string content =
        "q 100 0 0 50 200 300 cm " + before + "/Im1 Do" + after + " Q\n0 0 1 rg 10 10 20 20 re f\n";
    return testsupport::OnePagePdf(
        612, 792, "<< /XObject << /Im1 5 0 R >> >>", content,
        {testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                "/BitsPerComponent 8",
                                std::string("\x00\x80\xC0\xFF", 4))});
}

// The transform of each image mutool draws on page 1.
std::vector<std::vector<double>> ImageTransforms(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"mutool", "trace", path, "1"});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<double>> out;
    const std::regex image("<fill_image[^>]*transform=\"([^\"]+)\"");
    for (std::sregex_iterator it(r.output.begin(), r.output.end(), image), end; it != end; ++it) {
        std::istringstream in((*it)[1].str());
        std::vector<double> m;
        for (double v; in >> v;) m.push_back(v);
        out.push_back(m);
    }
    return out;
}

TEST(PsrEdit, WrappedImageMovesByTheTranslation) {
    testsupport::TempDir dir;
    // What mutool draws for the image with the translation written by hand
    // in front of the Do: half the image's width right, a fifth of its
    // height down (50 and 10 points on the page).
    const std::string reference = dir.Path("reference.pdf");
    testsupport::WriteFile(reference, ImagePage("q 1 0 0 1 0.5 -0.2 cm ", " Q"));
    const auto want = ImageTransforms(reference);
    const std::string source = dir.Path("source.pdf");
    testsupport::WriteFile(source, ImagePage());
    const auto before = ImageTransforms(source);
    ASSERT_EQ(want.size(), 1u);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_NE(want, before);

    EditDoc d;
    d.FromFile(ImagePage());
    ASSERT_EQ(d.Parse(), -1);
    const int32_t doIndex = d.Find(ZORVA_PSR_DO);
    ASSERT_GE(doIndex, 0);
    ASSERT_EQ(psrTransformOp(d.ctx, doIndex, 1, 0, 0, 1, 0.5, -0.2), -1);
    ASSERT_EQ(psrWriteToPage(d.pdf, d.ctx), -1);
    const std::string out = d.Save();
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const auto after = ImageTransforms(out);
    ASSERT_EQ(after.size(), 1u);
    ASSERT_EQ(after[0].size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(after[0][i], want[0][i], 0.01) << i;
    EXPECT_NE(testsupport::SqueezeBlanks(MutoolContent(out)).find("q 1 0 0 1 0.5 -0.2 cm /Im1 Do Q"),
              std::string::npos);
}

TEST(PsrEdit, DeletedStringLeavesTheRestOfTheText) {
    const std::string font =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    const std::string content =
        "BT /F1 14 Tf 72 700 Td (Alpha one) Tj 0 -20 Td (Bravo two) Tj 0 -20 Td (Charlie three) Tj ET\n";
    const std::string bytes =
        testsupport::OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>", content, {font});
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("src.pdf"), bytes);
    const std::string original = Pdftotext(dir.Path("src.pdf"));
    ASSERT_NE(original.find("Bravo two"), std::string::npos) << original;

    EditDoc d;
    d.FromFile(bytes);
    ASSERT_EQ(d.Parse(), -1);
    const int32_t first = d.Find(ZORVA_PSR_TEXT);
    const int32_t second = d.Find(ZORVA_PSR_TEXT, first + 1);
    ASSERT_GE(second, 0);
    ASSERT_EQ(psrDeleteOperator(d.ctx, second), -1);
    ASSERT_EQ(psrWriteToPage(d.pdf, d.ctx), -1);
    const std::string out = d.Save();
    EXPECT_TRUE(testsupport::QpdfCheckClean(out));
    std::string want = original;
    want.erase(want.find("Bravo two "), 10);
    EXPECT_EQ(Pdftotext(out), want);
}

TEST(PsrEdit, UntouchedPropertyListsAndInlineImagesSurvive) {
    const std::string image = std::string("\x26\xA0\x10\x00\x01\x7F\xFF", 7);
    const std::string dict = "/W 8 /H 2 /BPC 1 /IM true /F /CCF /DP << /K -1 /Columns 8 /BlackIs1 true >>";
    const std::string content =
        "/Span << /MCID 0 /ActualText (Sh\\351) /Lang (en-GB) /E (ship) >> BDC\n"
        "BT /F1 12 Tf 72 700 Td (Ship) Tj ET\nEMC\n"
        "/Figure << /Alt (a mark) >> BDC q 16 0 0 4 72 600 cm BI " +
        dict + " ID " + image +
        " EI Q EMC\n"
        "0 0 1 rg 10 10 20 20 re f\n";
    const std::string font =
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
    const std::string bytes =
        testsupport::OnePagePdf(612, 792, "<< /Font << /F1 5 0 R >> >>", content, {font});

    EditDoc d;
    d.FromFile(bytes);
    ASSERT_EQ(d.Parse(), -1);
    const int32_t path = d.Find(ZORVA_PSR_PATH);
    ASSERT_GE(path, 0);
    ASSERT_EQ(psrDeleteOperator(d.ctx, path), -1);
    ASSERT_EQ(psrWriteToPage(d.pdf, d.ctx), -1);
    const std::string out = d.Save();
    EXPECT_TRUE(testsupport::QpdfCheckClean(out));
    const std::string shown = MutoolContent(out);
    for (const char* kept : {"/ActualText", "/Lang (en-GB)", "/E (ship)", "/MCID 0", "/Alt (a mark)"})
        EXPECT_NE(shown.find(kept), std::string::npos) << kept << "\n" << shown;
    EXPECT_EQ(shown.find(" re"), std::string::npos) << shown;
    // The inline image: its dictionary entries and its data byte for byte.
    const size_t bi = shown.find("BI ");
    const size_t id = shown.find(" ID ", bi);
    ASSERT_NE(bi, std::string::npos);
    ASSERT_NE(id, std::string::npos);
    EXPECT_EQ(testsupport::SqueezeBlanks(shown.substr(bi + 3, id - bi - 3)),
              testsupport::SqueezeBlanks(
                  "/W 8 /H 2 /BPC 1 /IM true /F /CCF /DP <</K -1 /Columns 8 /BlackIs1 true>>"));
    EXPECT_EQ(shown.substr(id + 4, image.size()), image);
}

TEST(PsrEdit, ImportedPageKeepsItsSplitFromLaterDrawing) {
    const std::string bytes = testsupport::OnePagePdf(612, 792, "<< >>", "1 w 2 w 3 w\n");
    EditDoc d;
    d.FromFile(bytes);
    ASSERT_EQ(pdfEditPage(d.pdf, 1), -1);
    pdfSetLineWidth(d.pdf, 9);
    pdfRectangle(d.pdf, 0, 1, 1, 5, 5);
    ASSERT_EQ(pdfEndPage(d.pdf), -1);
    TRuzuvAduPage* page = ResolveHandleAs<TRuzuvAduDoc>(d.pdf)->GetPagePtr(1);
    ASSERT_TRUE(page->imported);
    ASSERT_LT(page->importedContentLength, d.PageContent().size());
    ASSERT_EQ(d.Parse(), -1);
    ASSERT_EQ(psrDeleteOperator(d.ctx, 1), -1);  // "2 w", inside the copied part
    ASSERT_EQ(psrWriteToPage(d.pdf, d.ctx), -1);
    const std::string text = d.PageContent();
    // The copied part is what is left of it; what was drawn later follows.
    EXPECT_EQ(text.substr(0, page->importedContentLength), "1 w\n3 w\n");
    EXPECT_NE(text.find("9 w", page->importedContentLength), std::string::npos) << text;
}

TEST(PsrEdit, WritingRaisesThePageChangeCount) {
    EditDoc d;
    d.FromContents({"1 w"});
    TRuzuvAduPage* page = ResolveHandleAs<TRuzuvAduDoc>(d.pdf)->GetPagePtr(1);
    ASSERT_EQ(d.Parse(), -1);
    ASSERT_EQ(psrDeleteOperator(d.ctx, 0), -1);
    const uint64_t before = page->ChangeCount();
    ASSERT_EQ(psrWriteToPage(d.pdf, d.ctx), -1);
    EXPECT_GT(page->ChangeCount(), before);
    EXPECT_EQ(d.PageContent(), "");
}

}  // namespace
