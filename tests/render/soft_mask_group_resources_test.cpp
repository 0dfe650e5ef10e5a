// The group of a soft mask is a form XObject with its own /Resources: the
// shadings, images, forms and graphics states its content names are looked
// up there, not among the page's. Each row is a page whose blue square is
// painted through a luminosity mask, the mask drawn from something named
// only in the group's resources, or under a name the page also uses for
// something else. Held to the fidelity rule at 150 dpi against
// `mutool draw -N` and pdftoppm, on a page of whole pixels at that
// resolution.

#include <gtest/gtest.h>

#include <string>

#include "render/judge_routes.h"
#include "render/render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

constexpr int kDpi = 150;

// Objects 5 and up, shared by the rows: a black-to-white axial shading, its
// reverse, a grey ramp image of four samples, a form that paints two grey
// boxes, and a form that draws image Im0 of its own resources over the box.
const char* const kDarkToLight =
    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
const char* const kLightToDark =
    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 200 0] "
    "/Function << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >> >>";

struct MaskCase {
    const char* label;
    const char* groupResources;  // the /Resources of the mask's group
    const char* groupContent;
    const char* pageResources;  // beside /ExtGState << /GS0 (the mask state) >>
};

const MaskCase kCases[] = {
    {"shading named only in the group", "<< /Shading << /Sh0 5 0 R >> >>", "/Sh0 sh", ""},
    {"image named only in the group", "<< /XObject << /Im0 7 0 R >> >>", "q 200 0 0 100 0 0 cm /Im0 Do Q",
     ""},
    {"form named only in the group", "<< /XObject << /Fm0 8 0 R >> >>", "/Fm0 Do", ""},
    // The page's Sh0 runs the other way: taken from the page, the mask
    // turns round.
    {"shading name the page also uses", "<< /Shading << /Sh0 5 0 R >> >>", "/Sh0 sh",
     "/Shading << /Sh0 6 0 R >>"},
    // The page's GS0 is the masking state itself; the group's GS0 halves
    // the alpha of what the group paints.
    {"graphics state name the page also uses",
     "<< /ExtGState << /GS0 << /ca 0.5 >> >> /Shading << /Sh0 5 0 R >> >>", "/GS0 gs /Sh0 sh", ""},
    // A form inside the group names Im0 in its own resources, and the page
    // has an Im0 of its own: a black box.
    {"form in the group whose image name the page also uses", "<< /XObject << /Fm1 9 0 R >> >>", "/Fm1 Do",
     "/XObject << /Im0 10 0 R >>"},
};

TEST(SoftMaskGroupResourcesFidelity, MaskContentUsesTheGroupsOwnNames) {
    for (const MaskCase& c : kCases) {
        const std::string group = testsupport::StreamObj(
            "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceGray >> "
            "/Resources " +
                std::string(c.groupResources),
            c.groupContent);
        const std::string resources =
            "<< /ExtGState << /GS0 << /SMask << /S /Luminosity /G 11 0 R >> >> >> " +
            std::string(c.pageResources) + " >>";
        const std::string content = "q /GS0 gs 0 0 1 rg 10 10 180 80 re f Q 1 0 0 rg 5 5 20 20 re f\n";
        const std::vector<std::string> objects = {
            kDarkToLight,
            kLightToDark,
            testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 4 /Height 1 /ColorSpace "
                                   "/DeviceGray /BitsPerComponent 8 "
                                   "/Filter /ASCIIHexDecode",
                                   "20 60 A0 F0>"),
            testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 200 100]",
                                   "0.9 g 24 24 144 48 re f 0.4 g 72 36 48 24 re f"),
            testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /XObject "
                                   "<< /Im0 7 0 R >> >>",
                                   "q 200 0 0 100 0 0 cm /Im0 Do Q"),
            testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                                   "/DeviceGray /BitsPerComponent 8 "
                                   "/Filter /ASCIIHexDecode",
                                   "00>"),
            group,
        };
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(path, testsupport::OnePagePdf(192, 96, resources, content, objects));
        renderpictures::JudgeBothRoutes(c.label, path, bmp, kDpi);
    }
}

// The masking state belongs to a form the page draws: the mask group's own
// resources are gathered from there as from the page's own states.
TEST(SoftMaskGroupResourcesFidelity, MaskStateOfAFormThePageDraws) {
    const std::string group = testsupport::StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceGray >> "
        "/Resources << /Shading << /Sh0 5 0 R >> >>",
        "/Sh0 sh");
    const std::string form = testsupport::StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 200 100] /Resources << /ExtGState << /GS0 << /SMask << "
        "/S /Luminosity /G 6 0 R >> >> >> >>",
        "q /GS0 gs 0 0 1 rg 10 10 180 80 re f Q");
    const std::string resources = "<< /XObject << /Fm0 7 0 R >> >>";
    const std::string content = "/Fm0 Do 1 0 0 rg 5 5 20 20 re f\n";
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    testsupport::WriteFile(path,
                           testsupport::OnePagePdf(192, 96, resources, content, {kDarkToLight, group, form}));
    renderpictures::JudgeBothRoutes("mask state of a form", path, bmp, kDpi);
}

}  // namespace
