// Images that reach a page's render bundle: the image XObjects of an
// imported page (by import page key), the images the open page brought
// along from its import, and the document's own image table. Pool objects
// are made by hand as an import leaves them. JPEG and JPEG 2000 data comes
// from PIL, and expected pixels from PIL's decoders (libjpeg, OpenJPEG) or
// from the formulas of the conversions.

#include "render/assembly/import_page_images.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "document/doc.h"
#include "images/image_table.h"
#include "images/page_render_seam.h"
#include "render/assembly/import_page_keys.h"
#include "render/assembly/render_hooks.h"
#include "support/imported_pool.h"
#include "support/oracle.h"

namespace {

using importedfixture::Dict;
using importedfixture::GrayImage;
using importedfixture::ImageXObject;
using importedfixture::ImportedDoc;
using importedfixture::Ref;
using zorva::IPdfObj;
using zorva::IPtr;
using zorva::RenderBundle;
using zorva::RImage;

// Writes the encoded test images into the folder given, with what PIL
// decodes from each (raw RGB bytes) beside it.
const char kMakeImages[] = R"(
import base64, sys
from PIL import Image
out = sys.argv[1]
def save_raw(name, im):
    open(out + '/' + name, 'wb').write(im.tobytes())
# Four flat quadrants: red, green, blue, grey.
q = Image.new('RGB', (16, 16))
for (x, y, c) in [(0, 0, (220, 30, 30)), (8, 0, (30, 200, 40)), (0, 8, (20, 40, 210)), (8, 8, (128, 128, 128))]:
    q.paste(c, (x, y, x + 8, y + 8))
q.save(out + '/q.jpg', quality=95, subsampling=0)  # 4:4:4: no upsampling to differ on
save_raw('q.rgb', Image.open(out + '/q.jpg').convert('RGB'))
a85 = base64.a85encode(open(out + '/q.jpg', 'rb').read()) + b'~>'
open(out + '/q.a85', 'wb').write(a85)
Image.new('RGB', (10, 10), (10, 120, 230)).save(out + '/ten.jpg', quality=90)
# CMYK: no ink on the left half, full black on the right.
c = Image.new('CMYK', (16, 8), (0, 0, 0, 0))
c.paste((0, 0, 0, 255), (8, 0, 16, 8))
c.save(out + '/cmyk.jpg', quality=95)
# Lossless JPEG 2000, 5 x 3 RGB.
j = Image.new('RGB', (5, 3))
j.putdata([(i * 50 % 256, i * 90 % 256, 255 - i * 17) for i in range(15)])
j.save(out + '/j.jp2', irreversible=False)
save_raw('j.rgb', Image.open(out + '/j.jp2').convert('RGB'))
)";

// The folder exists before the script runs, because members are initialised before the constructor
// body. Each test that needs encoded files makes its own set, so the tests share no samples.
struct Samples {
    testsupport::TempDir dir;
    std::string Read(const std::string& name) { return testsupport::ReadFile(dir.Path(name)); }
    Samples() { testsupport::RunPython(kMakeImages, {dir.Path("")}); }
};

// The /Subtype of Form is what sets this stream apart from an image in the same /XObject
// dictionary. The counting test places it between two images, where it must not use up an index.
IPtr<zorva::IPdfStreamObj> FormStream() {
    IPtr<zorva::IPdfStreamObj> s = zorva::PdfStreamObj();
    s->Put("Type", zorva::PdfNameObj("XObject"));
    s->Put("Subtype", zorva::PdfNameObj("Form"));
    IPtr<zorva::IPdfArray> box = zorva::PdfArray();
    for (int v : {0, 0, 10, 10}) box->Add(zorva::PdfInt(v));
    s->Put("BBox", box);
    const std::string content = "0 0 10 10 re f";
    s->SetData(content.data(), content.size());
    return s;
}

