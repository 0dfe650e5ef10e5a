#pragma once

// Small import files for the tests of imported content: one page whose
// catalog entries, resources and trailer a test changes one at a time, and
// PDF/A-2b files made by ghostscript.

#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_fixtures.h"

namespace importsources {

// Catalog entries of a file that has its XMP stream (object 3) and an
// output intent with an RGB profile (object 4).
inline const std::string kMetadata = "/Metadata 3 0 R";
inline const std::string kIntents =
    "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB) "
    "/DestOutputProfile 4 0 R >>]";

// Objects 1 to 10 are fixed: catalog, page tree, XMP stream, profile, page 1
// (object 5) with its resource dictionary (6) and content (7), and an
// embedded TrueType font (8) with its descriptor (9) and program (10).
// Objects from 11 on are `more`.
struct Source {
    std::string catalog = kMetadata + " " + kIntents;
    std::string resources = "/Font << /F1 8 0 R >>";
    std::string kids = "5 0 R";
    int count = 1;
    std::vector<std::string> more;
    bool id = true;
};

inline std::string Bytes(const Source& s) {
    using testsupport::StreamObj;
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R " + s.catalog + " >>",
        "<< /Type /Pages /Kids [" + s.kids + "] /Count " + std::to_string(s.count) + " >>",
        StreamObj("/Type /Metadata /Subtype /XML", "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>"),
        StreamObj("/N 3", "profile"),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 6 0 R /Contents 7 0 R >>",
        "<< " + s.resources + " >>",
        StreamObj("", "BT /F1 12 Tf 20 100 Td (Hello) Tj ET"),
        "<< /Type /Font /Subtype /TrueType /BaseFont /Embedded /FirstChar 32 /LastChar 32 /Widths [250] "
        "/Encoding /WinAnsiEncoding /FontDescriptor 9 0 R >>",
        "<< /Type /FontDescriptor /FontName /Embedded /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 10 0 R >>",
        StreamObj("", "program"),
    };
    bodies.insert(bodies.end(), s.more.begin(), s.more.end());
    std::string bytes = testsupport::BuildPdf(bodies);
    if (s.id) {
        const std::string id = "<00112233445566778899AABBCCDDEEFF>";
        bytes.replace(bytes.rfind("/Root 1 0 R >>"), 14, "/Root 1 0 R /ID [" + id + " " + id + "] >>");
    }
    return bytes;
}

// A source whose page uses Helvetica without a font program.
inline Source HelveticaSource() {
    Source s;
    s.resources = "/Font << /F1 11 0 R >>";
    s.more = {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"};
    return s;
}

// An RGB profile ghostscript ships, or empty.
inline std::string GhostscriptRgbProfile() {
    namespace fs = std::filesystem;
    for (const char* p :
         {"/usr/share/color/icc/ghostscript/srgb.icc", "/usr/share/color/icc/ghostscript/default_rgb.icc"})
        if (fs::exists(p)) return p;
    std::error_code ec;
    for (const auto& version : fs::directory_iterator("/usr/share/ghostscript", ec))
        for (const char* name : {"iccprofiles/srgb.icc", "iccprofiles/default_rgb.icc"})
            if (fs::exists(version.path() / name)) return (version.path() / name).string();
    return {};
}

// Writes a one-page PDF/A-2b file at path with ghostscript: a line of text
// in an embedded font, the output intent from the given profile. False when
// ghostscript fails.
inline bool MakePdfA2b(const testsupport::TempDir& dir, const std::string& path, const std::string& profile,
                       const std::string& text) {
    // The prefix file gs's own PDF/A example describes, with the profile
    // named in place and /N given for an RGB profile.
    const std::string def = dir.Path("pdfa_def.ps");
    testsupport::WriteFile(
        def, "%!\n/ICCProfile (" + profile +
                 ") def\n"
                 "[/_objdef {icc_PDFA} /type /stream /OBJ pdfmark\n"
                 "[{icc_PDFA} << /N 3 >> /PUT pdfmark\n"
                 "[{icc_PDFA} ICCProfile (r) file /PUT pdfmark\n"
                 "[/_objdef {OutputIntent_PDFA} /type /dict /OBJ pdfmark\n"
                 "[{OutputIntent_PDFA} << /Type /OutputIntent /S /GTS_PDFA1 /DestOutputProfile {icc_PDFA} "
                 "/OutputConditionIdentifier (sRGB) >> /PUT pdfmark\n"
                 "[{Catalog} << /OutputIntents [ {OutputIntent_PDFA} ] >> /PUT pdfmark\n");
    const std::string page = dir.Path("page.ps");
    testsupport::WriteFile(
        page, "%!\n/Helvetica findfont 24 scalefont setfont\n72 700 moveto (" + text + ") show\nshowpage\n");
    const testsupport::ToolResult gs =
        testsupport::RunTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "--permit-file-read=" + profile,
                              "-dPDFA=2", "-dPDFACompatibilityPolicy=1", "-sColorConversionStrategy=RGB",
                              "-sDEVICE=pdfwrite", "-sOutputFile=" + path, def, page});
    return gs.status == 0 && std::filesystem::exists(path);
}

}  // namespace importsources
