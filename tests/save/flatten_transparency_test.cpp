// Transparent imported pages: the test of their graphics states, their
// replacement by one RGB picture, and the conversion steps that drive both
// with pixels handed in by the test. Saved pictures are judged with qpdf and
// pdftoppm.

#include "save/flatten_transparency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "capi/convert_steps.h"
#include "foundation/flate.h"
#include "save/conversion_targets.h"
#include "support/imported_pool.h"
#include "support/pdf_bytes.h"

namespace {

using namespace importedfixture;
using zorva::IPdfDict;
using zorva::IPdfObj;
using zorva::IPtr;
using zorva::PdfInt;
using zorva::PdfNameObj;
using zorva::PdfReal;

// An imported page of the given size whose resources hold states as
// /ExtGState (none when null) and a font entry that must survive.
zorva::TRuzuvAduPage& TransparentPage(ImportedDoc& d, const IPtr<IPdfObj>& states, double width = 612,
                                      double height = 792) {
    // /F1 points at pool object 1 and takes no part in drawing. It gives the flattening test
    // something in the resources that must still be there once the graphics states are gone.
    IPtr<IPdfDict> resources = Dict({{"Font", Dict({{"F1", Ref(1)}})}});
    if (states) resources->Put("ExtGState", states);
    // A document that already has pages gets pdfEndPage before the next one is added, which lets
    // one test put several pages in the same document. A fresh document has no page to end.
    if (!d.Doc().content.pages.empty()) pdfEndPage(d.pdf);
    // The content selects /GS1 and then fills a blue 612 x 792 rectangle whatever size is passed,
    // so a smaller page is covered completely. States therefore have to be named from GS1 on.
    zorva::TRuzuvAduPage& page = d.ImportedPage(d.Pool(resources), "/GS1 gs 0 0 1 rg 0 0 612 792 re f\n");
    page.width = width;
    page.height = height;
    return page;
}

// Looks the page's resource object up in the pool. Callers write to the returned dictionary and
// later read through the same pointer what flattening did, so they rely on it being the pooled
// object and not a copy.
IPtr<IPdfDict> Resources(ImportedDoc& d, const zorva::TRuzuvAduPage& page) {
    return zorva::DynamicIPtrCast<IPdfDict>(
        d.Doc().Part<zorva::ImportedObjects>().PoolAt(page.importedResObj));
}

// A buffer of w x h pixels, each pixel's bytes following a simple pattern,
// with extra bytes behind it.
std::string Pixels(int w, int h, size_t extra = 0) {
    // Three bytes per pixel. The factors are widened before multiplying, so the product is formed
    // in size_t and not in int; 5 x 3 pixels with 4 extra bytes give 49.
    std::string p(static_cast<size_t>(w) * static_cast<size_t>(h) * 3 + extra, '\0');
    // Neighbouring bytes differ (0, 7, 14, 22 for i = 0 to 3), so swapped channels or shifted rows
    // would show when the stored picture is compared with this buffer.
    for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<char>((i * 7 + i / 3) & 0xFF);
    return p;
}

// One row of the table: the states become /GS1, /GS2 and so on, imported is written to the page's
// flag, and transparent is the answer expected from PageHasTransparencyH.
struct StateCase {
    const char* name;
    std::vector<IPtr<IPdfObj>> states;  // values of /ExtGState, in order
    bool imported;
    bool transparent;
};

// The cases share one document. Each adds a page and asks about that last page, so pages left by
// earlier cases also show that the answer belongs to the index and not to the document.
TEST(TransparencyTest, GraphicsStatesDecideAndAuthoredPagesNeverCount) {
    ImportedDoc d;
    // A state kept in the pool and named by reference, as imports leave them.
    const uint32_t pooledMultiply = d.Pool(Dict({{"BM", PdfNameObj("Multiply")}}));
    // Opaque values that are spelled out, such as /ca 1 or /BM /Normal, must not count. The last
    // row has the same state as the fill alpha row and differs in the imported flag alone.
    const StateCase cases[] = {
        {"no soft mask, full alpha, normal blending",
         {Dict({{"SMask", PdfNameObj("None")}, {"ca", PdfInt(1)}, {"BM", PdfNameObj("Normal")}})},
         true,
         false},
        {"compatible blending and a line width",
         {Dict({{"BM", PdfNameObj("Compatible")}, {"LW", PdfInt(2)}})},
         true,
         false},
        {"multiply blending", {Dict({{"BM", PdfNameObj("Multiply")}})}, true, true},
        {"fill alpha 0.5", {Dict({{"ca", PdfReal(0.5)}})}, true, true},
        {"stroke alpha 0.5", {Dict({{"CA", PdfReal(0.5)}})}, true, true},
        {"soft mask dictionary", {Dict({{"SMask", Dict({{"S", PdfNameObj("Luminosity")}})}})}, true, true},
        {"second state transparent", {Dict({{"ca", PdfInt(1)}}), Dict({{"CA", PdfReal(0.25)}})}, true, true},
        {"state behind a pool reference", {Ref(pooledMultiply)}, true, true},
        {"authored page with a transparent state", {Dict({{"ca", PdfReal(0.5)}})}, false, false},
    };
    for (const StateCase& c : cases) {
        IPtr<IPdfDict> states = zorva::PdfDict();
        // The content selects just /GS1, so the row whose second state is transparent passes only
        // if the check reads the resource dictionary beyond the state in use.
        for (size_t i = 0; i < c.states.size(); ++i) states->Put("GS" + std::to_string(i + 1), c.states[i]);
        zorva::TRuzuvAduPage& page = TransparentPage(d, states);
        // Set after the page is built, so an authored page still carries imported resources here
        // and the flag alone makes the difference.
        page.imported = c.imported ? 1 : 0;
        // The page just added is the last one, so its index is the count minus one.
        const auto index = static_cast<int32_t>(d.Doc().content.pages.size() - 1);
        // Asked before flattening, because flattening empties /ExtGState and the page would then
        // count as opaque.
        EXPECT_EQ(zorva::PageHasTransparencyH(d.Doc(), index), c.transparent) << c.name;
        // Success follows the imported flag and not the transparency: an opaque imported page is
        // flattened on request as well. Choosing which pages need it is left to the caller.
        EXPECT_EQ(zorva::FlattenPageWithImageH(d.Doc(), index, 2, 2, Pixels(2, 2)), c.imported) << c.name;
    }
    // /ExtGState itself named by reference.
    const uint32_t states = d.Pool(Dict({{"GS1", Dict({{"ca", PdfReal(0.5)}})}}));
    // Here the whole /ExtGState value is a reference, unlike the earlier case where one state
    // inside it is. Both levels have to be resolved through the pool.
    TransparentPage(d, Ref(states));
    EXPECT_TRUE(zorva::PageHasTransparencyH(d.Doc(), static_cast<int32_t>(d.Doc().content.pages.size() - 1)));
}

// x0 and y0 are the lower left corner of the source box. They are stored on the page in each case,
// but shifted decides whether they may reach the content.
struct FlattenCase {
    const char* name;
    double width, height;
    bool shifted;
    double x0, y0;
    const char* content;
};

// An image fills the unit square, so the cm matrix scales it by the page size and moves it to the
// page's origin. 400.0625 is exact in binary and lies midway between two results, so it prints as
// 400.062 by rounding half to even, while -20.1256 prints as -20.126.
TEST(TransparencyTest, FlatteningDrawsOnePictureOverThePage) {
    // Expected texts are printf's "%.3f" of the page size and origin.
    const FlattenCase cases[] = {
        {"page at the origin", 612, 792, false, 0, 0, "q 612.000 0 0 792.000 0.000 0.000 cm /FlatImg Do Q"},
        {"source box starting elsewhere", 300.25, 400.0625, true, 10.5, -20.1256,
         "q 300.250 0 0 400.062 10.500 -20.126 cm /FlatImg Do Q"},
        {"origin ignored without the offset flag", 200, 100, false, 5, 5,
         "q 200.000 0 0 100.000 0.000 0.000 cm /FlatImg Do Q"},
    };
    for (const FlattenCase& c : cases) {
        ImportedDoc d;
        // This older image is entered as both /Im0 and /FlatImg below, so the name of the new
        // picture is already taken when flattening starts.
        const uint32_t old = d.Pool(GrayImage(1, 1, 0));
        zorva::TRuzuvAduPage& page =
            TransparentPage(d, Dict({{"GS1", Dict({{"BM", PdfNameObj("Multiply")}})}}), c.width, c.height);
        // The box gets its origin in each case, so the row with origin 5, 5 and the flag off
        // proves that the flag is what counts: its matrix ends in 0.000 0.000.
        page.boxOffset = c.shifted ? 1 : 0;
        page.sourceMediaBox = {c.x0, c.y0, c.x0 + c.width, c.y0 + c.height};
        IPtr<IPdfDict> resources = Resources(d, page);
        // Put before the pool is measured and before flattening, so that flattening meets an
        // existing /XObject dictionary and has to extend it in place.
        resources->Put("XObject", Dict({{"Im0", Ref(old)}, {"FlatImg", Ref(old)}}));
        // Taken once the fixture is complete. Pool numbers start at 1, so the next object added
        // gets poolBefore + 1.
        const uint32_t poolBefore = d.Doc().Part<zorva::ImportedObjects>().PoolSize();
        // Width and height differ, so exchanging them would show in the picture's entries.
        const int w = 5, h = 3;
        // Four bytes more than the 45 that 5 x 3 pixels need: a longer buffer is accepted, but its
        // tail must not reach the picture.
        const std::string pixels = Pixels(w, h, 4);

        ASSERT_TRUE(zorva::FlattenPageWithImageH(d.Doc(), 0, w, h, pixels)) << c.name;
        // The comparison is exact, so none of the page's former operators may remain before or
        // after the picture.
        EXPECT_EQ(page.Content()->Buffer(), c.content) << c.name;

        zorva::ImportedObjects& pool = d.Doc().Part<zorva::ImportedObjects>();
        // Exactly one new object: the picture is added and the old image keeps its own place in
        // the pool, where /Im0 still refers to it.
        ASSERT_EQ(pool.PoolSize(), poolBefore + 1) << c.name;
        IPtr<IPdfDict> xobjects = zorva::DynamicIPtrCast<IPdfDict>(resources->Get("XObject"));
        ASSERT_TRUE(xobjects) << c.name;
        EXPECT_EQ(zorva::PdfGetName(xobjects->Get("Im0")), "") << c.name;
        // Still two entries, with /FlatImg second: the existing entry was redirected to the new
        // object, not joined by another.
        ASSERT_EQ(xobjects->Count(), 2) << c.name;
        EXPECT_EQ(xobjects->KeyAt(1), "FlatImg") << c.name;
        auto ref = zorva::DynamicIPtrCast<IPdfObj>(xobjects->Get("FlatImg"));
        // A PDF stream has to be an indirect object, so the entry must be a reference and not the
        // picture itself. The variable ref keeps the object alive while nums points into it.
        const auto* nums = dynamic_cast<const zorva::IPdfRefNums*>(ref.get());
        ASSERT_TRUE(nums) << c.name;
        EXPECT_EQ(nums->RefObjNum(), poolBefore + 1) << c.name;
        EXPECT_EQ(nums->RefGenNum(), 0) << c.name;

        auto image = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(pool.PoolAt(poolBefore + 1));
        ASSERT_TRUE(image) << c.name;
        const std::vector<std::string> keys = {"Type",       "Subtype",          "Width", "Height",
                                               "ColorSpace", "BitsPerComponent", "Filter"};
        // The first seven entries are fixed in this order. The count is a lower bound, so further
        // entries may follow them.
        ASSERT_GE(image->Count(), 7) << c.name;
        for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(image->KeyAt(i), keys[static_cast<size_t>(i)]) << c.name;
        EXPECT_EQ(zorva::PdfGetName(image->Get("Type")), "XObject");
        EXPECT_EQ(zorva::PdfGetName(image->Get("Subtype")), "Image");
        EXPECT_EQ(zorva::PdfGetInt(image->Get("Width"), 0), w);
        EXPECT_EQ(zorva::PdfGetInt(image->Get("Height"), 0), h);
        EXPECT_EQ(zorva::PdfGetName(image->Get("ColorSpace")), "DeviceRGB");
        EXPECT_EQ(zorva::PdfGetInt(image->Get("BitsPerComponent"), 0), 8);
        EXPECT_EQ(zorva::PdfGetName(image->Get("Filter")), "FlateDecode");
        // Built from pointer and size because compressed data can contain zero bytes, at which a
        // plain C string would end.
        const std::string packed(reinterpret_cast<const char*>(image->DataPtr()), image->DataSize());
        // Decompressing must give back the first 45 of the 49 bytes handed in, which checks the
        // pixel order and the dropped tail together.
        EXPECT_EQ(zorva::FlateDecompress(packed), pixels.substr(0, static_cast<size_t>(w * h * 3))) << c.name;

        // The /ExtGState dictionary stays but is emptied, while /Font is left alone. With no state
        // left, the page no longer counts as transparent, which the last check of the loop
        // confirms.
        IPtr<IPdfDict> states = zorva::DynamicIPtrCast<IPdfDict>(resources->Get("ExtGState"));
        ASSERT_TRUE(states) << c.name;
        EXPECT_EQ(states->Count(), 0) << c.name;
        EXPECT_TRUE(resources->HasKey("Font")) << c.name;
        EXPECT_FALSE(zorva::PageHasTransparencyH(d.Doc(), 0)) << c.name;
    }
}

// The other branch of flattening: these resources have no /XObject, so the dictionary has to be
// created before the picture can be entered. One pixel of three bytes is enough for it.
TEST(TransparencyTest, PageWithoutXObjectsGetsADictionaryForThePicture) {
    ImportedDoc d;
    zorva::TRuzuvAduPage& page = TransparentPage(d, Dict({{"GS1", Dict({{"ca", PdfReal(0.5)}})}}));
    ASSERT_TRUE(zorva::FlattenPageWithImageH(d.Doc(), 0, 1, 1, Pixels(1, 1)));
    IPtr<IPdfDict> xobjects = zorva::DynamicIPtrCast<IPdfDict>(Resources(d, page)->Get("XObject"));
    ASSERT_TRUE(xobjects);
    EXPECT_TRUE(xobjects->HasKey("FlatImg"));
}

// A request that differs from a valid one in a single respect, so that each refusal can be traced
// to one cause.
struct RefusalCase {
    const char* name;
    int32_t index;  // -2 stands for the page count
    int32_t w, h;
    long shortBy;  // bytes missing from w x h x 3
    bool withResources;
};

// After each refusal the content, the pool size and the page's transparency are compared with the
// state before, which shows that the arguments are checked before anything is written.
TEST(TransparencyTest, RefusedFlatteningChangesNothing) {
    const RefusalCase cases[] = {
        {"index -1", -1, 4, 4, 0, true},
        {"index equal to the page count", -2, 4, 4, 0, true},
        {"buffer one byte short", 0, 4, 4, 1, true},
        {"zero width", 0, 0, 4, 0, true},
        {"negative height", 0, 4, -1, 0, true},
        {"page without imported resources", 0, 4, 4, 0, false},
    };
    for (const RefusalCase& c : cases) {
        ImportedDoc d;
        zorva::TRuzuvAduPage& page = TransparentPage(d, Dict({{"GS1", Dict({{"CA", PdfReal(0.5)}})}}));
        // With object number 0 the page has no resources to look up, so there is nowhere to enter
        // a picture and no state to find.
        if (!c.withResources) page.importedResObj = 0;
        const std::string before = page.Content()->Buffer();
        const uint32_t poolBefore = d.Doc().Part<zorva::ImportedObjects>().PoolSize();
        // The page count is known only once the page exists, so the marker is replaced here; -1 is
        // passed on as it is.
        const int32_t index = c.index == -2 ? static_cast<int32_t>(d.Doc().content.pages.size()) : c.index;
        // Sizes below 1 count as 1 here. For 4 x -1 this gives 12 bytes, where casting -1 to
        // size_t would give a huge number; the buffer is then not too short, and the refusal must
        // come from the size. The short buffer of 4 x 4 has 48 - 1 = 47 bytes.
        const size_t size = static_cast<size_t>(std::max(c.w, 1)) * static_cast<size_t>(std::max(c.h, 1)) * 3;
        const std::string pixels(size - static_cast<size_t>(c.shortBy), 'x');

        EXPECT_FALSE(zorva::FlattenPageWithImageH(d.Doc(), index, c.w, c.h, pixels)) << c.name;
        // The query gets the same index outside the page list and has to answer false instead of
        // reading past the list.
        if (c.index < 0 || c.index == -2) {
            EXPECT_FALSE(zorva::PageHasTransparencyH(d.Doc(), index)) << c.name;
        }
        EXPECT_EQ(page.Content()->Buffer(), before) << c.name;
        EXPECT_EQ(d.Doc().Part<zorva::ImportedObjects>().PoolSize(), poolBefore) << c.name;
        // Page 0 is still transparent, except in the case that took its resources away.
        EXPECT_EQ(zorva::PageHasTransparencyH(d.Doc(), 0), c.withResources) << c.name;
    }
}

// Follows the pixels into a saved and rendered file, which settles what the content text alone
// cannot: that the first row lands at the top of the page and the channels keep their order.
TEST(TransparencyTest, SavedFlattenedPageShowsThePicture) {
    ImportedDoc d;
    TransparentPage(d, Dict({{"GS1", Dict({{"ca", PdfReal(0.5)}})}}));
    // 2 x 2 pixels, rows top to bottom: red, green / blue, white.
    const std::string pixels("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    // The buffer is built with its length of 12, since the literal contains zero bytes and would
    // otherwise end after the first 0xFF.
    ASSERT_TRUE(zorva::FlattenPageWithImageH(d.Doc(), 0, 2, 2, pixels));
    d.Save();
    // Positions count from the page's lower left corner. The four pixels meet at 306, 396, so 150,
    // 600 lies in the upper left quarter and must be red, and 450, 200 in the lower right one and
    // must be white.
    const struct {
        int x, y;
        testsupport::Rgb colour;
    } probes[] = {{150, 600, {255, 0, 0}},
                  {450, 600, {0, 255, 0}},
                  {150, 200, {0, 0, 255}},
                  {450, 200, {255, 255, 255}}};
    for (const auto& p : probes) {
        // A tolerance of 8 absorbs small differences in rendering. The four colours differ by 255
        // in at least one channel, so exchanged quarters cannot pass.
        const testsupport::Rgb got = PixelAt(d.path, 1, p.x, p.y);
        EXPECT_NEAR(got.r, p.colour.r, 8) << p.x << "," << p.y;
        EXPECT_NEAR(got.g, p.colour.g, 8) << p.x << "," << p.y;
        EXPECT_NEAR(got.b, p.colour.b, 8) << p.x << "," << p.y;
    }
}

// The two sets overlap without either holding the other: code 0 flattens but has no CMYK step, 24
// has the CMYK step but keeps transparency, and 28 has both. The loop runs past both ends, so 22
// and 38 test the borders of the CMYK range.
TEST(ConversionTargets, CodeSets) {
    for (int32_t code = -1; code <= 42; ++code) {
        EXPECT_EQ(zorva::IsCmykConversionCode(code), code >= 23 && code <= 37) << code;
        // PDF/A-1a forbids transparency as PDF/A-1b does.
        const bool flat = code == 0 || code == 23 || code == 25 || code == 28 || code == 29 || code == 30;
        EXPECT_EQ(zorva::IsFlatteningCode(code), flat) << code;
    }
}

// The conversion steps with a recording pixel source and CMYK conversion.
struct Recorder {
    // One entry per call, so its length also tells how many pages were rendered.
    std::vector<std::pair<int32_t, int32_t>> sizes;  // requested pixel sizes
    std::vector<std::string> cmykSaw;                // page 0 content at each CMYK call
    // When false, the source returns an empty string, which stands for a renderer that failed.
    bool givePixels = true;
    // Bytes held back from the picture; it must not exceed w * h * 3, or the unsigned size below
    // would wrap.
    long shortBy = 0;

    // The callback keeps a pointer to this Recorder, which therefore has to outlive it. The size
    // is noted before givePixels is looked at, so failed attempts are recorded too.
    zorva::PagePixelSource Source() {
        return [this](zorva::TRuzuvAduDoc&, int32_t, int32_t w, int32_t h) {
            sizes.emplace_back(w, h);
            if (!givePixels) return std::string();
            const size_t n =
                static_cast<size_t>(w) * static_cast<size_t>(h) * 3 - static_cast<size_t>(shortBy);
            return std::string(n, '\x80');
        };
    }
    // Changes nothing in the document; it copies the content of page 0, so the order of the steps
    // can be read from the copies afterwards. The document needs at least one page.
    zorva::CmykConversion Cmyk() {
        return [this](zorva::TRuzuvAduDoc& doc, const std::string&) {
            cmykSaw.push_back(doc.content.pages.front()->Content()->Buffer());
        };
    }
};

// cmykCalls is 0 without a profile or outside the CMYK codes, 1 when the page keeps its content,
// and 2 when a picture replaced it.
struct StepsCase {
    const char* name;
    int32_t code;
    const char* profile;
    bool flattened;
    int cmykCalls;
};

// Code 28 with a profile goes through both steps: the imported page is converted, flattened, and
// converted again because the new picture is RGB. Code 24 stops after the first conversion, and
// code 2 ignores the profile it is given.
TEST(ConversionSteps, TargetsDecideFlatteningAndCmyk) {
    const StepsCase cases[] = {
        {"PDF/A-1b flattens", 0, "", true, 0},
        {"PDF/A-1a flattens like PDF/A-1b", 25, "", true, 0},
        {"PDF/X-1a:2001 with a profile converts the picture too", 28, "p.icc", true, 2},
        {"PDF/A-1a with a profile converts the picture too", 25, "p.icc", true, 2},
        {"PDF/X-3:2003 without a profile", 23, "", true, 0},
        {"PDF/X-4 keeps transparency", 24, "p.icc", false, 1},
        {"PDF/A-2b keeps transparency, no CMYK", 2, "p.icc", false, 0},
        {"no target", -1, "p.icc", false, 0},
    };
    for (const StepsCase& c : cases) {
        ImportedDoc d;
        TransparentPage(d, Dict({{"GS1", Dict({{"ca", PdfReal(0.5)}})}}));
        // Copied before the steps run, since flattening replaces the page's content.
        const std::string original = d.Doc().content.pages[0]->Content()->Buffer();
        Recorder r;
        // The result speaks of flattening alone: PDF/X-4 has one CMYK conversion and still returns
        // 0.
        EXPECT_EQ(zorva::RepairColorAndTransparency(d.Doc(), c.code, c.profile, r.Source(), r.Cmyk()),
                  c.flattened ? 1 : 0)
            << c.name;
        const std::string now = d.Doc().content.pages[0]->Content()->Buffer();
        EXPECT_EQ(now != original, c.flattened) << c.name;
        // Has to stop the test on a mismatch, because front() and back() below need a list that is
        // not empty.
        ASSERT_EQ(static_cast<int>(r.cmykSaw.size()), c.cmykCalls) << c.name;
        // The first conversion sees the page as imported; a second one runs
        // after the picture replaced it.
        if (c.cmykCalls > 0) {
            EXPECT_EQ(r.cmykSaw.front(), original) << c.name;
        }
        if (c.cmykCalls > 1) {
            EXPECT_EQ(r.cmykSaw.back(), now) << c.name;
        }
    }
}

// The requested size is points / 72 * 150, rounded and held between 1 and 5000. So 612 gives 1275,
// 100 gives 208.33 and thus 208, 10000 would give 20833 and is held at 5000, and 0.1 would round
// to 0 and is raised to 1.
TEST(ConversionSteps, PixelSizeAndShortPictures) {
    // w and h are the size the source must be asked for, also in the cases where no usable picture
    // comes back.
    struct {
        const char* name;
        double width, height;
        bool givePixels;
        long shortBy;
        int32_t w, h;
        bool flattened;
    } cases[] = {
        {"letter page at 150 dpi", 612, 792, true, 0, 1275, 1650, true},
        {"large page held at 5000 pixels", 10000, 10000, false, 0, 5000, 5000, false},
        {"tiny page held at 1 pixel", 0.1, 0.2, true, 0, 1, 1, true},
        {"renderer gives nothing", 612, 792, false, 0, 1275, 1650, false},
        {"picture one byte short", 100, 50, true, 1, 208, 104, false},
    };
    for (const auto& c : cases) {
        ImportedDoc d;
        TransparentPage(d, Dict({{"GS1", Dict({{"BM", PdfNameObj("Screen")}})}}), c.width, c.height);
        // An opaque page beside it is never rendered.
        TransparentPage(d, Dict({{"GS1", Dict({{"ca", PdfInt(1)}})}}));
        Recorder r;
        r.givePixels = c.givePixels;
        r.shortBy = c.shortBy;
        // Code 0 is outside the CMYK codes, so the CMYK callback passed here plays no part.
        EXPECT_EQ(zorva::RepairColorAndTransparency(d.Doc(), 0, "", r.Source(), r.Cmyk()),
                  c.flattened ? 1 : 0)
            << c.name;
        // Two pages but one request: the opaque page is passed over, and a failed rendering is not
        // tried again.
        ASSERT_EQ(r.sizes.size(), 1u) << c.name;
        EXPECT_EQ(r.sizes[0], std::make_pair(c.w, c.h)) << c.name;
        // Without a complete picture the page stays as imported. For 208 x 104 pixels that means
        // 64896 bytes, and one less is refused.
        EXPECT_EQ(zorva::PageHasTransparencyH(d.Doc(), 0), !c.flattened) << c.name;
    }
}

// The fifth argument of the call is left out here, so the library's own conversion runs instead of
// a recorder. It reads the profile from a Ghostscript installation, which must be present on the
// machine.
TEST(ConversionSteps, PicturesOfCmykTargetsEndInCmyk) {
    // Converting before flattening alone would leave the RGB picture, which
    // PDF/X-1a forbids.
    ImportedDoc d;
    TransparentPage(d, Dict({{"GS1", Dict({{"ca", PdfReal(0.5)}})}}));
    // Fills the picture with one mid grey, since the test is about the colour space of the saved
    // picture and not its contents.
    const zorva::PagePixelSource grey = [](zorva::TRuzuvAduDoc&, int32_t, int32_t w, int32_t h) {
        return std::string(static_cast<size_t>(w) * static_cast<size_t>(h) * 3, '\x80');
    };
    ASSERT_EQ(zorva::RepairColorAndTransparency(d.Doc(), 28,
                                                "/usr/share/color/icc/ghostscript/default_cmyk.icc", grey),
              1);
    d.Save();
    const testsupport::ToolResult r = testsupport::RunTool({"pdfimages", "-list", d.path});
    ASSERT_EQ(r.status, 0) << r.output;
    // page num type width height color comp bpc ...
    std::istringstream lines(r.output);
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        std::string page, num, type, width, height, color, comp, bpc;
        // The heading and the line of dashes either fail to parse or do not start with page 1, so
        // they are skipped along with pictures of other pages.
        if (!(row >> page >> num >> type >> width >> height >> color >> comp >> bpc) || page != "1") continue;
        ++rows;
        EXPECT_EQ(width + "x" + height, "1275x1650") << line;
        EXPECT_EQ(color, "cmyk") << line;
        EXPECT_EQ(comp, "4") << line;
        EXPECT_EQ(bpc, "8") << line;
    }
    // Exactly one row: no RGB picture is left beside the CMYK one, and the checks in the loop
    // cannot pass by having had nothing to look at.
    EXPECT_EQ(rows, 1) << r.output;
}

// Uses the library's own renderer as the pixel source. The profile is empty, so no CMYK conversion
// follows and the stored bytes can be compared as RGB.
TEST(ConversionSteps, RenderedPageReplacesTheTransparentOne) {
    ImportedDoc d;
    // Blue at fill alpha 0.5 over the white page: 0.5 * 0 + 0.5 * 255 = 127.5
    // in red and green, 255 in blue.
    TransparentPage(d, Dict({{"GS1", Dict({{"ca", PdfReal(0.5)}})}}), 144, 72);
    const std::string original = d.Doc().content.pages[0]->Content()->Buffer();
    ASSERT_EQ(zorva::RepairColorAndTransparency(d.Doc(), 28, "", zorva::RenderedPagePixels), 1);
    EXPECT_NE(d.Doc().content.pages[0]->Content()->Buffer(), original);
    EXPECT_FALSE(zorva::PageHasTransparencyH(d.Doc(), 0));

    IPtr<IPdfDict> xobjects =
        zorva::DynamicIPtrCast<IPdfDict>(Resources(d, *d.Doc().content.pages[0])->Get("XObject"));
    ASSERT_TRUE(xobjects);
    const auto* ref = dynamic_cast<const zorva::IPdfRefNums*>(xobjects->Get("FlatImg").get());
    ASSERT_TRUE(ref);
    auto image = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(
        d.Doc().Part<zorva::ImportedObjects>().PoolAt(ref->RefObjNum()));
    ASSERT_TRUE(image);
    // 144 x 72 points at 150 dpi.
    EXPECT_EQ(zorva::PdfGetInt(image->Get("Width"), 0), 300);
    EXPECT_EQ(zorva::PdfGetInt(image->Get("Height"), 0), 150);
    const std::string pixels = zorva::FlateDecompress(
        std::string(reinterpret_cast<const char*>(image->DataPtr()), image->DataSize()));
    // 300 * 150 * 3 = 135000 bytes; checked first, because the samples below index into the
    // string.
    ASSERT_EQ(pixels.size(), size_t{300} * 150 * 3);
    // The first pixel, the one in row 75 and column 150, and the last. The blue rectangle is
    // larger than this page, so corners and middle must show the same mix.
    for (const size_t at : {size_t{0}, (size_t{75} * 300 + 150) * 3, pixels.size() - 3}) {
        // The cast matters where char is signed: 0x80 would read as -128. A tolerance of 2 accepts
        // 126 to 129.
        EXPECT_NEAR(static_cast<uint8_t>(pixels[at]), 127.5, 2) << at;
        EXPECT_NEAR(static_cast<uint8_t>(pixels[at + 1]), 127.5, 2) << at;
        EXPECT_EQ(static_cast<uint8_t>(pixels[at + 2]), 255) << at;
    }
}

// Pages of text and shapes under half-transparent boxes, converted to
// PDF/A-1b: each comes out as one opaque picture of itself, at the page's
// place and turn; an opaque page beside them keeps its content.
TEST(ConversionSteps, ConvertedFileFlattensTransparentPages) {
    // Both boxes measure 300 x 200 points and origin repeats the box's lower left corner, so the
    // same drawing lies at the same place inside either page.
    const struct {
        const char* name;
        const char* box;     // page entries placing it
        const char* origin;  // where the content's lower left corner lies
    } cases[] = {
        {"page at the origin", "/MediaBox [0 0 300 200]", "0 0"},
        {"media box elsewhere, turned a quarter", "/MediaBox [50 -40 350 160] /Rotate 90", "50 -40"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The leading cm moves the drawing to the box's corner. The green box, the line and the
        // text are painted before /GS1 is selected and are opaque; the two boxes after it are half
        // transparent and overlap them.
        const std::string content = std::string("1 0 0 1 ") + c.origin +
                                    " cm\n"
                                    "0 0.6 0 rg 20 20 120 90 re f\n"
                                    "0 0 0 RG 4 w 30 150 m 280 40 l S\n"
                                    "BT /F1 28 Tf 40 120 Td (Flatten me) Tj ET\n"
                                    "/GS1 gs 1 0 0 rg 60 60 160 100 re f 0 0 1 rg 150 20 120 120 re f\n";
        const std::string resources = "/Resources << /Font << /F1 5 0 R >> /ExtGState << /GS1 6 0 R >> >>";
        // References go by position in this list, counted from 1: 3 and 7 are the pages, 4 and 8
        // their contents, 5 the font and 6 the state. Inserting an object in the middle shifts the
        // numbers.
        const std::string source = testsupport::BuildPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>",
            "<< /Type /Page /Parent 2 0 R " + std::string(c.box) + " " + resources + " /Contents 4 0 R >>",
            testsupport::StreamObj("", content),
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
            "<< /Type /ExtGState /ca 0.5 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << >> /Contents 8 0 R >>",
            testsupport::StreamObj("", "0 0 0.5 rg 30 30 200 100 re f"),
        });
        testsupport::TempDir dir;
        const std::string in = dir.Path("transparent.pdf");
        const std::string out = dir.Path("flat.pdf");
        testsupport::WriteFile(in, source);
        std::string report;
        // The source has to pass the check itself, or a complaint about the converted file could
        // stem from the fixture.
        ASSERT_TRUE(testsupport::QpdfCheckClean(in, &report)) << report;

        void* pdf = pdfNewPDF();
        ASSERT_TRUE(pdf);
        // 0 with the claim written: the check of the target found nothing left.
        const int32_t result = pdfConvertFileA(pdf, in.c_str(), out.c_str(), 0, 0, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, nullptr);
        // The message is copied before the handle is deleted, and the handle is deleted before the
        // assertion, which would otherwise leave the function without releasing it.
        const char* error = pdfGetErrorMessage(pdf);
        const std::string message = error ? error : "";
        pdfDeletePDF(pdf);
        ASSERT_EQ(result, 0) << message;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        const std::string checker = std::string(ZORVA_SOURCE_DIR) + "/tests/save/xmp_check.py";
        // Looks for the claim of PDF/A part 1, level B, in the converted file.
        const testsupport::ToolResult claim =
            testsupport::RunTool({"python3", checker, out, "--pdfa", "1", "B"});
        EXPECT_EQ(claim.status, 0) << claim.output;
        // Nothing transparent is left: no alpha, no soft mask.
        const testsupport::ToolResult shown = testsupport::RunTool({"mutool", "show", out, "grep"});
        // The space after /ca and /CA keeps longer names that begin the same way from matching.
        for (const char* key : {"/ca ", "/CA ", "/SMask"})
            EXPECT_EQ(shown.output.find(key), std::string::npos) << key << "\n" << shown.output;
        // One RGB picture of 300 x 200 points at 150 dpi, on the first page
        // only.
        const testsupport::ToolResult images = testsupport::RunTool({"pdfimages", "-list", out});
        ASSERT_EQ(images.status, 0) << images.output;
        std::istringstream lines(images.output);
        std::string line;
        std::vector<std::string> rows;
        while (std::getline(lines, line)) {
            std::istringstream row(line);
            std::string page, num, type, width, height, color;
            // Keeps the rows of both pages and drops the heading, so a picture on page 2 would
            // appear in the comparison and fail it.
            if (row >> page >> num >> type >> width >> height >> color && (page == "1" || page == "2"))
                rows.push_back(page + ": " + width + "x" + height + " " + color);
        }
        // 300 / 72 * 150 = 625 and 200 / 72 * 150 = 416.67, rounded to 417. The turned page gives
        // the same size, so the picture follows the page's box and not its turned view.
        EXPECT_EQ(rows, std::vector<std::string>{"1: 625x417 rgb"}) << images.output;

        for (const int page : {1, 2}) {
            // ours is the converted file, the other two are the source drawn by two renderers.
            // Their difference on the source gives the judgement a measure of how far renderers
            // disagree anyway.
            testsupport::Picture ours, mutool, poppler;
            ASSERT_TRUE(testsupport::RenderPageMutool(out, page, 150, ours));
            ASSERT_TRUE(testsupport::RenderPageMutool(in, page, 150, mutool));
            ASSERT_TRUE(testsupport::RenderPagePoppler(in, page, 150, poppler));
            // Printed for the log; the verdict comes from MeetsFidelity below.
            std::printf("[ figures  ] %s, page %d: ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB\n",
                        c.name, page, testsupport::Psnr(ours, mutool), testsupport::Psnr(mutool, poppler));
            std::string why;
            EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why))
                << "page " << page << ": " << why;
        }
    }
}

}  // namespace
