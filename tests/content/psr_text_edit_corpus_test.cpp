// Text edits of a parser context over real files. Twenty pages lose
// the text of their upper half and pdftotext -bbox must find no word whose
// baseline lies there afterwards, while the words below stay; every page of every file then goes
// through deletion and replacement, which must answer -1 or 0, never crash
// (run under the sanitizer build, this is the walk that finds bad reads).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"


namespace {

std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    const std::string root = testsupport::CorpusDir();
    if (!std::filesystem::is_directory(root)) return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// A document with every page of the file imported; null when it opens not.
void* ImportAll(const std::string& path, const std::string& out, int32_t& count) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, out.c_str());
    pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
    if (pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr) != 0) {
        pdfDeletePDF(pdf);
        return nullptr;
    }
    count = pdfImportPDFFile(pdf);
    pdfCloseImportFile(pdf);
    return pdf;
}

// Pages of the corpus (the first ten of each file) where the cut can be
// judged, as pikepdf (an independent reader) finds them, one
// "page<TAB>height<TAB>path" line each: the page unturned, its media box
// at the origin and equal to its crop box (so pdftotext's y counts from
// the media box's top), no annotations
// (pdftotext reads their appearances, which are not page content) and no
// form XObjects, whose text the cut does not enter: all text a reader
// shows is then drawn by the page's own content.
const char kJudgeablePages[] = R"py(
import os, sys, warnings, logging
warnings.simplefilter('ignore')
logging.disable(logging.CRITICAL)
import pikepdf
root = sys.argv[1]
def inherited(node, key):
    for _ in range(64):
        if key in node: return node[key]
        if '/Parent' not in node: return None
        node = node.Parent
    return None
files = sorted(os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs if f.endswith('.pdf'))
for path in files:
    try:
        with pikepdf.open(path) as pdf:
          for number, p in enumerate(pdf.pages[:10], 1):
            page = p.obj
            rotate = inherited(page, '/Rotate')
            if rotate is not None and int(rotate) % 360 != 0: continue
            media = [float(v) for v in inherited(page, '/MediaBox')]
            crop = inherited(page, '/CropBox')
            crop = media if crop is None else [float(v) for v in crop]
            if media[0] != 0 or media[1] != 0 or crop != media: continue
            if '/Annots' in page and len(page.Annots) > 0: continue
            resources = inherited(page, '/Resources')
            xobjects = resources.get('/XObject') if resources is not None else None
            if xobjects is not None and any(xobjects[k].get('/Subtype') == '/Form' for k in xobjects.keys()): continue
            print('%d\t%.3f\t%s' % (number, media[3], path))
    except Exception:
        continue
)py";

// Where pdftotext's reading of a word stands, y counted from the page's
// top: its box runs from the baseline up by the font's ascent and down by
// its descent. The cut judges a show operator by its baseline origin, so
// the word's baseline is what must not lie in the upper half; a box that
// merely reaches over the middle from a baseline below it is no fault.
// The descent's share of the box is about 0.15 to 0.27 for real fonts
// (0.27 for poppler's fallback metrics); the smallest share puts the
// estimated baseline as low as it can be, so a word is only called a
// fault when its baseline is surely above the middle, by more than a
// point of rounding.
constexpr double kLeastDescentShare = 0.15;
constexpr double kTolerance = 1.0;

double Baseline(const testsupport::BBoxWord& w) { return w.yMax - kLeastDescentShare * (w.yMax - w.yMin); }

bool Answer(int32_t r) { return r == -1 || r == 0; }

