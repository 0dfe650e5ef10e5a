// Printing through the exports on a private CUPS scheduler whose queues
// capture each job: what CUPS's own tools say of the queues, what arrives
// as the job (judged by qpdf and poppler), which options come with it, and
// what is left behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/local_cups.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::CapturedJob;
using testsupport::CapturedOption;
using testsupport::LocalCups;
using testsupport::RunTool;

// A null pointer becomes "(null)", so a check against "" tells an empty answer from a missing one,
// and std::string is not built from null.
std::string Text(const char* text) { return text ? text : "(null)"; }
// The exports hand out UTF-16 as uint16_t. The text is copied up to its terminator, so the result
// no longer depends on the export's buffer.
std::u16string Wide(const uint16_t* text) {
    return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"(null)";
}
// The way back for arguments: only the pointer type changes and nothing is copied, so the text
// must outlive the call, as the literals passed here do.
const uint16_t* W(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

// A newline goes between lines and not after the last: "a" and "b" give "a\nb", and an empty list
// gives "". The getters are expected to answer in this same form.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += (out.empty() ? "" : "\n") + line;
    return out;
}

// A document in memory whose page n says "Page n <word n>".
void* NewDocument(int pages, bool leaveLastOpen = false) {
    // The words repeat after four pages, but the number keeps each page distinct: page 5 would say
    // "Page 5 alpha".
    static const char* const kWords[] = {"alpha", "beta", "gamma", "delta"};
    void* pdf = pdfNewPDF();
    // When creating the document fails, the handle is still returned, without pages, because the
    // caller owns it and has to delete it.
    if (!pdf || pdfCreateNewPDFA(pdf, "") == 0) return pdf;
    // With pages 0 the loop does not run and the document stays empty, which is enough for the
    // tests that never print.
    for (int i = 0; i < pages; ++i) {
        pdfAppend(pdf);
        pdfSetFontA(pdf, "Helvetica", 0, 0, 24);
        const std::string text = "Page " + std::to_string(i + 1) + " " + kWords[i % 4];
        pdfWriteTextA(pdf, text.c_str(), 72, 400);
        // Only the last page can stay open: with 2 pages and leaveLastOpen, i = 0 ends page 1 and
        // i = 1 skips the call for page 2.
        if (!leaveLastOpen || i + 1 < pages) pdfEndPage(pdf);
    }
    return pdf;
}

// Returns -1 when pdfinfo prints no page count, so a broken file fails the caller's comparison
// with a real count.
int PdfinfoPages(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"pdfinfo", path});
    for (const std::string& line : testsupport::SplitLines(r.output))
        if (line.rfind("Pages:", 0) == 0) {
            // 6 is the length of "Pages:"; the search from there skips the padding in front of the
            // number.
            size_t at = line.find_first_not_of(' ', 6);
            int n = -1;
            // from_chars leaves n alone when it finds no digits, so -1 survives here too.
            if (at != std::string::npos) std::from_chars(line.data() + at, line.data() + line.size(), n);
            return n;
        }
    return -1;
}

// One word per line over the whole document, so "Page 1 alpha" reads as "Page\n1\nalpha".
// Comparing words keeps spacing and line layout out of the expectations.
std::string PageText(const std::string& path) { return Joined(testsupport::PdftotextRawWords(path, 1, 0)); }

// The pages a "page-ranges" value names, read as CUPS writes it ("1-3,5").
std::set<int> RangePages(const std::string& value) {
    // A set makes the spelling irrelevant: "1-3,5" and "1,2,3,5" give the same pages, and overlaps
    // merge. An empty value gives an empty set.
    std::set<int> pages;
    size_t at = 0;
    while (at < value.size()) {
        // Behind the last comma find returns npos, which min cuts to the text's length. "1-3,5" is
        // split at 0 to 3 and 4 to 5.
        const size_t end = std::min(value.find(',', at), value.size());
        const std::string piece = value.substr(at, end - at);
        const size_t dash = piece.find('-');
        // A piece without digits leaves both at 0 and so adds page 0, which makes a malformed
        // value visible in the comparison.
        int first = 0, last = 0;
        std::from_chars(piece.data(), piece.data() + (dash == std::string::npos ? piece.size() : dash),
                        first);
        if (dash == std::string::npos)
            last = first;
        else
            std::from_chars(piece.data() + dash + 1, piece.data() + piece.size(), last);
        for (int p = first; p <= last; ++p) pages.insert(p);
        // Steps over the comma. After the last piece this is one past the length, which ends the
        // loop.
        at = end + 1;
    }
    return pages;
}

