/*
 * Cuts a TrueType program down to the glyphs a text needs, in two ways: one keeps the glyph
 * numbering and empties the unused slots, the other renumbers the kept glyphs densely and reports
 * the old-to-new map. Both parse the input into a shared Source, widen the glyph list by the
 * components of composite glyphs, rebuild glyf and loca with 32-bit offsets, and hand the tables
 * to AssembleSfnt. Only outlines in glyf are handled, and from a collection only the first face.
 * An empty string means the program was refused. The renumbering way also rewrites the name table
 * so that the font names carry a six-letter tag computed from the glyph list.
 */
#include "fonts/tt_subset.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "fonts/sfnt_assemble.h"
#include "fonts/sfnt_bytes.h"
#include "foundation/checked_int.h"

namespace zorva {

namespace {

// Bits of the flags word that opens each component record; apart from kMoreComponents they decide
// how long the record is.
constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;

// Calls visit(offset of the component's glyph id) for each component of a
// composite glyph. Every read stays inside the glyph's own bytes.
template <class Visit>
void WalkComponents(std::string_view glyph, Visit visit) {
    // Component records start after the 10-byte glyph header. Each has flags and a glyph id (4
    // bytes), two arguments (2 bytes, or 4 as words) and an optional transform. Flags 0x0021 mean
    // word arguments and more to come, so the first record spans 8 bytes and the next starts at
    // 18. The offset grows by at least 6 each round, so the walk ends even if the last record
    // claims a successor.
    const SfntBytes g(glyph);
    uint64_t at = 10;
    while (g.Holds(at, 4)) {
        const uint16_t flags = g.U16(at);
        visit(at + 2);
        at += 6;
        if (flags & kArgsAreWords) at += 2;
        if (flags & kHaveScale)
            at += 2;
        else if (flags & kHaveXYScale)
            at += 4;
        else if (flags & kHaveTwoByTwo)
            at += 8;
        if (!(flags & kMoreComponents)) break;
    }
}

// Kept glyphs are copied with at most a pad byte each. An honest glyf
// table holds every glyph once, so more bytes than that means loca entries
// sharing or overlapping glyph data, and the program is refused (callers
// then embed it whole).
bool GlyfGrowsTooMuch(uint64_t written, uint64_t glyfLength) { return written > glyfLength + 0x10000; }

// The glyph header opens with a signed big-endian contour count; a negative one, seen in the top
// bit of the first byte, marks a composite.
bool IsComposite(std::string_view glyph) {
    return glyph.size() >= 10 && (static_cast<uint8_t>(glyph[0]) & 0x80);
}

struct Record {
    uint32_t tag;
    SfntTable table;
};

// The parts of the input that both subsetters read.
struct Source {
    // A view, not a copy: the caller's bytes must outlive this record.
    std::string_view program;
    uint32_t version = 0;
    std::vector<Record> records;
    uint16_t numGlyphs = 0;
    std::vector<uint32_t> loca;  // numGlyphs + 1 offsets into glyf
    SfntTable glyf;

