// The words of every page of the shared corpus against the words of
// `pdftotext -raw` on the files pdftotext reads without an error, read in
// two ways through pdfSplitPageTextW: as import files, and as pages of a
// document that imported the whole file (each page a template). Files below
// the bar are listed with mutool's words as the second opinion.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/unicode_text.h"
#include "support/corpus.h"
#include "support/oracle.h"
#include "zorva.h"

using namespace testsupport;

namespace {

// The zero-ended UTF-16 text as UTF-8; none for null.
std::string Utf8(const uint16_t* p) {
    return p ? zorva::utf8_from_u16(reinterpret_cast<const char16_t*>(p)) : std::string();
}

// The words of every page of the file opened as import file of an empty
// document, where page n names the file's page n; with wholeImport, of the
// pages of the document after pdfImportPDFFile.
std::vector<std::string> EngineWords(const std::string& path, bool wholeImport) {
    std::vector<std::string> words;
    void* pdf = pdfNewPDF();
    if (!pdf) return words;
    if (pdfCreateNewPDFA(pdf, "") == -1 && pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) == 0) {
        const int32_t pages = wholeImport ? pdfImportPDFFile(pdf) : pdfGetInPageCount(pdf);
        for (int32_t p = 1; p <= pages; ++p) {
            const std::vector<std::string> more = WordsOf(Utf8(pdfSplitPageTextW(pdf, p)));
            words.insert(words.end(), more.begin(), more.end());
        }
    }
    pdfDeletePDF(pdf);
    return words;
}

}  // namespace

TEST(PageTextCorpus, WordsAgreeWithPdftotext) {
    ZORVA_NEED_CORPUS();
    std::vector<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(CorpusDir(), ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string path = it->path().string();
        if (it->is_regular_file() && path.size() > 4 && path.compare(path.size() - 4, 4, ".pdf") == 0)
            files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no corpus under " << CorpusDir();

    struct Low {
        std::string file;
        WordAgreement agreement;
        size_t ours = 0, theirs = 0;
    };
    // pdftotext reads the files side by side; the engine reads them after.
    struct Reference {
        bool ok = false;
        std::vector<std::string> words;
    };
    std::vector<Reference> references(files.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < std::max(2u, std::thread::hardware_concurrency()); ++t)
        readers.emplace_back([&] {
            for (size_t i = next++; i < files.size(); i = next++)
                references[i].words = PdftotextRawWords(files[i], 1, 0, &references[i].ok);
        });
    for (std::thread& t : readers) t.join();

    for (const bool wholeImport : {false, true}) {
        WordAgreement total;
        std::vector<Low> low;
        size_t read = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            const std::string& file = files[i];
            if (!references[i].ok) continue;
            const std::vector<std::string>& reference = references[i].words;
            ++read;
            const std::vector<std::string> ours = EngineWords(file, wholeImport);
            const WordAgreement a = BagOfWordsAgreement(ours, reference);
            total += a;
            if (a.Ratio() < 0.98) low.push_back({file, a, ours.size(), reference.size()});
        }
        std::sort(low.begin(), low.end(), [](const Low& x, const Low& y) {
            return x.agreement.larger - x.agreement.common > y.agreement.larger - y.agreement.common;
        });
        const char* route = wholeImport ? "whole-file import" : "import file";
        std::printf("%s: %zu files read by pdftotext; words agree on %.4f (%zu of %zu)\n", route, read,
                    total.Ratio(), total.common, total.larger);
        for (const Low& l : low) {
            bool mutoolOk = false;
            const std::vector<std::string> second = MutoolTextWords(l.file, 1, 0, &mutoolOk);
            std::printf("  %.3f  %zu/%zu  ours %zu pdftotext %zu", l.agreement.Ratio(), l.agreement.common,
                        l.agreement.larger, l.ours, l.theirs);
            if (mutoolOk) {
                const std::vector<std::string> ours = EngineWords(l.file, wholeImport);
                std::printf("  mutool~pdftotext %.3f  ours~mutool %.3f",
                            BagOfWordsAgreement(second, PdftotextRawWords(l.file, 1, 0)).Ratio(),
                            BagOfWordsAgreement(ours, second).Ratio());
            }
            std::printf("  %s\n", l.file.c_str());
        }
        EXPECT_GT(read, 0u) << route;
        EXPECT_GE(total.Ratio(), 0.98) << route;
    }
}
