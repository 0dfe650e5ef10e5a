#pragma once

// A document holding objects as an import would leave them: pool entries
// made by hand and pages marked as imported, with their content copied in.
// No import file is needed to see what the writer makes of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/pdf_object.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/pdf_builders.h"
#include "zorva.h"

namespace importedfixture {

using zorva::IPdfObj;
using zorva::IPtr;

// An image XObject of width x height pixels holding data as it stands; the
// colour space, depth and filter are left out where empty or 0.
inline IPtr<zorva::IPdfStreamObj> ImageXObject(int width, int height, const std::string& colorSpace, int bpc,
                                               const std::string& data, const std::string& filter = {}) {
    IPtr<zorva::IPdfStreamObj> s = zorva::PdfStreamObj();
    s->Put("Type", zorva::PdfNameObj("XObject"));
    s->Put("Subtype", zorva::PdfNameObj("Image"));
    s->Put("Width", zorva::PdfInt(width));
    s->Put("Height", zorva::PdfInt(height));
    if (!colorSpace.empty()) s->Put("ColorSpace", zorva::PdfNameObj(colorSpace));
    if (bpc > 0) s->Put("BitsPerComponent", zorva::PdfInt(bpc));
    if (!filter.empty()) s->Put("Filter", zorva::PdfNameObj(filter));
    s->SetData(data.data(), data.size());
    return s;
}

// A grey image of width x height pixels, all of one level.
inline IPtr<zorva::IPdfStreamObj> GrayImage(int width, int height, uint8_t level) {
    return ImageXObject(width, height, "DeviceGray", 8,
                        std::string(static_cast<size_t>(width) * static_cast<size_t>(height),
                                    static_cast<char>(level)));
}

using testsupport::Dict;

inline IPtr<IPdfObj> Ref(uint32_t n) { return zorva::PdfRef(n, 0); }

// Draws /name 100 x 100 points with its lower left corner at (x, y).
inline std::string ShowXObject(const std::string& name, int x, int y) {
    return "q 100 0 0 100 " + std::to_string(x) + " " + std::to_string(y) + " cm /" + name + " Do Q\n";
}

// A new document writing to a scratch file, uncompressed unless a level is
// given (compressed files are packed into object streams).
struct ImportedDoc {
    testsupport::TempDir dir;
    std::string path = dir.Path("out.pdf");
    void* pdf = pdfNewPDF();

    explicit ImportedDoc(int32_t compressionLevel = 0) {
        EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        pdfSetCompressionLevel(pdf, compressionLevel);
    }
    ~ImportedDoc() { pdfDeletePDF(pdf); }
    ImportedDoc(const ImportedDoc&) = delete;
    ImportedDoc& operator=(const ImportedDoc&) = delete;

    zorva::TRuzuvAduDoc& Doc() { return testsupport::DocOf(pdf); }

    // A new pool entry holding obj; its pool number.
    uint32_t Pool(const IPtr<IPdfObj>& obj) {
        zorva::ImportedObjects& pool = Doc().Part<zorva::ImportedObjects>();
        const uint32_t n = pool.AllocObjNum();
        pool.StoreObject(n, obj);
        return n;
    }

    // Appends a page (left open) as an import leaves it: content copied from
    // the source, resources in the pool. Resources 0 means none.
    zorva::TRuzuvAduPage& ImportedPage(uint32_t resources, const std::string& content) {
        if (pdfAppend(pdf) != -1) ADD_FAILURE() << "pdfAppend failed";
        zorva::TRuzuvAduPage& page = *Doc().content.pages.back();
        page.imported = 1;
        page.importedResObj = resources;
        page.EnsureOwnContent()->Buffer() = content;
        page.importedContentLength = content.size();
        return page;
    }

    // Closes the open page and saves; the file must pass qpdf --check.
    void Save() {
        pdfEndPage(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
};

// The saved file as qpdf rewrites it: plain objects, one key per line.
inline std::string QdfText(const std::string& path) {
    testsupport::TempDir dir;
    const std::string out = dir.Path("plain.pdf");
    const testsupport::ToolResult r =
        testsupport::RunTool({"qpdf", "--qdf", "--object-streams=disable", "--stream-data=uncompress", path, out});
    EXPECT_EQ(r.status, 0) << r.output;
    return testsupport::ReadFile(out);
}

inline int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The colour of the pixel at (x, y) in points from the lower left corner of
// page 1-based, rendered at 72 dpi.
inline testsupport::Rgb PixelAt(const std::string& path, int page, int x, int y) {
    int width = 0, height = 0;
    std::vector<testsupport::Rgb> pixels;
    if (!testsupport::RenderPage(path, page, 72, width, height, pixels)) {
        ADD_FAILURE() << "pdftoppm could not render page " << page;
        return {};
    }
    if (x < 0 || x >= width || y < 0 || y >= height) return {};
    return pixels[static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

inline bool IsBlack(const testsupport::Rgb& c) { return c.r >= 0 && c.r < 40 && c.g < 40 && c.b < 40; }
inline bool IsWhite(const testsupport::Rgb& c) { return c.r > 215 && c.g > 215 && c.b > 215; }

}  // namespace importedfixture
