// Deleting single fields: imported fields leave the saved form with their
// widgets (qpdf judges the file and lists what is left), a created group
// goes with its last widget, and every refusal says why.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "forms/form_fields.h"
#include "forms/form_reader.h"
#include "support/doc_access.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using formtest::WidgetLine;
using testsupport::LastMessage;
using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// Two radio groups of two widgets each and a text field on one page.
std::string RadioForm() {
    const std::string widget = "/Type /Annot /Subtype /Widget /F 4 /P 3 0 R /MK << /BC [0 0 0] >> ";
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 7 0 R 10 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 8 0 R 9 0 R 10 0 R] >>",
        "<< /FT /Btn /Ff 49152 /T (size) /V /L /Kids [5 0 R 6 0 R] >>",
        "<< " + widget + "/Parent 4 0 R /Rect [10 250 24 264] /AS /Off >>",
        "<< " + widget + "/Parent 4 0 R /Rect [40 250 54 264] /AS /L >>",
        "<< /FT /Btn /Ff 49152 /T (pick) /V /Off /Kids [8 0 R 9 0 R] >>",
        "<< " + widget + "/Parent 7 0 R /Rect [10 200 24 214] /AS /Off >>",
        "<< " + widget + "/Parent 7 0 R /Rect [40 200 54 214] /AS /Off >>",
        "<< " + widget + "/FT /Tx /T (name) /V (Smith) /Rect [10 150 110 170] >>",
    });
}

// One line per entry of the saved /AcroForm /Fields (its /T, sorted), then
// "widgets N": every widget annotation among the file's objects, reachable
// or not as qpdf reads them.
constexpr const char* kFieldsAndWidgets = R"PY(
import json, re, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]], capture_output=True, check=True).stdout
objs = json.loads(re.sub(rb"(?<=[0-9])\.(?=[\s,\]}])", b".0", out))["qpdf"][1]
def get(ref):
    v = objs["obj:" + ref]
    return v.get("value", v)
root = get(objs["trailer"]["value"]["/Root"])
form = root.get("/AcroForm")
if isinstance(form, str):
    form = get(form)
for name in sorted(get(ref).get("/T", "?") for ref in (form or {}).get("/Fields", [])):
    print("field " + name)
widgets = [k for k, v in objs.items() if k.startswith("obj:") and isinstance(v.get("value"), dict)
           and v["value"].get("/Subtype") == "/Widget"]
print("widgets %d" % len(widgets))
)PY";

std::vector<std::string> FieldsAndWidgets(const std::string& path) {
    return testsupport::SplitLines(testsupport::RunPython(kFieldsAndWidgets, {path}));
}

std::vector<WidgetLine> Named(const std::vector<WidgetLine>& widgets, const std::string& name) {
    std::vector<WidgetLine> out;
    for (const WidgetLine& w : widgets)
        if (w.fullName == name) out.push_back(w);
    return out;
}