// A page as an import leaves it, open, whose resources hold the /XObject
// dictionary given; the import page key of that page.
int32_t PageWith(ImportedDoc& d, const IPtr<zorva::IPdfDict>& xobjects) {
    // The resources go into the pool first, because the page refers to them by object number. The
    // page is left open, so a test that wants a second one has to end the first.
    const uint32_t resources = d.Pool(Dict({{"XObject", xobjects}}));
    d.ImportedPage(resources, "q 10 0 0 10 0 0 cm /Im0 Do Q\n");
    // The page just added is the last in the list, so its index is the size less one, and the size
    // must be read after the page is made. The first page of a document gives index 0.
    return zorva::ImportDocPageKey(static_cast<int32_t>(d.Doc().content.pages.size()) - 1);
}

// The pointer refers into the bundle's own vector, so it holds only while that vector is
// unchanged. The first image of the name wins, and a missing one gives null, which callers assert
// on before reading fields.
const RImage* Named(const RenderBundle& bundle, const std::string& name) {
    for (const RImage& img : bundle.Images)
        if (img.Name == name) return &img;
    return nullptr;
}

int MaxDifference(const std::string& a, const std::string& b) {
    // Two bytes differ by at most 255, so 256 fails every tolerance and a wrong length cannot pass
    // as a close match.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    // Plain char may be signed. Without the casts 0xFF against 0x00 would count as a difference of
    // 1 instead of 255.
    for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(uint8_t(a[i]) - uint8_t(b[i])));
    return worst;
}

TEST(ImportPageImages, FormsBetweenImagesAreNotCounted) {
    zorva::EnsureRenderer();
    ImportedDoc d;
    const uint32_t im0 = d.Pool(GrayImage(2, 2, 10));
    const uint32_t fm0 = d.Pool(FormStream());
    const uint32_t im1 = d.Pool(GrayImage(3, 1, 200));
    // The form stands second of three, so an index that counted it would put Im1 at 2 instead of
    // 1.
    const int32_t key = PageWith(d, Dict({{"Im0", Ref(im0)}, {"Fm0", Ref(fm0)}, {"Im1", Ref(im1)}}));
    zorva::TRuzuvAduDoc& doc = d.Doc();

    EXPECT_EQ(zorva::render_seam::GetImportPageImageCountH(doc, key), 2);
    zorva::PageImage out;
    // The number starts at a value no call here should leave behind, so an output that is not
    // written shows up.
    uint32_t objNum = 99;
    ASSERT_TRUE(zorva::render_seam::GetImportPageImageH(doc, key, 1, out, objNum));
    EXPECT_EQ(out.name, "Im1");
    EXPECT_EQ(objNum, im1);
    EXPECT_EQ(out.width, 3);
    EXPECT_EQ(out.components, 1);
    EXPECT_EQ(out.pixels, std::string(3, char(200)));
    // Index 2 would be in range only if Fm0 were counted. The outputs still hold Im1 from the call
    // before, so the next check shows that a failed read clears them.
    EXPECT_FALSE(zorva::render_seam::GetImportPageImageH(doc, key, 2, out, objNum));
    EXPECT_TRUE(out.name.empty() && out.pixels.empty() && objNum == 0);

    RenderBundle bundle;
    zorva::AddImportPageImages(&doc, key, bundle);
    ASSERT_EQ(bundle.Images.size(), 2u);
    EXPECT_EQ(bundle.Images[0].Name, "Im0");
    EXPECT_EQ(bundle.Images[1].Name, "Im1");

    // A direct stream has no object number; a key that names nothing, none.
    pdfEndPage(d.pdf);
    // Here the image sits in the dictionary itself instead of behind a reference. The earlier page
    // had to be ended before this one could be opened.
    const int32_t direct = PageWith(d, Dict({{"Im0", GrayImage(1, 1, 7)}}));
    ASSERT_TRUE(zorva::render_seam::GetImportPageImageH(doc, direct, 0, out, objNum));
    EXPECT_EQ(objNum, 0u);
    // The document has two pages by now, so page index 40 lies far beyond them.
    EXPECT_EQ(zorva::render_seam::GetImportPageImageCountH(doc, zorva::ImportDocPageKey(40)), 0);
}

