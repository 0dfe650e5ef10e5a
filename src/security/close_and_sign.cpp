#include "security/close_and_sign.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/signing_state.h"
#include "foundation/byte_stream.h"
#include "foundation/sha.h"
#include "foundation/utf8_files.h"
#include "import/import_state.h"
#include "save/close_file.h"
#include "save/replace_file.h"
#include "security/cert_fields.h"
#include "security/der.h"
#include "security/incremental_sig.h"
#include "security/pfx_identity.h"
#include "security/sig_byte_range.h"
#include "security/sig_field_prep.h"
#include "security/tsa_fetch.h"
#include "security/tsa_messages.h"

namespace zorva {

namespace {

// A PKCS#12 file holds a key and a few certificates; anything far larger is
// not one.
constexpr uint64_t kMaxPfxBytes = 16u << 20;

bool Fail(TRuzuvAduDoc& doc, std::string_view op, std::string_view reason) {
    return Refuse(doc, kErrGeneral, 0, op, reason);
}

bool LoadIdentity(TRuzuvAduDoc& doc, std::string_view op, const std::string& path, const std::string& password,
                  SecuPfxIdentity& identity) {
    std::string bytes;
    const FileReadStatus status = ReadRegularFile(path, bytes, kMaxPfxBytes);
    if (status != FileReadStatus::kOk) {
        const int error = errno;
        return Refuse(doc, kErrCannotOpenFile, kErrClassFile, op,
                      FileReadReason(status, path, kMaxPfxBytes, error));
    }
    switch (identity.Load(bytes, password)) {
        case PfxStatus::Ok: return true;
        case PfxStatus::WrongPassword: return Fail(doc, op, "wrong PKCS#12 password");
        case PfxStatus::NoIdentity: return Fail(doc, op, "no signing identity in the PKCS#12 file");
        case PfxStatus::NoLibrary: return Fail(doc, op, "the crypto library (libcrypto.so.3) cannot be loaded");
        case PfxStatus::Unreadable: break;
    }
    return Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, path + " is not a PKCS#12 file");
}

// The output path a signed file goes to; empty after a message when there
// is none (a signed file is never left in the output buffer, where the
// buffer export would hand out the bytes to sign instead).
std::string SignedOutputPath(TRuzuvAduDoc& doc, std::string_view op) {
    if (doc.content.outputPath.empty()) {
        Fail(doc, op, "no output file");
        return {};
    }
    return DocOutputPath(doc);
}

// The whole document written in signing mode, the document left open.
bool SerializeWithSigning(TRuzuvAduDoc& doc, std::string_view op, const std::string& reason,
                          const std::string& location, std::string& bytes) {
    bytes.clear();
    SigningState& signing = doc.Part<SigningState>();
    signing.reason = reason;
    signing.location = location;
    signing.signingDate = FormatPdfDateUtc(static_cast<int64_t>(std::time(nullptr)));
    // Only this save writes placeholders: a later plain save of the same
    // document must not carry an unsigned signature.
    struct SigningMode {
        bool& flag;
        explicit SigningMode(bool& f) : flag(f) { flag = true; }
        ~SigningMode() { flag = false; }
    } mode(signing.signingMode);
    std::vector<uint8_t> file;
    std::string why;
    if (!SnapshotToBuffer(doc, file, &why))
        return Fail(doc, op, why.empty() ? "the document could not be written" : why);
    bytes.assign(file.begin(), file.end());
    signing.signingSaveRan = true;
    return true;
}

bool TooLarge(TRuzuvAduDoc& doc, std::string_view op, const std::string& bytes) {
    if (bytes.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    Fail(doc, op, "a signed file must be smaller than 2 GiB");
    return true;
}

bool NoPlaceholders(TRuzuvAduDoc& doc, std::string_view op) {
    return Fail(doc, op, "the signature placeholders were not found in the written file");
}

std::string SignatureDoesNotFit(int32_t contentsStart, int32_t contentsEnd, size_t signatureSize) {
    const int64_t room = (static_cast<int64_t>(contentsEnd) - 1 - contentsStart) / 2;
    return "the signature of " + std::to_string(signatureSize) + " bytes is larger than the reserved " +
           std::to_string(room) + " bytes";
}

// What write puts into a new file takes the place of the output file, and
// the document is closed. write returns false (after its own message) to
// give up: the output file then stays as it was.
bool WriteSignedFileWith(TRuzuvAduDoc& doc, std::string_view op, const std::string& path,
                         const std::function<bool(IPdfStream& out)>& write) {
    try {
        FileReplacement file(path);
        if (!write(*file.Stream())) return false;
        file.Commit();
    } catch (const ReplaceRefused& r) {
        return Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, r.what());
    } catch (const StreamError& e) {
        return Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, e.WithReason());
    }
    doc.content.open = false;
    doc.content.currentPage = -1;
    return true;
}

