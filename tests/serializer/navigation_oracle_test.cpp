// Outlines, destinations, labels, information and viewer settings as
// qpdf, poppler and mupdf read them back.

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// Owns the engine handle for one test and deletes it at scope end, also when an ASSERT leaves the
// test early. The handle lives on after pdfCloseFile, which OutlineTreeAsBuilt needs to ask for
// object numbers of the saved file.
struct Pdf {
    Pdf() : h(pdfNewPDF()) {}
    ~Pdf() { pdfDeletePDF(h); }
    void* h;
};

// The pages stay empty, as these tests look only at what points to them. Each is ended before the
// next is begun.
void AddPages(void* pdf, int count) {
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

std::string Tool(const std::vector<std::string>& argv) {
    const auto result = RunTool(argv);
    // A nonzero exit is recorded without stopping the test, and the output is returned anyway so
    // that later checks can show it.
    EXPECT_EQ(result.status, 0) << argv[0] << ": " << result.output;
    return result.output;
}

void ExpectClean(const std::string& path) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

// mutool's view of one object, blanks collapsed (its paths count array elements from 1).
std::string Show(const std::string& path, const std::string& what) {
    return testsupport::MutoolShowCompact(path, what);
}

// "n 0 R" of each page in page order.
std::vector<std::string> PageRefs(const std::string& path) {
    // From "[ 3 0 R 5 0 R ]" the loop takes three tokens at a time and yields "3 0 R" and "5 0 R".
    // The closing bracket then lands in num, the next read fails, and the loop ends.
    std::istringstream in(Show(path, "trailer/Root/Pages/Kids"));
    std::vector<std::string> refs;
    std::string num, gen, r;
    in >> num;  // "["
    while (in >> num >> gen >> r && r == "R") refs.push_back(num + " " + gen + " R");
    return refs;
}

// One line of "mutool show <file> outline": marker (- open, + closed, |
// leaf), depth from 0, title and the target page.
struct OutlineLine {
    char marker;
    int depth;
    std::string title;
    // Counted from 1; 0 stands for an entry without a "#page=" target.
    int page;
    bool operator==(const OutlineLine&) const = default;
};

// Lets gtest print readable entries when two outlines differ, instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const OutlineLine& l) {
    return os << l.marker << " depth " << l.depth << " '" << l.title << "' page " << l.page;
}

// Parses line by line and keeps what it does not recognise: a warning line with neither tab nor
// quotes comes out with its first letter as marker, depth -1 and the whole line as title. A test
// that expects such lines has to drop them itself.
std::vector<OutlineLine> MutoolOutline(const std::string& path) {
    std::vector<OutlineLine> lines;
    std::istringstream in(Tool({"mutool", "show", path, "outline"}));
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 3) continue;
        // Index 0 is the marker, so counting starts at 1 and ends at the first character that is
        // not a tab. One tab leaves tabs at 2 and gives depth 0, two tabs leave it at 3 and give
        // depth 1.
        size_t tabs = 1;
        while (line[tabs] == '\t') ++tabs;
        const size_t open = line.find('"', tabs);
        // The search for the closing quote runs from the end, so quotes inside a title stay part
        // of it.
        const size_t close = line.rfind('"');
        const size_t page = line.find("#page=");
        // The six characters of "#page=" are skipped, and stoi stops at the first character after
        // the digits.
        lines.push_back({line[0], static_cast<int>(tabs) - 2, line.substr(open + 1, close - open - 1),
                         page == std::string::npos ? 0 : std::stoi(line.substr(page + 6))});
    }
    return lines;
}

// title -> (depth, target page, open) from qpdf's JSON outline.
struct QpdfItem {
    int depth;
    int page;
    bool open;
    bool operator==(const QpdfItem&) const = default;
};

