// Appended update sections: every base byte stays, the new section takes the
// base's cross-reference form and chains back to it, and independent readers
// see the new annotations on their pages.

#include "reader/incremental_update.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "foundation/pdf_object.h"
#include "reader/pdf_fixture.h"
#include "support/oracle.h"
#include "support/pdf_builders.h"
#include "support/pdf_fixtures.h"

namespace {

using namespace zorva;
using testsupport::Array;
using testsupport::Dict;
using testsupport::RunTool;
using testsupport::TempDir;

// A two-page file written by the engine itself, objects not packed in streams.
std::string EngineFile(const TempDir& dir) { return testsupport::WriteEngineFile(dir.Path("engine.pdf")); }

// Two pages; the first lists its annotations through a reference to an
// array holding one annotation already.
std::string AnnotsByReference() {
    std::vector<std::string> bodies = fixture::PagesBodies(2);
    bodies[3] = "<< /Type /Page /Parent 2 0 R /Contents 3 0 R /Annots 6 0 R >>";
    bodies.push_back("[7 0 R]");
    bodies.push_back("<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>");
    return fixture::BuildPdf(bodies).bytes;
}

// The number after the last "startxref", read the way a reader finds it.
int64_t LastStartXRef(const std::string& bytes) {
    const size_t at = bytes.rfind("startxref");
    return at == std::string::npos ? -1 : std::atoll(bytes.c_str() + at + 9);
}

// Page object numbers in order, as qpdf lists them.
std::vector<uint32_t> PageObjects(const std::string& path) {
    const testsupport::ToolResult r = RunTool({"qpdf", "--show-pages", path});
    std::vector<uint32_t> nums;
    static const std::regex line(R"(page \d+: (\d+) \d+ R)");
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), line); it != std::sregex_iterator();
         ++it)
        nums.push_back(static_cast<uint32_t>(std::stoul((*it)[1])));
    return nums;
}

IPtr<IPdfDict> TextAnnot(const std::string& contents) {
    return Dict({{"Type", PdfNameObj("Annot")},
                 {"Subtype", PdfNameObj("Text")},
                 {"Rect", Array({PdfInt(10), PdfInt(10), PdfInt(30), PdfInt(30)})},
                 {"Contents", PdfLitStr(contents)}});
}

struct Placed {
    int page;      // from 0
    uint32_t num;  // the annotation's object number
};

// Checks one update of base into out with independent tools: out begins
// with every base byte, the appended section has the expected form and
// chains to the base, and each new annotation is listed and points back.
void CheckUpdate(const TempDir& dir, const std::string& name, const std::string& base, const std::string& out,
                 bool streamForm, const std::vector<Placed>& placed, uint32_t annotsArray) {
    SCOPED_TRACE(name);
    ASSERT_GT(out.size(), base.size());
    EXPECT_EQ(out.compare(0, base.size(), base), 0) << "base bytes changed";
    const std::string tail = out.substr(base.size());
    if (streamForm) {
        EXPECT_NE(tail.find("/Type /XRef"), std::string::npos) << tail;
        EXPECT_EQ(tail.find("trailer"), std::string::npos);
    } else {
        EXPECT_NE(tail.find("\nxref\n"), std::string::npos) << tail;
        EXPECT_NE(tail.find("trailer"), std::string::npos);
    }
    EXPECT_NE(tail.find("/Prev " + std::to_string(LastStartXRef(base))), std::string::npos) << tail;

    const std::string path = dir.Path(name + ".pdf");
    testsupport::WriteFile(path, out);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string xref = RunTool({"qpdf", "--show-xref", path}).output;
    const std::vector<uint32_t> pages = PageObjects(path);
    for (const Placed& p : placed) {
        EXPECT_NE(xref.find(std::to_string(p.num) + "/0: uncompressed"), std::string::npos) << xref;
        ASSERT_LT(static_cast<size_t>(p.page), pages.size());
        const std::string pageRef = std::to_string(pages[p.page]) + " 0 R";
        const std::string lister =
            annotsArray != 0 && p.page == 0 ? std::to_string(annotsArray) : std::to_string(pages[p.page]);
        EXPECT_NE(testsupport::MutoolShowCompact(path, lister).find(std::to_string(p.num) + " 0 R"),
                  std::string::npos)
            << "annotation " << p.num << " not listed by object " << lister;
        const std::string shown = RunTool({"qpdf", "--show-object=" + std::to_string(p.num), path}).output;
        EXPECT_NE(shown.find("/P " + pageRef), std::string::npos) << shown;
    }
}

