#pragma once

// The encryption of one save: the crypt state from the document's settings,
// the callback that seals strings and stream data, and the encryption
// dictionary.

#include <cstdint>
#include <string>

#include "foundation/byte_stream.h"
#include "foundation/crypto_aes.h"
#include "foundation/pdf_object.h"
#include "foundation/ref_counted.h"

namespace zorva {

class TRuzuvAduDoc;

// Marks an encrypted save until the numbering hands out the encryption
// dictionary's real number.
constexpr uint32_t kEncryptNumPending = UINT32_MAX;

// Fills state from the document's save-encryption settings and the save's
// file identifier. False when the save is not encrypted. Throws when the
// settings cannot be set up (an unknown key-length code among them), so that
// no file is written unencrypted against the host's wish.
bool InitSaveEncryption(const TRuzuvAduDoc& doc, PdfCryptState& state);

// The save-encryption hook's callback; ctx is the save's PdfCryptState.
std::string SaveCryptCallback(void* ctx, const std::string& bytes, uint32_t objNum, uint16_t gen);

// The /Encrypt dictionary of a ready state.
IPtr<IPdfDict> BuildEncryptDict(const PdfCryptState& state);

// Seals the data of one stream object as it is written, piece by piece, and
// passes the sealed bytes on to out, so that large data is never held whole:
// RC4 runs on, AES-CBC keeps back a partial block and pads it at Close.
// The bytes match what SaveCryptCallback gives for the whole data.
IPtr<IPdfStream> NewSealingStream(const PdfCryptState& state, uint32_t objNum, uint16_t gen,
                                  IPtr<IPdfStream> out);

// Test seam: replaces the handler's set-up (null restores it), so tests can
// make it fail the way a failed random draw does.
using SaveCryptInitFn = bool (*)(PdfCryptState& state, int32_t keyLen, const std::string& userPwd,
                                 const std::string& ownerPwd, int32_t permissions, const std::string& fileId);
void SetSaveCryptInitForTest(SaveCryptInitFn fn);

}  // namespace zorva
