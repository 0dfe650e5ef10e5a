// Closing a document to its output, output settings and version facts.

#include <cstring>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "document/save_encryption.h"
#include "document/signing_state.h"
#include "import/import_facts.h"
#include "import/import_state.h"
#include "import/reencrypt.h"
#include "save/close_file.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Directs a document to an output file, closes it with or without encryption, hands out the
// finished bytes, decrypts files and reports PDF versions. A host may name an output path first
// and then close; pdfGetBuffer serves documents without such a path, and also a prepared
// signature. The narrow and wide exports share one template each, so a path differs only in how
// its text is converted. State lies in the document: its content, its output settings, its
// callbacks and the facts of an open import file. Most exports answer -1 for success, while the
// version queries and the decryption return a value of their own.
template <class C>
int32_t OpenOutputFile(void* pdf, const C* outPDF) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(OpenOutputFileReal(doc, Utf8Text(outPDF))); });
}

constexpr const char* kNoImportFileText = "No import file is open!";

// Shared by both widths of the file name. The result of ImportDecryptToFile goes back to the host
// unchanged, and an error is raised only if that function gave a reason.
template <class C>
int32_t DecryptPDF(void* pdf, const C* outFile, const char* pwd) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!outFile) {
            Refuse(doc, kErrNullString, kErrClassArgument, "DecryptPDF",
                   "The output file name must not be null!");
            return 0;
        }
        std::string reason;
        // A named object on purpose: it stays alive to the end of the lambda and so spans the
        // whole decryption. An unnamed temporary would be gone at the semicolon.
        const SaveOperation op("DecryptPDF");
        const int32_t pages = ImportDecryptToFile(doc, Utf8Text(outFile), BytesFromHost(pwd), &reason);
        if (!reason.empty()) Refuse(doc, kErrGeneral, kErrClassState, "DecryptPDF", reason.c_str());
        return pages;
    });
}

// No version: without an import file, or its header names none we know.
bool RefuseVersion(TRuzuvAduDoc& doc, const char* op) {
    // The same refusal has two causes, told apart by whether an import file is open. The result of
    // Refuse is handed on so that a caller can return it directly.
    return Refuse(doc, kErrGeneral, kErrClassState, op,
                  ImportStateOf(doc).IsOpen() ? "The import file's header names no known PDF version!"
                                              : kNoImportFileText);
}

}  // namespace

// Unlike pdfCloseFileEx, this export neither tests for an open page itself nor touches the
// encryption settings; it leaves the rest to CloseFile.
ZORVA_API int32_t pdfCloseFile(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // A failed write reports itself; a closed document does not.
        if (!doc.content.open) return ApiBool(RefuseNoDocument(doc, "CloseFile"));
        return ApiBool(CloseFile(doc));
    });
}

// The checks run from the document to the arguments: open document, no open page, then key length
// and conformance target if encryption is wanted. Settings change only after all of them have
// passed, and the file is closed last.
ZORVA_API int32_t pdfCloseFileEx(void* pdf, const char* userPwd, const char* ownerPwd, uint32_t keyLen,
                                 int32_t restrictions) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.content.open) return ApiBool(RefuseNoDocument(doc, "CloseFileEx"));
        // currentPage is an index, so 0 already means an open page and only a negative value means
        // none.
        if (doc.content.currentPage >= 0) {
            RefuseOpenPage(doc, "CloseFileEx");
            return 0;
        }
        const std::string user = BytesFromHost(userPwd);
        const std::string owner = BytesFromHost(ownerPwd);
        // One password or one restriction is enough to ask for encryption. With both passwords
        // empty and restrictions 0 the block is skipped, so keyLen is not even checked and an
        // unknown code does no harm to the call.
        if (!user.empty() || !owner.empty() || restrictions != 0) {
            // Encryption asked for and not to be had fails the call before
            // anything is written; the document stays open.
            if (!KeyLenKnown(keyLen))
                return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, "CloseFileEx",
                                      "Invalid key length code!"));
            // Asked before SetEncryptionReal, so that a refusal leaves the document's encryption
            // settings as they were.
            if (doc.Part<SaveEncryption>().TargetRefuses())
                return ApiBool(Refuse(doc, kErrGeneral, kErrClassState, "CloseFileEx",
                                      "Encryption is not allowed with a conformance target!"));
            doc.Part<SaveEncryption>().SetEncryptionReal(static_cast<int32_t>(keyLen), user, owner,
                                                         restrictions);
        }
        const SaveOperation op("CloseFileEx");
        return ApiBool(CloseFile(doc));
    });
}

