#pragma once

// The AES block cipher over raw buffers, for callers that run many blocks
// with one key (the CBC functions, the revision-6 password hash) and should
// neither expand the key again nor allocate per block.

#include <cstddef>
#include <cstdint>

namespace zorva {

struct AesKey {
    int rounds = 0;
    uint32_t enc[60];  // FIPS-197 key schedule
    uint32_t dec[60];  // the same for the equivalent inverse cipher

    // False (and nothing usable) unless length is 16, 24 or 32.
    bool Expand(const uint8_t* key, size_t length);
    void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;
    // CBC over the whole 16-byte blocks of length bytes; in and out may be one buffer.
    void CbcEncrypt(const uint8_t* in, uint8_t* out, size_t length, const uint8_t iv[16]) const;
    void CbcDecrypt(const uint8_t* in, uint8_t* out, size_t length, const uint8_t iv[16]) const;
};

namespace aes_detail {

// True when the CBC functions run on the processor's AES instructions.
bool AesUsesCpuInstructions();

// Makes them take the portable tables even where the instructions exist, so
// that both paths can be checked on one machine.
void ForcePortableAes(bool force);

}  // namespace aes_detail

}  // namespace zorva
