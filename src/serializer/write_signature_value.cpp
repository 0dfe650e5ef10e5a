// The signature value of a signing save: a dictionary with placeholders that
// the signing step overwrites in place once the whole file is written (the
// byte range by its ten-digit numbers, the signature by its hex digits), and
// the /V that ties it to exactly one signature field.

#include <string>

#include "document/doc.h"
#include "document/signing_state.h"
#include "forms/form_fields.h"
#include "foundation/pdf_write.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Room for the DER signature; a time-stamp token needs twice as much.
constexpr size_t kSignatureRoom = 8192;
constexpr size_t kSignatureRoomWithToken = 16384;
// Each placeholder is as wide as the widest number it may receive, so the
// signing step never moves a byte.
constexpr int64_t kByteRangePlaceholder = 9999999999;

}  // namespace

void DocSerializer::NumberSignatureValue() {
    sigValueNum_ = 0;
    sigValueField_ = -1;
    const SigningState& signing = doc_.Part<SigningState>();
    const FormFields& fields = doc_.Part<FormFields>();
    if (!signing.signingMode || !fields.hasSigField) return;
    sigValueNum_ = xref_.AllocObj();
    // One signature value belongs to one field: the adopted imported field,
    // else the first created field that is a signature field itself (the
    // one the signing step found), never a second one.
    if (signing.adoptedSigField) return;
    for (size_t i = 0; i < fields.createdFields.size(); ++i) {
        const IPtr<IPdfDict>& dict = fields.createdFields[i].fieldDict;
        if (dict && PdfGetName(dict->Get("FT")) == "Sig") {
            sigValueField_ = static_cast<int64_t>(i);
            return;
        }
    }
}

bool DocSerializer::ReceivesSignatureValue(const IPtr<IPdfObj>& source) const {
    if (sigValueNum_ == 0 || !source) return false;
    const IPtr<IPdfDict>& adopted = doc_.Part<SigningState>().adoptedSigField;
    return adopted && adopted.get() == source.get();
}

IPtr<IPdfDict> DocSerializer::WithSignatureValue(const IPdfDict& field) const {
    // A copy: the document's dictionary must not keep a /V that names this
    // save's numbers into a later save.
    IPtr<IPdfDict> copy = PdfDict();
    bool placed = false;
    for (int32_t i = 0; i < field.Count(); ++i) {
        const std::string key = field.KeyAt(i);
        if (key == "V") continue;
        copy->Put(key, field.ValAt(i));
        if (key == "P") {
            copy->Put("V", PdfRef(sigValueNum_, 0));
            placed = true;
        }
    }
    if (!placed) copy->Put("V", PdfRef(sigValueNum_, 0));
    return copy;
}

void DocSerializer::WriteSignatureValue() {
    if (sigValueNum_ == 0) return;
    const SigningState& signing = doc_.Part<SigningState>();
    IPtr<IPdfDict> sig = PdfDict();
    sig->Put("Filter", PdfNameObj("Adobe.PPKLite"));
    if (signing.docTimeStampMode) {
        sig->Put("Type", PdfNameObj("DocTimeStamp"));
        sig->Put("SubFilter", PdfNameObj("ETSI.RFC3161"));
    } else {
        sig->Put("Type", PdfNameObj("Sig"));
        sig->Put("SubFilter", PdfNameObj("adbe.pkcs7.detached"));
    }
    IPtr<IPdfArray> range = PdfArray();
    range->Add(PdfInt(0));
    for (int i = 0; i < 3; ++i) range->Add(PdfInt(kByteRangePlaceholder));
    sig->Put("ByteRange", range);
    // Never encrypted: the signing step writes plain digits into it, and
    // readers take a signature's /Contents as it stands.
    // A document time stamp is a token, authority certificates included.
    const bool token = !signing.timeStampUrl.empty() || signing.docTimeStampMode;
    const size_t room = token ? kSignatureRoomWithToken : kSignatureRoom;
    sig->Put("Contents", PdfUnsealedHexStr(std::string(room, '\0')));
    if (!signing.reason.empty()) sig->Put("Reason", PdfLitStr(signing.reason));
    if (!signing.location.empty()) sig->Put("Location", PdfLitStr(signing.location));
    if (!signing.docTimeStampMode && !signing.signingDate.empty())
        sig->Put("M", PdfLitStr(signing.signingDate));
    // Written in the file itself, never packed into an object stream: the
    // signing step finds and patches the placeholders as text.
    RecordObjStart(sigValueNum_);
    WriteIndirectObj(out_, sigValueNum_, 0, sig);
}

}  // namespace zorva
