// Exports of the header and footer lines: the simple save-time lines, the
// immediate stamping and reading its settings back.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "capi/export_frame.h"
#include "capi/text_checks.h"
#include "foundation/unicode_text.h"
#include "text/decorations.h"
#include "zorva/pdf.h"

using namespace zorva;

// Hosts pass this record across the C interface as raw memory, so a field that moves must stop the
// build here instead of shifting what they read and write.
static_assert(sizeof(ZorvaHeaderFooter) == 112);
static_assert(offsetof(ZorvaHeaderFooter, fontNameA) == 40);
static_assert(offsetof(ZorvaHeaderFooter, fontSize) == 56);
static_assert(offsetof(ZorvaHeaderFooter, fontType) == 64);
static_assert(offsetof(ZorvaHeaderFooter, lastPage) == 88);
static_assert(offsetof(ZorvaHeaderFooter, marginTop) == 104);
// The 96 bytes are also the step from one record to the next in the host's array: items[2] starts
// at byte 192.
static_assert(sizeof(ZorvaHeaderFooterItem) == 96);
static_assert(offsetof(ZorvaHeaderFooterItem, fontNameA) == 24);
static_assert(offsetof(ZorvaHeaderFooterItem, isHeader) == 56);
static_assert(offsetof(ZorvaHeaderFooterItem, offsetX) == 64);
static_assert(offsetof(ZorvaHeaderFooterItem, textA) == 72);
static_assert(offsetof(ZorvaHeaderFooterItem, textLength) == 88);

namespace {

constexpr uint32_t kSettingsSize = 112;
// Two lines, header and footer, with three positions each; the place array in RequestFault has the
// same six cells.
constexpr uint32_t kMaxItems = 6;
// Makes a load hand out textA instead of textW, and is the one caller flag that FillSettings
// keeps.
constexpr uint32_t kFlagEightBit = 0x08;
constexpr uint32_t kFlagRequireBates = 0x20;
constexpr uint32_t kFlagAcceptAny = 0x40;
// With this bit a load returns its result and writes neither the records nor the return buffers.
constexpr uint32_t kFlagQueryOnly = 0x80;
// Written into the records on load; its meaning belongs to the hosts.
constexpr int32_t kLoadMark = 39;

using Setter = void (Decorations::*)(std::u16string_view, std::u16string_view, std::u16string_view, uint32_t,
                                     int32_t, double);

// A size of 0 or less keeps meaning the default size.
template <class C>
int32_t SetLine(void* pdf, std::string_view op, Setter setter, const C* left, const C* centre, const C* right,
                uint32_t color, int32_t firstPage, double size) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Runs before the setter, so a refused size leaves the lines set earlier as they were.
        if (!CheckTextNumbers(doc, op, size)) return 0;
        (doc.Part<Decorations>().*setter)(DrawnText(left), DrawnText(centre), DrawnText(right), color,
                                          firstPage, size);
        // Success is -1 here, as in pdfAddHeaderFooter, and 0 stands for failure; hosts should
        // test for nonzero, not for 1.
        return -1;
    });
}

// UTF-16 names are kept as UTF-8; 8-bit names byte for byte.
std::string FontName(const uint16_t* wide, const char* narrow) {
    // The wide name wins when both are given, and an empty one is not replaced by the narrow name,
    // which is the rule HasFontName tests by.
    if (wide) return utf8_from_u16(U16FromHost(wide));
    return BytesFromHost(narrow);
}

HdrFtrInitCpp RequestOf(const ZorvaHeaderFooter& s) {
    HdrFtrInitCpp r;
    r.first = s.firstPage;
    r.last = s.lastPage;
    r.flags = s.flags;
    r.color = s.color;
    r.cs = s.colorSpace;
    r.font = FontName(s.fontNameW, s.fontNameA);
    r.size = s.fontSize;
    r.ml = s.marginLeft;
    r.mb = s.marginBottom;
    r.mr = s.marginRight;
    r.mt = s.marginTop;
    return r;
}

// A UTF-16 name, when given, is the one read, even when empty.
bool HasFontName(const uint16_t* wide, const char* narrow) { return wide ? *wide != 0 : narrow && *narrow; }

