// Outside time-stamp responses and tokens, and signatures to put a token
// into. Besides not crashing, a token added to a signature must leave its
// signature value as it was and end up last in the signer's unsigned
// attributes.
//
// Seeds are in fuzz/tsa/, for example:
//   mkdir -p /tmp/tsa-found && cp fuzz/tsa/* /tmp/tsa-found/
//   build-fuzz/fuzz/fuzz_tsa -max_total_time=600 /tmp/tsa-found
// Inputs that once crashed go into fuzz/tsa/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "security/tsa_messages.h"

static std::vector<uint8_t> SignatureOf(const std::vector<uint8_t>& cms, const zorva::CmsSignerInfoLoc& loc) {
    const auto from = cms.begin() + loc.signaturePos + loc.signatureHeaderLen;
    return std::vector<uint8_t>(from, from + loc.signatureLen);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> in(data, data + size);

    int status = 0;
    std::vector<uint8_t> token;
    const bool granted = zorva::ParseTimeStampResp(in, status, token);
    if (granted && !token.empty() && token.size() > size) __builtin_trap();

    std::string genTime, serial;
    std::vector<uint8_t> hashed;
    if (zorva::ParseTSTInfo(in, genTime, hashed, serial) && (genTime.empty() || hashed.empty()))
        __builtin_trap();
    if (!token.empty()) zorva::ParseTSTInfo(token, genTime, hashed, serial);

    // The input as a signature: a token from the response when it had one
    // (a token is itself a signature), a small one otherwise.
    if (token.empty()) token = {0x30, 0x03, 0x02, 0x01, 0x00};
    std::vector<uint8_t> stamped;
    if (zorva::AddSignatureTimeStampToken(in, token, stamped)) {
        zorva::CmsSignerInfoLoc was, loc;
        if (!zorva::LocateFirstSignerInfo(in, was) || !zorva::LocateFirstSignerInfo(stamped, loc) ||
            loc.unsignedAttrsPos < 0 || SignatureOf(in, was) != SignatureOf(stamped, loc))
            __builtin_trap();
        const int attrsEnd = loc.unsignedAttrsPos + loc.unsignedAttrsHeaderLen + loc.unsignedAttrsLen;
        const std::vector<uint8_t> tail(stamped.begin() + attrsEnd - static_cast<int>(token.size()),
                                        stamped.begin() + attrsEnd);
        if (tail != token) __builtin_trap();
    }
    return 0;
}
