// Every page of every corpus file through a parser context: parsing (with
// text details), a search, extraction in row and logical order and an
// operator edit must each answer -1 or 0, never crash. Run under the
// sanitizer build this is the walk that finds bad reads of hostile content.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

// -1 is success and 0 a refusal; a damaged page may give either, and any other value fails the
// test.
bool Answer(int32_t r) { return r == -1 || r == 0; }

TEST(PsrCorpus, EveryPageParsesOrFailsCleanly) {
    ZORVA_NEED_CORPUS();
    const std::string root = testsupport::CorpusDir();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".pdf")
            files.push_back(entry.path().string());
    // Directory iteration has no specified order; sorting makes each run visit the files in the
    // same sequence.
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());

    int parsed = 0, refused = 0, records = 0, hits = 0;
    const std::u16string needle = u"e";
    for (const std::string& path : files) {
        void* pdf = pdfNewPDF();
        pdfCreateNewPDFA(pdf, "");
        pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
        if (pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) != 0) {
            pdfDeletePDF(pdf);
            continue;
        }
        const int32_t count = pdfImportPDFFile(pdf);
        pdfCloseImportFile(pdf);
        // One context serves all visited pages of a file, so each later parse also has to cope
        // with what the page before left in it.
        void* ctx = psrCreateParserContext();
        ASSERT_NE(ctx, nullptr);
        // At most 50 pages per file are visited, and a count below 1 makes the loop run zero
        // times.
        for (int32_t page = 1; page <= std::min(count, 50); ++page) {
            ZorvaContent content{};
            const int32_t r =
                psrParsePage(pdf, ctx, nullptr, nullptr, page, ZORVA_PSR_TEXT_DETAIL, nullptr, &content);
            ASSERT_TRUE(Answer(r)) << path << " page " << page;
            if (r == 0) {
                ++refused;
                continue;
            }
            ++parsed;
            records += content.count;
            for (int32_t i = 0; i < content.count; ++i)
                ASSERT_LE(psrGetOpStructSize(content.ops[i].kind), 112) << path;
            ZorvaFoundText hit{};
            const int32_t f = psrFindText(nullptr, ctx, nullptr, 0, nullptr,
                                          reinterpret_cast<const uint16_t*>(needle.data()), 1, &hit);
            ASSERT_TRUE(Answer(f)) << path << " page " << page;
            // The selection boxes need the found text, so they are measured only after a hit; from
            // then on 0 is no longer accepted.
            if (f == -1) {
                ++hits;
                ZorvaBBox box{};
                ZorvaFltPoint corners[4];
                ASSERT_EQ(psrGetSelBBox(nullptr, ctx, &hit, &box), -1) << path;
                ASSERT_EQ(psrGetSelBBox2(nullptr, &hit, corners), -1) << path;
            }
            const uint16_t* text = nullptr;
            int32_t length = 0;
            for (int32_t flags : {2, 16})
                ASSERT_EQ(psrExtractText(nullptr, ctx, flags, nullptr, &text, &length), -1);
            // The edits follow the reading calls because they change what the context holds. Each
            // may be refused with 0, and the guard keeps count - 1 from becoming -1 on a page
            // without records.
            if (content.count > 0) {
                ASSERT_TRUE(Answer(psrTransformOp(ctx, content.count - 1, 1, 0, 0, 1, 1, 1)));
                ASSERT_TRUE(Answer(psrDeleteOperator(ctx, 0)));
                ASSERT_TRUE(Answer(psrWriteToPage(pdf, ctx)));
            }
        }
        psrDeleteParserContext(&ctx);
        pdfDeletePDF(pdf);
    }
    std::printf("parser contexts: %d pages parsed, %d refused, %d records, %d pages with a hit\n", parsed,
                refused, records, hits);
    // These floors keep the test from passing when nearly every file is skipped or refused. A hit
    // is counted only on a parsed page, so more than 1000 hits also takes more than 1000 parsed
    // pages.
    EXPECT_GT(parsed, 500);
    EXPECT_GT(hits, 1000);
}

}  // namespace
