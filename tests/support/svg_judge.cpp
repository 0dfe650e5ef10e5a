/*
 * Places an SVG drawing on a PDF page through the library's exports and scores the result against
 * another renderer. JudgeSvg saves the drawing and the page in a scratch folder, checks the PDF,
 * then renders both at one pixel size and compares them. Any failing step returns early with drawn
 * still false.
 */
#include "support/svg_judge.h"

#include <fstream>

#include "support/oracle.h"
#include "zorva.h"

namespace testsupport {

bool RsvgAvailable() { return RunTool({"rsvg-convert", "--version"}).status == 0; }

bool WriteSvgPage(const std::string& svg, int width, int height, const std::string& path, std::string& why) {
    void* pdf = pdfNewPDF();
    if (!pdf) {
        why = "no document";
        return false;
    }
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) == -1 && pdfSetPageWidth(pdf, width) == -1 &&
              pdfSetPageHeight(pdf, height) == -1 && pdfAppend(pdf) == -1;
    // These calls return -1 on success, so any other value is a refusal.
    if (ok && pdfInsertSVGEx(pdf, reinterpret_cast<const uint8_t*>(svg.data()), static_cast<uint32_t>(svg.size()),
                             0, 0, width, height) != -1) {
        why = "pdfInsertSVGEx refused the drawing";
        ok = false;
    }
    ok = ok && pdfEndPage(pdf) == -1;
    if (ok && !pdfCloseFile(pdf)) {
        why = "the document did not save";
        ok = false;
    }
    pdfDeletePDF(pdf);
    // Only fills in when no step gave its own reason; why should arrive empty, or old text
    // survives.
    if (!ok && why.empty()) why = "the page could not be made";
    return ok;
}

SvgVerdict JudgeSvg(const std::string& svg, int width, int height, int scale) {
    SvgVerdict verdict;
    TempDir dir;
    const std::string source = dir.Path("drawing.svg"), ours = dir.Path("ours.pdf");
    // The temporary stream closes at the end of this statement, so the file is complete before
    // RenderSvg reads it.
    std::ofstream(source, std::ios::binary) << svg;
    if (!WriteSvgPage(svg, width, height, ours, verdict.why)) return verdict;
    std::string report;
    if (!QpdfCheckClean(ours, &report)) {
        verdict.why = "qpdf --check: " + report;
        return verdict;
    }
    // A 100 x 50 drawing at scale 2 gives 200 x 100 pixels on both routes.
    const int w = width * scale, h = height * scale;
    Picture reference, drawn;
    if (!RenderSvg(source, w, h, reference, &verdict.why)) return verdict;
    if (!RenderPageMutoolSized(ours, 1, w, h, drawn)) {
        verdict.why = "mutool draw could not draw our page";
        return verdict;
    }
    verdict.drawn = true;
    verdict.db = Psnr(drawn, reference);
    return verdict;
}

}  // namespace testsupport
