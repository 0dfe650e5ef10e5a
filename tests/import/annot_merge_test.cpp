// Merges of a form with links, notes and an attachment (written by
// make_form_fixture.py), judged by independent readers: qpdf checks the
// file and names the fields, a pikepdf walk describes every annotation
// without object numbers, pdftoppm shows where the widgets landed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "import/import_test_files.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;
using testsupport::TempDir;

const std::string kFixtureScript = std::string(ZORVA_SOURCE_DIR) + "/tests/import/make_form_fixture.py";

constexpr int32_t kPageMode = 0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE;
constexpr int32_t kTemplateMode = 0x0FFFFFFE;

// Prints one sorted line per annotation, "A <page>:<subtype>@<rect>" and
// key=value pairs, where a link to another annotation names that
// annotation the same way and a destination names its page number; then
// the form's root fields, /CO and /DR fonts by full name, and every field
// qpdf lists as "FIELD <owner> <full name>" with owners numbered in order
// of appearance.
const char kDescribe[] = R"py(
import json, subprocess, sys
import pikepdf

path = sys.argv[1]
pdf = pikepdf.open(path)
pages = list(pdf.pages)
page_no = {p.obj.objgen: n for n, p in enumerate(pages, 1)}

def is_num(v):
    try:
        float(v)
        return not isinstance(v, (pikepdf.Name, pikepdf.String, str))
    except (TypeError, ValueError):
        return False

def text(v):
    if v is None:
        return "-"
    if isinstance(v, pikepdf.Name):
        return str(v)[1:]
    if isinstance(v, pikepdf.Array):
        return "[" + ",".join(text(x) for x in v) + "]"
    if isinstance(v, pikepdf.Dictionary):
        return "<<" + ",".join(k[1:] + "=" + text(v[k]) for k in sorted(v.keys())) + ">>"
    if is_num(v):
        return "%g" % round(float(v), 3)
    return str(v).replace(" ", "_") or "''"

def annots_of(page):
    annots = page.obj.get("/Annots")
    return list(annots) if isinstance(annots, pikepdf.Array) else []

def name_of(a):
    rect = a.get("/Rect")
    return text(a.get("/Subtype")) + "@" + (text(rect)[1:-1] if isinstance(rect, pikepdf.Array) else text(rect))

where = {}
for n, p in enumerate(pages, 1):
    for a in annots_of(p):
        if isinstance(a, pikepdf.Dictionary) and a.is_indirect:
            where.setdefault(a.objgen, "%d:%s" % (n, name_of(a)))

def ref(v):
    if v is None:
        return "-"
    return where.get(v.objgen, "elsewhere") if v.is_indirect else "direct"

def chain(d):
    seen = set()
    while isinstance(d, pikepdf.Dictionary) and len(seen) < 64:
        if d.is_indirect:
            if d.objgen in seen:
                return
            seen.add(d.objgen)
        yield d
        d = d.get("/Parent")

def full(d):
    return ".".join(reversed([text(x["/T"]) for x in chain(d) if "/T" in x])) or "-"

def inherited(d, key):
    for x in chain(d):
        if key in x:
            return text(x[key])
    return "-"

def dest(a):
    d = a.get("/Dest")
    act = a.get("/A")
    if d is None and isinstance(act, pikepdf.Dictionary) and act.get("/S") == "/GoTo":
        d = act.get("/D")
    if d is None:
        return "-"
    if isinstance(d, pikepdf.Array) and len(d) > 0:
        head = d[0]
        page = str(page_no.get(head.objgen, "?")) if head.is_indirect else "number" + text(head)
        return page + "[" + ",".join(text(x) for x in list(d)[1:]) + "]"
    return "named:" + text(d)

