/*
 * Hands out page text in two ways: run by run from a queue that belongs to the calling thread, and
 * as one whole-page text remembered per document behind a mutex. GptNextRun checks the queue
 * against the document's serial and current page, has Refill rebuild it when either differs, then
 * copies the next run into the cache and points the host's record at the copies. Refill parses the
 * page content and extracts its runs through callbacks for decoding, advances, writing direction
 * and forms. WholePageText compares a key of page, change count, import file and settings, and
 * extracts again only when it differs.
 */
#include "content/page_text_cache.h"

#include <cmath>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "content/imported_fonts.h"
#include "content/page_text_area.h"
#include "content/shown_text_decode.h"
#include "content/text_runs.h"
#include "content/tounicode_map.h"
#include "document/doc.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/work_report.h"
#include "import/import_state.h"
#include "reader/psr_content.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

namespace {

std::atomic<uint64_t> gNextDocSerial{1};

constexpr int64_t kWalkFormWorkBudget = 2'000'000;

// fetch_add returns the value before the addition, so the first serial is 1 and 0 stays free to
// mark an empty cache. Relaxed order is enough because only uniqueness counts and no other data is
// published through the number.
uint64_t NewSerial() { return gNextDocSerial.fetch_add(1, std::memory_order_relaxed); }

// The run-by-run walk of one thread. It names its document only by serial
// number: an address can be taken by the next document once this one is
// gone, a serial never comes back.
struct GptCache {
    uint64_t docSerial = 0;  // 0: empty
    int32_t page = -1;
    // Index of the next run to deliver; once it equals the number of runs the walk is finished.
    size_t position = 0;
    std::vector<PsrTextRun> runs;
    // These copies back the pointers in the host's record, so they must not be touched between two
    // deliveries.
    std::string raw;
    std::u16string text;
    WalkTextRecordA recordA{};
    WalkTextRecordW recordW{};
    std::unique_ptr<FntPub> ownedFont;
    const FntPub* borrowedFont = nullptr;  // belongs to the document
    std::map<std::string, ToUnicodeMap> toUnicode;
    // Fonts of the imported templates the page draws; made per refill.
    std::shared_ptr<TemplateFontDecoder> templateFonts;

    // The runs go; the copies and records of the last delivered run stay
    // for the host, but a record borrowed from a document that may be gone
    // is forgotten.
    void Empty() {
        docSerial = 0;
        page = -1;
        position = 0;
        runs.clear();
        toUnicode.clear();
        templateFonts.reset();
        borrowedFont = nullptr;
    }
};

// One cache per thread needs no lock, and a walk on another thread cannot overwrite the bytes this
// thread's host is still reading.
GptCache& ThreadCache() {
    thread_local GptCache cache;
    return cache;
}

// The first source that knows the font name decides: template fonts, then the document's own
// aliases, then an imported CID font with a ToUnicode map, and last the general decoder with the
// page given.
std::u16string DecodeForWalk(TRuzuvAduDoc& doc, GptCache& cache, int32_t page, const std::string& font,
                             const std::string& bytes) {
    if (std::u16string text; cache.templateFonts && cache.templateFonts->Decode(font, bytes, text))
        return text;
    if (FindFontIdxByAlias(doc, font) >= 0) return DecodeGIDString(doc, font, bytes);
    int32_t dw = 1000;
    const CidWidthMap* widths = nullptr;
    std::string toUnicode;
    if (GetImportCidMetricsH(doc, -1, font, dw, widths, toUnicode) && !toUnicode.empty()) {
        // The parsed map is kept under the font name until the cache is emptied, so a font used by
        // many runs is parsed once per refill.
        auto it = cache.toUnicode.find(font);
        if (it == cache.toUnicode.end())
            it = cache.toUnicode.emplace(font, ParseToUnicodeMapH(toUnicode)).first;
        std::u16string out;
        // Codes are two bytes, high byte first: 0x01 0x41 gives 0x0141. A single byte left at the
        // end is dropped, so three bytes yield one code.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const uint32_t code = (static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 8) |
                                  static_cast<uint8_t>(bytes[i + 1]);
            if (auto hit = it->second.find(code); hit != it->second.end()) {
                out += hit->second;
            } else {
                AppendGlyphChar(out, code);
            }
        }
        return out;
    }
    return DecodeGIDString(doc, font, bytes, page);
}

