// Finding fields by name while fields come and go: every order of
// creating, renaming, deleting, importing, moving and sorting leaves each
// name finding the record the first-match rule names; a lookup reads the
// records that hold the name, not every record; and an FDF that switches
// thousands of imported check boxes sets each one, as qpdf reads the file.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "forms/form_fields.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::DocOf;
using testsupport::PdfHandle;
using testsupport::Start;

// Full name of a field as the host reads it, in UTF-16.
std::u16string FullName(void* pdf, uint32_t field) {
    const uint16_t* text = nullptr;
    const int32_t length = pdfGetFullyQualifiedFieldName(pdf, field, &text);
    return text && length > 0
               ? std::u16string(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length))
               : std::u16string();
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// The answer of the first-match rule, read off the record lists: with a
// dot, the first field (created ones first, each list in order) whose full
// name is the name and whose own name is its last part; else the first
// whose own /T is the name byte for byte.
uint32_t FirstMatch(void* pdf, const std::string& name) {
    pdfGetFieldCount(pdf);  // pending imported widgets become records first
    FormFields& fields = DocOf(pdf).Part<FormFields>();
    std::vector<std::pair<uint32_t, std::string>> named;
    for (const AcroField& f : fields.createdFields)
        if (const IPtr<IPdfDict> dict = CreatedNameDict(fields, f))
            named.emplace_back(f.handle, PdfGetStr(dict->Get("T")));
    for (const AcroField& f : fields.importedFields)
        if (!f.widgetKid && f.fieldDict)
            named.emplace_back(f.handle, PdfGetStr(fields.ImpDerefLocal(f.fieldDict->Get("T"))));
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        for (const auto& [handle, own] : named)
            if (own == name.substr(dot + 1) && FullName(pdf, handle) == Wide(name)) return handle;
    for (const auto& [handle, own] : named)
        if (own == name) return handle;
    return 0;
}

// A form of three imported root fields, "a", "x" and "p" (whose kid field
// "k" has a widget of its own), on one page.
std::string ImportedForm() {
    const std::string widget = "/Type /Annot /Subtype /Widget /FT /Tx /P 3 0 R ";
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [4 0 R 5 0 R 7 0 R] >>",
        "<< " + widget + "/T (a) /Rect [10 10 100 30] >>",
        "<< " + widget + "/T (x) /Rect [10 40 100 60] >>",
        "<< /FT /Tx /T (p) /Kids [7 0 R] >>",
        "<< " + widget + "/T (k) /Parent 6 0 R /Rect [10 70 100 90] >>",
    });
}

enum class Step { kCreate, kRename, kRenameGroup, kDelete, kImport, kMove, kSort };

// What the steps work with: the form to import and the group field made at start.
struct Scene {
    std::string form;
    uint32_t group = 0;
};

void Apply(void* pdf, Step step, const Scene& scene) {
    const std::string& form = scene.form;
    switch (step) {
        case Step::kCreate:  // a new name, and a second widget of "a"
            pdfCreateTextField(pdf, "c", 0, 0, 0, 10, 100, 80, 20);
            pdfCreateTextField(pdf, "a", 0, 0, 0, 10, 130, 80, 20);
            break;
        case Step::kRename:
            pdfSetFieldName(pdf, pdfFindFieldA(pdf, "b"), "renamed");
            break;
        case Step::kRenameGroup:  // changes the full name of the group's kid
            EXPECT_EQ(pdfSetFieldName(pdf, scene.group, "g2"), -1);
            break;
        case Step::kDelete:
            pdfDeleteField(pdf, pdfFindFieldA(pdf, "a"));
            break;
        case Step::kImport:
            ASSERT_EQ(pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())), 0);
            ASSERT_GT(pdfImportPDFFile(pdf), 0);
            pdfEndPage(pdf);
            pdfEditPage(pdf, 1);
            break;
        case Step::kMove:
            pdfSetFormFieldPage(pdf, pdfFindFieldA(pdf, "b"), 2);
            break;
        case Step::kSort:
            pdfSortFieldsByName(pdf);
            break;
    }
}

