// An SVG drawing judged against rsvg-convert: inserted with pdfInsertSVGEx
// over the whole page of a new document, the page drawn by mutool draw and
// rsvg-convert's own picture of the same text at the same pixel size.
#pragma once

#include <string>

namespace testsupport {

// Whether rsvg-convert runs here. Tests skip without it, and fail under
// CI=true where scripts/setup installs it.
bool RsvgAvailable();

// A new document saved at path with one page of width x height points,
// the drawing inserted over all of it. why receives the reason on failure.
bool WriteSvgPage(const std::string& svg, int width, int height, const std::string& path, std::string& why);

struct SvgVerdict {
    bool drawn = false;  // both pictures were made
    double db = 0;       // PSNR(ours under mutool, rsvg-convert), capped at 40
    std::string why;     // what failed when !drawn
};

// The drawing of width x height units drawn at scale pixels per unit by
// both routes; the saved page must also pass qpdf --check (why says when it
// does not, and drawn is then false).
SvgVerdict JudgeSvg(const std::string& svg, int width, int height, int scale = 2);

}  // namespace testsupport