TEST(ImportPageImages, SoftMaskIsStretchedToTheImage) {
    ImportedDoc d;
    IPtr<zorva::IPdfStreamObj> masked = GrayImage(3, 2, 90);
    // One mask sample of 0x40 has to cover the whole 3 x 2 image, which makes six equal alpha
    // bytes. Im1 has the same pixels and no mask, so its empty alpha shows that nothing carries
    // over from Im0.
    masked->Put("SMask", Ref(d.Pool(GrayImage(1, 1, 0x40))));
    const int32_t key = PageWith(d, Dict({{"Im0", masked}, {"Im1", GrayImage(3, 2, 90)}}));
    RenderBundle bundle;
    zorva::AddImportPageImages(&d.Doc(), key, bundle);
    ASSERT_EQ(bundle.Images.size(), 2u);
    EXPECT_EQ(bundle.Images[0].Alpha, std::string(6, char(0x40)));
    EXPECT_TRUE(bundle.Images[1].Alpha.empty());
}

TEST(ImportPageImages, JpegTwoThousandImagesAreDrawn) {
    Samples files;
    ImportedDoc d;
    const std::string jp2 = files.Read("j.jp2");
    const int32_t key = PageWith(
        d, Dict({{"Im0", ImageXObject(5, 3, "", 0, jp2, "JPXDecode")}, {"Im1", GrayImage(2, 2, 33)}}));
    RenderBundle bundle;
    zorva::AddImportPageImages(&d.Doc(), key, bundle);
    ASSERT_EQ(bundle.Images.size(), 2u);
    const RImage* jpx = Named(bundle, "Im0");
    ASSERT_NE(jpx, nullptr);
    EXPECT_EQ(jpx->Width, 5);
    EXPECT_EQ(jpx->Height, 3);
    EXPECT_EQ(jpx->Components, 3);
    EXPECT_EQ(jpx->Pixels, files.Read("j.rgb"));  // lossless: OpenJPEG gives the same samples
    // The ordinary image next to the JPEG 2000 one must still reach the bundle.
    EXPECT_NE(Named(bundle, "Im1"), nullptr);
}

TEST(ImportPageImages, OpenPageWithoutImportedResourcesHasNoImages) {
    zorva::EnsureRenderer();
    struct Case {
        const char* label;
        bool appendAuthoredPage;
    };
    // An authored page is open but has no resources from an import, so it must answer just as a
    // document with no open page does.
    for (const Case& c : {Case{"no page open", false}, Case{"authored page open", true}}) {
        SCOPED_TRACE(c.label);
        ImportedDoc d;
        if (c.appendAuthoredPage) {
            ASSERT_EQ(pdfAppend(d.pdf), -1);
        }
        zorva::TRuzuvAduDoc& doc = d.Doc();
        EXPECT_EQ(zorva::render_seam::GetActivePageLocalImageCountH(doc), 0);
        zorva::PageImage out;
        uint32_t objNum = 5;
        EXPECT_FALSE(zorva::render_seam::GetActivePageLocalImageH(doc, 0, out, objNum));
        EXPECT_EQ(objNum, 0u);
        EXPECT_EQ(zorva::ActivePageLocalXObjectDictH(doc), nullptr);
    }
}

