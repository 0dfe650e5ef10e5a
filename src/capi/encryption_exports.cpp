// Save encryption: the settings for the next save, encrypting saves, the
// fingerprint ID, and the exports that work on an encrypted import file.

#include <string>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "document/save_encryption.h"
#include "import/import_facts.h"
#include "import/import_state.h"
#include "import/reencrypt.h"
#include "save/close_file.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Used by the two exports that need an output name at once, EncryptPDF and ReEncryptPDF, so both
// report a null name in the same words.
constexpr const char* kNullOutputText = "The output file name must not be null!";
constexpr const char* kTargetForbidsText = "Encryption is not allowed with a conformance target!";

// A request for encryption that cannot be honoured fails, and says why,
// rather than leading to a file without encryption.
// True when refused.
bool RefuseEncryption(TRuzuvAduDoc& doc, const char* op, int64_t keyLen, bool checkTarget) {
    // The key length code is tested first, so a request that is wrong on both counts reports the
    // code. The result is inverted against the usual convention: true means refused, and the
    // callers answer it with 0.
    if (!KeyLenKnown(keyLen)) {
        Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "Invalid key length code!");
        return true;
    }
    // With checkTarget false the target is not even asked, which ReEncryptPDF relies on.
    if (checkTarget && doc.Part<SaveEncryption>().TargetRefuses()) {
        Refuse(doc, kErrGeneral, kErrClassState, op, kTargetForbidsText);
        return true;
    }
    return false;
}

// Fingerprints are 8-bit text in both forms: W units keep their low byte.
std::string FingerprintText(const char* text) { return BytesFromHost(text); }
// The overload is chosen by the pointer type, which lets one EncryptWithFingerprint template serve
// the char and the uint16_t exports.
std::string FingerprintText(const uint16_t* text) { return NarrowText(text); }

// C is the character type of the file name; the passwords are char strings in both forms. The
// exact export name goes to WithDoc, while refusals use the name without its A or W. Unlike
// OpenOutputFileEncrypted, this runs the whole save in one call: check, open the output, store the
// settings, close the file.
template <class C>
int32_t EncryptPDF(void* pdf, const C* fileName, const char* userPwd, const char* ownerPwd, int32_t keyLen,
                   int32_t restrictions, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (!fileName)
                return ApiBool1(
                    Refuse(doc, kErrNullString, kErrClassArgument, "EncryptPDF", kNullOutputText));
            // Refused before the output is set, so that nothing is written
            // or changed.
            if (RefuseEncryption(doc, "EncryptPDF", keyLen, true)) return 0;
            // The settings are stored after the output is open, so a failed open returns 0 with
            // the document's earlier encryption settings still in place. They must be stored
            // before CloseFile, which is to write with them.
            if (!OpenOutputFileReal(doc, Utf8Text(fileName))) return 0;
            doc.Part<SaveEncryption>().SetEncryptionReal(keyLen, BytesFromHost(userPwd),
                                                         BytesFromHost(ownerPwd), restrictions);
            // A named object, so that it lives until the lambda returns and spans CloseFile; an
            // unnamed temporary would be gone at the end of its own statement.
            const SaveOperation op("EncryptPDF");
            return ApiBool1(CloseFile(doc));
        },
        exportName);
}

// Prepares an encrypted save without carrying it out: the settings are stored and the output is
// opened, but CloseFile is not called. The check comes first, so a refused request changes
// neither.
template <class C>
int32_t OpenOutputFileEncrypted(void* pdf, const C* fileName, const char* userPwd, const char* ownerPwd,
                                int32_t keyLen, int32_t restrictions, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (RefuseEncryption(doc, "OpenOutputFileEncrypted", keyLen, true)) return 0;
            doc.Part<SaveEncryption>().SetEncryptionReal(keyLen, BytesFromHost(userPwd),
                                                         BytesFromHost(ownerPwd), restrictions);
            return ApiBool(OpenOutputFileReal(doc, Utf8Text(fileName)));
        },
        exportName);
}

template <class C>
int32_t EncryptWithFingerprint(void* pdf, const C* fingerprint, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            // A false from EncryptWithFP is reported as the conformance target's refusal, in the
            // same words RefuseEncryption uses. Success is a literal 1 here, not the -1 of
            // pdfResetEncryptionSettings, so a host should not compare both with the same
            // constant.
            if (!doc.Part<SaveEncryption>().EncryptWithFP(FingerprintText(fingerprint)))
                return ApiBool1(
                    Refuse(doc, kErrGeneral, kErrClassState, "EncryptWithFingerprint", kTargetForbidsText));
            return 1;
        },
        exportName);
}

