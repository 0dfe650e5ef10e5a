// Facts of the document's import file, and the imports of its information
// entries and encryption settings.

#include <cstring>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "import/import_facts.h"
#include "import/import_state.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// One text is shared by Fact and by the exports that refuse on their own, so the host sees the
// same message wherever the import file is absent.
constexpr const char* kNoImportFileText = "No import file is open!";

// The exports that dereference ctx.source without a null test of their own rely on this check
// having passed first.
bool ImportOpen(TRuzuvAduDoc& doc) { return ImportStateOf(doc).IsOpen(); }

// A fact that answers kNoImportFile without an import file tells the host why.
template <class Query>
int32_t Fact(void* pdf, const char* op, Query query, const char* exportName = __builtin_FUNCTION()) {
    // The exportName default is evaluated where Fact is called, so it holds the name of the
    // export. It is passed on explicitly because a name taken inside this template would be that
    // of Fact.
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (!ImportOpen(doc)) {
                Refuse(doc, kErrGeneral, kErrClassState, op, kNoImportFileText);
                return kNoImportFile;
            }
            // The query runs only with an open import file, so it may use the source directly. The
            // lambda has no declared return type, so a query must return the same type as
            // kNoImportFile or the template does not compile.
            return query(doc);
        },
        exportName);
}

}  // namespace

// The lambda dereferences source with no test of its own, which holds only because Fact has
// already checked that a file is open.
ZORVA_API int32_t pdfGetInPageCount(void* pdf) {
    return Fact(pdf, "GetInPageCount",
                [](TRuzuvAduDoc& doc) { return ImportStateOf(doc).ctx.source->PageCount(); });
}

ZORVA_API int32_t pdfGetInDocInfoCount(void* pdf) { return Fact(pdf, "GetInDocInfoCount", InDocInfoCount); }

ZORVA_API int32_t pdfGetInIsTrapped(void* pdf) { return Fact(pdf, "GetInIsTrapped", InIsTrapped); }

ZORVA_API int32_t pdfGetInFieldCount(void* pdf) { return Fact(pdf, "GetInFieldCount", InFieldCount); }

ZORVA_API int32_t pdfGetInIsSigned(void* pdf) { return Fact(pdf, "GetInIsSigned", InIsSigned); }

ZORVA_API int32_t pdfGetInIsCollection(void* pdf) { return Fact(pdf, "GetInIsCollection", InIsCollection); }

ZORVA_API int32_t pdfGetInIsTaggedPDF(void* pdf) { return Fact(pdf, "GetInIsTaggedPDF", InIsTaggedPDF); }

ZORVA_API int32_t pdfGetInIsXFAForm(void* pdf) { return Fact(pdf, "GetInIsXFAForm", InIsXFAForm); }

ZORVA_API int32_t pdfGetInEncryptionFlags(void* pdf) {
    return Fact(pdf, "GetInEncryptionFlags", InEncryptionFlags);
}

// 0 is an answer of its own here (no rotation, not encrypted): no message.
ZORVA_API int32_t pdfGetInOrientation(void* pdf, int32_t page) {
    return WithDoc(pdf, 0, [page](TRuzuvAduDoc& doc) { return InOrientation(doc, page); });
}

ZORVA_API int32_t pdfGetInIsEncrypted(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return InIsEncrypted(doc); });
}

ZORVA_API int32_t pdfGetInMetadata(void* pdf, int32_t, const uint8_t** buffer, int32_t* bufSize) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const unsigned char* data = nullptr;
        uint32_t size = 0;
        // On this exit neither of the host's variables has been written, so they keep their
        // earlier values.
        if (!ImportMetadataOut(doc, data, size)) return 0;
        // The size is unsigned and may exceed 2147483647, the most the host's int32_t can hold.
        // The conversion stands before both writes, so if it throws, the host is not left with a
        // pointer and no matching size.
        const int32_t hostSize = CheckedCast<int32_t>(size);
        if (buffer) *buffer = data;
        if (bufSize) *bufSize = hostSize;
        return -1;
    });
}

// A -1 does not prove that a file is open, since the call also gives it without one, and with no
// message.
ZORVA_API int32_t pdfGetInRepairMode(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        const PdfSourceDoc* source = ImportStateOf(doc).ctx.source.get();
        // Without an import file: the document's repair default, always on.
        return ApiBool(!source || source->repaired);
    });
}

