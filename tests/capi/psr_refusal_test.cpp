// Refusals of the parser-context exports that take a document: each tells
// the document's error channel why, and keeps its failure value; without a
// document there is no channel and the failure stays silent.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zorva.h"

namespace {

// A document of two text pages and a parser context.
struct Parsed {
    // The checks here are EXPECT because the fatal ASSERT macros return from the function, which a
    // constructor does not allow.
    Parsed() {
        pdf = pdfNewPDF();
        ctx = psrCreateParserContext();
        EXPECT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        // Two finished pages make 1 and 2 valid and 3 the first number past the end.
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(pdfAppend(pdf), -1);
            EXPECT_NE(pdfSetFontA(pdf, "Helvetica", 0, 0, 12), 0);
            EXPECT_EQ(pdfWriteTextA(pdf, "Some words", 72, 700), -1);
            EXPECT_EQ(pdfEndPage(pdf), -1);
        }
    }
    ~Parsed() {
        psrDeleteParserContext(&ctx);
        pdfDeletePDF(pdf);
    }
    // The destructor frees both handles, so a copy would free them a second time.
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    // The record list ends with this call; later steps such as psrDeleteText and psrWriteToPage
    // work from what the context keeps.
    int32_t Parse(int32_t page) {
        ZorvaContent records{};
        return psrParsePage(pdf, ctx, nullptr, nullptr, page, 0, nullptr, &records);
    }

    void* pdf = nullptr;
    void* ctx = nullptr;
};

TEST(PsrRefusals, EachSaysWhyOnTheDocumentsChannel) {
    struct Case {
        const char* name;
        std::function<int32_t(Parsed&)> call;
        const char* message;
    };
    const Case cases[] = {
        {"parse without a record list",
         [](Parsed& p) { return psrParsePage(p.pdf, p.ctx, nullptr, nullptr, 1, 0, nullptr, nullptr); },
         "psrParsePage: Invalid value!"},
        {"parse into no context", [](Parsed& p) {
             // Everything but the context is valid, so the refusal can only come from the missing
             // handle.
             ZorvaContent records{};
             return psrParsePage(p.pdf, nullptr, nullptr, nullptr, 1, 0, nullptr, &records);
         },
         "psrParsePage: Invalid handle!"},
        {"parse into the document handle", [](Parsed& p) {
             // A live handle of the wrong kind: being non-null is not enough to pass as a context.
             ZorvaContent records{};
             return psrParsePage(p.pdf, p.pdf, nullptr, nullptr, 1, 0, nullptr, &records);
         },
         "psrParsePage: Invalid handle!"},
        {"parse page 0", [](Parsed& p) { return p.Parse(0); }, "psrParsePage: Invalid page number!"},
        {"parse past the last page", [](Parsed& p) { return p.Parse(3); }, "psrParsePage: Invalid page number!"},
        {"parse an aborted context",
         [](Parsed& p) {
             psrAbort(p.ctx);
             return p.Parse(1);
         },
         "psrParsePage: The parser context was aborted; reset it first!"},
        {"write into no context", [](Parsed& p) { return psrWriteToPage(p.pdf, nullptr); },
         "psrWriteToPage: Invalid handle!"},
        {"write with nothing parsed", [](Parsed& p) { return psrWriteToPage(p.pdf, p.ctx); },
         "psrWriteToPage: No pending edit to write!"},
        {"write a parse without an edit",
         [](Parsed& p) {
             // The parse itself succeeds, so a context with parsed content but no edit is still
             // refused.
             EXPECT_EQ(p.Parse(1), -1);
             return psrWriteToPage(p.pdf, p.ctx);
         },
         "psrWriteToPage: No pending edit to write!"},
        {"write to a page deleted since the edit",
         [](Parsed& p) {
             // The order matters: page 2 is parsed and edited while it exists and deleted
             // afterwards. Only page 1 is left when the write looks for its target.
             EXPECT_EQ(p.Parse(2), -1);
             EXPECT_EQ(psrDeleteText(p.pdf, p.ctx, nullptr), -1);
             EXPECT_NE(pdfDeletePage(p.pdf, 2), 0);
             return psrWriteToPage(p.pdf, p.ctx);
         },
         "psrWriteToPage: The edited page no longer exists!"},
    };
    for (const Case& c : cases) {
        // A new pair for each case, since some calls abort the context or delete a page.
        Parsed p;
        // Cleared after the setup and before the call, so the message read below belongs to the
        // refused call.
        pdfClearErrorLog(p.pdf);
        EXPECT_EQ(c.call(p), 0) << c.name;
        const char* message = pdfGetErrorMessage(p.pdf);
        // A null message is replaced by a readable word, which also makes the failure output
        // clear.
        EXPECT_STREQ(message ? message : "(none)", c.message) << c.name;
    }
}

TEST(PsrRefusals, WithoutADocumentTheyFailQuietly) {
    Parsed p;
    ZorvaContent records{};
    EXPECT_EQ(psrParsePage(nullptr, p.ctx, nullptr, nullptr, 1, 0, nullptr, &records), 0);
    // Two faults at once, no document and no record list, still give a plain 0.
    EXPECT_EQ(psrParsePage(nullptr, p.ctx, nullptr, nullptr, 1, 0, nullptr, nullptr), 0);
    // A context in the document's place is no document either, so there is no channel to report
    // to.
    EXPECT_EQ(psrParsePage(p.ctx, p.ctx, nullptr, nullptr, 1, 0, nullptr, &records), 0);
    EXPECT_EQ(psrWriteToPage(nullptr, p.ctx), 0);
    EXPECT_EQ(psrWriteToPage(p.ctx, p.ctx), 0);
    // The context is still sound, and nothing reached the document.
    EXPECT_EQ(p.Parse(1), -1);
    // The log of the real document is still empty, although its own context took part in the
    // failed calls.
    EXPECT_EQ(pdfGetErrLogMessageCount(p.pdf), 0);
}

}  // namespace