bool WriteSignedFile(TRuzuvAduDoc& doc, std::string_view op, const std::string& path, const std::string& bytes) {
    return WriteSignedFileWith(doc, op, path, [&bytes](IPdfStream& out) {
        out.Write(bytes.data(), bytes.size());
        return true;
    });
}

constexpr const char* kSha256Oid = "2.16.840.1.101.3.4.2.1";

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// False after a message when the transport cannot use url.
bool TimeStampUrlUsable(TRuzuvAduDoc& doc, std::string_view op, const std::string& url) {
    if (TsaUrlUsable(url)) return true;
    return Refuse(doc, kErrInvalidValue, kErrClassArgument, op,
                  "the time-stamp URL \"" + url + "\" is not an http:// URL");
}

// A time-stamp token over the SHA-256 digest, from the authority at url.
bool FetchTimeStampToken(TRuzuvAduDoc& doc, std::string_view op, const std::string& url, const std::string& digest,
                         std::vector<uint8_t>& token) {
    token.clear();
    if (!TimeStampUrlUsable(doc, op, url)) return false;
    const std::vector<uint8_t> request = BuildTimeStampReq(Bytes(digest), kSha256Oid, {}, true);
    std::vector<uint8_t> response;
    std::string why;
    if (!TSAFetch(url, request, response, &why))
        return Fail(doc, op, "no response from the time-stamp authority" + (why.empty() ? "" : ": " + why));
    int status = -1;
    if (!ParseTimeStampResp(response, status, token))
        return Fail(doc, op, "the time-stamp authority's answer cannot be read");
    if (static_cast<uint32_t>(status) > 1)
        return Fail(doc, op, "the time-stamp authority refused the request (status " + std::to_string(status) + ")");
    if (token.empty()) return Fail(doc, op, "the time-stamp authority's answer holds no token");
    return true;
}

// The signature with a time-stamp token over its signature value, as an
// unsigned attribute of its signer.
bool TimeStampSignature(TRuzuvAduDoc& doc, std::string_view op, const std::string& url, std::string& signature) {
    const std::vector<uint8_t> cms = Bytes(signature);
    std::vector<uint8_t> value;
    if (!ExtractCmsSignatureBytes(cms, value)) return Fail(doc, op, "the signature value cannot be found");
    std::vector<uint8_t> token;
    if (!FetchTimeStampToken(doc, op, url, SHA256Hash(std::string(value.begin(), value.end())), token))
        return false;
    std::vector<uint8_t> stamped;
    if (!AddSignatureTimeStampToken(cms, token, stamped))
        return Fail(doc, op, "the time-stamp token cannot be added to the signature");
    signature.assign(stamped.begin(), stamped.end());
    return true;
}

// The signature as it goes into the file: well-formed DER, with a
// time-stamp token when a time-stamp URL is set (used up by it).
bool FinalSignature(TRuzuvAduDoc& doc, std::string_view op, std::string der, std::string& signature) {
    signature = std::move(der);
    if (signature.empty() || DerTotalLen(signature) != signature.size())
        return Fail(doc, op, "the signature could not be made");
    SigningState& signing = doc.Part<SigningState>();
    if (!signing.timeStampUrl.empty()) {
        if (!TimeStampSignature(doc, op, signing.timeStampUrl, signature)) return false;
        signing.timeStampUrl.clear();
    }
    return true;
}

