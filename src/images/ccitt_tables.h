#pragma once

// Run-length code tables of the fax codec, shared by the decoder and the
// encoder: terminating codes for runs 0 to 63, then make-up codes 64 to 1728
// in steps of 64, then an all-zero terminator.

#include <cstdint>

namespace zorva {

struct FaxCode {
    int16_t run;
    uint16_t bits;  // the code, right-aligned
    uint8_t length;
};

inline constexpr int kFaxCodeCount = 91;
extern const FaxCode kWhiteCodes[kFaxCodeCount + 1];
extern const FaxCode kBlackCodes[kFaxCodeCount + 1];

}  // namespace zorva
