#pragma once

// Building blocks of synthetic Type 1 programs: the format's encryption and
// its charstring number encoding, written from the format's definition.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace type1test {

// Charstring operator codes; the ones after an escape (12) share that prefix.
enum : int {
    kHsbw = 13,
    kRmoveto = 21,
    kRlineto = 5,
    kClosepath = 9,
    kEndchar = 14,
    kCallsubr = 10,
    kReturn = 11,
    kRrcurveto = 8,
    kEscape = 12,
    kSeac = 6,
    kDiv = 12,
    kCallOtherSubr = 16,
    kPop = 17,
    kSetCurrentPoint = 33,
};

inline std::string Encrypt(const std::string& plain, uint16_t key) {
    std::string out;
    uint32_t r = key;
    for (char ch : plain) {
        const uint32_t c = (static_cast<uint8_t>(ch) ^ (r >> 8)) & 0xFF;
        out += static_cast<char>(c);
        r = ((c + r) * 52845u + 22719u) & 0xFFFFu;
    }
    return out;
}

// One charstring number in the shortest form the format has.
inline std::string Num(int32_t v) {
    std::string out;
    if (v >= -107 && v <= 107) {
        out += static_cast<char>(v + 139);
    } else if (v >= 108 && v <= 1131) {
        out += static_cast<char>((v - 108) / 256 + 247);
        out += static_cast<char>((v - 108) % 256);
    } else if (v >= -1131 && v <= -108) {
        out += static_cast<char>((-v - 108) / 256 + 251);
        out += static_cast<char>((-v - 108) % 256);
    } else {
        out += static_cast<char>(255);
        for (int shift = 24; shift >= 0; shift -= 8)
            out += static_cast<char>((static_cast<uint32_t>(v) >> shift) & 0xFF);
    }
    return out;
}

// Numbers followed by an operator (one byte, or 12 and a second byte).
inline std::string Op(std::initializer_list<int32_t> args, int op, int escape = -1) {
    std::string out;
    for (int32_t a : args) out += Num(a);
    out += static_cast<char>(op);
    if (escape >= 0) out += static_cast<char>(escape);
    return out;
}

// A charstring as a font stores it: four leading bytes, then encrypted.
inline std::string Stored(const std::string& plain) { return Encrypt(std::string(4, 'x') + plain, 4330); }

}  // namespace type1test
