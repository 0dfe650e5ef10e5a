/* Zorva PDF engine: encryption, passwords, signature fields and signing (pdf*).
 *
 * Results: -1 for success (or yes) and 0 for failure (or no); creators
 * return the new handle and 0 on failure.
 *
 * pdfCloseFileEx and pdfEncryptPDF write an encrypted file,
 * pdfDecryptPDF and pdfReEncryptPDF rewrite an encrypted import file,
 * pdfTestPassword tests a password. Signing: a signature field
 * (pdfCreateSigField) is signed while the file is written by
 * pdfCloseAndSignFile and its kin, with a PKCS#12 identity; deferred
 * signing (pdfCloseAndSignFileExt, pdfFinishSignature) hands the bytes to
 * an outside signer. pdfVerifySignature tells whether a signature of the
 * import file still covers the whole file; time stamps are in tsa.h.
 *
 * The conventions of every export (handles, results, the error channel,
 * A and W text, parameter order, ownership of returned text) are at the
 * top of zorva/pdf.h.
 */
#ifndef ZORVA_SECURITY_H
#define ZORVA_SECURITY_H

#include "common.h"
#include "document.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Encryption and passwords ------------------------------------------- */

/* As pdfCloseFile; with a password or a restriction mask the file is
   encrypted (keyLen ZORVA_KEYLEN_* as for pdfEncryptPDFA) and the settings
   stay for later saves of the handle. Fails (0) and writes nothing with
   "CloseFileEx: Invalid key length code!" for a code above 5,
   "CloseFileEx: Encryption is not allowed with a conformance target!"
   while a conformance target is set, and "CloseFileEx: Open page
   detected!" while a page is open. */
ZORVA_API int32_t pdfCloseFileEx(void* pdf, const char* userPwd, const char* ownerPwd, uint32_t keyLen,
                                 int32_t restrictions);
/* Decrypts the open import file into outFile (null fails), unencrypted
   whatever earlier saves of the handle set. Pages written, or 0 (also when
   no import file is open); a password that does not open the file leaves
   the import file open. */
ZORVA_API int32_t pdfDecryptPDFA(void* pdf, const char* outFile, int32_t reserved, const char* pwd);
ZORVA_API int32_t pdfDecryptPDFW(void* pdf, const uint16_t* outFile, int32_t reserved, const char* pwd);
/* Save encryption. keyLen, a ZORVA_KEYLEN_* code: */
#define ZORVA_KEYLEN_RC4_40        0 /* RC4 40-bit (revision 2) */
#define ZORVA_KEYLEN_RC4_128       1 /* RC4 128-bit (revision 3) */
#define ZORVA_KEYLEN_RC4_128_EX    2 /* RC4 128-bit (revision 3), as 1 */
#define ZORVA_KEYLEN_AES_128       3 /* AES-128 (revision 4) */
#define ZORVA_KEYLEN_AES_256       4 /* AES-256 (revision 6) */
#define ZORVA_KEYLEN_AES_256_EX    5 /* AES-256 (revision 6), as 4 */
/* restrictions: a set bit withholds the right of the same bit in /P. */
#define ZORVA_RESTRICT_PRINT           4
#define ZORVA_RESTRICT_MODIFY          8
#define ZORVA_RESTRICT_COPY            16
#define ZORVA_RESTRICT_ANNOTATE        32
#define ZORVA_RESTRICT_FILL_FORMS      256
#define ZORVA_RESTRICT_ACCESSIBILITY   512
#define ZORVA_RESTRICT_ASSEMBLE        1024
#define ZORVA_RESTRICT_HIGH_QUALITY_PRINT 2048
/* An empty owner password takes the user password. The settings apply to
   every later save of the handle; storing a conformance target switches
   them off. A request for encryption that cannot be honoured fails and
   writes nothing: "<Export>: Invalid key length code!" for a keyLen outside
   0..5, "<Export>: Encryption is not allowed with a conformance target!"
   while a conformance target is set (pdfEncryptPDFA/W,
   pdfOpenOutputFileEncryptedA/W, pdfCloseFileEx, pdfReEncryptPDFA/W). A
   save whose keys cannot be made fails with "<Export>: <reason>" and
   writes nothing. AES-256 files get a %PDF-1.7 header with /Extensions
   ADBE level 8, or keep a 2.0 header. */
/* Sets the output file, encrypts and saves: 1, or 0 (nothing written) for
   the failures above. */
