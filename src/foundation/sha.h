#pragma once

#include <string>

namespace zorva {

// Raw digests: SHA-1 20 bytes, SHA-256 32, SHA-384 48, SHA-512 64.
std::string SHA1Hash(const std::string& data);
std::string SHA256Hash(const std::string& data);
std::string SHA384Hash(const std::string& data);
std::string SHA512Hash(const std::string& data);

// Digests of length bytes at data; a length of 0 or less is empty input and a
// null pointer with a positive length stands for that many zero bytes.
std::string SHA1HashPtr(const void* data, int length);
std::string SHA256HashPtr(const void* data, int length);
std::string SHA512HashPtr(const void* data, int length);

// Lower-case hexadecimal digests.
std::string SHA1Hex(const std::string& data);
std::string SHA256Hex(const std::string& data);
std::string SHA512Hex(const std::string& data);

namespace sha_detail {

// True when SHA-256 runs on the processor's SHA instructions.
bool Sha256UsesCpuInstructions();

// Makes SHA-256 take the portable code even where the instructions exist, so
// that both paths can be checked on one machine.
void ForcePortableSha256(bool force);

}  // namespace sha_detail

}  // namespace zorva
