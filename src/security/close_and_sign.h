#pragma once

// Signing a document as the last step of saving it: at once with a PKCS#12
// identity, or in two steps around a signature the host makes itself.
// Every failure says why on the document's error channel as
// "<op>: <reason>" and writes no file.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

class TRuzuvAduDoc;

// Writes the document signed with the identity of the PKCS#12 file: an
// update appended to the import file when that road is open, else a full
// save. The document is closed afterwards.
bool DoCloseAndSign(TRuzuvAduDoc& doc, std::string_view op, const std::string& pfxPath,
                    const std::string& pfxPassword, const std::string& reason, const std::string& location);

// Prepares the whole file with an empty signature in memory and arms it:
// the buffer export then hands out the bytes to sign.
bool DoPrepareDeferredSign(TRuzuvAduDoc& doc, std::string_view op, const std::string& reason,
                           const std::string& location);

// Patches the host's DER signature into the prepared file and writes it.
// A failure leaves the prepared file armed for another try.
bool FinishDeferredSignH(TRuzuvAduDoc& doc, std::string_view op, const std::string& signature);

// Adds a document time stamp: the whole file prepared in document
// time-stamp mode, the authority at url asked for a token over the covered
// bytes, the token patched in and the file written. A failure after the
// preparation leaves it armed, for the host to finish with a token of its own.
bool DoAddDocTimeStamp(TRuzuvAduDoc& doc, std::string_view op, const std::string& url);

// Number index (0 to 3) of the prepared byte range; -1 for another index or
// before anything was prepared.
int32_t GetSignByteRangeVal(const TRuzuvAduDoc& doc, int32_t index);

}  // namespace zorva
