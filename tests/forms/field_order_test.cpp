// The calculation order and the order of a page's created fields: moves in
// the order the host reads back and qpdf finds in the saved /CO, sorts that
// keep other pages' fields in place, and the refusals.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "annotations/actions.h"
#include "forms/form_fields.h"
#include "forms/form_reader.h"
#include "support/doc_access.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::LastMessage;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// Checks two kinds of field order through the exported API: the calculation order and the table
// order of created fields. The calculation tests either seed the list directly or build it by
// attaching calculate actions, move one entry, and read the result back through this helper. The
// sort tests build two pages of fields with MakeFields, leave page 1 open because sorting acts on
// the open page, and compare creation positions from TableOrder. Two tests also close the document
// and inspect the saved file from outside. In this helper a count of 0 must come with a null
// pointer.
std::vector<uint32_t> CalcOrder(void* pdf) {
    const uint32_t* order = reinterpret_cast<const uint32_t*>(1);  // must be overwritten
    const int32_t count = pdfGetFieldCalcOrder(pdf, &order);
    if (count == 0) {
        EXPECT_EQ(order, nullptr);
        return {};
    }
    return std::vector<uint32_t>(order, order + count);
}

// A move takes the entry out first and then inserts it at the target index of the shortened list:
// from 5 7 9, moving position 0 to 2 leaves 7 9, and 5 goes in at index 2. The source position
// must exist, so 3 and -1 are refused with the list unchanged, while the target is clamped. An
// empty list accepts any positions and answers -1.
TEST(FieldOrder, CalculationOrderMoves) {
    const struct {
        std::vector<uint32_t> start;
        int32_t pos;
        uint32_t newPos;
        int32_t result;
        std::vector<uint32_t> after;
    } cases[] = {
        {{5, 7, 9}, 0, 2, -1, {7, 9, 5}},
        {{5, 7, 9}, 2, static_cast<uint32_t>(-1), -1, {9, 5, 7}},  // a negative target is the front
        {{5, 7, 9}, 1, 100, -1, {5, 9, 7}},                        // past the end is the end
        {{5, 7, 9}, 1, 1, -1, {5, 7, 9}},
        {{5, 7, 9}, 3, 0, 0, {5, 7, 9}},
        {{5, 7, 9}, -1, 0, 0, {5, 7, 9}},
        {{}, 0, 0, -1, {}},
        {{}, 7, 3, -1, {}},
    };
    for (const auto& c : cases) {
        // The target is printed as signed, so the front case reads -1 in a failure trace and not
        // 4294967295.
        SCOPED_TRACE(testing::PrintToString(c.start) + " " + std::to_string(c.pos) + " to " +
                     std::to_string(static_cast<int32_t>(c.newPos)));
        testsupport::DocWithPage doc;
        // The list is seeded directly, so 5, 7 and 9 need not be handles of fields made by this
        // test; the move works on the numbers alone.
        testsupport::DocOf(doc.h).Part<zorva::Actions>().calcOrder = c.start;
        EXPECT_EQ(pdfSetFieldCalcOrder(doc.h, c.pos, c.newPos), c.result);
        EXPECT_EQ(CalcOrder(doc.h), c.after);
        if (c.result == 0) {
            EXPECT_EQ(LastMessage(doc.h), "SetFieldCalcOrder: Invalid index!");
        }
    }
}

TEST(FieldOrder, CalculationOrderQueryRefusals) {
    testsupport::DocWithPage doc;
    // With a valid document, a missing output pointer is reported as a bad value; the null
    // document below can only be seen through the result and the cleared pointer.
    EXPECT_EQ(pdfGetFieldCalcOrder(doc.h, nullptr), 0);
    EXPECT_EQ(LastMessage(doc.h), "GetFieldCalcOrder: Invalid value!");
    const uint32_t* order = reinterpret_cast<const uint32_t*>(1);
    EXPECT_EQ(pdfGetFieldCalcOrder(nullptr, &order), 0);
    EXPECT_EQ(order, nullptr) << "a bad document handle clears the pointer";
}

