// The named modes and codes of the XFA exports do what their names say:
// pikepdf finds fields only under the fields mode, pdftotext finds a whole
// value only under the growing expand mode, and each failure code names
// the template fault that gives it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "xfa/xfa_form_support.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::RunPython;
using testsupport::RunTool;
using testsupport::Start;

// Renders the packets with the given modes into a saved file; its page count.
int32_t RenderTo(const std::string& path, const std::string& templ, const std::string& data,
                 uint32_t renderMode, uint32_t expandMode) {
    PdfHandle pdf(Start::kDocument, path);
    xfatest::AddPacket(pdf.h, "template", templ);
    // Empty data leaves the datasets packet out altogether instead of adding an empty one.
    if (!data.empty()) xfatest::AddPacket(pdf.h, "datasets", data);
    // Both modes are set before the form is rendered. The checks are EXPECT because ASSERT needs a
    // function that returns void, and this one returns the page count.
    EXPECT_GE(pdfSetXFARenderMode(pdf.h, renderMode), 0);
    EXPECT_GE(pdfSetXFAExpandMode(pdf.h, expandMode), 0);
    const int32_t pages = pdfRenderXFAForm(pdf.h);
    // The file must be closed before the caller hands its path to pikepdf or pdftotext; -1 is the
    // success value here.
    EXPECT_EQ(pdfCloseFile(pdf.h), -1);
    return pages;
}

}  // namespace

TEST(XfaConstants, RenderAndExpandModesDoWhatTheyName) {
    testsupport::TempDir dir;
    struct Case {
        uint32_t mode;
        bool fields;
    };
    const Case renderCases[] = {{ZORVA_XFA_RENDER_CONTENT, false}, {ZORVA_XFA_RENDER_FIELDS, true}};
    for (const Case& c : renderCases) {
        const std::string path = dir.Path("render" + std::to_string(c.mode) + ".pdf");
        ASSERT_EQ(RenderTo(path, xfatest::Fixture("widgets.template.xml"),
                           xfatest::Fixture("widgets.datasets.xml"), c.mode, ZORVA_XFA_EXPAND_OFF),
                  1);
        // Prints one line for each top-level field, a blank one if it has no /T, and nothing
        // without an AcroForm, so empty output means no fields at all.
        const std::string names = RunPython(
            "import sys, pikepdf\n"
            "pdf = pikepdf.open(sys.argv[1])\n"
            "form = pdf.Root.get('/AcroForm')\n"
            "for f in (form.get('/Fields', []) if form is not None else []):\n"
            "    print(str(f.get('/T', '')))\n",
            {path});
        // The first check looks for the field called Name; the second also catches a field of
        // another name in content mode.
        EXPECT_EQ(names.find("Name\n") != std::string::npos, c.fields) << c.mode << ": " << names;
        EXPECT_EQ(names.empty(), !c.fields) << c.mode << ": " << names;
    }

    const std::string templ =
        "<template><subform name=\"f\" w=\"8.5in\" h=\"11in\" layout=\"tb\"><field "
        "name=\"a\"/></subform></template>";
    const std::string data =
        "<datasets><data><f><a>A value far wider than the default field box</a></f></data></datasets>";
    // In these rows fields means that the whole value is expected. The text searched for is the
    // tail of the value, so a value cut at the box edge does not match.
    const Case expandCases[] = {{ZORVA_XFA_EXPAND_OFF, false}, {ZORVA_XFA_EXPAND_GROW, true}};
    for (const Case& c : expandCases) {
        const std::string path = dir.Path("expand" + std::to_string(c.mode) + ".pdf");
        ASSERT_EQ(RenderTo(path, templ, data, ZORVA_XFA_RENDER_CONTENT, c.mode), 1);
        const std::string text = testsupport::SqueezeBlanks(RunTool({"pdftotext", path, "-"}).output);
        EXPECT_EQ(text.find("default field box") != std::string::npos, c.fields) << c.mode << ": " << text;
    }
}

TEST(XfaConstants, FailureCodesNameTheirFaults) {
    const std::string ns = "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">";
    struct Case {
        std::string templ;
        int32_t code;
    };
    // Text that is no XML and well-formed XML whose root is no template share one code. The fourth
    // row has a pageSet but no subform; the last has a subform whose field is placed by x and y
    // beside two page areas.
    const std::vector<Case> cases = {
        {"", ZORVA_XFA_ERR_NO_TEMPLATE},
        {"this is no XML", ZORVA_XFA_ERR_TEMPLATE},
        {"<subform name=\"a\"><field name=\"f\"/></subform>", ZORVA_XFA_ERR_TEMPLATE},
        {ns + "<pageSet/></template>", ZORVA_XFA_ERR_NO_ROOT_SUBFORM},
        {ns + "<subform name=\"a\"><pageSet><pageArea/><pageArea/></pageSet>"
              "<field name=\"f\" x=\"1in\" y=\"1in\"/></subform></template>",
         ZORVA_XFA_ERR_NO_FLOWING_CHILD},
    };
    for (const Case& c : cases) {
        PdfHandle pdf(Start::kDocument);
        if (!c.templ.empty()) xfatest::AddPacket(pdf.h, "template", c.templ);
        // Counting and rendering must give the same code, and the failed render must leave the
        // document without pages.
        EXPECT_EQ(pdfXFAFormPageCount(pdf.h), c.code) << c.templ;
        EXPECT_EQ(pdfRenderXFAForm(pdf.h), c.code) << c.templ;
        EXPECT_EQ(pdfGetPageCount(pdf.h), 0);
    }
}
