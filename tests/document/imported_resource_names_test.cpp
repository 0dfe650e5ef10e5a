// Aliases the document hands out for its own resources keep clear of the
// names that imported pages and imported templates already use.

#include <gtest/gtest.h>

#include <string>

#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/optional_content.h"
#include "serializer/imported_fixture.h"

namespace {

using namespace importedfixture;
using zorva::IPtr;

TEST(ImportedResourceNames, NewDocumentAliasesAvoidImportedNames) {
    ImportedDoc d;
    zorva::TRuzuvAduDoc& doc = d.Doc();
    auto& graphics = doc.Part<zorva::GraphicsResources>();
    auto& layers = doc.Part<zorva::OptionalContent>();
    // No imported names yet: the numbers asked for.
    EXPECT_EQ(graphics.NextFreeCSAlias(1), "CS1");

    IPtr<zorva::IPdfDict> groups = Dict({{"OC1", zorva::PdfNull()}, {"OC2", zorva::PdfNull()}});
    d.ImportedPage(d.Pool(Dict({{"ColorSpace", Dict({{"CS1", zorva::PdfNameObj("DeviceRGB")}})},
                                {"Properties", Ref(d.Pool(groups))}})),
                   "");
    // A template from an import brings its names too, through a reference.
    IPtr<zorva::IPdfStreamObj> form = zorva::PdfStreamObj();
    form->Put("Resources", Ref(d.Pool(Dict({{"ExtGState", Dict({{"GS1", zorva::PdfNull()}, {"GS2", zorva::PdfNull()}})}}))));
    zorva::TemplateEntry t;
    t.handle = 5;
    t.objectIndex = static_cast<int32_t>(d.Pool(form));
    t.alias = "Tpl5";
    graphics.graphics.templates.push_back(std::move(t));

    struct Case {
        const char* what;
        std::string alias;
        const char* expected;
    };
    const Case cases[] = {
        {"colour space", graphics.NextFreeCSAlias(1), "CS2"},
        {"graphics state", graphics.NextFreeGSAlias(1), "GS3"},
        {"layer", layers.tables.groups[static_cast<size_t>(layers.CreateOCG("Layer", true) - 1)].alias, "OC3"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.alias, c.expected) << c.what;
    d.Save();
}

}  // namespace
