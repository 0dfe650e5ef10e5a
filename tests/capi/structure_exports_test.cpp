// Results of the structure exports in each document state, and what their
// texts become.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

// Puts a document into one of five states, makes one structure call and compares its result, its
// log record or the page content it wrote. The Pdf fixture does the preparation in its
// constructor, and the table tests build a new one for each row, so no row sees another's tree,
// tags or log. Success is -1 or 1 depending on the export, and a refusal is 0. The log tests then
// tell refusals apart by message, code and flags.
constexpr int32_t kP = 25;

// The last state has a tree and a tag that is still open although its page has ended; it exists to
// make pdfCloseTag fail for want of a page.
enum DocState { kNothing, kTree, kPage, kTreeAndPage, kTagOpenPageClosed };

// The base class is constructed first, so its handle is ready when this constructor body runs.
// Results of the setup calls are not checked here.
struct Pdf : testsupport::PdfHandle {
    explicit Pdf(DocState setup) {
        // The tree is created before the page and the tag, since pdfOpenTagA is refused when
        // either the tree or an open page is absent.
        if (setup == kTree || setup == kTreeAndPage || setup == kTagOpenPageClosed) pdfCreateStructureTree(h);
        // Written as an exclusion: the three states left over, kPage, kTreeAndPage and
        // kTagOpenPageClosed, all get a page.
        if (setup != kNothing && setup != kTree) pdfAppend(h);
        if (setup == kTagOpenPageClosed) {
            // The tag must be opened while the page is open; ending the page first would make this
            // call fail and leave no tag open.
            pdfOpenTagA(h, kP, nullptr, nullptr, nullptr);
            pdfEndPage(h);
        }
    }
};

