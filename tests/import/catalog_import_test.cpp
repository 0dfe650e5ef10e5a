// Document-level settings and trees taken over from an import file's
// catalog: viewer and print settings, named destinations, page labels,
// document scripts and article threads, each reaching only the document
// pages its source pages landed on; hostile trees; and saved files judged
// by qpdf and mutool.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "document/doc.h"
#include "document/doc_scripts.h"
#include "document/doc_settings.h"
#include "document/navigation.h"
#include "document/page_extras.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/import_test_files.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace zorva {
namespace {

using importtest::BuildPdf;
using importtest::StreamObj;
using testsupport::RunTool;
using testsupport::TempDir;

constexpr int kSourcePages = 5;
// Source page p (from 1) is object 2 + p; further objects start at 8.
std::string PageRef(int p) { return std::to_string(2 + p) + " 0 R"; }

// Catalog with the given entries, a page tree of five pages, then extras
// as objects 8, 9, ...
std::string Source(const std::string& catalogEntries, const std::vector<std::string>& extras = {}) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R " + catalogEntries + " >>"};
    std::string kids;
    for (int p = 1; p <= kSourcePages; ++p) kids += PageRef(p) + " ";
    bodies.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kSourcePages) + " >>");
    for (int p = 1; p <= kSourcePages; ++p)
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 " + std::to_string(200 + p) +
                         "] >>");
    bodies.insert(bodies.end(), extras.begin(), extras.end());
    return BuildPdf(bodies);
}

// A zlib stream of one stored block: Flate data written by hand, so the
// decoder is judged against the format and not against our own encoder.
std::string StoredFlate(const std::string& data) {
    std::string out = "\x78\x01";
    out += '\x01';
    const size_t n = data.size();
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(~n & 0xFF);
    out += static_cast<char>((~n >> 8) & 0xFF);
    out += data;
    uint32_t a = 1, b = 0;
    for (unsigned char c : data) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    const uint32_t adler = (b << 16) | a;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((adler >> shift) & 0xFF);
    return out;
}

struct Label {
    uint32_t firstPage;
    int32_t style;
    std::string prefix;
    int32_t firstNumber;
    bool operator==(const Label& o) const {
        return std::tie(firstPage, style, prefix, firstNumber) ==
               std::tie(o.firstPage, o.style, o.prefix, o.firstNumber);
    }
};
std::ostream& operator<<(std::ostream& os, const Label& l) {
    return os << "{" << l.firstPage << ", " << l.style << ", \"" << l.prefix << "\", " << l.firstNumber
              << "}";
}

std::vector<Label> LabelsOf(TRuzuvAduDoc& doc) {
    std::vector<Label> out;
    for (const PageLabel& l : doc.Part<Navigation>().tables.labels.ranges)
        out.push_back({l.firstPage, l.style, l.prefix, l.firstNumber});
    return out;
}

struct Bead {
    int32_t page;
    double x, y, w, h;
    bool operator==(const Bead& o) const {
        return std::tie(page, x, y, w, h) == std::tie(o.page, o.x, o.y, o.w, o.h);
    }
};
std::ostream& operator<<(std::ostream& os, const Bead& b) {
    return os << "{" << b.page << ", " << b.x << ", " << b.y << ", " << b.w << ", " << b.h << "}";
}

std::vector<Bead> BeadsOf(const ArticleThread& thread) {
    std::vector<Bead> out;
    for (const ArticleBead& b : thread.beads) out.push_back({b.page, b.x, b.y, b.width, b.height});
    return out;
}

struct Dest {
    int32_t page;
    int32_t type;
    std::vector<double> values;
    bool operator==(const Dest& o) const {
        return std::tie(page, type, values) == std::tie(o.page, o.type, o.values);
    }
};
std::ostream& operator<<(std::ostream& os, const Dest& d) {
    os << "{page " << d.page << ", type " << d.type << ",";
    for (double v : d.values) os << " " << v;
    return os << "}";
}

