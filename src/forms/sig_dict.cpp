#include "forms/sig_dict.h"

#include <unordered_set>

#include "document/doc.h"
#include "document/import_file_access.h"
#include "document/signing_state.h"
#include "forms/form_fields.h"
#include "foundation/checked_int.h"
#include "foundation/pdf_object.h"

namespace zorva {

namespace {

// Field trees deeper than this are damage, not forms.
constexpr int kMaxFieldLevel = 32;

// obj as a T when it is of that kind, else null: a stream is no
// dictionary here.
template <class T>
IPtr<T> OfKind(const IPtr<IPdfObj>& obj, PdfObjKind kind) {
    return obj && obj->Kind() == kind ? DynamicIPtrCast<T>(obj) : nullptr;
}
IPtr<IPdfDict> ToDict(const IPtr<IPdfObj>& obj) { return OfKind<IPdfDict>(obj, PdfObjKind::Dict); }
IPtr<IPdfArray> ToArray(const IPtr<IPdfObj>& obj) { return OfKind<IPdfArray>(obj, PdfObjKind::Array); }

// An integer that must fit 32 bits; anything else reads as missing.
int32_t Int32Or(const IPtr<IPdfObj>& obj, int32_t fallback) {
    return TryCast<int32_t>(PdfGetInt(obj, fallback)).value_or(fallback);
}

// The low 32 bits of an integer, two's complement (offsets of files beyond
// 4 GiB wrap, as a 32-bit signer would have written them).
int32_t Low32(const IPtr<IPdfObj>& obj) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(PdfGetInt(obj, 0))));
}

// Depth-first search of the import file's field tree for the first node of
// type Sig, with the wanted partial name, whose /V is a dictionary. A kid
// without /FT takes its parent's, as a signed field's check does. A node
// met twice is skipped, so a /Kids cycle ends.
class SignedFieldSearch {
public:
    SignedFieldSearch(const TRuzuvAduDoc& doc, const std::string* name) : doc_(doc), name_(name) {}

    IPtr<IPdfDict> InNodes(const IPtr<IPdfArray>& nodes, int level, const std::string& parentType = {}) {
        if (!nodes || level > kMaxFieldLevel) return nullptr;
        for (int32_t i = 0; i < nodes->Count(); ++i)
            if (IPtr<IPdfDict> sig = InNode(nodes->Items(i), level, parentType)) return sig;
        return nullptr;
    }

private:
    IPtr<IPdfObj> Deref(const IPtr<IPdfObj>& obj) const { return ImportFileDeref(doc_, obj); }

    IPtr<IPdfDict> InNode(const IPtr<IPdfObj>& entry, int level, const std::string& parentType) {
        const uint32_t ref = PdfGetRefNum(entry);
        const IPtr<IPdfDict> node = ToDict(Deref(entry));
        if (!node) return nullptr;
        if (ref != 0 ? !seenRefs_.insert(ref).second : !seenDirect_.insert(node.get()).second) return nullptr;
        // Held so that the address of a direct dictionary is not reused
        // while it stands in the seen set.
        held_.push_back(node);
        const IPtr<IPdfObj> ownType = Deref(node->Get("FT"));
        const std::string type = ownType ? PdfGetName(ownType) : parentType;
        if (type == "Sig" && (!name_ || PdfGetStr(Deref(node->Get("T"))) == *name_))
            if (IPtr<IPdfDict> sig = ToDict(Deref(node->Get("V")))) return sig;
        return InNodes(ToArray(Deref(node->Get("Kids"))), level + 1, type);
    }

    const TRuzuvAduDoc& doc_;
    const std::string* name_;
    std::unordered_set<uint32_t> seenRefs_;
    std::unordered_set<const IPdfDict*> seenDirect_;
    std::vector<IPtr<IPdfDict>> held_;
};

// The signature dictionary of the first signed field of the import file
// (of that partial name when name is given); null none.
IPtr<IPdfDict> FindImportedSignature(const TRuzuvAduDoc& doc, const std::string* name) {
    const IPtr<IPdfDict> catalog = ImportFileCatalog(doc);
    if (!catalog) return nullptr;
    const IPtr<IPdfDict> form = ToDict(ImportFileDeref(doc, catalog->Get("AcroForm")));
    if (!form) return nullptr;
    SignedFieldSearch search(doc, name);
    return search.InNodes(ToArray(ImportFileDeref(doc, form->Get("Fields"))), 1);
}