struct BaseCase {
    std::string name;
    std::function<std::string(const TempDir&)> make;  // empty result: skipped
    bool streamForm;
    uint32_t annotsArray;  // the first page's /Annots array object, 0 when direct
};

TEST(IncrementalUpdate, AppendsAnnotationsToEveryKindOfBase) {
    testsupport::CorpusRows corpusRows;
    const std::vector<BaseCase> cases = {
        {"engine", EngineFile, false, 0},
        {"object-streams", [&corpusRows](const TempDir&) { return corpusRows.Bytes("qpdf/c-object-streams.pdf"); }, true, 0},
        {"hybrid", [&corpusRows](const TempDir&) { return corpusRows.Bytes("qpdf/hybrid-xref.pdf"); }, false, 0},
        {"no-final-newline",
         [](const TempDir& d) {
             std::string b = EngineFile(d);
             while (!b.empty() && (b.back() == '\n' || b.back() == '\r')) b.pop_back();
             return b;
         },
         false, 0},
        {"ends-in-cr",
         [](const TempDir& d) {
             std::string b = EngineFile(d);
             while (!b.empty() && (b.back() == '\n' || b.back() == '\r')) b.pop_back();
             return b + "\r";
         },
         false, 0},
        {"annots-by-reference", [](const TempDir&) { return AnnotsByReference(); }, false, 6},
    };
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string base = c.make(dir);
        if (base.empty()) continue;  // corpus file absent
        PdfIncrementalUpdate up;
        ASSERT_TRUE(up.Begin(base)) << up.lastError;
        std::vector<Placed> placed;
        for (int page : {0, 0, 1}) {
            const uint32_t num = up.AppendPageAnnot(page, TextAnnot("note " + std::to_string(placed.size())));
            ASSERT_NE(num, 0u) << up.lastError;
            placed.push_back({page, num});
        }
        EXPECT_EQ(placed[1].num, placed[0].num + 1);
        const std::string out = up.Build();
        CheckUpdate(dir, c.name, base, out, c.streamForm, placed, c.annotsArray);
        if (c.annotsArray != 0) {
            // The page that lists its annotations by reference is not rewritten,
            // and the annotation already there stays listed.
            EXPECT_FALSE(up.HasStaged(4));
            EXPECT_NE(testsupport::MutoolShowCompact(dir.Path(c.name + ".pdf"), "6").find("7 0 R"),
                      std::string::npos);
        }
        // A base not ending in a line feed gets one before the first object
        // ("\r" becomes "\r\n"); one ending in a line feed gets nothing.
        const std::string sep = base.back() == '\n' ? "" : "\n";
        EXPECT_EQ(out.substr(base.size(), sep.size() + 3),
                  sep + std::to_string(up.staged.begin()->first) + " 0");

        // A second update chains onto the first.
        PdfIncrementalUpdate again;
        ASSERT_TRUE(again.Begin(out)) << again.lastError;
        const uint32_t more = again.AppendPageAnnot(0, TextAnnot("second"));
        ASSERT_NE(more, 0u) << again.lastError;
        EXPECT_GT(more, placed.back().num);
        std::vector<Placed> all = placed;
        all.push_back({0, more});
        CheckUpdate(dir, c.name + "-second", out, again.Build(), c.streamForm, all, c.annotsArray);
    }
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