// Live named destinations by name, in table order of first appearance.
std::map<std::string, Dest> DestsOf(TRuzuvAduDoc& doc) {
    std::map<std::string, Dest> out;
    for (const NamedDest& row : doc.Part<Navigation>().tables.dests.rows)
        if (!row.name.empty())
            out.emplace(row.name, Dest{row.page, row.type, {row.values.begin(), row.values.end()}});
    return out;
}

// k pages of the document's own, then the listed source pages (from 1)
// imported as pages in that order, then the catalog objects with flags.
bool RunOn(void* pdf, const std::string& source, int authored, const std::vector<int>& land,
           uint32_t flags = 0x0FFFFFFEu) {
    TRuzuvAduDoc& doc = testsupport::DocOf(pdf);
    for (int i = 0; i < authored; ++i) {
        pdfAppend(pdf);
        pdfEndPage(pdf);
    }
    EXPECT_TRUE(testsupport::OpenImportBytes(doc, source));
    doc.settings.importFlags = static_cast<int>(kImportAsPage | 0x0FFFFFFEu);
    for (int p : land) {
        EXPECT_GT(ImportStateOf(doc).ImportPageH(static_cast<uint32_t>(p)), 0u) << "source page " << p;
        pdfEndPage(pdf);
    }
    doc.settings.importFlags = static_cast<int>(flags);
    return ImportStateOf(doc).ImportCatalogObjects();
}

class CatalogImport : public testsupport::ImportDocTest {
protected:
    bool Run(const std::string& source, int authored, const std::vector<int>& land) {
        return RunOn(pdf, source, authored, land);
    }
};

// Every flag but attachments, which make any import's result true.
constexpr uint32_t kAllButAttachments = 0x0FFFFFFEu & ~kImportEmbeddedFiles;

// The catalog steps that do not depend on pages, and those that do, each
// with what the document held before, the result and what it holds after.
struct Case {
    const char* name;
    std::string catalog;
    std::vector<std::string> extras;
    bool result;
    std::function<void(TRuzuvAduDoc&)> check;
    std::function<void(TRuzuvAduDoc&)> preset = nullptr;
    uint32_t flags = kAllButAttachments;
    int authored = 0;
    std::vector<int> land = {1, 2, 3, 4, 5};
};