lines = []
for n, p in enumerate(pages, 1):
    for a in annots_of(p):
        if not isinstance(a, pikepdf.Dictionary):
            lines.append("A %d:not-a-dictionary" % n)
            continue
        line = ["A", "%d:%s" % (n, name_of(a)), "T=" + text(a.get("/T"))]
        if a.get("/Subtype") == "/Widget":
            line += ["full=" + full(a), "FT=" + inherited(a, "/FT"), "V=" + inherited(a, "/V"),
                     "AS=" + text(a.get("/AS")), "DA=" + inherited(a, "/DA"),
                     "parent=" + (full(a["/Parent"]) if "/Parent" in a else "-")]
        else:
            line.append("parent=" + ref(a.get("/Parent")))
        line += ["dest=" + dest(a), "popup=" + ref(a.get("/Popup")), "irt=" + ref(a.get("/IRT")),
                 "RT=" + text(a.get("/RT")), "Contents=" + text(a.get("/Contents"))]
        act = a.get("/A")
        if isinstance(act, pikepdf.Dictionary) and act.get("/S") != "/GoTo":
            line.append("A=" + text(act))
        fs = a.get("/FS")
        if isinstance(fs, pikepdf.Dictionary):
            data = fs.get("/EF", {}).get("/F")
            body = data.read_bytes().decode("latin-1").strip().replace(" ", "_") if data is not None else "-"
            line.append("FS=" + text(fs.get("/F")) + ":" + body)
        lines.append(" ".join(line))
print("\n".join(sorted(lines)))

form = pdf.Root.get("/AcroForm")
if isinstance(form, pikepdf.Dictionary):
    for f in form.get("/Fields", []):
        print("ROOT", full(f))
    for f in form.get("/CO", []):
        print("CO", full(f))
    for k in sorted(form.get("/DR", {}).get("/Font", {}).keys()):
        print("DRFONT", k[1:])

got = subprocess.run(["qpdf", "--json=2", "--json-key=acroform", path], capture_output=True, text=True)
try:
    fields = json.loads(got.stdout)["acroform"]["fields"]
except (ValueError, KeyError):
    print("FIELDS-UNREADABLE", got.stderr.strip().replace("\n", " "))
    fields = []
ids = {}
for f in fields:
    owner = f["object"] if f["partialname"] or not f["parent"] else f["parent"]
    print("FIELD", ids.setdefault(owner, len(ids)), f["fullname"].replace(" ", "_"))
)py";

using Props = std::map<std::string, std::string>;

struct Description {
    std::string text;                     // the whole listing
    std::map<std::string, Props> annots;  // "page:Subtype@rect" -> key -> value
    std::multiset<std::string> annotIds;  // the same keys, repeats kept
    std::vector<std::string> roots, calcOrder, drFonts;
    std::map<std::string, std::set<int>> fieldOwners;  // full name -> owners qpdf gives it
    bool fieldsReadable = true;
};

Description Describe(const std::string& path) {
    Description d;
    const testsupport::ToolResult r = RunTool({"/usr/bin/python3", "-c", kDescribe, path});
    EXPECT_EQ(r.status, 0) << r.output;
    d.text = r.output;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string tag, first;
        words >> tag >> first;
        if (tag == "A") {
            d.annotIds.insert(first);
            Props& props = d.annots[first];
            for (std::string pair; words >> pair;) {
                const size_t eq = pair.find('=');
                if (eq != std::string::npos) props[pair.substr(0, eq)] = pair.substr(eq + 1);
            }
        } else if (tag == "ROOT") {
            d.roots.push_back(first);
        } else if (tag == "CO") {
            d.calcOrder.push_back(first);
        } else if (tag == "DRFONT") {
            d.drFonts.push_back(first);
        } else if (tag == "FIELD") {
            std::string name;
            words >> name;
            d.fieldOwners[name].insert(std::stoi(first));
        } else if (tag == "FIELDS-UNREADABLE") {
            d.fieldsReadable = false;
        }
    }
    return d;
}

// A value of the annotation at id, "absent" when there is no such
// annotation.
std::string At(const Description& d, const std::string& id, const std::string& key) {
    const auto a = d.annots.find(id);
    if (a == d.annots.end()) return "absent";
    const auto v = a->second.find(key);
    return v == a->second.end() ? "no " + key : v->second;
}

// Every full name stands for one field, and no two names share one.
void ExpectDistinctFields(const Description& d) {
    ASSERT_TRUE(d.fieldsReadable) << d.text;
    std::set<int> seen;
    for (const auto& [name, owners] : d.fieldOwners) {
        EXPECT_EQ(owners.size(), 1u) << "two fields are both named " << name;
        for (int owner : owners) EXPECT_TRUE(seen.insert(owner).second) << "one field has two names";
    }
}