// Every test gets its own scheduler and its own three-page document, so the jobs and temporary
// files it counts come from that test alone.
class PrintOverCups : public ::testing::Test {
protected:
    void SetUp() override {
        ZORVA_NEED_LOCAL_CUPS();
        cups_ = std::make_unique<LocalCups>();
        // A fatal failure in SetUp keeps the test body from running, so the bodies can use cups_
        // and pdf_ unchecked.
        ASSERT_TRUE(cups_->Problem().empty()) << cups_->Problem();
        pdf_ = NewDocument(3);
        ASSERT_NE(pdf_, nullptr);
    }
    // googletest calls this even when SetUp stopped early, hence the check of pdf_; reset on an
    // empty pointer does nothing.
    void TearDown() override {
        if (pdf_) pdfDeletePDF(pdf_);
        cups_.reset();
    }

    // The one job queued by the step, after it.
    CapturedJob OnlyJob() {
        // The function returns a value, so the fatal ASSERT macros cannot be used. A missing job
        // yields an empty record, and the caller's own checks then fail without front being read
        // from an empty vector.
        const std::vector<CapturedJob> jobs = cups_->WaitForJobs(1);
        EXPECT_EQ(jobs.size(), 1u);
        return jobs.empty() ? CapturedJob{} : jobs.front();
    }

    std::unique_ptr<LocalCups> cups_;
    void* pdf_ = nullptr;
};

TEST_F(PrintOverCups, QueriesAgreeWithTheSchedulersOwnTools) {
    // lpstat -e lists the destinations one per line, as the getter does.
    const testsupport::ToolResult listed = RunTool({"lpstat", "-e"});
    ASSERT_EQ(listed.status, 0) << listed.output;
    EXPECT_EQ(Text(pdfGetPrinterNamesA(pdf_)), Joined(testsupport::SplitLines(listed.output)));
    EXPECT_EQ(Text(pdfGetLatestPrinterNamesA(pdf_)), Joined(testsupport::SplitLines(listed.output)));
    const testsupport::ToolResult chosen = RunTool({"lpstat", "-d"});
    const std::string prefix = "system default destination: ";
    // rfind with position 0 looks only at the start of the text, so this is a prefix test. It must
    // hold before substr cuts the prefix off below.
    ASSERT_EQ(chosen.output.rfind(prefix, 0), 0u) << chosen.output;
    EXPECT_EQ(Text(pdfGetDefaultPrinterNameA(pdf_)),
              testsupport::SplitLines(chosen.output).at(0).substr(prefix.size()));
    EXPECT_EQ(Wide(pdfGetDefaultPrinterNameW(pdf_)), u"ZorvaFront");

    // lpoptions names only the keywords: as many trays as display texts.
    const testsupport::ToolResult options = RunTool({"lpoptions", "-p", LocalCups::kOtherQueue, "-l"});
    // Stays 0 when no InputSlot line is found, which then fails the comparison of counts.
    // lpoptions marks the default choice with an asterisk attached to its word, so the mark does
    // not change the count.
    size_t keywords = 0;
    for (const std::string& line : testsupport::SplitLines(options.output + "\n"))
        if (line.rfind("InputSlot/", 0) == 0)
            keywords = testsupport::WordsOf(line.substr(line.find(':') + 1)).size();
    EXPECT_EQ(keywords, LocalCups::TrayTexts().size()) << options.output;
    EXPECT_EQ(Text(pdfGetPrinterBinsA(pdf_, LocalCups::kOtherQueue)), Joined(LocalCups::TrayTexts()));
    EXPECT_EQ(Text(pdfGetPrinterMediaTypesA(pdf_, LocalCups::kOtherQueue)), Joined(LocalCups::MediaTexts()));
    EXPECT_EQ(Text(pdfGetPrinterMediaTypes(pdf_, LocalCups::kDefaultQueue)), "A4\nUS Letter");

    // UTF-8 from CUPS is decoded: the a-umlaut is one unit.
    const std::u16string bins = Wide(pdfGetPrinterBinsW(pdf_, W(u"ZorvaBack")));
    EXPECT_EQ(bins, u"Upper Tray\nLower Tray\nManual Feed\nUmschl\u00E4ge");
    // An unknown queue and an empty name both answer with an empty text and not with null, which
    // Text would show as "(null)".
    EXPECT_EQ(Text(pdfGetPrinterBinsA(pdf_, "NoSuchQueue")), "");
    EXPECT_EQ(Text(pdfGetPrinterBinsA(pdf_, "")), "");
}