std::vector<Case> Cases() {
    using Ranges = std::vector<std::pair<int32_t, int32_t>>;
    std::vector<Case> cases = {
        {"layout and mode",
         "/PageLayout /TwoPageRight /PageMode /UseOC",
         {},
         true,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(d.settings.pageLayout, 5);
             EXPECT_EQ(d.settings.pageMode, 4);
         }},
        {"an unknown layout alone changes nothing",
         "/PageLayout /Foo /PageMode (UseOC)",
         {},
         false,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(d.settings.pageLayout, 6);
             EXPECT_EQ(d.settings.pageMode, 0);
         }},
        {"viewer flags are ORed into the document's",
         "/ViewerPreferences << /HideToolbar true /CenterWindow true /FitWindow false >>",
         {},
         true,
         [](TRuzuvAduDoc& d) { EXPECT_EQ(d.settings.viewerPreferences, 17 | 2); },
         [](TRuzuvAduDoc& d) { d.settings.viewerPreferences = 2; }},
        {"viewer preferences and their values by reference",
         "/ViewerPreferences 8 0 R",
         {"<< /DisplayDocTitle 9 0 R /NumCopies 10 0 R >>", "true", "4"},
         true,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(d.settings.viewerPreferences, 32);
             EXPECT_EQ(d.print.copies, 4);
         }},
        {"one copy leaves the document's count",
         "/ViewerPreferences << /NumCopies 1 >>",
         {},
         false,
         [](TRuzuvAduDoc& d) { EXPECT_EQ(d.print.copies, 2); },
         [](TRuzuvAduDoc& d) { d.print.copies = 2; }},
        {"three copies are stored",
         "/ViewerPreferences << /NumCopies 3 >>",
         {},
         true,
         [](TRuzuvAduDoc& d) { EXPECT_EQ(d.print.copies, 3); }},
        {"duplex, tray and scaling",
         "/ViewerPreferences << /Duplex /DuplexFlipShortEdge /PickTrayByPDFSize true /PrintScaling /None >>",
         {},
         true,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(d.print.duplexMode, 2);
             EXPECT_TRUE(d.print.pickTrayByPdfSize);
             EXPECT_TRUE(d.print.printScalingNone);
         }},
        {"unknown duplex, false tray, other scaling",
         "/ViewerPreferences << /Duplex /Both /PickTrayByPDFSize false /PrintScaling /AppDefault >>",
         {},
         false,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(d.print.duplexMode, 0);
             EXPECT_FALSE(d.print.pickTrayByPdfSize);
             EXPECT_FALSE(d.print.printScalingNone);
         }},
        {"a last unpaired range element is ignored",
         "/ViewerPreferences << /PrintPageRange [1 3 5] >>",
         {},
         true,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(d.print.pageRanges, (Ranges{{1, 3}}));
         }},
        {"range elements followed; a non-integer reads as 0",
         "/ViewerPreferences << /PrintPageRange [8 0 R 2.5 4 6] >>",
         {"7"},
         true,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(d.print.pageRanges, (Ranges{{7, 0}, {4, 6}}));
         }},
        {"ranges already set stay",
         "/ViewerPreferences << /PrintPageRange [1 3] >>",
         {},
         false,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(d.print.pageRanges, (Ranges{{9, 9}}));
         },
         [](TRuzuvAduDoc& d) {
             d.print.pageRanges = {{9, 9}};
         }},
        {"page-label styles; a negative key is ignored",
         "/PageLabels << /Nums [-1 << /S /D >> 0 << /S /r /St 3 >> 1 << /S /Q >> 2 << /S /DD /P (x-) >> "
         "3 << /S /A >> 4 8 0 R] >>",
         {"<< /S /a /St 26 >>"},
         true,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(LabelsOf(d),
                       (std::vector<Label>{
                           {0, 2, "", 3}, {1, 5, "", 1}, {2, 5, "x-", 1}, {3, 3, "", 1}, {4, 4, "", 26}}));
         }},
        {"a number tree listing itself as its kid is read once",
         "/PageLabels 8 0 R",
         {"<< /Nums [0 << /S /R >>] /Kids [8 0 R] >>"},
         true,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(LabelsOf(d), (std::vector<Label>{{0, 1, "", 1}}));
         }},
        {"labels only into a document without labels",
         "/PageLabels << /Nums [0 << /S /R >>] >>",
         {},
         false,
         [](TRuzuvAduDoc& d) {
             EXPECT_EQ(LabelsOf(d), (std::vector<Label>{{0, 0, "", 1}}));
         },
         [](TRuzuvAduDoc& d) { d.Part<Navigation>().AddPageLabel(0, 0, "", 1); }},
        {"labels only with their flag",
         "/PageLabels << /Nums [0 << /S /R >>] >>",
         {},
         false,
         [](TRuzuvAduDoc& d) { EXPECT_TRUE(LabelsOf(d).empty()); },
         nullptr,
         kAllButAttachments & ~kImportPageLabels},
        {"document scripts: decoded streams, names the document has are skipped",
         "/Names << /JavaScript << /Names [(have) 8 0 R (flate) 9 0 R (str) << /S /JavaScript /JS (s\\(\\);) "
         ">> "
         "(uri) << /S /URI /URI (x) >> (empty) << /S /JavaScript /JS () >> () << /S /JavaScript /JS (a();) "
         ">>] "
         ">> >>",
         {"<< /S /JavaScript /JS (new();) >>", "<< /S /JavaScript /JS 10 0 R >>",
          StreamObj("/Filter /FlateDecode", StoredFlate("f(1);"))},
         true,
         [](TRuzuvAduDoc& d) {
             std::vector<std::pair<std::string, std::string>> got;
             for (const JsEntry& e : d.Part<DocScripts>().entries) {
                 got.emplace_back(e.name, e.script);
                 EXPECT_FALSE(e.isUnicode) << e.name;
             }
             EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                                {"have", "old();"}, {"flate", "f(1);"}, {"str", "s();"}}));
         },
         [](TRuzuvAduDoc& d) { d.Part<DocScripts>().AddJavaScript("have", "old();", false); }},
        {"document scripts only with their flag",
         "/Names << /JavaScript << /Names [(s) << /S /JavaScript /JS (x) >>] >> >>",
         {},
         false,
         [](TRuzuvAduDoc& d) { EXPECT_TRUE(d.Part<DocScripts>().entries.empty()); },
         nullptr,
         kAllButAttachments & ~kImportJavaScript},
        {"threads only into a document without threads",
         "/Threads [<< /I << /Title (T) >> /F << /P 3 0 R /R [0 0 1 1] >> >>]",
         {},
         false,
         [](TRuzuvAduDoc& d) { EXPECT_EQ(d.Part<PageExtras>().tables.threads.size(), 1u); },
         [](TRuzuvAduDoc& d) { d.Part<PageExtras>().CreateArticleThread("mine"); }},
        {"attachments make the result true even when there are none",
         "",
         {},
         true,
         [](TRuzuvAduDoc&) {},
         nullptr,
         kImportEmbeddedFiles},
        {"nothing to take over", "", {}, false, [](TRuzuvAduDoc&) {}},
    };

    // Two pages of the document's own, then source pages 1 to 4: page p
    // lands on document page p + 1 (0-based), page 5 nowhere.
    // The third thread runs into the first thread's chain: a bead is placed
    // once, so it gets none.
    Case beads{"a looping bead chain ends after its last bead; pages through the landing map",
               "/Threads [8 0 R << /F 12 0 R >> << /F 10 0 R >>]",
               {"<< /Type /Thread /I 13 0 R /F 9 0 R >>",
                "<< /Type /Bead /P " + PageRef(2) + " /R [10 20 110 220] /N 10 0 R >>",
                "<< /Type /Bead /P " + PageRef(4) + " /R [0 0 50 60.5] /N 11 0 R >>",
                // Source page 5 did not come over; its index (4) is below the
                // document's page count (6), yet it is no page of the bead's.
                "<< /Type /Bead /P " + PageRef(5) + " /R [1 2 3] /N 9 0 R >>", "<< /P 99 0 R /R [5 5 6 6] >>",
                "<< /Title (First) >>"},
               true,
               [](TRuzuvAduDoc& d) {
                   const auto& threads = d.Part<PageExtras>().tables.threads;
                   ASSERT_EQ(threads.size(), 3u);
                   EXPECT_EQ(threads[0].title, "First");
                   EXPECT_EQ(
                       BeadsOf(threads[0]),
                       (std::vector<Bead>{{3, 10, 20, 100, 200}, {5, 0, 0, 50, 60.5}, {-1, 0, 0, 0, 0}}));
                   EXPECT_EQ(threads[1].title, "");
                   EXPECT_EQ(BeadsOf(threads[1]), (std::vector<Bead>{{-1, 5, 5, 1, 1}}));
                   EXPECT_TRUE(threads[2].beads.empty());
               }};
    beads.authored = 2;
    beads.land = {1, 2, 3, 4};
    cases.push_back(beads);

    // Labels start at pages of the import file; behind two pages of the
    // document's own and with source pages 1 and 3 left out, each moves to
    // the first page of its range that came over and counts on from there.
    Case moved{"page labels move to the pages their ranges landed on",
               "/PageLabels << /Nums [0 << /S /r >> 2 << /S /D /P (A-) /St 7 >> 4 << /S /A >>] >>",
               {},
               true,
               [](TRuzuvAduDoc& d) {
                   EXPECT_EQ(LabelsOf(d), (std::vector<Label>{
                                              {0, 0, "", 1}, {3, 2, "", 2}, {2, 0, "A-", 8}, {4, 3, "", 1}}));
               }};
    moved.authored = 2;
    moved.land = {4, 2, 5};  // source page 4 on page 2, 2 on 3, 5 on 4 (0-based)
    cases.push_back(moved);

    Case dropped{"a label none of whose pages landed is dropped",
                 "/PageLabels << /Nums [0 << /S /r >> 1 << /S /R >> 3 << /S /A >> 9 << /S /a >>] >>",
                 {},
                 true,
                 [](TRuzuvAduDoc& d) {
                     EXPECT_EQ(LabelsOf(d), (std::vector<Label>{{0, 0, "", 1}, {1, 1, "", 2}}));
                 }};
    dropped.authored = 1;
    dropped.land = {3};
    cases.push_back(dropped);
    return cases;
}