TEST(ImportPageImages, OpenPageDecodesAsTheImportRoute) {
    zorva::EnsureRenderer();
    Samples files;
    ImportedDoc d;
    // One-bit grey, 10 x 2: 0xA5 0x80 and 0x0F 0x40 (the second byte's
    // last six bits are row padding); a set bit is white.
    const std::string bits("\xA5\x80\x0F\x40", 4);
    // Bits are read from the highest down: 0xA5 is 10100101 and the top two bits of 0x80 are 10,
    // which gives the ten samples of the first row. The second row starts at a new byte, with 0x0F
    // and then the 01 of 0x40. The length is passed because the text holds zero bytes.
    const std::string wantBits(
        "\xFF\0\xFF\0\0\xFF\0\xFF\xFF\0"
        "\0\0\0\0\xFF\xFF\xFF\xFF\0\xFF",
        20);
    IPtr<zorva::IPdfStreamObj> a85 = ImageXObject(16, 16, "DeviceRGB", 8, files.Read("q.a85"));
    IPtr<zorva::IPdfArray> chain = zorva::PdfArray();
    // Filters are listed in the order they are undone: the text encoding comes off first and
    // leaves the JPEG file for the second filter.
    chain->Add(zorva::PdfNameObj("ASCII85Decode"));
    chain->Add(zorva::PdfNameObj("DCTDecode"));
    a85->Put("Filter", chain);
    const uint32_t bilevel = d.Pool(ImageXObject(10, 2, "DeviceGray", 1, bits));
    // Bits is a reference and so reports its pool number, while Jpeg is a direct stream and
    // reports 0. The page stays open, so the same resources can be read both as the open page and
    // through its key.
    const int32_t key = PageWith(d, Dict({{"Bits", Ref(bilevel)}, {"Jpeg", a85}}));
    zorva::TRuzuvAduDoc& doc = d.Doc();

    ASSERT_EQ(zorva::render_seam::GetActivePageLocalImageCountH(doc), 2);
    const struct {
        int index;
        const char* name;
        uint32_t objNum;
        int components;
    } cases[] = {{0, "Bits", bilevel, 1}, {1, "Jpeg", 0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zorva::PageImage open, imported;
        uint32_t openNum = 99, importedNum = 99;
        ASSERT_TRUE(zorva::render_seam::GetActivePageLocalImageH(doc, c.index, open, openNum));
        // Both routes read the same index, so any difference in name, number, size or pixels comes
        // from the route and not from the image.
        ASSERT_TRUE(zorva::render_seam::GetImportPageImageH(doc, key, c.index, imported, importedNum));
        EXPECT_EQ(open.name, c.name);
        EXPECT_EQ(openNum, c.objNum);
        EXPECT_EQ(importedNum, c.objNum);
        EXPECT_EQ(open.components, c.components);
        EXPECT_EQ(open.width, imported.width);
        EXPECT_EQ(open.height, imported.height);
        EXPECT_EQ(open.pixels, imported.pixels);
        if (c.index == 0) {
            EXPECT_EQ(open.pixels, wantBits);
        }
        // Decoders of baseline JPEG may round an IDCT step differently.
        if (c.index == 1) {
            EXPECT_LE(MaxDifference(open.pixels, files.Read("q.rgb")), 3);
        }
    }
}

// Document entries as the image table keeps them.
zorva::ImageEntry Entry(const std::string& alias, int w, int h, int bpc, int components, std::string data,
                        bool jpeg = false) {
    // The alpha is left as the entry type sets it up. A test that wants a mask assigns it before
    // adding the entry to the table.
    zorva::ImageEntry e;
    e.alias = alias;
    e.width = w;
    e.height = h;
    e.bitsPerComponent = bpc;
    e.components = components;
    e.data = std::move(data);
    e.jpegPassThrough = jpeg;
    return e;
}

TEST(ImportPageImages, DocumentImagesBecomeGreyOrRgb) {
    Samples files;
    testsupport::PdfHandle pdf;
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    std::vector<zorva::ImageEntry>& table = doc.Part<zorva::ImageTable>().images;
    table.push_back(Entry("Ten", 10, 10, 8, 3, files.Read("ten.jpg"), true));
    table.push_back(Entry("CmykJpeg", 16, 8, 8, 4, files.Read("cmyk.jpg"), true));
    // CMYK: (1 - c)(1 - k) per channel, so no ink is white and full black black.
    table.push_back(Entry("Cmyk", 3, 1, 8, 4, std::string("\0\0\0\0\0\0\0\xFF\xFF\0\0\0", 12)));
    table.push_back(Entry("Grey", 2, 1, 8, 1, "\x10\xF0"));
    table.push_back(Entry("Bilevel", 4, 1, 1, 1, "\xA0"));  // a set bit is white
    table.push_back(Entry("TwoComponents", 1, 1, 8, 2, "\x10\x20"));
    // A 4 x 4 image of three components needs 48 bytes, so this entry is exactly one byte short
    // and must be dropped.
    table.push_back(Entry("Short", 4, 4, 8, 3, std::string(47, '\0')));
    table.push_back(Entry("NoData", 4, 4, 8, 3, ""));
    // The 49 bytes would be enough for raw 4 x 4 RGB, so only the failed JPEG decoding can keep
    // this entry out. It must not fall back to raw samples.
    table.push_back(Entry("NotAJpeg", 4, 4, 8, 3, std::string(48, '\0') + "x", true));

    RenderBundle bundle;
    zorva::FillRenderImagesH(doc, bundle);
    std::vector<std::string> names;
    for (const RImage& img : bundle.Images) names.push_back(img.Name);
    // The images come in table order, and the four unusable entries are left out without stopping
    // the ones around them.
    EXPECT_EQ(names, (std::vector<std::string>{"Ten", "CmykJpeg", "Cmyk", "Grey", "Bilevel"}));

    const RImage* ten = Named(bundle, "Ten");
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->Components, 3);
    EXPECT_EQ(ten->Pixels.size(), 300u);

    const RImage* cmykJpeg = Named(bundle, "CmykJpeg");
    ASSERT_NE(cmykJpeg, nullptr);
    // The size is asserted first because substr throws when its start lies past the end.
    ASSERT_EQ(cmykJpeg->Pixels.size(), 16u * 8 * 3);
    for (int y : {0, 7})
        for (int x : {1, 6, 9, 14}) {
            // Pixel (9, 7) starts at byte (7 * 16 + 9) * 3 = 363. Columns 7 and 8, right at the
            // edge between white and black, are not sampled.
            const std::string px = cmykJpeg->Pixels.substr(size_t(y * 16 + x) * 3, 3);
            EXPECT_LE(MaxDifference(px, x < 8 ? "\xFF\xFF\xFF" : std::string(3, '\0')), 3) << x << "," << y;
        }

    const RImage* cmyk = Named(bundle, "Cmyk");
    ASSERT_NE(cmyk, nullptr);
    EXPECT_EQ(cmyk->Components, 3);
    // The three pixels are no ink, full black and full cyan. Cyan takes away red alone, which
    // gives 0, 255, 255.
    EXPECT_EQ(cmyk->Pixels, std::string("\xFF\xFF\xFF\0\0\0\0\xFF\xFF", 9));
    EXPECT_EQ(Named(bundle, "Grey")->Pixels, "\x10\xF0");
    EXPECT_EQ(Named(bundle, "Bilevel")->Pixels, std::string("\xFF\0\xFF\0", 4));
}

