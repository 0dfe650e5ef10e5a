#include "content/psr_replace.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "content/line_assembly.h"
#include "content/page_text_replace.h"
#include "content/psr_context.h"
#include "content/psr_edit.h"
#include "content/psr_search.h"
#include "content/psr_serialize.h"
#include "content/shown_text_decode.h"
#include "content/text_encode.h"
#include "document/doc.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

// Read at each replacement, which is rare and slow beside one lookup: a
// process forked to trace one edit sees the variable it was given.
bool TraceOn() { return std::getenv("ZORVA_PSR_DEBUG") != nullptr; }

// Text for a trace line: ASCII as it stands, anything else "?".
std::string Ascii(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char16_t u : s) out.push_back(u < 128 ? static_cast<char>(u) : '?');
    return out;
}

std::string HexBytes(std::string_view s) {
    std::string out;
    char buf[3];
    for (char ch : s) {
        std::snprintf(buf, sizeof buf, "%02x", static_cast<uint8_t>(ch));
        out += buf;
    }
    return out;
}

// The selected units of the runs from first to last, blanks put between
// runs as a search line puts them; each unit with its run and offset (-1
// for a blank).
struct RebuiltText {
    std::u16string text;
    std::vector<int32_t> run;
    std::vector<int32_t> offset;
};

RebuiltText Rebuild(const std::vector<PsrTextRun>& runs, int32_t first, int32_t firstChar, int32_t last,
                    int32_t lastEnd) {
    RebuiltText r;
    for (int32_t k = first; k <= last; ++k) {
        const std::u16string& t = runs[static_cast<size_t>(k)].text;
        if (k > first) {
            const PsrTextRun& prev = runs[static_cast<size_t>(k - 1)];
            double gap = 0;
            if (!PsrSameLine(prev, runs[static_cast<size_t>(k)], &gap)) gap = 0;
            if (gap > PsrBlankThreshold(prev) && (r.text.empty() || r.text.back() != u' ') &&
                (t.empty() || t.front() != u' ')) {
                r.text.push_back(u' ');
                r.run.push_back(-1);
                r.offset.push_back(-1);
            }
        }
        const int64_t size = static_cast<int64_t>(t.size());
        const int64_t lo = std::clamp<int64_t>(k == first ? firstChar : 0, 0, size);
        const int64_t hi = std::clamp<int64_t>(k == last ? lastEnd : size, lo, size);
        for (int64_t u = lo; u < hi; ++u) {
            r.text.push_back(t[static_cast<size_t>(u)]);
            r.run.push_back(k);
            r.offset.push_back(static_cast<int32_t>(u));
        }
    }
    return r;
}

// The bytes that show text in the font of run k: the imported page's font
// first, then a document font of that name, else Latin-1. False when the
// font cannot show some unit.
bool EncodeForRun(TRuzuvAduDoc& doc, const PSRContext& ctx, const PsrTextRun& run, int32_t k,
                  const std::u16string& text, std::string& bytes, bool trace) {
    if (!run.font.empty() && !text.empty()) {
        bool mapFound = false, type0 = false;
        // Text of a form is in the form's fonts: its own resources, else
        // those of the forms that draw it.
        const int32_t formCount = static_cast<int32_t>(std::min<size_t>(ctx.forms.size(), INT32_MAX));
        int32_t f = static_cast<size_t>(k) < ctx.runForm.size() ? ctx.runForm[static_cast<size_t>(k)] : -1;
        for (int32_t steps = 0; f >= 0 && f < formCount && steps < formCount; ++steps) {
            if (EncodeViaPoolFormH(doc, ctx.forms[static_cast<size_t>(f)].pool, run.font, text, bytes, mapFound,
                                   type0))
                return true;
            // A composite font that cannot show the text: one byte a unit
            // would show other glyphs.
            if (mapFound || type0) {
                if (trace) std::fprintf(stderr, "[psr]   encode FAILED k=%d (form font found)\n", k);
                return false;
            }
            f = ctx.forms[static_cast<size_t>(f)].parent;
        }
        if (EncodeViaImportedResourcesH(doc, ctx.page - 1, run.font, text, bytes, mapFound, type0))
            return true;
        if (mapFound) {
            if (trace) std::fprintf(stderr, "[psr]   encode FAILED k=%d (font found)\n", k);
            return false;
        }
        DocFonts& fonts = doc.Part<DocFonts>();
        bool twoByte = false;
        std::string probe;
        if (fonts.FontCodeBytesForAlias(run.font, run.text, probe, twoByte) && twoByte) {
            // A document font shows only what its program holds; a unit
            // without a glyph would come out as a blank box.
            const int32_t index = FindFontIdxByAlias(doc, run.font);
            for (char16_t u : text)
                if (index < 0 || !fonts.FontHasGlyphW(index, u)) return false;
            return fonts.FontCodeBytesForAlias(run.font, text, bytes, twoByte);
        }
    }
    // One byte per unit; a unit above 255 has no byte and would show as "?".
    if (std::any_of(text.begin(), text.end(), [](char16_t u) { return u > 0xFF; })) return false;
    bytes = UniToLatin1(text);
    return true;
}

}  // namespace

