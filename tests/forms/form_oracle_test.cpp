// Saved forms read back by independent tools: qpdf judges the file and
// lists the fields with their names, types, flags, values and pages;
// pdftoppm shows the generated appearances.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "forms/form_reader.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using formtest::WidgetLine;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// The widget lines of one full name.
std::vector<WidgetLine> Named(const std::vector<WidgetLine>& widgets, const std::string& name) {
    // The matches keep the order of the input. An unknown name gives an empty vector, so callers
    // check the size before they index into the result.
    std::vector<WidgetLine> out;
    for (const WidgetLine& w : widgets)
        if (w.fullName == name) out.push_back(w);
    return out;
}

// Tells whether a page's /Annots names the object. The first line that starts with "annots
// <page>:" decides, and the colon keeps page "1" from matching page "10". A page without such a
// line counts as not listing the object.
bool Listed(const std::vector<std::string>& lines, const std::string& page, const std::string& object) {
    for (const std::string& line : lines) {
        if (line.rfind("annots " + page + ":", 0) != 0) continue;
        // The blanks on both sides make this a whole-reference match: "4 0 R" is not found inside
        // "14 0 R". The blank added to the line lets the last reference match as well.
        return (line + " ").find(" " + object + " ") != std::string::npos;
    }
    return false;
}

