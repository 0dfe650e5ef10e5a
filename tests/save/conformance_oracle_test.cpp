// Files that claim a conformance target, judged by independent readers:
// qpdf, poppler (pdfinfo, pdffonts) and, for a reference file, ghostscript.
// The claims themselves are read by tests/save/xmp_check.py, which
// parses the packet with python's XML reader.

#include <gtest/gtest.h>

#include <cctype>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include "save/close_file.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

using testsupport::RunTool;
using testsupport::TempDir;

namespace {

const std::string kChecker = std::string(ZORVA_SOURCE_DIR) + "/tests/save/xmp_check.py";

// Adds access to the internal document, which the tests below need for SnapshotToBuffer and the
// stored packet, to a handle that still works with the public functions.
struct Pdf : testsupport::PdfHandle {
    explicit Pdf(const std::string& path) : PdfHandle(testsupport::Start::kDocument, path) {}
    zorva::TRuzuvAduDoc& doc() const { return testsupport::DocOf(h); }
};

// Supplies the one page that each sample file needs. A failed ASSERT ends this helper but not the
// test that called it.
void AddTextPage(void* pdf) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 18);
    pdfWriteTextA(pdf, "Conformance sample", 72, 700);
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

// args is taken by value because the command, script and path are inserted in front of the
// caller's options. A result status of 0 means the checker found what the options ask for.
testsupport::ToolResult Check(const std::string& path, std::vector<std::string> args) {
    args.insert(args.begin(), {"python3", kChecker, path});
    return RunTool(args);
}

// Returns the XMP packet as text, for tests that look at its exact wording and not only at its
// parsed meaning.
std::string Packet(const std::string& path) { return RunTool({"pdfinfo", "-meta", path}).output; }

// Info dictionary entries as qpdf's JSON shows them.
std::string QpdfJson(const std::string& path) {
    return RunTool({"qpdf", "--json=2", "--json-key=qpdf", path}).output;
}

}  // namespace

