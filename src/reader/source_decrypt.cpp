// Opening the standard security handler of a source file and decrypting
// the objects read from it.

#include <algorithm>
#include <cstdint>
#include <string>

#include "foundation/checked_int.h"
#include "foundation/crypto_aes.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

std::string StoredBytes(const IPtr<IPdfStreamObj>& s) {
    return s->DataSize() ? std::string(reinterpret_cast<const char*>(s->DataPtr()), s->DataSize())
                         : std::string();
}

}  // namespace

void PdfSourceDoc::SetupDecryptor() {
    decrypting = false;
    encrypted = false;
    cryptRefusal = CryptRefusal::None;
    if (!usable || !xref || !xref->trailer) return;
    const IPtr<IPdfObj> value = xref->trailer->Get("Encrypt");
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
    if (!OpenStandardHandler(enc)) {
        usable = false;
        return;
    }
    decrypting = true;
    // What was read to open the file was read without the key; an object
    // stream among it would hold undecrypted members.
    objCache.clear();
    objStm_ = ObjStmCache{};
}

bool PdfSourceDoc::OpenStandardHandler(const IPtr<IPdfDict>& enc) {
    // Entries are read as stored: a reference among them counts as missing.
    const int64_t v = PdfGetInt(enc->Get("V"), 0);
    const int64_t r = PdfGetInt(enc->Get("R"), 0);
    const int32_t version = static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    const int32_t revision = static_cast<int32_t>(std::clamp<int64_t>(r, INT32_MIN, INT32_MAX));
    const int64_t lengthBits = PdfGetInt(enc->Get("Length"), 40);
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
        bool aes = false;
        if (v == 4) {
            const IPtr<IPdfDict> filters = DerefDict(enc->Get("CF"));
            const IPtr<IPdfDict> standard = filters ? DerefDict(filters->Get("StdCF")) : nullptr;
            const std::string method = standard ? PdfGetName(standard->Get("CFM")) : std::string();
            // AES-256 belongs to /V 5 only.
            if (method == "AESV3") {
                cryptRefusal = CryptRefusal::UnsupportedMethod;
                return false;
            }
            aes = method == "AESV2";
        }
        int64_t keyLength = v < 2 ? 5 : lengthBits / 8;
        if (keyLength < 1) keyLength = 5;
        const int32_t keyBytes = static_cast<int32_t>(std::min<int64_t>(keyLength, INT32_MAX));
        std::string id0;
        if (const IPtr<IPdfArray> ids = DynamicIPtrCast<IPdfArray>(xref->trailer->Get("ID")))
            if (ids->Count() > 0) id0 = PdfGetStr(ids->Items(0));
        auto open = [&](const std::string& pwd) {
            return CryptOpen(crypt, version, revision, keyBytes, permissions, owner, user, id0, pwd, aes,
                             encryptMetadata);
        };
        opened = (tryEmpty && open(std::string())) || ((!tryEmpty || !password.empty()) && open(password)) ||
                 (!password.empty() && CryptOpenOwner(crypt, version, revision, keyBytes, permissions, owner,
                                                      user, id0, password, aes, encryptMetadata));
        if (!opened && (r < 2 || r > 4)) {
            cryptRefusal = CryptRefusal::UnsupportedMethod;
            return false;
        }
        userNeeded = r == 2 ? 32 : 16;
    }
    if (opened) {
        crypt.encryptMetadata = encryptMetadata;
        return true;
    }
    if (user.size() < userNeeded)
        cryptRefusal = CryptRefusal::Damaged;
    else
        cryptRefusal = password.empty() ? CryptRefusal::NeedsPassword : CryptRefusal::WrongPassword;
    return false;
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
            return PdfLitStr(CryptDecryptStream(crypt, PdfGetStr(obj), objNum, gen));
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
            // A metadata stream stays readable to tools without the key when
            // the file says so.
            if (crypt.encryptMetadata || PdfGetName(s->Get("Type")) != "Metadata")
                s->AdoptData(CryptDecryptStream(crypt, StoredBytes(s), objNum, gen));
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