// Reads the pretty-printed JSON by indentation instead of parsing it. An entry is completed when
// its title line arrives, so its page and open state must stand before the title at the same
// indent. Titles are the map keys and must differ within a file, and each entry needs a page,
// because stoi throws on null.
std::map<std::string, QpdfItem> QpdfOutline(const std::string& path) {
    std::map<std::string, QpdfItem> items;
    // Keyed by indent, because the children of an entry are printed between its page and its
    // title; with a single variable the last child would overwrite the parent's values.
    std::map<size_t, int> pageAt;
    std::map<size_t, bool> openAt;
    std::istringstream in(Tool({"qpdf", "--json", "--json-key=outlines", path}));
    std::string line;
    while (std::getline(in, line)) {
        const size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) continue;
        const std::string body = line.substr(indent);
        // 20 is the length of the matched prefix including its blank, as 8 and 10 are for the two
        // keys below.
        if (body.rfind("\"destpageposfrom1\": ", 0) == 0) pageAt[indent] = std::stoi(body.substr(20));
        if (body.rfind("\"open\": ", 0) == 0) openAt[indent] = body.substr(8, 4) == "true";
        if (body.rfind("\"title\": \"", 0) == 0) {
            // Cutting at the last quote also drops a comma that may follow the title.
            const std::string title = body.substr(10, body.rfind('"') - 10);
            // Title lines of top-level entries are indented by 6 and each level adds 4, so 6 gives
            // depth 0, 10 gives 1 and 14 gives 2.
            items[title] = {static_cast<int>(indent - 6) / 4, pageAt[indent], openAt[indent]};
            // A page must not leak into a later entry at the same depth; once erased, a missing
            // one reads as 0.
            pageAt.erase(indent);
        }
    }
    return items;
}

TEST(NavigationOracle, OutlineTreeAsBuilt) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("outline.pdf");
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, path.c_str()), -1);
    AddPages(pdf.h, 4);
    ASSERT_EQ(pdfCreateNamedDestA(pdf.h, "target", 4, 1, 0, 0, 0, 0), 1);

    // Entries are numbered from 1 in the order of creation. The third argument is the number of
    // the parent, with 0 for the top level, and the last one says whether the entry is open.
    const int chapter = pdfAddBookmarkA(pdf.h, "Chapter 1", 0, 1, 1);
    const int section = pdfAddBookmarkA(pdf.h, "Section 1.1", chapter, 2, 0);
    pdfAddBookmarkA(pdf.h, "Deep", section, 3, 0);
    const uint16_t cyrillic[] = {0x0413, 0x043B, 0x0430, 0x0432, 0x0430, 0x0020, 0x0032, 0};  // "Глава 2"
    const int named = pdfAddBookmarkEx2W(pdf.h, cyrillic, 0, "target", 0, 1);
    const int closed = pdfAddBookmarkA(pdf.h, "Closed", 0, 2, 0);
    pdfAddBookmarkA(pdf.h, "Kid A", closed, 3, 1);
    pdfAddBookmarkA(pdf.h, "Kid B", closed, 4, 1);
    // The fourth entry overall, counted across levels; the object lookups at the end rely on this
    // numbering when they ask for 1, 2 and 5.
    ASSERT_EQ(named, 4);
    // The colour has red in its low byte and comes back as /C [ 1 0 0 ]; the style 2 comes back as
    // /F 2.
    ASSERT_EQ(pdfSetBookmarkStyle(pdf.h, chapter, 2, 0x0000FF), -1);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    ExpectClean(path);

    // Entries are listed depth first. Only those with children show + or -, so Deep is a plain
    // leaf here although it was created closed.
    const std::vector<OutlineLine> expected = {
        {'-', 0, "Chapter 1", 1},
        {'+', 1, "Section 1.1", 2},
        {'|', 2, "Deep", 3},
        {'|', 0, "\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 2", 4},  // UTF-8 of the W title
        {'+', 0, "Closed", 2},
        {'|', 1, "Kid A", 3},
        {'|', 1, "Kid B", 4},
    };
    EXPECT_EQ(MutoolOutline(path), expected);

    // The same tree from a second reader. It reports a childless entry as open, so Deep, created
    // closed, is true here, while Section 1.1 and Closed, which have children, are false.
    const std::map<std::string, QpdfItem> qpdf = QpdfOutline(path);
    const std::map<std::string, QpdfItem> qpdfExpected = {
        {"Chapter 1", {0, 1, true}}, {"Section 1.1", {1, 2, false}},
        {"Deep", {2, 3, true}},      {"\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 2", {0, 4, true}},
        {"Closed", {0, 2, false}},   {"Kid A", {1, 3, true}},
        {"Kid B", {1, 4, true}},
    };
    EXPECT_EQ(qpdf, qpdfExpected);

    // /Count is the number of visible descendants, negative when closed.
    EXPECT_NE(Show(path, std::to_string(pdfGetOutlineObjectNumber(pdf.h, 1))).find("/Count 1 "),
              std::string::npos);
    EXPECT_NE(Show(path, std::to_string(pdfGetOutlineObjectNumber(pdf.h, 2))).find("/Count -1 "),
              std::string::npos);
    // Entry 5 is Closed, which hides its two children Kid A and Kid B.
    EXPECT_NE(Show(path, std::to_string(pdfGetOutlineObjectNumber(pdf.h, 5))).find("/Count -2 "),
              std::string::npos);
    const std::string chapterObj = Show(path, std::to_string(pdfGetOutlineObjectNumber(pdf.h, 1)));
    EXPECT_NE(chapterObj.find("/C [ 1 0 0 ]"), std::string::npos) << chapterObj;
    EXPECT_NE(chapterObj.find("/F 2"), std::string::npos) << chapterObj;
    EXPECT_NE(Show(path, "trailer/Root/Outlines").find("/Count 4 "), std::string::npos)
        << "root counts visible entries: Chapter 1, Section 1.1, Глава 2, Closed";
}

