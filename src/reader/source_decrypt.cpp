// Opening the standard security handler of a source file and decrypting
// the objects read from it.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "foundation/checked_int.h"
#include "foundation/crypto_aes.h"
#include "reader/source_doc.h"
#include "reader/source_lock.h"

namespace zorva {

namespace {

std::string StoredBytes(const IPtr<IPdfStreamObj>& s) {
    return s->DataSize() ? std::string(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize())
                         : std::string();
}

// The algorithm code of a crypt filter's /CFM under /V v; nullopt for a
// method this handler does not offer. A missing /CFM is taken for the
// file's own cipher, as writers that omit it mean.
std::optional<int32_t> MethodOf(const std::string& cfm, int64_t v, int32_t keyBytes) {
    if (cfm == "None") return kCryptIdentity;
    if (v == 5) {
        if (cfm == "AESV3" || cfm.empty()) return 3;
        return std::nullopt;
    }
    if (cfm == "V2" || cfm.empty()) return keyBytes > 5 ? 1 : 0;
    if (cfm == "AESV2") return 2;
    return std::nullopt;  // AES-256 belongs to /V 5 only
}

// The crypt filter a /StmF, /StrF or /Crypt names: /Identity always means
// no decryption, other names look in the file's list.
std::optional<int32_t> FilterNamed(const std::string& name, const PdfCryptState& crypt) {
    if (name == "Identity") return kCryptIdentity;
    for (const auto& [filterName, algorithm] : crypt.namedFilters)
        if (filterName == name) return algorithm;
    return std::nullopt;
}

// A stream whose first filter is /Crypt: the name of the crypt filter its
// parameters give (/Identity when none), and the stream dictionary without
// that step, since the data is plain once it is decrypted.
std::optional<std::string> TakeCryptStep(const IPtr<IPdfStreamObj>& s) {
    const IPtr<IPdfObj> filter = s->Get("Filter");
    const IPtr<IPdfArray> chain = DynamicIPtrCast<IPdfArray>(filter);
    const bool single = !chain && PdfGetName(filter) == "Crypt";
    if (!single && !(chain && chain->Count() > 0 && PdfGetName(chain->Items(0)) == "Crypt"))
        return std::nullopt;
    const char* parmsKey = s->HasKey("DecodeParms") ? "DecodeParms" : "DP";
    const IPtr<IPdfObj> parms = s->Get(parmsKey);
    const IPtr<IPdfArray> parmList = DynamicIPtrCast<IPdfArray>(parms);
    const IPtr<IPdfDict> own =
        DynamicIPtrCast<IPdfDict>(parmList && parmList->Count() > 0 ? parmList->Items(0) : parms);
    std::string name = own ? PdfGetName(own->Get("Name")) : std::string();
    if (name.empty()) name = "Identity";
    if (single || chain->Count() == 1) {
        s->Drop("Filter");
        s->Drop(parmsKey);
        return name;
    }
    IPtr<IPdfArray> rest = PdfArray();
    for (int32_t i = 1; i < chain->Count(); ++i) rest->Add(chain->Items(i));
    s->Put("Filter", rest);
    if (parmList) {
        IPtr<IPdfArray> restParms = PdfArray();
        for (int32_t i = 1; i < parmList->Count(); ++i) restParms->Add(parmList->Items(i));
        s->Put(parmsKey, restParms);
    } else if (parms) {
        s->Drop(parmsKey);
    }
    return name;
}

// Key lengths in bytes to try for /V below 5 (bits 0: /Length missing).
// /V 0 and 1 always use 40 bits. Above, a /Length of 40 to 128 bits in
// steps of 8 is taken as given. A missing or impossible one is tried as the
// 40-bit default, or as the whole bytes it names, and then as the 128-bit
// key that the writers which drop or garble it use, as other readers do. A
// wrong length cannot match the /U entry, so a second try opens no file
// that its right key would not.
std::vector<int32_t> KeyLengthsToTry(int64_t v, int64_t bits) {
    if (v < 2) return {5};
    if (bits >= 40 && bits <= 128 && bits % 8 == 0) return {static_cast<int32_t>(bits / 8)};
    const int32_t first = bits > 40 && bits < 128 ? static_cast<int32_t>(bits / 8) : 5;
    return bits >= 128 ? std::vector<int32_t>{16} : std::vector<int32_t>{first, 16};
}

// A filter of /CF whose method this handler does not offer: refused only
// when something names it.
constexpr int32_t kUnsupportedMethod = INT32_MIN;
// A filter whose key the file was opened without: its streams stay locked.
constexpr int32_t kLockedMethod = INT32_MIN + 1;

// Fills the crypt-filter methods of an opened file: /StmF for streams,
// /StrF for strings, /EFF for embedded files, and every filter of /CF for
// the streams that name their own.
template <class Deref>
CryptRefusal ReadCryptFilters(PdfCryptState& crypt, const IPtr<IPdfDict>& enc, int64_t v, Deref&& deref) {
    crypt.namedFilters.clear();
    crypt.stringAlgorithm = crypt.streamAlgorithm = crypt.embeddedFileAlgorithm = crypt.algorithm;
    // Below /V 4 one cipher serves everything; an AES-256 key under another
    // /V is read as /V 5.
    if (v != 4 && crypt.algorithm != 3) return CryptRefusal::None;
    const int64_t version = crypt.algorithm == 3 ? 5 : 4;
    if (const IPtr<IPdfDict> filters = deref(enc->Get("CF")))
        for (int32_t i = 0; i < filters->Count(); ++i) {
            const IPtr<IPdfDict> filter = deref(filters->ValAt(i));
            const std::optional<int32_t> method =
                MethodOf(filter ? PdfGetName(filter->Get("CFM")) : std::string(), version, crypt.keyLength);
            crypt.namedFilters.emplace_back(filters->KeyAt(i), method.value_or(kUnsupportedMethod));
        }
    // Missing /StmF and /StrF mean /Identity; a missing /EFF means /StmF.
    struct Entry {
        const char* key;
        int32_t* slot;
        const char* fallback;
    };
    for (const Entry& e : {Entry{"StmF", &crypt.streamAlgorithm, "Identity"},
                           Entry{"StrF", &crypt.stringAlgorithm, "Identity"},
                           Entry{"EFF", &crypt.embeddedFileAlgorithm, nullptr}}) {
        std::string name = PdfGetName(enc->Get(e.key));
        if (name.empty() && !e.fallback) {
            *e.slot = crypt.streamAlgorithm;
            continue;
        }
        if (name.empty()) name = e.fallback;
        const std::optional<int32_t> method = FilterNamed(name, crypt);
        if (!method) return CryptRefusal::Damaged;
        if (*method == kUnsupportedMethod) return CryptRefusal::UnsupportedMethod;
        *e.slot = *method;
    }
    return CryptRefusal::None;
}

}  // namespace

void PdfSourceDoc::SetupDecryptor() {
    decrypting = false;
    encrypted = false;
    cryptRefusal = CryptRefusal::None;
    if (!usable || !xref || !xref->trailer) return;
    // Held: resolving /Encrypt may replace the table by a scan whose trailer
    // lacks the /ID the key is made from.
    const IPtr<IPdfDict> trailer = xref->trailer;
    const IPtr<IPdfObj> value = trailer->Get("Encrypt");
    if (!value) return;
    encrypted = true;
    if (auto ref = dynamic_cast<IPdfRefNums*>(value.get()))
        encryptObjNum = TryCast<int32_t>(ref->RefObjNum()).value_or(-1);
    const IPtr<IPdfDict> enc = DerefDict(value);
    if (!enc) {
        cryptRefusal = CryptRefusal::Damaged;
        usable = false;
        return;
    }
    if (PdfGetName(enc->Get("Filter")) != "Standard") {
        cryptRefusal = CryptRefusal::OtherHandler;
        usable = false;
        return;
    }
    if (!OpenStandardHandler(enc, trailer)) {
        usable = false;
        return;
    }
    decrypting = true;
    // What was read to open the file was read without the key; an object
    // stream among it would hold undecrypted members.
    objCache.clear();
    objStm_ = ObjStmCache{};
}

bool PdfSourceDoc::OpenStandardHandler(const IPtr<IPdfDict>& enc, const IPtr<IPdfDict>& trailer) {
    // Entries are read as stored: a reference among them counts as missing.
    const int64_t v = PdfGetInt(enc->Get("V"), 0);
    const int64_t r = PdfGetInt(enc->Get("R"), 0);
    const int32_t version = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    const int32_t revision = static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    const int64_t lengthBits = PdfGetInt(enc->Get("Length"), 0);  // 0: missing
    // /P is a 32-bit field; some writers store it as an unsigned number.
    const int32_t permissions = static_cast<int32_t>(static_cast<uint32_t>(PdfGetInt(enc->Get("P"), 0)));
    const std::string owner = PdfGetStr(enc->Get("O"));
    const std::string user = PdfGetStr(enc->Get("U"));
    // Clear metadata is allowed from /V 4 on; the key then depends on it too.
    const bool encryptMetadata = v == 4 || v == 5 ? PdfGetBool(enc->Get("EncryptMetadata"), true) : true;
    const bool tryEmpty = !skipEmptyUserPwd;
    bool opened = false;
    size_t userNeeded = 0;
    if (v == 5 || r >= 5) {
        const std::string userKey = PdfGetStr(enc->Get("UE"));
        const std::string ownerKey = PdfGetStr(enc->Get("OE"));
        auto open = [&](const std::string& pwd) {
            return CryptOpenAES256(crypt, permissions, owner, user, userKey, ownerKey, pwd, revision);
        };
        opened = (tryEmpty && open(std::string())) || ((!tryEmpty || !password.empty()) && open(password));
        userNeeded = 48;
    } else {
        // The key length and cipher of /V 4 come from its crypt filters:
        // the one for streams, or "StdCF" when streams are not encrypted.
        bool aes = false;
        int64_t bits = lengthBits;
        if (v == 4) {
            const IPtr<IPdfDict> filters = DerefDict(enc->Get("CF"));
            std::string main = PdfGetName(enc->Get("StmF"));
            if (main.empty() || main == "Identity") main = PdfGetName(enc->Get("StrF"));
            if (main.empty() || main == "Identity") main = "StdCF";
            const IPtr<IPdfDict> standard = filters ? DerefDict(filters->Get(main)) : nullptr;
            const std::string method = standard ? PdfGetName(standard->Get("CFM")) : std::string();
            if (method == "AESV3") {
                cryptRefusal = CryptRefusal::UnsupportedMethod;
                return false;
            }
            aes = method == "AESV2";
            // /Length of a crypt filter is in bytes as most writers give it,
            // in bits when it cannot be bytes.
            if (!enc->HasKey("Length")) {
                const int64_t filterLength = standard ? PdfGetInt(standard->Get("Length"), 16) : 16;
                bits = filterLength <= 32 ? filterLength * 8 : filterLength;
            }
        }
        std::string id0;
        if (const IPtr<IPdfArray> ids = DynamicIPtrCast<IPdfArray>(trailer->Get("ID")))
            if (ids->Count() > 0) id0 = PdfGetStr(ids->Items(0));
        for (const int32_t keyBytes : KeyLengthsToTry(v, bits)) {
            auto open = [&](const std::string& pwd) {
                return CryptOpen(crypt, version, revision, keyBytes, permissions, owner, user, id0, pwd, aes,
                                 encryptMetadata);
            };
            opened = (tryEmpty && open(std::string())) ||
                     ((!tryEmpty || !password.empty()) && open(password)) ||
                     (!password.empty() && CryptOpenOwner(crypt, version, revision, keyBytes, permissions,
                                                          owner, user, id0, password, aes, encryptMetadata));
            if (opened) break;
        }
        if (!opened && (r < 2 || r > 4)) {
            cryptRefusal = CryptRefusal::UnsupportedMethod;
            return false;
        }
        userNeeded = r == 2 ? 32 : 16;
    }
    if (opened) {
        crypt.encryptMetadata = encryptMetadata;
        cryptRefusal =
            ReadCryptFilters(crypt, enc, v, [this](const IPtr<IPdfObj>& o) { return DerefDict(o); });
        return cryptRefusal == CryptRefusal::None;
    }
    if (user.size() < userNeeded)
        cryptRefusal = CryptRefusal::Damaged;
    else if ((v == 4 || v == 5) && OpenWithoutAttachmentKey(enc, permissions, encryptMetadata))
        return true;
    else
        cryptRefusal = password.empty() ? CryptRefusal::NeedsPassword : CryptRefusal::WrongPassword;
    return false;
}

bool PdfSourceDoc::OpenWithoutAttachmentKey(const IPtr<IPdfDict>& enc, int32_t permissions,
                                            bool encryptMetadata) {
    const IPtr<IPdfDict> filters = DerefDict(enc->Get("CF"));
    auto filterNamed = [&](const std::string& name) {
        return filters && !name.empty() ? DerefDict(filters->Get(name)) : nullptr;
    };
    auto identity = [&](const std::string& name) {
        if (name.empty() || name == "Identity") return true;
        const IPtr<IPdfDict> filter = filterNamed(name);
        return filter && PdfGetName(filter->Get("CFM")) == "None";
    };
    // The document's strings and streams must be in clear, and the
    // attachments' filter asks for its password only when one is opened.
    if (!identity(PdfGetName(enc->Get("StmF"))) || !identity(PdfGetName(enc->Get("StrF")))) return false;
    const IPtr<IPdfDict> attachments = filterNamed(PdfGetName(enc->Get("EFF")));
    if (!attachments || PdfGetName(attachments->Get("AuthEvent")) != "EFOpen") return false;
    crypt.ready = false;
    crypt.fileKey.clear();
    crypt.permissions = permissions;
    crypt.encryptMetadata = encryptMetadata;
    crypt.stringAlgorithm = crypt.streamAlgorithm = kCryptIdentity;
    crypt.embeddedFileAlgorithm = kLockedMethod;
    crypt.namedFilters.clear();
    for (int32_t i = 0; i < filters->Count(); ++i) {
        const IPtr<IPdfDict> filter = DerefDict(filters->ValAt(i));
        const bool none = filter && PdfGetName(filter->Get("CFM")) == "None";
        crypt.namedFilters.emplace_back(filters->KeyAt(i), none ? kCryptIdentity : kLockedMethod);
    }
    attachmentsLocked_ = true;
    cryptRefusal = CryptRefusal::None;
    return true;
}

bool PdfSourceDoc::StreamLocked(const IPtr<IPdfObj>& stored) {
    const auto* ref = stored ? dynamic_cast<IPdfRefNums*>(stored.get()) : nullptr;
    if (!attachmentsLocked_ || !ref) return false;
    const std::optional<uint32_t> num = TryCast<uint32_t>(ref->RefObjNum());
    if (!num || !Resolve(*num)) return false;
    SourceExclusiveScope scope(cacheLock, LockDepth());
    return lockedStreams_.count(*num) > 0;
}

IPtr<IPdfObj> PdfSourceDoc::DecryptLoaded(const IPtr<IPdfObj>& obj, uint32_t objNum, int32_t gen) {
    if (!decrypting || !obj || static_cast<int64_t>(objNum) == encryptObjNum) return obj;
    // Cross-reference streams are never encrypted: the key is not known
    // until they are read.
    if (obj->Kind() == PdfObjKind::Stream &&
        PdfGetName(DynamicIPtrCast<IPdfDict>(obj)->Get("Type")) == "XRef")
        return obj;
    return DecryptTree(obj, objNum, gen);
}

IPtr<IPdfObj> PdfSourceDoc::DecryptTree(const IPtr<IPdfObj>& obj, uint32_t objNum, int32_t gen) {
    if (!obj) return obj;
    switch (obj->Kind()) {
        case PdfObjKind::String:
            return PdfLitStr(CryptDecryptAs(crypt, crypt.stringAlgorithm, PdfGetStr(obj), objNum, gen));
        case PdfObjKind::Array: {
            const auto* items = dynamic_cast<const IPdfArray*>(obj.get());
            IPtr<IPdfArray> out = PdfArray();
            for (int32_t i = 0; i < items->Count(); ++i) out->Add(DecryptTree(items->Items(i), objNum, gen));
            return out;
        }
        case PdfObjKind::Dict:
            DecryptDictInPlace(DynamicIPtrCast<IPdfDict>(obj), objNum, gen);
            return obj;
        case PdfObjKind::Stream: {
            const IPtr<IPdfStreamObj> s = DynamicIPtrCast<IPdfStreamObj>(obj);
            // A stream may name its own crypt filter; one the file does not
            // list leaves it to the file's filter for streams.
            int32_t method = PdfGetName(s->Get("Type")) == "EmbeddedFile" ? crypt.embeddedFileAlgorithm
                                                                          : crypt.streamAlgorithm;
            if (const std::optional<std::string> own = TakeCryptStep(s)) {
                const std::optional<int32_t> named = FilterNamed(*own, crypt);
                if (named && *named != kUnsupportedMethod) method = *named;
            }
            if (method == kLockedMethod) {
                lockedStreams_.insert(objNum);
                s->AdoptData(std::string());
                DecryptDictInPlace(s, objNum, gen);
                return obj;
            }
            // A metadata stream stays readable to tools without the key when
            // the file says so.
            if (crypt.encryptMetadata || PdfGetName(s->Get("Type")) != "Metadata")
                s->AdoptData(CryptDecryptAs(crypt, method, StoredBytes(s), objNum, gen));
            DecryptDictInPlace(s, objNum, gen);
            return obj;
        }
        default:
            return obj;
    }
}

void PdfSourceDoc::DecryptDictInPlace(const IPtr<IPdfDict>& dict, uint32_t objNum, int32_t gen) {
    if (!dict) return;
    const std::string type = PdfGetName(dict->Get("Type"));
    // A signature's /Contents is stored in clear so the signed byte ranges stay checkable.
    const bool signature = dict->HasKey("ByteRange") || type == "Sig" || type == "DocTimeStamp";
    for (int32_t i = 0; i < dict->Count(); ++i) {
        const std::string key = dict->KeyAt(i);
        if (signature && key == "Contents") continue;
        const IPtr<IPdfObj> value = dict->ValAt(i);
        IPtr<IPdfObj> plain = DecryptTree(value, objNum, gen);
        if (plain.get() != value.get()) dict->Put(key, plain);
    }
}

}  // namespace zorva
