// Imported pages with authored additions: the page's own resources merged
// under the authored ones, authored names that collide renamed in the
// resources and in the authored part of the content only, imported
// templates written from the pool. Judged with qpdf, pdftotext, pdffonts and pdftoppm.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "support/imported_pool.h"

namespace {

using namespace importedfixture;
using zorva::IPdfObj;
using zorva::IPtr;
using zorva::TRuzuvAduPage;

using AliasList = zorva::CompactVector<std::string> TRuzuvAduPage::*;

// The saved file as qpdf rewrites it with content streams kept byte for byte.
std::string PlainWithContent(const std::string& path) {
    // The rewritten copy lives in a directory made for this call alone, so its bytes are read into
    // the returned string before dir goes out of scope.
    testsupport::TempDir dir;
    const std::string out = dir.Path("plain.pdf");
    // Normalization must stay off, because the cases compare white space too: the line break in
    // "/F2\n9 Tf" has to come back as it was written. Without object streams every object stands
    // in the file as plain text that a string search can reach.
    const testsupport::ToolResult r = testsupport::RunTool({"qpdf", "--qdf", "--normalize-content=n",
                                                            "--object-streams=disable", path, out});
    EXPECT_EQ(r.status, 0) << r.output;
    return testsupport::ReadFile(out);
}

// One row of the rename table. The imported names and the page's aliases are kept apart so that a
// row can also hold an alias that does not collide, such as F10 or GS3.
struct RenameCase {
    const char* name;
    const char* category;
    // A pointer to member, so that one loop body can fill whichever alias list of the page the row
    // is about.
    AliasList list;
    std::vector<std::string> aliases;        // the page's aliases of that kind
    std::vector<std::string> importedNames;  // keys of the imported category
    const char* authored;                    // content drawn after the import
    const char* expected;                    // that content as written
    // When false the page counts as authored, and its content must keep its names although the
    // same keys stand in the resources.
    bool importedPage;
};

TEST(ImportedPageResources, CollidingAuthoredNamesAreRenamedBeforeTheirOperatorsOnly) {
    // A new name must be free among the imported keys and among the page's other aliases. With
    // aliases GS1 and GS3 and imported GS1 and GS2, only GS1 collides; GS2 and GS3 are both taken,
    // so it becomes GS4. Two colliding fonts F1 and F2 become F3 and F4, not each other's old
    // names. Each row but the last also uses the same name before an operator of another kind, or
    // leaves a free alias alone, to show that the operator decides what is renamed.
    const RenameCase cases[] = {
        {"font selection; F10 and Do untouched", "Font", &TRuzuvAduPage::fontAliases, {"F1", "F10"}, {"F1"},
         "BT /F1 12 Tf /F10 12 Tf /F1 Do ET\n", "BT /F2 12 Tf /F10 12 Tf /F1 Do ET\n", true},
        {"two colliding fonts", "Font", &TRuzuvAduPage::fontAliases, {"F1", "F2"}, {"F1", "F2"},
         "BT /F1 9 Tf /F2\n9 Tf ET\n", "BT /F3 9 Tf /F4\n9 Tf ET\n", true},
        {"image", "XObject", &TRuzuvAduPage::imageAliases, {"Im1"}, {"Im1"}, "/Im1 Do /Im1 gs\n",
         "/Im2 Do /Im1 gs\n", true},
        {"colour space", "ColorSpace", &TRuzuvAduPage::colorSpaceAliases, {"CS1"}, {"CS1"},
         "/CS1 cs /CS1 CS /CS1 sh\n", "/CS2 cs /CS2 CS /CS1 sh\n", true},
        {"graphics state skips taken names", "ExtGState", &TRuzuvAduPage::extGStateAliases, {"GS1", "GS3"},
         {"GS1", "GS2"}, "/GS1 gs /GS1 Do\n", "/GS4 gs /GS1 Do\n", true},
        {"shading", "Shading", &TRuzuvAduPage::shadingAliases, {"SH1"}, {"SH1"}, "/SH1 sh /SH1 gs\n",
         "/SH2 sh /SH1 gs\n", true},
        {"pattern", "Pattern", &TRuzuvAduPage::patternAliases, {"Pt1"}, {"Pt1"}, "/Pt1 scn /Pt1 SCN /Pt1 cs\n",
         "/Pt2 scn /Pt2 SCN /Pt1 cs\n", true},
        {"layer", "Properties", &TRuzuvAduPage::ocgAliases, {"OC1"}, {"OC1"}, "/OC /OC1 BDC EMC /OC1 Do\n",
         "/OC /OC2 BDC EMC /OC1 Do\n", true},
        {"membership", "Properties", &TRuzuvAduPage::ocgAliases, {"OM1"}, {"OM1"}, "/OC /OM1 BDC EMC\n",
         "/OC /OM2 BDC EMC\n", true},
        {"authored page", "ExtGState", &TRuzuvAduPage::extGStateAliases, {"GS1"}, {"GS1"}, "/GS1 gs\n",
         "/GS1 gs\n", false},
    };
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedDoc d;
        IPtr<zorva::IPdfDict> names = zorva::PdfDict();
        // Only the keys matter for a collision, so the same simple name object serves as the value
        // in each category.
        for (const std::string& n : c.importedNames) names->Put(n, zorva::PdfNameObj("DeviceRGB"));
        const uint32_t res = d.Pool(Dict({{c.category, names}}));
        // The imported part uses the same names, which must stay as they are.
        TRuzuvAduPage& page = d.ImportedPage(res, c.authored);
        // This overrides the flag of the page just built, which is how the last row turns the same
        // setup into an authored page.
        page.imported = c.importedPage ? 1 : 0;
        page.*c.list = c.aliases;
        // The authored text goes into the page's own content, apart from the identical text given
        // to ImportedPage above. That split is what lets the save rename one and leave the other.
        page.EnsureOwnContent()->Buffer() += c.authored;
        d.Save();
        const std::string plain = PlainWithContent(d.path);
        // Both parts are searched as one string. For the image row this is "/Im1 Do /Im1 gs\n/Im2
        // Do /Im1 gs\n", so the check fails if the imported half is renamed, if the authored half
        // is not, or if anything is written between them.
        EXPECT_NE(plain.find(std::string(c.authored) + c.expected), std::string::npos) << plain;
    }
}

