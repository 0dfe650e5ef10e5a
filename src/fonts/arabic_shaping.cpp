/*
 * Turns a run of 16-bit Arabic text units into joined glyphs by means of the font's own GSUB
 * table. ArabicShapeRun sorts the units into joining classes, derives from the neighbours which
 * form a letter takes, and swaps nominal glyphs for those forms. Contextual rlig lookups,
 * ligatures and contextual calt lookups follow in that order, each working on the result of the
 * step before. Gsub reads the table and keeps no state between calls; the glyph run and the work
 * budget are passed in. A result of 0 means the run was not shaped and no glyph value was written.
 */
#include "fonts/arabic_shaping.h"

#include <algorithm>
#include <array>

#include "fonts/sfnt_bytes.h"
#include "fonts/tt_font.h"

namespace zorva {

namespace {

// T is skipped when neighbours are paired, and U ends a join on both sides. R joins only to the
// letter before it, D to both sides.
enum class Joining { U, R, D, C, T };
// The values index both kFeatureTags and the lookup lists filled by Features, so the order here
// and the order of the tags must change together.
enum Form { kInit, kMedi, kFina, kIsol, kRlig, kCalt, kFeatureCount };
constexpr const char* kFeatureTags[kFeatureCount] = {"init", "medi", "fina", "isol", "rlig", "calt"};

bool In(uint16_t u, uint16_t lo, uint16_t hi) { return u >= lo && u <= hi; }

// The order of the tests decides the class, because the ranges overlap: 0x0627 also lies in the D
// range 0x0620 to 0x063F and is R only because R is tested first. The same holds for 0x0621, which
// is U.
Joining ClassOf(uint16_t u) {
    if (In(u, 0x0610, 0x061A) || In(u, 0x064B, 0x065F) || In(u, 0x06D6, 0x06DC) || In(u, 0x06DF, 0x06E4) ||
        In(u, 0x06E7, 0x06E8) || In(u, 0x06EA, 0x06ED) || u == 0x0670 || In(u, 0x08E0, 0x08FF))
        return Joining::T;
    if (u == 0x060C || u == 0x061B || In(u, 0x061F, 0x0621)) return Joining::U;
    if (In(u, 0x0622, 0x0625) || u == 0x0627 || u == 0x0629 || In(u, 0x062F, 0x0632) || u == 0x0648 ||
        In(u, 0x0671, 0x0673) || In(u, 0x0675, 0x0677) || In(u, 0x0688, 0x0699) || u == 0x06C0 ||
        In(u, 0x06C3, 0x06CB) || u == 0x06CF || In(u, 0x06D2, 0x06D3) || In(u, 0x06EE, 0x06EF) || u == 0x0710)
        return Joining::R;
    if (u == 0x0640) return Joining::C;
    if (In(u, 0x0620, 0x063F) || In(u, 0x0641, 0x064A) || In(u, 0x066E, 0x066F) || In(u, 0x0671, 0x06D3) ||
        In(u, 0x06FA, 0x06FC) || u == 0x06FF || In(u, 0x0750, 0x077F) || In(u, 0x08A0, 0x08BF))
        return Joining::D;
    // Spaces, Latin letters and the presentation forms from 0xFB50 on end here, so they break the
    // joining of the letters around them.
    return Joining::U;
}

// The glyph substitution table; every read outside it reads as zero and
// every structure is checked to lie inside it before it is walked.
class Gsub {
public:
    explicit Gsub(std::string_view table) : t_(table) {}

    // Lookup index lists per feature of the Arabic (or default) language
    // system; false when there is none.
    bool Features(std::array<std::vector<uint16_t>, kFeatureCount>& lists) const {
        const uint32_t langSys = LangSys();
        // Offset 0 can stand for "none" because the table's own header lies there.
        if (langSys == 0) return false;
        const uint16_t count = t_.U16(langSys + 4);
        if (count == 0 || !t_.Holds(langSys + 6, 2ull * count)) return false;
        const uint32_t featureList = t_.U16(6);
        const uint16_t features = t_.U16(featureList);
        if (!t_.Holds(featureList + 2, 6ull * features)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const uint16_t index = t_.U16(langSys + 6 + 2ull * i);
            // An index beyond the feature list drops that one feature; the others are still
            // collected.
            if (index >= features) continue;
            const uint64_t rec = featureList + 2 + 6ull * index;
            const uint64_t feature = featureList + t_.U16(rec + 4);
            const uint16_t lookups = t_.U16(feature + 2);
            if (!t_.Holds(feature + 4, 2ull * lookups)) continue;
            for (int f = 0; f < kFeatureCount; ++f) {
                // Unlike the reads through t_, substr throws for a start beyond the end; the check
                // of the whole record array above keeps rec inside.
                if (t_.Data().substr(rec, 4) != kFeatureTags[f]) continue;
                // Lookups are appended in the font's order, and a tag that occurs twice adds to
                // the same list.
                for (uint32_t k = 0; k < lookups; ++k) lists[f].push_back(t_.U16(feature + 4 + 2ull * k));
            }
        }
        // True says only that the language system was readable. All lists may still be empty,
        // which the caller has to test.
        return true;
    }