TEST_F(PrintOverCups, WholeDocumentArrivesAsOneJobAndLeavesNoFile) {
    // This export reports success as -1 and failure as 0. The error message is only read into the
    // output when the check fails.
    ASSERT_EQ(pdfPrintPDFFileA(pdf_, nullptr, ""), -1) << Text(pdfGetErrorMessage(pdf_));
    const CapturedJob job = OnlyJob();
    EXPECT_EQ(job.queue, LocalCups::kDefaultQueue);
    // The empty title passed above is replaced by this default.
    EXPECT_EQ(job.title, "RuzuvADU Print Job");
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(job.file, &report)) << report;
    EXPECT_EQ(PdfinfoPages(job.file), 3);
    EXPECT_EQ(PageText(job.file), "Page\n1\nalpha\nPage\n2\nbeta\nPage\n3\ngamma");
    EXPECT_EQ(cups_->ClientTempFiles(), std::vector<std::string>{});
    // The document stays open for more.
    EXPECT_EQ(pdfGetPageCount(pdf_), 3);
    // A further page can still be added, so printing has not closed the document.
    EXPECT_NE(pdfAppend(pdf_), 0);
}

TEST_F(PrintOverCups, AnOpenPageIsPrintedToo) {
    // Page 2 has had no pdfEndPage call when the print starts, yet its words must be in the job.
    void* open = NewDocument(2, true);
    ASSERT_EQ(pdfPrintPDFFileW(open, nullptr, W(u"Rechnung Nr. 5 \u2013 M\u00FCller")), -1)
        << Text(pdfGetErrorMessage(open));
    const CapturedJob job = OnlyJob();
    // The UTF-16 title arrives as UTF-8: U+2013 becomes E2 80 93 and U+00FC becomes C3 BC. The
    // last escape ends by itself because "l" is not a hex digit.
    EXPECT_EQ(job.title, "Rechnung Nr. 5 \xE2\x80\x93 M\xC3\xBCller");
    EXPECT_EQ(PdfinfoPages(job.file), 2);
    EXPECT_EQ(PageText(job.file), "Page\n1\nalpha\nPage\n2\nbeta");
    pdfDeletePDF(open);
}

TEST_F(PrintOverCups, OnePageArrivesAloneAndWrongPagesAreRefused) {
    ASSERT_EQ(pdfPrintPageA(pdf_, 2, "Second"), -1) << Text(pdfGetErrorMessage(pdf_));
    const CapturedJob job = OnlyJob();
    EXPECT_EQ(job.title, "Second");
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(job.file, &report)) << report;
    EXPECT_EQ(PdfinfoPages(job.file), 1);
    EXPECT_EQ(PageText(job.file), "Page\n2\nbeta");
    // The document has pages 1 to 3, so these values lie on both sides of the range, with 0 and 4
    // directly at its edges.
    for (int32_t page : {0, -1, 4, 9}) {
        EXPECT_EQ(pdfPrintPageA(pdf_, page, ""), 0) << page;
        EXPECT_EQ(Text(pdfGetErrorMessage(pdf_)), "PrintPage: Invalid page number!") << page;
    }
    EXPECT_EQ(cups_->ClientTempFiles(), std::vector<std::string>{});
    // Still the one job from above: none of the refused calls queued anything.
    EXPECT_EQ(cups_->Jobs().size(), 1u);
}

