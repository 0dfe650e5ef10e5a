// File analysis through the exports, judged by qpdf and the file system.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

// Two pages, a form, written as a classic file with its offsets filled in;
// trailerExtra goes into the trailer dictionary.
std::string FormFile(const std::string& trailerExtra = "") {
    // Objects are numbered by position, bodies[0] becoming object 1, so the order must match the
    // references: 1 is the catalog, 2 the page tree, 3 and 4 its pages.
    const char* bodies[] = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [] >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
    };
    std::string out = "%PDF-1.6\n";
    std::string rows;
    for (int i = 0; i < 4; ++i) {
        // One row is 20 characters plus the terminating zero, so 24 bytes hold it.
        char row[24];
        // The offset is taken before the object is appended, so it marks where the object starts.
        // The header is 9 bytes long, which makes the first row "0000000009 00000 n ".
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", out.size());
        rows += row;
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    // Taken before the table is appended, since startxref must give the table's own position.
    // trailerExtra comes after all the objects and the table, so it shifts none of the recorded
    // offsets.
    const size_t xrefAt = out.size();
    return out + "xref\n0 5\n0000000000 65535 f \n" + rows +
           "trailer\n<< /Size 5 /Root 1 0 R" + trailerExtra + " >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
}

// The number after "key" in a qpdf report.
std::string After(const std::string& report, const std::string& key) {
    const size_t at = report.find(key);
    // The callers pass the result to std::stoi, which throws on this text, so a changed qpdf
    // report fails the test instead of comparing a wrong number.
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + key.size();
    // If no delimiter follows, the length is huge and substr stops at the end of the report.
    return report.substr(start, report.find_first_of(" \n/>", start) - start);
}

TEST(AnalysisExports, FiguresMatchTheTools) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("form.pdf");
    testsupport::WriteFile(path, FormFile());
    // The expected figures come from qpdf's reading of the same file, so a change to FormFile
    // needs no new constants below.
    const std::string check = testsupport::RunTool({"qpdf", "--check", path}).output;
    const std::string trailer = testsupport::RunTool({"qpdf", "--show-object=trailer", path}).output;
    const std::string root = testsupport::RunTool({"qpdf", "--show-object=1", path}).output;

    void* pdf = pdfNewPDF();
    const int32_t id = pdfAnalyseFileA(pdf, path.c_str(), nullptr);
    ASSERT_EQ(id, 1);
    // Building a std::string needs a non-null pointer, so this also relies on the export answering
    // index 7, past the last figure, with an empty string.
    auto item = [&](int32_t i) { return std::string(pdfGetAnalysisInfoA(pdf, id, i)); };
    EXPECT_EQ(item(0), std::to_string(std::filesystem::file_size(path)));
    EXPECT_EQ(item(1) + "\n", testsupport::RunTool({"qpdf", "--show-npages", path}).output);
    // The key includes "1.", so for version 1.6 only the minor number 6 is compared.
    EXPECT_EQ(item(3), std::to_string(std::stoi(After(check, "PDF Version: 1."))));
    EXPECT_EQ(item(4), check.find("File is not encrypted") != std::string::npos ? "0" : "1");
    // /Size also counts the free entry 0: a size of 5 means 4 objects.
    EXPECT_EQ(item(5), std::to_string(std::stoi(After(trailer, "/Size ")) - 1));
    EXPECT_EQ(item(6), root.find("/AcroForm") != std::string::npos ? "1" : "0");
    EXPECT_EQ(item(7), "");
    // Kept because item() reads analysis 1, which is deleted before the last comparisons.
    const std::string pages = item(1);

    // A second analysis gets the next id and the same figures; W form alike.
    const std::u16string wpath(path.begin(), path.end());
    // Widening byte by byte is right only for ASCII paths.
    const int32_t second = pdfAnalyseFileW(pdf, reinterpret_cast<const uint16_t*>(wpath.c_str()), nullptr);
    EXPECT_EQ(second, 2);
    // Index 2 has no counterpart among the qpdf checks; here it only has to agree between the two
    // analyses.
    for (int32_t i = 0; i <= 6; ++i)
        EXPECT_EQ(std::string(pdfGetAnalysisInfoA(pdf, second, i)), item(i)) << i;
    const uint16_t* wide = pdfGetAnalysisInfoW(pdf, second, 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(wide)),
              std::u16string(pages.begin(), pages.end()));

    EXPECT_EQ(pdfDeleteAnalysis(pdf, 1), 1);
    // Deleting the same id again gives 0, and asking for its figures then gives an empty string,
    // not null.
    EXPECT_EQ(pdfDeleteAnalysis(pdf, 1), 0);
    EXPECT_EQ(std::string(pdfGetAnalysisInfoA(pdf, 1, 1)), "");
    // Records outlive a reset of the document and ids are never reused.
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    EXPECT_EQ(std::string(pdfGetAnalysisInfoA(pdf, second, 1)), pages);
    // Id 1 has been deleted and the document reset, yet the counter goes on to 3.
    EXPECT_EQ(pdfAnalyseFileA(pdf, path.c_str(), ""), 3);
    pdfDeletePDF(pdf);
}

