// RFC 3161 time stamps: requests, a transport to the authority the host
// names, and answers read back (tsa*, no handle, no state); a document time
// stamp and the authority that time-stamps a document's signatures (pdf*).

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/signing_state.h"
#include "save/close_file.h"
#include "security/close_and_sign.h"
#include "security/tsa_fetch.h"
#include "security/tsa_messages.h"
#include "zorva/pdf.h"
#include "zorva/tsa.h"

using namespace zorva;

namespace {

// Each request built here names SHA-256 as the digest algorithm, so the hash the host passes must
// be a 32-byte SHA-256 digest.
constexpr const char* kSha256Oid = "2.16.840.1.101.3.4.2.1";

// Null data or a zero length gives an empty vector, which is how a missing nonce reaches the
// request builder.
std::vector<uint8_t> HostBytes(const uint8_t* data, uint32_t length) {
    return data && length != 0 ? std::vector<uint8_t>(data, data + length) : std::vector<uint8_t>();
}

// Copies text zero-terminated, cut to capacity.
void CopyText(const std::string& text, char* out, uint32_t capacity) {
    // Capacity 0 must leave here: it is unsigned, and capacity - 1 would wrap to 4294967295.
    if (!out || capacity == 0) return;
    // One byte is kept for the zero: 15 characters into a capacity of 10 copy 9 and end at out[9].
    const size_t n = std::min<size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Both forms keep 8-bit text: of UTF-16, the low byte of each unit.
template <class Char>
int32_t AddDocTimeStamp(void* pdf, const Char* url) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Named so that it lives until the lambda returns and spans the whole time stamping; an
        // unnamed temporary would end on this line.
        const SaveOperation op("AddDocTimeStamp");
        return ApiBool(DoAddDocTimeStamp(doc, "AddDocTimeStamp", NarrowText(url)));
    });
}

template <class Char>
int32_t SetSigTimeStampUrl(void* pdf, const Char* url) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Only stores the address, replacing an earlier one. Nothing is contacted or checked at
        // this point.
        doc.Part<SigningState>().timeStampUrl = NarrowText(url);
        return -1;
    });
}

}  // namespace

ZORVA_API int32_t tsaBuildRequest(const uint8_t* hash, uint32_t hashLen, int32_t certReq, const uint8_t* nonce,
                                  uint32_t nonceLen, uint8_t* out, uint32_t outCapacity, uint32_t* outLen) {
    // outLen is required, and it is zeroed before the other checks so that an early failure
    // reports no size.
    if (!outLen) return 0;
    *outLen = 0;
    if (!hash || hashLen == 0) return 0;
    return Guarded(0, [&]() -> int32_t {
        const std::vector<uint8_t> request =
            BuildTimeStampReq(HostBytes(hash, hashLen), kSha256Oid, HostBytes(nonce, nonceLen), certReq != 0);
        if (request.empty()) return 0;
        *outLen = CheckedCast<uint32_t>(request.size());
        // A null out is a size query: it succeeds with outLen set, and the host calls again with a
        // buffer of that size.
        if (!out) return -1;
        // outLen is already set here, so a request of 60 bytes against a capacity of 32 returns 0
        // but tells the host to bring 60.
        if (request.size() > outCapacity) return 0;
        std::memcpy(out, request.data(), request.size());
        return -1;
    });
}

// The results differ from the other exports: 0 is success, -1 a bad argument or unusable address,
// -2 a request that could not be built or fetched.
ZORVA_API int32_t tsaRequestTimeStamp(const char* url, const uint8_t* hash, uint32_t hashLen, uint8_t* out,
                                      uint32_t outCapacity, uint32_t* outLen) {
    if (!outLen) return -1;
    *outLen = 0;
    if (!url || !hash || hashLen == 0) return -1;
    return Guarded(-2, [&]() -> int32_t {
        const std::string where = NarrowText(url);
        if (!TsaUrlUsable(where)) return -1;
        // No nonce is sent, and the final true asks the authority to include its certificate.
        const std::vector<uint8_t> request = BuildTimeStampReq(HostBytes(hash, hashLen), kSha256Oid, {}, true);
        std::vector<uint8_t> response;
        if (request.empty() || !TSAFetch(where, request, response, nullptr)) return -2;
        *outLen = CheckedCast<uint32_t>(response.size());
        // A buffer that is null or too small still ends in 0 with nothing copied, so the host must
        // compare outLen with its capacity. Calling again sends a new request to the authority.
        if (out && !response.empty() && response.size() <= outCapacity)
            std::memcpy(out, response.data(), response.size());
        return 0;
    });
}

ZORVA_API int32_t tsaParseResponse(const uint8_t* response, uint32_t responseLen, int32_t* status, char* genTime,
                                   uint32_t genTimeCapacity, uint8_t* imprint, uint32_t imprintCapacity,
                                   uint32_t* imprintLen, char* serial, uint32_t serialCapacity) {
    // Only status and imprintLen are required; the time, imprint and serial buffers may each be
    // null.
    if (!status || !imprintLen) return 0;
    *status = -1;
    *imprintLen = 0;
    if (!response || responseLen == 0) return 0;
    return Guarded(0, [&]() -> int32_t {
        int parsedStatus = -1;
        std::vector<uint8_t> token;
        // The status goes out before the result is tested, so an answer without a token returns 0
        // yet still shows the status that was read.
        const bool parsed = ParseTimeStampResp(HostBytes(response, responseLen), parsedStatus, token);
        *status = parsedStatus;
        if (!parsed || token.empty()) return 0;
        std::string time, number;
        std::vector<uint8_t> hashed;
        if (!ParseTSTInfo(token, time, hashed, number)) return 0;
        *imprintLen = CheckedCast<uint32_t>(hashed.size());
        // An imprint that does not fit is left out whole, never cut, and the call still succeeds;
        // imprintLen gives the size needed.
        if (imprint && !hashed.empty() && hashed.size() <= imprintCapacity)
            std::memcpy(imprint, hashed.data(), hashed.size());
        // Time and serial are cut to their capacities without a sign to the host, so buffers
        // should be generous.
        CopyText(time, genTime, genTimeCapacity);
        CopyText(number, serial, serialCapacity);
        return -1;
    });
}

ZORVA_API int32_t pdfAddDocTimeStampA(void* pdf, const char* tsaUrl) { return AddDocTimeStamp(pdf, tsaUrl); }

ZORVA_API int32_t pdfAddDocTimeStampW(void* pdf, const uint16_t* tsaUrl) { return AddDocTimeStamp(pdf, tsaUrl); }

ZORVA_API int32_t pdfSetSigTimeStampUrlA(void* pdf, const char* url) { return SetSigTimeStampUrl(pdf, url); }

ZORVA_API int32_t pdfSetSigTimeStampUrlW(void* pdf, const uint16_t* url) { return SetSigTimeStampUrl(pdf, url); }