ZORVA_API const uint8_t* pdfGetBuffer(void* pdf, uint32_t* bufSize) {
    // Zeroed before the document is looked at, so the host reads a size of 0 whenever the call
    // fails further on.
    if (bufSize) *bufSize = 0;
    // The lambda needs its return type spelled out: its branches return nullptr and a byte
    // pointer, from which no common type could be deduced.
    return WithDoc(pdf, static_cast<const uint8_t*>(nullptr), [bufSize](TRuzuvAduDoc& doc) -> const uint8_t* {
        if (!bufSize) {
            RefuseInvalid(doc, "GetBuffer");
            return nullptr;
        }
        // A prepared signature hands out its bytes to sign also when the
        // signed file will go to a path.
        if (!doc.content.outputPath.empty() && !doc.Part<SigningState>().deferred.armed) {
            Refuse(doc, kErrGeneral, kErrClassState, "GetBuffer",
                   "The document is written to a file; it has no buffer!");
            return nullptr;
        }
        return GetBuffer(doc, bufSize);
    });
}

ZORVA_API int32_t pdfOpenOutputFileA(void* pdf, const char* outPDF) { return OpenOutputFile(pdf, outPDF); }

ZORVA_API int32_t pdfOpenOutputFileW(void* pdf, const uint16_t* outPDF) {
    return OpenOutputFile(pdf, outPDF);
}

ZORVA_API int32_t pdfFlushPages(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        if (!doc.content.open) return ApiBool(RefuseNoDocument(doc, "FlushPages"));
        return -1;
    });
}

ZORVA_API int32_t pdfFlushPagesEx(void* pdf) { return pdfFlushPages(pdf); }

ZORVA_API int32_t pdfFlushPageContent(void* pdf, const double* record) {
    return WithDoc(pdf, 0, [record](TRuzuvAduDoc& doc) {
        // Reads elements 0 and 3, so a record that is not null must hold at least four doubles.
        // The test comes before the page check: an empty record is reported as such even when no
        // page is open. A null record skips it.
        if (record && record[0] == 0 && record[3] == 0) {
            doc.RaiseErrorSimple(131, 0x08000000, "FlushPageContent: Object is not initialized!");
            return 0;
        }
        if (!doc.content.open || doc.content.currentPage < 0)
            return ApiBool(RefuseNoPage(doc, "FlushPageContent"));
        return -1;
    });
}

ZORVA_API int32_t pdfSetUseObjectStreams(void* pdf, int32_t value) {
    return WithDoc(pdf, 0, [value](TRuzuvAduDoc& doc) {
        doc.output.useObjectStreams = value != 0;
        return -1;
    });
}

ZORVA_API int32_t pdfGetPDFVersion(void* pdf) {
    // A negative version means that none is set; it is reported as 5, in line with the 1.5 that
    // pdfGetPDFVersionEx gives for the same state.
    return WithDoc(pdf, 0,
                   [](TRuzuvAduDoc& doc) { return doc.output.pdfVersion < 0 ? 5 : doc.output.pdfVersion; });
}