TEST(PsrTextEditCorpus, UpperHalfLosesItsText) {
    ZORVA_NEED_CORPUS();
    const std::string root = testsupport::CorpusDir();
    const std::string list = testsupport::RunPython(kJudgeablePages, {root});
    testsupport::TempDir dir;
    const std::string out = dir.Path("out.pdf");
    int checked = 0;
    // A page of ' operators, whose cut once dropped their line moves and
    // lifted the lines below into the upper half: judged whatever the
    // first twenty are.
    const std::string quotePage = "/podofo/TextExtraction5.pdf";
    bool quoteChecked = false;
    const std::regex line(R"(^([0-9]+)\t([0-9.]+)\t(.+)$)");
    for (const std::string& entry : testsupport::SplitLines(list)) {
        std::smatch m;
        if (!std::regex_match(entry, m, line)) continue;
        const int32_t number = std::stoi(m[1].str());
        const double height = std::stod(m[2].str());
        const std::string path = m[3].str();
        const bool quote = number == 1 && path.size() >= quotePage.size() &&
                           path.compare(path.size() - quotePage.size(), quotePage.size(), quotePage) == 0;
        if (checked >= 20 && !quote) continue;
        const double middle = height / 2;
        // Words on both sides of the middle, far enough from it to tell;
        // an empty list also means pdftotext did not answer in time.
        const std::vector<testsupport::BBoxWord> before = testsupport::PdftotextBBoxWords(path, number);
        std::multiset<std::string> lower;  // words wholly below the middle
        bool upper = false;
        for (const testsupport::BBoxWord& w : before) {
            if (w.yMax < middle - kTolerance) upper = true;
            if (w.yMin > middle + kTolerance) lower.insert(w.text);
        }
        if (!upper || lower.empty()) continue;

        int32_t count = 0;
        void* pdf = ImportAll(path, out, count);
        ASSERT_NE(pdf, nullptr) << path;
        ASSERT_GE(count, number) << path;
        void* ctx = psrCreateParserContext();
        ZorvaContent records{};
        ASSERT_EQ(psrParsePage(pdf, ctx, nullptr, nullptr, number, 0, nullptr, &records), -1) << path;
        const ZorvaBBox upperHalf{-1e6f, static_cast<float>(middle), 1e6f, 1e6f};
        ASSERT_EQ(psrDeleteText(pdf, ctx, &upperHalf), -1) << path;
        ASSERT_EQ(psrWriteToPage(pdf, ctx), -1) << path;
        psrDeleteParserContext(&ctx);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << path;
        pdfDeletePDF(pdf);

        const std::vector<testsupport::BBoxWord> after = testsupport::PdftotextBBoxWords(out, number);
        std::multiset<std::string> kept;
        for (const testsupport::BBoxWord& w : after) {
            EXPECT_GE(Baseline(w), middle - kTolerance)
                << path << " page " << number << ": \"" << w.text << "\" still stands in the upper half (box " << w.yMin << " to "
                << w.yMax << ", middle " << middle << ")";
            kept.insert(w.text);
        }
        for (const std::string& w : lower)
            EXPECT_TRUE(kept.count(w) >= lower.count(w)) << path << " page " << number << ": \"" << w << "\" of the lower half is gone";
        ++checked;
        quoteChecked = quoteChecked || quote;
    }
    EXPECT_GE(checked, 20) << "judgeable corpus pages with text in both halves";
    EXPECT_TRUE(quoteChecked) << quotePage << " was not judged";
}

TEST(PsrTextEditCorpus, EveryPageAnswersCleanly) {
    ZORVA_NEED_CORPUS();
    const std::vector<std::string> files = CorpusFiles();
    const std::u16string needle = u"e", text = u"E\u00E9";
    for (const std::string& path : files) {
        int32_t count = 0;
        void* pdf = ImportAll(path, "", count);
        if (!pdf) continue;
        void* ctx = psrCreateParserContext();
        for (int32_t page = 1; page <= std::min(count, 20); ++page) {
            ZorvaContent records{};
            if (psrParsePage(pdf, ctx, nullptr, nullptr, page, 0, nullptr, &records) != -1) continue;
            ZorvaFoundText hit{};
            if (psrFindText(nullptr, ctx, nullptr, 0, nullptr, reinterpret_cast<const uint16_t*>(needle.data()), 1,
                            &hit) == -1) {
                ASSERT_TRUE(Answer(psrReplaceSelText(pdf, ctx, nullptr, &hit,
                                                     reinterpret_cast<const uint16_t*>(text.data()), 2)))
                    << path << " page " << page;
            }
            const ZorvaBBox box{0, 0, 300, 400};
            ASSERT_TRUE(Answer(psrDeleteText(pdf, ctx, &box))) << path << " page " << page;
            ASSERT_TRUE(Answer(psrDeleteText(pdf, ctx, nullptr))) << path << " page " << page;
            ASSERT_TRUE(Answer(psrWriteToPage(pdf, ctx))) << path << " page " << page;
        }
        psrDeleteParserContext(&ctx);
        pdfDeletePDF(pdf);
    }
}

}  // namespace
