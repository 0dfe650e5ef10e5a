// Signing a document as it is closed: at once with a PKCS#12 identity, or
// in two steps around a signature the host makes; and whether a signature
// of the import file still covers it.

#include <cstring>
#include <string>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/field_descriptors.h"
#include "document/save_encryption.h"
#include "document/signing_state.h"
#include "forms/signature_fields.h"
#include "save/close_file.h"
#include "security/close_and_sign.h"
#include "security/sig_coverage.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// An 8-bit text of the record: the A form, else the low bytes of the W form.
std::string RecordText(const char* narrow, const uint16_t* wide) {
    if (narrow) return NarrowText(narrow);
    return NarrowText(wide);
}

// 2 when the signature covers the whole import file, 0 when bytes follow
// it, -1 with a message when there is nothing to check.
int32_t Verified(TRuzuvAduDoc& doc, const std::string* fieldName) {
    const int32_t result = VerifySigFieldFlagsH(doc, fieldName);
    if (result == -1)
        WrongState(doc, "VerifySignature",
                   "No signature with a byte range of the open import file could be checked!");
    return result;
}

}  // namespace

ZORVA_API int32_t pdfCloseAndSignFile(void* pdf, const char* pfxFile, const char* pfxPassword, const char* reason,
                                      const char* location) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const SaveOperation op("CloseAndSignFile");
        return ApiBool(DoCloseAndSign(doc, "CloseAndSignFile", NarrowText(pfxFile), NarrowText(pfxPassword),
                                      NarrowText(reason), NarrowText(location)));
    });
}

ZORVA_API int32_t pdfCloseAndSignFileEx(void* pdf, const char* openPwd, const char* ownerPwd, int32_t keyLen,
                                        int32_t restrictions, const char* pfxFile, const char* pfxPassword,
                                        const char* reason, const char* location) {
    constexpr std::string_view kOp = "CloseAndSignFileEx";
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (openPwd || ownerPwd || keyLen != 0 || restrictions != 0) {
            // Encryption asked for and not to be had fails before anything
            // is written, as a plain close with encryption does.
            if (!KeyLenKnown(keyLen))
                return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, kOp, "Invalid key length code!"));
            SaveEncryption& encryption = doc.Part<SaveEncryption>();
            if (encryption.TargetRefuses())
                return ApiBool(Refuse(doc, kErrGeneral, kErrClassState, kOp,
                                      "Encryption is not allowed with a conformance target!"));
            encryption.SetEncryptionReal(keyLen, NarrowText(openPwd), NarrowText(ownerPwd), restrictions);
        }
        const SaveOperation op("CloseAndSignFileEx");
        return ApiBool(DoCloseAndSign(doc, kOp, NarrowText(pfxFile), NarrowText(pfxPassword), NarrowText(reason),
                                      NarrowText(location)));
    });
}

ZORVA_API int32_t pdfCloseAndSignFileExt(void* pdf, TDeferredSignParams* params) {
    constexpr std::string_view kOp = "CloseAndSignFileExt";
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!params) return BadValue(doc, kOp);
        if (params->StructSize != sizeof(TDeferredSignParams))
            return WrongState(doc, kOp, "StructSize must be " + std::to_string(sizeof(TDeferredSignParams)) + "!");
        const std::string reason = RecordText(params->ReasonA, params->ReasonW);
        const std::string location = RecordText(params->LocationA, params->LocationW);
        params->cleared16 = nullptr;
        params->cleared24 = 0;
        params->cleared32 = nullptr;
        params->cleared40 = 0;
        const SaveOperation op("CloseAndSignFileExt");
        // A signature, not a document time stamp, whatever came before.
        doc.Part<SigningState>().docTimeStampMode = false;
        return ApiBool(DoPrepareDeferredSign(doc, kOp, reason, location));
    });
}

ZORVA_API int32_t pdfFinishSignature(void* pdf, const uint8_t* signature, uint32_t length) {
    constexpr std::string_view kOp = "FinishSignature";
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!signature || length == 0) return BadValue(doc, kOp);
        const std::string bytes(reinterpret_cast<const char*>(signature), length);
        return ApiBool(FinishDeferredSignH(doc, kOp, bytes));
    });
}

ZORVA_API int32_t pdfGetSignProcessByteRange(void* pdf, void* /*unused*/, int32_t index) {
    return WithDoc(pdf, 0, OnBadHandle{-1},
                   [&](TRuzuvAduDoc& doc) { return GetSignByteRangeVal(doc, index); });
}

ZORVA_API int32_t pdfGetSignProcessResult(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return doc.Part<SigningState>().signProcessState; });
}

ZORVA_API int32_t pdfVerifySignature(void* handle) {
    TRuzuvAduDoc* owner = nullptr;
    int32_t kind = 0;
    uint32_t field = 0;
    if (!Guarded(false, [&] { return ResolveFieldDescriptorH(handle, owner, kind, field); }))
        return WithDoc(handle, -1, [&](TRuzuvAduDoc& doc) { return Verified(doc, nullptr); });
    return WithDoc(owner->Handle(), -1, [&](TRuzuvAduDoc& doc) {
        std::string name;
        if (kind != kDescSignedSigField || !FieldIsSignedSigH(doc, field, name)) {
            Refuse(doc, kErrInvalidHandle, kErrClassArgument, "VerifySignature",
                   "The descriptor names no signed signature field!");
            return -1;
        }
        return Verified(doc, &name);
    });
}
