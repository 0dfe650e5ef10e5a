// Colour spaces made through the exports, used for drawing, described in
// the host record; colour conversion against the rules and transicc.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// Profile names are appended directly, so the trailing slash is needed.
const std::string kIccDir = "/usr/share/color/icc/";

struct Pdf : testsupport::DocWithPage {
    // A null message becomes an empty string, because building a std::string from a null pointer
    // is undefined.
    std::string Message() {
        const char* m = pdfGetErrorMessage(h);
        return m ? m : "";
    }
};

// In the table the codes 0, 1, 2, 5 and 6 stand for RGB, CMYK, gray, Lab and ICC. Packed colours
// hold the first component in the low byte: cyan 0.5 alone converts to red 0x80 with green and
// blue 0xFF, giving 0xFFFF80. In packed CMYK, black is the top byte.
struct ConvCase {
    std::vector<double> comps;
    int32_t source, dest;
    uint32_t expected;
};

// Expected packed colours worked out from the conversion formulas.
const ConvCase kConversions[] = {
    {{1, 0, 0}, 0, 1, 0x00FFFF00u},  // red is magenta and yellow
    {{0, 0, 0}, 0, 1, 0xFF000000u},  // black is black ink only
    {{0, 0, 0, 1}, 1, 0, 0u},       {{1, 1, 1}, 0, 2, 255u},
    {{0, 0, 0}, 0, 2, 0u},          {{1, 0, 0}, 0, 2, 76u},  // 0.3 x 255 = 76.5 rounds to the even 76
    {{0.5}, 6, 0, 0x808080u},        // no profile: the first component is gray; 127.5 rounds to 128
    {{0.5}, 2, 0, 0x808080u},        //
    {{100, 0, 0}, 5, 0, 0xFFFFFFu},  // Lab white
    {{1, 1, 1}, 0, 5, 0x8080FFu},    // L 100 (255), a and b 0 (+128)
    {{0.5}, 1, 0, 0xFFFF80u},        // one CMYK component given: the rest count as 0
};

TEST(ColourConversion, FollowsTheFormulas) {
    for (const ConvCase& c : kConversions) {
        // Exactly as many components on the heap as given: any read beyond them is caught.
        std::vector<double> comps(c.comps);
        EXPECT_EQ(pdfConvColor(comps.data(), static_cast<uint32_t>(comps.size()), c.source, nullptr, c.dest),
                  c.expected)
            << "from " << c.source << " to " << c.dest << " first " << c.comps[0];
    }
    // Null components yield 0 whatever count is claimed; 0 is also packed RGB black, so the result
    // alone does not tell the two apart.
    EXPECT_EQ(pdfConvColor(nullptr, 3, 0, nullptr, 0), 0u);
}

struct IccCase {
    const char* profile;
    std::vector<double> comps;  // 0..1
    const char* transiccInput;  // the same colour as transicc reads it (0..255, CMYK in percent)
    double tolerance;
};

const IccCase kIccCases[] = {
    {"compatibleWithAdobeRGB1998.icc", {0.5, 0.4, 0.3}, "127.5 102 76.5", 2},
    {"compatibleWithAdobeRGB1998.icc", {0.1, 0.6, 0.3}, "25.5 153 76.5", 2},  // red beyond sRGB: clipped
    {"Gray.icc", {128 / 255.0}, "128", 2},
    {"Gray.icc", {64 / 255.0}, "64", 2},
    // A table profile: our multilinear interpolation of its grid differs a
    // little from transicc's tetrahedral one.
    {"ghostscript/default_cmyk.icc", {0.2, 0.4, 0.6, 0.1}, "20 40 60 10", 5},
};

// sRGB 0..255 of one colour through the profile, as transicc computes it.
bool TransiccToSRGB(const std::string& profile, const std::string& input, int intent, double out[3]) {
    // The input reaches transicc through a shell pipe, and the values sit between single quotes,
    // so neither the path nor the input may contain one.
    const auto r = testsupport::RunTool({"sh", "-c",
                                         "printf '%s\\n' '" + input + "' | transicc -c0 -n -t" +
                                             std::to_string(intent) + " -i '" + profile + "' -o '*sRGB'"});
    if (r.status != 0) return false;
    // The result is taken from the last line that is not blank, so earlier output lines do not
    // matter. Empty output leaves an empty line, and the extraction below then fails.
    const size_t last = r.output.find_last_not_of(" \n");
    const size_t lineStart = r.output.rfind('\n', last);
    std::istringstream line(r.output.substr(lineStart == std::string::npos ? 0 : lineStart + 1));
    // Fewer than three readable numbers give false, so the caller's assertion stops the test
    // before it compares unset values.
    return static_cast<bool>(line >> out[0] >> out[1] >> out[2]);
}