// Entries that are their own ancestors, or whose parent does not exist,
// would be a cycle a reader cannot walk or an entry it cannot reach.
TEST(NavigationOracle, EntriesWithoutAReachableParentGoToTheTopLevel) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("cycle.pdf");
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, path.c_str()), -1);
    AddPages(pdf.h, 1);
    const int a = pdfAddBookmarkA(pdf.h, "A", 0, 1, 1);
    const int b = pdfAddBookmarkA(pdf.h, "B", a, 1, 1);
    pdfAddBookmarkA(pdf.h, "C", b, 1, 1);
    const int self = pdfAddBookmarkA(pdf.h, "Self", 0, 1, 1);
    // No entry has the number 99, so this parent does not exist; Kid is then hung below the orphan
    // to show that a subtree moves up with its root.
    const int orphan = pdfAddBookmarkA(pdf.h, "Orphan", 99, 1, 1);
    pdfAddBookmarkA(pdf.h, "Kid", orphan, 1, 1);
    // The parent of A becomes B while the parent of B is still A, which closes a loop of two. The
    // empty title leaves the old one in place, as the expected outline still reads "A".
    ASSERT_EQ(pdfChangeBookmarkA(pdf.h, a, "", b, 1, 1), -1);  // A under its own child
    ASSERT_EQ(pdfChangeBookmarkA(pdf.h, self, "", self, 1, 1), -1);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    ExpectClean(path);
    // Both entries on the loop go to the top level, so A ends up without children. C is not on the
    // loop itself and stays below B.
    const std::vector<OutlineLine> expected = {{'|', 0, "A", 1},      {'-', 0, "B", 1},
                                               {'|', 1, "C", 1},      {'|', 0, "Self", 1},
                                               {'-', 0, "Orphan", 1}, {'|', 1, "Kid", 1}};
    EXPECT_EQ(MutoolOutline(path), expected);
    // All six entries are open or top level, so each one counts as visible.
    EXPECT_NE(Show(path, "trailer/Root/Outlines").find("/Count 6 "), std::string::npos);
}