// The cache is emptied first and gets its serial only at the very end. A page outside the document
// therefore leaves serial 0, which reads as no runs and makes the next call try again.
void Refill(TRuzuvAduDoc& doc, GptCache& cache, uint64_t serial, int32_t page) {
    cache.Empty();
    if (page < 0 || static_cast<size_t>(page) >= doc.content.pages.size()) return;
    std::string content;
    (void)GetPageContentBytes(doc, page, content);
    const std::vector<PsrOp> program = PsrContentParser(content).Parse();
    // Must be in place before ExtractRuns, because the decode and advance callbacks reach it
    // through the cache pointer.
    cache.templateFonts = std::make_shared<TemplateFontDecoder>(doc, page);
    TRuzuvAduDoc* d = &doc;
    GptCache* c = &cache;
    // Shared by all form lookups of this walk, so the work spent adds up over the whole page and
    // not per form.
    auto forms = std::make_shared<FormProgCache>();
    TextProviders providers;
    providers.decodeInFont = [d, c, page](const std::string& font, const std::string& bytes) {
        return DecodeForWalk(*d, *c, page, font, bytes);
    };
    providers.advanceInFont = [d, c](const std::string& font, const std::string& bytes) {
        // Template fonts are asked first, as in DecodeForWalk, so that text and advance come from
        // the same font when a name exists in both places.
        if (double em = 0; c->templateFonts && c->templateFonts->Advance(font, bytes, em)) return em;
        return AdvanceEmForActivePageH(*d, font, bytes);
    };
    providers.isVertical = [d](const std::string& font) {
        const int32_t idx = FindFontIdxByAlias(*d, font);
        return idx >= 0 && d->Part<DocFonts>().tables.fonts[static_cast<size_t>(idx)].vertical;
    };
    providers.lookupForm = [d, page, forms](const std::string& name, std::vector<PsrOp>& prog, double& a,
                                            double& b, double& cc, double& dd, double& e, double& f) {
        std::array<double, 6> m{1, 0, 0, 1, 0, 0};
        bool found = ResolveDoFormProg(*d, page, *forms, name, prog, m);
        // Forms drawing forms many times over multiply the work at every
        // level; past a bound a Do draws nothing.
        if (found) {
            // A form costs 1, plus 1 per operator and 1 per operand: three operators with two
            // operands each cost 1 + 3 * 3 = 10, and drawing it twice costs 20. A refused form
            // adds nothing, so a smaller one may still fit afterwards.
            int64_t cost = 1;
            for (const PsrOp& op : prog) cost += 1 + static_cast<int64_t>(op.operands.size());
            found = forms->formWork + cost <= kWalkFormWorkBudget;
            if (found) forms->formWork += cost;
            if (!found) WorkReport::Cut(WorkReport::FormBudgetCut(kWalkFormWorkBudget));
        }
        a = m[0], b = m[1], cc = m[2], dd = m[3], e = m[4], f = m[5];
        return found;
    };
    std::vector<PsrTextRun> runs = ExtractRuns(program, providers);
    cache.runs = std::move(runs);
    cache.docSerial = serial;
    cache.page = page;
    cache.position = 0;
}

}  // namespace

PageTextState::PageTextState(TRuzuvAduDoc& doc) : doc_(doc), serial_(NewSerial()) {}

