/*
 * Answers questions about annotation records: type code, rectangle, colours, flags, texts, link
 * address and sound data. Most lookups go by handle through the document's annotation table, while
 * a few walk the table themselves to filter by page, link kind or sound. Texts are copied into
 * buffers owned by that table and handed out as raw pointers, so a caller must use or copy a
 * result before the next call that fills the same buffer. One function derives the type code for
 * all queries that report it, which keeps their answers consistent.
 */
#include "annotations/annot_queries.h"

#include <cstddef>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"

namespace zorva {

namespace {

// Links are told apart by what they point to, not by their subtype.
int32_t LinkTypeCode(int32_t linkKind) {
    if (linkKind == 2) return 17;  // web address
    if (linkKind == 3) return 2;   // file
    return 7;                      // page, named destination and anything else
}

// The codes 2, 7 and 17 are left out of the table because LinkTypeCode gives them out, and 24 is
// kept for unknown subtypes.
int32_t SubtypeCode(std::string_view subtype) {
    static constexpr std::pair<std::string_view, int32_t> kCodes[] = {
        {"Caret", 0},      {"Circle", 1},   {"FreeText", 3},     {"Highlight", 4},       {"Ink", 5},
        {"Line", 6},       {"Polygon", 8},  {"PolyLine", 9},     {"Popup", 10},          {"Square", 11},
        {"Squiggly", 12},  {"Stamp", 13},   {"StrikeOut", 14},   {"Text", 15},           {"Underline", 16},
        {"Widget", 18},    {"3D", 19},      {"Sound", 20},       {"FileAttachment", 21}, {"Redact", 22},
        {"Watermark", 23}, {"Movie", 25},   {"PrinterMark", 26}, {"Projection", 27},     {"RichMedia", 28},
        {"Screen", 29},    {"TrapNet", 30},
    };
    for (const auto& [name, code] : kCodes)
        if (name == subtype) return code;
    return 24;  // unknown, the empty subtype included
}

// An empty text becomes null, so callers cannot tell it from a missing one. The pointer belongs to
// the string passed in and is lost when that string changes.
const char* PtrOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// The last extra text under key when it is not empty, else the fallback.
void FillBuffer(std::string& buffer, const Annot& a, std::string_view key, const std::string& fallback) {
    // An entry set later outranks the record's own field. An empty or non-string entry falls
    // through to the fallback.
    std::string extra = FindExtraPutStr(a, key);
    buffer = extra.empty() ? fallback : std::move(extra);
}

}  // namespace

int32_t AnnotTypeOf(const Annot& annot) {
    // Either sign is enough to make a link. Without the subtype test, a record of another kind
    // with subtype "Link" would get 24, as SubtypeCode does not list that name.
    if (annot.kind == kAnnotLink || annot.subtype == "Link") return LinkTypeCode(annot.linkKind);
    return SubtypeCode(annot.subtype);
}

int32_t GetAnnotTypeH(TRuzuvAduDoc& doc, uint32_t annot) {
    const Annot* a = doc.Part<Annotations>().FindAnnotH(annot);
    return a ? AnnotTypeOf(*a) : -1;
}

bool GetAnnotBBoxH(TRuzuvAduDoc& doc, uint32_t annot, std::array<double, 4>& rect) {
    const Annot* a = doc.Part<Annotations>().FindAnnotH(annot);
    if (!a) return false;
    rect = a->rect;
    return true;
}

bool GetAnnotColorTypeH(TRuzuvAduDoc& doc, uint32_t annot, int32_t colorType, PackedColor& color) {
    const Annot* a = doc.Part<Annotations>().FindAnnotH(annot);
    if (!a) return false;
    // Type 0 asks for the interior colour, any other value for the main one. When the record lacks
    // that colour, the call fails and leaves the output untouched.
    const bool interior = colorType == 0;
    if (interior ? !a->hasInteriorColor : !a->hasColor) return false;
    color = interior ? a->interiorColor : a->color;
    return true;
}

int32_t GetAnnotFlagsCur(TRuzuvAduDoc& doc) {
    Annotations& table = doc.Part<Annotations>();
    if (table.currentAnnot == 0) return 4;
    const Annot* a = table.FindAnnotNoDrain(table.currentAnnot);
    // Print is what an annotation without flags is written with.
    return a && a->hasFlags ? static_cast<int32_t>(a->flags) : 4;
}

bool GetAnnotFullH(TRuzuvAduDoc& doc, uint32_t annot, AnnotFull& out) {
    Annotations& table = doc.Part<Annotations>();
    const Annot* a = table.FindAnnotH(annot);
    if (!a) return false;
    out.type = AnnotTypeOf(*a);
    out.rect = a->rect;
    out.color = a->hasColor ? a->color : 0;
    FillBuffer(table.contentsBuf, *a, "Contents", a->contents);
    FillBuffer(table.authorBuf, *a, "T", a->author);
    // Only imported and 3D records keep a name of their own.
    const bool ownName = a->kind == kAnnotImported || a->kind == kAnnot3D;
    // Other records get a name here only from an "NM" entry appended to their extras.
    FillBuffer(table.nameBuf, *a, "NM", ownName ? a->nm : std::string());
    FillBuffer(table.subjectBuf, *a, "Subj", a->subject);
    // The pointers are taken only after all four buffers are filled, since refilling a string can
    // move its storage. The next call of this function overwrites all four texts.
    out.author = PtrOrNull(table.authorBuf);
    out.contents = PtrOrNull(table.contentsBuf);
    out.name = PtrOrNull(table.nameBuf);
    out.subject = PtrOrNull(table.subjectBuf);
    // Records count pages from 0 and callers from 1, with 0 meaning no page: a stored 0 gives 1, a
    // stored -1 gives 0.
    out.page = a->page >= 0 ? static_cast<uint32_t>(a->page) + 1 : 0;
    return true;
}

bool GetPageAnnotFullByIdx(TRuzuvAduDoc& doc, int32_t index, AnnotBrief& out) {
    const int32_t page = doc.content.currentPage;
    if (page < 0 || index < 0) return false;
    // Annotations of the current page still queued by the page import are
    // annotations of that page too: take them over before counting.
    if (AnnotDrainDue(doc)) ImportPendingAnnotations(doc, 0);
    int32_t seen = 0;
    for (const Annot& a : doc.Part<Annotations>().table) {
        if (a.page != page) continue;
        // The comparison uses the count before it is raised. With records on pages 0, 2, 0 and
        // current page 0, index 1 passes over the first, ignores the second and returns the third.
        if (seen++ != index) continue;
        out.type = AnnotTypeOf(a);
        out.rect = a.rect;
        out.page = static_cast<uint32_t>(page) + 1;
        return true;
    }
    return false;
}

const char* GetAnnotLinkURIPtr(TRuzuvAduDoc& doc, uint32_t annot) {
    Annotations& table = doc.Part<Annotations>();
    // Cleared first, so that a handle without a web link gives null and not the address from an
    // earlier call.
    table.linkUriBuf.clear();
    for (const Annot& a : table.table) {
        if (a.handle == annot && a.linkKind == 2) {
            table.linkUriBuf = a.uri;
            break;
        }
    }
    return PtrOrNull(table.linkUriBuf);
}

const uint16_t* AnnotTextToWSlot(TRuzuvAduDoc& doc, int32_t slot, const std::string& text) {
    Annotations& table = doc.Part<Annotations>();
    // The cast turns a negative slot into a huge number, so one comparison rejects both ends.
    if (static_cast<uint32_t>(slot) >= table.wideSlots.size()) return nullptr;
    std::u16string& out = table.wideSlots[static_cast<size_t>(slot)];
    out.clear();
    // Only text starting with the big-endian byte order mark FE FF is converted. The slot is
    // already empty by now, so a refused call also ends the text it held before. A mark with
    // nothing after it gives an empty string, not null.
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0xFE ||
        static_cast<unsigned char>(text[1]) != 0xFF)
        return nullptr;
    // A trailing odd byte is half a unit and is dropped.
    for (size_t i = 2; i + 1 < text.size(); i += 2) {
        const auto hi = static_cast<unsigned char>(text[i]);
        const auto lo = static_cast<unsigned char>(text[i + 1]);
        // The high byte comes first: 20 AC becomes the unit 0x20AC.
        out.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
    static_assert(sizeof(char16_t) == sizeof(uint16_t));
    return reinterpret_cast<const uint16_t*>(out.c_str());
}

std::string FindExtraPutStr(const Annot& annot, std::string_view key) {
    // Setters append and never replace, so the search runs backwards to meet the newest entry
    // first. If that entry is not a string the result is empty; older entries under the key are
    // not tried.
    for (auto it = annot.extras.rbegin(); it != annot.extras.rend(); ++it) {
        if (it->first != key) continue;
        const IPtr<IPdfObj>& value = it->second;
        return value && value->Kind() == PdfObjKind::String ? PdfGetStr(value) : std::string();
    }
    return {};
}

const Annot* FindSoundAnnot(TRuzuvAduDoc& doc, uint32_t annot) {
    for (const Annot& a : doc.Part<Annotations>().table)
        if (a.handle == annot && a.hasSound) return &a;
    return nullptr;
}

const char* GetAnnotSoundStringPtr(TRuzuvAduDoc& doc, uint32_t annot) {
    const Annot* a = FindSoundAnnot(doc, annot);
    if (!a) return nullptr;
    // The buffer keeps a zero after the data; the data itself may hold zeros.
    std::string& buffer = doc.Part<Annotations>().soundBuf;
    // The copy separates the result from the record. No length is returned with the pointer, so
    // reading it as a C string stops at the first zero byte in the data.
    buffer = a->soundData;
    return buffer.c_str();
}

}  // namespace zorva
