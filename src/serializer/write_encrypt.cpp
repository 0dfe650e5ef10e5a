#include "serializer/write_encrypt.h"

#include <atomic>
#include <stdexcept>

#include "document/doc.h"
#include "document/save_encryption.h"

namespace zorva {

namespace {

// Codes 4 and 5 are AES-256 at revision 6; the others go to the handler of
// revisions 2 to 4, which knows 0 to 3.
bool HandlerInit(PdfCryptState& state, int32_t keyLen, const std::string& userPwd,
                 const std::string& ownerPwd, int32_t permissions, const std::string& fileId) {
    if (keyLen == 4 || keyLen == 5) return CryptInitAES256(state, userPwd, ownerPwd, permissions, 6);
    return CryptInit(state, keyLen, userPwd, ownerPwd, permissions, fileId);
}

std::atomic<SaveCryptInitFn> gInitFn{nullptr};

IPtr<IPdfDict> CryptFilters(int32_t keyBytes, const char* method) {
    IPtr<IPdfDict> stdCF = PdfDict();
    stdCF->Put("AuthEvent", PdfNameObj("DocOpen"));
    stdCF->Put("CFM", PdfNameObj(method));
    stdCF->Put("Length", PdfInt(keyBytes));
    IPtr<IPdfDict> cf = PdfDict();
    cf->Put("StdCF", stdCF);
    return cf;
}

}  // namespace

void SetSaveCryptInitForTest(SaveCryptInitFn fn) { gInitFn.store(fn); }

bool InitSaveEncryption(const TRuzuvAduDoc& doc, PdfCryptState& state) {
    const SaveEncryptionSettings& s = doc.Part<SaveEncryption>().settings;
    if (!s.enabled) return false;
    // Another code is stored as given and means an unencrypted file.
    if (s.keyLen < 0 || s.keyLen > 5) return false;
    const std::string& owner = s.ownerPwd.empty() ? s.userPwd : s.ownerPwd;
    const SaveCryptInitFn init = gInitFn.load();
    const bool ok =
        (init ? init : HandlerInit)(state, s.keyLen, s.userPwd, owner, s.permissions, doc.content.fileId);
    if (!ok || !state.ready) throw std::runtime_error("The encryption could not be set up!");
    return true;
}

std::string SaveCryptCallback(void* ctx, const std::string& bytes, uint32_t objNum, uint16_t gen) {
    return CryptEncryptStream(*static_cast<const PdfCryptState*>(ctx), bytes, objNum, gen);
}

IPtr<IPdfDict> BuildEncryptDict(const PdfCryptState& state) {
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Filter", PdfNameObj("Standard"));
    dict->Put("V", PdfInt(state.version));
    dict->Put("R", PdfInt(state.revision));
    dict->Put("O", PdfHexStr(state.ownerEntry));
    dict->Put("U", PdfHexStr(state.userEntry));
    dict->Put("P", PdfInt(state.permissions));
    if (state.revision >= 3) dict->Put("Length", PdfInt(static_cast<int64_t>(state.keyLength) * 8));
    if (state.algorithm == 2) {
        dict->Put("CF", CryptFilters(16, "AESV2"));
    } else if (state.algorithm == 3) {
        dict->Put("UE", PdfHexStr(state.userKeyEntry));
        dict->Put("OE", PdfHexStr(state.ownerKeyEntry));
        dict->Put("Perms", PdfHexStr(state.permsEntry));
        dict->Put("CF", CryptFilters(32, "AESV3"));
    }
    if (state.algorithm == 2 || state.algorithm == 3) {
        dict->Put("StmF", PdfNameObj("StdCF"));
        dict->Put("StrF", PdfNameObj("StdCF"));
    }
    return dict;
}

}  // namespace zorva
