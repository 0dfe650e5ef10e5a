// The image workload through the peer library, for side-by-side figures.

#include "images_peer.h"

#include <hpdf.h>

#include <cstdio>

namespace {

// Receives the address of the calling function's failed flag as its last argument; setting it is
// what stops the page loops and prevents the save.
void OnError(HPDF_STATUS error, HPDF_STATUS detail, void* failed) {
    std::fprintf(stderr, "peer error %04X (%u)\n", static_cast<unsigned>(error),
                 static_cast<unsigned>(detail));
    *static_cast<bool*>(failed) = true;
}

}  // namespace

// Each samples[p] must hold width * height * 3 bytes, since the library is told only the
// dimensions: a 100 x 50 image needs 15000.
bool PeerImagesReference(const std::string& path, const uint8_t* const* samples, int pages, int width,
                         int height) {
    bool failed = false;
    HPDF_Doc pdf = HPDF_New(OnError, &failed);
    if (!pdf) return false;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    for (int p = 0; p < pages && !failed; ++p) {
        HPDF_Page page = HPDF_AddPage(pdf);
        // One pixel becomes one point, so the page has the image's own size and the picture is
        // drawn unscaled.
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height));
        HPDF_Image image = HPDF_LoadRawImageFromMem(pdf, samples[p], static_cast<HPDF_UINT>(width),
                                                    static_cast<HPDF_UINT>(height), HPDF_CS_DEVICE_RGB, 8);
        if (!image) break;
        HPDF_Page_DrawImage(page, image, 0, 0, static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height));
    }
    // After an error nothing is written, because the first test short-circuits the save; the last
    // one catches an error reported during saving.
    const bool saved = !failed && HPDF_SaveToFile(pdf, path.c_str()) == HPDF_OK && !failed;
    HPDF_Free(pdf);
    return saved;
}

// Unlike the raw images, the JPEGs do not set the page size: each is stretched to width x height
// points whatever its pixel dimensions, so its proportions may change.
bool PeerJpegPages(const std::string& path, const std::vector<std::string>& files, double width,
                   double height) {
    bool failed = false;
    HPDF_Doc pdf = HPDF_New(OnError, &failed);
    if (!pdf) return false;
    HPDF_SetCompressionMode(pdf, HPDF_COMP_ALL);
    for (const std::string& file : files) {
        if (failed) break;
        HPDF_Page page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height));
        HPDF_Image image = HPDF_LoadJpegImageFromFile(pdf, file.c_str());
        if (!image) {
            // A file that cannot be loaded fails the whole document, so no PDF with missing
            // pictures is saved.
            failed = true;
            break;
        }
        HPDF_Page_DrawImage(page, image, 0, 0, static_cast<HPDF_REAL>(width), static_cast<HPDF_REAL>(height));
    }
    const bool saved = !failed && HPDF_SaveToFile(pdf, path.c_str()) == HPDF_OK && !failed;
    // Pages and images belong to the document and are released with it, on the failure path too.
    HPDF_Free(pdf);
    return saved;
}
