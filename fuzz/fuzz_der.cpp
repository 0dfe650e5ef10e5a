// Outside DER and BER: signatures to normalise and certificates to read.
// Besides not crashing, a normalised encoding must convert to itself and
// claim exactly its own size.
//
// Seeds are in fuzz/der/, for example:
//   mkdir -p /tmp/der-found && cp fuzz/der/* /tmp/der-found/
//   build-fuzz/fuzz/fuzz_der -max_total_time=300 /tmp/der-found
// Inputs that once crashed go into fuzz/der/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <string>

#include "security/cert_fields.h"
#include "security/der.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string in(reinterpret_cast<const char*>(data), size);
    const std::string der = zorva::BerToDer(in);
    if (!der.empty()) {
        if (zorva::BerToDer(der) != der) __builtin_trap();
        if (static_cast<unsigned char>(der[0]) == 0x30 && zorva::DerTotalLen(der) != der.size())
            __builtin_trap();
    }
    volatile uint64_t claimed = zorva::DerTotalLen(in);
    (void)claimed;
    volatile size_t cn = zorva::CertExtractSubjectCN(in).size();
    (void)cn;
    std::string issuer, serial;
    if (zorva::CertExtractIssuerSerial(in, issuer, serial) && (issuer.empty() || serial.size() > size))
        __builtin_trap();
    return 0;
}