const char* const kNames[] = {"a",   "a_1",   "b",  "c",    "x", "k",       "p", "p.k",     "p_1.k",
                              "grp", "grp.t", "g2", "g2.t", "t", "renamed", "",  "nothing", "a.b"};

TEST(FieldLookupIndex, EveryOrderOfChangesLeavesEachNameFindingTheFirstMatch) {
    Scene scene{ImportedForm()};
    std::array<Step, 6> steps{Step::kCreate, Step::kRename, Step::kDelete,
                              Step::kImport, Step::kMove,   Step::kSort};
    do {
        PdfHandle doc(Start::kPage);
        void* pdf = doc.h;
        pdfCreateTextField(pdf, "a", 0, 0, 0, 10, 10, 80, 20);
        pdfCreateTextField(pdf, "b", 0, 0, 0, 10, 40, 80, 20);
        const int32_t group = pdfCreateGroupField(pdf, "grp", 0);
        ASSERT_GT(group, 0);
        scene.group = static_cast<uint32_t>(group);
        ASSERT_GT(pdfCreateTextField(pdf, "t", group, 0, 0, 10, 70, 80, 20), 0);
        pdfEndPage(pdf);
        pdfAppend(pdf);
        pdfEndPage(pdf);
        pdfEditPage(pdf, 1);
        std::string trail;
        for (Step step : steps) {
            Apply(pdf, step, scene);
            // The group rename rides along after the first step, so the
            // full names change at every point of the order as well.
            if (trail.empty()) Apply(pdf, Step::kRenameGroup, scene);
            trail += std::to_string(static_cast<int>(step));
            for (const char* name : kNames)
                ASSERT_EQ(pdfFindFieldA(pdf, name), FirstMatch(pdf, name))
                    << "after steps " << trail << ", name \"" << name << "\"";
        }
    } while (std::next_permutation(steps.begin(), steps.end()));
}

// A form of n imported text fields: "f0" ... as roots, and every fourth
// under its own parent "g<i>" as "k".
std::string ManyFields(int n) {
    std::vector<std::string> bodies{"", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
    std::string fields, annots;
    for (int i = 0; i < n; ++i) {
        const std::string self = std::to_string(bodies.size() + 1) + " 0 R";
        const std::string rect = " /Rect [0 0 10 10] /Type /Annot /Subtype /Widget /FT /Tx /P 3 0 R";
        if (i % 4 == 0) {
            const std::string parent = std::to_string(bodies.size() + 2) + " 0 R";
            bodies.push_back("<< /T (k) /Parent " + parent + rect + " >>");
            bodies.push_back("<< /FT /Tx /T (g" + std::to_string(i) + ") /Kids [" + self + "] >>");
            fields += parent + " ";
        } else {
            bodies.push_back("<< /T (f" + std::to_string(i) + ")" + rect + " >>");
            fields += self + " ";
        }
        annots += self + " ";
    }
    bodies[0] = "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] >> >>";
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [" + annots + "] >>";
    return testsupport::BuildPdf(bodies);
}

TEST(FieldLookupIndex, LookupsReadTheRecordsHoldingTheNameNotEveryRecord) {
    constexpr int kCount = 4000;
    const std::string form = ManyFields(kCount);
    PdfHandle doc(Start::kDocument);
    void* pdf = doc.h;
    ASSERT_EQ(pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())), 0);
    ASSERT_GT(pdfImportPDFFile(pdf), 0);
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i)
        names.push_back(i % 4 == 0 ? "g" + std::to_string(i) + ".k" : "f" + std::to_string(i));
    names.push_back("nothing");
    names.push_back("k");  // the first of a thousand kids of that name

    FieldNameIndex& index = DocOf(pdf).Part<FormFields>().nameIndex;
    const uint64_t before = index.recordsRead;
    std::vector<uint32_t> found;
    for (const std::string& name : names) found.push_back(pdfFindFieldA(pdf, name.c_str()));
    const uint64_t work = index.recordsRead - before;
    for (size_t i = 0; i < kCount; ++i) EXPECT_EQ(FullName(pdf, found[i]), Wide(names[i])) << names[i];
    EXPECT_EQ(found[kCount], 0u);
    EXPECT_EQ(found[kCount + 1], found[0]);
    // Indexing reads each record once, each lookup a few; a scan of every
    // record per lookup would read 4,000 times as many.
    EXPECT_LE(work, 4u * names.size() + kCount);
}