bool Contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// Builds one page with a field of each kind, closes the file, then checks it three ways: the field
// listing, the raw objects of the button and the formatted field, and the rendered pixels.
// Coordinates and values set in the first half come back as numbers in the last.
TEST(FormOracle, EveryFieldKindReachesTheReaders) {
    TempDir dir;
    const std::string path = dir.Path("form.pdf");
    const std::string face = dir.Path("face.png");
    // The output path goes in as a script argument, so it needs no quoting inside the Python text.
    testsupport::RunPython("from PIL import Image\nImage.new('RGB', (8, 8), (200, 30, 30)).save(__import__('sys').argv[1])",
                           {face});
    {
        // The handle lives only in this block, so the document is closed and released before the
        // outside tools open the file.
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        // The size is set before the page is appended. The pixel checks at the end count on a page
        // 300 points wide and 400 high.
        pdfSetPageWidth(pdf, 300);
        pdfSetPageHeight(pdf, 400);
        ASSERT_EQ(pdfAppend(pdf), -1);
        // The argument after the name is the parent, and 0 puts the field at the root. The last
        // four are left, bottom, width and height in points, measured from the lower left corner.
        const int32_t name = pdfCreateTextField(pdf, "name", 0, 0, 0, 20, 350, 150, 20);
        // The 1 makes the field multiline, which the table below expects as flag 4096.
        const int32_t notes = pdfCreateTextField(pdf, "notes", 0, 1, 0, 20, 280, 150, 50);
        const int32_t agree = pdfCreateCheckBox(pdf, "agree", "", 1, 0, 20, 250, 14, 14);
        // Both calls use the name "size", so they make two widgets of one radio field rather than
        // two fields. The second is created selected, hence the expected field value /L.
        const int32_t small = pdfCreateRadioButton(pdf, "size", "S", 0, 0, 20, 220, 14, 14);
        const int32_t large = pdfCreateRadioButton(pdf, "size", "L", 1, 0, 50, 220, 14, 14);
        const int32_t color = pdfCreateComboBox(pdf, "color", 0, 20, 180, 100, 20);
        const int32_t amount = pdfCreateTextField(pdf, "amount", 0, 0, 0, 20, 150, 100, 20);
        const int32_t ok = pdfCreateButtonA(pdf, "OK", "OK", 20, 100, 80, 30);
        for (int32_t h : {name, notes, agree, small, large, color, amount, ok}) ASSERT_GT(h, 0);
        ASSERT_EQ(pdfSetTextFieldValueExA(pdf, name, "Jane Doe"), -1);
        ASSERT_EQ(pdfSetTextFieldValueExA(pdf, notes, "Two lines\nof notes"), -1);
        // The text setter also fills the combo box; the value is read back as a text string, not
        // as a name.
        ASSERT_EQ(pdfSetTextFieldValueExA(pdf, color, "Red"), -1);
        // The 2 and the "$" come back in the checks below as the first and fifth script arguments,
        // in AFNumber_Format(2,0,0,0,"$",true). No value is set, so the table leaves this field's
        // value empty.
        ASSERT_EQ(pdfSetNumberFormat(pdf, amount, 0, 2, 0, "$", 1), -1);
        ASSERT_EQ(pdfAddButtonImageA(pdf, static_cast<uint32_t>(ok), 0, "", face.c_str()), -1)
            << pdfGetErrorMessage(pdf);
        // The action's target is the amount field, while its owner, bound in the next step, is the
        // push button. Both fields must therefore exist before this point.
        const int32_t hide = pdfCreateHideAction(pdf, amount, 1);
        ASSERT_GT(hide, 0);
        // Success is 0 here, unlike the -1 that the neighbouring setters return.
        ASSERT_EQ(pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_FIELD, ZORVA_EVENT_MOUSE_UP, hide, ok), 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    const std::vector<std::string> lines = formtest::AcroFormLines(path);
    const std::vector<WidgetLine> widgets = formtest::Widgets(lines);
    // Flags are the decimal /Ff values: 4096 is bit 13 (multiline), 32768 bit 16 (radio), 65536
    // bit 17 (push button) and 131072 bit 18 (combo). Values starting with "u:" are text strings,
    // those starting with "/" are names. The reader shows a line break as a backslash and an n,
    // hence the doubled backslash in "notes".
    const struct {
        const char* name;
        const char* type;
        const char* flags;
        const char* value;
        size_t widgets;
    } expected[] = {
        {"name", "/Tx", "0", "u:Jane Doe", 1},     {"notes", "/Tx", "4096", "u:Two lines\\nof notes", 1},
        {"agree", "/Btn", "0", "/Yes", 1},         {"size", "/Btn", "32768", "/L", 2},
        {"color", "/Ch", "131072", "u:Red", 1},    {"amount", "/Tx", "0", "", 1},
        {"OK", "/Btn", "65536", "", 1},
    };
    for (const auto& e : expected) {
        const std::vector<WidgetLine> found = Named(widgets, e.name);
        // The count is asserted first because a missing field would otherwise pass: the loop below
        // would simply run zero times.
        ASSERT_EQ(found.size(), e.widgets) << e.name;
        for (const WidgetLine& w : found) {
            EXPECT_EQ(w.type, e.type) << e.name;
            EXPECT_EQ(w.flags, e.flags) << e.name;
            // An empty expected value means "not checked", not "must be empty". It applies to the
            // amount field and the push button, which were given no value.
            if (*e.value) {
                EXPECT_EQ(w.value, e.value) << e.name;
            }
            EXPECT_EQ(w.page, "1") << e.name;
            EXPECT_TRUE(Listed(lines, "1", w.widget)) << e.name << " not in the page's /Annots";
        }
    }
    // The radio buttons are two widgets under one parent; the selected one shows /L.
    const std::vector<WidgetLine> radios = Named(widgets, "size");
    ASSERT_EQ(radios.size(), 2u);
    // Equal parents alone would also hold for two separate root fields, both reported as "None",
    // so the next check rules that out.
    EXPECT_EQ(radios[0].parent, radios[1].parent);
    EXPECT_NE(radios[0].parent, "None");
    EXPECT_NE(radios[0].widget, radios[1].widget);
    std::vector<std::string> states = {radios[0].state, radios[1].state};
    // Sorted, so the test does not depend on the order in which the widgets are listed.
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<std::string>{"/L", "/Off"}));

    // The push button's action hides the formatted field, which formats and
    // checks keystrokes by script.
    const std::string button = formtest::ObjectText(path, Named(widgets, "OK").at(0).widget);
    // The object arrives as JSON text, so the pieces searched for carry JSON quotes around keys
    // and names.
    EXPECT_TRUE(Contains(button, "\"/A\": {")) << button;
    EXPECT_TRUE(Contains(button, "\"/S\": \"/Hide\"")) << button;
    EXPECT_TRUE(Contains(button, "\"/I\": \"")) << "the face from pdfAddButtonImageA: " << button;
    const std::string formatted = formtest::ObjectText(path, Named(widgets, "amount").at(0).widget);
    // The script is itself a JSON string, so the quotes around its "$" appear with a backslash in
    // front.
    EXPECT_TRUE(Contains(formatted, "AFNumber_Format(2,0,0,0,\\\"$\\\",true);")) << formatted;
    EXPECT_TRUE(Contains(formatted, "AFNumber_Keystroke(2,0,0,0,\\\"$\\\",true);")) << formatted;

    // pdftoppm: the grey face beside the caption, a dark dot in the
    // selected radio button, none in the other.
    testsupport::Picture page;
    // At 72 dpi one pixel is one point, so the coordinates used to create the fields can be used
    // directly as pixel positions.
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, page));
    ASSERT_EQ(page.width, 300);
    // Rows are stored from the top with three bytes per pixel, while form coordinates count from
    // the bottom. For at(26, 115) the row is 400 - 115 = 285 and the index (285 * 300 + 26) * 3 =
    // 256578.
    const auto at = [&](int x, int yFromBottom) {
        const size_t i = (static_cast<size_t>(400 - yFromBottom) * 300 + static_cast<size_t>(x)) * 3;
        return std::vector<int>{page.rgb[i], page.rgb[i + 1], page.rgb[i + 2]};
    };
    // The button covers x 20 to 100 and y 100 to 130. The point (26, 115) lies 6 points in from
    // its left edge at half height, clear of the caption.
    for (int c : at(26, 115)) EXPECT_NEAR(c, 192, 3) << "push-button face";
    // (57, 227) is the centre of the button made at 50, 220 with sides of 14, and (27, 227) is the
    // centre of the other one.
    for (int c : at(57, 227)) EXPECT_LT(c, 100) << "selected radio button";
    for (int c : at(27, 227)) EXPECT_GT(c, 200) << "radio button that is off";
}