TEST(CatalogImportCases, EachStepAsItsEdgeCasesSay) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        testsupport::PdfHandle pdf;
        TRuzuvAduDoc& doc = testsupport::DocOf(pdf.h);
        if (c.preset) c.preset(doc);
        EXPECT_EQ(RunOn(pdf.h, Source(c.catalog, c.extras), c.authored, c.land, c.flags), c.result);
        c.check(doc);
    }
}

TEST_F(CatalogImport, WithoutImportFileOrCatalogNothingHappens) {
    EXPECT_FALSE(State().ImportCatalogObjects()) << "no import file";
    // A trailer whose /Root is no dictionary.
    Open(BuildPdf({"[/Catalog]"}));
    Doc().settings.importFlags = static_cast<int>(0x0FFFFFFEu);
    EXPECT_FALSE(State().ImportCatalogObjects());
    EXPECT_EQ(Doc().settings.pageLayout, 6);
}

// Destinations find their page through the source's page list and then the
// landing map. Five pages of the document's own, then source pages 2, 1
// and 5: page 2 lands on document page 6 (0-based 5), 1 on 7, 5 on 8.
TEST_F(CatalogImport, NamedDestinationsReachTheLandedPages) {
    const std::string source =
        Source("/Dests << /A [" + PageRef(1) + " /Fit] /onlyDests 8 0 R >> /Names << /Dests 9 0 R >>",
               {
                   "[" + PageRef(5) + " /FitBV 3]",
                   "<< /Kids [10 0 R 11 0 R] >>",
                   // Leaves with /Limits; keys in the order a tree keeps them.
                   "<< /Limits [(A) (fitr)] /Names [(A) [" + PageRef(2) + " /FitH 9] (b) [" + PageRef(2) +
                       " /XYZ 100 700 null] (d) << /D [" + PageRef(1) + " /FitB] >> (fitr) [" + PageRef(1) +
                       " /FitR 1 2.5 3 4] ] >>",
                   "<< /Limits [(have) (zz)] /Names [(have) [" + PageRef(1) + " /Fit] (missing) [" +
                       PageRef(3) + " /Fit] (noType) [" + PageRef(2) + "] (other) [" + PageRef(5) +
                       " /Foo 1 2 3 4 5] (short) [] "
                       "(str) (text) (zz) [" +
                       PageRef(2) + " /FitV 12 0 R]] >>",
                   "8.5",
               });
    for (int i = 0; i < 5; ++i) {
        pdfAppend(pdf);
        pdfEndPage(pdf);
    }
    ASSERT_EQ(Doc().Part<Navigation>().CreateNamedDest("have", 1, 0, 0, 0, 0, 0), 1);
    EXPECT_TRUE(Run(source, 0, {2, 1, 5}));
    EXPECT_EQ(DestsOf(Doc()), (std::map<std::string, Dest>{
                                  {"A", {7, 1, {0, 0, 0, 0}}},  // /Dests wins over the tree
                                  {"onlyDests", {8, 7, {3, 0, 0, 0}}},
                                  {"b", {6, 0, {100, 700, 0, 0}}},
                                  {"d", {7, 5, {0, 0, 0, 0}}},
                                  {"fitr", {7, 4, {1, 2.5, 3, 4}}},
                                  {"have", {1, 0, {0, 0, 0, 0}}},  // the document's own stays alone
                                  {"noType", {6, 0, {0, 0, 0, 0}}},
                                  {"other", {8, 0, {1, 2, 3, 4}}},
                                  {"zz", {6, 3, {8.5, 0, 0, 0}}},
                              }));
    // Source page 3 did not come over: no destination, although the
    // document has a page 3 of its own.
    EXPECT_EQ(Doc().Part<Navigation>().NamedDestCount(), 9);
}