// Works in two passes: the files are written one after another, then qpdf and the checker judge
// them in parallel. Both passes derive the file name from the target code, so the two formulas
// must stay the same.
TEST(ConformanceOracle, EveryTargetIsWrittenAsClaimed) {
    struct Target {
        int code;
        const char* version;
        std::vector<std::string> expect;
    };
    // Each row pairs a target code with the PDF version and checker options it must satisfy. Some
    // targets build on another standard: 4, 13 and 17 are e-invoices that also claim PDF/A-3 level
    // B, and 38 claims PDF/VT-1 along with PDF/X-4. Target 20 has a dash for the level because
    // plain PDF/A-4 has none, and 41 asks for no output intent.
    const std::vector<Target> targets = {
        {0, "1.4", {"--pdfa", "1", "B", "--intent", "GTS_PDFA1"}},
        {2, "1.7", {"--pdfa", "2", "B", "--intent", "GTS_PDFA1"}},
        {3, "1.7", {"--pdfa", "3", "B", "--intent", "GTS_PDFA1"}},
        {18, "1.7", {"--pdfa", "2", "U", "--intent", "GTS_PDFA1"}},
        {19, "1.7", {"--pdfa", "3", "U", "--intent", "GTS_PDFA1"}},
        {20, "2.0", {"--pdfa", "4", "-", "--intent", "GTS_PDFA1"}},
        {21, "2.0", {"--pdfa", "4", "E", "--intent", "GTS_PDFA1"}},
        {22, "2.0", {"--pdfa", "4", "F", "--intent", "GTS_PDFA1"}},
        {25, "1.4", {"--pdfa", "1", "A", "--intent", "GTS_PDFA1"}},
        {26, "1.7", {"--pdfa", "2", "A", "--intent", "GTS_PDFA1"}},
        {27, "1.7", {"--pdfa", "3", "A", "--intent", "GTS_PDFA1"}},
        {4,
         "1.7",
         {"--pdfa", "3", "B", "--einvoice", "BASIC", "ZUGFeRD-invoice.xml", "--intent", "GTS_PDFA1"}},
        {13, "1.7", {"--pdfa", "3", "B", "--einvoice", "BASIC", "factur-x.xml", "--intent", "GTS_PDFA1"}},
        {17,
         "1.7",
         {"--pdfa", "3", "B", "--einvoice", "XRECHNUNG", "xrechnung.xml", "--intent", "GTS_PDFA1"}},
        {23, "1.4", {"--pdfx", "PDF/X-3:2003", "--dates", "--intent", "GTS_PDFX"}},
        {24, "1.6", {"--pdfx", "PDF/X-4", "--dates", "--intent", "GTS_PDFX"}},
        {28, "1.3", {"--pdfx", "PDF/X-1a:2001", "--dates", "--intent", "GTS_PDFX"}},
        {38, "1.6", {"--pdfx", "PDF/X-4", "--pdfvt", "PDF/VT-1", "--dates", "--intent", "GTS_PDFX"}},
        {41, "1.7", {"--pdfua", "1"}},
    };
    TempDir dir;
    for (const Target& t : targets) {
        const std::string path = dir.Path("target" + std::to_string(t.code) + ".pdf");
        {
            Pdf pdf(path);
            ASSERT_EQ(pdfCheckConformance(pdf.h, t.code, 0, nullptr, nullptr, nullptr), 0) << t.code;
            // The ampersand and angle brackets need escaping in the packet, and the two high bytes
            // need conversion to Unicode. A hex escape swallows any hex digits that follow it, so
            // a letter from a to f must not come directly after one; t and the space are fine.
            pdfSetDocInfoA(pdf.h, 5, "Sample & <co> \xE9t\xE9 \x84");  // PDFDocEncoding: e acute, em dash
            pdfSetDocInfoA(pdf.h, 0, "Author A");
            pdfSetDocInfoA(pdf.h, 4, "Subject S");
            pdfSetDocInfoA(pdf.h, 2, "k1, k2");
            pdfSetDocInfoA(pdf.h, 1, "Creator C");
            // The packet needs another form of this date: in ISO 8601 it reads
            // 2024-01-02T03:04:05+01:00. The non-zero offset makes a lost time zone show.
            pdfSetDocInfoA(pdf.h, 10, "D:20240102030405+01'00'");
            AddTextPage(pdf.h);
            // Any result but 0 counts as saved; elsewhere in these tests a successful close is
            // compared with -1.
            ASSERT_NE(pdfCloseFile(pdf.h), 0) << t.code;
        }
    }
    // The readers run side by side; each target's verdict is reported here.
    std::vector<std::future<std::pair<bool, testsupport::ToolResult>>> verdicts;
    for (const Target& t : targets) {
        const std::string path = dir.Path("target" + std::to_string(t.code) + ".pdf");
        std::vector<std::string> args = t.expect;
        args.insert(args.end(), {"--version", t.version});
        // The async policy starts a thread at once; without it the work could be put off until get
        // and run one by one. path and args are captured by copy because they end with this loop
        // pass while the task may still be running.
        verdicts.push_back(std::async(std::launch::async, [path, args] {
            std::string report;
            const bool clean = testsupport::QpdfCheckClean(path, &report);
            return std::make_pair(clean, Check(path, args));
        }));
    }
    // Verdicts were pushed in table order, so index i names the same target in both lists. get
    // waits for its task, and the expectations run on the test's own thread.
    for (size_t i = 0; i < targets.size(); ++i) {
        const auto [clean, checked] = verdicts[i].get();
        EXPECT_TRUE(clean) << "target " << targets[i].code;
        EXPECT_EQ(checked.status, 0) << "target " << targets[i].code << ":\n" << checked.output;
    }
}