TEST_F(PrintOverCups, PrintSettingsArriveAsJobOptions) {
    // Read as pairs of first and last page: 1 to 3, 5 to 5, and 0 to 9. The last pair starts at 0,
    // which is no page, and must add nothing to the expected set 1, 2, 3, 5.
    const uint32_t ranges[] = {1, 3, 5, 5, 0, 9};
    ASSERT_EQ(pdfSetPrintSettings(pdf_, 3, 0, 2, 1, ranges, 6), -1);
    ASSERT_EQ(pdfPrintPDFFileA(pdf_, nullptr, "whole"), -1) << Text(pdfGetErrorMessage(pdf_));
    // Waiting here before the second print fixes the order, so that jobs[0] is the whole document
    // and jobs[1] the single page.
    ASSERT_EQ(cups_->WaitForJobs(1).size(), 1u);
    ASSERT_EQ(pdfPrintPageA(pdf_, 1, "one"), -1) << Text(pdfGetErrorMessage(pdf_));
    const std::vector<CapturedJob> jobs = cups_->WaitForJobs(2);
    ASSERT_EQ(jobs.size(), 2u);
    for (const CapturedJob& job : jobs) {
        SCOPED_TRACE(job.title + ": " + job.options);
        EXPECT_EQ(job.copies, "2");
        EXPECT_EQ(CapturedOption(job.options, "sides"), "two-sided-long-edge");
        EXPECT_EQ(CapturedOption(job.options, "print-scaling"), "none");
    }
    EXPECT_EQ(RangePages(CapturedOption(jobs[0].options, "page-ranges")), (std::set<int>{1, 2, 3, 5}));
    // The settings are still stored, but a job of one chosen page must not carry the ranges as
    // well.
    EXPECT_EQ(CapturedOption(jobs[1].options, "page-ranges"), "");
}

TEST_F(PrintOverCups, SetupValuesArriveOnlyOnTheirOwnPrinter) {
    ASSERT_EQ(pdfSetupPrinterA(pdf_, LocalCups::kDefaultQueue, 6, 1), 1);
    ASSERT_EQ(pdfSetupPrinterW(pdf_, W(u"ZorvaFront"), 4, 4), 1);
    // Values for the other queue are stored last, with property 6 given a different value than
    // above. A store that ignored the printer name would let them win in the job for the default
    // queue.
    ASSERT_EQ(pdfSetupPrinterA(pdf_, LocalCups::kOtherQueue, 1, 2), 1);
    ASSERT_EQ(pdfSetupPrinter(pdf_, LocalCups::kOtherQueue, 6, 2), 1);
    ASSERT_EQ(pdfPrintPDFFileA(pdf_, nullptr, ""), -1) << Text(pdfGetErrorMessage(pdf_));
    const CapturedJob job = OnlyJob();
    SCOPED_TRACE(job.options);
    EXPECT_EQ(CapturedOption(job.options, "print-color-mode"), "monochrome");
    EXPECT_EQ(CapturedOption(job.options, "media-source"), "manual");
    EXPECT_EQ(CapturedOption(job.options, "orientation-requested"), "");
}

TEST_F(PrintOverCups, TwoThreadsStoreAndPrintAtOnce) {
    // Each thread prints its own document; one stores quality values for
    // the default queue, the other for the other queue and the device mode.
    constexpr int kRounds = 3;
    void* second = NewDocument(1);
    // Both threads count into this, hence the atomic. Results are checked after the joins.
    std::atomic<int> queued{0};
    auto run = [&](void* pdf, const char* printer, std::vector<int32_t> qualities) {
        for (int i = 0; i < kRounds; ++i) {
            // The index wraps round, so the three rounds of the first thread store -1, -4 and -1,
            // and the second thread stores -2 each time.
            pdfSetupPrinterA(pdf, printer, 5, qualities[static_cast<size_t>(i) % qualities.size()]);
            pdfSetPrinterDevModeFromString(pdf, i % 2 ? "00ff" : "a0b1");
            if (pdfPrintPDFFileA(pdf, nullptr, printer) == -1) ++queued;
            pdfGetPrinterDevModeToStringA(pdf, printer);
        }
    };
    std::thread front(run, pdf_, LocalCups::kDefaultQueue, std::vector<int32_t>{-1, -4});
    std::thread back(run, second, LocalCups::kOtherQueue, std::vector<int32_t>{-2});
    // Both threads hold references to locals and use the two documents, so they must end before
    // the results are read, before second is deleted, and before an ASSERT can leave the function.
    front.join();
    back.join();
    EXPECT_EQ(queued.load(), 2 * kRounds);
    const std::vector<CapturedJob> jobs = cups_->WaitForJobs(2 * kRounds);
    ASSERT_EQ(jobs.size(), static_cast<size_t>(2 * kRounds));
    for (const CapturedJob& job : jobs) {
        // Only the default queue's values (-1 draft, -4 high) can arrive.
        const std::string quality = CapturedOption(job.options, "print-quality");
        // An empty value is accepted for jobs that went to the other queue; a "4" would fail.
        EXPECT_TRUE(quality == "3" || quality == "5" || quality.empty()) << job.options;
    }
    const std::string devMode = Text(pdfGetPrinterDevModeToStringA(pdf_, ""));
    // Either stored text will do, but a mixture of the two or a cut one fails.
    EXPECT_TRUE(devMode == "00ff" || devMode == "a0b1") << devMode;
    EXPECT_EQ(cups_->ClientTempFiles(), std::vector<std::string>{});
    pdfDeletePDF(second);
}

