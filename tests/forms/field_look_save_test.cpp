// An imported text field whose font and background were changed, saved:
// qpdf finds the file sound and reads the new default appearance and
// background in the widget, the rebuilt appearance draws at the new size
// on the new background, and pdftoppm shows that background where the
// fixture was white.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "document/doc.h"
#include "forms/form_fields.h"
#include "forms/form_reader.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

// A text field with a value, a blue default appearance, a white background
// and its own appearance stream.
const std::vector<std::string> kForm = {
    "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /DA (/Helv 0 Tf 0 g) >> >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Annots [4 0 R] >>",
    "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (Ada) /Rect [20 100 220 140]"
    " /DA (/Helv 12 Tf 0 0 1 rg) /MK << /BG [1 1 1] >> /AP << /N 5 0 R >> /P 3 0 R >>",
    "<< /Type /XObject /Subtype /Form /BBox [0 0 200 40] /Length 0 >>\nstream\n\nendstream",
};

TEST(FieldLookSave, ChangedFontAndBackgroundReachTheFile) {
    TempDir dir;
    const std::string path = dir.Path("changed.pdf");
    const std::string form = testsupport::BuildPdf(kForm);
    {
        PdfHandle doc(Start::kDocument, path);
        void* pdf = doc.h;
        pdfSetImportFlags(pdf, ZORVA_IMPORT_AS_PAGE | 0x0FFFFFFE);
        ASSERT_EQ(pdfOpenImportBuffer(pdf, form.data(), static_cast<uint32_t>(form.size())), 0);
        ASSERT_GT(pdfImportPage(pdf, 1), 0);
        ASSERT_EQ(pdfEndPage(pdf), -1);
        const uint32_t field = pdfFindFieldA(pdf, "name");
        ASSERT_NE(field, 0u);
        ASSERT_EQ(pdfSetFieldFontA(pdf, static_cast<int32_t>(field), "Cour", 0), 1);
        ASSERT_EQ(pdfSetFieldFontSize(pdf, static_cast<int32_t>(field), 20), -1);
        ASSERT_EQ(pdfSetFieldColor(pdf, field, 0, 0, 0x00FFFF), -1);
        const zorva::AcroField* rec =
            testsupport::DocOf(pdf).Part<zorva::FormFields>().FindImportedField(field);
        ASSERT_NE(rec, nullptr);
        EXPECT_TRUE(rec->apDirty);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<formtest::WidgetLine> widgets = formtest::Widgets(formtest::AcroFormLines(path));
    ASSERT_EQ(widgets.size(), 1u);
    const std::string dict = formtest::ObjectText(path, widgets[0].widget);
    EXPECT_NE(dict.find("\"/DA\": \"u:/Cour 20 Tf 0 0 1 rg\""), std::string::npos) << dict;
    EXPECT_NE(dict.find("\"/BG\": [1.0, 1.0, 0.0]"), std::string::npos) << dict;

    const size_t n = dict.find("\"/N\": \"");
    ASSERT_NE(n, std::string::npos) << dict;
    const size_t from = n + 7;
    const std::string look = formtest::ObjectText(path, dict.substr(from, dict.find('"', from) - from));
    EXPECT_NE(look.find("/Helv 20 Tf"), std::string::npos) << look;
    EXPECT_NE(look.find("1 1 0 rg 0 0 200 40 re f"), std::string::npos) << look;
    EXPECT_NE(look.find("(Ada) Tj"), std::string::npos) << look;

    // At 72 dpi the field spans x 20..220 and y 60..100 of the 300 x 200
    // picture; its lower right, away from the value, is the background.
    testsupport::Picture picture;
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, picture));
    ASSERT_EQ(picture.width, 300);
    const size_t at = (static_cast<size_t>(95) * static_cast<size_t>(picture.width) + 200) * 3;
    ASSERT_LT(at + 2, picture.rgb.size());
    EXPECT_GT(picture.rgb[at], 230);
    EXPECT_GT(picture.rgb[at + 1], 230);
    EXPECT_LT(picture.rgb[at + 2], 40) << "yellow, not the fixture's white";
}

}  // namespace