    // The first record wins when a tag repeats, in line with the output loop of
    // SubsetTrueTypeFont, which also keeps the first.
    SfntTable Find(uint32_t tag) const {
        for (const Record& r : records)
            if (r.tag == tag) return r.table;
        return {};
    }
    bool Holds(const SfntTable& t) const { return SfntBytes(program).Holds(t.offset, t.length); }
    // substr throws std::out_of_range for an offset past the end, and the subsetters catch only
    // std::range_error, so the offset must be checked before this is called.
    std::string_view Bytes(const SfntTable& t) const { return program.substr(t.offset, t.length); }
    // Needs g < numGlyphs. Equal or descending offsets give an empty glyph; the others stay inside
    // glyf because ReadLoca refuses any offset beyond its length.
    std::string_view Glyph(uint16_t g) const {
        if (loca[g + 1u] <= loca[g]) return {};
        return program.substr(static_cast<size_t>(glyf.offset) + loca[g], loca[g + 1u] - loca[g]);
    }
};

// Reads src.numGlyphs and src.glyf, so both must be set before the call.
bool ReadLoca(const SfntBytes& in, const SfntTable& loca, bool longFormat, Source& src) {
    const uint64_t count = src.numGlyphs + 1ull;
    if (!in.Holds(loca.offset, count * (longFormat ? 4 : 2))) return false;
    src.loca.resize(count);
    for (uint64_t i = 0; i < count; ++i) {
        // The short format stores half the offset: 150 stands for byte 300.
        const uint32_t v = longFormat ? in.U32(loca.offset + 4 * i) : in.U16(loca.offset + 2 * i) * 2u;
        if (v > src.glyf.length) return false;
        src.loca[i] = v;
    }
    return true;
}

bool ReadSource(std::string_view program, Source& src) {
    const SfntBytes in(program);
    if (in.Size() < 12) return false;
    uint64_t base = 0;
    if (in.Size() >= 16 && program.substr(0, 4) == "ttcf") base = in.U32(12);
    if (base & 0x80000000u || !in.Holds(base, 12)) return false;
    src.program = program;
    src.version = in.U32(base);
    // Programs with CFF outlines begin with "OTTO" and have no glyf data to cut, so they are
    // refused here.
    if (src.version != 0x00010000u && src.version != SfntTag("true")) return false;
    const uint16_t numTables = in.U16(base + 4);
    if (numTables == 0 || !in.Holds(base + 12, 16ull * numTables)) return false;
    src.records.reserve(numTables);
    for (uint32_t i = 0; i < numTables; ++i) {
        const uint64_t rec = base + 12 + 16ull * i;
        // Records are stored without a bounds check; whoever uses a table tests it. The checksum
        // at rec + 4 is skipped.
        src.records.push_back({in.U32(rec), {in.U32(rec + 8), in.U32(rec + 12)}});
    }
    const SfntTable head = src.Find(SfntTag("head")), maxp = src.Find(SfntTag("maxp"));
    const SfntTable loca = src.Find(SfntTag("loca"));
    src.glyf = src.Find(SfntTag("glyf"));
    if (!head.Present() || !maxp.Present() || !loca.Present() || !src.glyf.Present()) return false;
    // 52 bytes of head reach the loca format at offset 50, and 6 of maxp reach the glyph count at
    // offset 4.
    if (!in.Holds(head.offset, 52) || !in.Holds(maxp.offset, 6) || !src.Holds(src.glyf)) return false;
    src.numGlyphs = in.U16(maxp.offset + 4);
    if (src.numGlyphs == 0) return false;
    return ReadLoca(in, loca, in.U16(head.offset + 50) != 0, src);
}

// Glyph 0, the listed glyphs and every component they pull in.
std::vector<uint8_t> KeepFlags(const Source& src, const std::vector<uint16_t>& glyphs) {
    std::vector<uint8_t> keep(src.numGlyphs, 0);
    keep[0] = 1;
    for (uint16_t g : glyphs)
        if (g < src.numGlyphs) keep[g] = 1;
    // Passes repeat until nothing new is marked, since a component may itself be composite. If 9
    // uses 4 and 4 uses 2, the first pass marks 4, the second 2, and the third finds nothing.
    // Flags are only ever set, so glyphs that refer to each other in a circle cannot keep it
    // running.
    for (bool changed = true; changed;) {
        changed = false;
        for (uint32_t g = 0; g < src.numGlyphs; ++g) {
            const std::string_view glyph = src.Glyph(static_cast<uint16_t>(g));
            if (!keep[g] || !IsComposite(glyph)) continue;
            WalkComponents(glyph, [&](uint64_t at) {
                const uint16_t c = SfntBytes(glyph).U16(at);
                if (c < src.numGlyphs && !keep[c]) keep[c] = changed = true;
            });
        }
    }
    return keep;
}

// head with its checksum adjustment cleared and long loca offsets.
std::string HeadCopy(const Source& src) {
    std::string head(src.Bytes(src.Find(SfntTag("head"))));
    if (head.size() >= 52) {
        SfntPutU32(head, 8, 0);
        // Both subsetters write loca with 32-bit offsets, so the format must say long whatever the
        // input used.
        SfntPutU16(head, 50, 1);
    }
    return head;
}

// Tables SubsetTrueTypeFont copies unchanged, which works because glyph ids stay the same there. A
// tag that is neither here nor rebuilt is dropped.
constexpr uint32_t kPassThrough[] = {SfntTag("OS/2"), SfntTag("cmap"), SfntTag("cvt "), SfntTag("fpgm"),
                                     SfntTag("gasp"), SfntTag("hhea"), SfntTag("hmtx"), SfntTag("maxp"),
                                     SfntTag("name"), SfntTag("post"), SfntTag("prep")};

// Advance and left side bearing of an old glyph, 0 where the table lacks them.
std::pair<uint16_t, uint16_t> LookupHMetric(const SfntBytes& in, const SfntTable& hmtx, uint16_t longs,
                                            uint16_t id) {
    if (longs == 0) return {0, 0};
    if (id < longs) {
        const uint64_t at = hmtx.offset + 4ull * id;
        return in.Holds(at, 4) ? std::pair{in.U16(at), in.U16(at + 2)} : std::pair<uint16_t, uint16_t>{0, 0};
    }
    // Glyphs past the long records share the last advance and have only a 2-byte bearing after
    // those records. With 3 long records, glyph 5 takes its advance at byte 8 and its bearing at 2
    // * 5 + 2 * 3 = 16.
    const uint64_t last = hmtx.offset + 4ull * longs - 4, lsb = hmtx.offset + 2ull * id + 2ull * longs;
    return {in.Holds(last, 2) ? in.U16(last) : uint16_t{0}, in.Holds(lsb, 2) ? in.U16(lsb) : uint16_t{0}};
}

std::string WholeTableCopy(const Source& src, uint32_t tag, size_t countAt, uint32_t count) {
    std::string t(src.Bytes(src.Find(tag)));
    // A table too short to hold the count field is returned unchanged.
    if (t.size() > countAt + 1) SfntPutU16(t, countAt, count);
    return t;
}

}  // namespace

// The tag depends on the order and repeats of the list, so callers wanting a stable tag must pass
// the same list. Low byte first fixes the result on every platform.
std::string MakeSubsetTag(const std::vector<uint16_t>& glyphs) {
    std::string bytes;
    for (uint16_t g : glyphs) {
        bytes += static_cast<char>(g & 0xFF);
        bytes += static_cast<char>(g >> 8);
    }
    return MakeSubsetTagFromBytes(bytes);
}

std::string MakeSubsetTagFromBytes(std::string_view bytes) {
    // A 32-bit FNV-1a hash; the multiplication is meant to wrap.
    uint32_t h = 2166136261u;
    for (char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        // Each letter is a base-26 digit, and the added 7 keeps h from running down to 0. With h =
        // 27 the letter is B, then h becomes 1 + 7 = 8, which gives I.
        tag += static_cast<char>('A' + h % 26);
        h = h / 26 + 7;
    }
    return tag;
}

// Glyphs may share bytes in the input, so the output can outgrow the 32-bit
// offsets that must address it: that program is refused.
std::string SubsetTrueTypeFont(std::string_view program, const std::vector<uint16_t>& glyphs) try {
    Source src;
    if (!ReadSource(program, src)) return {};
    const std::vector<uint8_t> keep = KeepFlags(src, glyphs);
    std::string glyf, loca;
    for (uint32_t g = 0; g < src.numGlyphs; ++g) {
        // Every old glyph gets an entry, so a dropped one has two equal offsets and reads as
        // empty. Keeping glyph 0 (20 bytes) and glyph 2 (15 bytes, padded to 16) out of three
        // writes 0, 20, 20, 36.
        SfntAppendU32(loca, CheckedCast<uint32_t>(glyf.size()));
        if (!keep[g]) continue;
        glyf += src.Glyph(static_cast<uint16_t>(g));
        if (glyf.size() % 2) glyf += '\0';
        if (GlyfGrowsTooMuch(glyf.size(), src.glyf.length)) return {};
    }
    SfntAppendU32(loca, CheckedCast<uint32_t>(glyf.size()));
    std::vector<std::pair<uint32_t, std::string>> out;
    // Each tag once, and no more bytes passed through than the program
    // holds: a directory repeating its records would multiply the copies.
    uint64_t passed = src.glyf.length;
    for (const Record& r : src.records) {
        if (std::any_of(out.begin(), out.end(), [&](const auto& t) { return t.first == r.tag; })) continue;
        if (r.tag == SfntTag("glyf"))
            out.emplace_back(r.tag, glyf);
        else if (r.tag == SfntTag("loca"))
            out.emplace_back(r.tag, loca);
        else if (r.tag == SfntTag("head"))
            out.emplace_back(r.tag, HeadCopy(src));
        else if (std::find(std::begin(kPassThrough), std::end(kPassThrough), r.tag) !=
                 std::end(kPassThrough)) {
            // A listed table that runs past the program refuses the whole subset, while the
            // compact way leaves out such an optional table.
            if (!src.Holds(r.table)) return {};
            passed += r.table.length;
            if (passed > program.size()) return {};
            out.emplace_back(r.tag, std::string(src.Bytes(r.table)));
        }
    }
    return AssembleSfnt(src.version, std::move(out));
} catch (const std::range_error&) {
    return {};
}

std::string SubsetTrueTypeFontCompact(std::string_view program, const std::vector<uint16_t>& glyphs,
                                      std::vector<uint16_t>& oldToNew) try {
    // Cleared first and filled only on success, so a refusal leaves it empty. It must not be the
    // same vector as glyphs, which is still to be read.
    oldToNew.clear();
    Source src;
    if (!ReadSource(program, src)) return {};
    const SfntBytes in(program);
    const SfntTable hhea = src.Find(SfntTag("hhea")), hmtx = src.Find(SfntTag("hmtx"));
    const SfntTable name = src.Find(SfntTag("name")), post = src.Find(SfntTag("post"));
    if (!hhea.Present() || !hmtx.Present() || !in.Holds(hhea.offset, 36)) return {};
    if (!src.Holds(hhea) || !src.Holds(src.Find(SfntTag("maxp"))) || !src.Holds(src.Find(SfntTag("head"))))
        return {};
    const uint16_t longs = in.U16(hhea.offset + 34);
    if (longs == 0) return {};
    // RetagNameTable rewrites only format 0 tables, so other name tables are refused up front.
    if (!name.Present() || name.length <= 5 || !src.Holds(name) || in.U16(name.offset) != 0) return {};
    // The tables copied whole fit in the program unless they overlap.
    uint64_t copied = src.glyf.length;
    for (uint32_t tag : {SfntTag("head"), SfntTag("hhea"), SfntTag("maxp"), SfntTag("name"), SfntTag("OS/2"),
                         SfntTag("cvt "), SfntTag("fpgm"), SfntTag("prep"), SfntTag("gasp")})
        if (src.Holds(src.Find(tag))) copied += src.Find(tag).length;
    if (copied > program.size()) return {};

    const std::vector<uint8_t> keep = KeepFlags(src, glyphs);
    std::vector<uint16_t> map(src.numGlyphs, 0), newToOld;
    for (uint32_t g = 0; g < src.numGlyphs; ++g) {
        if (!keep[g]) continue;
        // Old order is kept and glyph 0 stays 0: keeping 0, 4 and 9 gives map[4] = 1 and map[9] =
        // 2. Dropped glyphs also map to 0.
        map[g] = static_cast<uint16_t>(newToOld.size());
        newToOld.push_back(static_cast<uint16_t>(g));
    }
    const uint32_t newCount = static_cast<uint32_t>(newToOld.size());
    std::string glyf, loca, hmtxOut;
    for (uint16_t old : newToOld) {
        SfntAppendU32(loca, CheckedCast<uint32_t>(glyf.size()));
        std::string glyph(src.Glyph(old));
        if (IsComposite(glyph)) {
            WalkComponents(glyph, [&](uint64_t at) {
                const uint16_t c = SfntBytes(glyph).U16(at);
                // KeepFlags has already kept every component in range, so map[c] is its real new
                // id. Only the id is overwritten, so the record lengths the walk depends on do not
                // change.
                if (c < src.numGlyphs) SfntPutU16(glyph, static_cast<size_t>(at), map[c]);
            });
        }
        glyf += glyph;
        if (glyf.size() % 2) glyf += '\0';
        if (GlyfGrowsTooMuch(glyf.size(), src.glyf.length)) {
            oldToNew.clear();
            return {};
        }
        // Every kept glyph gets a full 4-byte record, which is why hhea's count of long records is
        // later set to newCount, like maxp's glyph count.
        const auto [advance, lsb] = LookupHMetric(in, hmtx, longs, old);
        SfntAppendU16(hmtxOut, advance);
        SfntAppendU16(hmtxOut, lsb);
    }
    SfntAppendU32(loca, CheckedCast<uint32_t>(glyf.size()));
    // The first 32 bytes hold the angle, underline and pitch values. Version 3 says that no glyph
    // names follow, as names listed by old glyph id would no longer fit. Without a readable post
    // the other fields are zero.
    std::string postOut = in.Holds(post.offset, 32) && post.Present()
                              ? std::string(program.substr(post.offset, 32))
                              : std::string(32, '\0');
    SfntPutU32(postOut, 0, 0x00030000u);

    std::vector<std::pair<uint32_t, std::string>> out;
    out.emplace_back(SfntTag("head"), HeadCopy(src));
    out.emplace_back(SfntTag("hhea"), WholeTableCopy(src, SfntTag("hhea"), 34, newCount));
    out.emplace_back(SfntTag("maxp"), WholeTableCopy(src, SfntTag("maxp"), 4, newCount));
    out.emplace_back(SfntTag("hmtx"), std::move(hmtxOut));
    out.emplace_back(SfntTag("loca"), std::move(loca));
    out.emplace_back(SfntTag("glyf"), std::move(glyf));
    // The input's cmap points to old glyph ids, so it cannot be carried over.
    out.emplace_back(SfntTag("cmap"), CompactSubsetCmap(newCount));
    out.emplace_back(SfntTag("post"), std::move(postOut));
    for (uint32_t tag :
         {SfntTag("OS/2"), SfntTag("cvt "), SfntTag("fpgm"), SfntTag("prep"), SfntTag("gasp")}) {
        const SfntTable t = src.Find(tag);
        if (t.Present() && t.length > 0 && src.Holds(t)) out.emplace_back(tag, std::string(src.Bytes(t)));
    }
    out.emplace_back(SfntTag("name"), RetagNameTable(src.Bytes(name), MakeSubsetTag(glyphs)));
    std::string result = AssembleSfnt(src.version, std::move(out));
    // Handed over only after assembly has succeeded.
    oldToNew = std::move(map);
    return result;
} catch (const std::range_error&) {
    oldToNew.clear();
    return {};
}

// Returns the table unchanged whenever it cannot be rewritten in full, so callers get either a
// complete new table or the old one.
std::string RetagNameTable(std::string_view nameTable, std::string_view tag) {
    const SfntBytes in(nameTable);
    if (in.Size() <= 5 || in.U16(0) != 0) return std::string(nameTable);
    const uint16_t count = in.U16(2), storage = in.U16(4);
    if (in.Size() < 6 + 12ull * count) return std::string(nameTable);
    std::string records, strings;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t rec = 6 + 12ull * i;
        const uint16_t platform = in.U16(rec), encoding = in.U16(rec + 2), language = in.U16(rec + 4);
        const uint16_t id = in.U16(rec + 6), length = in.U16(rec + 8);
        const uint64_t at = static_cast<uint64_t>(storage) + in.U16(rec + 10);
        if (!in.Holds(at, length)) return std::string(nameTable);
        const bool windows = platform == 3 && encoding == 1 && language == 0x0409;
        const bool mac = platform == 1 && encoding == 0 && language == 0;
        // Only Windows US English and Macintosh Roman English records survive, and only the
        // family, style, unique id, full and PostScript names.
        if (!(windows || mac) || !(id == 1 || id == 2 || id == 3 || id == 4 || id == 6)) continue;
        std::string text;
        if (id == 1 || id == 4 || id == 6) {
            for (char c : std::string(tag) + "+") {
                // Windows strings are big-endian UTF-16, so each tag character needs a zero byte
                // before it: a six-letter tag and the plus sign take 14 bytes there and 7 in a
                // Macintosh string.
                if (windows) text += '\0';
                text += c;
            }
        }
        text += nameTable.substr(at, length);
        // Lengths and offsets are 16-bit fields, so a larger string area could not be addressed.
        if (strings.size() + text.size() > 0xFFFF) return std::string(nameTable);
        for (uint32_t v : {uint32_t{platform}, uint32_t{encoding}, uint32_t{language}, uint32_t{id}})
            SfntAppendU16(records, v);
        SfntAppendU16(records, static_cast<uint32_t>(text.size()));
        // The offset is relative to the string storage, so it must be taken before the text is
        // appended.
        SfntAppendU16(records, static_cast<uint32_t>(strings.size()));
        strings += text;
        ++kept;
    }
    // Many records with empty strings can put the string storage past 16 bits.
    const std::optional<uint16_t> storageAt = TryCast<uint16_t>(6 + 12 * kept);
    // Storage starts after the 6-byte header and 12 bytes per record: 3 records put it at 42, and
    // 5460 is the most that fit.
    if (kept == 0 || !storageAt) return std::string(nameTable);
    std::string out;
    SfntAppendU16(out, 0);
    SfntAppendU16(out, kept);
    SfntAppendU16(out, *storageAt);
    return out + records + strings;
}

}  // namespace zorva
