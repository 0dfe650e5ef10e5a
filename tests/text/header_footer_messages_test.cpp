// A refused header and footer request names the field that is wrong, from
// the record initialiser on.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "capi/handleless_errors.h"
#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

// Sends header and footer requests that must be refused and compares the exact message each one
// leaves. The first test calls the initialiser without a document, fetches its message from the
// store kept for that case, and then hands the same record to a document. The second starts from a
// valid request, makes one change per case and ends with the unchanged request, which must
// succeed. structSize has to be set before pdfInitHeaderFooter, or nothing is written.
constexpr int32_t kArgumentClass = 0x08000000;

// A zeroed record, as a host that forgot the size hands it over: the
// initialiser writes nothing and says why; the request names the field.
TEST(HeaderFooterMessages, ZeroedRecordIsNamedAtBothCalls) {
    ZorvaHeaderFooter settings;
    std::memset(&settings, 0, sizeof settings);
    ZorvaHeaderFooterItem item;
    std::memset(&item, 0, sizeof item);
    EXPECT_EQ(pdfInitHeaderFooter(&settings, &item, 1), 0);
    EXPECT_EQ(settings.fontNameA, nullptr) << "nothing written";
    const char* kept = zorva::LastMessageWithoutDocument();
    EXPECT_STREQ(
        kept ? kept : "",
        "InitHeaderFooter: structSize is 0, must be 112: set it before the call (nothing was written)!");
    EXPECT_EQ(pdfInitHeaderFooter(nullptr, nullptr, 0), 0);
    kept = zorva::LastMessageWithoutDocument();
    EXPECT_STREQ(kept ? kept : "", "InitHeaderFooter: The settings record is null!");

    testsupport::PdfHandle doc(testsupport::Start::kPage);
    // The item gets a text of five characters, so that the record size is what gets reported and
    // not a missing text.
    item.textA = "Title";
    item.textLength = 5;
    // The log is emptied so that ExpectOnlyReport finds just the report of the next call.
    pdfClearErrorLog(doc.h);
    EXPECT_EQ(pdfAddHeaderFooter(doc.h, &settings, &item, 1), 0);
    testsupport::ExpectOnlyReport(
        doc.h,
        "AddHeaderFooter: settings.structSize is 0, must be 112 (set it, then call pdfInitHeaderFooter)!", 15,
        kArgumentClass);
}

// Each refusal of a request on a document of two pages, one case per field.
TEST(HeaderFooterMessages, EachRefusalNamesItsField) {
    // Builds a request that is accepted as it stands. It holds seven items, one more than the
    // limit, so that the case with count 7 stays inside the array.
    struct Request {
        ZorvaHeaderFooter settings{};
        ZorvaHeaderFooterItem items[7]{};
        uint32_t count = 1;
        Request() {
            // The size comes first because the initialiser depends on it. The item is filled after
            // that call, so the defaults cannot replace its values.
            settings.structSize = sizeof settings;
            pdfInitHeaderFooter(&settings, items, 7);
            items[0].textA = "Title";
            items[0].textLength = 5;
            items[0].isHeader = 1;
            items[0].position = 1;
        }
    };
    // Each message is the part after the AddHeaderFooter prefix, which the loop adds. In the first
    // case flags 4 sets bit 2 alone, so neither parity bit is on.
    const struct {
        const char* name;
        std::function<void(Request&)> change;
        std::string message;
    } cases[] = {
        {"no parity bit", [](Request& r) { r.settings.flags = 4; },
         "settings.flags selects no pages (bit 0 even pages, bit 1 odd pages)!"},
        {"position 3", [](Request& r) { r.items[0].position = 3; }, "items[0].position must be 0, 1 or 2!"},
        {"two items at one place",
         [](Request& r) {
             // The copy shares isHeader and position with items[0], and count must rise to 2 for
             // it to belong to the request.
             r.items[1] = r.items[0];
             r.count = 2;
         },
         "items[1] takes the place of items[0] (isHeader, position)!"},
        {"item font without size",
         [](Request& r) {
             r.items[0].fontNameA = "Helvetica";
             r.items[0].fontSize = 0;
         },
         "items[0].fontSize must be above 0 with a font name!"},
        {"no font at all", [](Request& r) { r.settings.fontNameA = nullptr; },
         "No font: settings.fontNameA and fontNameW are not set (pdfInitHeaderFooter sets Helvetica)!"},
        {"no text", [](Request& r) { r.items[0].textLength = 0; },
         "No item holds a text (textA or textW with textLength)!"},
        {"margin not a number",
         [](Request& r) { r.settings.marginTop = std::numeric_limits<float>::quiet_NaN(); },
         "settings.marginTop is not a number a page can hold!"},
        {"item offset out of range", [](Request& r) { r.items[0].offsetY = 1e30f; },
         "items[0].offsetY is not a number a page can hold!"},
        {"seven items", [](Request& r) { r.count = 7; }, "count is 7, must be 1 to 6!"},
        {"first page beyond the document", [](Request& r) { r.settings.firstPage = 3; },
         "settings.firstPage lies after the last page!"},
        {"record size 111", [](Request& r) { r.settings.structSize = 111; },
         "settings.structSize is 111, must be 112 (set it, then call pdfInitHeaderFooter)!"},
        {"font that does not load", [](Request& r) { r.settings.fontNameA = "NoSuchFamilyAnywhere"; },
         "The font cannot be loaded!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new document with two finished pages, so a firstPage of 3 lies one past
        // the end.
        testsupport::PdfHandle doc(testsupport::Start::kPage);
        pdfEndPage(doc.h);
        pdfAppend(doc.h);
        pdfEndPage(doc.h);
        Request r;
        c.change(r);
        pdfClearErrorLog(doc.h);
        EXPECT_EQ(pdfAddHeaderFooter(doc.h, &r.settings, r.items, r.count), 0);
        const char* last = pdfGetErrorMessage(doc.h);
        EXPECT_EQ(std::string(last ? last : ""), "AddHeaderFooter: " + c.message);
    }
    // The same request without a change is stamped.
    testsupport::PdfHandle doc(testsupport::Start::kPage);
    // Shows that the refusals above come from the single changes and not from the base request.
    Request r;
    EXPECT_EQ(pdfAddHeaderFooter(doc.h, &r.settings, r.items, r.count), -1) << pdfGetErrorMessage(doc.h);
}

}  // namespace
