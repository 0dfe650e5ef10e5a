#pragma once

// Judging the engine's picture of a whole page against the independent
// readers: where the page's boxes and turn come from, how our picture of
// the media box is cut to the crop box the readers show, and the figures of
// the fidelity rule.

#include <string>
#include <vector>

#include "support/oracle.h"

namespace testsupport {

// What pdfinfo says of one page: its /Rotate and its boxes in points (x0,
// y0, x1, y1), unturned, each as pdfinfo fills in a missing one.
struct PageGeometry {
    int rotate = 0;
    double media[4] = {0, 0, 0, 0};
    double crop[4] = {0, 0, 0, 0};
    double bleed[4] = {0, 0, 0, 0};
    double trim[4] = {0, 0, 0, 0};
    double art[4] = {0, 0, 0, 0};
};

// One entry per page; empty when pdfinfo reads no page (or takes more than a
// minute).
std::vector<PageGeometry> PageGeometries(const std::string& pdf);

// The part of a picture of the media box at dpi that shows the crop box
// (the readers show the crop box only).
Picture CutMediaToCrop(const Picture& media, const PageGeometry& page, int dpi);

// Both pictures cut to the area they share from their top-left corner: the
// readers round a page's pixel size each their own way.
void CutToCommonArea(Picture& a, Picture& b);

// The figures of one page under the fidelity rule.
struct Figures {
    double ours = 0;   // PSNR(ours, mutool) in dB
    double peers = 0;  // PSNR(mutool, pdftoppm) in dB
    bool meets = false;
    std::string why;  // why the rule is missed
};

// Ours (already of the crop box, unturned) against the readers' pictures
// of the same page, which are turned back by rotate first; all three are
// cut to the area they share.
Figures JudgePictures(Picture ours, Picture mutool, Picture poppler, int rotate);

// Page (from 1) of pdf at dpi by mutool and by pdftoppm; false when either
// draws nothing. mutool draws a page of /UserUnit u at u times the size,
// where pdftoppm and we keep points: such a page it draws again at dpi / u.
bool ReaderPictures(const std::string& pdf, int page, int dpi, Picture& mutool, Picture& poppler);
// mutool's picture of a page of /UserUnit u, judged by the size pdftoppm
// drew: drawn again at dpi / u when the sizes differ by more than a fifth.
bool UndoUserUnit(const std::string& pdf, int page, int dpi, const Picture& poppler, Picture& mutool);

// The same with the readers run on page (from 1) of pdf at dpi; false when
// either reader draws nothing.
bool JudgePage(const std::string& pdf, int page, int dpi, const Picture& ours, int rotate, Figures& out);

// Page (from 1) of the document in pdf drawn by pdfRenderPage into a
// rasterizer on an RGB buffer of its media box at dpi; false when the page
// has no media box or the render fails. The time of pdfRenderPage alone in
// milliseconds goes to *ms when given.
bool RenderDocumentPage(void* pdf, int page, int dpi, Picture& out, double* ms = nullptr);

// "<label>: ours vs mutool X dB, mutool vs pdftoppm Y dB" as the rendering
// tests print their figures.
std::string FiguresLine(const std::string& label, const Figures& f);

// The check of a rendering test: ours (page 1 of the file at pdf, unturned,
// at dpi) against both readers' pictures of that page under the fidelity
// rule, the figures printed. A reader that draws nothing fails the test.
void ExpectMeetsReaders(const std::string& label, const std::string& pdf, int dpi, const Picture& ours);

}  // namespace testsupport