// The update appended to the import file, signed as it streams by: the base
// is copied into the new output file and through the signer's digest in one
// pass and never held; only the appended section is in memory.
bool SignIncrementally(TRuzuvAduDoc& doc, std::string_view op, const std::string& path,
                       const SecuPfxIdentity& identity, const std::string& reason, const std::string& location) {
    IncrementalSigUpdate prepared;
    if (!PrepareIncrementalSig(doc, reason, location, prepared)) return false;
    const int64_t total = prepared.baseLength + static_cast<int64_t>(prepared.section.size());
    if (total >= std::numeric_limits<int32_t>::max())
        return Fail(doc, op, "a signed file must be smaller than 2 GiB");
    // The base's own signatures stay as they are; the search starts in the update.
    const SigByteRange range = WriteSigByteRange(prepared.section, prepared.baseLength, total, 1);
    if (!range.ok) return NoPlaceholders(doc, op);
    const size_t head = static_cast<size_t>(range.byteRange[1] - prepared.baseLength);
    const size_t tail = static_cast<size_t>(range.byteRange[2] - prepared.baseLength);
    const bool written = WriteSignedFileWith(doc, op, path, [&](IPdfStream& sink) {
        bool copied = false, signerFailed = false;
        std::string der = identity.SignDetachedStream([&](const SecuPfxIdentity::Write& digest) {
            auto digested = [&](const char* bytes, size_t n) {
                if (digest(bytes, n)) return true;
                signerFailed = true;
                return false;
            };
            copied = CopyIncrementalBase(doc, prepared, [&](const char* bytes, size_t n) {
                sink.Write(bytes, n);
                return digested(bytes, n);
            });
            return copied && digested(prepared.section.data(), head) &&
                   digested(prepared.section.data() + tail, prepared.section.size() - tail);
        });
        if (signerFailed) return Fail(doc, op, "the signature could not be made");
        // The copy said why it stopped.
        if (!copied) return false;
        std::string signature;
        if (!FinalSignature(doc, op, BerToDer(der), signature)) return false;
        const int32_t start = range.contentsStart - static_cast<int32_t>(prepared.baseLength);
        const int32_t end = range.contentsEnd - static_cast<int32_t>(prepared.baseLength);
        const std::string section = PatchSigContents(std::move(prepared.section), start, end, signature);
        if (section.empty())
            return Fail(doc, op, SignatureDoesNotFit(range.contentsStart, range.contentsEnd, signature.size()));
        sink.Write(section.data(), section.size());
        return true;
    });
    if (!written) return false;
    doc.Part<ImportState>().CloseImportInternal();
    return true;
}

}  // namespace

bool DoCloseAndSign(TRuzuvAduDoc& doc, std::string_view op, const std::string& pfxPath,
                    const std::string& pfxPassword, const std::string& reason, const std::string& location) {
    // A signature, not a document time stamp, whatever came before.
    doc.Part<SigningState>().docTimeStampMode = false;
    if (!doc.content.open) return RefuseNoDocument(doc, op);
    const std::string path = SignedOutputPath(doc, op);
    if (path.empty()) return false;
    // The identity first: a wrong password is told before the document is
    // written in vain.
    SecuPfxIdentity identity;
    if (!LoadIdentity(doc, op, pfxPath, pfxPassword, identity)) return false;
    if (!EnsureAutoSigField(doc)) return Fail(doc, op, "the document has no page for a signature field");

    SigningState& signing = doc.Part<SigningState>();
    if (IncrementalSignActive(doc)) {
        signing.signerName = CertExtractSubjectCN(identity.CertificateDer());
        return SignIncrementally(doc, op, path, identity, reason, location);
    }
    std::string bytes;
    if (!SerializeWithSigning(doc, op, reason, location, bytes)) return false;
    if (bytes.empty()) return Fail(doc, op, "the document could not be written");
    if (TooLarge(doc, op, bytes)) return false;

    const SigByteRange range = ComputeSigByteRange(bytes, 1);
    if (!range.ok) return NoPlaceholders(doc, op);
    std::string signature;
    if (!FinalSignature(doc, op, BerToDer(identity.SignDetached(range.signedData)), signature)) return false;
    const std::string patched = PatchSigContents(range.bytes, range.contentsStart, range.contentsEnd, signature);
    if (patched.empty())
        return Fail(doc, op, SignatureDoesNotFit(range.contentsStart, range.contentsEnd, signature.size()));
    if (!WriteSignedFile(doc, op, path, patched)) return false;
    doc.Part<ImportState>().CloseImportInternal();
    return true;
}