// Three fields calculated in creation order; moving the first to the end
// reaches the saved /CO.
TEST(FieldOrder, MovedCalculationOrderIsSaved) {
    TempDir dir;
    const std::string path = dir.Path("order.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        std::vector<uint32_t> handles;
        for (const char* name : {"net", "tax", "gross"}) {
            // The number of handles so far spaces the fields: their y positions are 20, 60 and
            // 100.
            const int32_t h = pdfCreateTextField(pdf, name, 0, 0, 0, 20, 20 + 40.0 * handles.size(), 100, 20);
            ASSERT_GT(h, 0);
            const int32_t action = pdfCreateJSActionA(pdf, "event.value = 1;");
            ASSERT_GT(action, 0);
            // Attaching a calculate action is what enters the field in the calculation order.
            // Success is 0 here, unlike the -1 of the neighbouring calls.
            ASSERT_EQ(pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_FIELD, ZORVA_EVENT_CALCULATE, action, h), 0);
            handles.push_back(static_cast<uint32_t>(h));
        }
        // The move below is only meaningful if the order starts as net, tax, gross, so a mismatch
        // stops the test here.
        ASSERT_EQ(CalcOrder(pdf), handles);
        ASSERT_EQ(pdfSetFieldCalcOrder(pdf, 0, 2), -1);
        EXPECT_EQ(CalcOrder(pdf), (std::vector<uint32_t>{handles[1], handles[2], handles[0]}));
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << LastMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // The script follows the trailer to /Root, /AcroForm and /CO and prints the /T of each
    // referenced field. The regular expression turns a number such as "20." into "20.0", because
    // JSON requires a digit after the point and the parser would reject the output.
    const std::string names = testsupport::RunPython(R"PY(
import json, re, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]], capture_output=True, check=True).stdout
objs = json.loads(re.sub(rb"(?<=[0-9])\.(?=[\s,\]}])", b".0", out))["qpdf"][1]
def get(ref):
    v = objs["obj:" + ref]
    return v.get("value", v)
form = get(get(objs["trailer"]["value"]["/Root"])["/AcroForm"])
print(" ".join(get(ref)["/T"] for ref in form["/CO"]), end="")
)PY",
                                                     {path});
    // The "u:" prefix is how qpdf's JSON marks a text string; it is not part of the field name.
    EXPECT_EQ(names, "u:tax u:gross u:net");
}

// A document of two pages whose fields are made in the order given, ending
// with page 1 open.
struct Made {
    int32_t page;  // 1-based
    const char* name;
    // 0 is a real index and differs from -1: only values of 0 and up are set on the field.
    int32_t ti = -1;     // /TI, -1 none
    int32_t under = -1;  // a text field under the group field made at this position; -1 at the top
    bool node = false;   // a group field instead of a text field
};

// Creation positions (0-based) of the created fields in the document's table order.
std::vector<int> TableOrder(void* pdf, const std::vector<uint32_t>& handles) {
    // Handles are turned back into creation positions so that expectations don't depend on handle
    // values. A table entry this test didn't create makes at() throw.
    std::map<uint32_t, int> made;
    for (size_t i = 0; i < handles.size(); ++i) made[handles[i]] = static_cast<int>(i);
    std::vector<int> order;
    for (const zorva::AcroField& f : testsupport::DocOf(pdf).Part<zorva::FormFields>().createdFields)
        order.push_back(made.at(f.handle));
    return order;
}

// Returns void because ASSERT macros need that, and hands the handles back through the parameter.
// A failure ends only this function, so a caller has to check for it. Both pages exist before the
// first field is made, so the rows may switch between pages freely.
void MakeFields(void* pdf, const std::vector<Made>& fields, std::vector<uint32_t>& handles) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    double y = 20;
    for (const Made& m : fields) {
        ASSERT_EQ(pdfEditPage(pdf, m.page), -1);
        // A parent has to come earlier in the list, since its handle is looked up by position; 0
        // puts the field at the top. Group rows don't use this value.
        const int32_t parent =
            m.under >= 0 ? static_cast<int32_t>(handles.at(static_cast<size_t>(m.under))) : 0;
        const int32_t h = m.node ? pdfCreateGroupField(pdf, m.name, 0)
                                 : pdfCreateTextField(pdf, m.name, parent, 0, 0, 20, y, 100, 20);
        ASSERT_GT(h, 0) << m.name << ": " << LastMessage(pdf);
        if (m.ti >= 0) {
            ASSERT_EQ(pdfSetFieldIndex(pdf, static_cast<uint32_t>(h), static_cast<uint32_t>(m.ti)), -1);
        }
        handles.push_back(static_cast<uint32_t>(h));
        ASSERT_EQ(pdfEndPage(pdf), -1);
        y += 30;
    }
    // Page 1 stays open because the sorts work on the current page.
    ASSERT_EQ(pdfEditPage(pdf, 1), -1);
}