// Name and number trees whose /Kids lead back to nodes already walked, or
// share one child many times over, end after each node once; the depth
// limit of 50 still cuts a deeper chain.
TEST_F(CatalogImport, HostileTreesVisitEachNodeOnce) {
    constexpr int kLevels = 60;
    // Objects 8 ... 8 + kLevels - 1: a chain whose every node lists the
    // next one three times and the chain's root once; each node has a page
    // label at page 0 numbered after its depth, a script and a destination
    // named after it.
    std::vector<std::string> nodes;
    for (int level = 0; level < kLevels; ++level) {
        const std::string next = level + 1 < kLevels ? std::to_string(9 + level) + " 0 R" : "";
        const std::string kids = "/Kids [" + next + " 8 0 R " + next + " " + next + "]";
        const std::string n = std::to_string(level);
        nodes.push_back("<< /Nums [0 << /St " + std::to_string(level + 1) + " >>] /Names [(n" + n +
                        ") << /S /JavaScript /JS (s" + n + ") >> (d" + n + ") [" + PageRef(1) + " /Fit]] " +
                        kids + " >>");
    }
    // The destination tree's leaves are in /Names too; the script tree
    // shares the nodes, so its pairs of destinations are skipped as
    // actions without /S /JavaScript and vice versa.
    const std::string source = Source("/PageLabels 8 0 R /Names << /JavaScript 8 0 R /Dests 8 0 R >>", nodes);
    EXPECT_TRUE(Run(source, 0, {1}));

    std::vector<Label> labels;
    for (int depth = 0; depth <= 50; ++depth) labels.push_back({0, 5, "", depth + 1});
    EXPECT_EQ(LabelsOf(Doc()), labels) << "each node once, down to depth 50";
    const auto& scripts = Doc().Part<DocScripts>().entries;
    ASSERT_EQ(scripts.size(), 51u);
    EXPECT_EQ(scripts.back().name, "n50");
    EXPECT_EQ(Doc().Part<Navigation>().NamedDestCount(), 51);
}

