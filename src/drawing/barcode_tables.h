#pragma once

// Symbol tables that several linear encoders share, as published by the
// symbology standards.

#include <cstdint>
#include <string>
#include <string_view>

namespace zorva {

// Code 128 element widths (bar, space, bar, ...) of the values 0 to 105 and
// the stop pattern at 106 (seven elements, thirteen modules).
inline constexpr const char* kCode128Widths[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112"};

inline constexpr int32_t kCode128StartA = 103;
inline constexpr int32_t kCode128StartB = 104;
inline constexpr int32_t kCode128StartC = 105;
inline constexpr int32_t kCode128Stop = 106;
inline constexpr int32_t kCode128Fnc1 = 102;
inline constexpr int32_t kCode128CodeB = 100;
inline constexpr int32_t kCode128CodeC = 99;

// The 43 characters of Code 39 (and Code 93) in value order.
inline constexpr std::string_view kCode39Chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Value of a Code 39 character (0 to 42), or -1 outside the set.
inline int32_t Code39Value(char c) {
    const size_t at = kCode39Chars.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
}

// EAN/UPC left-hand odd-parity (set A) modules of the digits 0 to 9.
inline constexpr const char* kEanL[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                          "0110001", "0101111", "0111011", "0110111", "0001011"};

// Appends a width string (bar, space, bar, ... starting dark) as modules.
inline void AppendWidths(std::string& modules, std::string_view widths, bool startDark = true) {
    bool dark = startDark;
    for (char w : widths) {
        modules.append(static_cast<size_t>(w - '0'), dark ? '1' : '0');
        dark = !dark;
    }
}

}  // namespace zorva
