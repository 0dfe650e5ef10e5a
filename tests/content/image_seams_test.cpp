// The places outside the image folder that work on the document's images:
// colour-key masks, layers of images, fields and annotations, the tallies
// and resource list, dropping unused images, trimming images in the
// bounding box, and image rendering intents. Expected values come from the
// rules the behaviour is built on (derivations in the comments), never from
// an earlier run.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "content/content_bbox.h"
#include "content/resource_maintenance.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "foundation/content_writer.h"
#include "images/image_table.h"
#include "support/doc_access.h"
#include "support/imported_pool.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using namespace zorva;

// Bytes that may hold zeros.
std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// 4 x 3 RGB, white but for red at columns 1 and 2 of row 1.
std::string RgbWithMargins() {
    std::string rows = std::string(12, '\xFF');
    rows += Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF});
    rows += std::string(12, '\xFF');
    return rows;
}

// ---- The painted part of an image, without a document

struct PaintedCase {
    const char* what;
    BBoxImageSamples image;
    std::string data;
    BBoxRect expected;
};

TEST(ImagePaintedPart, FindsTheSmallestRectangleOfPaintedPixels) {
    // Columns c0..c1 and rows r0..r1 (row 0 on top) give x c0/w .. (c1+1)/w
    // and y 1-(r1+1)/h .. 1-r0/h.
    const PaintedCase cases[] = {
        // 8 x 4, 1 bit: 0 paints. Row 1 holds 0xE7 (columns 3, 4), row 2
        // 0xF7 (column 4): x 3/8 .. 5/8, y 1-3/4 .. 1-1/4.
        {"1-bit with a painted block", {8, 4, 1, 1, 0, {}}, "\xFF\xE7\xF7\xFF", {0.375, 0.25, 0.625, 0.75}},
        {"1-bit all white", {8, 2, 1, 1, 0, {}}, "\xFF\xFF", {0, 0, 1, 1}},
        // An inverted decode array makes 1 the ink: only bit 0x01 of row 0
        // (column 7) paints in a 8 x 2 image: x 7/8 .. 1, y 1/2 .. 1.
        {"1-bit with 1 as ink", {8, 2, 1, 1, 1, {}}, std::string("\x01\x00", 2), {0.875, 0.5, 1, 1}},
        // 10 pixels wide: rows of 2 bytes; column 9 is bit 0x40 of the
        // second byte, row 1: x 9/10 .. 1, y 0 .. 1/2.
        {"1-bit rows padded to bytes", {10, 2, 1, 1, 0, {}}, "\xFF\xFF\xFF\xBF", {0.9, 0, 1, 0.5}},
        // 4 x 3 RGB, white margins, red at columns 1..2 of row 1:
        // x 1/4 .. 3/4, y 1/3 .. 2/3.
        {"RGB with white margins", {4, 3, 8, 3, 0, {}}, RgbWithMargins(), {0.25, 1.0 / 3, 0.75, 2.0 / 3}},
        // Grey: 254 is white, 253 paints (column 2 of a 3 x 1 image).
        {"grey at the white limit", {3, 1, 8, 1, 0, {}}, "\xFE\xFF\xFD", {2.0 / 3, 0, 1, 1}},
        // CMYK: components at most 1 are white; one component of 2 paints
        // (pixel 0 of a 2 x 1 image).
        {"CMYK ink", {2, 1, 8, 4, 0, {}}, std::string("\x00\x02\x00\x00\x01\x01\x01\x01", 8), {0, 0, 0.5, 1}},
        // 16-bit grey, high byte first: 0x00FF is dark, 0xFE00 is white.
        // Pixel 1 of 2 x 1 paints: x 1/2 .. 1.
        {"16-bit grey judged by its high byte",
         {2, 1, 16, 1, 0, {}},
         std::string("\xFE\x00\x00\xFF", 4),
         {0.5, 0, 1, 1}},
        // 2 x 2 grey with only 3 bytes: the missing pixel (1, 1) is skipped;
        // the dark one is (0, 1): x 0 .. 1/2, y 0 .. 1/2.
        {"pixels beyond the data are skipped", {2, 2, 8, 1, 0, {}}, Bytes({0xFF, 0xFF, 0}), {0, 0, 0.5, 0.5}},
        {"two components are not judged", {1, 1, 8, 2, 0, {}}, std::string("\x00\x00", 2), {0, 0, 1, 1}},
        {"no samples", {4, 4, 8, 1, 0, {}}, "", {0, 0, 1, 1}},
        {"no pixels", {0, 4, 8, 1, 0, {}}, Bytes({0}), {0, 0, 1, 1}},
    };
    for (const PaintedCase& c : cases) {
        BBoxImageSamples image = c.image;
        image.data = c.data;
        const BBoxRect r = ImagePaintedPart(image);
        EXPECT_NEAR(r.x1, c.expected.x1, 1e-12) << c.what;
        EXPECT_NEAR(r.y1, c.expected.y1, 1e-12) << c.what;
        EXPECT_NEAR(r.x2, c.expected.x2, 1e-12) << c.what;
        EXPECT_NEAR(r.y2, c.expected.y2, 1e-12) << c.what;
    }
}