TEST(ImportedPageResources, AuthoredTextAndPathsJoinTheImportedPage) {
    ImportedDoc d;
    const uint32_t image = d.Pool(GrayImage(30, 20, 0));
    const uint32_t font = d.Pool(Dict({{"Type", zorva::PdfNameObj("Font")},
                                       {"Subtype", zorva::PdfNameObj("Type1")},
                                       {"BaseFont", zorva::PdfNameObj("Times-Roman")}}));
    const uint32_t res = d.Pool(Dict({{"Font", Dict({{"F1", Ref(font)}})}, {"XObject", Dict({{"Im1", Ref(image)}})}}));
    d.ImportedPage(res, ShowXObject("Im1", 100, 500) + "BT /F1 24 Tf 100 400 Td (Imported) Tj ET\n");
    // Bottom-up coordinates make the positions of the authored calls mean the same as those in the
    // imported content stream.
    pdfSetPageCoords(d.pdf, ZORVA_COORDS_BOTTOM_UP);
    ASSERT_NE(pdfSetFontA(d.pdf, "Helvetica", 0, 0, 24), -1);
    ASSERT_EQ(pdfWriteTextA(d.pdf, "Authored", 100, 300), -1);
    // Red sits in the low byte of the colour value, so 0x0000FF is pure red, as the pixel check at
    // the end expects.
    ASSERT_EQ(pdfSetFillColor(d.pdf, 0x0000FF), -1);
    ASSERT_EQ(pdfRectangle(d.pdf, ZORVA_FILL, 300, 500, 100, 100), -1);
    d.Save();

    const std::string text = testsupport::RunTool({"pdftotext", d.path, "-"}).output;
    EXPECT_NE(text.find("Imported"), std::string::npos) << text;
    EXPECT_NE(text.find("Authored"), std::string::npos) << text;
    std::vector<std::string> fonts;
    for (const testsupport::FontRow& row : testsupport::PdfFonts(d.path)) fonts.push_back(row.name);
    // One font from each side and no more: merging may neither lose the imported font nor write
    // either of them twice.
    EXPECT_EQ(fonts.size(), 2u);
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), "Times-Roman"), fonts.end());
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), "Helvetica"), fonts.end());
    EXPECT_TRUE(IsBlack(PixelAt(d.path, 1, 150, 550)));  // imported image
    // The authored rectangle covers 300 to 400 across and 500 to 600 up, so (350, 550) is its
    // centre.
    const testsupport::Rgb red = PixelAt(d.path, 1, 350, 550);
    EXPECT_TRUE(red.r > 200 && red.g < 60 && red.b < 60) << red.r << " " << red.g << " " << red.b;
}