// Fills the texts and raw entries from sig. Entries the signer stores
// directly are read as they stand: a reference there reads as missing.
void Describe(const TRuzuvAduDoc& doc, const IPtr<IPdfDict>& sig, SigDictInspection& out) {
    const auto deref = [&doc](const IPtr<IPdfObj>& obj) { return ImportFileDeref(doc, obj); };
    out.texts[SigDictInspection::kSubFilter] = PdfGetName(sig->Get("SubFilter"));
    out.texts[SigDictInspection::kReason] = PdfGetStr(sig->Get("Reason"));
    out.texts[SigDictInspection::kLocation] = PdfGetStr(sig->Get("Location"));
    out.texts[SigDictInspection::kName] = PdfGetStr(sig->Get("Name"));

    SigDictRaw raw;
    if (const IPtr<IPdfArray> range = ToArray(deref(sig->Get("ByteRange")))) {
        raw.byteRangeVals.reserve(static_cast<size_t>(range->Count()));
        for (int32_t i = 0; i < range->Count(); ++i)
            raw.byteRangeVals.push_back(Low32(deref(range->Items(i))));
    }
    raw.contentsBytes = PdfGetStr(deref(sig->Get("Contents")));
    raw.filterName = PdfGetName(sig->Get("Filter"));
    raw.signTime = PdfGetStr(deref(sig->Get("M")));
    raw.contactText = PdfGetStr(deref(sig->Get("ContactInfo")));
    raw.revision = Int32Or(sig->Get("R"), -1);
    raw.version = Int32Or(sig->Get("V"), 0);
    const IPtr<IPdfObj> cert = deref(sig->Get("Cert"));
    if (const IPtr<IPdfArray> certs = ToArray(cert)) {
        if (certs->Count() > 0) raw.certBytes = PdfGetStr(deref(certs->Items(0)));
    } else {
        raw.certBytes = PdfGetStr(cert);
    }
    if (const IPtr<IPdfArray> changes = ToArray(deref(sig->Get("Changes"))))
        for (int32_t i = 0; i < changes->Count() && i < 3; ++i)
            raw.changesVals.push_back(Int32Or(deref(changes->Items(i)), 0));
    raw.authTime = Int32Or(sig->Get("Prop_AuthTime"), 0);
    raw.authType = PdfGetName(sig->Get("Prop_AuthType"));
    out.raw = std::move(raw);
}

}  // namespace

bool GetSigDictInfo(TRuzuvAduDoc& doc, const char*& subFilter, const char*& reason, const char*& location,
                    const char*& name, bool& hasByteRange, bool& described, const std::string* fieldName) {
    subFilter = reason = location = name = nullptr;
    hasByteRange = described = false;
    SigDictInspection& state = doc.Part<SigDictInspection>();
    state.Clear();

    if (const IPtr<IPdfDict> sig = FindImportedSignature(doc, fieldName)) {
        Describe(doc, sig, state);
        hasByteRange = sig->HasKey("ByteRange");
    } else {
        if (fieldName || !doc.Part<FormFields>().hasSigField) return false;
        // The document's own signature, as the signing save will write it.
        const SigningState& signing = doc.Part<SigningState>();
        state.texts[SigDictInspection::kSubFilter] =
            signing.docTimeStampMode ? "ETSI.RFC3161" : "adbe.pkcs7.detached";
        state.texts[SigDictInspection::kReason] = signing.reason;
        state.texts[SigDictInspection::kLocation] = signing.location;
        hasByteRange = signing.signingSaveRan || signing.deferredPrepared;
    }
    described = true;
    subFilter = state.texts[SigDictInspection::kSubFilter].c_str();
    reason = state.texts[SigDictInspection::kReason].c_str();
    location = state.texts[SigDictInspection::kLocation].c_str();
    name = state.texts[SigDictInspection::kName].c_str();
    return true;
}

}  // namespace zorva