// Returns what ReEncryptImportFile returns, a page count, instead of a yes or no. The null name
// and the key code are checked beforehand, and either refusal leaves before the import file is
// touched.
template <class C>
int32_t ReEncryptPDF(void* pdf, const C* outFile, const char* openPwd, const char* newUserPwd,
                     const char* newOwnerPwd, int32_t keyLen, int32_t restrictions, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (!outFile)
                return ApiBool1(
                    Refuse(doc, kErrNullString, kErrClassArgument, "ReEncryptPDF", kNullOutputText));
            // The document is reset for the new file only after this; its
            // conformance target goes with the reset, so only the code can fail.
            if (RefuseEncryption(doc, "ReEncryptPDF", keyLen, false)) return 0;
            ReEncryptSettings settings;
            settings.openPwd = BytesFromHost(openPwd);
            settings.userPwd = BytesFromHost(newUserPwd);
            settings.ownerPwd = BytesFromHost(newOwnerPwd);
            settings.keyLen = keyLen;
            settings.restrictions = restrictions;
            std::string reason;
            // Held in a named object so that it covers the whole of ReEncryptImportFile.
            const SaveOperation op("ReEncryptPDF");
            const int32_t pages = ReEncryptImportFile(doc, Utf8Text(outFile), settings, &reason);
            // The reason string is a second channel beside the count: if it is left empty there is
            // nothing to report. The result of Refuse is ignored because the count is what the
            // host gets in either case.
            if (!reason.empty()) Refuse(doc, kErrGeneral, kErrClassState, "ReEncryptPDF", reason.c_str());
            return pages;
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfEncryptPDFA(void* pdf, const char* fileName, const char* userPwd, const char* ownerPwd,
                                 int32_t keyLen, int32_t restrictions) {
    return EncryptPDF(pdf, fileName, userPwd, ownerPwd, keyLen, restrictions, "pdfEncryptPDFA");
}

// Just the file name is wide. The template argument follows from its type, so the body is the same
// as for the A form.
ZORVA_API int32_t pdfEncryptPDFW(void* pdf, const uint16_t* fileName, const char* userPwd,
                                 const char* ownerPwd, int32_t keyLen, int32_t restrictions) {
    return EncryptPDF(pdf, fileName, userPwd, ownerPwd, keyLen, restrictions, "pdfEncryptPDFW");
}

ZORVA_API int32_t pdfOpenOutputFileEncryptedA(void* pdf, const char* fileName, const char* userPwd,
                                              const char* ownerPwd, int32_t keyLen, int32_t restrictions) {
    return OpenOutputFileEncrypted(pdf, fileName, userPwd, ownerPwd, keyLen, restrictions,
                                   "pdfOpenOutputFileEncryptedA");
}

ZORVA_API int32_t pdfOpenOutputFileEncryptedW(void* pdf, const uint16_t* fileName, const char* userPwd,
                                              const char* ownerPwd, int32_t keyLen, int32_t restrictions) {
    return OpenOutputFileEncrypted(pdf, fileName, userPwd, ownerPwd, keyLen, restrictions,
                                   "pdfOpenOutputFileEncryptedW");
}

ZORVA_API int32_t pdfEncryptWithFingerprintA(void* pdf, const char* fingerprint) {
    return EncryptWithFingerprint(pdf, fingerprint, "pdfEncryptWithFingerprintA");
}

ZORVA_API int32_t pdfEncryptWithFingerprintW(void* pdf, const uint16_t* fingerprint) {
    return EncryptWithFingerprint(pdf, fingerprint, "pdfEncryptWithFingerprintW");
}

// Same behaviour as the A form, but it passes its own name on, so WithDoc knows which export was
// called.
ZORVA_API int32_t pdfEncryptWithFingerprint(void* pdf, const char* fingerprint) {
    return EncryptWithFingerprint(pdf, fingerprint, "pdfEncryptWithFingerprint");
}

ZORVA_API const char* pdfGetEncryptionFingerprintA(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<SaveEncryption>().GetEncryptionFingerprintA(); });
}

// The cast changes the pointer's type, not the text: the 16-bit units are handed out as
// GetEncryptionFingerprintW left them. Null is the fallback.
ZORVA_API const uint16_t* pdfGetEncryptionFingerprintW(void* pdf) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr), [](TRuzuvAduDoc& doc) {
        return reinterpret_cast<const uint16_t*>(doc.Part<SaveEncryption>().GetEncryptionFingerprintW());
    });
}

ZORVA_API const char* pdfGetEncryptionFingerprint(void* pdf) { return pdfGetEncryptionFingerprintA(pdf); }

// The password type plays no part: the open password is tried as either.
ZORVA_API int32_t pdfReEncryptPDFA(void* pdf, const char* outFile, int32_t, const char* openPwd,
                                   const char* newUserPwd, const char* newOwnerPwd, int32_t keyLen,
                                   int32_t restrictions) {
    return ReEncryptPDF(pdf, outFile, openPwd, newUserPwd, newOwnerPwd, keyLen, restrictions,
                        "pdfReEncryptPDFA");
}

// The unnamed third parameter must stay in the list although it is not read; dropping it would
// shift the arguments of existing callers.
ZORVA_API int32_t pdfReEncryptPDFW(void* pdf, const uint16_t* outFile, int32_t, const char* openPwd,
                                   const char* newUserPwd, const char* newOwnerPwd, int32_t keyLen,
                                   int32_t restrictions) {
    return ReEncryptPDF(pdf, outFile, openPwd, newUserPwd, newOwnerPwd, keyLen, restrictions,
                        "pdfReEncryptPDFW");
}

// Without an open import file there is nothing to test against, so that case is refused with its
// own message. Otherwise a wrong password and a missing file would both be a bare 0.
ZORVA_API int32_t pdfTestPassword(void* pdf, int32_t passwordType, const char* password) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!ImportStateOf(doc).IsOpen())
            return ApiBool(
                Refuse(doc, kErrGeneral, kErrClassState, "TestPassword", "No import file is open!"));
        return ApiBool(TestPasswordH(doc, static_cast<uint32_t>(passwordType), BytesFromHost(password)));
    });
}

// Encryption off for the next saves; the fingerprint stays.
ZORVA_API int32_t pdfResetEncryptionSettings(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // A reference, so the changes reach the document. The fields are reset one by one instead
        // of replacing the whole struct, and what is not named here keeps its value.
        SaveEncryptionSettings& settings = doc.Part<SaveEncryption>().settings;
        settings.enabled = false;
        settings.keyLen = 0;
        settings.permissions = 0;
        settings.userPwd.clear();
        settings.ownerPwd.clear();
        return -1;
    });
}
