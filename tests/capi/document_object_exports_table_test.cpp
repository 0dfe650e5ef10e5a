// The exports that see the document as numbered objects: the object count,
// the page-and-font tally, and object texts stored by the host and read back.
// Each row gives a document set up its own way, one call, its answer and what
// the error channel holds afterwards.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// An answer as one comparable text: "null" for a null pointer, "text:<...>"
// for a returned string, the decimal value for a number.
std::string Text(const char* p) { return p ? "text:" + std::string(p) : "null"; }
std::string Num(int64_t v) { return std::to_string(v); }

constexpr int32_t kArgumentClass = 0x08000000;

// Two pages, each with text in its own standard font.
void TwoPagesTwoFonts(void* p) {
    ASSERT_GE(pdfSetFontA(p, "Helvetica", 0, 0, 12), 0);
    ASSERT_EQ(pdfWriteTextA(p, "one", 50, 700), -1);
    ASSERT_EQ(pdfEndPage(p), -1);
    ASSERT_EQ(pdfAppend(p), -1);
    ASSERT_GE(pdfSetFontA(p, "Courier", 0, 0, 12), 0);
    ASSERT_EQ(pdfWriteTextA(p, "two", 50, 700), -1);
    ASSERT_EQ(pdfEndPage(p), -1);
}

struct Case {
    const char* what;
    Start start;
    std::function<void(void*)> setup;  // may be empty
    std::function<std::string(void*)> call;
    std::string answer;
    std::string message;  // the entry the call logs; empty: it logs nothing
    int32_t code = 0;
    int32_t flags = 0;
};

TEST(DocumentObjectExports, TableOfAnswersFailuresAndBadHandles) {
    const auto setText = [](int32_t num, const char* text) {
        return [=](void* p) { ASSERT_EQ(pdfSetObjectFromString(p, num, text), 1); };
    };
    const auto get = [](int32_t num) { return [=](void* p) { return Text(pdfGetObjectToString(p, num)); }; };

    const std::vector<Case> cases = {
        // Object count: no import file, and a document being built has not
        // numbered its objects yet; the same figure as pdfGetObjectCount.
        {"count of a document with a page", Start::kPage, TwoPagesTwoFonts,
         [](void* p) { return Num(pdfDAGetObjectCount(p)); }, "0", ""},
        {"count agrees with the generic count", Start::kPage, TwoPagesTwoFonts,
         [](void* p) { return Num(pdfDAGetObjectCount(p) - pdfGetObjectCount(p)); }, "0", ""},
        {"count without an open document", Start::kHandle, {},
         [](void* p) { return Num(pdfDAGetObjectCount(p)); }, "0", ""},

        // Pages plus fonts.
        {"tally of two pages and two fonts", Start::kPage, TwoPagesTwoFonts,
         [](void* p) { return Num(pdfDebugPDFFile(p)); }, "4", ""},
        {"tally counts a font selected twice once", Start::kPage,
         [](void* p) {
             ASSERT_GE(pdfSetFontA(p, "Times", 0, 0, 12), 0);
             ASSERT_GE(pdfSetFontA(p, "Times", 0, 0, 20), 0);
         },
         [](void* p) { return Num(pdfDebugPDFFile(p)); }, "2", ""},
        {"tally of an empty document", Start::kDocument, {}, [](void* p) { return Num(pdfDebugPDFFile(p)); },
         "0", ""},

        // Object texts.
        {"no text and no import file", Start::kDocument, {}, get(5), "null",
         "GetObjectToString: There is no object 5!", 15, kArgumentClass},
        {"stored text is read back", Start::kDocument, setText(5, "<< /Type /Test /N 1 >>"), get(5),
         "text:<< /Type /Test /N 1 >>", ""},
        {"a second text replaces the first", Start::kDocument,
         [&](void* p) {
             setText(7, "1 0 R")(p);
             setText(7, "[1 2 3]")(p);
         },
         get(7), "text:[1 2 3]", ""},
        {"empty text is a text", Start::kDocument, setText(3, ""), get(3), "text:", ""},
        {"8-bit bytes come back unchanged", Start::kDocument, setText(9, "(caf\xE9)"), get(9),
         "text:(caf\xE9)", ""},
        {"a text belongs to its number only", Start::kDocument, setText(4, "true"), get(5), "null",
         "GetObjectToString: There is no object 5!", 15, kArgumentClass},
        {"storing needs no open document", Start::kHandle, setText(2, "null"), get(2), "text:null", ""},
        {"null text is refused", Start::kDocument, {},
         [](void* p) { return Num(pdfSetObjectFromString(p, 5, nullptr)); }, "0",
         "SetObjectFromString: The text must not be null!", 50, kArgumentClass},
        {"a refused text keeps the stored one", Start::kDocument,
         [&](void* p) {
             setText(5, "42")(p);
             ASSERT_EQ(pdfSetObjectFromString(p, 5, nullptr), 0);
         },
         get(5), "text:42", ""},
        {"texts go with the document", Start::kDocument,
         [&](void* p) {
             setText(5, "42")(p);
             ASSERT_EQ(pdfCreateNewPDFA(p, ""), -1);
         },
         get(5), "null", "GetObjectToString: There is no object 5!", 15, kArgumentClass},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PdfHandle doc(c.start);
        if (c.setup) c.setup(doc.h);
        const int32_t logged = pdfGetErrLogMessageCount(doc.h);
        EXPECT_EQ(c.call(doc.h), c.answer);
        if (c.message.empty()) {
            EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), logged) << testsupport::LastLogged(doc.h).message;
        } else {
            const testsupport::Logged last = testsupport::LastLogged(doc.h);
            EXPECT_EQ(last.message, c.message);
            EXPECT_EQ(last.code, c.code);
            EXPECT_EQ(last.flags & c.flags, c.flags);
        }
    }

    // A null, unknown or deleted handle gives the failure value.
    void* stale = pdfNewPDF();
    ASSERT_EQ(pdfDeletePDF(stale), -1);
    int bogus = 0;
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(&bogus), stale}) {
        EXPECT_EQ(pdfDAGetObjectCount(bad), 0);
        EXPECT_EQ(pdfDebugPDFFile(bad), 0);
        EXPECT_EQ(pdfGetObjectToString(bad, 1), nullptr);
        EXPECT_EQ(pdfSetObjectFromString(bad, 1, "null"), 0);
    }

    // The tally agrees with what independent readers find in the saved file.
    testsupport::TempDir dir;
    const std::string path = dir.Path("tally.pdf");
    PdfHandle doc(Start::kPage, path);
    TwoPagesTwoFonts(doc.h);
    const int32_t tally = pdfDebugPDFFile(doc.h);
    ASSERT_EQ(pdfCloseFile(doc.h), -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const testsupport::ToolResult info = testsupport::RunTool({"pdfinfo", path});
    ASSERT_EQ(info.status, 0) << info.output;
    const auto at = info.output.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info.output;
    const int pages = std::stoi(info.output.substr(at + 6));
    const auto fonts = testsupport::PdfFonts(path);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(fonts.size(), 2u);
    EXPECT_EQ(tally, pages + static_cast<int32_t>(fonts.size()));
}

}  // namespace