    // The first single substitution of glyph through the lists' lookups. A
    // multiple substitution whose sequence for the glyph is one glyph long
    // counts too: several fonts express their positional forms that way.
    bool Single(const std::vector<uint16_t>& lookups, uint16_t glyph, uint16_t& out) const {
        bool found = false;
        // Setting found and returning true are one step: the return value stops ForEachSubtable,
        // which itself reports nothing, and found carries the result out.
        const auto visit = [&](uint64_t sub, uint16_t type) {
            const int i = Coverage(sub + t_.U16(sub + 2), glyph);
            if (i < 0) return false;
            const uint16_t format = t_.U16(sub);
            if (type == 1 && format == 1) {
                // The sum wraps at 65536, which is how a delta goes downwards: glyph 10 with delta
                // 0xFFFE gives 8.
                out = static_cast<uint16_t>(glyph + t_.U16(sub + 4));
                return found = true;
            }
            // Both list formats accepted below keep their count at 4 and their array at 6, so one
            // check serves the two. A coverage index past the count means no substitution.
            const bool listed = i < t_.U16(sub + 4) && t_.Holds(sub + 6 + 2ull * i, 2);
            if (type == 1 && format == 2 && listed) {
                out = t_.U16(sub + 6 + 2ull * i);
                return found = true;
            }
            if (type == 2 && format == 1 && listed) {
                const uint64_t sequence = sub + t_.U16(sub + 6 + 2ull * i);
                // Only a sequence of exactly one glyph is taken; any other length would break the
                // rule that the run keeps its length.
                if (t_.Holds(sequence, 4) && t_.U16(sequence) == 1) {
                    out = t_.U16(sequence + 2);
                    return found = true;
                }
            }
            return false;
        };
        // All lookups are searched for type 1 before any is searched for type 2, so a single
        // substitution in a later lookup wins over a multiple one in an earlier lookup.
        ForEachSubtable(lookups, 1, [&](uint64_t sub) { return visit(sub, 1); });
        if (!found) ForEachSubtable(lookups, 2, [&](uint64_t sub) { return visit(sub, 2); });
        return found;
    }

    // The first ligature starting at glyphs[p]; consumed gets its length.
    bool Ligature(const std::vector<uint16_t>& lookups, const std::vector<uint16_t>& glyphs, size_t p,
                  uint16_t& out, size_t& consumed) const {
        bool found = false;
        ForEachSubtable(lookups, 4, [&](uint64_t sub) {
            if (t_.U16(sub) != 1) return false;
            const int i = Coverage(sub + t_.U16(sub + 2), glyphs[p]);
            if (i < 0 || i >= t_.U16(sub + 4) || !t_.Holds(sub + 6 + 2ull * i, 2)) return false;
            const uint64_t set = sub + t_.U16(sub + 6 + 2ull * i);
            const uint16_t ligatures = t_.U16(set);
            if (!t_.Holds(set + 2, 2ull * ligatures)) return false;
            // The first match in the font's order wins, not the longest, so a longer ligature is
            // found only if the font lists it before a shorter one with the same start.
            for (uint32_t k = 0; k < ligatures; ++k) {
                const uint64_t lig = set + t_.U16(set + 2 + 2ull * k);
                const uint16_t components = t_.U16(lig + 2);
                // The component count includes the glyph at p. With 5 glyphs and p = 3, a ligature
                // of 3 components is passed over since 3 + 3 exceeds 5.
                if (!t_.Holds(lig, 4) || p + components > glyphs.size()) continue;
                if (components > 1 && !t_.Holds(lig + 4, 2ull * (components - 1))) continue;
                bool match = true;
                // The first component is already settled by the coverage and is not stored, so c =
                // 1 reads the second glyph at lig + 4.
                for (uint32_t c = 1; c < components && match; ++c)
                    match = glyphs[p + c] == t_.U16(lig + 2 + 2ull * c);
                if (!match) continue;
                out = t_.U16(lig);
                // A count of 0 is reported as 1, because the caller advances by consumed and would
                // otherwise stay on the same glyph for ever.
                consumed = components > 1 ? components : 1;
                return found = true;
            }
            return false;
        });
        return found;
    }