// Tests the checker itself, so that its verdicts in the other tests mean something: it must refuse
// a file without a claim and accept a PDF/A file made by another program.
TEST(ConformanceOracle, CheckerAcceptsAReferenceArchiveFileAndRefusesAPlainOne) {
    TempDir dir;
    const std::string plain = dir.Path("plain.pdf");
    {
        Pdf pdf(plain);
        pdfSetDocInfoA(pdf.h, 5, "Plain");
        AddTextPage(pdf.h);
        ASSERT_NE(pdfCloseFile(pdf.h), 0);
    }
    EXPECT_NE(Check(plain, {"--pdfa", "2", "B", "--intent", "GTS_PDFA1"}).status, 0);

    // ghostscript reads its profile through a PostScript file; grant it the
    // scratch folder only.
    const std::string defs = testsupport::ReadFile("/usr/share/ghostscript/10.00.0/lib/PDFA_def.ps");
    const std::string profile = testsupport::ReadFile("/usr/share/color/icc/sRGB.icc");
    if (defs.empty() || profile.empty())
        GTEST_SKIP() << "missing PDFA_def.ps of ghostscript 10.00.0 or sRGB.icc";
    testsupport::WriteFile(dir.Path("srgb.icc"), profile);
    std::string named = defs;
    // Parentheses delimit a PostScript string, so the replacement carries its own pair around the
    // full path.
    const std::string copy = "(" + dir.Path("srgb.icc") + ")";
    for (size_t at = named.find("(srgb.icc)"); at != std::string::npos; at = named.find("(srgb.icc)", at))
        named.replace(at, 10, copy);
    testsupport::WriteFile(dir.Path("PDFA_def.ps"), named);
    const std::string made = dir.Path("gs.pdf");
    // PDFA_def.ps stands before the input file because ghostscript runs its files in order, and
    // the definitions must be in place when the pages are converted. The value of -dPDFA matches
    // the part that is checked below.
    const auto gs =
        RunTool({"gs", "-q", "-dPDFA=2", "-dBATCH", "-dNOPAUSE", "-sColorConversionStrategy=RGB",
                 "-sDEVICE=pdfwrite", "-dPDFACompatibilityPolicy=1", "--permit-file-read=" + dir.Path(""),
                 "-sOutputFile=" + made, dir.Path("PDFA_def.ps"), plain});
    ASSERT_EQ(gs.status, 0) << gs.output;
    const auto checked = Check(made, {"--pdfa", "2", "B", "--intent", "GTS_PDFA1"});
    EXPECT_EQ(checked.status, 0) << checked.output;
}

// Reads the identifier from two places, the packet's DocumentID and the first string of the
// trailer's /ID, and compares them as 32 upper-case hex digits.
TEST(ConformanceOracle, DocumentIdIsTheTrailerIdentifier) {
    TempDir dir;
    const std::string path = dir.Path("x4.pdf");
    {
        Pdf pdf(path);
        pdfCheckConformance(pdf.h, 24, 0, nullptr, nullptr, nullptr);
        AddTextPage(pdf.h);
        ASSERT_NE(pdfCloseFile(pdf.h), 0);
    }
    const std::string packet = Packet(path);
    const std::string tag = "<xmpMM:DocumentID>uuid:";
    const size_t at = packet.find(tag);
    ASSERT_NE(at, std::string::npos) << packet;
    // A UUID is 36 characters: 32 hex digits and 4 dashes, at positions 8, 13, 18 and 23. The loop
    // checks that layout and gathers the digits without the dashes in id.
    const std::string uuid = packet.substr(at + tag.size(), 36);
    std::string id;
    for (size_t i = 0; i < uuid.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_EQ(uuid[i] == '-', dash) << uuid;
        if (!dash) {
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(uuid[i])) ||
                        (uuid[i] >= 'A' && uuid[i] <= 'F'))
                << uuid;
            id += uuid[i];
        }
    }
    // The closing tag is 19 characters and the newline makes 20. Finding it right here proves that
    // the identifier is not longer than 36 characters.
    EXPECT_EQ(packet.substr(at + tag.size() + 36, 20), "</xmpMM:DocumentID>\n");
    const std::string trailer = RunTool({"qpdf", "--show-object=trailer", path}).output;
    const size_t idAt = trailer.find("/ID [ <");
    ASSERT_NE(idAt, std::string::npos) << trailer;
    // The search text is 7 characters long, so the first identifier starts at idAt + 7. Its 16
    // bytes take 32 digits, which puts the separator before the second identifier at idAt + 39, as
    // checked below.
    std::string first = trailer.substr(idAt + 7, 32);
    // The packet must use upper-case digits, so the trailer's are raised to the same case before
    // comparing.
    for (char& c : first) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(first, id);
    EXPECT_EQ(trailer.substr(idAt + 39, 3), "> <");
}