// The first field of the records whose number no page can hold, or empty.
std::string UnfitNumber(const ZorvaHeaderFooter& s, const ZorvaHeaderFooterItem* items, uint32_t count) {
    const std::pair<const char*, float> fields[] = {{"fontSize", s.fontSize},
                                                    {"marginLeft", s.marginLeft},
                                                    {"marginBottom", s.marginBottom},
                                                    {"marginRight", s.marginRight},
                                                    {"marginTop", s.marginTop}};
    for (const auto& [name, value] : fields)
        if (!IsPdfCoordinate(value)) return std::string("settings.") + name;
    // Items without a text are checked as well, so a host has to clear the records it leaves
    // unused but still counts.
    for (uint32_t i = 0; i < count; ++i) {
        const std::pair<const char*, float> itemFields[] = {
            {"fontSize", items[i].fontSize}, {"offsetX", items[i].offsetX}, {"offsetY", items[i].offsetY}};
        for (const auto& [name, value] : itemFields)
            if (!IsPdfCoordinate(value)) return "items[" + std::to_string(i) + "]." + name;
    }
    return {};
}

// What makes the request one the stamping refuses, named by its field, or
// empty when it may go ahead; the same rules the stamping applies.
std::string RequestFault(const ZorvaHeaderFooter& s, const ZorvaHeaderFooterItem* items, uint32_t count,
                         int32_t pageCount) {
    if ((s.flags & 3u) == 0) return "settings.flags selects no pages (bit 0 even pages, bit 1 odd pages)!";
    // Item index per place: header left, centre, right, footer left, centre, right.
    int32_t place[6] = {-1, -1, -1, -1, -1, -1};
    for (uint32_t i = 0; i < count; ++i) {
        const ZorvaHeaderFooterItem& item = items[i];
        // Skipped ahead of the position test, so an item without text may hold any position;
        // SlotOf applies the same test for used.
        if (item.textLength == 0 || (!item.textW && !item.textA)) continue;
        const std::string name = "items[" + std::to_string(i) + "]";
        // Has to come before the index is formed: header position 3 would land in cell 3, which is
        // footer left.
        if (item.position < 0 || item.position > 2) return name + ".position must be 0, 1 or 2!";
        // A footer item at position 1 gets cell 1 + 3 = 4. The reference lets the test and the
        // store below work on the same cell.
        int32_t& at = place[item.position + (item.isHeader != 0 ? 0 : 3)];
        if (at >= 0)
            return name + " takes the place of items[" + std::to_string(at) + "] (isHeader, position)!";
        at = static_cast<int32_t>(i);
        // Written as a negation so that NaN fails too; an item without a font name may leave its
        // size at 0.
        if (HasFontName(item.fontNameW, item.fontNameA) && !(item.fontSize > 0))
            return name + ".fontSize must be above 0 with a font name!";
    }
    // Without a font of its own the request takes that of the first place used.
    const int32_t* first = std::find_if(std::begin(place), std::end(place), [](int32_t i) { return i >= 0; });
    // Must stay ahead of the font test, which reads through first. First means first in place
    // order, not item order: with items[0] at footer left and items[1] at header right, items[1]
    // is the one whose font counts.
    if (first == std::end(place)) return "No item holds a text (textA or textW with textLength)!";
    if (!HasFontName(s.fontNameW, s.fontNameA) &&
        !HasFontName(items[*first].fontNameW, items[*first].fontNameA))
        return "No font: settings.fontNameA and fontNameW are not set (pdfInitHeaderFooter sets Helvetica)!";
    // A firstPage below 1 becomes 1, and a lastPage outside the document becomes its last page.
    // With 10 pages, 3 and 0 give 3 to 10, while 12 and 0 give 12 to 10 and are refused.
    const int32_t from = s.firstPage < 1 ? 1 : s.firstPage;
    const int32_t to = s.lastPage >= 1 && s.lastPage <= pageCount ? s.lastPage : pageCount;
    if (to < from) return "settings.firstPage lies after the last page!";
    return {};
}

HdrFtrSlotCpp SlotOf(const ZorvaHeaderFooterItem& item) {
    HdrFtrSlotCpp slot;
    slot.used = item.textLength != 0 && (item.textW || item.textA);
    if (slot.used) {
        // textLength counts UTF-16 units for textW and bytes for textA; no terminator is looked
        // for, so the host's count decides how much is read.
        if (item.textW)
            slot.text.assign(item.textW, item.textW + item.textLength);
        else
            slot.text = WinAnsiDecode(std::string_view(item.textA, item.textLength));
    }
    slot.header = item.isHeader != 0;
    // Can wrap to a huge number for an unused slot, since RequestFault skips those; for a used one
    // it is 0 to 2.
    slot.position = static_cast<uint32_t>(item.position);
    slot.font = FontName(item.fontNameW, item.fontNameA);
    slot.size = item.fontSize;
    slot.inheritColor = item.colorSpace == -1;
    slot.color = item.color;
    slot.cs = item.colorSpace;
    slot.sx = item.offsetX;
    slot.sy = item.offsetY;
    return slot;
}