std::set<std::string> FieldNames(const Description& d) {
    std::set<std::string> names;
    for (const auto& entry : d.fieldOwners) names.insert(entry.first);
    return names;
}

std::string MakeFixture(const TempDir& dir, const std::string& name, const std::string& badCase = "") {
    const std::string path = dir.Path(name);
    std::vector<std::string> argv = {"/usr/bin/python3", kFixtureScript, path};
    if (!badCase.empty()) argv.push_back(badCase);
    const testsupport::ToolResult made = RunTool(argv);
    EXPECT_EQ(made.status, 0) << made.output;
    return path;
}

void* Begin(const std::string& out, int32_t flags, int32_t flags2 = 0) {
    void* pdf = pdfNewPDF();
    EXPECT_NE(pdf, nullptr);
    EXPECT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    pdfSetImportFlags(pdf, flags);
    pdfSetImportFlags2(pdf, flags2);
    return pdf;
}

// Imports the listed source pages (from 1) in page mode; each import
// returns the document's new page count.
void ImportPages(void* pdf, const std::vector<int>& pages) {
    for (int p : pages) {
        const int before = pdfGetPageCount(pdf);
        EXPECT_EQ(pdfImportPage(pdf, p), before + 1)
            << "source page " << p << ": " << pdfGetErrorMessage(pdf);
    }
}

void Save(void* pdf) {
    EXPECT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
}

void ExpectClean(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// Each merged copy of the fixture's first two pages, as the fixture drew
// them: points inside each widget's /Rect and the colour of its appearance.
struct Sample {
    int sourcePage;
    int x, y;
    testsupport::Rgb colour;
    const char* what;
};
const Sample kWidgetSamples[] = {
    {1, 150, 715, {0, 0, 255}, "name"},
    {1, 65, 655, {0, 255, 0}, "agree (on)"},
    {1, 65, 595, {255, 0, 0}, "choice, first kid (on)"},
    {1, 115, 595, {255, 0, 255}, "choice, second kid (off)"},
    {2, 100, 710, {255, 255, 0}, "person.first"},
    {2, 250, 710, {0, 255, 255}, "person.last"},
};

// The widgets of source page sourcePage show at their source positions on
// output page `page` (pdftoppm at 72 dpi, one pixel per point).
void ExpectWidgetsDrawn(const std::string& path, int page, int sourcePage) {
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, page, 72, width, height, pixels)) << path;
    for (const Sample& s : kWidgetSamples) {
        if (s.sourcePage != sourcePage) continue;
        ASSERT_LT(s.x, width);
        ASSERT_LT(s.y, height);
        const testsupport::Rgb& got = pixels[static_cast<size_t>(height - 1 - s.y) * width + s.x];
        EXPECT_TRUE(std::abs(got.r - s.colour.r) < 16 && std::abs(got.g - s.colour.g) < 16 &&
                    std::abs(got.b - s.colour.b) < 16)
            << s.what << " on page " << page << ": " << got.r << "," << got.g << "," << got.b;
    }
}

// The font names the /DA strings of the widgets select ("/F1 12 Tf").
std::set<std::string> DaFonts(const Description& d) {
    std::set<std::string> fonts;
    for (const auto& [id, props] : d.annots) {
        const auto da = props.find("DA");
        if (da == props.end() || da->second.size() < 2 || da->second[0] != '/') continue;
        fonts.insert(da->second.substr(1, da->second.find('_') - 1));
    }
    return fonts;
}

// /DR /Font holds the fixture's /F1 once (not beside a renamed second
// copy), and every font a /DA names.
void ExpectFormFontsListed(const Description& d) {
    EXPECT_EQ(std::count(d.drFonts.begin(), d.drFonts.end(), "F1"), 1);
    EXPECT_EQ(std::count_if(d.drFonts.begin(), d.drFonts.end(),
                            [](const std::string& font) { return font.rfind("F1", 0) == 0; }),
              1);
    for (const std::string& font : DaFonts(d))
        EXPECT_EQ(std::count(d.drFonts.begin(), d.drFonts.end(), font), 1) << "/DA names " << font;
}