// Actions bound to a created and to an imported field at every field event.
TEST(FormOracle, FieldActionsLandUnderTheirKeys) {
    TempDir dir;
    const std::string path = dir.Path("actions.pdf");
    // One dictionary is both field and widget. The string is declared outside the block below, so
    // the bytes passed to the import by pointer outlive the document that reads them.
    const std::string imported = testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (theirs) /Rect [10 10 110 30] /P 3 0 R >>",
    });
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        const int32_t ours = pdfCreateTextField(pdf, "ours", 0, 0, 0, 10, 10, 100, 20);
        ASSERT_GT(ours, 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        ASSERT_EQ(pdfOpenImportBuffer(pdf, imported.data(), static_cast<uint32_t>(imported.size())), 0);
        ASSERT_GT(pdfImportPage(pdf, 1), 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        // The lookup returns an unsigned handle. The cast lets it share a list with the created
        // field's signed one, and a result of 0 fails the next check.
        const auto theirs = static_cast<int32_t>(pdfFindFieldA(pdf, "theirs"));
        ASSERT_GT(theirs, 0);
        // The script carries the event number, such as e3(); for event 3, so the saved file shows
        // which event ended up under which key.
        for (int32_t event = ZORVA_EVENT_MOUSE_UP; event <= ZORVA_EVENT_ON_PAGE_CLOSE; ++event) {
            const std::string script = "e" + std::to_string(event) + "();";
            const int32_t action = pdfCreateJSActionA(pdf, script.c_str());
            ASSERT_GT(action, 0);
            // One action is bound to both fields, so the created and the imported field must end
            // up with the same entries.
            for (int32_t field : {ours, theirs})
                ASSERT_EQ(pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_FIELD, event, action, field), 0);
        }
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<WidgetLine> widgets = formtest::Widgets(formtest::AcroFormLines(path));
    // The expected dictionary key for each event number. Event 3 (mouse up) is the widget's main
    // action /A; the others are additional-action triggers.
    const struct {
        int event;
        const char* key;
    } keys[] = {{3, "/A"},   {4, "/E"},   {5, "/X"},   {6, "/D"},   {7, "/Fo"},  {8, "/Bl"},  {9, "/K"},
                {10, "/F"},  {11, "/C"},  {12, "/V"},  {13, "/PV"}, {14, "/PI"}, {15, "/PO"}, {16, "/PC"}};
    for (const char* name : {"ours", "theirs"}) {
        const std::vector<WidgetLine> found = Named(widgets, name);
        ASSERT_EQ(found.size(), 1u) << name;
        const std::string dict = formtest::ObjectText(path, found[0].widget);
        for (const auto& k : keys) {
            // For event 4 this gives "/E": {"/JS": "u:e4();". Key and script are matched as one
            // piece, so a script filed under the wrong key fails. /JS has to be the first entry
            // after the brace.
            const std::string entry = std::string("\"") + k.key + "\": {\"/JS\": \"u:e" + std::to_string(k.event) +
                                      "();\"";
            EXPECT_TRUE(Contains(dict, entry)) << name << " event " << k.event << "\n" << dict;
        }
    }
}