ZORVA_API int32_t pdfGetPDFVersionEx(void* pdf, ZorvaVersionInfo* info) {
    return WithDoc(pdf, 0, [info](TRuzuvAduDoc& doc) {
        // The host must fill in structSize before the call. The comparison guards the memset
        // below, which would write past the end of a smaller record.
        if (!info || info->structSize != static_cast<int32_t>(sizeof(ZorvaVersionInfo)))
            return ApiBool(Refuse(doc, kErrInvalidValue, kErrClassArgument, "GetPDFVersionEx",
                                  "The record must not be null and its size must be 128!"));
        const int32_t code = doc.output.pdfVersion;
        // This wipes the host's structSize too, which is why it is set again right after.
        std::memset(info, 0, sizeof *info);
        info->structSize = sizeof(ZorvaVersionInfo);
        // Code 8 stands for 2.0 and the lower ones for the minor number of 1.x: 7 gives 1.7, 8
        // gives 2.0, and an unset -1 gives 1.5.
        info->major = code == 8 ? 2 : 1;
        info->minor = code < 0 ? 5 : (code == 8 ? 0 : code);
        // What an open import file claims of itself; the texts stay in the
        // document's record until the next query.
        const ImportVersionInfo& claims = *ImportVersionInfoH(doc);
        // An empty text becomes a null pointer, so the host can tell a missing claim by the
        // pointer alone. The parameter and claims have to stay references: pointers into a copy
        // would dangle once the copy is gone.
        auto text = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
        info->conformance = text(claims.versionText);
        info->eInvoiceStandard = text(claims.eInvoiceFlavour);
        info->pdfaConformance = text(claims.pdfaConformance);
        info->pdfaPart = claims.pdfaPart;
        info->pdfeVersion = text(claims.pdfeVersion);
        info->pdfvtModDate = text(claims.pdfvtModDate);
        info->pdfvtVersion = text(claims.pdfvtVersion);
        info->pdfxConformance = text(claims.pdfxConformance);
        info->pdfxVersion = text(claims.pdfxVersion);
        info->eInvoiceConformance = text(claims.eInvoiceLevel);
        info->eInvoiceFileName = text(claims.eInvoiceFileName);
        info->eInvoiceDocType = text(claims.eInvoiceDocType);
        info->eInvoiceVersion = text(claims.eInvoiceVersion);
        info->last1 = -1;
        return -1;
    });
}

ZORVA_API int32_t pdfGetInPDFVersion(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        const int32_t version = InPDFVersion(doc);
        // The refusal only fills the error channel; the host still gets the negative number itself
        // as the result.
        if (version < 0) RefuseVersion(doc, "GetInPDFVersion");
        return version;
    });
}

ZORVA_API int32_t pdfGetInPDFVersionEx(void* pdf, ZorvaVersionInfo* info) {
    return WithDoc(pdf, 0, [info](TRuzuvAduDoc& doc) {
        const int32_t code = ImportPDFVersionOrd(doc);
        if (code < 0) return ApiBool(RefuseVersion(doc, "GetInPDFVersionEx"));
        // The record is optional, and a host may ask for the code alone. Only the three fields
        // below are written; the others keep what the host had in them.
        if (info) {
            info->structSize = sizeof(ZorvaVersionInfo);
            info->major = code > 7 ? 2 : 1;
            info->minor = code > 7 ? 0 : code;
        }
        return code;
    });
}

// The unnamed integer argument is accepted from the host but has no influence on the result.
ZORVA_API int32_t pdfDecryptPDFA(void* pdf, const char* outFile, int32_t, const char* pwd) {
    return DecryptPDF(pdf, outFile, pwd);
}

ZORVA_API int32_t pdfDecryptPDFW(void* pdf, const uint16_t* outFile, int32_t, const char* pwd) {
    return DecryptPDF(pdf, outFile, pwd);
}

ZORVA_API int32_t pdfSetOnPageBreakProc(void* pdf, void* data, ZorvaPageBreakCallback proc) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Both values are replaced together on each call, so a procedure is not paired with the
        // data of an earlier one. Only the pointer is stored; what it points to remains the host's
        // and must live as long as the procedure can be called.
        doc.callbacks.pageBreakProc = proc;
        doc.callbacks.pageBreakData = data;
        return -1;
    });
}

ZORVA_API int32_t pdfSetProgressProc(void* pdf, void* data, ZorvaProgressInitCallback initProgress,
                                     ZorvaProgressCallback progress) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // One data pointer serves both progress procedures.
        doc.callbacks.progressData = data;
        doc.callbacks.progressInitProc = initProgress;
        doc.callbacks.progressProc = progress;
        return -1;
    });
}