    // Applies the contextual lookups (plain or chained, formats 1 to 3) of
    // the list to glyphs, one lookup after the other over the whole run, as
    // fonts write lam-alef and similar forms as substitutions in context.
    // Only lookups that swap one glyph for one are called from a context,
    // so the run keeps its length and every glyph its source.
    void Contextual(const std::vector<uint16_t>& lookups, std::vector<uint16_t>& glyphs) const {
        // Nested calls spent per run: enough for real fonts, and a hostile
        // table whose contexts call each other cannot multiply the work.
        size_t budget = 4096 + 64 * glyphs.size();
        for (uint16_t index : lookups) {
            for (size_t p = 0; p < glyphs.size();) {
                const size_t matched = ContextAt(index, glyphs, p, 0, budget);
                // After a match the walk resumes behind the rule's input glyphs, so they are not
                // matched again by the same lookup: two inputs at p = 3 continue at 5.
                p += matched ? matched : 1;
            }
        }
    }

    // Returns the coverage index that selects the entry in the subtable's parallel array, or -1
    // when the glyph is not covered or the coverage cannot be read. Callers must test for -1
    // before using it as an index.
    int Coverage(uint64_t at, uint16_t glyph) const {
        const uint16_t format = t_.U16(at), count = t_.U16(at + 2);
        if (format == 1 && t_.Holds(at + 4, 2ull * count)) {
            for (uint32_t i = 0; i < count; ++i)
                if (t_.U16(at + 4 + 2ull * i) == glyph) return static_cast<int>(i);
        } else if (format == 2 && t_.Holds(at + 4, 6ull * count)) {
            for (uint32_t i = 0; i < count; ++i) {
                const uint64_t r = at + 4 + 6ull * i;
                // The index runs on inside a range: for glyphs 20 to 25 starting at index 7, glyph
                // 22 gives 9.
                if (glyph >= t_.U16(r) && glyph <= t_.U16(r + 2)) return t_.U16(r + 4) + glyph - t_.U16(r);
            }
        }
        return -1;
    }

private:
    // Returns the offset from the start of the table, or 0 when neither an arab nor a DFLT script
    // leads to a language system.
    uint32_t LangSys() const {
        const uint32_t scriptList = t_.U16(4);
        const uint16_t scripts = t_.U16(scriptList);
        if (!t_.Holds(scriptList + 2, 6ull * scripts)) return 0;
        uint32_t arab = 0, dflt = 0;
        for (uint32_t i = 0; i < scripts; ++i) {
            const uint64_t rec = scriptList + 2 + 6ull * i;
            const std::string_view tag = t_.Data().substr(rec, 4);
            if (tag == "arab") arab = scriptList + t_.U16(rec + 4);
            if (tag == "DFLT") dflt = scriptList + t_.U16(rec + 4);
        }
        const uint32_t script = arab ? arab : dflt;
        if (script == 0 || !t_.Holds(script, 4)) return 0;
        // The script's default language system comes first; without one, the first language the
        // script names is used, whatever language that is.
        if (t_.U16(script) != 0) return script + t_.U16(script);
        if (t_.U16(script + 2) >= 1 && t_.Holds(script + 4, 6) && t_.U16(script + 8) != 0)
            return script + t_.U16(script + 8);
        return 0;
    }