std::string OnPage(int page, const std::string& what) { return std::to_string(page) + ":" + what; }

TEST(AnnotMerge, TwoPageModeCopiesOfTheFormKeepFieldsLinksNotesAndLooks) {
    TempDir dir;
    const std::string form = MakeFixture(dir, "form.pdf");
    const std::string out = dir.Path("merged.pdf");
    void* pdf = Begin(out, kPageMode);
    for (int copy = 0; copy < 2; ++copy) {
        ASSERT_EQ(pdfOpenImportFileA(pdf, form.c_str(), 0, nullptr), 0);
        EXPECT_EQ(pdfImportPDFFile(pdf), 3);
        pdfCloseImportFile(pdf);
    }
    Save(pdf);
    ExpectClean(out);
    const Description source = Describe(form);
    const Description d = Describe(out);

    ExpectDistinctFields(d);
    EXPECT_EQ(FieldNames(d),
              (std::set<std::string>{"name", "name_1", "agree", "agree_1", "choice", "choice_1",
                                     "person.first", "person.last", "person_1.first", "person_1.last"}));
    EXPECT_EQ(d.calcOrder, (std::vector<std::string>{"choice", "name", "choice_1", "name_1"}));
    ExpectFormFontsListed(d);

    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE("copy " + std::to_string(copy + 1));
        const int first = 1 + 3 * copy, second = 2 + 3 * copy, third = 3 + 3 * copy;
        const std::string suffix = copy == 0 ? "" : "_1";
        // Radio kids: no /T of their own, /Parent to the merged field.
        for (const char* kid : {"Widget@50,580,80,610", "Widget@100,580,130,610"}) {
            const std::string id = OnPage(first, kid);
            EXPECT_EQ(At(d, id, "T"), "-") << id;
            EXPECT_EQ(At(d, id, "parent"), "choice" + suffix) << id;
            EXPECT_EQ(At(d, id, "FT"), "Btn") << id;
            EXPECT_EQ(At(d, id, "V"), "A") << id;
        }
        EXPECT_EQ(At(d, OnPage(first, "Widget@50,640,80,670"), "full"), "agree" + suffix);
        EXPECT_EQ(At(d, OnPage(first, "Widget@50,640,80,670"), "FT"), "Btn");
        EXPECT_EQ(At(d, OnPage(first, "Widget@50,700,250,730"), "full"), "name" + suffix);
        EXPECT_EQ(At(d, OnPage(first, "Widget@50,700,250,730"), "V"), "Alice");
        EXPECT_EQ(At(d, OnPage(second, "Widget@50,700,150,720"), "full"), "person" + suffix + ".first");
        EXPECT_EQ(At(d, OnPage(second, "Widget@200,700,300,720"), "V"), "Lovelace");

        // The link jumps to where source page 3 landed; the URI action,
        // note, reply, popup and attachment are as in the source.
        EXPECT_EQ(At(d, OnPage(first, "Link@300,700,400,720"), "dest"),
                  std::to_string(third) + "[XYZ,0,792,0]");
        for (const auto& [id, props] : source.annots) {
            if (id.find(":Widget@") != std::string::npos) continue;
            const int page = std::stoi(id) + 3 * copy;
            const std::string at = std::to_string(page) + id.substr(id.find(':'));
            if (d.annots.count(at) == 0) {
                ADD_FAILURE() << at << " is missing";
                continue;
            }
            for (const char* key : {"T", "parent", "popup", "irt", "RT", "Contents", "A", "FS"}) {
                std::string want = At(source, id, key);
                if (want.size() > 2 && want[1] == ':')
                    want = std::to_string(std::stoi(want) + 3 * copy) + want.substr(1);
                EXPECT_EQ(At(d, at, key), want) << at << " " << key;
            }
        }
        EXPECT_EQ(d.annotIds.count(OnPage(third, "Widget@50,700,250,730")), 0u);
        ExpectWidgetsDrawn(out, first, 1);
        ExpectWidgetsDrawn(out, second, 2);
    }
    EXPECT_EQ(d.annotIds.size(), 2 * source.annotIds.size()) << d.text;
}