ZORVA_API int32_t pdfGetInBBox(void* pdf, int32_t page, int32_t boxType, double* rect) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The order is the meaning of boxType, from 0 for ArtBox to 4 for MediaBox. The tests
        // against 2 and 4 below depend on it, so the names cannot be reordered alone.
        static constexpr const char* kBoxNames[] = {"ArtBox", "BleedBox", "CropBox", "TrimBox", "MediaBox"};
        // The cast lets one comparison catch both ends: -1 becomes 4294967295, which is above 4.
        // This must come before kBoxNames is indexed. Pages count from 1, so 0 is refused too.
        if (!rect || static_cast<uint32_t>(boxType) > 4 || page <= 0)
            return ApiBool(RefuseInvalid(doc, "GetInBBox"));
        if (!ImportOpen(doc))
            return ApiBool(Refuse(doc, kErrGeneral, kErrClassState, "GetInBBox", kNoImportFileText));
        PdfSourceDoc& source = *ImportStateOf(doc).ctx.source;
        double box[4] = {};
        auto read = [&](const char* name) {
            return source.GetPageBox(page - 1, name, box[0], box[1], box[2], box[3]);
        };
        // A missing box falls back as readers show it: the crop box, then
        // the media box (the crop box itself only to the media box).
        bool found = read(kBoxNames[boxType]);
        // A missing ArtBox (0) tries CropBox and then MediaBox. A missing CropBox (2) skips this
        // line, having just been read, and goes to MediaBox. A missing MediaBox (4) tries nothing
        // more and ends in the 0 below, with rect untouched.
        if (!found && boxType != 4 && boxType != 2) found = read("CropBox");
        if (!found && boxType != 4) found = read("MediaBox");
        if (!found) return 0;
        // Four doubles are copied, so the host's array must have room for four.
        std::memcpy(rect, box, sizeof box);
        return -1;
    });
}

ZORVA_API int32_t pdfGetInDocInfo(void* pdf, int32_t key, const uint16_t** value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const char16_t* text = nullptr;
        const int32_t length = QueryImportDocInfo(doc, key, text);
        // The pointer is written whatever the length is, so the host gets null when the query
        // leaves text unset. No conversion takes place: the host sees the UTF-16 units themselves.
        if (value) *value = reinterpret_cast<const uint16_t*>(text);
        return length;
    });
}

ZORVA_API int32_t pdfGetInDocInfoEx(void* pdf, int32_t index, int32_t* key, const char** keyText,
                                    const char** value, int32_t* reserved) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        int32_t code = 0, length = 0;
        const char* name = nullptr;
        const char* bytes = nullptr;
        const bool found = ImportDocInfoByIndex(doc, index, code, name, bytes, length);
        // The outputs are written even when no entry was found, unlike in pdfGetInMetadata. The
        // locals start as 0 and null so that the host never receives uninitialised values; it
        // should go by the return value.
        if (key) *key = code;
        if (keyText) *keyText = name;
        if (value) *value = bytes;
        if (reserved) *reserved = 0;
        return ApiBool(found);
    });
}

ZORVA_API int32_t pdfGetInEncryptionInfo(void* pdf, ZorvaInEncryptionInfo* info) {
    return WithDoc(pdf, 0, [info](TRuzuvAduDoc& doc) {
        if (!info) return ApiBool(RefuseInvalid(doc, "GetInEncryptionInfo"));
        int32_t keyLen = 0;
        uint32_t restrictions = 0;
        // The result has three cases: below 0 there is no import file, 1 means encrypted, and
        // anything else leaves the structure zeroed apart from its size and still answers -1. The
        // host therefore has to read the encrypted field, not the return value.
        const int32_t result = ImportEncInfoQuery(doc, keyLen, restrictions);
        if (result < 0)
            return ApiBool(
                Refuse(doc, kErrGeneral, kErrClassState, "GetInEncryptionInfo", kNoImportFileText));
        // The clearing waits until the failures are past, so a refused call leaves the host's
        // structure alone. The size must be set after it, or it would be wiped.
        std::memset(info, 0, sizeof *info);
        info->structSize = sizeof(ZorvaInEncryptionInfo);
        if (result == 1) {
            info->keyLen = keyLen;
            info->encrypted = -1;
            info->restrictions = static_cast<int32_t>(restrictions);
        }
        return -1;
    });
}

ZORVA_API int32_t pdfGetInPrintSettings(void* pdf, ZorvaPrintSettings* settings) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!settings) return ApiBool(RefuseInvalid(doc, "GetInPrintSettings"));
        // The open import file is only a condition here: the values come from the query on the
        // same handle below, and nothing is read from the source.
        if (!ImportOpen(doc))
            return ApiBool(Refuse(doc, kErrGeneral, kErrClassState, "GetInPrintSettings", kNoImportFileText));
        // The document's own settings, filled exactly as their own query does.
        return pdfGetPrintSettings(pdf, settings);
    });
}

ZORVA_API int32_t pdfImportDocInfo(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        if (!ImportOpen(doc))
            return ApiBool(Refuse(doc, kErrGeneral, kErrClassState, "ImportDocInfo", kNoImportFileText));
        // A 0 can also come from here, after the file test has passed, so it does not by itself
        // mean that no file is open.
        return ApiBool(ImportDocInfoInternal(doc, false));
    });
}

ZORVA_API int32_t pdfImportEncryptionSettings(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        if (!ImportOpen(doc))
            return ApiBool(
                Refuse(doc, kErrGeneral, kErrClassState, "ImportEncryptionSettings", kNoImportFileText));
        // An unencrypted file changes nothing, and that is no failure.
        ImportEncryptionSettings(doc);
        // This reports that a file was open and the import ran; it does not tell the host whether
        // any setting changed.
        return -1;
    });
}