    // Calls visit(subtable offset) for each subtable of type wanted (or an
    // extension of it) in the listed lookups until visit returns true.
    template <class Visit>
    void ForEachSubtable(const std::vector<uint16_t>& lookups, uint16_t wanted, Visit visit) const {
        const uint32_t lookupList = t_.U16(8);
        const uint16_t count = t_.U16(lookupList);
        if (!t_.Holds(lookupList + 2, 2ull * count)) return;
        for (uint16_t index : lookups) {
            // Lookup numbers come from the font, also from records inside context rules, so they
            // are checked here for all callers.
            if (index >= count) continue;
            const uint64_t lookup = lookupList + t_.U16(lookupList + 2 + 2ull * index);
            const uint16_t type = t_.U16(lookup), subtables = t_.U16(lookup + 4);
            if (!t_.Holds(lookup + 6, 2ull * subtables)) continue;
            for (uint32_t s = 0; s < subtables; ++s) {
                uint64_t sub = lookup + t_.U16(lookup + 6 + 2ull * s);
                // An extension subtable wraps one of another type. Its 32-bit offset counts from
                // the extension subtable itself, not from the lookup, so sub must be moved before
                // visit sees it.
                if (type == 7) {
                    if (t_.U16(sub) != 1 || t_.U16(sub + 2) != wanted) continue;
                    sub += t_.U32(sub + 4);
                } else if (type != wanted) {
                    continue;
                }
                // The visitors read their first three fields without a check of their own. The
                // return ends the search through all lookups, not just this one.
                if (t_.Holds(sub, 6) && visit(sub)) return;
            }
        }
    }

    // Contexts calling contexts deeper than this are not followed.
    static constexpr int kMaxNesting = 6;

    // The glyph class of glyph in the class definition at at; 0 when not
    // listed or unreadable.
    uint16_t GlyphClass(uint64_t at, uint16_t glyph) const {
        // Class 0 is a real class that a rule can name, so an unlisted glyph may still match a
        // rule.
        const uint16_t format = t_.U16(at);
        if (format == 1) {
            const uint16_t first = t_.U16(at + 2), count = t_.U16(at + 4);
            if (glyph >= first && glyph - first < count && t_.Holds(at + 6 + 2ull * (glyph - first), 2))
                return t_.U16(at + 6 + 2ull * (glyph - first));
        } else if (format == 2) {
            const uint16_t ranges = t_.U16(at + 2);
            if (!t_.Holds(at + 4, 6ull * ranges)) return 0;
            for (uint32_t i = 0; i < ranges; ++i) {
                const uint64_t r = at + 4 + 6ull * i;
                if (glyph >= t_.U16(r) && glyph <= t_.U16(r + 2)) return t_.U16(r + 4);
            }
        }
        return 0;
    }

    // How a sequence in a context rule names its glyphs.
    enum class Names { Glyphs, Classes, Coverages };

    // True when the count values at values, named as kind says (classes
    // through classDef, coverages relative to base), match the glyphs from
    // start on, walking backwards when back is set.
    bool Sequence(uint64_t values, uint32_t count, Names kind, uint64_t base,
                  const std::vector<uint16_t>& glyphs, size_t start, bool back) const {
        if (!t_.Holds(values, 2ull * count)) return false;
        // Taking the smaller of start and the size keeps the unsigned subtraction from wrapping
        // when start lies past the end.
        if (back ? count > start : count > glyphs.size() - std::min(start, glyphs.size())) return false;
        for (uint32_t i = 0; i < count; ++i) {
            // Backward sequences are stored nearest glyph first: with start = 5 the values are
            // compared with glyphs 4, 3 and so on, forward ones with 5, 6 and so on.
            const uint16_t glyph = glyphs[back ? start - 1 - i : start + i];
            const uint16_t value = t_.U16(values + 2ull * i);
            // What base means depends on kind: the class definition for classes, the subtable for
            // coverages, and nothing for plain glyphs.
            const bool ok = kind == Names::Glyphs    ? glyph == value
                            : kind == Names::Classes ? GlyphClass(base, glyph) == value
                                                     : Coverage(base + value, glyph) >= 0;
            if (!ok) return false;
        }
        return true;
    }

    // Applies the substitution records of a matched rule to the input glyphs
    // that start at p.
    void Records(uint64_t records, uint32_t count, uint32_t inputs, std::vector<uint16_t>& glyphs, size_t p,
                 int depth, size_t& budget) const {
        if (!t_.Holds(records, 4ull * count)) return;
        // Records run in order on the same glyphs, so a later one sees what an earlier one wrote.
        // Once the budget is used up the rest are dropped and the run stays as far as it got.
        for (uint32_t r = 0; r < count && budget > 0; ++r) {
            const uint16_t at = t_.U16(records + 4ull * r), lookup = t_.U16(records + 4ull * r + 2);
            // Positions count from the first input glyph. Since the input sequence has matched,
            // any position below inputs lies inside the run.
            if (at >= inputs) continue;
            --budget;
            uint16_t out;
            // The called lookup is tried as a plain substitution first, and only if that finds
            // nothing as a further context, one level deeper.
            if (Single({lookup}, glyphs[p + at], out))
                glyphs[p + at] = out;
            else if (depth < kMaxNesting)
                (void)ContextAt(lookup, glyphs, p + at, depth + 1, budget);
        }
    }