TEST(NavigationOracle, CatalogAndInformation) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("catalog.pdf");
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, path.c_str()), -1);
    AddPages(pdf.h, 3);
    // Names out of byte order, one repeated, one deleted.
    pdfCreateNamedDestA(pdf.h, "zeta", 1, 1, 0, 0, 0, 0);
    // The first of two rows named alpha: its page 2 and /FitH 500 must win over the later row for
    // page 3.
    pdfCreateNamedDestA(pdf.h, "alpha", 2, 2, 500, 0, 0, 0);
    pdfCreateNamedDestA(pdf.h, "gone", 1, 1, 0, 0, 0, 0);
    pdfCreateNamedDestA(pdf.h, "alpha", 3, 1, 0, 0, 0, 0);
    pdfCreateNamedDestA(pdf.h, "alph", 9, 4, 1, 2, 3, 4);  // page outside the document
    ASSERT_EQ(pdfDeleteNamedDestA(pdf.h, "gone"), -1);

    pdfSetPageMode(pdf.h, 3);
    pdfSetPageLayout(pdf.h, 4);
    pdfSetViewerPreferences(pdf.h, 1);
    // The second call adds to the first: /HideToolbar and /CenterWindow are both expected in the
    // file.
    pdfSetViewerPreferences(pdf.h, 16);
    // Page ranges are pairs of first and last page. The third number has no partner, and only [ 1
    // 2 ] is expected in the file.
    const uint32_t ranges[] = {1, 2, 3};
    ASSERT_EQ(pdfSetPrintSettings(pdf.h, 2, 1, 3, 1, ranges, 3), -1);
    pdfSetLanguage(pdf.h, "de-CH");

    // Producer exists; Title then Author are written as Title, Author, Producer.
    pdfSetDocInfoA(pdf.h, 5, "Der Titel");
    pdfSetDocInfoA(pdf.h, 0, "Die Autorin");
    const uint16_t subject[] = {0x65E5, 0x672C, 0};  // 日本
    pdfSetDocInfoW(pdf.h, 4, subject);
    pdfSetDocInfoA(pdf.h, 2, "eins zwei");
    pdfSetDocInfoExA(pdf.h, 8, "Project", "Zorva");
    pdfSetDocInfoExA(pdf.h, 8, "Title", "ignored: the coded Title wins");
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    ExpectClean(path);

    const std::string root = Show(path, "trailer/Root");
    EXPECT_NE(root.find("/PageMode /FullScreen"), std::string::npos) << root;
    EXPECT_NE(root.find("/PageLayout /TwoPageLeft"), std::string::npos) << root;
    EXPECT_NE(root.find("/Lang (de-CH)"), std::string::npos) << root;
    EXPECT_NE(
        root.find("/ViewerPreferences << /HideToolbar true /CenterWindow true /Duplex /DuplexFlipShortEdge "
                  "/NumCopies 3 /PickTrayByPDFSize true /PrintScaling /None /PrintPageRange [ 1 2 ] >>"),
        std::string::npos)
        << root;
    // Sorted by bytes, each name once (its first live row); a page outside
    // the document leaves its destination out.
    const std::vector<std::string> pages = PageRefs(path);
    ASSERT_EQ(pages.size(), 3u);
    // The byte order puts alpha before zeta although zeta was created first. The whole array is
    // compared, so a trace of gone or alph would break the match.
    const std::string dests = Show(path, "trailer/Root/Names/Dests/Names");
    EXPECT_NE(dests.find("[ (alpha) [ " + pages[1] + " /FitH 500 ] (zeta) [ " + pages[0] + " /Fit ] ]"),
              std::string::npos)
        << dests;

    const std::string info = Tool({"pdfinfo", path});
    EXPECT_NE(info.find("Title:           Der Titel\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Die Autorin\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Subject:         \xE6\x97\xA5\xE6\x9C\xAC\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Keywords:        eins zwei\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Producer:        Zorva PDF Engine\n"), std::string::npos) << info;

    const std::string dict = Show(path, "trailer/Info");
    // A missing key also fails one of these two checks or the producer check above, since find
    // then returns npos, the largest value.
    EXPECT_LT(dict.find("/Title"), dict.find("/Author"));
    EXPECT_LT(dict.find("/Author"), dict.find("/Producer"));
    EXPECT_NE(dict.find("/Project (Zorva)"), std::string::npos) << dict;
    EXPECT_EQ(dict.find("ignored"), std::string::npos) << dict;
}

// The ranges are added as 4, 0, 2 and 4 again and must be written as 0, 2, 4, because a reader
// looks up a page's label in a sorted number tree.
TEST(NavigationOracle, PageLabelsAreWrittenInAscendingOrder) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("labels.pdf");
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, path.c_str()), -1);
    AddPages(pdf.h, 6);
    pdfAddPageLabelA(pdf.h, 4, 1, "", 1);
    // A null prefix leaves /P out of the label. The style numbers come back as /r for 2, /D for 0
    // and /a for 4.
    pdfAddPageLabelA(pdf.h, 0, 2, nullptr, 1);
    pdfAddPageLabelA(pdf.h, 2, 0, "A-", 5);
    pdfAddPageLabelA(pdf.h, 4, 4, "B-", 2);  // replaces the range added first for page 4
    ASSERT_EQ(pdfGetPageLabelCount(pdf.h), 4) << "the table keeps every range";
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    ExpectClean(path);

    const std::string json = Tool({"qpdf", "--json", "--json-key=pagelabels", path});
    // Blanks and line breaks are removed so that the comparison does not depend on the tool's
    // layout; none of the labels contains a blank.
    std::string flat;
    for (char c : json)
        if (c != ' ' && c != '\n') flat += c;
    EXPECT_NE(flat.find("\"pagelabels\":[{\"index\":0,\"label\":{\"/S\":\"/r\",\"/St\":1}},"
                        "{\"index\":2,\"label\":{\"/P\":\"u:A-\",\"/S\":\"/D\",\"/St\":5}},"
                        "{\"index\":4,\"label\":{\"/P\":\"u:B-\",\"/S\":\"/a\",\"/St\":2}}]"),
              std::string::npos)
        << json;
}