// Two widgets of one name are one field; a value or state set through
// either handle is the field's, and each widget's state follows it.
TEST(FormOracle, WidgetsOfOneNameShareTheirFieldsValue) {
    TempDir dir;
    const std::string path = dir.Path("groups.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        // The second call with the same name and parent adds a widget to the existing field, but
        // still returns a handle of its own.
        const int32_t t1 = pdfCreateTextField(pdf, "city", 0, 0, 0, 10, 10, 100, 20);
        const int32_t t2 = pdfCreateTextField(pdf, "city", 0, 0, 0, 10, 40, 100, 20);
        const int32_t c1 = pdfCreateCheckBox(pdf, "pick", "A", 0, 0, 10, 70, 12, 12);
        const int32_t c2 = pdfCreateCheckBox(pdf, "pick", "B", 0, 0, 40, 70, 12, 12);
        for (int32_t h : {t1, t2, c1, c2}) ASSERT_GT(h, 0);
        // Only the second handle is given the value; both widgets are later expected to report
        // "Oslo".
        ASSERT_EQ(pdfSetTextFieldValueExA(pdf, t2, "Oslo"), -1);
        // The order matters: c1 turns on state A, then c2 turns on state B, which replaces it. The
        // field's value ends as /B and the first widget falls back to /Off.
        ASSERT_EQ(pdfSetCheckBoxState(pdf, c1, 1), -1);
        ASSERT_EQ(pdfSetCheckBoxState(pdf, c2, 1), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<WidgetLine> widgets = formtest::Widgets(formtest::AcroFormLines(path));
    const std::vector<WidgetLine> city = Named(widgets, "city");
    ASSERT_EQ(city.size(), 2u);
    EXPECT_EQ(city[0].parent, city[1].parent);
    EXPECT_NE(city[0].parent, "None");
    for (const WidgetLine& w : city) EXPECT_EQ(w.value, "u:Oslo");
    const std::vector<WidgetLine> pick = Named(widgets, "pick");
    ASSERT_EQ(pick.size(), 2u);
    EXPECT_EQ(pick[0].parent, pick[1].parent);
    std::map<std::string, std::string> state;
    for (const WidgetLine& w : pick) {
        EXPECT_EQ(w.value, "/B");
        // Keyed by the widget's reference, so the same widget listed twice would leave one state
        // instead of two and fail the comparison below.
        state[w.widget] = w.state;
    }
    std::vector<std::string> states;
    for (const auto& [widget, s] : state) states.push_back(s);
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<std::string>{"/B", "/Off"}));
}