// The new serial makes each thread's walk of the former state mismatch at its next call, without
// reaching into other threads' caches.
void PageTextState::OnReset() {
    serial_.store(NewSerial(), std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(mutex_);
    valid_ = false;
    text_.clear();
}

// The new page order is not needed, since the text is dropped whatever moved. The key holds a bare
// page pointer, whose address a later page could take.
void PageTextState::FollowPages(const std::vector<int32_t>&) {
    pagesGeneration_.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> hold(mutex_);
    valid_ = false;
    text_.clear();
}

// A document page is identified by its pointer and change count, with importSerial left at 0; any
// other index has a null pointer and the open import file's serial, or 0 when none is open.
PageTextState::Key PageTextState::KeyFor(int32_t page) const {
    Key key;
    key.page = page;
    if (page >= 0 && static_cast<size_t>(page) < doc_.content.pages.size()) {
        key.pagePtr = doc_.content.pages[static_cast<size_t>(page)].get();
        if (key.pagePtr) key.changeCount = key.pagePtr->ChangeCount();
    } else {
        // Pages of the import file never change while it is open; another
        // opening draws another serial.
        const ImportState& import = doc_.Part<ImportState>();
        key.importSerial = import.IsOpen() ? import.ctx.serial : 0;
    }
    const TextSettings& settings = doc_.Part<TextOutput>().settings;
    key.wordGap = settings.extractWordGap;
    key.spaceFactor = settings.spaceWidthFactor;
    return key;
}

bool PageTextState::WholePageText(int32_t page, std::u16string& text) {
    // A lazily imported page is filled before its count is read, so the
    // filling does not count as a change since the text was made.
    if (page >= 0 && static_cast<size_t>(page) < doc_.content.pages.size())
        MaterializeImportedPage(&doc_, doc_.content.pages[static_cast<size_t>(page)].get());
    const Key key = KeyFor(page);
    // Without an open import file there is nothing to key an index beyond
    // the pages by; such a call fails anyway.
    const bool cacheable = key.pagePtr || key.importSerial != 0;
    {
        // The lock covers only the lookup and the store, not the extraction between them, so two
        // threads may extract the same page and the later store stays.
        std::lock_guard<std::mutex> hold(mutex_);
        if (cacheable && valid_ && key_ == key) {
            text = text_;
            return ok_;
        }
    }
    const bool ok = ExtractPageTextAreaH(doc_, page, false, 0, 0, 0, 0, text);
    // If the key changed during the extraction, the text goes to the caller but is not kept, since
    // it could not be said which state it belongs to.
    if (!cacheable || !(KeyFor(page) == key)) return ok;
    std::lock_guard<std::mutex> hold(mutex_);
    valid_ = true;
    key_ = key;
    // A failure is remembered too, so asking again with the same key returns it without another
    // extraction.
    ok_ = ok;
    text_ = text;
    return ok;
}

void GptPumpInvalidate() { ThreadCache().Empty(); }

int32_t GptNextRun(TRuzuvAduDoc& doc, PageTextStack& record) {
    if (record.ctm[0] == 0 && record.ctm[3] == 0) {
        doc.RaiseErrorSimple(131, 0x08000000, "GetPageText: Object is not initialized!");
        return 0;
    }
    GptCache& cache = ThreadCache();
    const uint64_t serial = doc.Part<PageTextState>().Serial();
    const int32_t page = std::max(doc.content.currentPage, -1);
    if (cache.docSerial != serial || cache.page != page) {
        try {
            Refill(doc, cache, serial, page);
        } catch (...) {
            cache.Empty();
            throw;
        }
    }
    // Cleared before the end test, so the call that returns 0 leaves no text or record pointers
    // from the previous run.
    record.text = nullptr;
    record.textLength = 0;
    record.recordsA = nullptr;
    record.recordsW = nullptr;
    record.recordCount = 0;
    record.width = 0;
    if (cache.docSerial != serial || cache.position >= cache.runs.size()) return 0;

    const PsrTextRun& run = cache.runs[cache.position++];
    // Copied out of the queue because a refill clears the runs, while the host may still hold
    // pointers to the last delivered text.
    cache.raw = run.raw;
    cache.text = run.text;
    const int32_t rawLength = static_cast<int32_t>(std::min<size_t>(cache.raw.size(), INT32_MAX));
    const int32_t textLength = static_cast<int32_t>(std::min<size_t>(cache.text.size(), INT32_MAX));
    cache.recordA = WalkTextRecordA{0, 0, cache.raw.c_str(), rawLength, 0};
    cache.recordW = WalkTextRecordW{0, 0, reinterpret_cast<const uint16_t*>(cache.text.c_str()), textLength,
                                    static_cast<float>(run.advance)};

    // The run's direction, up vector and origin go into tm, so ctm is the identity; that also
    // passes the initialisation test of the next call.
    const double ctm[6] = {1, 0, 0, 1, 0, 0};
    const double tm[6] = {run.dirX, run.dirY, run.upX, run.upY, run.x, run.y};
    std::copy(std::begin(ctm), std::end(ctm), record.ctm);
    std::copy(std::begin(tm), std::end(tm), record.tm);
    record.zero[0] = record.zero[1] = 0;
    record.fontSize = run.fontSize;
    record.hScale = 100.0;
    record.text = cache.raw.c_str();
    record.textLength = rawLength;
    record.recordsA = &cache.recordA;
    record.recordsW = &cache.recordW;
    record.recordCount = 1;
    record.width = static_cast<float>(run.advance);

    // The record of a document font is made for this run and kept until
    // the next; one of an imported font belongs to the document.
    const FntPub* font = nullptr;
    cache.borrowedFont = nullptr;
    const int32_t idx = FindFontIdxByAlias(doc, run.font);
    if (idx >= 0) {
        // The assignment frees the font record made for the previous run, which ends the life of
        // the pointer the host got then.
        cache.ownedFont = doc.Part<DocFonts>().BuildFntPub(idx);
        font = cache.ownedFont.get();
    } else {
        cache.ownedFont.reset();
        cache.borrowedFont = ImportFntPubForPageH(doc, page, run.font);
        font = cache.borrowedFont;
    }
    record.font = font;
    record.fontFlag = font && font->hasTTProgram ? -1 : 0;
    double space = 0;
    if (font && font->unitsPerEm > 0 && !font->isCID) {
        // Character code 32 is the space: a width of 250 at 1000 units per em and font size 12
        // gives 250 / 1000 * 12 = 3.
        space = font->widths[32] / static_cast<double>(font->unitsPerEm) * run.fontSize;
    } else {
        double em = AdvanceEmForAliasH(doc, run.font, " ");
        // Without a usable advance the space counts as a quarter of the font size, so size 12
        // again gives 3.
        if (!(em > 0)) em = 0.25;
        space = em * run.fontSize;
    }
    record.spaceWidth = static_cast<float>(space);
    return -1;
}

}  // namespace zorva