// A file read only after repairing its cross-reference data is analysed,
// and the log says what was repaired; a sound file leaves nothing there.
TEST(AnalysisExports, RepairsAreReportedAsWarnings) {
    testsupport::TempDir dir;
    const std::string sound = dir.Path("sound.pdf");
    const std::string damaged = dir.Path("damaged.pdf");
    testsupport::WriteFile(sound, FormFile());
    std::string bytes = FormFile();
    // Adding 10 skips "startxref\n" to the first digit of the offset. 266 becomes 966, past the
    // end of the 429-byte file, while the length and all other offsets stay the same.
    bytes.replace(bytes.rfind("startxref\n") + 10, 1, "9");  // the offset now points into nothing
    testsupport::WriteFile(damaged, bytes);
    // qpdf recovers the damaged file, with a warning, and accepts the sound one.
    EXPECT_EQ(testsupport::RunTool({"qpdf", "--check", sound}).status, 0);
    const testsupport::ToolResult check = testsupport::RunTool({"qpdf", "--check", damaged});
    // qpdf exits with 3 for warnings without errors, and with 2 for errors.
    EXPECT_EQ(check.status, 3) << check.output;

    void* pdf = pdfNewPDF();
    EXPECT_GT(pdfAnalyseFileA(pdf, sound.c_str(), nullptr), 0);
    // The sound file has to go first: the log is not cleared in between, so a count of 0 means
    // something only before the damaged file is read.
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0);
    const int32_t id = pdfAnalyseFileA(pdf, damaged.c_str(), nullptr);
    ASSERT_GT(id, 0);
    EXPECT_STREQ(pdfGetAnalysisInfoA(pdf, id, 1), "2");
    EXPECT_EQ(std::string(pdfGetErrorMessage(pdf)),
              "AnalyseFile: Warning: " + damaged +
                  ": the cross-reference data is damaged; the objects were found by scanning the file.");
    pdfDeletePDF(pdf);
}