// A text field made with a group field as parent is its kid, linked both ways.
TEST(FormOracle, GroupFieldsHoldTheirKids) {
    TempDir dir;
    const std::string path = dir.Path("group.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        // Groups nest through the parent argument: inner sits under group, and deep under inner. A
        // parent has to be created before its kids because they take its handle.
        const int32_t group = pdfCreateGroupField(pdf, "group", 0);
        const int32_t inner = pdfCreateGroupField(pdf, "inner", group);
        const int32_t name = pdfCreateTextField(pdf, "name", group, 0, 0, 10, 10, 100, 20);
        const int32_t deep = pdfCreateTextField(pdf, "deep", inner, 0, 0, 10, 40, 100, 20);
        const int32_t root = pdfCreateTextField(pdf, "name", 0, 0, 0, 10, 70, 100, 20);
        for (int32_t h : {group, inner, name, deep, root}) ASSERT_GT(h, 0);
        EXPECT_NE(name, root) << "a name under a group field is not the root's name";
        const uint16_t* text = nullptr;
        // The length counts UTF-16 units: 5 + 1 + 5 + 1 + 4 = 16 for "group.inner.deep". The text
        // is compared before any further call on the document.
        const int32_t length = pdfGetFullyQualifiedFieldName(pdf, static_cast<uint32_t>(deep), &text);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length)),
                  u"group.inner.deep");
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<WidgetLine> widgets = formtest::Widgets(formtest::AcroFormLines(path));
    ASSERT_EQ(Named(widgets, "group.name").size(), 1u);
    ASSERT_EQ(Named(widgets, "group.inner.deep").size(), 1u);
    // Exactly one match shows that the kid is reported as "group.name" and is not also listed
    // under its short name.
    ASSERT_EQ(Named(widgets, "name").size(), 1u);
    const WidgetLine kid = Named(widgets, "group.name")[0];
    const std::string kidDict = formtest::ObjectText(path, kid.widget);
    const size_t parentAt = kidDict.find("\"/Parent\": \"");
    ASSERT_NE(parentAt, std::string::npos) << kidDict;
    // The searched piece, "/Parent": " with its quotes, is 12 characters long, so the reference
    // starts at parentAt + 12 and runs to the next quote.
    const std::string parent = kidDict.substr(parentAt + 12, kidDict.find('"', parentAt + 12) - parentAt - 12);
    const std::string groupDict = formtest::ObjectText(path, parent);
    EXPECT_TRUE(Contains(groupDict, "\"/T\": \"u:group\"")) << groupDict;
    // The kid's reference is searched for with its quotes, so a longer reference that merely ends
    // in the same digits does not match.
    EXPECT_TRUE(Contains(groupDict, "\"" + kid.widget + "\"")) << "the group's /Kids name the kid: " << groupDict;
}

// An imported form: found after the pending import, its radio kids switched
// by the check-box setter, the file still sound.
TEST(FormOracle, ImportedRadioKidsSwitch) {
    TempDir dir;
    const std::string source = dir.Path("source.pdf");
    const std::string path = dir.Path("filled.pdf");
    // Built by pikepdf: a radio field with kids whose on states are A and B
    // (A selected) and a text field.
    testsupport::RunPython(R"PY(
import sys, pikepdf
from pikepdf import Name, Dictionary, Array, String
pdf = pikepdf.new()
pdf.add_blank_page(page_size=(300, 300))
page = pdf.pages[0]
def ap(on):
    off = pdf.make_stream(b"")
    onS = pdf.make_stream(b"0 g 2 2 8 8 re f")
    return Dictionary(N=Dictionary({"/" + on: onS, "/Off": off}))
radio = pdf.make_indirect(Dictionary(FT=Name.Btn, Ff=49152, T=String("choice"), V=Name.A, Kids=Array()))
kids = []
for i, on in enumerate(["A", "B"]):
    kid = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, Parent=radio,
                                       Rect=[10 + 30 * i, 10, 22 + 30 * i, 22], AS=Name("/" + on if i == 0 else "/Off"),
                                       AP=ap(on), P=page.obj))
    kids.append(kid)
radio.Kids = Array(kids)
text = pdf.make_indirect(Dictionary(Type=Name.Annot, Subtype=Name.Widget, FT=Name.Tx, T=String("city"),
                                    Rect=[10, 50, 110, 70], P=page.obj))