TEST(ImportedPageResources, AnAuthoredTemplateNamedLikeAnImportedImageIsRenamed) {
    ImportedDoc d;
    // A black square template, then an imported page whose image has its name.
    pdfSetPageCoords(d.pdf, ZORVA_COORDS_BOTTOM_UP);
    const int32_t tpl = pdfBeginTemplate(d.pdf, 100, 100);
    ASSERT_GT(tpl, 0);
    pdfSetFillColor(d.pdf, 0x0000FF);
    pdfRectangle(d.pdf, ZORVA_FILL, 0, 0, 100, 100);
    pdfEndTemplate(d.pdf);
    const auto& templates = d.Doc().Part<zorva::GraphicsResources>().graphics.templates;
    ASSERT_FALSE(templates.empty());
    // The alias is taken from the template table, not assumed, because the imported image must
    // carry exactly this name to collide. It is copied so that it does not depend on the table
    // entry afterwards.
    const std::string alias = templates.back().alias;
    const uint32_t image = d.Pool(GrayImage(30, 20, 0));
    d.ImportedPage(d.Pool(Dict({{"XObject", Dict({{alias.c_str(), Ref(image)}})}})), ShowXObject(alias, 100, 100));
    // The template is placed by its handle, so the caller never sees the rename; the square covers
    // 300 to 400 across and 100 to 200 up.
    ASSERT_EQ(pdfPlaceTemplate(d.pdf, tpl, 300, 100, 100, 100), -1);
    d.Save();

    EXPECT_TRUE(IsBlack(PixelAt(d.path, 1, 150, 150)));  // the imported image under its own name
    const testsupport::Rgb red = PixelAt(d.path, 1, 350, 150);
    EXPECT_TRUE(red.r > 200 && red.g < 60 && red.b < 60) << red.r << " " << red.g << " " << red.b;
    const std::string xobjects = testsupport::MutoolShowCompact(d.path, "pages/1/Resources/XObject");
    EXPECT_NE(xobjects.find("/" + alias + " "), std::string::npos) << xobjects;
    // The first "Tpl" name free of the imported one.
    std::string renamed;
    // The empty start value makes the loop run at least once. If alias is "Tpl1", k = 1 gives the
    // taken name and k = 2 ends with "Tpl2"; with any other alias the first pass already ends with
    // "Tpl1".
    for (int k = 1; renamed.empty() || renamed == alias; ++k) renamed = "Tpl" + std::to_string(k);
    // The blank after the name keeps a longer one from matching: "/Tpl1 " is not found in "/Tpl10
    // ".
    EXPECT_NE(xobjects.find("/" + renamed + " "), std::string::npos) << xobjects;
}

TEST(ImportedPageResources, ImportedTemplatesAreWrittenFromThePool) {
    ImportedDoc d;
    const uint32_t image = d.Pool(GrayImage(30, 20, 0));
    const uint32_t formRes = d.Pool(Dict({{"XObject", Dict({{"Im1", Ref(image)}})}}));
    IPtr<zorva::IPdfStreamObj> form = zorva::PdfStreamObj();
    form->Put("Type", zorva::PdfNameObj("XObject"));
    form->Put("Subtype", zorva::PdfNameObj("Form"));
    IPtr<zorva::IPdfArray> bbox = zorva::PdfArray();
    for (int v : {0, 0, 100, 100}) bbox->Add(zorva::PdfInt(v));
    form->Put("BBox", bbox);
    form->Put("Resources", Ref(formRes));
    const std::string body = ShowXObject("Im1", 0, 0);
    form->SetData(body.data(), body.size());
    const uint32_t formNum = d.Pool(form);

    // The entry is put straight into the template table in the state under test: objectIndex holds
    // the pool number of the form and authored is false, so the form has to be taken from the
    // pool.
    zorva::TemplateEntry t;
    t.handle = 9;
    t.objectIndex = static_cast<int32_t>(formNum);
    t.alias = "Tpl9";
    t.authored = false;
    d.Doc().Part<zorva::GraphicsResources>().graphics.templates.push_back(std::move(t));

    ASSERT_EQ(pdfAppend(d.pdf), -1);
    TRuzuvAduPage& page = *d.Doc().content.pages.back();
    // The page must list the alias as used and the content must name the same alias, or /Tpl9
    // would have no resource to resolve to.
    page.UseTemplate("Tpl9");
    // The matrix moves the form's box from 0..100 to 100..200 both ways, so the pixel at (150,
    // 150) falls in its middle.
    page.EnsureContent()->Buffer() += "q 1 0 0 1 100 100 cm /Tpl9 Do Q\n";
    d.Save();

    EXPECT_TRUE(IsBlack(PixelAt(d.path, 1, 150, 150)));
    // Exactly one form: the pool object itself is written, with no second copy made for the table
    // entry.
    EXPECT_EQ(CountOf(QdfText(d.path), "/Subtype /Form"), 1);
}

}  // namespace