// "fullname type" of every widget, as qpdf reads the form.
constexpr const char* kWidgetNames = R"PY(
import json, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", sys.argv[1]], capture_output=True, check=True).stdout
for f in json.loads(out)["acroform"]["fields"]:
    print(f["fullname"], f["fieldtype"])
)PY";

// Saves to out and compares the lines script prints for the saved file,
// in any order, with expected.
void ExpectSavedLines(void* pdf, const std::string& out, const char* script, std::vector<std::string> expected) {
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    std::vector<std::string> seen = testsupport::SplitLines(testsupport::RunPython(script, {out}));
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

// Ends the page, saves to out and compares the widgets qpdf reads there,
// in any order, with expected.
void ExpectSavedWidgets(void* pdf, const std::string& out, std::vector<std::string> expected) {
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ExpectSavedLines(pdf, out, kWidgetNames, std::move(expected));
}

// Rounds of new fields that meet every rule of placing by name: siblings
// of one name and kind become widgets of one field, a name taken by
// another kind is refused, group fields (nested, each with a kid "k" and
// a kid of a name also used at the root) open their own name spaces, and
// a dotted name is stored whole. Each round's expected widgets follow from
// those rules alone; qpdf judges the saved tree. The work of one creation
// stays the same whatever the number of fields already made, even with
// hundreds of kids "k" under other groups.
TEST(FieldLookupIndex, CreatingThousandsOfFieldsPlacesEachByTheNameRules) {
    constexpr int kRounds = 300;
    testsupport::TempDir dir;
    const std::string out = dir.Path("created.pdf");
    PdfHandle doc(Start::kPage, out);
    void* pdf = doc.h;
    FieldNameIndex& index = DocOf(pdf).Part<FormFields>().nameIndex;
    std::vector<std::string> expected;
    // The most records one creation read.
    uint64_t worst = 0;
    const auto costly = [&](auto&& create) {
        const uint64_t before = index.recordsRead;
        const int32_t handle = create();
        worst = std::max(worst, index.recordsRead - before);
        return handle;
    };
    for (int i = 0; i < kRounds; ++i) {
        const std::string n = std::to_string(i);
        const std::string t = "t" + n, b = "b" + n, r = "r" + n, g = "g" + n, d = "d." + n;
        const double y = 10 + (i % 50) * 14;
        const auto text = [&](const std::string& name, int32_t parent) {
            return costly([&] { return pdfCreateTextField(pdf, name.c_str(), parent, 0, 0, 10, y, 40, 12); });
        };
        const auto check = [&](const std::string& name, int32_t parent) {
            return costly(
                [&] { return pdfCreateCheckBox(pdf, name.c_str(), "Yes", 0, parent, 60, y, 12, 12); });
        };
        const auto radio = [&](const std::string& name, int32_t checked) {
            return costly([&] {
                return pdfCreateRadioButton(pdf, name.c_str(), n.c_str(), checked, 0, 80, y, 12, 12);
            });
        };
        ASSERT_GT(text(t, 0), 0);
        expected.push_back(t + " /Tx");
        if (i % 3 == 0) {  // a second widget of the same field
            ASSERT_GT(text(t, 0), 0);
            expected.push_back(t + " /Tx");
        }
        ASSERT_GT(check(b, 0), 0);
        expected.push_back(b + " /Btn");
        // Taken by another kind: a check box named like a text field, a
        // radio button named like a check box.
        EXPECT_EQ(check(t, 0), 0) << t;
        EXPECT_EQ(radio(b, 0), 0) << b;
        if (i % 2 == 0) {
            ASSERT_GT(radio(r, 1), 0);
            ASSERT_GT(radio(r, 0), 0);
            expected.push_back(r + " /Btn");
            expected.push_back(r + " /Btn");
        }
        ASSERT_GT(text(d, 0), 0);
        expected.push_back(d + " /Tx");
        if (i % 4 == 0) {
            const int32_t group = costly([&] { return pdfCreateGroupField(pdf, g.c_str(), 0); });
            ASSERT_GT(group, 0);
            const int32_t inner = costly([&] { return pdfCreateGroupField(pdf, "h", group); });
            ASSERT_GT(inner, 0);
            ASSERT_GT(text("k", group), 0);
            ASSERT_GT(text("k", group), 0);  // joins the group's own "k"
            ASSERT_GT(text(t, group), 0);    // the root's t<i> is elsewhere
            EXPECT_EQ(check("k", group), 0);
            ASSERT_GT(text("k", inner), 0);
            for (const char* kid : {".k /Tx", ".k /Tx", ".h.k /Tx"}) expected.push_back(g + kid);
            expected.push_back(g + "." + t + " /Tx");
        }
    }
    ExpectSavedWidgets(pdf, out, std::move(expected));
    // Placing reads the few records of the new name in its name space and
    // indexes the record made before; a scan would read all of them.
    EXPECT_LE(worst, 8u);
}

// Imported root fields take their names whatever the new field's kind; an
// imported kid's own name, or a name inside a group field, stays free.
TEST(FieldLookupIndex, NewFieldsMeetImportedRootFieldsByName) {
    const std::string form = ImportedForm();
    testsupport::TempDir dir;
    const std::string out = dir.Path("mixed.pdf");
    PdfHandle doc(Start::kDocument, out);
    void* pdf = doc.h;
    ASSERT_EQ(pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())), 0);
    ASSERT_GT(pdfImportPDFFile(pdf), 0);
    ASSERT_EQ(pdfGetFieldCount(pdf), 4);  // the imported widgets are records now
    ASSERT_EQ(pdfEditPage(pdf, 1), -1);
    const int32_t group = pdfCreateGroupField(pdf, "g", 0);
    ASSERT_GT(group, 0);
    struct Case {
        const char* name;
        bool checkBox;
        int32_t parent;
        bool made;
    } const cases[] = {
        {"a", false, 0, false}, {"p", false, 0, false},    {"x", true, 0, false},
        {"k", false, 0, true},  {"a", false, group, true},
    };
    std::vector<std::string> expected{"a /Tx", "x /Tx", "p.k /Tx"};
    for (const Case& c : cases) {
        const int32_t made = c.checkBox ? pdfCreateCheckBox(pdf, c.name, "Yes", 0, c.parent, 10, 100, 12, 12)
                                        : pdfCreateTextField(pdf, c.name, c.parent, 0, 0, 10, 100, 40, 12);
        EXPECT_EQ(made > 0, c.made) << c.name;
        if (made > 0) expected.push_back(std::string(c.parent ? "g." : "") + c.name + " /Tx");
    }
    ExpectSavedWidgets(pdf, out, std::move(expected));
}