// Compares a PDF/X-1a file, which must carry the version entries in Info and packet, with a
// PDF/X-4 file, which must not.
TEST(ConformanceOracle, PdfxVersionEntriesOnlyForVersionsOneAndThree) {
    TempDir dir;
    const struct {
        int code;
        bool entries;
    } cases[] = {{28, true}, {24, false}};
    for (const auto& c : cases) {
        const std::string path = dir.Path("x" + std::to_string(c.code) + ".pdf");
        {
            Pdf pdf(path);
            pdfCheckConformance(pdf.h, c.code, 0, nullptr, nullptr, nullptr);
            AddTextPage(pdf.h);
            ASSERT_NE(pdfCloseFile(pdf.h), 0);
        }
        const std::string json = QpdfJson(path);
        // In qpdf's JSON the prefix u: marks a text string, so it belongs to the value searched
        // for.
        const bool version = json.find("\"/GTS_PDFXVersion\": \"u:PDF/X-1a:2001\"") != std::string::npos;
        const bool conformance =
            json.find("\"/GTS_PDFXConformance\": \"u:PDF/X-1a:2001\"") != std::string::npos;
        EXPECT_EQ(version, c.entries) << c.code;
        EXPECT_EQ(conformance, c.entries) << c.code;
        // Searches for the key without a value, so a PDF/X-4 file that carried the entry with some
        // other text would fail here though the exact search above misses it.
        EXPECT_EQ(json.find("/GTS_PDFXConformance") != std::string::npos, c.entries) << c.code;
        const std::string packet = Packet(path);
        EXPECT_EQ(packet.find("<pdfxid:GTS_PDFXConformance>") != std::string::npos, c.entries) << c.code;
    }
}

TEST(ConformanceOracle, HostPacketKeepsItsBlocksAndASecondSaveAddsNothing) {
    // The packet binds the prefixes b and d to the namespaces usually written xmp and dc, and
    // gives the date as an attribute. Only a reader that goes by namespace, not by prefix, will
    // notice that the date and title are already there.
    const std::string host =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:b='http://ns.adobe.com/xap/1.0/' "
        "b:CreateDate='2001-02-03T04:05:06Z'/>"
        "<rdf:Description rdf:about='' xmlns:d='http://purl.org/dc/elements/1.1/'><d:title><rdf:Alt>"
        "<rdf:li xml:lang='x-default'>Host title</rdf:li></rdf:Alt></d:title></rdf:Description>"
        "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    TempDir dir;
    Pdf pdf("");
    pdfSetMetadata(pdf.h, 0, 0, reinterpret_cast<const uint8_t*>(host.data()),
                   static_cast<uint32_t>(host.size()));
    pdfCheckConformance(pdf.h, 24, 0, nullptr, nullptr, nullptr);
    AddTextPage(pdf.h);
    std::vector<uint8_t> first, second;
    ASSERT_TRUE(SnapshotToBuffer(pdf.doc(), first));
    // A copy, taken between the saves, because the second save could change the stored packet.
    // Equality afterwards shows that saving twice adds no further blocks.
    const std::string afterFirst = pdf.doc().content.metadataPacket;
    ASSERT_TRUE(SnapshotToBuffer(pdf.doc(), second));
    EXPECT_EQ(pdf.doc().content.metadataPacket, afterFirst);
    const std::string path = dir.Path("host.pdf");
    // The second snapshot is the one examined, as repeated blocks would show up there.
    testsupport::WriteFile(path, std::string(second.begin(), second.end()));
    EXPECT_TRUE(testsupport::QpdfCheckClean(path));
    const std::string packet = Packet(path);
    EXPECT_NE(packet.find("b:CreateDate='2001-02-03T04:05:06Z'"), std::string::npos);
    EXPECT_NE(packet.find("Host title"), std::string::npos);
    // These are the library's own spellings of the date and title. Either one would be a second
    // value beside the host's.
    EXPECT_EQ(packet.find("<xmp:CreateDate>"), std::string::npos);
    EXPECT_EQ(packet.find("<dc:title>"), std::string::npos);
    // The missing PDF/X identification is added beside the host's blocks.
    EXPECT_EQ(Check(path, {"--pdfx", "PDF/X-4"}).status, 0);
}