bool DoPrepareDeferredSign(TRuzuvAduDoc& doc, std::string_view op, const std::string& reason,
                           const std::string& location) {
    if (!doc.content.open) return RefuseNoDocument(doc, op);
    if (!EnsureAutoSigField(doc)) return Fail(doc, op, "the document has no page for a signature field");
    // Always a full save: the host signs the bytes of one file.
    std::string bytes;
    if (!SerializeWithSigning(doc, op, reason, location, bytes)) return false;
    if (TooLarge(doc, op, bytes)) return false;
    SigByteRange range = ComputeSigByteRange(bytes, 1);
    if (!range.ok) return NoPlaceholders(doc, op);

    SigningState& signing = doc.Part<SigningState>();
    DeferredSignState& deferred = signing.deferred;
    deferred.preparedBytes = std::move(range.bytes);
    deferred.contentsStart = range.contentsStart;
    deferred.contentsEnd = range.contentsEnd;
    deferred.fileSize = range.fileSize;
    deferred.signedData = std::move(range.signedData);
    deferred.byteRange = range.byteRange;
    deferred.armed = true;
    signing.deferredPrepared = true;
    signing.signProcessState = kSignProcessArmed;
    return true;
}

bool FinishDeferredSignH(TRuzuvAduDoc& doc, std::string_view op, const std::string& signature) {
    SigningState& signing = doc.Part<SigningState>();
    DeferredSignState& deferred = signing.deferred;
    if (!deferred.armed) return Fail(doc, op, "no signature has been prepared");
    if (signature.empty()) return RefuseInvalid(doc, op);
    std::string patched =
        PatchSigContents(deferred.preparedBytes, deferred.contentsStart, deferred.contentsEnd, signature);
    if (patched.empty())
        return Fail(doc, op, SignatureDoesNotFit(deferred.contentsStart, deferred.contentsEnd, signature.size()));
    const std::string path = SignedOutputPath(doc, op);
    if (path.empty() || !WriteSignedFile(doc, op, path, patched)) return false;
    // The byte range and the signed bytes stay readable.
    deferred.armed = false;
    std::string().swap(deferred.preparedBytes);
    signing.signProcessState = kSignProcessFinished;
    // A document time stamp ends with its file.
    signing.docTimeStampMode = false;
    return true;
}

bool DoAddDocTimeStamp(TRuzuvAduDoc& doc, std::string_view op, const std::string& url) {
    if (url.empty()) return RefuseInvalid(doc, op);
    // Refused before the file is prepared in vain.
    if (!TimeStampUrlUsable(doc, op, url)) return false;
    SigningState& signing = doc.Part<SigningState>();
    signing.docTimeStampMode = true;
    if (!DoPrepareDeferredSign(doc, op, "", "")) return false;
    const std::string& covered = signing.deferred.signedData;
    if (covered.empty()) return Fail(doc, op, "the prepared file covers no bytes");
    std::vector<uint8_t> token;
    if (!FetchTimeStampToken(doc, op, url, SHA256Hash(covered), token)) return false;
    return FinishDeferredSignH(doc, op, std::string(token.begin(), token.end()));
}

int32_t GetSignByteRangeVal(const TRuzuvAduDoc& doc, int32_t index) {
    const SigningState& signing = doc.Part<SigningState>();
    if (static_cast<uint32_t>(index) > 3 || signing.signProcessState <= 0) return -1;
    return signing.deferred.byteRange[static_cast<size_t>(index)];
}

}  // namespace zorva
