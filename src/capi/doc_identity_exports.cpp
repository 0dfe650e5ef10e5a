/*
 * Lets a host read a document's identifiers, resource list, information entries and viewer
 * preferences, and set its catalog entries, orientation and page thumbnail. The work runs inside
 * WithDoc, which takes the host's handle and the answer to give when that handle names no
 * document; the lambda then calls the document part concerned. Catalog text is converted by its
 * character type, through one template shared by the 8-bit and UTF-16 exports. Text goes back as a
 * pointer, not as a copy into a buffer of the host's.
 */
#include <string>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/resource_list.h"
#include "document/doc_identity.h"
#include "document/doc_info.h"
#include "document/doc_settings.h"
#include "document/orientation.h"
#include "document/page.h"
#include "foundation/codepage.h"
#include "foundation/unicode_text.h"
#include "images/page_thumbnails.h"
#include "render/assembly/render_hooks.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// 8-bit catalog text: in ANSI mode the host sends UTF-8, which the catalog
// keeps in Windows-1252; text that has no such form stays as it came.
std::string GapAnsiToStrCat(const TRuzuvAduDoc& doc, const char* text) {
    std::string bytes = BytesFromHost(text);
    if (!doc.misc.ansiMode || bytes.empty()) return bytes;
    const std::u16string wide = u16_from_utf8(bytes);
    // The cap of 536,870,911 units keeps the cast to int below from overflowing.
    if (wide.empty() || wide.size() > static_cast<size_t>(INT32_MAX / 4)) return std::string();
    const int units = static_cast<int>(wide.size());
    // With no buffer and size 0 the call only measures; the second call writes. UTF-8 C3 A9
    // becomes the one unit U+00E9, so needed is 1 and the result is the single byte E9.
    const int needed = ZorvaWideCharToMultiByte(0, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return bytes;
    std::string narrow(static_cast<size_t>(needed), '\0');
    const int written =
        ZorvaWideCharToMultiByte(0, 0, wide.data(), units, narrow.data(), needed, nullptr, nullptr);
    if (written <= 0) return bytes;
    // Cuts the string to the bytes really written, so no zero padding from the measured size
    // reaches the catalog.
    narrow.resize(static_cast<size_t>(written));
    return narrow;
}

// UTF-16 catalog text keeps the low byte of each unit.
std::string CatalogText(const TRuzuvAduDoc&, const uint16_t* text) { return NarrowText(text); }
std::string CatalogText(const TRuzuvAduDoc& doc, const char* text) { return GapAnsiToStrCat(doc, text); }

// C picks the CatalogText overload for key and value alike, so only the 8-bit exports depend on
// ansiMode.
template <class C>
int32_t SetCatalogInfo(void* pdf, const C* key, const C* value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // An empty key is the only refusal.
        if (!doc.Part<DocIdentity>().SetCatalogInfo(CatalogText(doc, key), CatalogText(doc, value)))
            return NullString(doc, "SetCatalogInformation");
        return 1;
    });
}

}  // namespace

ZORVA_API const char* pdfGetDocumentIdentifierA(void* pdf, int32_t index, int32_t raw) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [&](TRuzuvAduDoc& doc) { return GetDocumentIdentifierA(doc, index, raw != 0); });
}

ZORVA_API const char* pdfGetDocumentIdentifier(void* pdf, int32_t index, int32_t raw) {
    return pdfGetDocumentIdentifierA(pdf, index, raw);
}

ZORVA_API const uint16_t* pdfGetDocumentIdentifierW(void* pdf, int32_t index, int32_t raw) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [&](TRuzuvAduDoc& doc) {
        // The cast only relabels the pointer; no text is copied here.
        return reinterpret_cast<const uint16_t*>(GetDocumentIdentifierW(doc, index, raw != 0));
    });
}

ZORVA_API const char* pdfGetDocumentResourceListA(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return GetDocumentResourceListA(doc); });
}

ZORVA_API const char* pdfGetDocumentResourceList(void* pdf) { return pdfGetDocumentResourceListA(pdf); }

ZORVA_API const uint16_t* pdfGetDocumentResourceListW(void* pdf) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [](TRuzuvAduDoc& doc) {
        return reinterpret_cast<const uint16_t*>(GetDocumentResourceListW(doc));
    });
}

ZORVA_API int32_t pdfSetCatalogInformationA(void* pdf, const char* key, const char* value) {
    return SetCatalogInfo(pdf, key, value);
}

ZORVA_API int32_t pdfSetCatalogInformation(void* pdf, const char* key, const char* value) {
    return pdfSetCatalogInformationA(pdf, key, value);
}

ZORVA_API int32_t pdfSetCatalogInformationW(void* pdf, const uint16_t* key, const uint16_t* value) {
    return SetCatalogInfo(pdf, key, value);
}

ZORVA_API int32_t pdfGetDocInfoEx(void* pdf, int32_t index, int32_t* key, uint64_t* reserved, char** value,
                                  int32_t* reserved2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Cleared before the lookup, so both hold 0 even when the index is refused. Each of the
        // four output pointers may be null.
        if (reserved) *reserved = 0;
        if (reserved2) *reserved2 = 0;
        int32_t code = 0;
        int32_t length = 0;
        const bool found = doc.Part<DocInformation>().GetDocInfoByIndex(index, &code, &length);
        if (key) *key = code;
        // Points into infoEnum, which belongs to the document, so the host should copy the text
        // before a later call changes it.
        if (value) *value = found ? doc.Part<DocInformation>().tables.infoEnum.data() : nullptr;
        // An entry with an empty value answers 0 as well, without complaint.
        return found ? length : BadValue(doc, "GetDocInfoEx");
    });
}

ZORVA_API int32_t pdfGetViewerPrefrences(void* pdf, int32_t* flags, int32_t* flags2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<DocSetup>().GetViewerPreferences(flags, flags2));
    });
}

ZORVA_API int32_t pdfSetOrientationEx(void* pdf, int32_t angle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Only an angle other than 0, 90, 180 or 270 refuses.
        if (!doc.Part<Orientation>().SetOrientationCompensation(angle)) return BadValue(doc, "SetOrientationEx");
        // Success is -1 here but 1 for the catalog and thumbnail exports, so a host should test
        // against 0.
        return -1;
    });
}

ZORVA_API int32_t pdfSetPageOrientation(void* pdf, void* pageHandle, int32_t angle) {
    // The page answers alone; the document, when the host names one, hears
    // why it refused.
    const int32_t result = WithObject<TRuzuvAduPage>(
        pageHandle, 0, [&](TRuzuvAduPage& page) { return ApiBool(SetPageOrientationH(page, angle)); });
    // A success returns before pdf is looked at, so pdf matters only for reporting a refusal.
    if (result != 0) return result;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // WithObject answered 0 for an unknown page and a refused angle alike; resolving the
        // handle again tells the two apart.
        if (!ResolveHandleAs<TRuzuvAduPage>(pageHandle)) return BadHandle(doc, "SetPageOrientation");
        return BadValue(doc, "SetPageOrientation");
    });
}

ZORVA_API int32_t pdfSetPageThumbnail(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        EnsureRenderer();
        std::string why;
        if (SetPageThumbnail(doc, &why)) return 1;
        // Without pages the call came too early, which is a state error; with pages the failure is
        // a general one. Both pass on the text in why.
        if (doc.content.pages.empty()) return WrongState(doc, "SetPageThumbnail", why);
        Refuse(doc, kErrGeneral, 0, "SetPageThumbnail", why);
        return 0;
    });
}