// Imports RadioForm's page into a new document that writes to path.
void ImportRadioForm(void* pdf) {
    const std::string bytes = RadioForm();
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    ASSERT_EQ(pdfOpenImportBuffer(pdf, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
    ASSERT_GT(pdfImportPage(pdf, 1), 0);
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

TEST(FieldDelete, ImportedRadioParentTakesItsWidgetsAndOneKidLeavesItsParent) {
    TempDir dir;
    const std::string path = dir.Path("deleted.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ImportRadioForm(pdf);
        const uint32_t size = pdfFindFieldA(pdf, "size");
        const uint32_t pick = pdfFindFieldA(pdf, "pick");
        ASSERT_NE(size, 0u);
        ASSERT_NE(pick, 0u);
        const std::vector<int32_t> sizeKids =
            testsupport::DocOf(pdf).Part<zorva::FormFields>().FindImportedField(size)->kidHandles;
        const std::vector<int32_t> pickKids =
            testsupport::DocOf(pdf).Part<zorva::FormFields>().FindImportedField(pick)->kidHandles;
        ASSERT_EQ(sizeKids.size(), 2u);
        ASSERT_EQ(pickKids.size(), 2u);

        EXPECT_EQ(pdfDeleteField(pdf, size), 1) << LastMessage(pdf);
        EXPECT_EQ(pdfDeleteField(pdf, static_cast<uint32_t>(pickKids[0])), 1) << LastMessage(pdf);
        // The parent and its kids are gone from every lookup; the other
        // group keeps its parent and one kid.
        EXPECT_EQ(pdfFindFieldA(pdf, "size"), 0u);
        for (int32_t kid : sizeKids) EXPECT_EQ(pdfGetFieldType(pdf, static_cast<uint32_t>(kid)), -1);
        EXPECT_EQ(pdfFindFieldA(pdf, "pick"), pick);
        EXPECT_EQ(pdfGetFieldType(pdf, static_cast<uint32_t>(pickKids[1])), 2);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << LastMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    const std::vector<std::string> lines = formtest::AcroFormLines(path);
    const std::vector<WidgetLine> widgets = formtest::Widgets(lines);
    EXPECT_TRUE(Named(widgets, "size").empty()) << testing::PrintToString(lines);
    ASSERT_EQ(Named(widgets, "pick").size(), 1u) << testing::PrintToString(lines);
    EXPECT_EQ(Named(widgets, "name").size(), 1u);
    const WidgetLine kept = Named(widgets, "pick")[0];
    const std::string parent = formtest::ObjectText(path, kept.parent);
    EXPECT_NE(parent.find("\"/Kids\": [\"" + kept.widget + "\"]"), std::string::npos)
        << "the parent's /Kids names only the kid left: " << parent;
    // The page lists the two widgets left; nothing else of the deleted
    // fields is written.
    const auto annots = std::find_if(lines.begin(), lines.end(),
                                     [](const std::string& l) { return l.rfind("annots 1:", 0) == 0; });
    ASSERT_NE(annots, lines.end());
    EXPECT_EQ(testsupport::WordsOf(*annots).size(), 2u + 2 * 3) << *annots;  // "annots 1:" and two "n 0 R"
    const std::vector<std::string> fields = FieldsAndWidgets(path);
    EXPECT_EQ(fields, (std::vector<std::string>{"field u:name", "field u:pick", "widgets 2"}))
        << testing::PrintToString(fields);
}

// Two widgets of one name are one field: the group goes with the last of
// them, whichever order they are deleted in.
TEST(FieldDelete, CreatedGroupGoesWithItsLastWidget) {
    for (const bool firstWidgetFirst : {true, false}) {
        SCOPED_TRACE(firstWidgetFirst ? "first widget deleted first" : "second widget deleted first");
        TempDir dir;
        const std::string path = dir.Path("group.pdf");
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        const int32_t first = pdfCreateTextField(pdf, "total", 0, 0, 0, 20, 20, 100, 20);
        const int32_t second = pdfCreateTextField(pdf, "total", 0, 0, 0, 20, 60, 100, 20);
        const int32_t keep = pdfCreateTextField(pdf, "keep", 0, 0, 0, 20, 100, 100, 20);
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        ASSERT_GT(keep, 0);
        ASSERT_EQ(pdfGetFieldCount(pdf), 4);  // two widgets, their group, keep

        const auto a = static_cast<uint32_t>(firstWidgetFirst ? first : second);
        const auto b = static_cast<uint32_t>(firstWidgetFirst ? second : first);
        ASSERT_EQ(pdfDeleteField(pdf, a), 1) << LastMessage(pdf);
        // One widget left: the field still answers to its first widget's handle.
        EXPECT_EQ(pdfGetFieldType(pdf, static_cast<uint32_t>(first)), 5);
        ASSERT_EQ(pdfDeleteField(pdf, b), 1) << LastMessage(pdf);

        EXPECT_EQ(pdfGetFieldType(pdf, static_cast<uint32_t>(first)), -1);
        EXPECT_EQ(pdfFindFieldA(pdf, "total"), 0u);
        EXPECT_EQ(pdfGetFieldCount(pdf), 1);
        EXPECT_EQ(pdfGetFieldIndex(pdf, static_cast<uint32_t>(first)), -1);
        EXPECT_EQ(pdfDeleteField(pdf, static_cast<uint32_t>(first)), 0);
        EXPECT_EQ(LastMessage(pdf), "DeleteField: Invalid handle!");
        // A new field of the old name is a field of its own, not the old group.
        const int32_t again = pdfCreateTextField(pdf, "total", 0, 0, 0, 20, 140, 100, 20);
        ASSERT_GT(again, 0);
        EXPECT_EQ(pdfFindFieldA(pdf, "total"), static_cast<uint32_t>(again));
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << LastMessage(pdf);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const std::vector<std::string> fields = FieldsAndWidgets(path);
        EXPECT_EQ(fields, (std::vector<std::string>{"field u:keep", "field u:total", "widgets 2"}))
            << testing::PrintToString(fields);
    }
}

TEST(FieldDelete, ByNameReachesOnlyCreatedFields) {
    TempDir dir;
    PdfHandle doc(Start::kDocument, dir.Path("byname.pdf"));
    void* pdf = doc.h;
    ImportRadioForm(pdf);
    ASSERT_EQ(pdfAppend(pdf), -1);
    const int32_t mine = pdfCreateTextField(pdf, "mine", 0, 0, 0, 20, 20, 100, 20);
    ASSERT_GT(mine, 0);

    EXPECT_EQ(pdfDeleteFieldEx(pdf, "name"), 0) << "an imported field is not deleted by name";
    EXPECT_EQ(LastMessage(pdf), "DeleteFieldEx: No created field has that name!");
    EXPECT_NE(pdfFindFieldA(pdf, "name"), 0u);
    EXPECT_EQ(pdfDeleteFieldEx(pdf, nullptr), 0);
    EXPECT_EQ(pdfDeleteFieldEx(pdf, "mine"), 1) << LastMessage(pdf);
    EXPECT_EQ(pdfFindFieldA(pdf, "mine"), 0u);
    EXPECT_EQ(pdfDeleteFieldEx(pdf, "mine"), 0);
}

// A created field under a group field: deleting the group field makes its
// kid a field of the form's top level, not a widget no field lists.
TEST(FieldDelete, KidOfADeletedGroupFieldStaysInTheForm) {
    TempDir dir;
    const std::string path = dir.Path("parent.pdf");
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        ASSERT_EQ(pdfAppend(pdf), -1);
        const int32_t node = pdfCreateGroupField(pdf, "address", 0);
        ASSERT_GT(node, 0);
        const int32_t street = pdfCreateTextField(pdf, "street", node, 0, 0, 20, 20, 100, 20);
        ASSERT_GT(street, 0);
        ASSERT_EQ(pdfDeleteField(pdf, static_cast<uint32_t>(node)), 1) << LastMessage(pdf);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << LastMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    EXPECT_EQ(FieldsAndWidgets(path), (std::vector<std::string>{"field u:street", "widgets 1"}));
}

TEST(FieldDelete, UnknownHandleIsRefused) {
    testsupport::DocWithPage doc;
    void* pdf = doc.h;
    EXPECT_EQ(pdfDeleteField(pdf, 0), 0);
    EXPECT_EQ(LastMessage(pdf), "DeleteField: Invalid handle!");
    EXPECT_EQ(pdfDeleteField(pdf, 12345), 0);
    EXPECT_EQ(LastMessage(pdf), "DeleteField: Invalid handle!");
    EXPECT_EQ(pdfDeleteField(nullptr, 1), 0);
    EXPECT_EQ(pdfDeleteFieldEx(nullptr, "x"), 0);
}

}  // namespace