void FillSettings(ZorvaHeaderFooter& s, const HdrFtrLoadedCpp& loaded, uint32_t callerFlags,
                  HFRetBufs& bufs) {
    s.firstPage = loaded.first;
    s.lastPage = loaded.last;
    // Flags 0x03 from the document and 0x48 from the caller give 0x0B: the eight-bit choice
    // survives, the accept-any bit does not.
    s.flags = static_cast<uint32_t>(loaded.flags) | (callerFlags & kFlagEightBit);
    s.color = loaded.color;
    s.colorSpace = loaded.cs;
    s.fontSize = static_cast<float>(loaded.size);
    s.reserved2[0] = kLoadMark;
    s.reserved2[1] = 0;
    s.marginLeft = static_cast<float>(loaded.ml);
    s.marginBottom = static_cast<float>(loaded.mb);
    s.marginRight = static_cast<float>(loaded.mr);
    s.marginTop = static_cast<float>(loaded.mt);
    // The strings are stored first because the record gets pointers into them; changing bufs later
    // would leave the host with dangling pointers.
    bufs.defaultFontA = loaded.font;
    bufs.defaultFontW = u16_from_utf8(loaded.font);
    const bool named = !loaded.font.empty();
    s.fontNameA = named ? bufs.defaultFontA.c_str() : nullptr;
    s.fontNameW = named ? reinterpret_cast<const uint16_t*>(bufs.defaultFontW.c_str()) : nullptr;
    s.fontType = bufs.fontType.c_str();
}

// The index i is the place of the slot in all four buffer arrays too, so each record points at
// strings of its own.
void FillItem(ZorvaHeaderFooterItem& item, const HdrFtrLoadedCpp::Rec& rec, size_t i, bool eightBit,
              HFRetBufs& bufs) {
    // Leaves null in the text pointer not chosen below and in both font pointers when the font has
    // no name.
    std::memset(&item, 0, sizeof item);
    bufs.textA[i] = rec.text;
    bufs.textW[i] = u16_from_utf8(rec.text);
    if (eightBit) {
        item.textA = bufs.textA[i].c_str();
        item.textLength = static_cast<uint32_t>(bufs.textA[i].size());
    } else {
        item.textW = reinterpret_cast<const uint16_t*>(bufs.textW[i].c_str());
        item.textLength = static_cast<uint32_t>(bufs.textW[i].size());
    }
    item.color = rec.color;
    item.colorSpace = rec.cs;
    item.reserved2[0] = kLoadMark;
    item.fontSize = static_cast<float>(rec.size);
    item.offsetX = static_cast<float>(rec.sx);
    item.offsetY = static_cast<float>(rec.sy);
    item.isHeader = rec.header ? -1 : 0;
    item.position = rec.position;
    bufs.fontA[i] = rec.font;
    bufs.fontW[i] = u16_from_utf8(rec.font);
    if (!rec.font.empty()) {
        item.fontNameA = bufs.fontA[i].c_str();
        item.fontNameW = reinterpret_cast<const uint16_t*>(bufs.fontW[i].c_str());
    }
}

}  // namespace

ZORVA_API int32_t pdfSetPageHeaderA(void* pdf, const char* left, const char* centre, const char* right,
                                    uint32_t color, int32_t firstPage, double fontSize) {
    return SetLine(pdf, "SetPageHeader", &Decorations::SetPageHeaderH, left, centre, right, color, firstPage,
                   fontSize);
}

ZORVA_API int32_t pdfSetPageHeaderW(void* pdf, const uint16_t* left, const uint16_t* centre,
                                    const uint16_t* right, uint32_t color, int32_t firstPage,
                                    double fontSize) {
    return SetLine(pdf, "SetPageHeader", &Decorations::SetPageHeaderH, left, centre, right, color, firstPage,
                   fontSize);
}

ZORVA_API int32_t pdfSetPageHeader(void* pdf, const char* left, const char* centre, const char* right,
                                   uint32_t color, int32_t firstPage, double fontSize) {
    return pdfSetPageHeaderA(pdf, left, centre, right, color, firstPage, fontSize);
}

ZORVA_API int32_t pdfSetPageFooterA(void* pdf, const char* left, const char* centre, const char* right,
                                    uint32_t color, int32_t firstPage, double fontSize) {
    return SetLine(pdf, "SetPageFooter", &Decorations::SetPageFooterH, left, centre, right, color, firstPage,
                   fontSize);
}