ZORVA_API int32_t pdfEncryptPDFA(void* pdf, const char* fileName, const char* userPwd, const char* ownerPwd,
                                 int32_t keyLen, int32_t restrictions);
ZORVA_API int32_t pdfEncryptPDFW(void* pdf, const uint16_t* fileName, const char* userPwd, const char* ownerPwd,
                                 int32_t keyLen, int32_t restrictions);
/* Stores the settings, then sets the output file (null or empty: memory)
   without saving: -1, or 0 for the failures above, which store nothing and
   leave the output path as it was. */
ZORVA_API int32_t pdfOpenOutputFileEncryptedA(void* pdf, const char* fileName, const char* userPwd,
                                              const char* ownerPwd, int32_t keyLen, int32_t restrictions);
ZORVA_API int32_t pdfOpenOutputFileEncryptedW(void* pdf, const uint16_t* fileName, const char* userPwd,
                                              const char* ownerPwd, int32_t keyLen, int32_t restrictions);
/* AES-256 with both passwords the lower-case SHA-256 hex of the fingerprint
   (8-bit text; W units keep their low byte) and every right withheld: 1, or
   0 while a conformance target is set. The fingerprint is kept either way. */
ZORVA_API int32_t pdfEncryptWithFingerprintA(void* pdf, const char* fingerprint);
ZORVA_API int32_t pdfEncryptWithFingerprintW(void* pdf, const uint16_t* fingerprint);
ZORVA_API int32_t pdfEncryptWithFingerprint(void* pdf, const char* fingerprint);
/* The fingerprint ID: lower-case SHA-256 hex of "VidivTag.SealMarkerKey:"
   and the last fingerprint given; "" when none or an empty one was given,
   null for a bad handle. Library-owned until the next such call. */
ZORVA_API const char* pdfGetEncryptionFingerprintA(void* pdf);
ZORVA_API const uint16_t* pdfGetEncryptionFingerprintW(void* pdf);
ZORVA_API const char* pdfGetEncryptionFingerprint(void* pdf);
/* Re-encrypts the open import file (opened from a file; it is opened again
   with openPwd) into outFile, keyLen and restrictions as for
   pdfEncryptPDFA: pages written, or 0 (also when no import file is open,
   and for the failures above, which write nothing); an openPwd that does
   not open the file leaves the import file open. */
ZORVA_API int32_t pdfReEncryptPDFA(void* pdf, const char* outFile, int32_t passwordType, const char* openPwd,
                                   const char* newUserPwd, const char* newOwnerPwd, int32_t keyLen,
                                   int32_t restrictions);
ZORVA_API int32_t pdfReEncryptPDFW(void* pdf, const uint16_t* outFile, int32_t passwordType, const char* openPwd,
                                   const char* newUserPwd, const char* newOwnerPwd, int32_t keyLen,
                                   int32_t restrictions);
/* Password kinds (passwordType) of pdfTestPassword and pdfReEncryptPDFA/W. */
#define ZORVA_PWD_USER   0
#define ZORVA_PWD_OWNER  1
/* -1 when password (passwordType ZORVA_PWD_OWNER: as owner password) opens
   the import file, or the file is not encrypted; 0 otherwise and when no
   import file is open. */
ZORVA_API int32_t pdfTestPassword(void* pdf, int32_t passwordType, const char* password);

/* ---- Signature fields --------------------------------------------------- */

/* A signature field on the open page (no size check; a name taken by
   another field is refused). Its handle, or 0 with a message. */
ZORVA_API uint32_t pdfCreateSigField(void* pdf, const char* name, double x, double y, double width,
                                     double height);
/* Opens a template of the signature field's size holding a frame and
   the word "Signature"; the host may draw more and closes it with
   pdfEndTemplate. The closed template becomes the field's appearance.
   1, or 0 with a message (a handle that names no signature field, a
   template that cannot be opened). */
ZORVA_API int32_t pdfCreateSigFieldAP(void* pdf, uint32_t field);
/* Asks for a "?" validation mark in the rectangle (template coordinates),
   drawn when the signature template is next closed. field must name a
   field; width and height above 0. -1, or 0 with a message. */
ZORVA_API int32_t pdfPlaceSigFieldValidateIcon(void* pdf, uint32_t field, double x, double y, double width,
                                               double height);

/* Entries of a signature dictionary (pdfGetSigDict; 184 bytes). Pointers
   are library-owned, null when the entry is empty or missing except
   location, name, reason and subFilter, which are never null; they stay
   valid until the next pdfGetSigDict on the document. */