TEST_F(PrintOverCups, WithoutASchedulerNothingIsFoundOrPrinted) {
    // The document was built before the scheduler stops, so only the printing side is missing in
    // the calls below.
    cups_->Stop();
    EXPECT_EQ(Text(pdfGetPrinterNamesA(pdf_)), "");
    EXPECT_EQ(Text(pdfGetDefaultPrinterNameA(pdf_)), "");
    EXPECT_EQ(Text(pdfGetPrinterBinsA(pdf_, LocalCups::kDefaultQueue)), "");
    EXPECT_EQ(pdfPrintPDFFileA(pdf_, nullptr, ""), 0);
    EXPECT_EQ(Text(pdfGetErrorMessage(pdf_)), "PrintPDFFile: no default printer");
    EXPECT_EQ(pdfPrintPageA(pdf_, 1, ""), 0);
    EXPECT_EQ(Text(pdfGetErrorMessage(pdf_)), "PrintPage: no default printer");
    EXPECT_EQ(cups_->ClientTempFiles(), std::vector<std::string>{});
}

// The stores and stand-ins need no scheduler.
TEST(PrinterStores, RefuseBadTextAndHandBackWhatWasStored) {
    void* pdf = NewDocument(0);
    ASSERT_NE(pdf, nullptr);
    // An odd number of digits, a character that is not hex, no text and null. The cast gives the
    // list one element type, which a bare nullptr would prevent.
    for (const char* bad : {"ABC", "0G", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(pdfSetPrinterDevModeFromString(pdf, bad), 0) << Text(bad);
        EXPECT_EQ(Text(pdfGetErrorMessage(pdf)).rfind("SetPrinterDevModeFromString: ", 0), 0u) << Text(bad);
    }
    ASSERT_EQ(pdfSetPrinterDevModeFromString(pdf, "00ff"), 1);
    // The refused text must leave the value stored just before in place; the next two checks read
    // it back, whatever printer name is given.
    EXPECT_EQ(pdfSetPrinterDevModeFromString(pdf, "0G"), 0);
    EXPECT_EQ(Text(pdfGetPrinterDevModeToStringA(pdf, "any")), "00ff");
    EXPECT_EQ(Wide(pdfGetPrinterDevModeToStringW(pdf, nullptr)), u"00ff");

    EXPECT_EQ(Text(pdfNewCustomPrinterA(pdf, "Office")), "Office (Zorva)");
    EXPECT_EQ(Wide(pdfNewCustomPrinterW(pdf, W(u"B\u00FCro"))), u"B\u00FCro (Zorva)");
    // An empty name gives an empty answer, not the bare suffix.
    EXPECT_EQ(Text(pdfNewCustomPrinter(pdf, "")), "");

    EXPECT_EQ(pdfSetupPrinterA(pdf, "", 6, 1), 0);
    EXPECT_EQ(Text(pdfGetErrorMessage(pdf)), "SetupPrinter: String length or value cannot be null!");
    EXPECT_EQ(pdfNewInternalPrinterObject(pdf, 7), 0);
    EXPECT_EQ(pdfRequestPrinterStatus(pdf, 7), 0);
    // Without a document the answer is -1, which sets it apart from the 0 of a live one.
    EXPECT_EQ(pdfRequestPrinterStatus(nullptr, 7), -1);
    EXPECT_EQ(pdfGetPrinterNamesA(nullptr), nullptr);
    EXPECT_EQ(pdfPrintPDFFileA(nullptr, nullptr, ""), 0);
    EXPECT_EQ(pdfGetPrintPreviewBitmapToStringA(pdf, "x"), nullptr);
    EXPECT_EQ(pdfGetPrintPreviewBitmapToStringW(pdf, nullptr), nullptr);
    EXPECT_EQ(pdfGetPrintPreviewBitmapToString(nullptr, nullptr), nullptr);
    pdfDeletePDF(pdf);
}

}  // namespace
