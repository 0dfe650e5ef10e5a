// Templates, separations and DeviceN attributes through the exports: the
// content they write and the records they fill.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using Pdf = testsupport::DocWithPage;

TEST(GraphicsExports, TemplatesNeverDrawThemselves) {
    Pdf p;
    // This template stays open while b is created, so the canvases are nested and each
    // pdfEndTemplate closes the innermost one.
    const int32_t a = pdfBeginTemplate(p.h, 10, 10);
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 0, 0, 0, 0), 0);  // on its own canvas
    const int32_t b = pdfBeginTemplate(p.h, 10, 10);
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 0, 0, 0, 0), 0);  // on a canvas opened inside it
    pdfEndTemplate(p.h);
    // Allowed, because b is closed and does not contain a. From here on a depends on b.
    EXPECT_EQ(pdfPlaceTemplate(p.h, b, 0, 0, 0, 0), -1);  // a draws b
    pdfEndTemplate(p.h);
    // Reopening b tests the indirect loop: a already draws b, so placing a on b would make b draw
    // itself through a.
    EXPECT_EQ(pdfEditTemplate2(p.h, b), -1);
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 0, 0, 0, 0), 0);  // b inside a inside b
    pdfEndTemplate(p.h);
    // With both canvases closed the target is the page, where a can be drawn without a loop.
    EXPECT_EQ(pdfPlaceTemplate(p.h, a, 0, 0, 0, 0), -1);
    // No page, no placement, even with a canvas open.
    pdfEndPage(p.h);
    pdfBeginTemplate(p.h, 5, 5);
    EXPECT_EQ(pdfPlaceTemplate(p.h, b, 0, 0, 0, 0), 0);
}

TEST(GraphicsExports, AutoTemplatesGoOnLaterPages) {
    Pdf p;
    const int32_t t = pdfBeginTemplate(p.h, 10, 10);
    pdfEndTemplate(p.h);
    pdfEndPage(p.h);
    pdfAppend(p.h);
    pdfEndPage(p.h);
    // Registered after two pages are finished. It must affect only pages appended from now on, and
    // an unknown template handle is refused.
    ASSERT_EQ(pdfAutoTemplate(p.h, t, 5, 6, 0, 0), -1);
    EXPECT_EQ(pdfAutoTemplate(p.h, 99, 5, 6, 0, 0), 0);
    pdfAppend(p.h);
    // The content is there straight after the append, with no drawing call. The 5 and 6 become the
    // translation, and q and Q keep it from affecting what follows.
    EXPECT_EQ(p.Content(), "q\n1 0 0 1 5 6 cm\n/Tpl1 Do\nQ\n");
    pdfEndPage(p.h);
    pdfAppend(p.h);
    EXPECT_NE(p.Content().find("/Tpl1 Do"), std::string::npos);
    pdfEndPage(p.h);
    // The two earlier pages are reopened to show that neither registering the template nor editing
    // the page adds it to them.
    for (int page : {1, 2}) {
        pdfEditPage(p.h, page);
        EXPECT_EQ(p.Content(), "") << page;
        pdfEndPage(p.h);
    }
    // Deleting the template also ends its automatic placement, so the next page starts empty.
    pdfDeleteTemplate(p.h, t);
    pdfAppend(p.h);
    EXPECT_EQ(p.Content(), "");
}

TEST(GraphicsExports, SeparationsAndDeviceNAttributes) {
    Pdf p;
    EXPECT_EQ(pdfCreateSeparationCS(p.h, "", 0, 0, 0), -1);
    EXPECT_EQ(pdfCreateSeparationCS(p.h, nullptr, 0, 0, 0), 0);
    const int32_t sep = pdfCreateSeparationCS(p.h, "Gold", 7, 0, 0x00D7FF);
    ASSERT_GT(sep, 0);
    const char* name = nullptr;
    // A value the call would not return, so the 0 checked below has to come from the export.
    int32_t alternate = -5;
    // No colour space is named here: the export reports the current separation, which the creation
    // above has set.
    EXPECT_EQ(pdfGetSeparationInfo(p.h, &name, &alternate), -1);
    EXPECT_STREQ(name, "Gold");
    EXPECT_EQ(alternate, 0);
    EXPECT_EQ(pdfChangeSeparationColor(p.h, sep, 0xFF, 2), -1);
    EXPECT_EQ(pdfGetSeparationInfo(p.h, &name, &alternate), -1);
    EXPECT_EQ(alternate, 2);

    const char* names[] = {"Gold", "Cyan", "Magenta"};
    // The count of 2 takes only the first two names, and the function matches it by dropping two
    // inputs and leaving one value.
    const int32_t dn = pdfCreateDeviceNColorSpace(p.h, names, 2, "{pop pop 0}", 2);
    EXPECT_EQ(pdfSetSeparationInfo(p.h, dn), 0);
    EXPECT_EQ(pdfSetSeparationInfo(p.h, sep), -1);
    const int32_t spaces[] = {sep, sep, 77};
    EXPECT_EQ(pdfAddDeviceNSeparations(p.h, dn, names, spaces, 3), -1);
    EXPECT_EQ(pdfAddDeviceNSeparations(p.h, sep, names, spaces, 3), 0);
    // Starts one name in, so Cyan and Magenta are added. The refused empty list after it must not
    // disturb them, as the process count of 2 read below confirms.
    EXPECT_EQ(pdfAddDeviceNProcessColorants(p.h, dn, names + 1, 2, 1), -1);
    EXPECT_EQ(pdfAddDeviceNProcessColorants(p.h, dn, names, 0, 1), 0);

    ZorvaColorSpaceObj obj;
    ASSERT_EQ(pdfGetColorSpaceObj(p.h, dn, &obj), -1);
    ZorvaDeviceNAttributes attrs;
    // Filling the record first shows that the size and the count are written by the call and are
    // not leftovers.
    std::memset(&attrs, 0x55, sizeof attrs);
    EXPECT_EQ(pdfGetDeviceNAttributes(obj.deviceNObj, &attrs), -1);
    EXPECT_EQ(attrs.structSize, 24);
    EXPECT_EQ(attrs.processCount, 2);
    std::memset(&attrs, 0x55, sizeof attrs);
    // A document handle is not a DeviceN object. The call fails but still resets the record, so
    // the count reads 0 instead of the fill.
    EXPECT_EQ(pdfGetDeviceNAttributes(p.h, &attrs), 0);
    EXPECT_EQ(attrs.structSize, 24);
    EXPECT_EQ(attrs.processCount, 0);

    EXPECT_EQ(pdfDeleteSeparationInfo(p.h), -1);
    EXPECT_EQ(pdfGetSeparationInfo(p.h, &name, &alternate), 0);
    // The failed query also clears the name, which pointed at "Gold" until now.
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(pdfDeleteSeparationInfo(p.h), 0);
    // The handle that could be selected earlier is refused once its separation is deleted.
    EXPECT_EQ(pdfSetSeparationInfo(p.h, sep), 0);
}

TEST(GraphicsExports, ColorMaskOfAnUnknownImageFails) {
    Pdf p;
    const int32_t values[] = {0, 1};
    // The document holds no image, so handle 1 refers to nothing.
    EXPECT_EQ(pdfSetColorMask(p.h, 1, values, 2), 0);
    EXPECT_STREQ(pdfGetErrorMessage(p.h), "SetColorMask: Invalid handle!");
}

}  // namespace