// ---- Through the document

class ImageSeams : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    ImageTable& Images() { return Doc().Part<ImageTable>(); }

    // An entry numbered as the table numbers them; its handle.
    int32_t AddImage(int32_t w, int32_t h, int32_t bpc, int32_t components, std::string data) {
        ImageTable& t = Images();
        ImageEntry e;
        e.handle = ++t.imagesMade;
        e.alias = "Im" + std::to_string(e.handle);
        e.width = w;
        e.height = h;
        e.bitsPerComponent = bpc;
        e.components = components;
        e.data = std::move(data);
        t.images.push_back(std::move(e));
        return t.images.back().handle;
    }
    ImageEntry& Entry(int32_t handle) {
        ImageEntry* e = Images().FindImageH(handle);
        if (!e) throw std::logic_error("no image " + std::to_string(handle));
        return *e;
    }
    TRuzuvAduPage& Page() { return *Doc().content.pages.at(0); }
};

TEST_F(ImageSeams, ColorMaskNeedsTwoValuesPerComponent) {
    const int32_t rgb = AddImage(1, 1, 8, 3, "\x10\x20\x30");
    const int32_t grey = AddImage(1, 1, 8, 1, "\x10");
    const int32_t six[] = {0, 10, 20, 30, 40, 50};
    struct Case {
        const char* what;
        int32_t image;
        const int32_t* values;
        uint32_t count;
        int32_t result;
        std::string message;
    } const cases[] = {
        {"null values", rgb, nullptr, 6, 0, "SetColorMask: Invalid value!"},
        {"no values", rgb, six, 0, 0, "SetColorMask: Invalid value!"},
        {"unknown image", 99, six, 6, 0, "SetColorMask: Invalid handle!"},
        {"0 is no image here", 0, six, 6, 0, "SetColorMask: Invalid handle!"},
        {"RGB with four values", rgb, six, 4, 0,
         "SetColorMask: The mask needs a minimum and a maximum per colour component!"},
        {"grey with six values", grey, six, 6, 0,
         "SetColorMask: The mask needs a minimum and a maximum per colour component!"},
        {"grey with two values", grey, six, 2, -1, ""},
        {"RGB with six values", rgb, six, 6, -1, ""},
    };
    for (const Case& c : cases) {
        pdfClearErrorLog(pdf);
        EXPECT_EQ(pdfSetColorMask(pdf, c.image, c.values, c.count), c.result) << c.what;
        EXPECT_EQ(LastMessage(pdf), c.message) << c.what;
    }
    EXPECT_EQ(Entry(rgb).colorKeyMask, (std::vector<int32_t>{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(Entry(grey).colorKeyMask, (std::vector<int32_t>{0, 10}));
}

TEST_F(ImageSeams, ObjectsJoinLayersByKind) {
    ASSERT_EQ(pdfCreateOCGA(pdf, "Layer", nullptr, 1), 1);
    const int32_t groups[] = {1};
    ASSERT_EQ(pdfCreateOCMD(pdf, 0, groups, 1), 1000001);
    const int32_t image = AddImage(1, 1, 8, 1, Bytes({0}));
    // An annotation record as the annotation table keeps it.
    Annotations& annots = Doc().Part<Annotations>();
    Annot record;
    record.handle = annots.nextHandle++;
    record.page = 0;
    const uint32_t link = record.handle;
    annots.Append(std::move(record));
    // A created and an imported field share handle 50: the created one wins.
    // Handle 60 is imported only.
    IPtr<IPdfDict> created = PdfDict(), imported = PdfDict(), importedOnly = PdfDict();
    FormFields& fields = Doc().Part<FormFields>();
    AcroField f;
    f.handle = 50;
    f.fieldDict = created;
    fields.createdFields.push_back(f);
    f.imported = true;
    f.fieldDict = imported;
    fields.importedFields.push_back(f);
    f.handle = 60;
    f.fieldDict = importedOnly;
    fields.importedFields.push_back(f);

    const std::string kLayer = "AddObjectToLayer: Invalid layer handle!";
    const std::string kObject = "AddObjectToLayer: Invalid handle!";
    struct Case {
        const char* what;
        int32_t layer, kind;
        uint32_t object;
        int32_t result;
        std::string message;
    } const cases[] = {
        {"no layer", 0, 2, static_cast<uint32_t>(image), 0, kLayer},
        {"group beyond the table", 2, 2, static_cast<uint32_t>(image), 0, kLayer},
        {"between groups and memberships", 1000000, 2, static_cast<uint32_t>(image), 0, kLayer},
        {"membership beyond the table", 1000002, 2, static_cast<uint32_t>(image), 0, kLayer},
        {"unknown kind", 1, 3, static_cast<uint32_t>(image), 0, "AddObjectToLayer: Invalid object kind!"},
        {"negative kind", 1, -1, static_cast<uint32_t>(image), 0, "AddObjectToLayer: Invalid object kind!"},
        {"unknown image", 1, 2, 7, 0, kObject},
        {"image handle beyond 32 bits signed", 1, 2, 0x80000001u, 0, kObject},
        {"unknown annotation", 1, 0, 999, 0, kObject},
        {"unknown field", 1, 1, 77, 0, kObject},
        {"image into a membership", 1000001, 2, static_cast<uint32_t>(image), -1, ""},
        {"annotation into a group", 1, 0, link, -1, ""},
        {"created field first", 1, 1, 50, -1, ""},
        {"imported field", 1000001, 1, 60, -1, ""},
        {"a field moves to another layer", 1000001, 1, 50, -1, ""},
    };
    for (const Case& c : cases) {
        pdfClearErrorLog(pdf);
        EXPECT_EQ(pdfAddObjectToLayer(pdf, c.layer, c.kind, c.object), c.result) << c.what;
        EXPECT_EQ(LastMessage(pdf), c.message) << c.what;
    }
    EXPECT_EQ(Entry(image).ocHandle, 1000001);
    const Annot* annot = Doc().Part<Annotations>().FindAnnotH(link);
    ASSERT_NE(annot, nullptr);
    EXPECT_EQ(annot->ocHandle, 1u);
    const auto& listed = Doc().Part<OptionalContent>().tables.fieldLayers;
    ASSERT_EQ(listed.size(), 2u) << "one entry per field dictionary";
    EXPECT_EQ(listed[0].first.get(), created.get());
    EXPECT_EQ(listed[0].second, 1000001);
    EXPECT_EQ(listed[1].first.get(), importedOnly.get());
    EXPECT_EQ(listed[1].second, 1000001);
}

TEST_F(ImageSeams, TalliesAndResourceListCountImages) {
    ASSERT_NE(pdfSetFontA(pdf, "Helvetica", 0, 0, 12), -1);
    EXPECT_EQ(pdfDebugPDFFile(pdf), 2) << "one page and one font";
    EXPECT_STREQ(pdfGetDocumentResourceListA(pdf), "Font Helvetica\n");
    AddImage(1, 1, 8, 1, Bytes({0}));
    AddImage(1, 1, 8, 1, Bytes({0}));
    EXPECT_EQ(pdfDebugPDFFile(pdf), 4);
    EXPECT_STREQ(pdfGetDocumentResourceListA(pdf), "Font Helvetica\nImage 1\nImage 2\n");
}

TEST_F(ImageSeams, OptimizeKeepsImagesSomethingUses) {
    // Im1 on the page, Im2 in a template, Im3 nowhere, Im4 in a pattern
    // cell, Im5 a button face only, Im6 nowhere.
    for (int i = 0; i < 6; ++i) AddImage(1, 1, 8, 1, std::string(1, static_cast<char>(i)));
    Page().UseImage("Im1");
    GraphicsResources& g = Doc().Part<GraphicsResources>();
    ASSERT_GT(g.BeginTemplate(50, 50), 0);
    g.graphics.templates.back().canvas->UseImage("Im2");
    ASSERT_TRUE(g.EndCaptureH());
    ASSERT_GT(g.BeginCapturedPatternH(1, 1, 10, 10), 0);
    g.graphics.patterns.back().canvas->UseImage("Im4");
    ASSERT_TRUE(g.EndCaptureH());
    Images().buttonImages.push_back({PdfDict(), 5, 0});
    ASSERT_EQ(pdfSelectImage(pdf, 4), 1);

    EXPECT_EQ(pdfOptimize(pdf, 0, nullptr), -1);
    std::vector<std::string> kept;
    std::vector<int32_t> handles;
    for (const ImageEntry& e : Images().images) {
        kept.push_back(e.alias);
        handles.push_back(e.handle);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"Im1", "Im2", "Im4", "Im5"}));
    EXPECT_EQ(handles, (std::vector<int32_t>{1, 2, 4, 5})) << "handles stay";
    EXPECT_EQ(pdfSelectedImage(pdf), 3) << "the selection follows Im4 to its new position";

    // Dropping the selected image clears the selection.
    Page().imageAliases = {"Im1"};
    g.graphics.patterns.back().canvas->imageAliases.clear();
    EXPECT_EQ(pdfOptimize(pdf, 0, nullptr), -1);
    EXPECT_EQ(Images().images.size(), 3u);
    EXPECT_EQ(pdfSelectedImage(pdf), 0);

    // Four images were made: the next is the seventh whatever was dropped.
    const size_t index = Images().AppendSamples(std::string(1, '\0'), 1, 1, 8, 1);
    ASSERT_LT(index, Images().images.size());
    EXPECT_EQ(Images().images[index].handle, 7);
    EXPECT_EQ(Images().images[index].alias, "Im7");
}

TEST_F(ImageSeams, OptimizeOfADocumentWithoutPagesKeepsOnlyButtonFaces) {
    void* bare = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(bare, ""), -1);
    ImageTable& t = testsupport::DocOf(bare).Part<ImageTable>();
    for (int i = 1; i <= 3; ++i) {
        ImageEntry e;
        e.handle = ++t.imagesMade;
        e.alias = "Im" + std::to_string(e.handle);
        e.components = 1;
        e.width = e.height = 1;
        e.data = Bytes({0});
        t.images.push_back(e);
    }
    EXPECT_EQ(pdfOptimize(bare, 0, nullptr), -1);
    EXPECT_TRUE(t.images.empty());
    for (int i = 1; i <= 2; ++i) {
        ImageEntry e;
        e.handle = ++t.imagesMade;
        e.alias = "Im" + std::to_string(e.handle);
        t.images.push_back(e);
    }
    t.buttonImages.push_back({PdfDict(), 5, 1});
    EXPECT_EQ(pdfOptimize(bare, 0, nullptr), -1);
    ASSERT_EQ(t.images.size(), 1u);
    EXPECT_EQ(t.images[0].alias, "Im5");
    pdfDeletePDF(bare);
}