// A form of n check boxes c0, c1, ... made and saved by the library.
std::string CheckBoxForm(int n) {
    PdfHandle doc(Start::kPage);
    char name[16];
    for (int i = 0; i < n; ++i) {
        if (i > 0 && i % 50 == 0) {
            pdfEndPage(doc.h);
            pdfAppend(doc.h);
        }
        std::snprintf(name, sizeof name, "c%d", i);
        EXPECT_GT(pdfCreateCheckBox(doc.h, name, "Yes", 0, 0, 20, 20 + 14 * (i % 50), 12, 12), 0);
    }
    EXPECT_EQ(pdfEndPage(doc.h), -1);
    EXPECT_EQ(pdfCloseFile(doc.h), -1);
    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(doc.h, &size);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), size) : std::string();
}

// "name value appearance-state" of every field, as qpdf reads the form.
constexpr const char* kFieldStates = R"PY(
import json, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", sys.argv[1]], capture_output=True, check=True).stdout
for f in json.loads(out)["acroform"]["fields"]:
    print(f["fullname"], f["value"], f["annotation"]["appearancestate"])
)PY";

TEST(FieldLookupIndex, FdfSwitchesEveryOneOfThousandsOfImportedCheckBoxes) {
    constexpr int kCount = 2000;
    const std::string form = CheckBoxForm(kCount);
    ASSERT_FALSE(form.empty());
    std::string fdf = "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n";
    for (int i = 0; i < kCount; ++i)
        fdf += "<< /T (c" + std::to_string(i) + ") /V " + (i % 3 == 0 ? "/Off" : "/Yes") + " >>\n";
    fdf += "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";

    testsupport::TempDir dir;
    const std::string out = dir.Path("filled.pdf");
    PdfHandle doc(Start::kDocument, out);
    ASSERT_EQ(pdfOpenImportBuffer(doc.h, form.data(), static_cast<uint32_t>(form.size())), 0);
    ASSERT_GT(pdfImportPDFFile(doc.h), 0);
    ASSERT_EQ(pdfLoadFDFDataEx(doc.h, fdf.data(), static_cast<uint32_t>(fdf.size())), -1);
    ASSERT_EQ(pdfCloseFile(doc.h), -1);

    std::vector<std::string> expected,
        seen = testsupport::SplitLines(testsupport::RunPython(kFieldStates, {out}));
    for (int i = 0; i < kCount; ++i) {
        const std::string state = i % 3 == 0 ? "/Off" : "/Yes";
        expected.push_back("c" + std::to_string(i) + " " + state + " " + state);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, expected);
}

