#pragma once

// Little-endian integers appended to a byte string, for the binary export
// formats.

#include <cstdint>
#include <string>

namespace zorva {

inline void RptPut16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void RptPut32(std::string& out, uint32_t v) {
    RptPut16(out, v & 0xFFFF);
    RptPut16(out, v >> 16);
}

}  // namespace zorva