typedef struct ZorvaSigDict {
    uint32_t structSize;        /* offset 0: set to 184 */
    uint32_t reserved4;
    const int32_t* byteRange;   /* offset 8: /ByteRange values */
    uint32_t byteRangeCount;    /* offset 16: number of value pairs */
    uint32_t reserved20;
    const uint8_t* cert;        /* offset 24: /Cert, the first when an array */
    uint32_t certLength;        /* offset 32 */
    uint32_t reserved36;
    const int32_t* changes;     /* offset 40: up to three /Changes values */
    const char* contactInfo;    /* offset 48 */
    const void* reserved56;
    const uint8_t* contents;    /* offset 64: /Contents bytes */
    uint32_t contentsLength;    /* offset 72 */
    uint32_t reserved76;
    const char* filter;         /* offset 80 */
    const char* location;       /* offset 88 */
    const void* reserved96;
    const char* signTime;       /* offset 104: /M as stored */
    const char* name;           /* offset 112 */
    const void* reserved120;
    int32_t authTime;           /* offset 128: /Prop_AuthTime */
    int32_t reserved132;
    const char* authType;       /* offset 136: /Prop_AuthType */
    const char* reason;         /* offset 144 */
    const void* reserved152;
    int32_t revision;           /* offset 160: /R, -1 when missing */
    int32_t reserved164;
    const char* subFilter;      /* offset 168 */
    int32_t version;            /* offset 176: /V */
    int32_t reserved180;
} ZorvaSigDict;
/* handle: a document (its import file's first signed field, kids included
   down to 32 levels, else its own signature when it has a signature field:
   subFilter "adbe.pkcs7.detached"), or the signature descriptor (ZorvaFieldEx)
   of a signed field of the import file (described by its partial name).
   -1 and the record filled; 0 with the record untouched and a message on
   the document (none when the handle names no document). */
ZORVA_API int32_t pdfGetSigDict(void* handle, ZorvaSigDict* sigDict);

/* ---- Signing at close --------------------------------------------------- */

/* Signs the document with the identity (private key, certificate and
   chain) of a PKCS#12 file and closes it into its output file: a detached
   CMS signature (SHA-256, signing time, no S/MIME capabilities) under
   /SubFilter /adbe.pkcs7.detached, 8,192 bytes reserved (16,384 in a full
   save with a time-stamp URL, pdfSetSigTimeStampUrlA). The signed field
   is the first created signature field, else (full save) the first unsigned
   signature field of the import file, else a new invisible field
   "Signature1" on the last page. With ZORVA_IMPORT2_PAGE_MODE of
   pdfSetImportFlags2 set and a readable import file that is neither
   encrypted nor repaired, the signature is an update appended to every byte
   of the import file (its field "Signature" and the base's /Size, with a
   visible appearance when the field has a rectangle), else a full save. The
   password is tried as given, then with its bytes read as Latin-1 and
   encoded as UTF-8. Reason and location are 8-bit (/Reason, /Location);
   null counts as empty. -1, or 0 with a message ("CloseAndSignFile: wrong
   PKCS#12 password", "... no signing identity in the PKCS#12 file", "...
   no output file", ...); on failure no file is written and an existing
   output file stays as it was. The import file is closed on success. */
ZORVA_API int32_t pdfCloseAndSignFile(void* pdf, const char* pfxFile, const char* pfxPassword, const char* reason,
                                      const char* location);
/* As pdfCloseAndSignFile, encrypting the file first when a password is
   given or keyLen or restrictions is not 0 (as pdfCloseFileEx: keyLen
   ZORVA_KEYLEN_*, refused above 5 or with a conformance target). The
   signature's /Contents is never encrypted. */
ZORVA_API int32_t pdfCloseAndSignFileEx(void* pdf, const char* openPwd, const char* ownerPwd, int32_t keyLen,
                                        int32_t restrictions, const char* pfxFile, const char* pfxPassword,
                                        const char* reason, const char* location);

/* Parameters of pdfCloseAndSignFileExt (168 bytes). Only StructSize and
   the four texts are read; the call clears the four cleared* fields and
   writes nothing else. A W text is used only when its A text is null and
   keeps the low byte of each unit. */