// A link's target is looked up among the pages of its own import file:
// the first copy lacks page 3, so its link has no destination although the
// second copy brings a page 3 of the same file.
TEST(AnnotMerge, LinkToASourcePageThatWasNotImportedHasNoDestination) {
    TempDir dir;
    const std::string form = MakeFixture(dir, "form.pdf");
    const std::string out = dir.Path("merged.pdf");
    void* pdf = Begin(out, kPageMode);
    ASSERT_EQ(pdfOpenImportFileA(pdf, form.c_str(), 0, nullptr), 0);
    ImportPages(pdf, {1, 2});
    ASSERT_EQ(pdfOpenImportFileA(pdf, form.c_str(), 0, nullptr), 0);
    ImportPages(pdf, {1, 2, 3});
    pdfCloseImportFile(pdf);
    Save(pdf);
    ExpectClean(out);
    const Description d = Describe(out);
    EXPECT_EQ(At(d, "1:Link@300,700,400,720", "dest"), "-");
    EXPECT_EQ(At(d, "3:Link@300,700,400,720", "dest"), "5[XYZ,0,792,0]");
    EXPECT_EQ(At(d, "3:Link@300,660,400,680", "A"), "<<S=URI,URI=https://example.org/form>>");
    ExpectDistinctFields(d);
}

// Five pages with their annotations queued: the queue reports and drains
// as asked, and the file equals the one imported at once up to object
// numbers, whether the host drains it or the save does.
TEST(AnnotMerge, QueuedAnnotationsGiveTheSameFileAsImmediateImport) {
    TempDir dir;
    const std::string form = MakeFixture(dir, "form.pdf");
    const std::vector<int> pages = {1, 2, 3, 1, 2};
    auto merge = [&](const std::string& name, int32_t flags2, auto&& beforeSave) {
        const std::string out = dir.Path(name);
        void* pdf = Begin(out, kPageMode, flags2);
        EXPECT_EQ(pdfOpenImportFileA(pdf, form.c_str(), 0, nullptr), 0);
        ImportPages(pdf, pages);
        beforeSave(pdf);
        Save(pdf);
        ExpectClean(out);
        return Describe(out);
    };
    const Description eager = merge("eager.pdf", 0, [](void* pdf) {
        EXPECT_EQ(pdfImportPendingAnnots(pdf, -1), 0);
        pdfCloseImportFile(pdf);
    });
    const Description drained = merge("drained.pdf", ZORVA_IMPORT2_QUEUE_ANNOTS, [](void* pdf) {
        EXPECT_EQ(pdfImportPendingAnnots(pdf, -1), 5);
        EXPECT_EQ(pdfImportPendingAnnots(pdf, -1), 5) << "a negative count imports nothing";
        EXPECT_EQ(pdfImportPendingAnnots(pdf, 2), 3);
        EXPECT_EQ(pdfImportPendingAnnots(pdf, 0), 0);
        EXPECT_EQ(pdfImportPendingAnnots(pdf, 0), 0);
        pdfCloseImportFile(pdf);
    });
    // The save finds three pages still queued, with the import file open.
    const Description saved = merge("saved.pdf", ZORVA_IMPORT2_QUEUE_ANNOTS,
                                    [](void* pdf) { EXPECT_EQ(pdfImportPendingAnnots(pdf, 2), 3); });

    ASSERT_EQ(eager.annotIds.size(), 7u + 6u + 7u + 6u) << eager.text;
    EXPECT_EQ(At(eager, "4:Link@300,700,400,720", "dest"), "3[XYZ,0,792,0]");
    EXPECT_EQ(drained.text, eager.text);
    EXPECT_EQ(saved.text, eager.text);
}