TEST_F(ImageSeams, BoundingBoxTrimsImagesOfTheChosenClasses) {
    // 8 x 4 stencil-like 1-bit image: painted block x 3/8..5/8, y 1/4..3/4
    // of its square (see the painted-part table above).
    const int32_t bits = AddImage(8, 4, 1, 1, "\xFF\xE7\xF7\xFF");
    // 4 x 3 RGB with white margins: x 1/4..3/4, y 1/3..2/3.
    const int32_t rgb = AddImage(4, 3, 8, 3, RgbWithMargins());
    ASSERT_EQ(bits, 1);
    ASSERT_EQ(rgb, 2);
    // Each is placed 100 x 60 at (10, 20) by a "cm" of its own.
    RuzuvAduContent* w = Doc().EnsureCurrentContent();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* what;
        const char* name;
        uint32_t flags;
        double x1, y1, x2, y2;
    } const cases[] = {
        // 10 + 100 * 3/8 = 47.5 .. 10 + 100 * 5/8 = 72.5; 20 + 60/4 = 35 .. 20 + 60 * 3/4 = 65.
        {"1-bit with flag 2", "Im1", 2, 47.5, 35, 72.5, 65},
        {"1-bit without flag 2", "Im1", 4 | 8, 10, 20, 110, 80},
        // 10 + 25 = 35 .. 10 + 75 = 85; 20 + 20 = 40 .. 20 + 40 = 60.
        {"RGB with flag 8", "Im2", 8, 35, 40, 85, 60},
        {"RGB with flag 4 (one component only)", "Im2", 4, 10, 20, 110, 80},
        {"an XObject the document does not know", "Other", 2 | 4 | 8, 10, 20, 110, 80},
    };
    for (const Case& c : cases) {
        w->Buffer() = std::string("q 100 0 0 60 10 20 cm /") + c.name + " Do Q\n";
        double box[4] = {-1, -1, -1, -1};
        ASSERT_EQ(pdfComputeBBox(pdf, box, c.flags), 1) << c.what;
        EXPECT_NEAR(box[0], c.x1, 1e-9) << c.what;
        EXPECT_NEAR(box[1], c.y1, 1e-9) << c.what;
        EXPECT_NEAR(box[2], c.x2, 1e-9) << c.what;
        EXPECT_NEAR(box[3], c.y2, 1e-9) << c.what;
    }
}