TEST(ColourConversion, IccProfilesAgreeWithTransicc) {
    for (const IccCase& c : kIccCases) {
        const std::string path = kIccDir + c.profile;
        const std::string profile = testsupport::ReadFile(path);
        ASSERT_FALSE(profile.empty()) << path;
        // These are the ICC intents perceptual (0) and relative colorimetric (1); the same number
        // goes to transicc and to the export.
        for (int intent : {0, 1}) {
            double expected[3];
            ASSERT_TRUE(TransiccToSRGB(path, c.transiccInput, intent, expected)) << c.profile;
            // The profile is passed as a bare pointer with no length. The 0 after it is the
            // destination, RGB.
            const uint32_t packed = pdfConvColorEx(c.comps.data(), static_cast<uint32_t>(c.comps.size()), 6,
                                                   profile.data(), 0, intent);
            // Shifting by 8 x i picks red, green and blue in turn, red being the low byte. A
            // packed channel cannot leave 0..255, so transicc's value is clamped to that range
            // before comparing.
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(static_cast<double>((packed >> (8 * i)) & 0xFF),
                            std::clamp(expected[i], 0.0, 255.0), c.tolerance)
                    << c.profile << " " << c.transiccInput << " channel " << i << " intent " << intent;
        }
    }
}

TEST(ColourSpaceExports, HandlesCountFromThreeAndFailuresConsumeNone) {
    Pdf pdf;
    const float white[] = {0.9505f, 1, 1.089f};
    // The first handle is 3. The two failures that follow take no number, which is why the Lab
    // space further down gets 4. Lab (5) is accepted without a white point.
    EXPECT_EQ(pdfCreateCIEColorSpace(pdf.h, 3, white, nullptr, nullptr, nullptr), 3);
    EXPECT_EQ(pdfCreateCIEColorSpace(pdf.h, 7, white, nullptr, nullptr, nullptr), -1);
    const uint8_t lookup[3] = {1, 2, 3};
    EXPECT_EQ(pdfCreateIndexedColorSpace(pdf.h, 0, 0, lookup, 3, 257), -1);
    EXPECT_EQ(pdfCreateCIEColorSpace(pdf.h, 5, nullptr, nullptr, nullptr, nullptr), 4);
    EXPECT_EQ(pdfCreateCIEColorSpace(nullptr, 5, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST(ColourSpaceExports, IccProfilesAreCheckedForTheSignature) {
    Pdf pdf;
    // 132 bytes are the 128-byte ICC header plus the 4-byte tag count, the least that is accepted:
    // with the signature in place at offset 36, a length of 131 still fails.
    std::vector<uint8_t> bytes(132, 0);
    EXPECT_EQ(pdfCreateICCBasedColorSpaceEx(pdf.h, bytes.data(), 10), -1);
    EXPECT_EQ(pdf.Message(), "CreateICCBasedColorSpace: Invalid or damaged ICC profile!");
    std::memcpy(bytes.data() + 36, "acsp", 4);
    EXPECT_EQ(pdfCreateICCBasedColorSpaceEx(pdf.h, bytes.data(), 131), -1);
    EXPECT_EQ(pdfCreateICCBasedColorSpaceEx(pdf.h, bytes.data(), 132), 3);
    EXPECT_EQ(pdfCreateICCBasedColorSpaceEx(pdf.h, nullptr, 132), -1);

    EXPECT_EQ(pdfCreateICCBasedColorSpaceA(pdf.h, (kIccDir + "missing.icc").c_str()), -1);
    EXPECT_EQ(pdfCreateICCBasedColorSpaceA(pdf.h, ""), -1);
    const std::string cmyk = kIccDir + "ghostscript/default_cmyk.icc";
    // Copying char by char into 16-bit units is correct because the path is plain ASCII; the
    // terminating zero must be added by hand.
    std::vector<uint16_t> wide(cmyk.begin(), cmyk.end());
    wide.push_back(0);
    const int32_t h = pdfCreateICCBasedColorSpaceW(pdf.h, wide.data());
    ASSERT_EQ(h, 4);

    ZorvaColorSpaceObj rec;
    ASSERT_EQ(pdfGetColorSpaceObj(pdf.h, h, &rec), -1);
    // The space itself is ICC based (6), while its device equivalent is CMYK (1), matching the
    // four components.
    EXPECT_EQ(rec.family, 6);
    EXPECT_EQ(rec.deviceEquivalent, 1);
    EXPECT_EQ(rec.numComps, 4);
    EXPECT_EQ(rec.numComps2, 4);
    EXPECT_EQ(rec.handle, h);
    EXPECT_EQ(rec.deviceNObj, nullptr);
    ASSERT_NE(rec.selfObj, nullptr);

    ZorvaColorSpaceObj alt;
    ASSERT_EQ(pdfGetColorSpaceObjEx(rec.alternateObj, &alt), -1);
    EXPECT_EQ(alt.family, 1);
    EXPECT_EQ(alt.deviceEquivalent, 1);
    EXPECT_EQ(alt.numComps, 4);
    // The alternate is a plain device space, not one made through a create call, so it has no
    // handle and reports -1.
    EXPECT_EQ(alt.handle, -1);

    ZorvaColorSpaceObj self;
    ASSERT_EQ(pdfGetColorSpaceObjEx(rec.selfObj, &self), -1);
    EXPECT_EQ(self.family, 6);
    EXPECT_EQ(self.handle, h);
    // A record read through selfObj has no selfObj of its own, so following the pointer ends after
    // one step.
    EXPECT_EQ(self.selfObj, nullptr);

    ZorvaColorSpaceObj again;
    pdfGetColorSpaceObj(pdf.h, h, &again);
    EXPECT_EQ(again.selfObj, rec.selfObj) << "one descriptor per colour space";
    // The record still holds family 6 from the call before, so the 0 below shows that a failed
    // lookup resets it.
    EXPECT_EQ(pdfGetColorSpaceObj(pdf.h, 99, &again), 0);
    EXPECT_EQ(again.family, 0);
    EXPECT_EQ(pdfGetColorSpaceObjEx(pdf.h, &again), 0) << "a document is no descriptor";
}

TEST(ColourSpaceExports, IndexedSpacesCheckTheirBaseAndTable) {
    Pdf pdf;
    std::vector<uint8_t> table(768, 7);
    // An RGB base needs three bytes per entry: 256 x 3 = 768, so 767 is one byte short.
    EXPECT_EQ(pdfCreateIndexedColorSpace(pdf.h, 0, 0, table.data(), 767, 256), -1) << "table too short";
    EXPECT_EQ(pdfCreateIndexedColorSpace(pdf.h, 0, 0, nullptr, 768, 256), -1);
    EXPECT_EQ(pdfCreateIndexedColorSpace(pdf.h, 8, 0, table.data(), 768, 2), -1) << "Indexed base";
    const int32_t indexed = pdfCreateIndexedColorSpace(pdf.h, 0, 0, table.data(), 768, 256);
    ASSERT_EQ(indexed, 3);

    const int32_t lab = pdfCreateCIEColorSpace(pdf.h, 5, nullptr, nullptr, nullptr, nullptr);
    // The base code and the handle must agree. The table is long enough here, so the mismatch is
    // what makes the call fail.
    EXPECT_EQ(pdfCreateIndexedColorSpace(pdf.h, 4, lab, table.data(), 768, 2), -1) << "Lab named as CalRGB";
    // Lab has three components, so two entries need exactly 6 bytes. The rejected calls used no
    // handles, hence 5 after the Lab space's 4.
    EXPECT_EQ(pdfCreateIndexedColorSpace(pdf.h, 5, lab, table.data(), 6, 2), 5);

    EXPECT_EQ(pdfSetExtFillColorSpace(pdf.h, 42), 0);
    EXPECT_EQ(pdfSetExtFillColorSpace(pdf.h, indexed), -1);
    // In an Indexed space the colour value is the table index, written as it stands. The resource
    // name CS3 carries the handle number.
    EXPECT_EQ(pdfSetFillColor(pdf.h, 5), -1);
    EXPECT_EQ(pdf.Content(), "/CS3 cs\n5 scn\n");
}

TEST(ColourSpaceExports, DeviceNWritesEveryColorant) {
    Pdf pdf;
    // The null name in the middle still counts as a colorant: the space made below reports five
    // components.
    const char* names[] = {"A", "B", nullptr, "D", "E"};
    EXPECT_EQ(pdfCreateDeviceNColorSpace(pdf.h, names, 5, nullptr, 0), -1);
    EXPECT_EQ(pdfCreateDeviceNColorSpace(pdf.h, names, 0, "{}", 0), -1);
    EXPECT_EQ(pdfCreateDeviceNColorSpace(pdf.h, names, 5, "", 0), -1);
    // The function starts with five tints on the stack. Four pops leave the first, which becomes 1
    // minus itself, followed by two zeros: a first tint of 0.5 gives 0.5 0 0.
    const int32_t h = pdfCreateDeviceNColorSpace(pdf.h, names, 5, "{pop pop pop pop 1 exch sub 0 0}", 7);
    ASSERT_EQ(h, 3);

    ZorvaColorSpaceObj rec;
    ASSERT_EQ(pdfGetColorSpaceObj(pdf.h, h, &rec), -1);
    EXPECT_EQ(rec.family, 10);
    EXPECT_EQ(rec.deviceEquivalent, 0);
    EXPECT_EQ(rec.numComps, 5);
    EXPECT_NE(rec.deviceNObj, nullptr);

    EXPECT_EQ(pdfSetExtColorSpace(pdf.h, h), -1);
    // The packed value is read from the low byte up, each byte divided by 255: 1 gives 0.003922
    // and 4 gives 0.015686. Four bytes cannot reach the fifth colorant, which is written as 0.
    EXPECT_EQ(pdfSetFillColor(pdf.h, 0x04030201), -1);
    const float tints[] = {0.5f, 0, 0, 0, 1};
    // The refused call must leave no operators behind; the content below holds a single stroke
    // colour.
    EXPECT_EQ(pdfSetStrokeColorF(pdf.h, tints, 4), 0) << "five components needed";
    EXPECT_EQ(pdfSetStrokeColorF(pdf.h, tints, 5), -1);
    EXPECT_EQ(pdf.Content(),
              "/CS3 cs\n0.003922 0.007843 0.011765 0.015686 0 scn\n/CS3 CS\n0.5 0 0 0 1 SCN\n");
}

}  // namespace
