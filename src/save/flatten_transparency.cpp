// Transparency of imported pages and their flattening into one image.

#include "save/flatten_transparency.h"

#include <charconv>
#include <cstddef>
#include <string_view>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/checked_int.h"
#include "foundation/content_writer.h"
#include "foundation/flate.h"
#include "foundation/pdf_object.h"
#include "save/imported_content_rules.h"

namespace zorva {

namespace {

// Finds transparency in the graphics states of an imported page and can replace the page's content
// with one picture. Both entry points look the page up with PageAt and get its resource dictionary
// from ImportedPageResources. The flattening first makes all its checks and compresses the pixels,
// then stores the image in the imported-object pool, names it in the page's resources and writes a
// short content stream that draws it. Pool and resources are shared state, so the edits last
// beyond the call.
TRuzuvAduPage* PageAt(TRuzuvAduDoc& doc, int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= doc.content.pages.size()) return nullptr;
    return doc.content.pages[static_cast<size_t>(index)].get();
}

// printf's "%.3f": the exact binary value rounded, whatever the locale.
std::string Fixed3(double x) {
    // The largest double has 309 digits before the point; with sign, point and three decimals that
    // is 314 characters, so every finite value fits.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 3);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string("0.000");
}

}  // namespace

bool PageHasTransparencyH(TRuzuvAduDoc& doc, int32_t index) {
    TRuzuvAduPage* page = PageAt(doc, index);
    if (!page || !page->imported) return false;
    const IPtr<IPdfDict> resources = ImportedPageResources(doc, *page);
    if (!resources) return false;
    const ObjectResolver resolve = PoolResolver(doc.Part<ImportedObjects>());
    // Only the page's own ExtGState dictionary is examined; ResourcesUseTransparency is the wider
    // test that also covers image soft masks.
    return AnyStateTransparent(ResolvedDict(resolve, resources->Get("ExtGState")), resolve);
}

bool FlattenPageWithImageH(TRuzuvAduDoc& doc, int32_t index, int32_t w, int32_t h,
                           const std::string& pixels) {
    TRuzuvAduPage* page = PageAt(doc, index);
    if (!page || w <= 0 || h <= 0) return false;
    // Checked products keep a huge w and h from wrapping to a small count that would pass the
    // length test. A picture of 100 by 50 pixels needs 15000 bytes.
    const size_t bytes =
        CheckedMul<size_t>(CheckedMul<size_t>(static_cast<size_t>(w), static_cast<size_t>(h)), 3);
    if (pixels.size() < bytes || !page->imported) return false;
    const IPtr<IPdfDict> resources = ImportedPageResources(doc, *page);
    if (!resources) return false;

    // A picture is up to 75 MB: copied only when bytes follow the pixels.
    const std::string packed =
        pixels.size() == bytes ? FlateCompress(pixels, 6) : FlateCompress(pixels.substr(0, bytes), 6);
    // The last refusal: image, resources and content are touched only after it, so a failed call
    // leaves no half-replaced page.
    if (packed.empty()) return false;
    IPtr<IPdfStreamObj> image = PdfStreamObj();
    image->Put("Type", PdfNameObj("XObject"));
    image->Put("Subtype", PdfNameObj("Image"));
    image->Put("Width", PdfInt(w));
    image->Put("Height", PdfInt(h));
    image->Put("ColorSpace", PdfNameObj("DeviceRGB"));
    image->Put("BitsPerComponent", PdfInt(8));
    image->Put("Filter", PdfNameObj("FlateDecode"));
    image->SetData(packed.data(), packed.size());

    ImportedObjects& pool = doc.Part<ImportedObjects>();
    const uint32_t number = pool.AllocObjNum();
    pool.StoreObject(number, image);

    IPtr<IPdfDict> xobjects = ResolvedDict(PoolResolver(pool), resources->Get("XObject"));
    if (!xobjects) {
        xobjects = PdfDict();
        resources->Put("XObject", xobjects);
    }
    xobjects->Put("FlatImg", PdfRef(number, 0));
    // With an empty dictionary in place, PageHasTransparencyH finds no state to report on this
    // page.
    resources->Put("ExtGState", PdfDict());

    // An image fills the unit square, so the matrix scales it to the page size and, for a page
    // with a box offset, moves it to the source media box's origin. An unshifted page of 595 by
    // 842 gets the matrix 595.000 0 0 842.000 0.000 0.000.
    const bool shifted = page->boxOffset != 0;
    std::string text = "q " + Fixed3(page->width) + " 0 0 " + Fixed3(page->height) + " " +
                       Fixed3(shifted ? page->sourceMediaBox[0] : 0.0) + " " +
                       Fixed3(shifted ? page->sourceMediaBox[1] : 0.0) + " cm /FlatImg Do Q";
    if (text.size() > 159) text.resize(159);
    page->EnsureContent()->Buffer() = text;
    // The picture names a resource of the imported dictionary, so the whole
    // content now counts as the imported part when the page is written.
    page->importedContentLength = text.size();
    return true;
}

}  // namespace zorva