// Reinterprets the 16-bit units in place; no conversion and no copy, so the result lives as long
// as the text given.
const uint16_t* U16(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// Rows that look alike can differ on purpose. On a page without a tree pdfOpenTagA answers 0 but
// pdfOpenTagBBoxA answers -1, and pdfAddRoleMapA succeeds with 1 where pdfAddRoleMapEntry gives
// -1. The ID and title setters work straight after the tree is created, with no tag opened,
// because the tree brings a root element.
TEST(StructureExports, ResultsByDocumentState) {
    // Captured by reference in the bounding-box row, so it has to outlive the table.
    const float box[4] = {1, 2, 3, 4};
    const struct {
        const char* name;
        DocState setup;
        std::function<int32_t(void*)> call;
        int32_t expected;
    } cases[] = {
        {"CreateStructureTree", kNothing, [](void* h) { return pdfCreateStructureTree(h); }, -1},
        {"CreateStructureTree again", kTree, [](void* h) { return pdfCreateStructureTree(h); }, 0},
        {"CreateStructureTreeEx again", kTree, [](void* h) { return pdfCreateStructureTreeEx(h, 8); }, 0},
        {"OpenTagA before a tree", kPage, [](void* h) { return pdfOpenTagA(h, kP, "en", "a", "e"); }, 0},
        {"OpenTagBBoxA before a tree", kPage,
         [&](void* h) { return pdfOpenTagBBoxA(h, kP, nullptr, nullptr, nullptr, box); }, -1},
        {"OpenTagA without a page", kTree, [](void* h) { return pdfOpenTagA(h, kP, "en", "a", "e"); }, 0},
        {"OpenTagA null texts", kTreeAndPage,
         [](void* h) { return pdfOpenTagA(h, kP, nullptr, nullptr, nullptr); }, -1},
        {"OpenTagW null texts", kTreeAndPage,
         [](void* h) { return pdfOpenTagW(h, kP, nullptr, nullptr, nullptr); }, -1},
        {"OpenTagExA", kTreeAndPage, [](void* h) { return pdfOpenTagExA(h, kP, "en", "a", "e"); }, -1},
        {"OpenTagExW", kTreeAndPage, [](void* h) { return pdfOpenTagExW(h, kP, "en", U16(u"a"), U16(u"e")); },
         -1},
        {"OpenTagBBoxW null box", kTreeAndPage,
         [](void* h) { return pdfOpenTagBBoxW(h, kP, nullptr, nullptr, nullptr, nullptr); }, -1},
        {"CloseTag with nothing open", kNothing, [](void* h) { return pdfCloseTag(h); }, -1},
        {"CloseTag of the root without a page", kTree, [](void* h) { return pdfCloseTag(h); }, -1},
        {"CloseTag with no page open", kTagOpenPageClosed, [](void* h) { return pdfCloseTag(h); }, 0},
        {"AddObjRefToStruct without annotation", kTreeAndPage,
         [](void* h) { return pdfAddObjRefToStruct(h, 1); }, 0},
        {"SetStructElemIDA", kTree, [](void* h) { return pdfSetStructElemIDA(h, "x"); }, 1},
        {"SetStructElemID", kTree, [](void* h) { return pdfSetStructElemID(h, "x"); }, 1},
        {"SetStructElemIDW", kTree, [](void* h) { return pdfSetStructElemIDW(h, U16(u"x")); }, 1},
        {"SetTagID", kTree, [](void* h) { return pdfSetTagID(h, "x"); }, -1},
        {"SetStructElemIDA without elements", kPage, [](void* h) { return pdfSetStructElemIDA(h, "x"); }, 0},
        {"SetTagID without elements", kPage, [](void* h) { return pdfSetTagID(h, "x"); }, 0},
        {"SetStructElemTitleA", kTree, [](void* h) { return pdfSetStructElemTitleA(h, "t"); }, 1},
        {"SetStructElemTitleW null", kTree, [](void* h) { return pdfSetStructElemTitleW(h, nullptr); }, 1},
        {"SetStructElemTitle without elements", kNothing,
         [](void* h) { return pdfSetStructElemTitle(h, "t"); }, 0},
        {"AddRoleMapA", kNothing, [](void* h) { return pdfAddRoleMapA(h, "Chapter", "Sect"); }, 1},
        {"AddRoleMap", kNothing, [](void* h) { return pdfAddRoleMap(h, "Chapter", "Sect"); }, 1},
        {"AddRoleMapW", kNothing, [](void* h) { return pdfAddRoleMapW(h, U16(u"Chapter"), U16(u"Sect")); },
         1},
        {"AddRoleMapEntry", kNothing, [](void* h) { return pdfAddRoleMapEntry(h, "Chapter", "Sect"); }, -1},
        {"AddRoleMapA empty standard type", kNothing,
         [](void* h) { return pdfAddRoleMapA(h, "Chapter", ""); }, 0},
        {"AddRoleMapEntry empty standard type", kNothing,
         [](void* h) { return pdfAddRoleMapEntry(h, "Chapter", nullptr); }, 0},
        {"AddClassMapEntry class only", kNothing,
         [](void* h) { return pdfAddClassMapEntry(h, "C", nullptr, nullptr, nullptr); }, -1},
        {"AddClassMapEntry without class", kNothing,
         [](void* h) { return pdfAddClassMapEntry(h, nullptr, "Layout", "A", "B"); }, 0},
    };
    for (const auto& c : cases) {
        Pdf pdf(c.setup);
        EXPECT_EQ(c.call(pdf.h), c.expected) << c.name;
        // The same call is repeated with a null handle and must give 0 whatever the row expects,
        // even for pdfCloseTag, which answers -1 on a document with nothing open.
        EXPECT_EQ(c.call(nullptr), 0) << c.name << " with a null handle";
    }
}

TEST(StructureExports, OpenTagBeforeTreeReportsCallingOrder) {
    Pdf pdf(kPage);
    EXPECT_EQ(pdfOpenTagA(pdf.h, kP, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(pdfGetErrorMessage(pdf.h),
                 "OpenTag: You must create a structure before calling this function!");
    ZorvaErrLogRecord record{};
    // The fixture is new and no earlier call has failed, so record 0 belongs to the refused call.
    ASSERT_EQ(pdfGetErrLogMessage(pdf.h, 0, &record), -1);
    EXPECT_EQ(record.errCode, 276);
    EXPECT_EQ(record.errFlags, 0x04000000);
    // The refusal must come before any output: a marked-content start without its end would
    // unbalance the page.
    EXPECT_EQ(pdf.Content(), "");
}

TEST(StructureExports, MarkedContentOfEachElement) {
    Pdf pdf(kTreeAndPage);
    // These three types are all written as /Span, while 13 below is written as /H1.
    for (int32_t type : {52, 99, -1}) {
        ASSERT_EQ(pdfOpenTagA(pdf.h, type, nullptr, nullptr, nullptr), -1);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);
    }
    EXPECT_EQ(pdf.Content(),
              "/Span <</MCID 0>> BDC\nEMC\n/Span <</MCID 1>> BDC\nEMC\n/Span <</MCID 2>> BDC\nEMC\n");
    // Marked-content numbers are counted per page: 0, 1 and 2 on the first, then 0 again on the
    // next. Content() then shows the new page alone.
    pdfEndPage(pdf.h);
    pdfAppend(pdf.h);
    ASSERT_EQ(pdfOpenTagA(pdf.h, 13, nullptr, nullptr, nullptr), -1);
    ASSERT_EQ(pdfCloseTag(pdf.h), -1);
    EXPECT_EQ(pdf.Content(), "/H1 <</MCID 0>> BDC\nEMC\n");
}

// Every failure of the family says why; the one refusal the calling order
// has no words for is a second structure tree, which fails silently.
TEST(StructureExports, FailuresTellWhy) {
    // Rows refused for a bad handle or an empty string carry kArgument; rows refused because a
    // tree, a page or an open element is absent carry kState.
    constexpr int32_t kArgument = 0x08000000, kState = 0x04000000;
    const struct {
        const char* name;
        DocState setup;
        std::function<int32_t(void*)> call;
        // The prefix is the export's name without its A or W ending, so pdfOpenTagExW reports as
        // "OpenTagEx:". An empty string marks a call that must fail without logging. When several
        // conditions fail, the text shows which is tested first: with no tree,
        // pdfAddObjRefToStruct complains about the open element and not about the equally unusable
        // handle 1.
        std::string message;
        int32_t code, flags;
    } cases[] = {
        {"OpenTagA without a page", kTree, [](void* h) { return pdfOpenTagA(h, kP, "en", "a", "e"); },
         "OpenTag: No open page!", 19, kState},
        {"OpenTagExW before a tree", kPage,
         [](void* h) { return pdfOpenTagExW(h, kP, nullptr, nullptr, nullptr); },
         "OpenTagEx: You must create a structure before calling this function!", 276, kState},
        {"OpenTagBBoxA without a page", kTree,
         [](void* h) { return pdfOpenTagBBoxA(h, kP, nullptr, nullptr, nullptr, nullptr); },
         "OpenTagBBox: No open page!", 19, kState},
        {"CloseTag with no page open", kTagOpenPageClosed, [](void* h) { return pdfCloseTag(h); },
         "CloseTag: No open page!", 19, kState},
        {"AddObjRefToStruct with nothing open", kPage, [](void* h) { return pdfAddObjRefToStruct(h, 1); },
         "AddObjRefToStruct: No structure element is open!", 1, kState},
        {"AddObjRefToStruct without annotation", kTreeAndPage,
         [](void* h) { return pdfAddObjRefToStruct(h, 1); }, "AddObjRefToStruct: Invalid handle!", 40,
         kArgument},
        {"AddObjRefToStruct negative handle", kTreeAndPage,
         [](void* h) { return pdfAddObjRefToStruct(h, -1); }, "AddObjRefToStruct: Invalid handle!", 40,
         kArgument},
        {"SetStructElemIDA without elements", kPage, [](void* h) { return pdfSetStructElemIDA(h, "x"); },
         "SetStructElemID: You must create a structure before calling this function!", 276, kState},
        {"SetTagID without elements", kPage, [](void* h) { return pdfSetTagID(h, "x"); },
         "SetTagID: You must create a structure before calling this function!", 276, kState},
        {"SetStructElemTitleW without elements", kNothing,
         [](void* h) { return pdfSetStructElemTitleW(h, U16(u"t")); },
         "SetStructElemTitle: You must create a structure before calling this function!", 276, kState},
        {"AddRoleMapW empty standard type", kNothing,
         [](void* h) { return pdfAddRoleMapW(h, U16(u"C"), nullptr); },
         "AddRoleMap: String length or value cannot be null!", 50, kArgument},
        {"AddRoleMapEntry empty type", kNothing, [](void* h) { return pdfAddRoleMapEntry(h, "", "Sect"); },
         "AddRoleMapEntry: String length or value cannot be null!", 50, kArgument},
        {"AddClassMapEntry without class", kNothing,
         [](void* h) { return pdfAddClassMapEntry(h, nullptr, "Layout", "A", "B"); },
         "AddClassMapEntry: String length or value cannot be null!", 50, kArgument},
        {"CreateStructureTree again", kTree, [](void* h) { return pdfCreateStructureTree(h); }, "", 0, 0},
    };
    for (const auto& c : cases) {
        Pdf pdf(c.setup);
        // Anything logged during setup is dropped, so the count below covers this one call.
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(c.call(pdf.h), 0) << c.name;
        const int32_t count = pdfGetErrLogMessageCount(pdf.h);
        ZorvaErrLogRecord record{};
        if (c.message.empty()) {
            EXPECT_EQ(count, 0) << c.name;
            // There is no record to read for a silent failure, so the comparisons below are
            // skipped.
            continue;
        }
        // Records are indexed from 0, so count - 1 is the latest; with one entry, index 0 is read.
        ASSERT_EQ(pdfGetErrLogMessage(pdf.h, count - 1, &record), -1) << c.name;
        EXPECT_STREQ(record.message, c.message.c_str()) << c.name;
        EXPECT_EQ(record.errCode, c.code) << c.name;
        EXPECT_EQ(record.errFlags, c.flags) << c.name;
    }
}

}  // namespace