// "name value" of every field, as qpdf reads the form.
constexpr const char* kFieldValues = R"PY(
import json, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", sys.argv[1]], capture_output=True, check=True).stdout
for f in json.loads(out)["acroform"]["fields"]:
    print(f["fullname"], f["value"])
)PY";

// An FDF of the given field nodes.
std::string Fdf(const std::string& nodes) {
    return "%FDF-1.2\n1 0 obj\n<< /FDF << /Fields [\n" + nodes +
           "] >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
}

// An FDF import reads each form record a fixed number of times, whatever
// the form's size: once to index its name (and its parent's, for a kid)
// and once to apply its value. Both shapes of values: imported check boxes
// switched by state, and text values of root fields and of kids named
// through their parent's /Kids.
TEST(FieldLookupIndex, FdfImportReadsEachRecordAFixedNumberOfTimes) {
    constexpr int kCount = 2000;
    struct Case {
        const char* what;
        std::string form, fdf;
        std::vector<std::string> expected;
    } cases[2];
    cases[0].what = "check boxes";
    cases[0].form = CheckBoxForm(kCount);
    cases[1].what = "text values";
    cases[1].form = ManyFields(kCount);
    std::string boxes, texts;
    for (int i = 0; i < kCount; ++i) {
        const std::string n = std::to_string(i);
        boxes += "<< /T (c" + n + ") /V /Yes >>\n";
        cases[0].expected.push_back("c" + n + " /Yes");
        if (i % 4 == 0) {
            texts += "<< /T (g" + n + ") /Kids [<< /T (k) /V (v" + n + ") >>] >>\n";
            cases[1].expected.push_back("g" + n + ".k u:v" + n);
        } else {
            texts += "<< /T (f" + n + ") /V (v" + n + ") >>\n";
            cases[1].expected.push_back("f" + n + " u:v" + n);
        }
    }
    cases[0].fdf = Fdf(boxes);
    cases[1].fdf = Fdf(texts);

    testsupport::TempDir dir;
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.form.empty());
        const std::string out = dir.Path(std::string(c.what) + ".pdf");
        PdfHandle doc(Start::kDocument, out);
        ASSERT_EQ(pdfOpenImportBuffer(doc.h, c.form.data(), static_cast<uint32_t>(c.form.size())), 0);
        ASSERT_GT(pdfImportPDFFile(doc.h), 0);
        ASSERT_GE(pdfGetFieldCount(doc.h), kCount);  // the widgets are records now
        FieldNameIndex& index = DocOf(doc.h).Part<FormFields>().nameIndex;
        const uint64_t before = index.recordsRead;
        ASSERT_EQ(pdfLoadFDFDataEx(doc.h, c.fdf.data(), static_cast<uint32_t>(c.fdf.size())), -1);
        // A search of the records per value would read millions.
        EXPECT_LE(index.recordsRead - before, 3u * kCount);
        ExpectSavedLines(doc.h, out, kFieldValues, std::move(c.expected));
    }
}