TEST_F(ImageSeams, ImagesPlacedByTheTableAreFoundThroughTheirAlias) {
    ASSERT_EQ(pdfSetPageCoords(pdf, 0), -1);  // bottom-up: y is the lower edge
    const std::string rgb = RgbWithMargins();
    const auto* samples = reinterpret_cast<const uint8_t*>(rgb.data());
    const int32_t placed = Images().InsertRawImage(samples, 24, 3, 4, 3, 10, 20, 100, 60);
    ASSERT_GT(placed, 0);
    const int32_t staged = Images().AddRawImageH(samples, rgb.size(), 4, 3, 8, 3);
    ASSERT_GT(staged, placed);
    // The placed part of the white-margined image: x 35..85, y 40..60 as in
    // the table above.
    double box[4] = {};
    ASSERT_EQ(pdfComputeBBox(pdf, box, 8), 1);
    EXPECT_NEAR(box[0], 35, 1e-9);
    EXPECT_NEAR(box[1], 40, 1e-9);
    EXPECT_NEAR(box[2], 85, 1e-9);
    EXPECT_NEAR(box[3], 60, 1e-9);
    // Only the placed one is named by the page; the staged one goes.
    EXPECT_EQ(pdfOptimize(pdf, 0, nullptr), -1);
    ASSERT_EQ(Images().images.size(), 1u);
    EXPECT_EQ(Images().images[0].handle, placed);
}