TEST(NavigationOracle, PageGeometrySettings) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("boxes.pdf");
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, path.c_str()), -1);
    ASSERT_EQ(pdfSetPageFormat(pdf.h, 19), -1);  // Letter
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    // Box 2 is read back as the CropBox, here inset by 36 points on each side of the 612 by 792
    // page.
    ASSERT_EQ(pdfSetBBox(pdf.h, 2, 36, 36, 576, 756), -1);
    // The rotation is stored apart from the boxes: the MediaBox below is still 612 wide and 792
    // high.
    ASSERT_EQ(pdfSetOrientation(pdf.h, 90), -1);
    ASSERT_EQ(pdfSetUserUnit(pdf.h, 2.0f), -1);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    ExpectClean(path);

    const std::string info = Tool({"pdfinfo", "-box", path});
    EXPECT_NE(info.find("Page rot:        90\n"), std::string::npos) << info;
    EXPECT_NE(info.find("MediaBox:            0.00     0.00   612.00   792.00\n"), std::string::npos) << info;
    EXPECT_NE(info.find("CropBox:            36.00    36.00   576.00   756.00\n"), std::string::npos) << info;
    EXPECT_NE(Show(path, "trailer/Root/Pages/Kids/1").find("/UserUnit 2"), std::string::npos);
}

// Outline entries and destinations may be made before their pages; at the
// save each one either points at a page that exists or has no target at
// all, never at a number in place of a page.
TEST(NavigationOracle, TargetsOnMissingPagesAreLeftOut) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("targets.pdf");
    Pdf pdf;
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, path.c_str()), -1);
    // No page exists yet, so the target number can only be checked when the file is saved.
    ASSERT_EQ(pdfAddBookmarkA(pdf.h, "Early", 0, 2, 0), 1);
    ASSERT_EQ(pdfAddBookmarkA(pdf.h, "Far", 0, 999999, 0), 2);
    ASSERT_EQ(pdfCreateNamedDestA(pdf.h, "later", 3, 1, 0, 0, 0, 0), 1);
    ASSERT_EQ(pdfCreateNamedDestA(pdf.h, "missing", 9, 1, 0, 0, 0, 0), 2);
    // The first row of this name points outside the document and the second at page 1. The first
    // row with an existing page is the one written, so the unusable row must not block the later
    // one.
    ASSERT_EQ(pdfCreateNamedDestA(pdf.h, "twice", 8, 1, 0, 0, 0, 0), 3);
    ASSERT_EQ(pdfCreateNamedDestA(pdf.h, "twice", 1, 1, 0, 0, 0, 0), 4);
    // These entries refer to destinations by name and get their page through them: ByLater ends on
    // page 3 and ByTwice on page 1, while ByMissing ends without a target.
    ASSERT_GT(pdfAddBookmarkEx2A(pdf.h, "ByLater", 0, "later", 0, 0), 0);
    ASSERT_GT(pdfAddBookmarkEx2A(pdf.h, "ByMissing", 0, "missing", 0, 0), 0);
    ASSERT_GT(pdfAddBookmarkEx2A(pdf.h, "ByTwice", 0, "twice", 0, 0), 0);
    // Three pages bring 1 to 3 into range and leave 8, 9 and 999999 outside it.
    AddPages(pdf.h, 3);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    ExpectClean(path);

    const std::vector<std::string> pages = PageRefs(path);
    ASSERT_EQ(pages.size(), 3u);
    // Compared in full, so the name missing may not appear even with an empty destination.
    EXPECT_EQ(Show(path, "trailer/Root/Names/Dests/Names"),
              "[ (later) [ " + pages[2] + " /Fit ] (twice) [ " + pages[0] + " /Fit ] ] ");
    // mutool resolves each target to its page; no target reads as page 0
    // (and earns a warning line, which is not an entry).
    std::vector<OutlineLine> shown = MutoolOutline(path);
    // MutoolOutline turns a warning line into an entry whose marker is its first letter, w, which
    // no real entry has.
    std::erase_if(shown, [](const OutlineLine& l) { return l.marker == 'w'; });
    const std::vector<OutlineLine> expected = {{'|', 0, "Early", 2},
                                               {'|', 0, "Far", 0},
                                               {'|', 0, "ByLater", 3},
                                               {'|', 0, "ByMissing", 0},
                                               {'|', 0, "ByTwice", 1}};
    EXPECT_EQ(shown, expected);
    // First/Next is the second entry, Far, and Last/Prev the fourth of five, ByMissing; these are
    // the two without a page.
    for (const char* item : {"trailer/Root/Outlines/First/Next", "trailer/Root/Outlines/Last/Prev"}) {
        const std::string dict = Show(path, item);
        EXPECT_EQ(dict.find("/Dest"), std::string::npos) << item << ": " << dict;
    }
}

}  // namespace