// A checked widget that joins a group switches off its siblings alone,
// and switching a widget on reads only its own group, however many other
// groups the form has; qpdf reads the value and states that follow.
TEST(FieldLookupIndex, SwitchingGroupWidgetsReadsOnlyTheirGroup) {
    constexpr int kGroups = 400;
    const char* const kValues[] = {"a", "b", "c"};
    testsupport::TempDir dir;
    const std::string out = dir.Path("groups.pdf");
    PdfHandle doc(Start::kPage, out);
    void* pdf = doc.h;
    FieldNameIndex& index = DocOf(pdf).Part<FormFields>().nameIndex;
    uint64_t worst = 0;
    std::vector<uint32_t> first;
    for (int g = 0; g < kGroups; ++g) {
        if (g > 0 && g % 20 == 0) {
            ASSERT_EQ(pdfEndPage(pdf), -1);
            ASSERT_EQ(pdfAppend(pdf), -1);
        }
        const std::string name = "r" + std::to_string(g);
        for (int w = 0; w < 3; ++w) {
            const uint64_t before = index.recordsRead;
            const int32_t h = pdfCreateRadioButton(pdf, name.c_str(), kValues[w], 1, 0, 20 + 20 * w,
                                                   20 + 30 * (g % 20), 12, 12);
            ASSERT_GT(h, 0);
            worst = std::max(worst, index.recordsRead - before);
            if (w == 0) first.push_back(static_cast<uint32_t>(h));
        }
    }
    // Placing by name reads a few records, switching the siblings off two.
    EXPECT_LE(worst, 10u);
    // Every other group goes back to its first widget.
    for (int g = 0; g < kGroups; g += 2) {
        const uint64_t before = index.recordsRead;
        ASSERT_EQ(pdfSetCheckBoxState(pdf, first[static_cast<size_t>(g)], 1), -1);
        EXPECT_LE(index.recordsRead - before, 3u);
    }
    std::vector<std::string> expected;
    for (int g = 0; g < kGroups; ++g) {
        const std::string on = g % 2 == 0 ? "a" : "c";
        for (const char* v : kValues)
            expected.push_back("r" + std::to_string(g) + " /" + on + " /" + (on == v ? on : "Off"));
    }
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ExpectSavedLines(pdf, out, kFieldStates, std::move(expected));
}

// Deleting by name, while the lookup index is current, reads the records
// of that name; once a deletion left it behind, the next one still finds
// the field by walking the records.
TEST(FieldLookupIndex, DeletingByNameReadsTheRecordsOfTheName) {
    constexpr int kCount = 3000;
    testsupport::TempDir dir;
    const std::string out = dir.Path("deleted.pdf");
    PdfHandle doc(Start::kPage, out);
    void* pdf = doc.h;
    for (int i = 0; i < kCount; ++i) {
        const std::string name = "t" + std::to_string(i);
        ASSERT_GT(pdfCreateTextField(pdf, name.c_str(), 0, 0, 0, 10, 10 + (i % 50) * 14, 40, 12), 0);
    }
    ASSERT_GT(pdfFindFieldA(pdf, "t0"), 0u);  // the index covers every record now
    FieldNameIndex& index = DocOf(pdf).Part<FormFields>().nameIndex;
    const uint64_t before = index.recordsRead;
    EXPECT_EQ(pdfDeleteFieldEx(pdf, "t2999"), 1);
    EXPECT_LE(index.recordsRead - before, 2u);
    EXPECT_EQ(pdfDeleteFieldEx(pdf, "t5"), 1);  // found by the walk
    EXPECT_EQ(pdfDeleteFieldEx(pdf, "t5"), 0);
    ASSERT_GT(pdfFindFieldA(pdf, "t8"), 0u);
    const uint64_t again = index.recordsRead;
    EXPECT_EQ(pdfDeleteFieldEx(pdf, "nothing"), 0);
    EXPECT_EQ(index.recordsRead, again);
    std::vector<std::string> expected;
    for (int i = 0; i < kCount - 1; ++i)
        if (i != 5) expected.push_back("t" + std::to_string(i) + " /Tx");
    ExpectSavedWidgets(pdf, out, std::move(expected));
}

}  // namespace