// What the exports put on an image reaches the saved file, judged by an
// independent reader: the layer, the colour-key ranges and the intent, and
// an image nothing uses is not written.
TEST(ImageSeamsSaved, LayerMaskAndIntentReachTheImageObject) {
    importedfixture::ImportedDoc d(0);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    ASSERT_EQ(pdfSetPageCoords(d.pdf, 0), -1);
    const int32_t layer = pdfCreateOCGA(d.pdf, "Seams", nullptr, 1);
    ASSERT_GT(layer, 0);
    ImageTable& images = d.Doc().Part<ImageTable>();
    const std::string rgb = RgbWithMargins();
    const auto* samples = reinterpret_cast<const uint8_t*>(rgb.data());
    const int32_t placed = images.InsertRawImage(samples, 24, 3, 4, 3, 10, 20, 100, 60);
    ASSERT_GT(placed, 0);
    ASSERT_GT(images.AddRawImageH(samples, rgb.size(), 4, 3, 8, 3), 0);
    EXPECT_EQ(pdfAddObjectToLayer(d.pdf, layer, 2, static_cast<uint32_t>(placed)), -1);
    const int32_t ranges[] = {250, 255, 250, 255, 250, 255};
    EXPECT_EQ(pdfSetColorMask(d.pdf, placed, ranges, 6), -1);
    EXPECT_EQ(pdfSetRenderingIntent(d.pdf, static_cast<uint32_t>(placed), 1), -1);
    EXPECT_EQ(pdfOptimize(d.pdf, 0, nullptr), -1);
    d.Save();

    const char* script = R"PY(
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
print('images', sum(1 for o in pdf.objects
                    if isinstance(o, pikepdf.Stream) and o.get('/Subtype') == pikepdf.Name.Image))
for name, x in pdf.pages[0].Resources.XObject.items():
    print(name, x.Width, x.Height, 'OC=' + str(x.OC.Name), x.Intent, [int(v) for v in x.Mask])
)PY";
    const testsupport::ToolResult r = testsupport::RunTool({"/usr/bin/python3", "-c", script, d.path});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output, "images 1\n/Im1 4 3 OC=Seams /Perceptual [250, 255, 250, 255, 250, 255]\n");
}

