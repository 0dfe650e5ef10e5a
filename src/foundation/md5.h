#pragma once

#include <string>

namespace zorva {

// 16-byte raw MD5 digest of data.
std::string MD5Hash(const std::string& data);

// Digest of length bytes at data; a length of 0 or less is empty input and a
// null pointer with a positive length stands for that many zero bytes.
std::string MD5HashPtr(const void* data, int length);

// Lower-case hexadecimal MD5 digest of data.
std::string MD5Hex(const std::string& data);

// Lower-case hexadecimal text of raw digest bytes, high nibble first.
std::string HashBytesToHex(const std::string& digest);

}  // namespace zorva