typedef struct TDeferredSignParams {
    uint32_t StructSize;        /* offset 0: must be 168 */
    uint8_t reserved4[12];
    void* cleared16;            /* offset 16: set to null */
    uint32_t cleared24;         /* offset 24: set to 0 */
    uint32_t reserved28;
    void* cleared32;            /* offset 32: set to null */
    uint32_t cleared40;         /* offset 40: set to 0 */
    uint8_t reserved44[20];
    const char* LocationA;      /* offset 64 */
    const uint16_t* LocationW;  /* offset 72 */
    const char* ReasonA;        /* offset 80 */
    const uint16_t* ReasonW;    /* offset 88 */
    uint8_t reserved96[72];
} TDeferredSignParams;
/* Deferred signing, first step: writes the whole file (always a full save)
   with an empty signature into memory and keeps it; the document stays
   open. pdfGetBuffer then hands out exactly the bytes the signature must
   cover, pdfGetSignProcessByteRange the /ByteRange numbers, and
   pdfGetSignProcessResult reads 1. -1, or 0 with a message; 0 with the
   record untouched for a null record or a StructSize other than 168. */
ZORVA_API int32_t pdfCloseAndSignFileExt(void* pdf, TDeferredSignParams* params);
/* Deferred signing, second step: the host's detached CMS signature (DER,
   at most the reserved 8,192 bytes; for a document time stamp the token, at
   most 16,384 bytes) goes into the prepared file, which is written to the
   output file; the document is closed and pdfGetSignProcessResult reads 2.
   -1, or 0 with a message (nothing prepared, a signature that does not
   fit, no output file); a failure leaves the prepared file for another
   try. */
ZORVA_API int32_t pdfFinishSignature(void* pdf, const uint8_t* signature, uint32_t length);
/* Number index (0 to 3) of the prepared /ByteRange; -1 for another index,
   before any preparation, or for a handle that names no document. The
   second argument is not read. */
ZORVA_API int32_t pdfGetSignProcessByteRange(void* pdf, void* reserved, int32_t index);
/* States of a deferred signature (pdfGetSignProcessResult). */
#define ZORVA_SIGN_PROCESS_NONE     0 /* nothing prepared */
#define ZORVA_SIGN_PROCESS_PREPARED 1 /* prepared, waiting for the signature */
#define ZORVA_SIGN_PROCESS_FINISHED 2 /* signed file written */
/* A ZORVA_SIGN_PROCESS_* state; 0 for a handle that names no document.
   The outcome of the last deferred signature stays readable after a new
   document is started on the handle. */
ZORVA_API int32_t pdfGetSignProcessResult(void* pdf);
/* Whether a signature of the import file still covers the whole file: 2
   when nothing but white space follows its signed range, 0 when bytes were
   appended (a later update), -1 when it cannot tell (no import file, no
   signed field, a /ByteRange not starting at 0 or beyond the file). handle
   is a document (its default signature) or the signature descriptor of a
   signed field (ZorvaFieldEx). The signature itself is not verified. */
ZORVA_API int32_t pdfVerifySignature(void* handle);
/* The time-stamp authority ("http://host[:port]/path", see tsa.h) that
   time-stamps the signatures of pdfCloseAndSignFile and
   pdfCloseAndSignFileEx: the signature then carries a token over its
   signature value as an unsigned attribute, 16,384 bytes are reserved in a
   full save, and the URL is used up (emptied) once a token is embedded. A
   signing whose authority gives no token fails, writes nothing and keeps
   the URL. Null or "" empties it; a new document empties it. W keeps the
   low byte of each unit. -1; 0 for a handle that names no document. */
ZORVA_API int32_t pdfSetSigTimeStampUrlA(void* pdf, const char* url);
ZORVA_API int32_t pdfSetSigTimeStampUrlW(void* pdf, const uint16_t* url);
/* Adds a document time stamp and closes the document into its output
   file: a signature field whose value is the authority's RFC 3161 token
   over the covered bytes (/Type /DocTimeStamp, /SubFilter /ETSI.RFC3161,
   16,384 bytes reserved). It runs as a deferred signature: when the
   authority gives no token the call fails with a message ("AddDocTimeStamp:
   no response from the time-stamp authority: ...", "... refused the request
   (status 2)") and the document stays prepared (pdfGetSignProcessResult 1),
   so the host may finish it with pdfFinishSignature and a token of its own.
   -1 when the file was written (state 2), else 0. W keeps the low byte of
   each unit. */
ZORVA_API int32_t pdfAddDocTimeStampA(void* pdf, const char* tsaUrl);
ZORVA_API int32_t pdfAddDocTimeStampW(void* pdf, const uint16_t* tsaUrl);

#ifdef __cplusplus
}
#endif

#endif