TEST_F(ImageSeams, RenderingIntentGoesOnTheImage) {
    const int32_t image = AddImage(1, 1, 8, 1, Bytes({0}));
    struct Case {
        const char* what;
        uint32_t image, intent;
        bool hasIntent;
        int32_t stored;
        const char* line;  // appended to the page content, or null
    } const cases[] = {
        {"relative colorimetric on the image", 1, 2, true, 2, "/RelativeColorimetric ri"},
        {"an intent that does not exist clears it", 1, 4, false, 4, nullptr},
        {"absolute colorimetric", 1, 0, true, 0, "/AbsoluteColorimetric ri"},
        {"handle 0 leaves the image alone", 0, 3, true, 0, "/Saturation ri"},
        {"an unknown image changes no image", 9, 1, true, 0, "/Perceptual ri"},
    };
    for (const Case& c : cases) {
        const std::string before = testsupport::ContentOf(pdf);
        EXPECT_EQ(pdfSetRenderingIntent(pdf, c.image, c.intent), -1) << c.what;
        EXPECT_EQ(Entry(image).hasIntent, c.hasIntent) << c.what;
        EXPECT_EQ(Entry(image).intent, c.stored) << c.what;
        const std::string added = testsupport::ContentOf(pdf).substr(before.size());
        EXPECT_EQ(added, c.line ? std::string(c.line) + "\n" : "") << c.what;
    }
}

}  // namespace
