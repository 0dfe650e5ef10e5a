/*
 * Stores GDI+ and OCR settings in a document, names the embedded file a collection uses, and reads
 * out bookmark records and string lists. Work on a document runs inside WithDoc, and its refusals
 * are told on that document. The text handed out lives in doc.results, so a later call that writes
 * the same buffer replaces it. The value behind pdfSetDenyAllocAt belongs to the process instead
 * and needs no document.
 */
#include <atomic>
#include <cstddef>
#include <string>

#include "capi/bookmark_record.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc_identity.h"
#include "document/embedded_files.h"
#include "zorva/pdf.h"

using namespace zorva;

// Callers reach these fields by fixed offsets, so a field that moves would be filled in the wrong
// place without any error. destPos, for example, has the 32 bytes from 16 up to destType at 48.
static_assert(offsetof(ZorvaBookmarkEx, color) == 8 && offsetof(ZorvaBookmarkEx, destPos) == 16 &&
              offsetof(ZorvaBookmarkEx, destType) == 48 && offsetof(ZorvaBookmarkEx, open) == 72 &&
              offsetof(ZorvaBookmarkEx, parent) == 76 && offsetof(ZorvaBookmarkEx, style) == 88 &&
              offsetof(ZorvaBookmarkEx, title) == 104 && offsetof(ZorvaBookmarkEx, titleLen) == 112);

namespace {

// Shared by all documents and threads of the process, since its accessors take no handle. Being
// atomic, it can be set and read at the same time without a data race.
std::atomic<int32_t> g_denyAllocAt{0};

template <class C>
int32_t SetGdiPlusFileName(void* pdf, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocIdentity>().environment.gdiPlusFileName = NarrowText(name);
        return 1;
    });
}

// The item's bytes, or null, told on the channel, when the list or the item
// does not exist.
const std::string* StringListItem(TRuzuvAduDoc& doc, int32_t list, int32_t item) {
    constexpr std::string_view op = "GetStringListItem";
    const auto& lists = doc.Part<Attachments>().tables.fileLists;
    // Lists count from 1. The sign is tested before the cast, because a negative number turned
    // into size_t would become a huge one.
    if (list < 1 || static_cast<size_t>(list) > lists.size())
        return BadHandle(doc, op, static_cast<const std::string*>(nullptr));
    const auto& entries = lists[static_cast<size_t>(list) - 1].entries;
    // Items count from 0, unlike lists: list 2, item 0 is fileLists[1].entries[0]. An empty list
    // has no valid item.
    if (item < 0 || static_cast<size_t>(item) >= entries.size())
        return BadValue(doc, op, static_cast<const std::string*>(nullptr));
    // Points into the document's own table, so the callers copy the bytes before they return to
    // the host.
    return &entries[static_cast<size_t>(item)];
}

}  // namespace

ZORVA_API int32_t pdfSetOCREnginePathA(void* pdf, const char* enginePath, const char* dataDir) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocIdentity>().environment.ocrEnginePath = BytesFromHost(enginePath);
        doc.Part<DocIdentity>().environment.ocrDataDir = BytesFromHost(dataDir);
        // Success is -1 here, while the GDI+ setters below answer 1; hosts may compare with
        // either, so keep them apart.
        return -1;
    });
}

ZORVA_API int32_t pdfSetColDefFile(void* pdf, uint32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        Attachments& files = doc.Part<Attachments>();
        // The default file is a property of the collection, so there must be one before a handle
        // is looked at.
        if (!files.tables.collection) return WrongState(doc, "SetColDefFile", "Create a collection first!");
        // The setter decides first; the reasons are sorted out only after it refuses.
        if (!files.SetColDefFileH(CheckedCast<int32_t>(handle))) {
            // A deleted file keeps its handle: say so rather than call it unknown.
            if (handle >= 1 && handle <= files.tables.files.size() && !files.IsLive(handle)) {
                Refuse(doc, kErrInvalidValue, kErrClassArgument, "SetColDefFile",
                       "The embedded file " + std::to_string(handle) + " was deleted!");
                return 0;
            }
            return BadHandle(doc, "SetColDefFile");
        }
        return -1;
    });
}

ZORVA_API int32_t pdfSetGDIPlusFileNameA(void* pdf, const char* fileName) {
    return SetGdiPlusFileName(pdf, fileName);
}

ZORVA_API int32_t pdfSetGDIPlusFileName(void* pdf, const char* fileName) {
    return pdfSetGDIPlusFileNameA(pdf, fileName);
}

ZORVA_API int32_t pdfSetGDIPlusFileNameW(void* pdf, const uint16_t* fileName) {
    return SetGdiPlusFileName(pdf, fileName);
}

ZORVA_API int32_t pdfSetGDIPlusOptions(void* pdf, int32_t option, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocIdentity>().environment.gdiPlusOptions[option] = value;
        return 1;
    });
}

ZORVA_API int32_t pdfGetBookmarkEx(void* pdf, int32_t handle, ZorvaBookmarkEx* bookmark) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Tested before the call because the record is passed on as a reference, which a null
        // pointer cannot give.
        if (!bookmark) return BadValue(doc, "GetBookmarkEx");
        if (!FillBookmarkRecord(doc, handle, *bookmark)) return BadHandle(doc, "GetBookmarkEx");
        return -1;
    });
}

ZORVA_API int32_t pdfGetAllocCount(void) { return 0; }
ZORVA_API int32_t pdfGetDenyCount(void) { return 0; }
ZORVA_API int32_t pdfGetDenyAllocAt(void) { return g_denyAllocAt.load(); }
ZORVA_API void pdfSetDenyAllocAt(int32_t value) { g_denyAllocAt.store(value); }

ZORVA_API const char* pdfGetStringListItemA(void* pdf, int32_t list, int32_t item) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        const std::string* text = StringListItem(doc, list, item);
        if (!text) return nullptr;
        // Copied so that the pointer does not depend on the list, which may change later.
        doc.results.ansi = *text;
        return doc.results.ansi.c_str();
    });
}

ZORVA_API const char* pdfGetStringListItem(void* pdf, int32_t list, int32_t item) {
    return pdfGetStringListItemA(pdf, list, item);
}

ZORVA_API const uint16_t* pdfGetStringListItemW(void* pdf, int32_t list, int32_t item) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) -> const uint16_t* {
        const std::string* text = StringListItem(doc, list, item);
        if (!text) return nullptr;
        doc.results.wide.clear();
        // Widens each byte to one UTF-16 unit of the same value, so 0xE9 becomes U+00E9. Reading
        // through unsigned char matters: a signed 0xE9 would be extended to 0xFFE9.
        for (unsigned char c : *text) doc.results.wide.push_back(c);
        return reinterpret_cast<const uint16_t*>(doc.results.wide.c_str());
    });
}
