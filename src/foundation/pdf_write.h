#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"
#include "foundation/ref_counted.h"

namespace zorva {

// Save-encryption callback: returns the bytes to write in place of the given
// string or stream data of object objNum, generation gen.
using SaveCryptFn = std::string (*)(void* ctx, const std::string& bytes, uint32_t objNum, uint16_t gen);

// Installs the calling thread's callback (null switches the hook off) and
// clears the current object and the skip list. The hook state is per thread.
void SetSaveCrypt(SaveCryptFn fn, void* ctx);
// Keeps the object's strings and stream data plain; room for four objects per
// SetSaveCrypt, further calls are ignored.
void SaveCryptSkipObj(uint32_t objNum);
// A hexadecimal string object that the hook never sees, whatever object it
// is written in: one string kept plain where the rest of its object is
// encrypted (a signature's /Contents, patched in place with plain digits
// once the file is written). Read back as a string it is empty.
IPtr<IPdfObj> PdfUnsealedHexStr(const std::string& bytes);

// Writes "<objNum> <gen> obj\n", the object, "\nendobj\n". Strings and stream
// data inside it pass through the hook, if any; the current object is reset
// also when writing throws.
void WriteIndirectObj(const IPtr<IPdfStream>& out, uint32_t objNum, uint16_t gen, const IPtr<IPdfObj>& obj);
// Writes the bytes (nothing for an empty string).
void PdfWriteBytes(const IPtr<IPdfStream>& out, const std::string& bytes);
// Writes the bytes and "\n".
void PdfWriteLn(const IPtr<IPdfStream>& out, const std::string& bytes);
// Writes "/" and the name, escaping bytes outside 0x21..0x7E and the
// characters # % ( ) / < > [ ] { } as #XX.
void WriteNameStr(const IPtr<IPdfStream>& out, const std::string& name);

// The pieces the object kinds write themselves with.
void WritePdfText(const IPtr<IPdfStream>& out, std::string_view text);
// Signed decimal, no leading zeros.
void WritePdfIntText(const IPtr<IPdfStream>& out, int64_t value);
// Integral values below 1e15 in magnitude as "<int>."; others with at most
// six decimals; NaN and infinities as 0.
void WritePdfRealText(const IPtr<IPdfStream>& out, double value);
// String objects: the hook is applied first, then the literal "(...)" or
// hexadecimal "<...>" form.
void WritePdfLitStrText(const IPtr<IPdfStream>& out, const std::string& bytes);
void WritePdfHexStrText(const IPtr<IPdfStream>& out, const std::string& bytes);
// True when the hook applies to the object being written.
bool SaveCryptActive();
// The hook's result for the bytes (call only when SaveCryptActive()).
std::string SaveCryptApply(const std::string& bytes);

}  // namespace zorva
