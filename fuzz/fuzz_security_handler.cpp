// Encrypted files opened with a supplied password, then written decrypted
// and written again under new passwords, through the exports a host calls.
// Input: one byte of options, one byte n, n bytes of password, then the file.
// Options: bit 0 opens with the password as owner password, bits 1..3 the
// key length code of the new encryption (codes above 5 must be refused),
// bits 4..7 pick restrictions. What the engine writes must open again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "scratch_dir.h"
#include "zorva/pdf.h"

namespace {

const char* kNewUser = "nu";
const char* kNewOwner = "no";

// Opens a file the engine wrote with pwd in a fresh handle: it must open
// exactly when the password is one it was written with, and be encrypted
// exactly when it was written so.
void Reopen(const std::string& path, const char* pwd, bool expectOpen, bool expectEncrypted) {
    void* pdf = pdfNewPDF();
    if (!pdf) return;
    const bool opened = pdfOpenImportFileA(pdf, path.c_str(), 0, pwd) == 0;
    if (opened != expectOpen) __builtin_trap();
    if (opened) {
        if ((pdfGetInIsEncrypted(pdf) != 0) != expectEncrypted) __builtin_trap();
        pdfGetInPageCount(pdf);
        pdfImportPage(pdf, 1);
    }
    pdfDeletePDF(pdf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::ScratchDir& dir = fuzzsupport::Scratch();
    if (!dir.ok() || size < 2) return 0;
    const uint8_t options = data[0];
    const size_t pwdLen = data[1];
    if (size < 2 + pwdLen) return 0;
    const std::string pwd(reinterpret_cast<const char*>(data + 2), pwdLen);
    const std::string in = dir.Path("in.pdf");
    if (!fuzzsupport::WriteFile(in, data + 2 + pwdLen, size - 2 - pwdLen)) return 0;
    const int32_t pwdType = (options & 1) ? ZORVA_PWD_OWNER : ZORVA_PWD_USER;
    const int32_t keyLen = (options >> 1) & 7;
    const int32_t restrictions =
        (options & 0x10 ? ZORVA_RESTRICT_PRINT : 0) | (options & 0x20 ? ZORVA_RESTRICT_COPY : 0) |
        (options & 0x40 ? ZORVA_RESTRICT_MODIFY : 0) | (options & 0x80 ? ZORVA_RESTRICT_ASSEMBLE : 0);

    // Key derivation dominates the time of an execution: each password is
    // tried no more often than the checks need.
    void* pdf = pdfNewPDF();
    if (!pdf) return 0;
    if (pdfOpenImportFileA(pdf, in.c_str(), pwdType, pwd.c_str()) == 0) {
        ZorvaInEncryptionInfo info;
        pdfGetInEncryptionInfo(pdf, &info);
        pdfGetInEncryptionFlags(pdf);
        pdfTestPassword(pdf, pwdType == ZORVA_PWD_USER ? ZORVA_PWD_OWNER : ZORVA_PWD_USER, pwd.c_str());
        const std::string plain = dir.Path("plain.pdf");
        if (pdfDecryptPDFA(pdf, plain.c_str(), 0, pwd.c_str()) > 0) Reopen(plain, "", true, false);
        // The import file stays open after the decrypt save; re-encryption
        // opens it again itself.
        const std::string again = dir.Path("again.pdf");
        const int32_t pages = pdfReEncryptPDFA(pdf, again.c_str(), pwdType, pwd.c_str(), kNewUser, kNewOwner,
                                               keyLen, restrictions);
        if (pages > 0) {
            if (keyLen > 5) __builtin_trap();
            if (pwdType == ZORVA_PWD_USER) {
                Reopen(again, kNewUser, true, true);
            } else {
                Reopen(again, kNewOwner, true, true);
                Reopen(again, "", false, true);
            }
        }
    }
    pdfDeletePDF(pdf);
    return 0;
}