page.obj.Annots = Array(kids + [text])
pdf.Root.AcroForm = Dictionary(Fields=Array([radio, text]))
pdf.save(sys.argv[1])
)PY",
                           {source});
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        // With this flag the imported annotations are queued, so the name lookups below also have
        // to work while that import is still pending.
        pdfSetImportFlags2(pdf, ZORVA_IMPORT2_QUEUE_ANNOTS);
        ASSERT_EQ(pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr), 0) << pdfGetErrorMessage(pdf);
        ASSERT_GT(pdfImportPage(pdf, 1), 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        const uint32_t radio = pdfFindFieldA(pdf, "choice");
        const uint32_t city = pdfFindFieldA(pdf, "city");
        ASSERT_NE(radio, 0u);
        ASSERT_NE(city, 0u);
        EXPECT_EQ(pdfGetFieldType(pdf, radio), ZORVA_FIELD_RADIO);
        // Kids are numbered from 0x40000000 in their order.
        EXPECT_EQ(pdfSetCheckBoxState(pdf, 0x40000001u, 1), -1) << pdfGetErrorMessage(pdf);
        EXPECT_EQ(pdfSetTextFieldValueExA(pdf, city, "Bergen"), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<WidgetLine> widgets = formtest::Widgets(formtest::AcroFormLines(path));
    // Handle 0x40000001 is the second kid, whose on state is B. Switching it on must move the
    // field's value from /A to /B and turn the first kid off, although the call named only the
    // second.
    const std::vector<WidgetLine> choice = Named(widgets, "choice");
    ASSERT_EQ(choice.size(), 2u);
    std::vector<std::string> states;
    for (const WidgetLine& w : choice) {
        EXPECT_EQ(w.value, "/B");
        states.push_back(w.state);
    }
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<std::string>{"/B", "/Off"}));
    ASSERT_EQ(Named(widgets, "city").size(), 1u);
    EXPECT_EQ(Named(widgets, "city")[0].value, "u:Bergen");
}

}  // namespace

namespace {

// A field whose page was deleted is written nowhere: not as an object, not
// in /Fields, not under its group field.
TEST(FormOracle, FieldsOfADeletedPageAreLeftOut) {
    TempDir dir;
    const std::string path = dir.Path("deleted.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        const int32_t group = pdfCreateGroupField(pdf, "group", 0);
        ASSERT_GT(pdfCreateTextField(pdf, "kept", 0, 0, 0, 10, 10, 100, 20), 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_GT(pdfCreateTextField(pdf, "gone", 0, 0, 0, 10, 10, 100, 20), 0);
        // Its parent group was made while page 1 was open, so the kid is on page 2 but the group
        // is not tied to that page.
        ASSERT_GT(pdfCreateCheckBox(pdf, "box", "", 1, group, 10, 40, 12, 12), 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        // Pages count from 1, and the return value is the number of pages left, not a success
        // code.
        ASSERT_EQ(pdfDeletePage(pdf, 2), 1) << "one page left";
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<WidgetLine> widgets = formtest::Widgets(formtest::AcroFormLines(path));
    // The kept field is checked along with the missing ones; without it, an empty form would
    // satisfy the checks that follow.
    EXPECT_EQ(Named(widgets, "kept").size(), 1u);
    EXPECT_TRUE(Named(widgets, "gone").empty());
    EXPECT_TRUE(Named(widgets, "group.box").empty());
    const std::string fields = testsupport::MutoolShowCompact(path, "trailer/Root/AcroForm/Fields");
    // Each reference ends in R, as in "4 0 R", so counting that letter counts the entries. The
    // group stays although its only kid went with the page.
    EXPECT_EQ(std::count(fields.begin(), fields.end(), 'R'), 2) << "kept and the group field: " << fields;
}

// The flag is read by its path from the trailer, so it has to be stored in the /AcroForm
// dictionary itself and as the boolean true.
TEST(FormOracle, NeedAppearancesIsWritten) {
    TempDir dir;
    const std::string path = dir.Path("need.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        ASSERT_EQ(pdfAppend(doc.h), -1);
        ASSERT_GT(pdfCreateTextField(doc.h, "t", 0, 0, 0, 10, 10, 100, 20), 0);
        ASSERT_EQ(pdfSetNeedAppearance(doc.h, 1), -1);
        ASSERT_EQ(pdfCloseFile(doc.h), -1) << pdfGetErrorMessage(doc.h);
    }
    EXPECT_EQ(testsupport::SqueezeBlanks(testsupport::MutoolShowCompact(path, "trailer/Root/AcroForm/NeedAppearances")),
              "true");
}

}  // namespace