TEST(IncrementalUpdate, SubsectionsFollowRunsOfNumbers) {
    testsupport::CorpusRows corpusRows;
    // Numbers n, n+1, n+2 and n+7 past the base's last object n-1.
    struct Case {
        std::string name, base;
        bool streamForm;
    };
    const std::vector<Case> cases = {
        {"classic", fixture::BuildPdf(fixture::PagesBodies(1)).bytes, false},
        {"stream", corpusRows.Bytes("qpdf/c-object-streams.pdf"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.base.empty()) continue;  // corpus file absent
        PdfIncrementalUpdate up;
        ASSERT_TRUE(up.Begin(c.base)) << up.lastError;
        const uint32_t n = up.baseSize;
        for (uint32_t k : {0u, 1u, 2u, 7u}) ASSERT_TRUE(up.PutObject(n + k, PdfInt(k)));
        const std::string out = up.Build();
        const std::string first = std::to_string(n), last = std::to_string(n + 7);
        if (c.streamForm) {
            // The stream's own number n+8 joins the last run.
            EXPECT_NE(out.find("/Index [" + first + " 3 " + last + " 2]"), std::string::npos);
            EXPECT_NE(out.find("/Size " + std::to_string(n + 9)), std::string::npos);
        } else {
            EXPECT_NE(out.find("xref\n" + first + " 3\n"), std::string::npos);
            EXPECT_NE(out.find("\r\n" + last + " 1\n"), std::string::npos);
            EXPECT_NE(out.find("/Size " + std::to_string(n + 8) + " "), std::string::npos);
        }
        TempDir dir;
        testsupport::WriteFile(dir.Path("runs.pdf"), out);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(dir.Path("runs.pdf"), &report)) << report;
        const std::string xref = RunTool({"qpdf", "--show-xref", dir.Path("runs.pdf")}).output;
        for (uint32_t k : {0u, 1u, 2u, 7u})
            EXPECT_NE(xref.find(std::to_string(n + k) + "/0: uncompressed"), std::string::npos) << xref;
    }
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

// Each refusal leaves its text in lastError and stages nothing.
TEST(IncrementalUpdate, RefusesWithTheirReasons) {
    testsupport::CorpusRows corpusRows;
    const std::string plain = fixture::BuildPdf(fixture::PagesBodies(1)).bytes;
    std::string startZero = plain;
    startZero.replace(startZero.rfind("startxref\n") + 10, std::to_string(LastStartXRef(plain)).size(), "0");
    std::string hugeSize = fixture::BuildPdf(fixture::PagesBodies(1), "/Size 60000000").bytes;
    // The trailer's first /Size is replaced: keep one, the implausible one.
    hugeSize.replace(hugeSize.find("/Size 5 "), 8, "");
    // startxref names an object, not a section: the reader rebuilds by scanning.
    std::string broken = plain;
    const std::string startText = std::to_string(LastStartXRef(plain));
    broken.replace(broken.rfind(startText), startText.size(), std::string(startText.size() - 2, ' ') + "10");
    struct Case {
        std::string name, bytes, error;
    };
    const std::vector<Case> cases = {
        {"tiny", "%PDF-1.4\n%%EOF\n", "base too small to be a PDF"},
        {"no startxref", plain.substr(0, plain.rfind("startxref")), "no startxref in base"},
        {"startxref 0", startZero, "startxref value out of range"},
        {"size", hugeSize, "base /Size implausible"},
        {"repaired", broken,
         "base xref needed the repair scan -- /Prev would point into a broken chain; use a full save"},
        {"junk before the header", "junk\n" + plain,
         "base offsets count from a header after leading junk -- an update would mix two offset origins; use "
         "a full save"},
        {"encrypted, empty user password", corpusRows.Bytes("qpdf/V4-aes.pdf"),
         "base is encrypted -- v1 cannot re-encrypt appended objects (G22)"},
        {"encrypted, password needed", corpusRows.Bytes("qpdf/encrypted-40-bit-R3.pdf"),
         "base does not parse as a PDF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes.empty()) continue;  // corpus file absent
        PdfIncrementalUpdate up;
        EXPECT_FALSE(up.Begin(c.bytes));
        EXPECT_EQ(up.lastError, c.error);
        EXPECT_EQ(up.base, nullptr);
        EXPECT_EQ(up.AppendPageAnnot(0, TextAnnot("x")), 0u);
        EXPECT_EQ(up.lastError, "no update begun");
        EXPECT_EQ(up.Build(), "");
    }
    // The refused bases are what independent readers call them.
    TempDir dir;
    testsupport::WriteFile(dir.Path("broken.pdf"), broken);
    EXPECT_FALSE(testsupport::QpdfCheckClean(dir.Path("broken.pdf")));

    PdfIncrementalUpdate up;
    ASSERT_TRUE(up.Begin(plain));
    EXPECT_EQ(up.Build(), "");
    EXPECT_EQ(up.lastError, "nothing staged -- refusing to append an empty update section");
    EXPECT_FALSE(up.PutObject(0, PdfInt(1)));
    EXPECT_EQ(up.lastError, "object 0 is the free-list head, not a real object");
    EXPECT_EQ(up.AppendPageAnnot(1, TextAnnot("x")), 0u);
    EXPECT_EQ(up.lastError, "page object number unresolved, idx=1");
    EXPECT_EQ(up.AppendPageAnnot(0, nullptr), 0u);
    EXPECT_EQ(up.lastError, "no annotation dict");
    EXPECT_TRUE(up.staged.empty());
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

// A base read in place, without being held: the same section as over the
// held bytes, wherever the last startxref stands (the tail is searched in
// pieces, and junk after %%EOF may push the keyword past the first one or
// onto its edge).
TEST(IncrementalUpdate, ABaseReadInPlaceGetsTheSectionOfAHeldOne) {
    const std::string plain = fixture::BuildPdf(fixture::PagesBodies(2)).bytes;
    const size_t keywordEnd = plain.rfind("startxref") + 9;
    const size_t piece = size_t{1} << 16;
    for (const size_t junk : {size_t{0}, size_t{100}, piece + 100, piece - (plain.size() - keywordEnd) + 1}) {
        SCOPED_TRACE(junk);
        const std::string bytes = plain + std::string(junk, ' ');
        PdfIncrementalUpdate held, inPlace;
        const bool begun = held.Begin(bytes);
        EXPECT_EQ(inPlace.BeginOver(IPtr<IPdfStream>(new MemoryViewStream(bytes.data(), bytes.size()))), begun);
        EXPECT_EQ(inPlace.lastError, held.lastError);
        // The reader looks for the keyword near the end only: far junk is a repair.
        EXPECT_EQ(begun, junk < 1024) << held.lastError;
        if (!begun) continue;
        EXPECT_EQ(inPlace.baseStartXRef, LastStartXRef(plain));
        EXPECT_EQ(inPlace.baseSize, held.baseSize);
        ASSERT_NE(held.AppendPageAnnot(1, TextAnnot("here")), 0u);
        ASSERT_NE(inPlace.AppendPageAnnot(1, TextAnnot("here")), 0u);
        const std::string whole = held.Build();
        ASSERT_FALSE(whole.empty()) << held.lastError;
        // Not held, so not to be built whole.
        EXPECT_EQ(inPlace.Build(), "");
        const int64_t length = static_cast<int64_t>(bytes.size()) + (bytes.back() == '\n' ? 0 : 1);
        const std::string section = inPlace.BuildSection(length);
        ASSERT_FALSE(section.empty()) << inPlace.lastError;
        EXPECT_EQ(whole.substr(static_cast<size_t>(length)), section);
        if (junk == 0) {
            TempDir dir;
            testsupport::WriteFile(dir.Path("updated.pdf"), whole);
            std::string report;
            EXPECT_TRUE(testsupport::QpdfCheckClean(dir.Path("updated.pdf"), &report)) << report;
        }
    }
}

TEST(IncrementalUpdate, AnnotsValuesThatAreNoList) {
    struct Case {
        std::string annots, error;  // error empty: accepted
    };
    const std::vector<Case> cases = {
        {"/Annots 12", "page /Annots is neither a reference nor an array"},
        {"/Annots null", ""},
        {"/Annots 5 0 R", "/Annots reference did not resolve to an array"},  // 5 holds a dictionary
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.annots);
        std::vector<std::string> bodies = fixture::PagesBodies(1);
        bodies[3] = "<< /Type /Page /Parent 2 0 R /Contents 3 0 R " + c.annots + " >>";
        bodies.push_back("<< /Kind /NotAnArray >>");
        PdfIncrementalUpdate up;
        ASSERT_TRUE(up.Begin(fixture::BuildPdf(bodies).bytes));
        const uint32_t num = up.AppendPageAnnot(0, TextAnnot("x"));
        EXPECT_EQ(up.lastError, c.error);
        EXPECT_EQ(num != 0, c.error.empty());
        EXPECT_EQ(up.staged.size(), c.error.empty() ? 2u : 0u);
    }
}

TEST(IncrementalUpdate, StagingNumbersAndGenerations) {
    // Object 3 is free with generation 7 in the base; /Size claims fewer
    // objects than the table lists.
    fixture::Built b = fixture::BuildPdf(fixture::PagesBodies(1), "/Size 2");
    b.bytes.replace(b.bytes.find("/Size 5 "), 8, "");
    const size_t entry3 = b.bytes.find("xref\n") + 5 + 4 + 20 * 3;
    b.bytes.replace(entry3, 20, "0000000000 00007 f \n");
    PdfIncrementalUpdate up;
    ASSERT_TRUE(up.Begin(b.bytes)) << up.lastError;
    EXPECT_EQ(up.baseSize, 5u);
    EXPECT_EQ(up.BaseGenOf(3), 7);
    ASSERT_TRUE(up.PutObject(3, PdfInt(1)));
    EXPECT_EQ(up.staged[3].gen, 7u);
    ASSERT_TRUE(up.PutObject(9, PdfInt(2)));
    EXPECT_EQ(up.AllocObjNum(), 10u);
    EXPECT_TRUE(std::regex_search(up.Build(), std::regex("\n3 1\n[0-9]{10} 00007 n\r\n9 1\n")));
}

}  // namespace
