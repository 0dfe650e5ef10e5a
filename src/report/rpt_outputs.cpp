/*
 * Turns a laid-out report into a page image or a print job, both by way of a PDF built from the
 * layout. The image route keeps that PDF in memory, renders one page from the open handle and then
 * frees the handle itself. The print route needs a file CUPS can open, so it exports to a
 * temporary path, submits it and removes it. Failure comes back as false with a message.
 */
#include "report/rpt_outputs.h"

#include <cstdio>

#include "foundation/unicode_text.h"
#include "report/rpt_pdf_output.h"
#include "viewer/print_job.h"
#include "viewer/printer.h"
#include "zorva/document.h"
#include "zorva/images.h"

namespace zorva {

namespace {

constexpr uint32_t kDefaultDpi = 96;
constexpr const char* kDefaultPrintTitle = "ZorvaReport";

}  // namespace

bool RptExportImageFile(const TRptLirDoc& document, int32_t pageIndex, const std::string& path, int32_t dpi,
                        int32_t format, std::string& message) {
    if (pageIndex < 0 || pageIndex >= document.PageCount()) {
        message = "Page index out of range";
        return false;
    }
    // The export can fail and still hand back a handle, so the cleanup below tests the pointer
    // rather than ok.
    void* pdf = nullptr;
    bool ok = RptExportPdfCore(document, std::string(), &pdf, message);
    if (ok) {
        const std::u16string wide = u16_from_utf8(path);
        const uint32_t resolution = dpi > 0 ? static_cast<uint32_t>(dpi) : kDefaultDpi;
        // Pages count from 1 here, so index 0 is passed as page 1.
        if (pdfRenderPageToImageW(pdf, pageIndex + 1, reinterpret_cast<const uint16_t*>(wide.c_str()),
                                  resolution, 0, 0, 0, 0, 0, format) == 0) {
            message = "pdfRenderPageToImage failed";
            ok = false;
        }
    }
    if (pdf) {
        pdfFreePDF(pdf);
        pdfDeletePDF(pdf);
    }
    return ok;
}

bool RptPrintLir(const TRptLirDoc& document, const std::string& printer, const std::string& title,
                 int32_t& code, std::string& message) {
    // The file is made under its final name, ".pdf" included, so nothing
    // already in the shared directory is ever replaced or written through.
    std::string path;
    if (!MakeTempPdfPath(path)) {
        code = 9999;
        message = "Could not create a scratch temp file for printing";
        return false;
    }
    bool ok = RptExportPdfFile(document, path, message);
    if (!ok) {
        code = 9999;
    } else {
        const std::string destination = printer.empty() ? PrnGetDefaultPrinter() : printer;
        if (CupsPrintFileTo(destination, path, title.empty() ? kDefaultPrintTitle : title)) {
            code = 0;
            message.clear();
        } else {
            code = 6002;
            message = "cupsPrintFile failed (no CUPS destination, or the job was rejected by the spooler)";
            ok = false;
        }
    }
    // Runs after a failed export or a refused job as well as after success.
    std::remove(path.c_str());
    return ok;
}

}  // namespace zorva
