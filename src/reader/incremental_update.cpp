/*
 * Adds new and replaced objects to an existing PDF as a section appended after its bytes, which
 * stay as they are. Opening finds the last startxref, notes which form of cross-reference it leads
 * to, parses the base and turns down one that an appended section could not continue. Objects are
 * then staged by number, and a build writes them out, followed by a cross-reference section of the
 * same form whose /Prev leads back to the base. One of the two begin methods has to succeed first,
 * because the other methods work on the base it leaves behind. Failures put their reason in
 * lastError.
 */
#include "reader/incremental_update.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "foundation/checked_int.h"
#include "foundation/pdf_write.h"
#include "reader/xref_table.h"

namespace zorva {

namespace {

// The six white-space characters of PDF syntax; vertical tab (11) is not among them.
bool IsPdfWhite(uint8_t c) { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

// The base trailer's value under key when it is a reference.
// The dictionary holds the reference, which keeps the result alive.
const IPdfRefNums* RefIn(const IPtr<IPdfDict>& dict, const char* key) {
    if (!dict) return nullptr;
    IPtr<IPdfObj> v = dict->Get(key);
    // A direct value counts as absent, so a base whose /Root is written in place is refused by
    // Open.
    if (!v || v->Kind() != PdfObjKind::Ref) return nullptr;
    return dynamic_cast<const IPdfRefNums*>(v.get());
}

// Gives the caller a dictionary of its own, so keys put into it do not show up in src.
IPtr<IPdfDict> CopyDict(const IPtr<IPdfDict>& src) {
    IPtr<IPdfDict> d = PdfDict();
    for (int32_t i = 0; i < src->Count(); ++i) d->Put(src->KeyAt(i), src->ValAt(i));
    return d;
}

// One row of the cross-reference section. The offset counts from the start of the whole updated
// file, not of the section.
struct Recorded {
    uint32_t num;
    uint32_t gen;
    int64_t offset;
};

// Runs of consecutive numbers as (first, count), in the recorded order.
std::vector<std::pair<uint32_t, uint32_t>> Runs(const std::vector<Recorded>& recs) {
    std::vector<std::pair<uint32_t, uint32_t>> runs;
    for (const Recorded& r : recs) {
        // A run grows only when the number is the one right after it: 3, 4, 5, 9 gives (3, 3) and
        // (9, 1).
        if (!runs.empty() && runs.back().first + runs.back().second == r.num)
            ++runs.back().second;
        else
            runs.emplace_back(r.num, 1);
    }
    return runs;
}

}  // namespace

void PdfIncrementalUpdate::Reset() {
    // The base reads baseBytes: it goes first.
    base.reset();
    staged.clear();
    baseBytes.clear();
    lastError.clear();
    baseStartXRef = -1;
    baseUsesXRefStream = false;
    baseSize = 0;
    nextObjNum = 0;
}

// Returns false so that a bool method can pass it straight on. Methods of other types write
// "return Fail(...), 0", where the comma drops the false.
bool PdfIncrementalUpdate::Fail(const std::string& message) {
    lastError = message;
    return false;
}

bool PdfIncrementalUpdate::Begin(std::string bytes) {
    // Has to come first, since an earlier base still reads baseBytes until it is let go.
    Reset();
    // The stream made below looks into this member, so the string must not change while the base
    // is in use.
    baseBytes = std::move(bytes);
    return Open(IPtr<IPdfStream>(new MemoryViewStream(baseBytes.data(), baseBytes.size())));
}

// Leaves baseBytes empty, which is how Build knows that it cannot put the whole file together.
bool PdfIncrementalUpdate::BeginOver(const IPtr<IPdfStream>& file) {
    Reset();
    if (!file) return Fail("base too small to be a PDF");
    return Open(file);
}

bool PdfIncrementalUpdate::Open(const IPtr<IPdfStream>& file) {
    const int64_t length = file->Size();
    // This minimum also keeps length - 10, where the search below starts, from being negative.
    if (length < 16) return Fail("base too small to be a PDF");
    // The last keyword that ends before the last byte, searched backwards
    // in chunks: it is nearly always in the first one.
    constexpr int64_t kChunk = 1 << 16;
    std::string window;
    auto readAt = [&](int64_t offset, int64_t n) {
        window.resize(static_cast<size_t>(n));
        file->Seek(offset, SeekOrigin::Begin);
        // Cut to what was really read, so the window's size tells how many of its bytes are valid.
        window.resize(file->Read(window.data(), window.size()));
    };
    int64_t at = -1;
    for (int64_t hi = length - 10; hi >= 0 && at < 0;) {
        const int64_t lo = std::max<int64_t>(0, hi - kChunk + 1);
        // Reads 8 bytes past hi, so a keyword starting at the end of the chunk is seen whole. For
        // a length of 100000, hi is 99990 and lo 34455, which makes 65544 bytes, and the next pass
        // goes on from 34454.
        readAt(lo, hi - lo + 9);
        for (int64_t i = hi; i >= lo; --i) {
            const size_t rel = static_cast<size_t>(i - lo);
            if (rel + 9 <= window.size() && std::memcmp(window.data() + rel, "startxref", 9) == 0) {
                at = i;
                break;
            }
        }
        hi = lo - 1;
    }
    if (at < 0) return Fail("no startxref in base");
    // Byte by byte from an offset, through a small window.
    int64_t cursor = 0;
    int64_t windowStart = 0;
    window.clear();
    auto seekTo = [&](int64_t offset) {
        cursor = offset;
        windowStart = offset;
        window.clear();
    };
    // Gives the byte at cursor without moving it, or -1 at the end. Only the upper edge of the
    // window is tested, so between calls the cursor may only go forward; any other jump has to use
    // seekTo, which empties the window.
    auto peek = [&]() -> int {
        if (cursor >= length) return -1;
        if (cursor - windowStart >= static_cast<int64_t>(window.size())) {
            windowStart = cursor;
            readAt(cursor, std::min<int64_t>(4096, length - cursor));
            if (window.empty()) return -1;
        }
        return static_cast<uint8_t>(window[static_cast<size_t>(cursor - windowStart)]);
    };
    seekTo(at + 9);
    while (peek() >= 0 && IsPdfWhite(static_cast<uint8_t>(peek()))) ++cursor;
    // Digits beyond the file's length are out of range anyway: stop adding
    // once the value passes it, so a long run cannot overflow.
    int64_t value = 0;
    size_t digits = 0;
    for (int c = peek(); c >= '0' && c <= '9'; ++cursor, ++digits, c = peek())
        if (value <= length) value = value * 10 + (c - '0');
    if (digits == 0 || value == 0 || value >= length) return Fail("startxref value out of range");
    baseStartXRef = value;
    seekTo(value);
    while (peek() >= 0 && IsPdfWhite(static_cast<uint8_t>(peek()))) ++cursor;
    std::string keyword;
    for (int k = 0; k < 4 && peek() >= 0; ++k, ++cursor) keyword += static_cast<char>(peek());
    // Anything other than the keyword is taken for a cross-reference stream here. This decides the
    // form of section that BuildSection writes.
    baseUsesXRefStream = keyword != "xref";

    std::unique_ptr<PdfSourceDoc> doc;
    try {
        file->Seek(0, SeekOrigin::Begin);
        doc = std::make_unique<PdfSourceDoc>(file, std::string(), false);
    } catch (const std::bad_alloc&) {
        // Running out of memory says nothing about the file, so it is passed on. This handler must
        // stand before the next one, which would catch it too.
        throw;
    } catch (const std::exception&) {
        return Fail("base parse threw");
    }
    if (!doc->usable) return Fail("base does not parse as a PDF");
    if (doc->repaired)
        return Fail(
            "base xref needed the repair scan -- /Prev would point into a broken chain; use a full save");
    if (doc->XRef() && doc->XRef()->origin != 0)
        return Fail("base offsets count from a header after leading junk -- an update would mix two offset "
                    "origins; use a full save");
    if (doc->encrypted) return Fail("base is encrypted -- v1 cannot re-encrypt appended objects (G22)");
    IPtr<IPdfDict> trailer = doc->Trailer();
    if (!trailer || !RefIn(trailer, "Root")) return Fail("base has no trailer /Root");
    const int64_t declared = PdfGetInt(trailer->Get("Size"), 0);
    if (declared < 0 || declared > 50000000) return Fail("base /Size implausible");
    uint32_t s = static_cast<uint32_t>(declared);
    if (const XRefTable* xref = doc->XRef()) {
        for (const auto& [num, entry] : xref->entries) {
            (void)entry;
            // The highest number plus one; a number at the 32-bit limit has no successor.
            if (num == UINT32_MAX) return Fail("base /Size unusable");
            // Corrects a /Size that is too low: with 10 declared and an entry for object 14, s
            // becomes 15, and new numbers start after the objects in use.
            s = std::max(s, num + 1);
        }
    }
    if (s == 0) return Fail("base /Size unusable");
    // baseSize stays as it is from here on and tells old numbers from new ones, while nextObjNum
    // moves up as objects are added.
    baseSize = nextObjNum = s;
    // Set last, so after a failed opening base is null and the other methods refuse to work.
    base = std::move(doc);
    return true;
}

uint32_t PdfIncrementalUpdate::AllocObjNum() {
    if (!base) return 0;
    // The reader learns of objects after Begin (its recovery adds what it
    // finds when a reference is followed): a number it knows by now is taken.
    const XRefTable* xref = base->XRef();
    XRefEntry entry;
    // An entry of type 0 is free, so its number is not skipped.
    while (nextObjNum < UINT32_MAX &&
           (HasStaged(nextObjNum) || (xref && xref->GetEntry(nextObjNum, entry) && entry.type != 0)))
        ++nextObjNum;
    // 0 stands for failure, which works because object 0 is never a real object. lastError is left
    // to the caller.
    if (nextObjNum == UINT32_MAX) return 0;
    return nextObjNum++;
}

uint16_t PdfIncrementalUpdate::BaseGenOf(uint32_t objNum) const {
    if (!base || !base->XRef()) return 0;
    XRefEntry entry;
    if (!base->XRef()->GetEntry(objNum, entry)) return 0;
    // Objects kept in object streams have generation 0 by the rules of PDF, so their entries are
    // not asked for one.
    if (entry.type != 0 && entry.type != 1) return 0;
    return static_cast<uint16_t>(entry.gen);
}

bool PdfIncrementalUpdate::PutObject(uint32_t objNum, const IPtr<IPdfObj>& obj) {
    if (!base) return Fail("no update begun");
    if (objNum == 0) return Fail("object 0 is the free-list head, not a real object");
    if (!obj) return Fail("null staged object");
    // The number after it must exist: it is handed out next.
    if (objNum == UINT32_MAX) return Fail("object number too large");
    // Callers may choose a number themselves; moving past it keeps AllocObjNum from handing it out
    // again.
    if (objNum >= nextObjNum) nextObjNum = objNum + 1;
    // A replaced object keeps its generation from the base, because references name both numbers.
    // New objects start at 0.
    const uint32_t gen = objNum < baseSize ? BaseGenOf(objNum) : 0;
    // Staging a number again replaces what was staged for it before.
    staged[objNum] = Staged{gen, obj};
    return true;
}

IPtr<IPdfObj> PdfIncrementalUpdate::StagedAt(uint32_t objNum) const {
    auto it = staged.find(objNum);
    return it == staged.end() ? nullptr : it->second.obj;
}

IPtr<IPdfObj> PdfIncrementalUpdate::StagedOrResolve(uint32_t objNum) {
    IPtr<IPdfObj> s = StagedAt(objNum);
    if (s && s->Kind() != PdfObjKind::Null) return s;
    return base ? base->Resolve(objNum) : nullptr;
}

// Stages the annotation together with the one object that lists it: the array when /Annots is a
// reference, otherwise a copy of the page holding the longer list. Returns the annotation's
// number, or 0 with the reason in lastError.
uint32_t PdfIncrementalUpdate::AppendPageAnnot(int32_t pageIndex, const IPtr<IPdfDict>& annot) {
    lastError.clear();
    if (!base) return Fail("no update begun"), 0;
    if (!annot) return Fail("no annotation dict"), 0;
    const std::vector<uint32_t>& nums = base->GetPageObjNums();
    const uint32_t pageNum = pageIndex >= 0 && static_cast<size_t>(pageIndex) < nums.size()
                                 ? nums[static_cast<size_t>(pageIndex)]
                                 : 0;
    if (pageNum == 0) return Fail("page object number unresolved, idx=" + std::to_string(pageIndex)), 0;
    // A page staged earlier comes first, so a second annotation on it adds to the first instead of
    // losing it.
    IPtr<IPdfObj> pageObj = HasStaged(pageNum) ? StagedAt(pageNum) : base->Resolve(pageNum);
    IPtr<IPdfDict> page = DynamicIPtrCast<IPdfDict>(pageObj);
    if (!page) return Fail("page object did not resolve to a dict"), 0;

    // /P goes into a copy, which leaves the caller's dictionary as it was.
    IPtr<IPdfDict> a = CopyDict(annot);
    // The page's own generation, so /P names the object the base holds.
    a->Put("P", PdfRef(pageNum, BaseGenOf(pageNum)));

    IPtr<IPdfObj> v = page->Get("Annots");
    // In PDF a null value means the same as a missing key.
    if (v && v->Kind() == PdfObjKind::Null) v = nullptr;
    if (v && v->Kind() == PdfObjKind::Ref) {
        const uint32_t arrNum = dynamic_cast<IPdfRefNums*>(v.get())->RefObjNum();
        IPtr<IPdfObj> arr = StagedOrResolve(arrNum);
        IPtr<IPdfArray> items = DynamicIPtrCast<IPdfArray>(arr);
        // A reference that leads to a null object is accepted and starts an empty list; one that
        // gives nothing at all is an error.
        if (!arr || (!items && arr->Kind() != PdfObjKind::Null))
            return Fail("/Annots reference did not resolve to an array"), 0;
        // Numbered only now: following the reference may have shown the
        // reader an object under the next free number.
        uint32_t annotNum = AllocObjNum();
        // A dangling reference names no object the reader knows.
        if (annotNum == arrNum) annotNum = AllocObjNum();
        if (annotNum == 0) return Fail("no object number left"), 0;
        IPtr<IPdfArray> list = PdfArray();
        for (int32_t i = 0; items && i < items->Count(); ++i) list->Add(items->Items(i));
        list->Add(PdfRef(annotNum, 0));
        PutObject(annotNum, a);
        // Only the array is staged again. The page names it by number and needs no change.
        PutObject(arrNum, list);
        return annotNum;
    }
    IPtr<IPdfArray> old = DynamicIPtrCast<IPdfArray>(v);
    if (v && !old) return Fail("page /Annots is neither a reference nor an array"), 0;
    const uint32_t annotNum = AllocObjNum();
    if (annotNum == 0) return Fail("no object number left"), 0;
    // The new list goes into a copy, so the page object that was read is not altered.
    IPtr<IPdfDict> p = CopyDict(page);
    IPtr<IPdfArray> list = PdfArray();
    for (int32_t i = 0; old && i < old->Count(); ++i) list->Add(old->Items(i));
    list->Add(PdfRef(annotNum, 0));
    p->Put("Annots", list);
    PutObject(annotNum, a);
    PutObject(pageNum, p);
    return annotNum;
}

std::string PdfIncrementalUpdate::Build() {
    lastError.clear();
    if (!base) return Fail("no update begun"), std::string();
    // A base read in place is not held here: its caller writes it.
    if (baseBytes.empty()) return Fail("the base is not held -- build the section only"), std::string();
    const bool lineFeed = baseBytes.back() == '\n';
    // The section has to start on a new line. A base of 1000 bytes without a final line feed gets
    // one, so the offsets in the section count from 1001.
    const int64_t length = static_cast<int64_t>(baseBytes.size()) + (lineFeed ? 0 : 1);
    const std::string section = BuildSection(length);
    // BuildSection has already set lastError.
    if (section.empty()) return std::string();
    std::string out;
    out.reserve(static_cast<size_t>(length) + section.size());
    out = baseBytes;
    if (!lineFeed) out += '\n';
    out += section;
    return out;
}

// baseLength has to be the exact offset at which the caller will place the section, including a
// line feed added before it, as every recorded offset builds on it.
std::string PdfIncrementalUpdate::BuildSection(int64_t baseLength) {
    lastError.clear();
    if (!base) return Fail("no update begun"), std::string();
    if (staged.empty())
        return Fail("nothing staged -- refusing to append an empty update section"), std::string();
    IPtr<IPdfDict> trailer = base->Trailer();
    if (!trailer) return Fail("no trailer"), std::string();
    std::string out;
    // Objects go through sink and plain text straight into out. The offsets hold only because what
    // sink writes is in out at once.
    IPtr<IPdfStream> sink = NewAppendStream(out);
    std::vector<Recorded> recs;
    for (const auto& [num, s] : staged) {
        // Recorded before the object is written, when the size of out is still its starting point.
        // With a baseLength of 1001 and a first object of 60 bytes, the second one gets 1061.
        recs.push_back({num, s.gen, baseLength + static_cast<int64_t>(out.size())});
        WriteIndirectObj(sink, num, static_cast<uint16_t>(s.gen & 0xFFFF), s.obj);
    }
    const IPdfRefNums* root = RefIn(trailer, "Root");
    const IPdfRefNums* info = RefIn(trailer, "Info");
    IPtr<IPdfObj> id = trailer->Get("ID");

    if (!baseUsesXRefStream) {
        const int64_t xrefOffset = baseLength + static_cast<int64_t>(out.size());
        out += "xref\n";
        // Runs on across all the runs, which follow the order of recs.
        size_t k = 0;
        for (const auto& [first, count] : Runs(recs)) {
            out += std::to_string(first) + " " + std::to_string(count) + "\n";
            for (uint32_t j = 0; j < count; ++j, ++k) {
                char line[64];
                // A row of a classic table is exactly 20 bytes, because readers find rows by
                // position: 10 digits, a space, 5 digits, a space, n, CR and LF. Offset 1001 gives
                // "0000001001 00000 n".
                std::snprintf(line, sizeof line, "%010lld %05u n\r\n", static_cast<long long>(recs[k].offset),
                              static_cast<unsigned>(recs[k].gen & 0xFFFF));
                out += line;
            }
        }
        // The last staged number has to be the highest for this to hold. With a baseSize of 40, a
        // last number of 42 gives 43, and a last number of 12 leaves 40.
        const uint32_t size = std::max(baseSize, recs.back().num + 1);
        out += "trailer\n<< /Size " + std::to_string(size);
        if (root)
            out += " /Root " + std::to_string(root->RefObjNum()) + " " + std::to_string(root->RefGenNum()) +
                   " R";
        if (info)
            out += " /Info " + std::to_string(info->RefObjNum()) + " " + std::to_string(info->RefGenNum()) +
                   " R";
        if (id) {
            out += " /ID ";
            id->WritePdf(sink);
        }
        out += " /Prev " + std::to_string(baseStartXRef) + " >>\n";
        out += "startxref\n" + std::to_string(xrefOffset) + "\n%%EOF\n";
        return out;
    }

    // The cross-reference stream is an object too and lists itself. PutObject keeps nextObjNum
    // above the staged numbers, so this row belongs at the end. The number is not used up here, so
    // a later build can start from it again.
    const uint32_t x = nextObjNum;
    const int64_t streamOffset = baseLength + static_cast<int64_t>(out.size());
    recs.push_back({x, 0, streamOffset});
    std::string rows;
    rows.reserve(recs.size() * 7);
    for (const Recorded& r : recs) {
        if (r.offset > 0xFFFFFFFFLL)
            return Fail("offset exceeds the 4-byte /W field (file over 4 GiB)"), std::string();
        const uint64_t o = static_cast<uint64_t>(r.offset);
        // Seven bytes to match /W [1 4 2]: type 1 for an object in use, then offset and generation
        // with the high byte first. Offset 1001 (0x3E9) with generation 0 gives 01 00 00 03 E9 00
        // 00.
        const char row[7] = {1,
                             static_cast<char>(o >> 24),
                             static_cast<char>(o >> 16),
                             static_cast<char>(o >> 8),
                             static_cast<char>(o),
                             static_cast<char>((r.gen >> 8) & 0xFF),
                             static_cast<char>(r.gen & 0xFF)};
        rows.append(row, 7);
    }
    IPtr<IPdfStreamObj> xs = PdfStreamObj();
    xs->Put("Type", PdfNameObj("XRef"));
    // Added in 64 bits, since x can be 4294967295 and would wrap to 0.
    xs->Put("Size", PdfInt(int64_t{x} + 1));
    // Without /Index, readers would take the rows for objects counted from 0.
    IPtr<IPdfArray> index = PdfArray();
    for (const auto& [first, count] : Runs(recs)) {
        index->Add(PdfInt(first));
        index->Add(PdfInt(count));
    }
    xs->Put("Index", index);
    xs->Put("Prev", PdfInt(baseStartXRef));
    IPtr<IPdfArray> w = PdfArray();
    for (int width : {1, 4, 2}) w->Add(PdfInt(width));
    xs->Put("W", w);
    xs->Put("Root", trailer->Get("Root"));
    if (info) xs->Put("Info", trailer->Get("Info"));
    if (id) xs->Put("ID", id);
    xs->AdoptData(std::move(rows));
    WriteIndirectObj(sink, x, 0, xs);
    // Leads to the header of the cross-reference stream object, whose place was noted before it
    // was written.
    out += "startxref\n" + std::to_string(streamOffset) + "\n%%EOF\n";
    return out;
}

}  // namespace zorva
