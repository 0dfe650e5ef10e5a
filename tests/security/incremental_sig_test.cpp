// Signing an import file with one appended update: the base stays byte for
// byte, the update takes the base's cross-reference form and generations,
// the signature placeholders are where the byte-range step finds them, and
// every refusal says why and writes nothing.

#include "security/incremental_sig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/signing_state.h"
#include "security/sig_byte_range.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"

namespace {

using testsupport::PdfHandle;
using testsupport::RunTool;
using testsupport::TempDir;

constexpr const char* kChangesRefused =
    "CloseAndSignFile: the document has changes an incremental signature cannot carry";

// A classic file whose objects 1..n carry the generations given; object 1
// is the catalog. trailerExtra goes into the trailer after /Root.
std::string BuildWithGens(const std::vector<std::string>& bodies, const std::vector<int>& gens,
                          const std::string& trailerExtra = "") {
    std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " " + std::to_string(gens.at(i)) + " obj\n" + bodies[i] + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t i = 0; i < offsets.size(); ++i) {
        std::snprintf(line, sizeof line, "%010zu %05d n \n", offsets[i], gens[i]);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R" + trailerExtra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// One page (object 3) with its content (object 4); catalog and page entries
// added as given, further objects from number 5 on.
std::string OnePageBase(const std::string& catalogExtra, const std::string& pageExtra,
                        const std::vector<std::string>& more = {}, std::vector<int> gens = {},
                        const std::string& trailerExtra = "") {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R" + catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 " + std::to_string(gens.size() > 2 ? gens[2] : 0) + " R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R /Resources << >>" + pageExtra +
            " >>",
        testsupport::StreamObj("", "0 0 1 rg 10 10 50 50 re f")};
    bodies.insert(bodies.end(), more.begin(), more.end());
    gens.resize(bodies.size(), 0);
    return BuildWithGens(bodies, gens, trailerExtra);
}

struct Signed {
    bool ok = false;
    std::string bytes;
    int64_t baseLength = 0;
};

// An editable copy of the file at path, imported as the signing road
// imports it (incremental bit set, pages as pages), with a signature field
// on page 1 unless noField.
struct Copy {
    PdfHandle pdf;
    explicit Copy(const std::string& path, double x = 0, double y = 0, double w = 0, double h = 0,
                  bool field = true, bool asTemplates = false, bool queueAnnots = false) {
        // The incremental bit imports pages as pages; cleared again, they come as templates.
        pdfSetImportFlags2(pdf.h, 0x100 | (queueAnnots ? ZORVA_IMPORT2_QUEUE_ANNOTS : 0));
        if (asTemplates) pdfSetImportFlags(pdf.h, pdfGetImportFlags(pdf.h) & 0x7FFFFFFF);
        EXPECT_EQ(pdfOpenImportFileA(pdf.h, path.c_str(), 0, nullptr), 0) << pdfGetErrorMessage(pdf.h);
        EXPECT_GT(pdfImportPDFFile(pdf.h), 0);
        if (field) {
            EXPECT_TRUE(pdfEditPage(pdf.h, 1));
            EXPECT_NE(pdfCreateSigField(pdf.h, "Sig", x, y, w, h), 0u) << pdfGetErrorMessage(pdf.h);
            EXPECT_TRUE(pdfEndPage(pdf.h));
        }
    }
    zorva::TRuzuvAduDoc& Doc() { return testsupport::DocOf(pdf.h); }
    Signed Sign(const std::string& reason = "", const std::string& location = "") {
        Signed s;
        pdfClearErrorLog(pdf.h);
        s.ok = zorva::SerializeIncrementalSig(Doc(), reason, location, s.bytes, s.baseLength);
        return s;
    }
};

// The signed bytes with the byte range written and zero digits, as a file.
std::string Finish(const Signed& s, const std::string& path) {
    const zorva::SigByteRange r = zorva::ComputeSigByteRange(s.bytes, static_cast<int32_t>(s.baseLength + 1));
    EXPECT_TRUE(r.ok) << "placeholders not found after the base";
    testsupport::WriteFile(path, r.ok ? r.bytes : s.bytes);
    return r.ok ? r.bytes : s.bytes;
}

// Object number -> (generation, offset) as qpdf reads the cross-reference data.
std::map<uint32_t, std::pair<int, long long>> XrefOf(const std::string& path) {
    std::map<uint32_t, std::pair<int, long long>> out;
    const testsupport::ToolResult r = RunTool({"qpdf", "--show-xref", path});
    EXPECT_EQ(r.status, 0) << r.output;
    for (const std::string& line : testsupport::SplitLines(r.output)) {
        unsigned num = 0;
        int gen = 0;
        long long offset = -1;
        if (std::sscanf(line.c_str(), "%u/%d: uncompressed; offset = %lld", &num, &gen, &offset) == 3)
            out[num] = {gen, offset};
    }
    return out;
}

// The numbers qpdf finds in the update: those whose objects start after the base.
std::set<uint32_t> InUpdate(const std::string& path, int64_t baseLength) {
    std::set<uint32_t> out;
    for (const auto& [num, entry] : XrefOf(path))
        if (entry.second >= baseLength) out.insert(num);
    return out;
}

std::string ShowObject(const std::string& path, const std::string& what, bool streamData = false) {
    std::vector<std::string> argv = {"qpdf", "--show-object=" + what};
    if (streamData) argv.push_back("--filtered-stream-data");
    argv.push_back(path);
    const testsupport::ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

long long TrailerSize(const std::string& path) {
    const std::string t = ShowObject(path, "trailer");
    const size_t at = t.find("/Size ");
    return at == std::string::npos ? -1 : std::stoll(t.substr(at + 6));
}

void ExpectClean(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

TEST(IncrementalSig, EngineFileGetsClassicSectionAndTheVisibleAppearance) {
    TempDir dir;
    const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
    const std::string base = testsupport::WriteEngineFile(path);
    const long long size = TrailerSize(path);
    ASSERT_GT(size, 1);
    Copy copy(path, 100, 100, 200, 50);
    // A name from a certificate: UTF-8, one letter outside WinAnsi.
    copy.Doc().Part<zorva::SigningState>().signerName = "Zo\xC3\xAB \xCE\xA9mega";
    const Signed s = copy.Sign("because (of) it", "here");
    ASSERT_TRUE(s.ok) << pdfGetErrorMessage(copy.pdf.h);
    EXPECT_EQ(s.bytes.compare(0, base.size(), base), 0);
    EXPECT_EQ(s.baseLength, static_cast<int64_t>(base.size()));
    Finish(s, out);
    ExpectClean(out);
    // A classic section after a classic base.
    EXPECT_EQ(s.bytes.find("/XRef", base.size()), std::string::npos);
    EXPECT_NE(s.bytes.find("\nxref\n", base.size() - 1), std::string::npos);

    // Widget S, signature S + 1, font S + 2, appearance S + 3, all new.
    const std::string S = std::to_string(size);
    const std::string widget = ShowObject(out, S);
    EXPECT_NE(widget.find("/FT /Sig"), std::string::npos) << widget;
    EXPECT_NE(widget.find("/V " + std::to_string(size + 1) + " 0 R"), std::string::npos) << widget;
    EXPECT_NE(widget.find("/N " + std::to_string(size + 3) + " 0 R"), std::string::npos) << widget;
    const std::string sig = ShowObject(out, std::to_string(size + 1));
    EXPECT_NE(sig.find("/Filter /Adobe.PPKLite"), std::string::npos) << sig;
    EXPECT_NE(sig.find("/SubFilter /adbe.pkcs7.detached"), std::string::npos) << sig;
    EXPECT_NE(sig.find("/Reason (because \\(of\\) it)"), std::string::npos) << sig;
    EXPECT_NE(sig.find("/Location (here)"), std::string::npos) << sig;
    EXPECT_EQ(sig.find("/M "), std::string::npos) << sig;
    const std::string font = ShowObject(out, std::to_string(size + 2));
    EXPECT_NE(font.find("/BaseFont /Helvetica"), std::string::npos) << font;
    EXPECT_NE(font.find("/Encoding /WinAnsiEncoding"), std::string::npos) << font;
    // w 200, h 50: fs = 47.5 rounded to even, x = 100 - 0.28 * 48, y = 6,
    // the text block at 2, h - 9.
    const std::string content = ShowObject(out, std::to_string(size + 3), true);
    EXPECT_EQ(content.rfind("q 1 0.82 0 rg BT /Helv 48 Tf 86.56 6 Td (?) Tj ET Q\nBT 0 g /Helv 7 Tf\n"
                            "2 41 Td (Digitally signed by:) Tj\n0 -8 Td (Zo\xEB ?mega) Tj\n"
                            "0 -8 Td (Reason: because \\(of\\) it) Tj\n0 -8 Td (Date: ",
                            0),
              0u)
        << content;
    // The block ends with its operator, no line feed after it.
    ASSERT_GE(content.size(), 3u);
    EXPECT_EQ(content.substr(content.size() - 3), "\nET") << content;
    const std::string form = ShowObject(out, std::to_string(size + 3));
    EXPECT_NE(form.find("/BBox [ 0. 0. 200. 50. ]"), std::string::npos) << form;

    // The signing settings are kept for the queries, the writer's mode is not set.
    const zorva::SigningState& state = copy.Doc().Part<zorva::SigningState>();
    EXPECT_EQ(state.reason, "because (of) it");
    EXPECT_EQ(state.location, "here");
    EXPECT_EQ(state.signingDate.rfind("D:", 0), 0u);
    EXPECT_TRUE(state.signingSaveRan);
    EXPECT_FALSE(state.signingMode);
}

// A page whose /Annots is an indirect array of generation 2 on a page of
// generation 1, a catalog without /AcroForm, /Info and /ID in the trailer,
// and a field without a rectangle: no appearance.
TEST(IncrementalSig, RewrittenObjectsKeepTheirBaseNumbersAndGenerations) {
    TempDir dir;
    const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
    const std::string id = "[<00112233445566778899aabbccddeeff> <ffeeddccbbaa99887766554433221100>]";
    const std::string base = OnePageBase(
        "", " /Annots 5 2 R",
        {"[6 0 R]", "<< /Type /Annot /Subtype /Square /Rect [1 1 9 9] >>", "<< /Producer (hand) >>"},
        {0, 0, 1, 0, 2, 0, 0}, " /Info 7 0 R /ID " + id);
    testsupport::WriteFile(path, base);
    const std::string before = ShowObject(path, "trailer");
    Copy copy(path);
    const Signed s = copy.Sign();
    ASSERT_TRUE(s.ok) << pdfGetErrorMessage(copy.pdf.h);
    ASSERT_EQ(s.bytes.compare(0, base.size(), base), 0);
    Finish(s, out);
    ExpectClean(out);

    // S = 8: widget 8, signature 9, the new form 10; the array and the
    // catalog under their own numbers; the page is not rewritten.
    EXPECT_EQ(InUpdate(out, s.baseLength), (std::set<uint32_t>{1, 5, 8, 9, 10}));
    const auto xref = XrefOf(out);
    ASSERT_TRUE(xref.count(5));
    EXPECT_EQ(xref.at(5).first, 2);
    EXPECT_EQ(xref.at(3).first, 1);
    EXPECT_NE(ShowObject(out, "5,2").find("[ 6 0 R 8 0 R ]"), std::string::npos) << ShowObject(out, "5,2");
    EXPECT_NE(ShowObject(out, "8").find("/P 3 1 R"), std::string::npos);
    EXPECT_NE(ShowObject(out, "1").find("/AcroForm 10 0 R"), std::string::npos);
    const std::string form = ShowObject(out, "10");
    EXPECT_NE(form.find("/Fields [ 8 0 R ]"), std::string::npos) << form;
    EXPECT_NE(form.find("/SigFlags 3"), std::string::npos) << form;
    // The /ID and /Info of the base, /Prev to its section.
    const std::string after = ShowObject(out, "trailer");
    EXPECT_NE(after.find("/ID [ <00112233445566778899aabbccddeeff> <ffeeddccbbaa99887766554433221100> ]"),
              std::string::npos)
        << after;
    EXPECT_NE(after.find("/Info 7 0 R"), std::string::npos) << after;
    EXPECT_NE(after.find("/Size 11"), std::string::npos) << after;
    const size_t startxref = base.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const std::string prev = base.substr(startxref + 10, base.find('\n', startxref + 10) - startxref - 10);
    EXPECT_NE(after.find("/Prev " + prev), std::string::npos) << after;
    // Every entry of the section is 20 bytes ending in CR LF.
    const std::string tail = s.bytes.substr(s.bytes.rfind("\nxref\n") + 6);
    for (const char* entry : {" 00002 n\r\n", " 00000 n\r\n"})
        EXPECT_NE(tail.find(entry), std::string::npos) << tail;
}

// A base whose last byte is no line feed gets one; the base length counts
// it and the update's first object starts right after it.
TEST(IncrementalSig, ALineFeedEndsTheBase) {
    TempDir dir;
    const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
    std::string base = OnePageBase("", "");
    ASSERT_EQ(base.back(), '\n');
    base.pop_back();
    testsupport::WriteFile(path, base);
    Copy copy(path);
    const Signed s = copy.Sign();
    ASSERT_TRUE(s.ok) << pdfGetErrorMessage(copy.pdf.h);
    EXPECT_EQ(s.baseLength, static_cast<int64_t>(base.size()) + 1);
    EXPECT_EQ(s.bytes.compare(0, base.size(), base), 0);
    EXPECT_EQ(s.bytes[base.size()], '\n');
    Finish(s, out);
    ExpectClean(out);
    long long first = -1;
    for (const auto& [num, entry] : XrefOf(out))
        if (entry.second >= s.baseLength && (first < 0 || entry.second < first)) first = entry.second;
    EXPECT_EQ(first, s.baseLength);
}

// The three places a form can be in the catalog; each rewritten where it lives.
TEST(IncrementalSig, TheFormTakesTheFieldWhereverItLives) {
    const struct {
        const char* what;
        std::string catalog;
        std::vector<std::string> more;
        std::set<uint32_t> rewritten;  // page 3 has no /Annots, so it is rewritten
        const char* object;            // where the field list shows
        const char* fields;
        long long size;
    } cases[] = {
        {"a form object with its list inside",
         " /AcroForm 5 0 R",
         {"<< /Fields [] /DA (/Helv 0 Tf 0 g) >>"},
         {3, 5, 6, 7},
         "5",
         "/Fields [ 6 0 R ]",
         8},
        {"a form object with an indirect list",
         " /AcroForm 5 0 R",
         {"<< /Fields 6 0 R >>", "[]"},
         {3, 5, 6, 7, 8},
         "6",
         "[ 7 0 R ]",
         9},
        {"a form inside the catalog with an indirect list",
         " /AcroForm << /Fields 5 0 R /DA (x) >>",
         {"[]"},
         {1, 3, 6, 7},
         "1",
         "/Fields [ 6 0 R ]",
         8},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
        testsupport::WriteFile(path, OnePageBase(c.catalog, "", c.more));
        Copy copy(path);
        const Signed s = copy.Sign();
        ASSERT_TRUE(s.ok) << c.what << ": " << pdfGetErrorMessage(copy.pdf.h);
        Finish(s, out);
        ExpectClean(out);
        EXPECT_EQ(InUpdate(out, s.baseLength), c.rewritten) << c.what;
        const std::string shown = ShowObject(out, c.object);
        EXPECT_NE(shown.find(c.fields), std::string::npos) << c.what << ": " << shown;
        EXPECT_EQ(TrailerSize(out), c.size) << c.what;
        const std::string form = ShowObject(out, c.rewritten.count(5) ? "5" : "1");
        EXPECT_NE(form.find("/SigFlags 3"), std::string::npos) << c.what << ": " << form;
    }
}

// A file that ends in a cross-reference stream and holds a signature
// already: the update is a stream too, and the old signature's bytes stay.
TEST(IncrementalSig, AfterAnXrefStreamTheUpdateIsAStream) {
    ZORVA_NEED_CORPUS("qpdf/digitally-signed.pdf");
    const std::string base = testsupport::CorpusFile("qpdf/digitally-signed.pdf");
    TempDir dir;
    const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
    testsupport::WriteFile(path, base);
    Copy copy(path);
    const Signed s = copy.Sign("second");
    ASSERT_TRUE(s.ok) << pdfGetErrorMessage(copy.pdf.h);
    EXPECT_EQ(s.bytes.compare(0, base.size(), base), 0);
    const std::string done = Finish(s, out);
    ExpectClean(out);
    const std::string update = done.substr(static_cast<size_t>(s.baseLength));
    EXPECT_NE(update.find("/Type /XRef"), std::string::npos);
    EXPECT_EQ(update.find("\nxref\n"), std::string::npos);
    EXPECT_EQ(update.find("trailer"), std::string::npos);
    // The new widget is object 31, the base's /Size.
    EXPECT_NE(ShowObject(out, "31").find("/FT /Sig"), std::string::npos);
    // The update's own range covers the whole file, the base's stays inside it.
    const zorva::SigByteRange r = zorva::ComputeSigByteRange(s.bytes, static_cast<int32_t>(s.baseLength + 1));
    EXPECT_GT(r.contentsStart, s.baseLength);
    EXPECT_EQ(r.fileSize, static_cast<int32_t>(s.bytes.size()));
}

// One page with the text field "name" (object 5) listed by the form (object 6).
std::string FormBase() {
    return OnePageBase(
        " /AcroForm 6 0 R", " /Annots [5 0 R]",
        {"<< /Type /Annot /Subtype /Widget /Rect [50 300 250 330] /F 4 /P 3 0 R /FT /Tx /T (name) "
         "/DA (/Helv 12 Tf 0 g) >>",
         "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >>"});
}

// A text field of the base filled in the copy: the field's value and the
// widget's rebuilt appearance go into the update under the base's numbers.
TEST(IncrementalSig, AFieldFilledInTheCopyShowsItsValue) {
    const std::string widgetEntries = "/Type /Annot /Subtype /Widget /Rect [50 300 250 330] /F 4 /P 3 0 R";
    const struct {
        const char* what;
        std::vector<std::string> more;
        const char* valueIn;  // the object that holds /V
        const char* fieldRef;
    } cases[] = {
        {"field and widget in one",
         {"<< " + widgetEntries + " /FT /Tx /T (name) /DA (/Helv 12 Tf 0 g) >>",
          "<< /Fields [5 0 R] /DA (/Helv 0 Tf 0 g) >>"},
         "5",
         "5 0 R"},
        {"a widget under its field",
         {"<< " + widgetEntries + " /Parent 7 0 R >>", "<< /Fields [7 0 R] /DA (/Helv 0 Tf 0 g) >>",
          "<< /FT /Tx /T (name) /Kids [5 0 R] /DA (/Helv 12 Tf 0 g) >>"},
         "7",
         "7 0 R"},
    };
    for (const auto& c : cases)
        for (const bool asTemplates : {false, true}) {
            SCOPED_TRACE(asTemplates ? "pages as templates" : "pages as pages");
            TempDir dir;
            const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
            const std::string base = OnePageBase(" /AcroForm 6 0 R", " /Annots [5 0 R]", c.more);
            testsupport::WriteFile(path, base);
            const long long size = TrailerSize(path);
            Copy copy(path, 0, 0, 0, 0, true, asTemplates);
            const uint32_t field = pdfFindFieldA(copy.pdf.h, "name");
            ASSERT_NE(field, 0u) << c.what;
            ASSERT_EQ(pdfSetTextFieldValueA(copy.pdf.h, field, "Hello", nullptr, 0), -1) << c.what;
            const Signed s = copy.Sign();
            ASSERT_TRUE(s.ok) << c.what << ": " << pdfGetErrorMessage(copy.pdf.h);
            ASSERT_EQ(s.bytes.compare(0, base.size(), base), 0) << c.what;
            Finish(s, out);
            ExpectClean(out);

            const std::string holder = ShowObject(out, c.valueIn);
            EXPECT_NE(holder.find("/V (Hello)"), std::string::npos) << c.what << ": " << holder;
            const std::string widget = ShowObject(out, "5");
            const size_t n = widget.find("/N ");
            ASSERT_NE(n, std::string::npos) << c.what << ": " << widget;
            const long long apNum = std::stoll(widget.substr(n + 3));
            EXPECT_GE(apNum, size) << "the appearance is a new object";
            const std::string ap = ShowObject(out, std::to_string(apNum), true);
            EXPECT_NE(ap.find("(Hello) Tj"), std::string::npos) << c.what << ": " << ap;
            // The form lists the old field and the new signature field.
            EXPECT_NE(ShowObject(out, "6").find(std::string("/Fields [ ") + c.fieldRef + " " +
                                                std::to_string(size) + " 0 R ]"),
                      std::string::npos)
                << c.what << ": " << ShowObject(out, "6");
            const std::set<uint32_t> rewritten = InUpdate(out, s.baseLength);
            EXPECT_TRUE(rewritten.count(5) && rewritten.count(static_cast<uint32_t>(std::stoul(c.valueIn))))
                << c.what;
        }
}

// A check box of the base checked in the copy: its value and state change,
// its appearances stay the base's.
TEST(IncrementalSig, ACheckBoxCheckedInTheCopyShowsItsState) {
    TempDir dir;
    const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
    const std::string base = OnePageBase(
        " /AcroForm 6 0 R", " /Annots [5 0 R]",
        {"<< /Type /Annot /Subtype /Widget /FT /Btn /T (agree) /Rect [50 300 70 320] /F 4 /P 3 0 R /V /Off "
         "/AS /Off /AP << /N << /Yes 7 0 R /Off 8 0 R >> >> >>",
         "<< /Fields [5 0 R] >>", testsupport::StreamObj("/BBox [0 0 20 20]", "0 0 1 rg 0 0 20 20 re f"),
         testsupport::StreamObj("/BBox [0 0 20 20]", "")});
    testsupport::WriteFile(path, base);
    Copy copy(path);
    const uint32_t field = pdfFindFieldA(copy.pdf.h, "agree");
    ASSERT_NE(field, 0u);
    ASSERT_EQ(pdfSetCheckBoxState(copy.pdf.h, field, 1), -1) << pdfGetErrorMessage(copy.pdf.h);
    const Signed s = copy.Sign();
    ASSERT_TRUE(s.ok) << pdfGetErrorMessage(copy.pdf.h);
    Finish(s, out);
    ExpectClean(out);
    const std::string box = ShowObject(out, "5");
    EXPECT_NE(box.find("/V /Yes"), std::string::npos) << box;
    EXPECT_NE(box.find("/AS /Yes"), std::string::npos) << box;
    EXPECT_NE(box.find("/Yes 7 0 R"), std::string::npos) << box;
    EXPECT_EQ(InUpdate(out, s.baseLength).count(7), 0u);
}

// Fields of the base that the copy left alone are not written again.
TEST(IncrementalSig, UntouchedFieldsStayInTheBase) {
    TempDir dir;
    const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
    testsupport::WriteFile(path, FormBase());
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode == 0 ? "pages as pages" : mode == 1 ? "pages as templates" : "annotations queued");
        Copy copy(path, 0, 0, 0, 0, true, mode == 1, mode == 2);
        const Signed s = copy.Sign();
        ASSERT_TRUE(s.ok) << pdfGetErrorMessage(copy.pdf.h);
        Finish(s, out);
        ExpectClean(out);
        // The page (direct /Annots), the form, the widget 7 and its signature 8.
        EXPECT_EQ(InUpdate(out, s.baseLength), (std::set<uint32_t>{3, 6, 7, 8}));
        EXPECT_NE(ShowObject(out, "3").find("/Annots [ 5 0 R 7 0 R ]"), std::string::npos)
            << ShowObject(out, "3");
    }
}

// Changes an update cannot carry without rewriting what earlier signatures
// cover: refused with one message, nothing produced, the base untouched.
TEST(IncrementalSig, ChangesBesideTheSignatureFieldAreRefused) {
    const struct {
        const char* what;
        void (*change)(void* pdf);
        bool formBase = false;  // the one-page file with the text field "name", else the engine's two pages
    } cases[] = {
        {"a page drawn on",
         [](void* pdf) {
             EXPECT_TRUE(pdfEditPage(pdf, 2));
             EXPECT_TRUE(pdfRectangle(pdf, 0, 10, 10, 50, 50));
             EXPECT_TRUE(pdfEndPage(pdf));
         }},
        {"a page added",
         [](void* pdf) {
             EXPECT_TRUE(pdfAppend(pdf));
             EXPECT_TRUE(pdfEndPage(pdf));
         }},
        {"a page deleted", [](void* pdf) { EXPECT_TRUE(pdfDeletePage(pdf, 2)); }},
        {"a page turned",
         [](void* pdf) {
             EXPECT_TRUE(pdfEditPage(pdf, 2));
             EXPECT_TRUE(pdfSetOrientation(pdf, 90));
             EXPECT_TRUE(pdfEndPage(pdf));
         }},
        {"a page resized",
         [](void* pdf) {
             EXPECT_TRUE(pdfEditPage(pdf, 2));
             EXPECT_TRUE(pdfSetPageWidth(pdf, 300));
             EXPECT_TRUE(pdfEndPage(pdf));
         }},
        {"a crop box set",
         [](void* pdf) {
             EXPECT_TRUE(pdfEditPage(pdf, 2));
             EXPECT_TRUE(pdfSetBBox(pdf, ZORVA_BOX_CROP, 0, 0, 100, 100));
             EXPECT_TRUE(pdfEndPage(pdf));
         }},
        {"a text field created",
         [](void* pdf) {
             EXPECT_TRUE(pdfEditPage(pdf, 1));
             EXPECT_GE(pdfCreateTextField(pdf, "extra", -1, 0, 0, 10, 10, 100, 20), 0);
             EXPECT_TRUE(pdfEndPage(pdf));
         }},
        {"an annotation created",
         [](void* pdf) {
             EXPECT_TRUE(pdfEditPage(pdf, 1));
             EXPECT_NE(pdfSquareAnnotA(pdf, 0xFF, 0, 0, "a", "s", "c", 10, 10, 20, 20, 1), 0u);
             EXPECT_TRUE(pdfEndPage(pdf));
         }},
        {"an imported field's flags",
         [](void* pdf) { EXPECT_EQ(pdfSetFieldFlags(pdf, pdfFindFieldA(pdf, "name"), 1, 0), -1); }, true},
        {"an imported field moved",
         [](void* pdf) {
             const double rect[4] = {60, 300, 260, 330};
             EXPECT_EQ(pdfSetFieldBBox(pdf, pdfFindFieldA(pdf, "name"), rect), -1);
         },
         true},
        {"an imported field's tool tip",
         [](void* pdf) { EXPECT_EQ(pdfSetFieldToolTipA(pdf, pdfFindFieldA(pdf, "name"), "tip"), -1); }, true},
        {"an imported field deleted",
         [](void* pdf) { EXPECT_EQ(pdfDeleteField(pdf, pdfFindFieldA(pdf, "name")), 1); }, true},
    };
    for (const auto& c : cases)
        for (const bool asTemplates : {false, true}) {
            SCOPED_TRACE(asTemplates ? "pages as templates" : "pages as pages");
            TempDir dir;
            const std::string path = dir.Path("base.pdf");
            std::string base = testsupport::WriteEngineFile(path);
            if (c.formBase) {
                base = FormBase();
                testsupport::WriteFile(path, base);
            }
            Copy copy(path, 10, 10, 100, 40, true, asTemplates);
            c.change(copy.pdf.h);
            const Signed s = copy.Sign("r");
            EXPECT_FALSE(s.ok) << c.what;
            EXPECT_TRUE(s.bytes.empty()) << c.what;
            EXPECT_EQ(s.baseLength, 0) << c.what;
            SCOPED_TRACE(c.what);
            testsupport::ExpectOnlyReport(copy.pdf.h, kChangesRefused, 1, 0);
            EXPECT_EQ(testsupport::ReadFile(path), base) << c.what;
        }
}

// Why a signed update cannot be made: each reason once, code 1, flags 0,
// nothing produced and the file on disk as it was.
TEST(IncrementalSig, RefusalsSayWhy) {
    const std::string prefix = "CloseAndSignFile: IncrSig: ";
    const std::string engineBase = [] {
        TempDir dir;
        return testsupport::WriteEngineFile(dir.Path("engine.pdf"));
    }();
    using Host = void (*)(void* pdf);
    const Host nothing = [](void*) {};
    const struct {
        const char* what;
        std::string opened;                 // the file as the copy was made from it
        std::optional<std::string> onDisk;  // the file when signing reads it again; none: unchanged
        bool removed;                       // no file at all when signing reads it
        bool field;                         // a signature field on page 1
        Host host;                          // what the host does before signing
        std::string message;                // after the prefix; with a trailing "..." its start only
    } cases[] = {
        {"an empty file", engineBase, "", false, true, nothing, "base read failed"},
        {"no file any more", engineBase, std::nullopt, true, true, nothing, "base read failed"},
        {"nine bytes", engineBase, "%PDF-1.4\n", false, true, nothing, "no startxref in base"},
        {"no startxref keyword", engineBase, engineBase.substr(0, engineBase.rfind("startxref")) + "%%EOF\n",
         false, true, nothing, "no startxref in base"},
        {"a /Size of 1", engineBase,
         [&] {
             std::string b = engineBase;
             const size_t at = b.rfind("/Size ");
             b.replace(at, b.find_first_not_of("0123456789", at + 6) - at, "/Size 1");
             return b;
         }(),
         false, true, nothing, "bad /Size"},
        {"a cross-reference offset that needs repair", engineBase,
         [&] {
             std::string b = engineBase;
             const size_t at = b.rfind("startxref\n") + 10;
             b.replace(at, b.find('\n', at) - at, "17");
             return b;
         }(),
         false, true, nothing, "base xref needed the repair scan..."},
        {"another file in its place", engineBase,
         [] {
             TempDir other;
             return testsupport::WriteEngineFile(other.Path("other.pdf"));
         }(),
         false, true, nothing, "the import file changed since it was opened"},
        // Same size, same trailer: only the bytes tell.
        {"a byte of a page's content changed in place", engineBase,
         [&] {
             std::string b = engineBase;
             const size_t at = b.find("stream\n");
             b[at + 7] = static_cast<char>(b[at + 7] ^ 1);
             return b;
         }(),
         false, true, nothing, "the import file changed since it was opened"},
        {"a form that is no dictionary", OnePageBase(" /AcroForm 5 0 R", "", {"42"}), std::nullopt, false,
         true, nothing, "AcroForm resolve failed"},
        {"a page's /Annots naming the next free number", OnePageBase("", " /Annots 5 0 R"), std::nullopt,
         false, true, nothing, "page /Annots names no object of the base"},
        {"no signature field", engineBase, std::nullopt, false, false, nothing, "no sig widget"},
        {"a filled value that reads like the placeholder", FormBase(), std::nullopt, false, true,
         [](void* pdf) {
             EXPECT_EQ(pdfSetTextFieldValueA(pdf, pdfFindFieldA(pdf, "name"), "/ByteRange [", nullptr, 0),
                       -1);
         },
         "the signature placeholders would not be found first"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.Path("base.pdf");
        testsupport::WriteFile(path, c.opened);
        Copy copy(path, 0, 0, 0, 0, c.field);
        c.host(copy.pdf.h);
        if (c.removed) std::filesystem::remove(path);
        if (c.onDisk) testsupport::WriteFile(path, *c.onDisk);
        const std::string before = c.removed ? std::string() : testsupport::ReadFile(path);
        const Signed s = copy.Sign();
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.bytes.empty());
        EXPECT_EQ(s.baseLength, 0);
        const std::string message = pdfGetErrorMessage(copy.pdf.h);
        const size_t dots = c.message.size() >= 3 ? c.message.size() - 3 : 0;
        if (c.message.compare(dots, 3, "...") == 0) {
            EXPECT_EQ(message.rfind(prefix + c.message.substr(0, dots), 0), 0u) << message;
            EXPECT_EQ(pdfGetErrLogMessageCount(copy.pdf.h), 1);
        } else {
            testsupport::ExpectOnlyReport(copy.pdf.h, prefix + c.message, 1, 0);
        }
        if (!c.removed) {
            EXPECT_EQ(testsupport::ReadFile(path), before);
        }
    }
}

// Offsets of the signature are 32-bit: a base of 2 GiB is refused before
// it is read (a sparse file takes no room).
TEST(IncrementalSig, BasesOfTwoGibibytesAreRefused) {
    TempDir dir;
    const std::string path = dir.Path("base.pdf");
    testsupport::WriteEngineFile(path);
    Copy copy(path);
    std::error_code ec;
    std::filesystem::resize_file(path, uint64_t{1} << 31, ec);
    if (ec) GTEST_SKIP() << "no sparse file here: " << ec.message();
    const Signed s = copy.Sign();
    EXPECT_FALSE(s.ok);
    EXPECT_TRUE(s.bytes.empty());
    testsupport::ExpectOnlyReport(copy.pdf.h, "CloseAndSignFile: IncrSig: the base file is 2 GiB or larger",
                                  1, 0);
}

// The update signed outside with the openssl command over the covered
// bytes: a verifier accepts the new signature over the whole file and the
// base's own signature over the part it always covered.
TEST(IncrementalSig, SignedOutsideBothSignaturesVerify) {
    ZORVA_NEED_CORPUS("qpdf/digitally-signed.pdf");
    const std::string base = testsupport::CorpusFile("qpdf/digitally-signed.pdf");
    TempDir dir;
    const std::string path = dir.Path("base.pdf"), out = dir.Path("signed.pdf");
    const std::string key = dir.Path("key.pem"), cert = dir.Path("cert.pem");
    const std::string covered = dir.Path("covered.bin"), cms = dir.Path("sig.der");
    testsupport::WriteFile(path, base);
    const testsupport::ToolResult made =
        RunTool({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                 "-subj", "/CN=Second Signer", "-days", "2"});
    ASSERT_EQ(made.status, 0) << made.output;

    Copy copy(path, 300, 600, 200, 50);
    copy.Doc().Part<zorva::SigningState>().signerName = "Second Signer";
    const Signed s = copy.Sign("approved", "desk");
    ASSERT_TRUE(s.ok) << pdfGetErrorMessage(copy.pdf.h);
    const zorva::SigByteRange r = zorva::ComputeSigByteRange(s.bytes, static_cast<int32_t>(s.baseLength + 1));
    ASSERT_TRUE(r.ok);
    testsupport::WriteFile(covered, r.signedData);
    const testsupport::ToolResult signedOut =
        RunTool({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-nosmimecap", "-md", "sha256",
                 "-signer", cert, "-inkey", key, "-in", covered, "-out", cms});
    ASSERT_EQ(signedOut.status, 0) << signedOut.output;
    const std::string file =
        zorva::PatchSigContents(r.bytes, r.contentsStart, r.contentsEnd, testsupport::ReadFile(cms));
    ASSERT_FALSE(file.empty());
    testsupport::WriteFile(out, file);
    ExpectClean(out);

    const testsupport::ToolResult verdict = RunTool({"pdfsig", "-nocert", out});
    const std::string& v = verdict.output;
    const size_t second = v.find("Signature #2:");
    ASSERT_NE(second, std::string::npos) << v;
    const std::string first = v.substr(0, second), ours = v.substr(second);
    EXPECT_NE(first.find("Signature is Valid."), std::string::npos) << v;
    EXPECT_EQ(first.find("Total document signed"), std::string::npos) << v;
    EXPECT_NE(ours.find("Signature is Valid."), std::string::npos) << v;
    // The new range reaches the end of the file. (Whether the verifier
    // calls that the total document depends on where the byte-range step
    // puts the string's delimiters, which is not this writer's concern.)
    long long a = 0, b = 0, c = 0;
    const size_t ranges = ours.find("Signed Ranges: ");
    ASSERT_NE(ranges, std::string::npos) << v;
    ASSERT_EQ(std::sscanf(ours.c_str() + ranges, "Signed Ranges: [0 - %lld], [%lld - %lld]", &a, &b, &c), 3)
        << v;
    EXPECT_EQ(c, static_cast<long long>(file.size())) << v;
    EXPECT_GT(a, s.baseLength) << v;
    EXPECT_NE(ours.find("Second Signer"), std::string::npos) << v;
    EXPECT_NE(ours.find("Signature Field Name: Sig"), std::string::npos) << v;
}

// A file of n pages, each with its own content; classic table.
std::string ManyPages(int n) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    for (int i = 0; i < n; ++i) {
        const int page = 3 + 2 * i;
        kids += std::to_string(page) + " 0 R ";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents " +
                         std::to_string(page + 1) + " 0 R /Resources << >> >>");
        bodies.push_back(testsupport::StreamObj("", "0 0 1 rg " + std::to_string(i % 250) + " 10 40 40 re f"));
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
    return BuildWithGens(bodies, std::vector<int>(bodies.size(), 0));
}