// No title is set in Info here, so the packet must take one from the path given at creation. Only
// the last extension is dropped: Report.2024.pdf gives Report.2024, and .pdf, which leaves
// nothing, gives Untitled.
TEST(ConformanceOracle, PacketTitlesComeFromInfoOrThePath) {
    TempDir dir;
    // Written as escapes so that the name does not depend on the source file's encoding. The last
    // case expects the same five letters as UTF-8; for example U+041E becomes the bytes D0 9E.
    const std::u16string cyrillic = u"\u041E\u0442\u0447\u0451\u0442.pdf";
    const struct {
        std::string path;
        bool wide;
        std::string title;
    } cases[] = {
        {dir.Path("Report.2024.pdf"), false, "Report.2024"},
        {dir.Path(".pdf"), false, "Untitled"},
        {"", false, "Untitled"},
        {"", true, "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82"},
    };
    for (const auto& c : cases) {
        // Uses a plain handle because each case chooses between the narrow and the wide create
        // call; it is deleted at the end of the pass.
        void* h = pdfNewPDF();
        if (c.wide) {
            const std::string base = dir.Path("");
            // Copies the folder's bytes one by one into 16-bit units, which is right only while
            // the folder's path is plain ASCII.
            const std::u16string w = std::u16string(base.begin(), base.end()) + cyrillic;
            pdfCreateNewPDFW(h, reinterpret_cast<const uint16_t*>(w.c_str()));
        } else {
            pdfCreateNewPDFA(h, c.path.c_str());
        }
        pdfCheckConformance(h, 24, 0, nullptr, nullptr, nullptr);
        AddTextPage(h);
        std::vector<uint8_t> bytes;
        auto& doc = testsupport::DocOf(h);
        // Taking a snapshot keeps the document's own path as the source of the title. The bytes go
        // to title.pdf, a name that each pass overwrites and that must not appear as a title.
        ASSERT_TRUE(SnapshotToBuffer(doc, bytes));
        const std::string file = dir.Path("title.pdf");
        testsupport::WriteFile(file, std::string(bytes.begin(), bytes.end()));
        EXPECT_NE(Packet(file).find("<rdf:li xml:lang=\"x-default\">" + c.title + "</rdf:li>"),
                  std::string::npos)
            << c.title;
        EXPECT_EQ(Check(file, {"--pdfx", "PDF/X-4", "--dates"}).status, 0) << c.title;
        pdfDeletePDF(h);
    }
}

// A packet stored before the target was chosen (here the default one that
// the read-out stores) still gets the PDF/A identification the claim needs.
TEST(ConformanceOracle, StoredPacketGainsTheMissingIdentification) {
    TempDir dir;
    const std::string path = dir.Path("stored.pdf");
    {
        Pdf pdf(path);
        const uint8_t* data = nullptr;
        int32_t size = 0;
        // Called for its effect, not its output: data and size are not used again. It has to come
        // before the target is chosen, or the stored packet could already hold the identification.
        ASSERT_EQ(pdfGetMetadata(pdf.h, 0, 0, &data, &size), -1);
        pdfCheckConformance(pdf.h, 2, 0, nullptr, nullptr, nullptr);
        pdfSetDocInfoA(pdf.h, 5, "Stored");
        AddTextPage(pdf.h);
        ASSERT_NE(pdfCloseFile(pdf.h), 0);
    }
    // The checker must find part 2 level B in the packet, which shows that the save completed the
    // stored packet and did not write it out as it was.
    const auto checked = Check(path, {"--pdfa", "2", "B", "--intent", "GTS_PDFA1", "--version", "1.7"});
    EXPECT_EQ(checked.status, 0) << checked.output;
}
