// Conformance targets, the XMP packet and the recorded violations.

#include <algorithm>
#include <cstring>
#include <string>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "save/conformance.h"
#include "zorva/pdf.h"

using namespace zorva;

// Gives the host access to the XMP packet, the conformance check, its violations and the PDF
// version. The work is done by the document's Conformance part, except that pdfSetMetadata writes
// the stored packet directly. An answer of -1 means success in these calls, but in
// pdfCheckConformance it marks a failure such as an open page.
ZORVA_API int32_t pdfGetMetadata(void* pdf, int32_t reserved1, int32_t reserved2, const uint8_t** data,
                                 int32_t* size) {
    (void)reserved1, (void)reserved2;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!data || !size) return ApiBool(RefuseInvalid(doc, "GetMetadata"));
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (!doc.Part<Conformance>().GetDocMetadataOut(&bytes, &length)) return 0;
        // The size output is signed, so a packet above 2147483647 bytes is refused before either
        // output is written.
        const auto length32 = TryCast<int32_t>(length);
        if (!length32)
            return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, "GetMetadata",
                                  "The packet is too large for the size output!"));
        *data = bytes;
        *size = *length32;
        return -1;
    });
}

ZORVA_API int32_t pdfSetMetadata(void* pdf, int32_t reserved1, int32_t reserved2, const uint8_t* data,
                                 uint32_t size) {
    (void)reserved1, (void)reserved2;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::string& xmp = doc.content.metadataPacket;
        // Null data or a size of 0 removes the stored packet; otherwise the bytes are copied, so
        // the host may free its buffer afterwards.
        if (!data || size == 0)
            xmp.clear();
        else
            xmp.assign(reinterpret_cast<const char*>(data), size);
        return -1;
    });
}

ZORVA_API int32_t pdfCheckConformance(void* pdf, uint32_t type, uint32_t flags, void* userData,
                                      ZorvaConformanceViolationCallback onViolation,
                                      ZorvaConformanceIntentCallback onOutputIntent) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        if (doc.content.currentPage >= 0) {
            RefuseOpenPage(doc, "CheckConformance");
            return -1;
        }
        // A type beyond the int32_t range becomes -1 and does not wrap to some other code; the
        // message below still shows the number as the host gave it.
        const int32_t code = TryCast<int32_t>(type).value_or(-1);
        Conformance& conformance = doc.Part<Conformance>();
        // The target has to be accepted first. A nonzero answer goes back unchanged, and the
        // import check with its callbacks is not run.
        if (const int32_t refused = conformance.CheckConformanceH(code); refused != 0) {
            Refuse(doc, kErrInvalidValue, kErrClassArgument, "CheckConformance",
                   "Unknown conformance target " + std::to_string(type) + "!");
            return refused;
        }
        return conformance.CheckImportConformanceH(code, flags, userData, onViolation, onOutputIntent);
    });
}

ZORVA_API int32_t pdfGetConformanceViolationA(void* pdf, int32_t index, int32_t* code, char* message,
                                              int32_t bufSize) {
    // Set before the document handle is looked at, so a failed call does not leave an old code
    // behind.
    if (code) *code = 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr const char* kOp = "GetConformanceViolation";
        if (!code) return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, kOp, "The code output must not be null!"));
        std::string text;
        if (!doc.Part<Conformance>().GetConformanceViolationH(index, *code, text))
            return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, kOp,
                                  "There is no violation " + std::to_string(index) + "!"));
        // The text is optional: with a null buffer or no room the host gets the code alone. One
        // byte is kept for the terminator, so a bufSize of 5 receives 4 bytes and the zero.
        if (message && bufSize > 0) {
            const size_t n = std::min(text.size(), static_cast<size_t>(bufSize) - 1);
            std::memcpy(message, text.data(), n);
            message[n] = '\0';
        }
        return -1;
    });
}

ZORVA_API int32_t pdfSetPDFVersion(void* pdf, int32_t version) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (doc.Part<Conformance>().SetPDFVersionH(version)) return -1;
        // The message shows only the low 16 bits of the version: 65541 (0x10005) is reported as 5.
        return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, "SetPDFVersion",
                              "Unknown version code " + std::to_string(version & 0xFFFF) + "!"));
    });
}