// The (1-based) page number of each page object qpdf lists.
std::map<std::string, int> PageObjects(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"qpdf", "--show-pages", path});
    EXPECT_EQ(r.status, 0) << r.output;
    std::map<std::string, int> pages;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);) {
        // "page 3: 12 0 R"
        if (line.rfind("page ", 0) != 0) continue;
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        pages[line.substr(colon + 2)] = std::atoi(line.c_str() + 5);
    }
    return pages;
}

// Everything between the first "open" at or after from and its matching
// closing bracket; "" when there is none.
std::string Bracketed(const std::string& text, size_t from, char open, char close) {
    const size_t start = text.find(open, from);
    if (start == std::string::npos) return "";
    int depth = 0;
    for (size_t i = start; i < text.size(); ++i) {
        if (text[i] == open) ++depth;
        if (text[i] == close && --depth == 0) return text.substr(start, i - start + 1);
    }
    return "";
}

// qpdf's JSON without its layout: line breaks, the indentation after them
// and the blank after each key go; blanks inside values ("6 0 R") stay.
std::string Compact(const std::string& json) {
    std::string out;
    bool lineStart = false;
    for (char c : json) {
        if (c == '\n') {
            lineStart = true;
            continue;
        }
        if ((lineStart || (out.size() >= 2 && out.compare(out.size() - 2, 2, "\":") == 0)) && c == ' ')
            continue;
        lineStart = false;
        out += c;
    }
    return out;
}

std::vector<std::string> RefsIn(const std::string& text) {
    std::vector<std::string> refs;
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    for (size_t i = 2; i < words.size(); ++i)
        if (words[i].rfind("R", 0) == 0 && words[i - 1] == "0") refs.push_back(words[i - 2] + " 0 R");
    return refs;
}