TEST(AnalysisExports, EveryFailureSaysWhy) {
    testsupport::TempDir dir;
    const std::string missing = dir.Path("absent.pdf");
    const std::string folder = dir.Path("folder.pdf");
    std::filesystem::create_directory(folder);
    const std::string fifo = dir.Path("pipe.pdf");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. The
    // file type must be recognised without such a wait, or the test hangs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = dir.Path("empty.pdf");
    testsupport::WriteFile(empty, "");
    const std::string text = dir.Path("text.pdf");
    testsupport::WriteFile(text, "just some text, no PDF at all");
    const std::string damaged = dir.Path("damaged.pdf");
    // The header is valid, unlike in text.pdf, so the file gets past the "not a PDF" check and
    // fails only because a scan finds no objects.
    testsupport::WriteFile(damaged, "%PDF-1.4\n%\xE2\xE3\xCF\xD3\nnothing that could be an object follows\n");
    const std::string locked = dir.Path("locked.pdf");
    // The file structure is sound and only the encryption entries are bad: /O and /U hold one byte
    // each, where revision 2 needs 32.
    testsupport::WriteFile(locked, FormFile(" /Encrypt << /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>"
                                            " /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]"));
    // qpdf agrees on what the damaged and the locked file are.
    EXPECT_NE(testsupport::RunTool({"qpdf", "--check", damaged}).status, 0);
    EXPECT_NE(testsupport::RunTool({"qpdf", "--show-encryption", locked}).output.find("R = 2"), std::string::npos);

    struct Case {
        std::string path;
        std::string message;
    };
    // The system's reason is taken from strerror, so the expected text follows the platform's
    // wording.
    const std::vector<Case> cases = {
        {missing, "AnalyseFile: cannot open " + missing + ": " + std::strerror(ENOENT) + "!"},
        {folder, "AnalyseFile: " + folder + " is not a regular file!"},
        {fifo, "AnalyseFile: " + fifo + " is not a regular file!"},
        {empty, "AnalyseFile: " + empty + " is empty!"},
        {text, "AnalyseFile: " + text + " is not a PDF file!"},
        {damaged, "AnalyseFile: " + damaged + " is damaged beyond repair!"},
        {locked, "AnalyseFile: " + locked + " has a damaged encryption dictionary!"},
    };
    void* pdf = pdfNewPDF();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Without clearing before each call, a message left by the previous one could satisfy the
        // comparison. Both forms must log the same text, with no A or W in the operation name.
        pdfClearErrorLog(pdf);
        EXPECT_EQ(pdfAnalyseFileA(pdf, c.path.c_str(), nullptr), 0);
        const char* a = pdfGetErrorMessage(pdf);
        // A null message is turned into an empty string, so a missing report shows up as a failed
        // comparison and not as a crash.
        EXPECT_EQ(std::string(a ? a : ""), c.message);
        pdfClearErrorLog(pdf);
        const std::u16string wide(c.path.begin(), c.path.end());
        EXPECT_EQ(pdfAnalyseFileW(pdf, reinterpret_cast<const uint16_t*>(wide.c_str()), nullptr), 0);
        const char* w = pdfGetErrorMessage(pdf);
        EXPECT_EQ(std::string(w ? w : ""), c.message);
    }
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfAnalyseFileA(pdf, nullptr, nullptr), 0);
    const char* null = pdfGetErrorMessage(pdf);
    EXPECT_EQ(std::string(null ? null : ""), "AnalyseFile: The file name must not be null!");
    pdfDeletePDF(pdf);
}

TEST(AnalysisExports, FilesThatCannotBeAnalysedGiveZero) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("empty.pdf"), "");
    testsupport::WriteFile(dir.Path("text.pdf"), "just some text, no PDF at all");
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfAnalyseFileA(pdf, dir.Path("empty.pdf").c_str(), nullptr), 0);
    EXPECT_EQ(pdfAnalyseFileA(pdf, dir.Path("text.pdf").c_str(), nullptr), 0);
    EXPECT_EQ(pdfAnalyseFileA(pdf, dir.Path("absent.pdf").c_str(), nullptr), 0);
    EXPECT_EQ(pdfAnalyseFileA(pdf, nullptr, nullptr), 0);
    EXPECT_EQ(pdfAnalyseFileA(nullptr, dir.Path("text.pdf").c_str(), nullptr), 0);
    // A null document handle gives a null pointer, whereas an unknown id on a live document gives
    // an empty string.
    EXPECT_EQ(pdfGetAnalysisInfoA(nullptr, 1, 1), nullptr);
    EXPECT_EQ(pdfDAGetObjectToString(pdf, 0, 1), nullptr);  // no import file
    EXPECT_EQ(pdfDAHidePage(pdf), 1);
    EXPECT_EQ(pdfDAShiftedHeader(nullptr), 0);
    pdfDeletePDF(pdf);
}

}  // namespace
