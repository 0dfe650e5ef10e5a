// Output intents added through the exports and directly: the condition
// each profile gives (judged by a python reading of the profile) and the
// components it counts.

#include "save/output_intents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// Each test opens a fresh document through this fixture, adds output intents and then reads the
// stored entries back. Calls go through the exported functions or straight to AddOutputIntentH,
// while Tables() reaches the document's own list, so a test sees both the returned value and what
// was kept. Profiles come either from installed files or from MlucProfile, which builds one in
// memory.
struct Pdf : testsupport::DocWithPage {
    zorva::TRuzuvAduDoc& Doc() { return testsupport::DocOf(h); }
    zorva::GraphicsTables& Tables() { return Doc().Part<zorva::GraphicsResources>().graphics; }
};

TEST(GraphicsExports, OutputIntents) {
    const std::string icc = "/usr/share/color/icc/";
    Pdf p;
    EXPECT_EQ(pdfAddOutputIntentA(p.h, (icc + "compatibleWithAdobeRGB1998.icc").c_str()), 0);
    EXPECT_EQ(pdfAddOutputIntentA(p.h, (icc + "Gray.icc").c_str()), 1);
    // A reference, not a copy, so the checks after the deletes and direct adds see the current
    // list.
    const auto& list = p.Tables().outputIntents;
    for (const auto& [index, file] :
         {std::pair{0, "compatibleWithAdobeRGB1998.icc"}, std::pair{1, "Gray.icc"}}) {
        const auto py = testsupport::RunTool(
            {"python3", std::string(ZORVA_SOURCE_DIR) + "/tests/save/icc_desc.py", icc + file});
        // The script's output ends in a newline, which the stored identifier lacks.
        EXPECT_EQ(list[index].identifier + "\n", py.output) << file;
    }
    EXPECT_EQ(list[0].components, 3);
    EXPECT_EQ(list[1].components, 1);
    EXPECT_EQ(pdfDeleteOutputIntent(p.h, 5), -1);
    EXPECT_EQ(pdfDeleteOutputIntent(p.h, 0), 1);
    // The gray profile has moved from index 1 to 0, so indices held from before a delete no longer
    // fit.
    EXPECT_EQ(list[0].components, 1);
    EXPECT_EQ(pdfDeleteOutputIntent(p.h, 1), -1);

    // Direct adds: an odd component count becomes 3, an empty condition "sRGB".
    const uint8_t bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(AddOutputIntentH(p.Doc(), bytes, 4, 2, ""), 1);
    EXPECT_EQ(list[1].components, 3);
    EXPECT_EQ(list[1].identifier, "sRGB");
    EXPECT_EQ(AddOutputIntentH(p.Doc(), bytes, 0, 3, "x"), -1);
}

// A minimal profile whose description is a multi-localised Unicode tag.
std::vector<uint8_t> MlucProfile(const std::u16string& text) {
    // A 128-byte header, a 4-byte tag count and one 12-byte tag entry: the tag data starts at 144.
    std::vector<uint8_t> p(132 + 12, 0);
    std::memcpy(p.data() + 36, "acsp", 4);
    std::memcpy(p.data() + 16, "CMYK", 4);
    auto be32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    be32(128, 1);
    std::memcpy(p.data() + 132, "desc", 4);
    const uint32_t offset = static_cast<uint32_t>(p.size());
    // 16 bytes of tag header and one 12-byte record precede the UTF-16 text; 14 characters give 28
    // + 28 = 56.
    const uint32_t size = 28 + 2 * static_cast<uint32_t>(text.size());
    be32(136, offset);
    be32(140, size);
    p.resize(offset + size, 0);
    std::memcpy(p.data() + offset, "mluc", 4);
    be32(offset + 8, 1);
    be32(offset + 12, 12);
    be32(offset + 20, 2 * static_cast<uint32_t>(text.size()));
    // Counted from the start of the tag, not of the profile.
    be32(offset + 24, 28);
    for (size_t i = 0; i < text.size(); ++i) {
        p[offset + 28 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
        p[offset + 29 + 2 * i] = static_cast<uint8_t>(text[i]);
    }
    return p;
}

TEST(GraphicsExports, OutputIntentConditionFromUnicodeDescription) {
    Pdf p;
    const auto plain = MlucProfile(u" Test Profile ");
    const auto accented = MlucProfile(u"Caf\u00e9");
    ASSERT_EQ(pdfAddOutputIntentEx(p.h, plain.data(), static_cast<uint32_t>(plain.size())), 0);
    ASSERT_EQ(pdfAddOutputIntentEx(p.h, accented.data(), static_cast<uint32_t>(accented.size())), 1);
    // The blanks around the description are trimmed.
    EXPECT_EQ(p.Tables().outputIntents[0].identifier, "Test Profile");
    EXPECT_EQ(p.Tables().outputIntents[0].components, 4);
    // U+00E9 lies outside ASCII and is stored as a question mark.
    EXPECT_EQ(p.Tables().outputIntents[1].identifier, "Caf?");
}

}  // namespace