    // Tries the context subtables of one lookup at p; the number of input
    // glyphs of the rule that applied, 0 when none did.
    size_t ContextAt(uint16_t lookup, std::vector<uint16_t>& glyphs, size_t p, int depth,
                     size_t& budget) const {
        size_t matched = 0;
        // The two types differ in layout and need their own reader; the first one that matches
        // ends the search.
        for (uint16_t type : {uint16_t{5}, uint16_t{6}}) {
            ForEachSubtable({lookup}, type, [&](uint64_t sub) {
                matched = type == 5 ? Context(sub, glyphs, p, depth, budget)
                                    : ChainContext(sub, glyphs, p, depth, budget);
                return matched != 0;
            });
            if (matched) break;
        }
        return matched;
    }

    // A plain context subtable at p (see ContextAt).
    size_t Context(uint64_t sub, std::vector<uint16_t>& glyphs, size_t p, int depth, size_t& budget) const {
        const uint16_t format = t_.U16(sub);
        if (format == 3) {
            const uint16_t inputs = t_.U16(sub + 2), records = t_.U16(sub + 4);
            // Format 3 lists a coverage for each input glyph, the one at p included. An empty
            // input is refused because a result of 0 already means that no rule applied.
            if (inputs == 0 || !Sequence(sub + 6, inputs, Names::Coverages, sub, glyphs, p, false)) return 0;
            Records(sub + 6 + 2ull * inputs, records, inputs, glyphs, p, depth, budget);
            return inputs;
        }
        if (format != 1 && format != 2) return 0;
        const int covered = Coverage(sub + t_.U16(sub + 2), glyphs[p]);
        if (covered < 0) return 0;
        const uint64_t classDef = format == 2 ? sub + t_.U16(sub + 4) : 0;
        const uint64_t setsAt = format == 2 ? sub + 6 : sub + 4;
        // Format 1 picks the rule set by the coverage index of the glyph at p, format 2 by its
        // class; in both the glyph must be covered first.
        const uint32_t set = format == 2 ? GlyphClass(classDef, glyphs[p]) : static_cast<uint32_t>(covered);
        uint64_t rules = 0;
        uint16_t count = 0;
        if (!RuleSet(sub, setsAt, set, rules, count)) return 0;
        for (uint32_t k = 0; k < count; ++k) {
            const uint64_t rule = rules + t_.U16(rules + 2 + 2ull * k);
            const uint16_t inputs = t_.U16(rule), records = t_.U16(rule + 2);
            // The glyph at p chose the rule set and is not stored in the rule, so inputs - 1
            // values are compared from p + 1. Testing for 0 first keeps that subtraction from
            // wrapping.
            if (inputs == 0 || !Sequence(rule + 4, inputs - 1u, format == 2 ? Names::Classes : Names::Glyphs,
                                         classDef, glyphs, p + 1, false))
                continue;
            Records(rule + 4 + 2ull * (inputs - 1u), records, inputs, glyphs, p, depth, budget);
            // The rule counts as applied even if its records changed nothing, and so keeps later
            // rules and subtables from being tried.
            return inputs;
        }
        return 0;
    }

    // The rule set numbered set of the list at setsAt (offsets from sub):
    // where its rules start and how many there are; false when it is absent
    // or does not fit the table.
    bool RuleSet(uint64_t sub, uint64_t setsAt, uint32_t set, uint64_t& rules, uint16_t& count) const {
        if (set >= t_.U16(setsAt) || !t_.Holds(setsAt + 2 + 2ull * set, 2)) return false;
        const uint16_t setOffset = t_.U16(setsAt + 2 + 2ull * set);
        // A zero offset marks a class or glyph without rules; followed, it would read the
        // subtable's own header as a rule set.
        if (setOffset == 0) return false;
        rules = sub + setOffset;
        count = t_.U16(rules);
        return t_.Holds(rules + 2, 2ull * count);
    }

