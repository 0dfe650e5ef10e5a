#pragma once

// The small files the viewer core is tried on: three pages of plain colour
// areas with invisible (but extractable) text, an outline, a link and one
// optional-content group.

#include <string>

#include "support/pdf_bytes.h"

namespace viewertest {

// Page sizes in points: page 1 and 3 are 200 x 300, page 2 is 250 x 200.
// Every page has a yellow 50 x 50 square in its top-left corner, so that a
// turn of the page shows. Page 2 holds a blue 50 x 50 square at (150, 50)
// inside the group "Overlay". Page 1 has a link over (10, 10)-(60, 40) to
// page 3. Texts: page 1 "alpha one", page 2 "Gr\xFCn" (WinAnsi), page 3
// "needle alpha".
inline std::string ThreePagePdf() {
    const std::string corner = "1 1 0 rg 0 250 50 50 re f\n";
    const std::string text = "BT 3 Tr /F1 12 Tf 20 100 Td ";
    const std::string c1 = "1 0 0 rg 0 0 200 300 re f\n" + corner + text + "(alpha one) Tj ET\n";
    const std::string c2 =
        "0 0.6 0 rg 0 0 250 200 re f\n1 1 0 rg 0 150 50 50 re f\n"
        "/OC /L1 BDC 0 0 1 rg 150 50 50 50 re f EMC\n" +
        text + "(Gr\xFCn) Tj ET\n";
    const std::string c3 = "0.5 0 0.5 rg 0 0 200 300 re f\n" + corner + text + "(needle alpha) Tj ET\n";
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R /Outlines 10 0 R /PageMode /UseOutlines"
        " /OCProperties << /OCGs [14 0 R] /D << /ON [14 0 R] /Order [14 0 R] >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Resources 9 0 R /Contents 4 0 R"
        " /Annots [15 0 R] >>",
        testsupport::StreamObj("", c1),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 250 200] /Resources 16 0 R /Contents 6 0 R >>",
        testsupport::StreamObj("", c2),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Resources 9 0 R /Contents 8 0 R >>",
        testsupport::StreamObj("", c3),
        "<< /Font << /F1 17 0 R >> >>",
        "<< /Type /Outlines /First 11 0 R /Last 12 0 R /Count 3 >>",
        "<< /Title (Intro) /Parent 10 0 R /Next 12 0 R /Dest [3 0 R /Fit] >>",
        "<< /Title (Chapter) /Parent 10 0 R /Prev 11 0 R /First 13 0 R /Last 13 0 R /Count 1"
        " /Dest [5 0 R /Fit] >>",
        "<< /Title (Section) /Parent 12 0 R /Dest [7 0 R /Fit] >>",
        "<< /Type /OCG /Name (Overlay) >>",
        "<< /Type /Annot /Subtype /Link /Rect [10 10 60 40] /Border [0 0 0] /Dest [7 0 R /Fit] >>",
        "<< /Font << /F1 17 0 R >> /Properties << /L1 14 0 R >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
    });
}

// A well-formed file whose page tree holds no page.
inline std::string NoPagePdf() {
    return testsupport::BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

}  // namespace viewertest