// Settings, labels, a looping bead chain and a script of a generated source
// merged behind two pages of the document's own, saved, and read back by
// qpdf, mutool and poppler: every setting shows in the catalog, labels and
// beads sit on the merged pages.
TEST(CatalogImportSaved, SettingsLabelsAndBeadsLandOnTheMergedPages) {
    const std::string source = Source(
        "/PageLayout /TwoPageRight /PageMode /FullScreen "
        "/ViewerPreferences << /HideToolbar true /DisplayDocTitle true /Duplex /DuplexFlipLongEdge "
        "/NumCopies 3 /PickTrayByPDFSize true /PrintScaling /None /PrintPageRange [1 2 4 5 7] >> "
        "/PageLabels << /Kids [8 0 R 9 0 R] >> /Threads [10 0 R] "
        "/Names << /JavaScript << /Names [(init) << /S /JavaScript /JS 13 0 R >>] >> >>",
        {
            "<< /Limits [0 1] /Nums [0 << /S /r >> 1 << /S /D /P (A-) /St 7 >>] >>",
            "<< /Limits [4 4] /Nums [4 << /S /A >>] >>",
            "<< /Type /Thread /I << /Title (Story) >> /F 11 0 R >>",
            "<< /Type /Bead /T 10 0 R /P " + PageRef(2) + " /R [10 20 110 220] /N 12 0 R >>",
            "<< /Type /Bead /T 10 0 R /P " + PageRef(5) + " /R [30 40 130 240] /N 11 0 R >>",
            StreamObj("/Filter /FlateDecode", StoredFlate("this.pageNum = 2;")),
        });
    TempDir dir;
    const std::string out = dir.Path("merged.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    for (int i = 0; i < 2; ++i) {
        pdfAppend(pdf);
        pdfEndPage(pdf);
    }
    pdfSetImportFlags(pdf, static_cast<int32_t>(0x8FFFFFFEu));
    ASSERT_EQ(pdfOpenImportBuffer(pdf, source.data(), static_cast<uint32_t>(source.size())), 0);
    ASSERT_EQ(pdfImportPDFFile(pdf), kSourcePages);
    EXPECT_EQ(pdfImportCatalogObjects(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfCloseImportFile(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const std::map<std::string, int> pages = PageObjects(out);
    ASSERT_EQ(pages.size(), 7u);

    const std::string root = testsupport::MutoolShowCompact(out, "trailer/Root");
    for (const char* shown : {"/PageLayout /TwoPageRight", "/PageMode /FullScreen"})
        EXPECT_NE(root.find(shown), std::string::npos) << shown << " in " << root;
    const std::string prefs = testsupport::MutoolShowCompact(out, "trailer/Root/ViewerPreferences");
    for (const char* shown :
         {"/HideToolbar true", "/DisplayDocTitle true", "/Duplex /DuplexFlipLongEdge", "/NumCopies 3",
          "/PickTrayByPDFSize true", "/PrintScaling /None", "/PrintPageRange [ 1 2 4 5 ]"})
        EXPECT_NE(prefs.find(shown), std::string::npos) << shown << " in " << prefs;
    EXPECT_EQ(prefs.find("HideMenubar"), std::string::npos) << prefs;

    // qpdf's page labels: source pages 1, 2 and 5 start their ranges and
    // sit behind the document's two pages, which keep plain numbers.
    const testsupport::ToolResult labels = RunTool({"qpdf", "--json", "--json-key=pagelabels", out});
    ASSERT_EQ(labels.status, 0) << labels.output;
    const std::string compact = Compact(labels.output);
    EXPECT_NE(compact.find("\"pagelabels\":[{\"index\":0,\"label\":{\"/S\":\"/D\",\"/St\":1}},"
                           "{\"index\":2,\"label\":{\"/S\":\"/r\",\"/St\":1}},"
                           "{\"index\":3,\"label\":{\"/P\":\"u:A-\",\"/S\":\"/D\",\"/St\":7}},"
                           "{\"index\":6,\"label\":{\"/S\":\"/A\",\"/St\":1}}]"),
              std::string::npos)
        << compact;

    // The beads: two, in a ring, on merged pages 4 and 7 (source pages 2
    // and 5 behind two pages).
    const std::string first = testsupport::MutoolShowCompact(out, "trailer/Root/Threads/1/F");
    const std::string second = testsupport::MutoolShowCompact(out, "trailer/Root/Threads/1/F/N");
    const std::string back = testsupport::MutoolShowCompact(out, "trailer/Root/Threads/1/F/N/N");
    EXPECT_EQ(first, back) << "the chain is a ring of two";
    const auto pageOf = [&](const std::string& bead) {
        const size_t p = bead.find("/P ");
        const std::vector<std::string> refs = RefsIn(p == std::string::npos ? "" : bead.substr(p + 3, 16));
        return refs.empty() || !pages.count(refs[0]) ? -1 : pages.at(refs[0]);
    };
    EXPECT_EQ(pageOf(first), 4) << first;
    EXPECT_EQ(pageOf(second), 7) << second;
    EXPECT_NE(first.find("/R [ 10 20 110 220 ]"), std::string::npos) << first;
    EXPECT_NE(testsupport::MutoolShowCompact(out, "trailer/Root/Threads/1/I").find("(Story)"),
              std::string::npos);

    // The document script, decoded on the way in, as poppler reads it back.
    const testsupport::ToolResult js = RunTool({"pdfinfo", "-js", out});
    EXPECT_NE(js.output.find("this.pageNum = 2;"), std::string::npos) << js.output;
}

// Named destinations of the source saved behind a page of the document's
// own: each leads to the merged page that received its source page; one
// whose page was not imported is left out.
TEST(CatalogImportSaved, NamedDestinationsLeadToTheMergedPageObjects) {
    const std::string source =
        Source("/Names << /Dests << /Names [(first) [" + PageRef(2) + " /XYZ 10 20 0] (gone) [" + PageRef(3) +
               " /Fit] (last) [" + PageRef(4) + " /Fit]] >> >>");
    TempDir dir;
    const std::string out = dir.Path("dests.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    pdfAppend(pdf);
    pdfEndPage(pdf);
    pdfSetImportFlags(pdf, static_cast<int32_t>(0x8FFFFFFEu));
    ASSERT_EQ(pdfOpenImportBuffer(pdf, source.data(), static_cast<uint32_t>(source.size())), 0);
    ASSERT_EQ(pdfImportPage(pdf, 4), 2);
    pdfEndPage(pdf);
    ASSERT_EQ(pdfImportPage(pdf, 2), 3);
    pdfEndPage(pdf);
    EXPECT_EQ(pdfImportCatalogObjects(pdf), -1);
    pdfCloseImportFile(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    const std::map<std::string, int> pages = PageObjects(out);
    ASSERT_EQ(pages.size(), 3u);
    const std::string tree = testsupport::MutoolShowCompact(out, "trailer/Root/Names/Dests");
    EXPECT_EQ(tree.find("(gone)"), std::string::npos) << tree;
    const auto target = [&](const std::string& name) {
        const size_t at = tree.find("(" + name + ")");
        if (at == std::string::npos) return -1;
        const std::vector<std::string> refs = RefsIn(Bracketed(tree, at, '[', ']'));
        return refs.empty() || !pages.count(refs[0]) ? -1 : pages.at(refs[0]);
    };
    EXPECT_EQ(target("first"), 3) << tree;
    EXPECT_EQ(target("last"), 2) << tree;
    EXPECT_NE(tree.find("/XYZ 10 20 0"), std::string::npos) << tree;

    // qpdf agrees: in its JSON of the catalog each name is followed by the
    // destination array that starts with the merged page's object.
    std::map<int, std::string> objectOf;
    for (const auto& [object, page] : pages) objectOf[page] = object;
    const std::string trailer = Compact(testsupport::QpdfJsonObject(out, "trailer"));
    const size_t root = trailer.find("\"/Root\":\"");
    ASSERT_NE(root, std::string::npos) << trailer;
    const std::string rootNum = trailer.substr(root + 9, trailer.find(' ', root + 9) - (root + 9));
    ASSERT_FALSE(rootNum.empty()) << trailer;
    const std::string catalog = Compact(testsupport::QpdfJsonObject(out, rootNum));
    EXPECT_NE(catalog.find("\"u:first\",[\"" + objectOf[3] + "\",\"/XYZ\",10.,20.,0.]"), std::string::npos)
        << catalog;
    EXPECT_NE(catalog.find("\"u:last\",[\"" + objectOf[2] + "\",\"/Fit\"]"), std::string::npos) << catalog;
}

}  // namespace
}  // namespace zorva