// Placing a template brings its page's annotations mapped through the
// placement, a fresh copy per placement; importing onto the current page
// in template mode brings the fields, named apart.
TEST(AnnotMerge, PlacedTemplatesMapRectanglesAndImportedTemplatesBringFields) {
    TempDir dir;
    const std::string form = MakeFixture(dir, "form.pdf");
    const std::string out = dir.Path("placed.pdf");
    void* pdf = Begin(out, kTemplateMode);
    ASSERT_EQ(pdfOpenImportFileA(pdf, form.c_str(), 0, nullptr), 0);
    ASSERT_EQ(pdfAppend(pdf), -1);
    const int32_t tmpl = pdfImportPage(pdf, 1);
    ASSERT_GT(tmpl, 0) << pdfGetErrorMessage(pdf);
    const double w = pdfGetTemplWidth(pdf, tmpl), h = pdfGetTemplHeight(pdf, tmpl);
    ASSERT_EQ(w, 612);
    ASSERT_EQ(h, 792);
    EXPECT_EQ(pdfPlaceTemplate(pdf, tmpl, 100, 50, 2 * w, 2 * h), -1);
    EXPECT_EQ(pdfPlaceTemplate(pdf, tmpl, 300, 400, 0, 0), -1);
    EXPECT_EQ(pdfEndPage(pdf), -1);
    for (int copy = 0; copy < 2; ++copy) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        EXPECT_GT(pdfImportPageEx(pdf, 1), 0) << pdfGetErrorMessage(pdf);
        EXPECT_EQ(pdfEndPage(pdf), -1);
    }
    pdfCloseImportFile(pdf);
    Save(pdf);
    ExpectClean(out);
    const Description d = Describe(out);

    // [0 0 10 20] placed at 100, 50 at twice the size, then at 300, 400
    // at its own size; the link's rectangle follows the same map.
    EXPECT_EQ(d.annotIds.count("1:Square@100,50,120,90"), 1u) << d.text;
    EXPECT_EQ(d.annotIds.count("1:Square@300,400,310,420"), 1u) << d.text;
    EXPECT_EQ(d.annotIds.count("1:Link@700,1450,900,1490"), 1u) << d.text;
    EXPECT_EQ(At(d, "1:Link@300,660,400,680", "A"), "absent") << "the URI link was not moved";
    EXPECT_EQ(At(d, "1:Link@700,1370,900,1410", "A"), "<<S=URI,URI=https://example.org/form>>");
    EXPECT_EQ(At(d, "1:Link@600,1060,700,1080", "A"), "<<S=URI,URI=https://example.org/form>>");

    ExpectDistinctFields(d);
    EXPECT_EQ(FieldNames(d),
              (std::set<std::string>{"name", "name_1", "agree", "agree_1", "choice", "choice_1"}));
    ExpectFormFontsListed(d);
    for (int page : {2, 3}) {
        const std::string suffix = page == 2 ? "" : "_1";
        EXPECT_EQ(At(d, OnPage(page, "Widget@50,700,250,730"), "full"), "name" + suffix);
        EXPECT_EQ(At(d, OnPage(page, "Widget@50,580,80,610"), "parent"), "choice" + suffix);
        EXPECT_EQ(At(d, OnPage(page, "Widget@100,580,130,610"), "T"), "-");
        EXPECT_EQ(d.annotIds.count(OnPage(page, "Square@0,0,10,20")), 1u);
        ExpectWidgetsDrawn(out, page, 1);
    }
}

// Field names stay apart however the copies came in: through page import
// and template import in either order, and through page import without
// field records.
TEST(AnnotMerge, FieldsOfPageAndTemplateImportsAreNamedApart) {
    struct Step {
        bool onCurrentPage;  // template mode, onto a new current page
        int32_t flags;
    };
    const Step page{false, kPageMode}, tmpl{true, kTemplateMode},
        pageNoRecords{false, kPageMode & ~int32_t{0x1000000}};
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"page, then template", {page, tmpl}},
        {"template, then page", {tmpl, page}},
        {"pages without field records", {pageNoRecords, pageNoRecords}},
    };
    TempDir dir;
    const std::string form = MakeFixture(dir, "form.pdf");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = dir.Path("merged.pdf");
        void* pdf = Begin(out, kPageMode);
        ASSERT_EQ(pdfOpenImportFileA(pdf, form.c_str(), 0, nullptr), 0);
        for (const Step& step : c.steps) {
            pdfSetImportFlags(pdf, step.flags);
            pdfEndPage(pdf);
            if (step.onCurrentPage) {
                ASSERT_EQ(pdfAppend(pdf), -1);
                EXPECT_GT(pdfImportPageEx(pdf, 1), 0) << pdfGetErrorMessage(pdf);
                EXPECT_EQ(pdfEndPage(pdf), -1);
            } else {
                ImportPages(pdf, {1});
            }
        }
        pdfCloseImportFile(pdf);
        Save(pdf);
        ExpectClean(out);
        const Description d = Describe(out);
        ExpectDistinctFields(d);
        EXPECT_EQ(FieldNames(d),
                  (std::set<std::string>{"name", "name_1", "agree", "agree_1", "choice", "choice_1"}));
    }
}