ZORVA_API int32_t pdfSetPageFooterW(void* pdf, const uint16_t* left, const uint16_t* centre,
                                    const uint16_t* right, uint32_t color, int32_t firstPage,
                                    double fontSize) {
    return SetLine(pdf, "SetPageFooter", &Decorations::SetPageFooterH, left, centre, right, color, firstPage,
                   fontSize);
}

ZORVA_API int32_t pdfSetPageFooter(void* pdf, const char* left, const char* centre, const char* right,
                                   uint32_t color, int32_t firstPage, double fontSize) {
    return pdfSetPageFooterA(pdf, left, centre, right, color, firstPage, fontSize);
}

// The checks run from the records themselves to the document and its pages, and the stamping is
// reached only when all pass.
ZORVA_API int32_t pdfAddHeaderFooter(void* pdf, const ZorvaHeaderFooter* settings,
                                     const ZorvaHeaderFooterItem* items, uint32_t count) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "AddHeaderFooter";
        // Each refusal names the field at fault, so a host sees which one to set.
        const auto refuse = [&](const std::string& reason) {
            return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, op, reason));
        };
        if (!settings) return refuse("The settings record is null!");
        // Tested before the other fields are read, as a shorter record would end in front of them.
        if (settings->structSize != kSettingsSize)
            return refuse("settings.structSize is " + std::to_string(settings->structSize) +
                          ", must be 112 (set it, then call pdfInitHeaderFooter)!");
        if (!items) return refuse("The item records are null!");
        // count bounds the loops over items, so it is checked before UnfitNumber reads the first
        // record.
        if (count < 1 || count > kMaxItems)
            return refuse("count is " + std::to_string(count) + ", must be 1 to 6!");
        if (const std::string field = UnfitNumber(*settings, items, count); !field.empty())
            return refuse(field + " is not a number a page can hold!");
        if (!CheckOpenDocument(doc, op)) return 0;
        // A state error, not an argument error: no value in the records could make it pass. Below
        // it pageCount is at least 1.
        if (doc.content.pages.empty())
            return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassState, op, "The document has no pages!"));
        const auto pageCount = static_cast<int32_t>(doc.content.pages.size());
        if (const std::string fault = RequestFault(*settings, items, count, pageCount); !fault.empty())
            return refuse(fault);
        std::vector<HdrFtrSlotCpp> slots;
        for (uint32_t i = 0; i < count; ++i) slots.push_back(SlotOf(items[i]));
        if (doc.Part<Decorations>().AddHeaderFooterH(RequestOf(*settings), slots) == 1) return -1;
        // What is left is a font that cannot be loaded.
        return refuse("The font cannot be loaded!");
    });
}

ZORVA_API int32_t pdfLoadHeaderFooterSettings(void* pdf, ZorvaHeaderFooter* settings,
                                              ZorvaHeaderFooterItem* items) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        if (!settings) return ApiBool(RefuseInvalid(doc, "LoadHeaderFooterSettings"));
        if (!CheckOpenDocument(doc, "LoadHeaderFooterSettings")) return 0;
        // The flags are read only from a record large enough to hold them.
        uint32_t size = 0;
        // Copies just the leading size, since nothing is known yet about how much of the record
        // the host provided.
        std::memcpy(&size, settings, sizeof size);
        uint32_t flags = 0;
        if (size >= offsetof(ZorvaHeaderFooter, color)) std::memcpy(&flags, &settings->flags, sizeof flags);
        HdrFtrLoadedCpp loaded;
        const int32_t result = doc.Part<Decorations>().LoadHeaderFooterSettingsH(
            (flags & kFlagQueryOnly) != 0, (flags & kFlagRequireBates) != 0, (flags & kFlagAcceptAny) != 0,
            {}, loaded);
        // A query or an unsuccessful load ends before the buffers are reset, so this code leaves
        // the strings of an earlier load in place.
        if ((flags & kFlagQueryOnly) != 0 || result <= 0) return result;
        HFRetBufs& bufs = doc.Part<Decorations>().settings.retBufs;
        // Ends the life of the strings an earlier load on this document handed out; the new ones
        // live in the document, so they outlast this call.
        bufs = HFRetBufs();
        // Any other size leaves the settings unwritten while the items below are still filled.
        if (size == kSettingsSize) FillSettings(*settings, loaded, flags, bufs);
        // There is no count for items, so the array needs room for every index below
        // loaded.slots.size(); records of unused slots are left as they were.
        if (items)
            for (size_t i = 0; i < loaded.slots.size(); ++i)
                if (loaded.slots[i].used)
                    FillItem(items[i], loaded.slots[i], i, (flags & kFlagEightBit) != 0, bufs);
        return result;
    });
}
