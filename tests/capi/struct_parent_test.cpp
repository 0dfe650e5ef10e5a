// Annotations bound into the structure tree are found from both ends: the
// annotation's /StructParent is a parent-tree key whose element holds an
// object reference back to the annotation.

#include <gtest/gtest.h>

#include <string>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// One line per annotation of page 1: "bound" when its /StructParent key
// maps through /ParentTree to an element whose /K holds an OBJR to it,
// "unbound" without /StructParent, "broken" otherwise; then "next-key-ok"
// when /ParentTreeNextKey lies above every key of /Nums.
constexpr const char* kWalker = R"PY(
import json, re, subprocess, sys
out = subprocess.run(["qpdf", "--json=2", "--json-key=qpdf", sys.argv[1]],
                     capture_output=True, check=True).stdout
out = re.sub(rb"(?<=[0-9])\.(?=[\s,\]}])", b".0", out)
objs = json.loads(out)["qpdf"][1]
def get(ref):
    if not isinstance(ref, str):
        return ref
    v = objs["obj:" + ref]
    return v.get("value", v)
root = get(objs["trailer"]["value"]["/Root"])
tree = get(root["/StructTreeRoot"])
nums = get(tree["/ParentTree"])["/Nums"]
keys = {int(nums[i]): nums[i + 1] for i in range(0, len(nums), 2)}
page = get(get(root["/Pages"])["/Kids"][0])
for annot in page["/Annots"]:
    a = get(annot)
    if "/StructParent" not in a:
        print("unbound")
        continue
    elem = keys.get(int(a["/StructParent"]))
    kids = get(elem)["/K"] if elem else []
    kids = kids if isinstance(kids, list) else [kids]
    objr = [k for k in kids if isinstance(k, dict) and k.get("/Type") == "/OBJR" and k.get("/Obj") == annot]
    print("bound" if objr else "broken")
if int(tree["/ParentTreeNextKey"]) > max(keys):
    print("next-key-ok")
)PY";

TEST(StructParents, BoundAnnotationsAreReachableBothWays) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("tagged.pdf");
    {
        testsupport::PdfHandle pdf(testsupport::Start::kDocument, path);
        ASSERT_EQ(pdfCreateStructureTree(pdf.h), -1);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        // Marked page content takes the page's key first.
        ASSERT_EQ(pdfOpenTagA(pdf.h, ZORVA_TAG_FIGURE, nullptr, "box", nullptr), -1);
        pdfRectangle(pdf.h, ZORVA_FILL, 50, 50, 100, 100);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);
        ASSERT_EQ(pdfOpenTagA(pdf.h, ZORVA_TAG_LINK, nullptr, nullptr, nullptr), -1);
        const int32_t link = pdfWebLinkA(pdf.h, "https://example.org/", 50, 300, 100, 20);
        ASSERT_GT(link, 0);
        ASSERT_EQ(pdfAddObjRefToStruct(pdf.h, link), -1) << pdfGetErrorMessage(pdf.h);
        // A second binding of the same annotation adds no second parent.
        ASSERT_EQ(pdfAddObjRefToStruct(pdf.h, link), -1) << pdfGetErrorMessage(pdf.h);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);
        ASSERT_EQ(pdfOpenTagA(pdf.h, ZORVA_TAG_ANNOT, nullptr, nullptr, nullptr), -1);
        const uint32_t square = pdfSquareAnnotA(pdf.h, 0, 0xFF, 0, "A", "", "", 300, 100, 50, 50, 1);
        ASSERT_EQ(pdfAddObjRefToStruct(pdf.h, static_cast<int32_t>(square)), -1) << pdfGetErrorMessage(pdf.h);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);
        // Not bound: no /StructParent.
        ASSERT_GT(pdfWebLinkA(pdf.h, "https://example.org/free", 50, 500, 100, 20), 0);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);  // the Document root
        ASSERT_EQ(pdfCloseFile(pdf.h), -1) << pdfGetErrorMessage(pdf.h);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string script = dir.Path("walk.py");
    testsupport::WriteFile(script, kWalker);
    const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", script, path});
    ASSERT_EQ(r.status, 0) << r.output;
    // The square's generated pop-up is listed after it and is not bound.
    EXPECT_EQ(r.output, "bound\nbound\nunbound\nunbound\nnext-key-ok\n");
}

}  // namespace
