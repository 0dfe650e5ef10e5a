// One document with every link kind and every action kind bound somewhere,
// read back by independent tools: qpdf judges the file and its JSON gives
// each destination and action dictionary; mutool and pdfinfo show the open
// action and the scripts.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

const uint16_t* W(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// Flattens what a reader finds: every annotation of page 1 as "aN.Key=...",
// the catalog's OpenAction as "open.", the first outline item as "outline."
// and page 1's AA as "page1.AA.". Page references read "pageN", arrays of
// plain values are joined by blanks, strings keep qpdf's "u:" form.
constexpr const char* kWalker = R"PY(
import json, re, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]],
                     capture_output=True, check=True).stdout
# qpdf prints some reals as "595." which JSON does not allow.
out = re.sub(rb"(?<=[0-9])\.(?=[\s,\]}])", b".0", out)
objs = json.loads(out)["qpdf"][1]
def get(ref):
    v = objs["obj:" + ref]
    return v.get("value", v)
root = get(objs["trailer"]["value"]["/Root"])
def leaves(ref):
    node = get(ref)
    if node.get("/Type") == "/Pages":
        for kid in node["/Kids"]:
            yield from leaves(kid)
    else:
        yield ref
pages = {ref: i + 1 for i, ref in enumerate(leaves(root["/Pages"]))}
def resolve(v, depth=0):
    if isinstance(v, str) and v.endswith(" R"):
        if v in pages:
            return "page%d" % pages[v]
        return resolve(get(v), depth + 1) if depth < 6 else v
    if isinstance(v, list):
        return [resolve(x, depth) for x in v]
    if isinstance(v, dict):
        return {k: resolve(x, depth) for k, x in v.items() if k not in ("/P", "/Parent")}
    return v
def text(x):
    if isinstance(x, float) and x.is_integer():
        return str(int(x))
    return str(x)
def emit(prefix, v):
    if isinstance(v, dict):
        for k, x in v.items():
            emit(prefix + "." + k[1:], x)
    elif isinstance(v, list) and all(not isinstance(x, (list, dict)) for x in v):
        print(prefix + "=" + " ".join(text(x) for x in v))
    elif isinstance(v, list):
        for i, x in enumerate(v):
            emit(prefix + "." + str(i), x)
    else:
        print(prefix + "=" + text(v))
first = get(next(iter(pages)))
for i, annot in enumerate(first.get("/Annots", [])):
    emit("a%d" % i, resolve(annot))
if "/OpenAction" in root:
    emit("open", resolve(root["/OpenAction"]))
if "/Outlines" in root:
    emit("outline", resolve(get(root["/Outlines"])["/First"]))
if "/AA" in first:
    emit("page1.AA", resolve(first["/AA"]))
)PY";

std::map<std::string, std::string> Walk(const TempDir& dir, const std::string& pdf) {
    const std::string script = dir.Path("walk.py");
    testsupport::WriteFile(script, kWalker);
    const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", script, pdf});
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<std::string, std::string> entries;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) entries[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return entries;
}

// A page holding a text field named "agree", to be imported as page 4.
std::string FormPage() {
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (agree) /Rect [100 100 200 120] /P 3 0 R >>",
    });
}

struct Expected {
    const char* key;
    const char* value;
};

