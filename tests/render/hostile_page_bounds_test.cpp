// Hostile pages of small compressed content that would take the renderer's
// time or memory without bound: one path of 200,000 curves across the page,
// a million nested saves of the graphics state (alike, and each with a
// change), and dash arrays of a million entries. Each renders in a child
// whose address space is capped at 64 MB + 1.5 times the file + 36 bytes
// per output pixel above what it holds once the file is open; what the
// render leaves out is told on the error channel naming the page, and what
// it draws matches the readers where they can draw the page in reasonable
// time and memory.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "support/capped_import.h"
#include "support/child_process.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

using namespace testsupport;
using namespace renderpictures;

namespace {

constexpr int kDpi = 72;

std::string Deflate(const std::string& in) {
    uLongf size = compressBound(static_cast<uLong>(in.size()));
    std::string out(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(in.data()),
                  static_cast<uLong>(in.size()), 9) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// A letter page whose content stream is deflated.
std::string CompressedPage(const std::string& content) {
    return BuildPdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << >> >>",
         StreamObj("/Filter /FlateDecode", Deflate(content))});
}

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// 200,000 curves between points spread over the page in one path, then
// paint (a fill, a stroke, a clip): their edges cross the page's sample
// rows billions of times, far past what a page may cost.
std::string CurvesAcrossThePage(const char* paint) {
    std::string c = "0 0 1 rg 0 0 1 RG 306 396 m\n";
    uint32_t seed = 1;
    const auto next = [&](int range) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
    };
    char line[80];
    for (int i = 0; i < 200000; ++i) {
        std::snprintf(line, sizeof line, "%d %d %d %d %d %d c\n", next(613), next(793), next(613), next(793),
                      next(613), next(793));
        c += line;
    }
    return c + paint;
}

// A dash of a million entries: ten units each but a long one at entry 32,
// so the stroke shows whether the pattern is kept past its first entries.
std::string LongDash() {
    std::string c = "[";
    for (int i = 0; i < 1000000; ++i) c += i == 32 ? "1000 " : "10 ";
    return c + "] 0 d 5 w 0 0 1 RG 50 400 m 562 400 l S\n";
}

struct Hostile {
    const char* label;
    std::string content;
    const char* told;  // what the warning says; null: nothing is told
    bool judged;       // the readers draw it in reasonable time and memory
};

std::vector<Hostile> Pages() {
    const size_t kMillion = 1000000;
    return {
        {"one path of 200,000 curves across the page, filled", CurvesAcrossThePage("f\n"), "is cut there", false},
        {"the same path stroked", CurvesAcrossThePage("S\n"), "a stroke of a path of more than", false},
        {"the same path as clip", CurvesAcrossThePage("W n 1 0 0 rg 0 0 612 792 re f\n"), "is cut there", false},
        // The innermost level sets red and restores at once: the square is
        // black, as every level's state is.
        {"a million nested saves",
         Repeat("q\n", kMillion) + "1 0 0 rg Q 100 100 200 200 re f\n" + Repeat("Q\n", kMillion - 1), nullptr,
         true},
        {"a million nested saves, each with a change",
         Repeat("q 2 w q 1 w\n", kMillion / 2) + Repeat("Q\n", kMillion) + "0 1 0 rg 100 100 200 200 re f\n",
         "levels deep with changes between them", false},
        // Zero lengths have neither dashes nor gaps: readers draw no line.
        {"a dash array of a million zeros",
         "1 0 0 rg 300 300 100 100 re f [" + Repeat("0 ", kMillion) +
             "] 0 d 5 w 0 0 1 RG 100 100 m 500 700 l S\n",
         "dash array longer than", true},
        {"a dash array of a million entries", LongDash(), "dash array longer than", true},
    };
}

std::string AllLogged(void* doc) {
    std::string all;
    const int32_t count = pdfGetErrLogMessageCount(doc);
    for (int32_t i = 0; i < count; ++i) {
        ZorvaErrLogRecord record{};
        if (pdfGetErrLogMessage(doc, i, &record) == -1 && record.message)
            all += std::string(record.message) + "\n";
    }
    return all;
}

TEST(HostilePageBounds, RenderWithinTheCapAndTellWhatIsCut) {
    for (const Hostile& page : Pages()) {
        SCOPED_TRACE(page.label);
        const std::string pdf = CompressedPage(page.content);
        ASSERT_LT(pdf.size(), 4u << 20);
        TempDir dir;
        const std::string file = dir.Path("hostile.pdf");
        WriteFile(file, pdf);
        const std::string bmp = dir.Path("hostile.bmp");
        const std::string log = dir.Path("log.txt");
        const rlim_t extra = 64u * 1024 * 1024 + pdf.size() * 3 / 2 + rlim_t{612} * 792 * 36;
        void* doc = nullptr;
        const int result = RunInChild(
            [&] {
                if (!doc) return 1;
                const bool rendered =
                    pdfRenderPageToImageA(doc, 1, bmp.c_str(), kDpi, 0, 0, 0, 0, 0, ZORVA_RENDER_BMP) == -1;
                WriteFile(log, AllLogged(doc));
                pdfDeletePDF(doc);
                return rendered ? 0 : 2;
            },
            [&] { doc = ImportWholeThenCap(file, extra); });
        ASSERT_EQ(result, 0) << "1: not opened, 2: not rendered (or out of memory)";
        const std::string told = ReadFile(log);
        if (page.told) {
            EXPECT_NE(told.find(page.told), std::string::npos) << told;
            EXPECT_NE(told.find("page 1"), std::string::npos) << told;
        } else {
            EXPECT_EQ(told, "");
        }
        Picture ours;
        ASSERT_TRUE(ReadBmp24(bmp, ours));
        if (page.judged) {
            ExpectMeetsReaders(page.label, file, kDpi, ours);
        } else {
            // Readers keep every point and every level of these: mutool
            // takes minutes or gigabytes, so only the render is bounded.
            EXPECT_GT(ours.width, 0);
        }
    }
}

}  // namespace