    // A chained context subtable at p (see ContextAt).
    size_t ChainContext(uint64_t sub, std::vector<uint16_t>& glyphs, size_t p, int depth,
                        size_t& budget) const {
        const uint16_t format = t_.U16(sub);
        if (format == 3) {
            // at steps over three counted lists, each starting where the last ended. With 1 glyph
            // before, 2 inputs and none ahead, the counts lie at sub + 2, 6 and 12, the record
            // count at 14 and the records from 16.
            uint64_t at = sub + 2;
            const uint16_t backs = t_.U16(at);
            if (!Sequence(at + 2, backs, Names::Coverages, sub, glyphs, p, true)) return 0;
            at += 2 + 2ull * backs;
            const uint16_t inputs = t_.U16(at);
            if (inputs == 0 || !Sequence(at + 2, inputs, Names::Coverages, sub, glyphs, p, false)) return 0;
            at += 2 + 2ull * inputs;
            const uint16_t aheads = t_.U16(at);
            // The glyphs ahead are only looked at. They are not part of the returned length, so
            // they can be the input of the next match.
            if (!Sequence(at + 2, aheads, Names::Coverages, sub, glyphs, p + inputs, false)) return 0;
            at += 2 + 2ull * aheads;
            Records(at + 2, t_.U16(at), inputs, glyphs, p, depth, budget);
            return inputs;
        }
        if (format != 1 && format != 2) return 0;
        const int covered = Coverage(sub + t_.U16(sub + 2), glyphs[p]);
        if (covered < 0) return 0;
        const Names kind = format == 2 ? Names::Classes : Names::Glyphs;
        uint64_t backDef = 0, inputDef = 0, aheadDef = 0;
        // Each of the three sequences has its own class definition, so one glyph may have
        // different classes before, in and after the input. In format 1 the offsets stay 0 and are
        // not used.
        if (format == 2) {
            backDef = sub + t_.U16(sub + 4);
            inputDef = sub + t_.U16(sub + 6);
            aheadDef = sub + t_.U16(sub + 8);
        }
        const uint64_t setsAt = format == 2 ? sub + 10 : sub + 4;
        const uint32_t set = format == 2 ? GlyphClass(inputDef, glyphs[p]) : static_cast<uint32_t>(covered);
        uint64_t rules = 0;
        uint16_t count = 0;
        if (!RuleSet(sub, setsAt, set, rules, count)) return 0;
        for (uint32_t k = 0; k < count; ++k) {
            uint64_t at = rules + t_.U16(rules + 2 + 2ull * k);
            const uint16_t backs = t_.U16(at);
            if (!Sequence(at + 2, backs, kind, backDef, glyphs, p, true)) continue;
            at += 2 + 2ull * backs;
            const uint16_t inputs = t_.U16(at);
            if (inputs == 0 || !Sequence(at + 2, inputs - 1u, kind, inputDef, glyphs, p + 1, false)) continue;
            at += 2 + 2ull * (inputs - 1u);
            const uint16_t aheads = t_.U16(at);
            if (!Sequence(at + 2, aheads, kind, aheadDef, glyphs, p + inputs, false)) continue;
            at += 2 + 2ull * aheads;
            Records(at + 2, t_.U16(at), inputs, glyphs, p, depth, budget);
            return inputs;
        }
        return 0;
    }