// Only the table slots held by page 1 are refilled. In the first case b, a, c sit in slots 0, 2
// and 4 and become a, b, c, while z and y keep slots 1 and 3, giving 2 1 0 3 4.
TEST(FieldOrder, SortsReorderTheCurrentPageOnly) {
    const struct {
        const char* what;
        bool byName;
        // The group case shows that a field's own name is compared, not its full one: both k
        // fields come before both m fields, where full names would put g.m ahead of h.k. In the
        // byte case 0xE9 is 233 and sorts after "a"; as a signed char it would be negative and
        // come first.
        std::vector<Made> fields;
        // Creation positions in the expected table order. In the /TI case page 1 has p=3, r
        // absent, s=1 and t=0, so the order is r, t, s, p, with q of page 2 still in slot 1.
        std::vector<int> after;
    } cases[] = {
        {"names interleaved with another page",
         true,
         {{1, "b"}, {2, "z"}, {1, "a"}, {2, "y"}, {1, "c"}},
         {2, 1, 0, 3, 4}},
        // Equal names live under different group fields (g.m and h.m).
        {"equal names keep their order",
         true,
         {{1, "g", -1, -1, true},
          {1, "h", -1, -1, true},
          {1, "m", -1, 0},
          {1, "k", -1, 0},
          {1, "m", -1, 1},
          {1, "k", -1, 1}},
         {0, 1, 3, 5, 2, 4}},
        {"bytes compare unsigned, a prefix first", true, {{1, "\xE9"}, {1, "ab"}, {1, "a"}}, {2, 1, 0}},
        {"no /TI changes nothing", false, {{1, "c"}, {2, "b"}, {1, "a"}}, {0, 1, 2}},
        {"by /TI, absent as 0, equal keep order",
         false,
         {{1, "p", 3}, {2, "q", 0}, {1, "r"}, {1, "s", 1}, {1, "t", 0}},
         {2, 1, 4, 3, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PdfHandle doc(Start::kDocument);
        std::vector<uint32_t> handles;
        MakeFields(doc.h, c.fields, handles);
        // A fatal failure inside MakeFields returns only from there; without this check the sort
        // would run on a half-built document.
        if (testing::Test::HasFatalFailure()) return;
        // Success is -1 even when the sort has nothing to move, as in the case without /TI.
        EXPECT_EQ(c.byName ? pdfSortFieldsByName(doc.h) : pdfSortFieldsByIndex(doc.h), -1)
            << LastMessage(doc.h);
        EXPECT_EQ(TableOrder(doc.h, handles), c.after);
    }
}

// The writer lists a page's widgets in table order: qpdf finds the sorted
// order in the saved page's /Annots, the other page's order unchanged.
TEST(FieldOrder, SortedFieldsAreSavedInTheirNewOrder) {
    TempDir dir;
    const std::string path = dir.Path("sorted.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        std::vector<uint32_t> handles;
        MakeFields(doc.h, {{1, "b"}, {2, "z"}, {1, "a"}, {2, "y"}, {1, "c"}}, handles);
        ASSERT_EQ(pdfSortFieldsByName(doc.h), -1);
        ASSERT_EQ(pdfEndPage(doc.h), -1);
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << LastMessage(doc.h);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<std::string> lines = formtest::AcroFormLines(path);
    std::map<std::string, std::string> nameOf;
    // The key is the widget's reference in the form "12 0 R", which the loop below rebuilds from
    // separate words.
    for (const formtest::WidgetLine& w : formtest::Widgets(lines)) nameOf[w.widget] = w.fullName;
    std::vector<std::string> pages;
    for (const std::string& line : lines) {
        if (line.rfind("annots ", 0) != 0) continue;
        std::string names;
        const std::vector<std::string> words = testsupport::WordsOf(line);
        // The first two words are skipped and the rest are read in threes: number, generation and
        // R. A reference missing from the map adds an empty name, which shows up as a shorter
        // string in the comparison.
        for (size_t i = 2; i + 2 < words.size(); i += 3)
            names += nameOf[words[i] + " " + words[i + 1] + " R"];
        pages.push_back(names);
    }
    // Page 1 is sorted to abc; page 2 keeps zy, its creation order, which a sort of the whole
    // document would have turned into yz.
    EXPECT_EQ(pages, (std::vector<std::string>{"abc", "zy"})) << testing::PrintToString(lines);
}

// No page is opened here, so both sorts must refuse, each naming itself in the message. For a null
// document only the result can be checked.
TEST(FieldOrder, SortingNeedsACurrentPage) {
    PdfHandle doc(Start::kDocument);
    EXPECT_EQ(pdfSortFieldsByName(doc.h), 0);
    EXPECT_EQ(LastMessage(doc.h), "SortFieldsByName: No open page!");
    EXPECT_EQ(pdfSortFieldsByIndex(doc.h), 0);
    EXPECT_EQ(LastMessage(doc.h), "SortFieldsByIndex: No open page!");
    EXPECT_EQ(pdfSortFieldsByName(nullptr), 0);
}

}  // namespace