TEST(ImportPageImages, TransparentColourClearsItsPixels) {
    testsupport::PdfHandle pdf;
    zorva::TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
    std::vector<zorva::ImageEntry>& table = doc.Part<zorva::ImageTable>().images;
    // The pixels are red, green and a red one step darker. Only the exact match may become clear,
    // so 0xFE keeps its full alpha.
    table.push_back(Entry("Rgb", 3, 1, 8, 3, std::string("\xFF\0\0\0\xFF\0\xFE\0\0", 9)));
    // The first pixel is the keyed red and loses its 0x80, while the grey one keeps the 0x40 of
    // its own mask.
    zorva::ImageEntry masked = Entry("Masked", 2, 1, 8, 3, std::string("\xFF\0\0\x10\x10\x10", 6));
    masked.alpha = "\x80\x40";
    table.push_back(masked);
    // A one-component image is not matched against the colour, so its alpha stays 0x80 in both
    // passes.
    zorva::ImageEntry grey = Entry("Grey", 1, 1, 8, 1, "\xFF");
    grey.alpha = "\x80";
    table.push_back(grey);

    struct Case {
        const char* name;
        std::string unset, set;  // alpha without and with the transparent colour
    };
    const Case cases[] = {
        {"Rgb", "", std::string("\0\xFF\xFF", 3)},
        {"Masked", "\x80\x40", std::string("\0\x40", 2)},
        {"Grey", "\x80", "\x80"},
    };
    // The pass without a colour has to come first, because the setting stays on the document once
    // made.
    for (bool keyed : {false, true}) {
        if (keyed) {
            ASSERT_EQ(pdfSetTransparentColor(pdf.h, 0x0000FF), -1);  // red in the low byte
        }
        // Each pass fills a new bundle, so Named cannot find an image left from the pass before.
        RenderBundle bundle;
        zorva::FillRenderImagesH(doc, bundle);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (keyed ? " keyed" : ""));
            const RImage* img = Named(bundle, c.name);
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img->Alpha, keyed ? c.set : c.unset);
        }
    }
}

}  // namespace