// Broken /Annots of a source page, merged as a page (at once and queued)
// and onto the current page as a template: a clean file, with every entry
// that is a dictionary kept.
TEST(AnnotMerge, BrokenAnnotationListsMergeIntoCleanFiles) {
    struct Case {
        const char* name;
        size_t annots;  // dictionaries the source lists
    };
    const Case cases[] = {
        {"not-array", 0}, {"non-dicts", 1}, {"short-rect", 4}, {"loops", 7}, {"many", 20001},
    };
    struct Way {
        const char* name;
        int32_t flags, flags2;
        bool onCurrentPage;
    };
    const Way ways[] = {
        {"page", kPageMode, 0, false},
        {"queued page", kPageMode, ZORVA_IMPORT2_QUEUE_ANNOTS, false},
        {"template", kTemplateMode, 0, true},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string source = MakeFixture(dir, std::string(c.name) + ".pdf", c.name);
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(c.name) + ", " + way.name);
            const std::string out =
                dir.Path(std::string(c.name) + "-" + std::to_string(&way - ways) + ".pdf");
            void* pdf = Begin(out, way.flags, way.flags2);
            ASSERT_EQ(pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
            if (way.onCurrentPage) {
                ASSERT_EQ(pdfAppend(pdf), -1);
                EXPECT_GT(pdfImportPageEx(pdf, 1), 0);
                EXPECT_EQ(pdfEndPage(pdf), -1);
            } else {
                ImportPages(pdf, {1});
                EXPECT_EQ(pdfImportPendingAnnots(pdf, -1), way.flags2 ? 1 : 0);
            }
            Save(pdf);
            ExpectClean(out);
            const Description d = Describe(out);
            EXPECT_TRUE(d.fieldsReadable) << "qpdf cannot list the fields";
            EXPECT_EQ(d.annotIds.size(), c.annots);
            EXPECT_EQ(d.annotIds.count("1:not-a-dictionary"), 0u);
        }
    }
}

// Forms of other tools, merged twice: every field of the source comes back
// once under its own name and once with "_1".
TEST(AnnotMerge, CorpusFormsMergeTwiceWithDistinctNames) {
    ZORVA_NEED_CORPUS("qpdf/form-filled-with-atril.pdf", "qpdf/fields-two-pages.pdf");
    const std::string corpus = importtest::CorpusDir();
    TempDir dir;
    for (const char* name : {"qpdf/form-filled-with-atril.pdf", "qpdf/fields-two-pages.pdf"}) {
        SCOPED_TRACE(name);
        const std::string source = corpus + "/" + name;
        const int pages = importtest::NPages(source);
        ASSERT_GT(pages, 0);
        const std::string out = dir.Path("merged.pdf");
        void* pdf = Begin(out, kPageMode);
        for (int copy = 0; copy < 2; ++copy) {
            ASSERT_EQ(pdfOpenImportFileA(pdf, source.c_str(), 0, nullptr), 0);
            EXPECT_EQ(pdfImportPDFFile(pdf), pages);
            pdfCloseImportFile(pdf);
        }
        Save(pdf);
        ExpectClean(out);
        const Description d = Describe(out);
        ExpectDistinctFields(d);
        std::set<std::string> want;
        for (const std::string& field : FieldNames(Describe(source))) {
            want.insert(field);
            want.insert(field + "_1");
        }
        EXPECT_EQ(FieldNames(d), want);
    }
}

}  // namespace
