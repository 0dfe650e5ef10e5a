// Every corpus file opens or fails cleanly, and where qpdf and mupdf agree on
// a page count the reader gives the same count. The tools' counts come from
// corpus_pages.tsv, made by make_corpus_pages.sh.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/byte_stream.h"
#include "reader/source_doc.h"
#include "support/corpus.h"

namespace {

using testsupport::CorpusDir;

// Files where the reader follows its own page-tree rules against both tools.
const std::map<std::string, std::string> kKnownDifferences = {
    {"qpdf/many-nulls.pdf", "a root /Count of 0 is not believed: the leaves are counted"},
    {"qpdf/pages-is-page.pdf", "a page as the page-tree root counts as one page"},
    {"qpdf/deep-pages.pdf", "/Count is not believed: the chain of nodes loops without reaching a page"},
    {"qpdf/bad-direct-root.pdf",
     "the root's /Count is garbled: the walk finds the one leaf that both tools' page listings show"},
};

struct Expected {
    std::string qpdf, mutool;
};

std::map<std::string, Expected> ToolCounts() {
    std::map<std::string, Expected> out;
    std::ifstream in(std::string(ZORVA_SOURCE_DIR) + "/tests/reader/corpus_pages.tsv");
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string file;
        Expected e;
        std::getline(fields, file, '\t');
        std::getline(fields, e.qpdf, '\t');
        std::getline(fields, e.mutool, '\t');
        out[file] = e;
    }
    return out;
}

TEST(Corpus, EveryFileOpensOrFailsCleanlyWithTheToolsPageCount) {
    ZORVA_NEED_CORPUS();
    const std::filesystem::path root = CorpusDir();
    const auto expected = ToolCounts();
    ASSERT_FALSE(expected.empty());
    int files = 0, comparable = 0, agree = 0, repaired = 0, unusable = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        std::string ext = entry.path().extension().string();
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!entry.is_regular_file() || ext != ".pdf") continue;
        const std::string rel = std::filesystem::relative(entry.path(), root).generic_string();
        SCOPED_TRACE(rel);
        ++files;
        zorva::PdfSourceDoc doc(zorva::NewFileStream(entry.path().string(), 0), "", false);
        const int32_t pages = doc.usable ? doc.PageCount() : -1;
        repaired += doc.repaired;
        unusable += !doc.usable;
        const auto it = expected.find(rel);
        if (it == expected.end() || it->second.qpdf.empty() || it->second.qpdf != it->second.mutool) continue;
        ++comparable;
        if (!doc.usable) continue;  // encrypted: the empty password does not open it
        if (kKnownDifferences.count(rel)) continue;
        EXPECT_EQ(std::to_string(pages), it->second.qpdf);
        agree += std::to_string(pages) == it->second.qpdf;
    }
    std::cout << files << " files; tools agree on " << comparable << ", reader agrees on " << agree << "; "
              << repaired << " repaired, " << unusable << " unusable\n";
}

}  // namespace

// Damaged files that qpdf opens and counts (counts are qpdf's --show-npages):
// junk before the header, an encryption /Length out of range, page trees
// with missing or wrong /Type entries.
TEST(Corpus, RepairFindsThePagesQpdfFinds) {
    ZORVA_NEED_CORPUS();
    const std::filesystem::path root = CorpusDir();
    const struct {
        const char* file;
        int32_t pages;
    } cases[] = {
        {"qpdf/leading-junk.pdf", 30}, {"qpdf/bad-encryption-length.pdf", 1}, {"qpdf/bad40.pdf", 1},
        {"qpdf/fuzz-16214.pdf", 1},    {"qpdf/no-pages-types.pdf", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        zorva::PdfSourceDoc doc(zorva::NewFileStream((root / c.file).string(), 0), "", false);
        EXPECT_TRUE(doc.usable) << "refusal " << static_cast<int>(doc.cryptRefusal);
        EXPECT_EQ(doc.usable ? doc.PageCount() : -1, c.pages);
    }
}
