// Every change of a page's content, resources or annotations raises its
// change count, and the page text kept for the text-block exports is made
// again only then.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "content/page_text_cache.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "zorva.h"

using namespace zorva;
using testsupport::DocOf;

namespace {

struct Doc {
    Doc() {
        h = pdfNewPDF();
        pdfCreateNewPDFA(h, "");
        pdfAppend(h);
        pdfSetFontA(h, "Helvetica", 0, 0, 12);
        pdfWriteTextA(h, "start", 72, 700);
    }
    ~Doc() { pdfDeletePDF(h); }
    TRuzuvAduPage& Page() { return *DocOf(h).content.pages.at(0); }
    void* h = nullptr;
};

}  // namespace

TEST(PageChangeCount, RisesWithEveryKindOfChange) {
    struct Case {
        const char* what;
        std::function<void(void*)> change;
    };
    const std::vector<Case> cases = {
        {"text written", [](void* h) { pdfWriteTextA(h, "more", 72, 600); }},
        {"a path drawn", [](void* h) { pdfRectangle(h, 0, 10, 10, 50, 50); }},
        {"content replaced", [](void* h) { pdfSetContent(h, reinterpret_cast<const uint8_t*>("q Q\n"), 4); }},
        {"a font used", [](void* h) { pdfSetFontA(h, "Times", 0, 0, 12), pdfWriteTextA(h, "t", 1, 1); }},
        {"an annotation added", [](void* h) { pdfWebLinkA(h, "https://example.org", 10, 10, 100, 20); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        const uint64_t before = doc.Page().ChangeCount();
        c.change(doc.h);
        EXPECT_GT(doc.Page().ChangeCount(), before);
    }
}

TEST(PageChangeCount, ReadingTheTextChangesNothing) {
    Doc doc;
    const uint64_t before = doc.Page().ChangeCount();
    EXPECT_STREQ(pdfGetTextBlockAsStringA(doc.h, 1, 0), "start");
    EXPECT_STREQ(pdfSplitPageTextA(doc.h, 1), "start");
    EXPECT_EQ(doc.Page().ChangeCount(), before);
}

TEST(PageChangeCount, WholePageTextIsKeptUntilThePageChanges) {
    Doc doc;
    PageTextState& state = DocOf(doc.h).Part<PageTextState>();
    std::u16string text;
    ASSERT_TRUE(state.WholePageText(0, text));
    EXPECT_EQ(text, u"start");
    // Whatever changes the page makes the text again; a content change that
    // bypassed the counter would be served stale here.
    DocOf(doc.h).content.pages.at(0)->EnsureContent()->Buffer() += "BT /F1 12 Tf 72 500 Td (added) Tj ET\n";
    ASSERT_TRUE(state.WholePageText(0, text));
    EXPECT_EQ(text, u"start\nadded");
    // The serial is new after a reset, as for a new document.
    const uint64_t serial = state.Serial();
    pdfFreePDF(doc.h);
    EXPECT_NE(DocOf(doc.h).Part<PageTextState>().Serial(), serial);
}