bool PsrReplaceSelText(TRuzuvAduDoc& doc, PSRContext& ctx, const PsrFoundTextRec* record,
                       std::u16string_view text) {
    const std::vector<PsrTextRun>& runs = ctx.runs;
    const int32_t runCount = static_cast<int32_t>(std::min<size_t>(runs.size(), INT32_MAX));
    auto validRun = [&](int32_t k) { return k >= 0 && k < runCount; };

    // What is replaced: the selection, else the hit the record describes.
    int32_t first = -1, firstChar = 0, last = -1, lastEnd = 0;
    if (ctx.hasSel && validRun(ctx.selFirstRun)) {
        first = ctx.selFirstRun;
        firstChar = ctx.selFirstChar;
        const bool spans = record && ctx.selSpansRuns && record->runIndex == ctx.selFirstRun &&
                           record->offset == ctx.selFirstChar && ctx.selFirstRun <= ctx.selLastRun &&
                           validRun(ctx.selLastRun);
        last = spans ? ctx.selLastRun : first;
        lastEnd = spans ? ctx.selLastEnd
                        : static_cast<int32_t>(
                              std::min<int64_t>(static_cast<int64_t>(firstChar) + ctx.selLength, INT32_MAX));
    } else if (record && record->text && validRun(record->runIndex)) {
        first = last = record->runIndex;
        firstChar = record->offset;
        lastEnd = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(firstChar) + record->length, INT32_MAX));
    } else {
        return false;
    }
    const bool multi = last != first;

    // A chosen alternative font takes one byte per unit.
    if (ctx.altFont >= 1 && ctx.altFont <= ctx.altFontCount &&
        std::any_of(text.begin(), text.end(), [](char16_t u) { return u > 0xFF; }))
        return false;

    std::string base;
    if (!ctx.EditBase(doc, base)) return false;
    int64_t split = PsrEditBaseSplit(doc, ctx, base.size());
    const bool trace = multi && TraceOn();

    const RebuiltText r = Rebuild(runs, first, firstChar, last, lastEnd);
    if (r.text.empty()) return false;
    if (trace) {
        std::u16string old;
        if (record && record->text && record->length > 0)
            old.assign(record->text, static_cast<size_t>(record->length));
        std::fprintf(stderr, "[psr] multi: runs %d..%d old='%s' new='%s'%s\n", first, last,
                     Ascii(r.text).c_str(), Ascii(text).c_str(),
                     record && r.text != old ? " (rebuilt text differs from selection text)" : "");
    }

    // Only what differs between the rebuilt text and the new one changes.
    const size_t nR = r.text.size(), nN = text.size();
    size_t p = 0;
    while (p < nR && p < nN && r.text[p] == text[p]) ++p;
    size_t s = 0;
    while (s < nR - p && s < nN - p && r.text[nR - 1 - s] == text[nN - 1 - s]) ++s;
    const std::u16string mid(text.substr(p, nN - s - p));

    int32_t f = -1, a = 0, g = -1, b = 0;
    for (size_t u = p; u < nR - s; ++u) {
        if (r.run[u] < 0) continue;
        if (f < 0) {
            f = r.run[u];
            a = r.offset[u];
        }
        g = r.run[u];
        b = r.offset[u];
    }
    auto textOf = [&](int32_t k) -> const std::u16string& { return runs[static_cast<size_t>(k)].text; };
    std::map<int32_t, std::u16string> changed;
    if (f >= 0) {
        const std::u16string& tf = textOf(f);
        const std::u16string& tg = textOf(g);
        if (f == g) {
            changed[f] = tf.substr(0, static_cast<size_t>(a)) + mid + tf.substr(static_cast<size_t>(b) + 1);
        } else {
            changed[f] = tf.substr(0, static_cast<size_t>(a)) + mid;
            for (int32_t k = f + 1; k < g; ++k) changed[k] = u"";
            changed[g] = tg.substr(static_cast<size_t>(b) + 1);
        }
    } else if (mid.empty()) {
        PsrCommitText(ctx, std::move(base), split);
        return true;
    } else {
        // Only blanks changed: the new text goes next to the nearest unit
        // of a run.
        int32_t k = -1, o = 0;
        bool after = false;
        for (size_t u = p; u-- > 0;)
            if (r.run[u] >= 0) {
                k = r.run[u];
                o = r.offset[u];
                after = true;
                break;
            }
        if (k < 0)
            for (size_t u = nR - s; u < nR; ++u)
                if (r.run[u] >= 0) {
                    k = r.run[u];
                    o = r.offset[u];
                    break;
                }
        if (k < 0) return false;
        const std::u16string& t = textOf(k);
        const size_t at = static_cast<size_t>(o) + (after ? 1 : 0);
        changed[k] = t.substr(0, at) + mid + t.substr(at);
    }

    // A run shown by a form the page draws is spliced into that form's
    // content; every other into the page's.
    auto formOf = [&](int32_t k) {
        return static_cast<size_t>(k) < ctx.runForm.size() ? ctx.runForm[static_cast<size_t>(k)] : -1;
    };
    std::map<int32_t, std::string> formBases;
    bool pageChanged = false;
    for (const auto& [k, newText] : changed) {
        const PsrTextRun& run = runs[static_cast<size_t>(k)];
        if (newText == run.text) continue;
        if (trace)
            std::fprintf(stderr, "[psr]   run %d OpSeq=%d alias=%s text='%s' raw=%s -> '%s'\n", k,
                         run.showIndex, run.font.c_str(), Ascii(run.text).c_str(), HexBytes(run.raw).c_str(),
                         Ascii(newText).c_str());
        std::string bytes;
        if (!EncodeForRun(doc, ctx, run, k, newText, bytes, trace)) return false;
        const int32_t form = formOf(k);
        std::string* target = &base;
        int64_t* targetSplit = &split;
        int64_t noSplit = -1;
        if (form >= 0) {
            if (static_cast<size_t>(form) >= ctx.forms.size()) return false;
            auto it = formBases.find(form);
            if (it == formBases.end()) {
                std::string text;
                if (!ctx.FormBase(doc, ctx.forms[static_cast<size_t>(form)].pool, text)) return false;
                it = formBases.emplace(form, std::move(text)).first;
            }
            target = &it->second;
            targetSplit = &noSplit;
        }
        // The run's own string: the occurrence among the runs of the same
        // content showing the same bytes, so an equal string elsewhere
        // stays as it is.
        int32_t occ = 0;
        for (int32_t j = 0; j <= k; ++j)
            if (formOf(j) == form && runs[static_cast<size_t>(j)].raw == run.raw) ++occ;
        int32_t count = 0;
        int64_t candidateSplit = *targetSplit;
        std::string candidate =
            PsrReplaceShowTextOne(*target, run.raw, bytes, occ, true, count, &candidateSplit);
        if (count == 0) {
            candidateSplit = *targetSplit;
            candidate = PsrReplaceShowTextOne(*target, run.raw, bytes, 1, false, count, &candidateSplit);
        }
        if (trace)
            std::fprintf(stderr, "[psr]   splice k=%d occ=%d cntK=%d newB.len=%zu\n", k, occ, count,
                         bytes.size());
        if (count == 0) return false;
        *target = std::move(candidate);
        *targetSplit = candidateSplit;
        if (form < 0) pageChanged = true;
    }
    if (pageChanged || formBases.empty()) PsrCommitText(ctx, std::move(base), split);
    for (auto& [form, text] : formBases)
        PsrCommitForm(ctx, ctx.forms[static_cast<size_t>(form)].pool, std::move(text));
    return true;
}

}  // namespace zorva