// Signing reads the trailer, the cross-reference data and the few objects
// the update changes: as many for 500 pages as for 10, with a classic
// table and packed in object streams behind an xref stream alike. The
// result still extends the file byte for byte and checks clean.
TEST(IncrementalSig, ReadingTheBaseDoesNotGrowWithItsPages) {
    for (const bool packed : {false, true}) {
        SCOPED_TRACE(packed ? "xref stream" : "classic table");
        uint64_t read[2] = {0, 0};
        const int pages[2] = {10, 500};
        for (int k = 0; k < 2; ++k) {
            TempDir dir;
            const std::string plain = dir.Path("plain.pdf"), path = dir.Path("base.pdf");
            const std::string out = dir.Path("signed.pdf");
            testsupport::WriteFile(plain, ManyPages(pages[k]));
            if (packed) {
                const testsupport::ToolResult r =
                    RunTool({"qpdf", "--object-streams=generate", plain, path});
                ASSERT_EQ(r.status, 0) << r.output;
            } else {
                std::filesystem::copy_file(plain, path);
            }
            const std::string base = testsupport::ReadFile(path);
            Copy copy(path);
            zorva::IncrementalSigUpdate prepared;
            ASSERT_TRUE(zorva::PrepareIncrementalSig(copy.Doc(), "", "", prepared))
                << pdfGetErrorMessage(copy.pdf.h);
            read[k] = prepared.ObjectsRead();
            Signed s;
            ASSERT_TRUE(zorva::CopyIncrementalBase(copy.Doc(), prepared, [&s](const char* bytes, size_t n) {
                s.bytes.append(bytes, n);
                return true;
            }));
            s.bytes += prepared.section;
            s.baseLength = prepared.baseLength;
            s.ok = true;
            EXPECT_EQ(s.bytes.compare(0, base.size(), base), 0);
            EXPECT_EQ(s.bytes.find("/XRef", base.size()) != std::string::npos, packed);
            Finish(s, out);
            ExpectClean(out);
        }
        EXPECT_EQ(read[0], read[1]);
        // The page, the catalog and what they lead to: a handful.
        EXPECT_LE(read[1], 8u);
    }
}

}  // namespace