    // Offsets passed around in this class count from the start of the GSUB table, not of the font
    // program.
    SfntBytes t_;
};

// The GSUB table inside the program, empty when absent or unusable.
std::string_view FindGsub(std::string_view program) {
    const SfntBytes in(program);
    const uint16_t count = in.U16(4);
    if (in.Size() < 12 || !in.Holds(12, 16ull * count)) return {};
    const SfntTable gsub = FindSfntTable(in, 0, SfntTag("GSUB"));
    // At least 10 bytes are needed, as the lookup list offset occupies bytes 8 and 9 of the table.
    if (gsub.offset == 0 || gsub.length <= 9 || !in.Holds(gsub.offset, gsub.length)) return {};
    return program.substr(gsub.offset, gsub.length);
}

Form FormOf(bool joinsPrevious, bool joinsNext) {
    if (joinsPrevious && joinsNext) return kMedi;
    if (joinsPrevious) return kFina;
    if (joinsNext) return kInit;
    return kIsol;
}

}  // namespace

bool IsArabicScriptCP(uint16_t u) {
    return In(u, 0x0600, 0x06FF) || In(u, 0x0750, 0x077F) || In(u, 0x08A0, 0x08FF) || In(u, 0xFB50, 0xFDFF) ||
           In(u, 0xFE70, 0xFEFF);
}

// The table given here starts with the coverage itself, not with a GSUB header.
int CovIdx(std::string_view table, uint16_t glyph) { return Gsub(table).Coverage(0, glyph); }

// Returns the number of glyphs written, at most one per unit. The vectors only grow, so entries
// past the returned count are leftovers. In sources each glyph gets the first unit it came from,
// in spans the number of units it covers.
int ArabicShapeRun(const ZorvaTTFont& font, const std::vector<uint16_t>& units, std::vector<uint16_t>& glyphs,
                   std::vector<uint16_t>& sources, std::vector<uint16_t>* spans) {
    const size_t n = units.size();
    if (glyphs.size() < n) glyphs.resize(n);
    if (sources.size() < n) sources.resize(n);
    if (spans && spans->size() < n) spans->resize(n);
    if (n == 0 || font.program.empty()) return 0;
    const std::string_view table = FindGsub(font.program);
    if (table.empty()) return 0;
    const Gsub gsub(table);
    std::array<std::vector<uint16_t>, kFeatureCount> lists;
    if (!gsub.Features(lists)) return 0;
    // A font without any positional feature is left alone, even if it has ligatures.
    if (lists[kInit].empty() && lists[kMedi].empty() && lists[kFina].empty() && lists[kIsol].empty())
        return 0;

    std::vector<Joining> classes(n);
    for (size_t i = 0; i < n; ++i) classes[i] = ClassOf(units[i]);
    std::vector<bool> joinsPrevious(n), joinsNext(n);
    // k is the last unit that was not T, and n while there is none. For beh, fatha, alef the mark
    // is skipped, so beh gets its initial and alef its final form.
    for (size_t j = 0, k = n; j < n; ++j) {
        if (classes[j] == Joining::T) continue;
        if (k != n && (classes[k] == Joining::C || classes[k] == Joining::D) &&
            (classes[j] == Joining::R || classes[j] == Joining::D))
            joinsPrevious[j] = joinsNext[k] = true;
        k = j;
    }
    std::vector<uint16_t> positional(n);
    bool substituted = false;
    for (size_t i = 0; i < n; ++i) {
        // Marks keep this nominal glyph, and so does a letter whose form the font does not
        // substitute.
        positional[i] = font.charToGlyph.empty() ? 0 : font.charToGlyph[units[i]];
        if (classes[i] == Joining::T) continue;
        uint16_t out;
        if (gsub.Single(lists[FormOf(joinsPrevious[i], joinsNext[i])], positional[i], out)) {
            positional[i] = out;
            substituted = true;
        }
    }
    if (!substituted) return 0;
    // Required forms in context go before the ligatures, the optional ones
    // in context after them, in the order the font's features come.
    if (!lists[kRlig].empty()) gsub.Contextual(lists[kRlig], positional);

    std::vector<uint16_t> ligated;
    ligated.reserve(n);
    size_t q = 0;
    // p walks the units and q the glyphs written; q never passes p, so the entries of sources and
    // spans exist.
    for (size_t p = 0; p < n; ++q) {
        uint16_t glyph = positional[p];
        size_t consumed = 1;
        // rlig ligatures are tried before calt ones, so an optional ligature cannot take glyphs
        // that a required one starting at p would use.
        if (!(!lists[kRlig].empty() && gsub.Ligature(lists[kRlig], positional, p, glyph, consumed)) &&
            !(!lists[kCalt].empty() && gsub.Ligature(lists[kCalt], positional, p, glyph, consumed))) {
            glyph = positional[p];
            consumed = 1;
        }
        ligated.push_back(glyph);
        // For lam and alef joined into one glyph, sources gets lam, spans gets 2 and the function
        // returns 1.
        sources[q] = units[p];
        if (spans) (*spans)[q] = static_cast<uint16_t>(consumed);
        p += consumed;
    }
    // These contexts see the finished ligatures. They replace glyphs in place, so sources and
    // spans still match the run.
    if (!lists[kCalt].empty()) gsub.Contextual(lists[kCalt], ligated);
    std::copy(ligated.begin(), ligated.end(), glyphs.begin());
    return static_cast<int>(q);
}

}  // namespace zorva
