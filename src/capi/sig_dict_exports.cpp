// Reading back a signature dictionary, by document or by the descriptor of
// a signed signature field. Every refusal tells the error channel why.

#include <string>
#include <string_view>
#include <vector>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/field_descriptors.h"
#include "forms/sig_dict.h"
#include "forms/signature_fields.h"
#include "foundation/checked_int.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

constexpr std::string_view kOp = "GetSigDict";

// Null for an empty text or list, as the record wants it.
const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }
const int32_t* ValuesOrNull(const std::vector<int32_t>& values) {
    return values.empty() ? nullptr : values.data();
}
const uint8_t* BytesOrNull(const std::string& bytes) {
    return bytes.empty() ? nullptr : reinterpret_cast<const uint8_t*>(bytes.data());
}

// Describes the signature of the field named fieldName (any when null) into
// out; out is left alone on failure.
int32_t FillSigDict(TRuzuvAduDoc& doc, const std::string* fieldName, ZorvaSigDict& out) {
    const char *subFilter = nullptr, *reason = nullptr, *location = nullptr, *name = nullptr;
    bool hasByteRange = false, described = false;
    if (!GetSigDictInfo(doc, subFilter, reason, location, name, hasByteRange, described, fieldName)) {
        if (fieldName)
            return WrongState(doc, kOp,
                              "The import file has no signed signature field \"" + *fieldName + "\"!");
        return WrongState(doc, kOp, "Neither the import file nor the document has a signature field!");
    }
    const SigDictRaw& raw = doc.Part<SigDictInspection>().raw;
    ZorvaSigDict record{};
    record.structSize = sizeof(ZorvaSigDict);
    record.byteRange = ValuesOrNull(raw.byteRangeVals);
    record.byteRangeCount = CheckedCast<uint32_t>(raw.byteRangeVals.size() / 2);
    record.cert = BytesOrNull(raw.certBytes);
    record.certLength = CheckedCast<uint32_t>(raw.certBytes.size());
    record.changes = ValuesOrNull(raw.changesVals);
    record.contactInfo = TextOrNull(raw.contactText);
    record.contents = BytesOrNull(raw.contentsBytes);
    record.contentsLength = CheckedCast<uint32_t>(raw.contentsBytes.size());
    record.filter = TextOrNull(raw.filterName);
    record.location = location;
    record.signTime = TextOrNull(raw.signTime);
    record.name = name;
    record.authTime = raw.authTime;
    record.authType = TextOrNull(raw.authType);
    record.reason = reason;
    record.revision = raw.revision >= 0 ? raw.revision : -1;
    record.subFilter = subFilter;
    record.version = raw.version;
    out = record;
    return -1;
}

}  // namespace

ZORVA_API int32_t pdfGetSigDict(void* handle, ZorvaSigDict* sigDict) {
    TRuzuvAduDoc* owner = nullptr;
    int32_t kind = 0;
    uint32_t field = 0;
    if (!Guarded(false, [&] { return ResolveFieldDescriptorH(handle, owner, kind, field); })) {
        return WithDoc(handle, 0, [&](TRuzuvAduDoc& doc) {
            if (!sigDict) return BadValue(doc, kOp);
            return FillSigDict(doc, nullptr, *sigDict);
        });
    }
    return WithDoc(owner->Handle(), 0, [&](TRuzuvAduDoc& doc) {
        if (!sigDict) return BadValue(doc, kOp);
        // Kind 3 also names the files of launch actions: only a signed
        // signature field is meant here.
        std::string name;
        if (kind != kDescSignedSigField || !FieldIsSignedSigH(doc, field, name)) {
            Refuse(doc, kErrInvalidHandle, kErrClassArgument, kOp,
                   "The descriptor names no signed signature field!");
            return 0;
        }
        return FillSigDict(doc, &name, *sigDict);
    });
}