TEST(LinksOracle, EveryLinkAndActionKindReachesTheReader) {
    TempDir dir;
    const std::string path = dir.Path("links.pdf");
    PdfHandle doc(Start::kDocument, path);
    void* pdf = doc.h;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
    const std::string form = FormPage();
    // Pages with their annotations and the field records of their widgets.
    pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
    ASSERT_EQ(pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())), 0);
    ASSERT_GT(pdfImportPage(pdf, 1), 0);
    ASSERT_EQ(pdfEndPage(pdf), -1);  // the imported page is left open
    const int32_t layer = pdfCreateOCGA(pdf, "Layer", nullptr, 1);
    ASSERT_GT(layer, 0);
    ASSERT_GT(pdfCreateNamedDestA(pdf, "chapter", 3, ZORVA_DEST_FIT, 0, 0, 0, 0), 0);
    ASSERT_EQ(pdfEditPage(pdf, 1), -1) << pdfGetErrorMessage(pdf);

    // Destination types 0 to 7 and 9, in the order of the annotations a0..a8.
    for (int32_t type : {0, 1, 2, 3, 4, 5, 6, 7, 9})
        ASSERT_GT(pdfPageLinkEx(pdf, type, 2, 10, 10.0 * type, 40, 8, 11, 22, 33, 44), 0);
    ASSERT_GT(pdfPageLink(pdf, 9, 60, 0, 40, 8), 0);  // a9: no such page at the save
    ASSERT_GT(pdfPageLink3A(pdf, "chapter", 60, 10, 40, 8), 0);
    ASSERT_GT(pdfWebLinkA(pdf, "https://example.org/a(b)\\c\r", 60, 20, 40, 8), 0);
    ASSERT_GT(pdfFileLinkA(pdf, "other.pdf", 60, 30, 40, 8), 0);

    // a13 onwards: a link without address per action, the action as its /A.
    const int32_t hide = pdfCreateHideAction(pdf, 1, 5);
    ASSERT_GT(hide, 0) << pdfGetErrorMessage(pdf);
    const int32_t actions[] = {
        pdfCreateURIAction(pdf, "https://example.org/u"),
        pdfCreateGoToRActionA(pdf, "remote.pdf", 4),
        pdfCreateGoToRActionExA(pdf, "remote.pdf", "intro"),
        pdfCreateLaunchActionExA(pdf, "run.sh", 1),
        pdfCreateNamedAction(pdf, ZORVA_NAMED_LAST_PAGE),
        pdfCreateJSActionW(pdf, W(u"app.alert('\u0416');")),
        pdfCreateSubmitAction(pdf, 4, "https://example.org/in"),
        pdfCreateResetAction(pdf),
        pdfCreateImpDataActionA(pdf, "data.fdf"),
        hide,
        pdfCreateGoToEActionA(pdf, 0, nullptr, nullptr, "inner.pdf", "", 2, 1),
        pdfCreateMovieAction(pdf, "Clip", 2),
        pdfCreateSetOCGStateAction(pdf, nullptr, 0, &layer, 1, nullptr, 0),
        pdfCreateGoToActionEx(pdf, 1),
    };
    for (int32_t action : actions) {
        ASSERT_GT(action, 0) << pdfGetErrorMessage(pdf);
        const int32_t link = pdfWebLinkA(pdf, "", 120, 0, 40, 8);
        ASSERT_EQ(pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_ANNOT, ZORVA_EVENT_MOUSE_UP, action, link), 0);
    }
    // Page 1 opens with two scripts bound to the same entry: the later wins.
    pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_PAGE, ZORVA_EVENT_PAGE_OPEN,
                      pdfCreateJSActionA(pdf, "first();"), 1);
    pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_PAGE, ZORVA_EVENT_ON_PAGE_OPEN,
                      pdfCreateJSActionA(pdf, "second();"), 1);
    // a27: a file link given as UTF-16 keeps its characters.
    ASSERT_GT(pdfFileLinkW(pdf, W(u"r\u00E9sum\u00E9 \u0416.pdf"), 180, 0, 40, 8), 0);
    // a28: top-down coordinates flip the rectangle, never the destination values.
    ASSERT_EQ(pdfSetPageCoords(pdf, ZORVA_COORDS_TOP_DOWN), -1);
    ASSERT_GT(pdfPageLinkEx(pdf, ZORVA_DEST_XYZ, 2, 10, 10, 40, 8, 11, 22, 33, 0), 0);
    ASSERT_EQ(pdfEndPage(pdf), -1);

    const int32_t item = pdfAddBookmarkA(pdf, "Item", 0, 1, 0);
    pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_OUTLINE, 0,
                      pdfCreateGoToAction(pdf, ZORVA_DEST_FIT_H, 3, 500, 0, 0, 0), item);
    pdfAddActionToObj(pdf, ZORVA_ACTION_OWNER_OPEN_ACTION, 0,
                      pdfCreateGoToAction(pdf, ZORVA_DEST_FIT, 2, 0, 0, 0, 0), 0);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);

    std::string report;
    ASSERT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    auto found = Walk(dir, path);
    const Expected expected[] = {
        // Destination types as the link table writes them.
        {"a0.Dest", "page2 /XYZ 11 22 33"},
        {"a1.Dest", "page2 /Fit"},
        {"a2.Dest", "page2 /FitH 11"},
        {"a3.Dest", "page2 /FitV 11"},
        {"a4.Dest", "page2 /FitR 11 22 33 44"},
        {"a5.Dest", "page2 /FitB"},
        {"a6.Dest", "page2 /FitBH 11"},
        {"a7.Dest", "page2 /FitBV 11"},
        {"a8.Dest", "page2 /XYZ 11 22 33"},
        {"a9.Subtype", "/Link"},
        {"a10.Dest", "u:chapter"},
        {"a11.A.S", "/URI"},
        {"a11.A.URI", "u:https://example.org/a(b)\\c\r"},
        {"a12.A.S", "/GoToR"},
        {"a12.A.F", "u:other.pdf"},
        {"a12.A.D", "0 /Fit"},
        // Bound actions.
        {"a13.A.S", "/URI"},
        {"a13.A.URI", "u:https://example.org/u"},
        {"a14.A.S", "/GoToR"},
        {"a14.A.F", "u:remote.pdf"},
        {"a14.A.D", "4 /XYZ 0 0 0"},
        {"a15.A.D", "u:intro"},
        {"a16.A.S", "/Launch"},
        {"a16.A.F", "u:run.sh"},
        {"a16.A.NewWindow", "True"},
        {"a17.A.S", "/Named"},
        {"a17.A.N", "/LastPage"},
        {"a18.A.S", "/JavaScript"},
        {"a18.A.JS", "u:app.alert('\xD0\x96');"},
        {"a19.A.S", "/SubmitForm"},
        {"a19.A.F.FS", "/URL"},
        {"a19.A.F.F", "u:https://example.org/in"},
        {"a19.A.Flags", "4"},
        {"a20.A.S", "/ResetForm"},
        {"a21.A.S", "/ImportData"},
        {"a21.A.F", "u:data.fdf"},
        {"a22.A.S", "/Hide"},
        {"a22.A.H", "True"},
        {"a22.A.T", "u:agree"},
        {"a23.A.S", "/GoToE"},
        {"a23.A.T.R", "/C"},
        {"a23.A.T.N", "u:inner.pdf"},
        {"a23.A.D", "2"},
        {"a23.A.NewWindow", "True"},
        {"a24.A.S", "/Movie"},
        {"a24.A.T", "u:Clip"},
        {"a24.A.Operation", "/Pause"},
        {"a25.A.S", "/SetOCGState"},
        {"a25.A.State.0", "/OFF"},
        // The GoTo by named destination names it.
        {"a26.A.S", "/GoTo"},
        {"a26.A.D", "u:chapter"},
        {"a27.A.F", "u:r\xC3\xA9sum\xC3\xA9 \xD0\x96.pdf"},
        {"a28.Rect", "10 824 50 832"},
        {"a28.Dest", "page2 /XYZ 11 22 33"},
        // Open action, outline item and page events.
        {"open.S", "/GoTo"},
        {"open.D", "page2 /Fit"},
        {"outline.A.S", "/GoTo"},
        {"outline.A.D", "page3 /FitH 500"},
        {"page1.AA.O.JS", "u:second();"},
    };
    for (const Expected& e : expected) {
        const auto it = found.find(e.key);
        ASSERT_NE(it, found.end()) << e.key;
        EXPECT_EQ(it->second, e.value) << e.key;
    }
    // Links carry no border, a web link no destination, and a link whose
    // page is missing at the save neither destination nor action.
    EXPECT_EQ(found["a0.Border"], "0 0 0");
    EXPECT_EQ(found.count("a9.Dest") + found.count("a9.A"), 0u);
    EXPECT_EQ(found.count("a11.Dest"), 0u);
    // The layer is referenced, not inlined as a name.
    EXPECT_EQ(found["a25.A.State.1.Type"], "/OCG");

    // The open action as a second reader shows it.
    const std::string open = testsupport::MutoolShowCompact(path, "trailer/Root/OpenAction");
    EXPECT_NE(open.find("/S /GoTo"), std::string::npos) << open;
    // The wide script keeps its Cyrillic letter.
    const testsupport::ToolResult js = testsupport::RunTool({"pdfinfo", "-js", path});
    EXPECT_NE(js.output.find("app.alert('\xD0\x96');"), std::string::npos) << js.output;
}

}  // namespace
