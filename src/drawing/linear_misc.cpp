// Further linear and postal encoders and three patterns of this library's
// own. Every function is pure and refuses bad data with the empty record;
// each loop runs once per input byte (or per requested bar), and every table
// lookup is guarded by the symbology's character check first.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "drawing/barcode_tables.h"
#include "drawing/linear_symbologies.h"

namespace zorva {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char FoldUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// UPC-E parity of number system 0 by check digit: 'O' odd (set A), 'E' even.
constexpr std::array<std::string_view, 10> kUpcEParity0 = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO",
                                                           "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};

// POSTNET five-bar digit patterns, '1' tall.
constexpr std::array<std::string_view, 10> kPostnetPatterns = {"11000", "00011", "00101", "00110", "01001",
                                                               "01010", "01100", "10001", "10010", "10100"};

// Australia Post N-table: each digit as two bar values.
constexpr std::array<std::string_view, 10> kAusNTable = {"00", "01", "02", "10", "11",
                                                         "12", "20", "21", "22", "30"};

// RM4SCC bar values of 0-9 then A-Z.
constexpr std::array<std::string_view, 36> kRoyalPatterns = {
    "3300", "3210", "3201", "2310", "2301", "2211", "3120", "3030", "3021", "2130", "2121", "2031",
    "3102", "3012", "3003", "2112", "2103", "2013", "1320", "1230", "1221", "0330", "0321", "0231",
    "1302", "1212", "1203", "0312", "0303", "0213", "1122", "1032", "1023", "0132", "0123", "0033"};

// Decimal value of a digit string, or -1 once it passes `limit`: the range
// test covers the whole string however long, and the value never overflows.
int64_t BoundedValue(std::string_view digits, int64_t limit) {
    int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        if (value > limit) return -1;
    }
    return value;
}

// Multiplication in GF(64) with the field polynomial x^6 + x + 1.
int GfMul64(int a, int b) {
    int product = 0;
    for (int bit = 0; bit < 6; ++bit) {
        if (b & (1 << bit)) product ^= a;
        a <<= 1;
        if (a & 0x40) a ^= 0x43;
    }
    return product;
}

LinearBarcode States(int32_t kind, std::string states) {
    LinearBarcode r;
    r.ok = true;
    r.kind = kind;
    r.states = std::move(states);
    return r;
}

}  // namespace

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (!IsDigit(c)) return false;
    }
    return true;
}

char EanCheck(std::string_view digits) {
    // Weight 3 on the rightmost digit; a stray non-digit counts as 0 so a
    // careless caller still gets a digit back.
    int sum = 0;
    bool three = true;
    for (size_t i = digits.size(); i-- > 0;) {
        const int d = IsDigit(digits[i]) ? digits[i] - '0' : 0;
        sum = (sum + (three ? 3 * d : d)) % 10;
        three = !three;
    }
    return static_cast<char>('0' + (10 - sum) % 10);
}

LinearBarcode EncodeTelepenStandin(std::string_view text) {
    if (text.empty()) return {};
    std::string bars;
    AppendWidths(bars, "1131");
    for (char c : text) {
        const unsigned byte = static_cast<unsigned char>(c);
        int ones = 0;
        for (int bit = 0; bit < 7; ++bit) {
            const bool set = (byte >> bit) & 1u;
            ones += set ? 1 : 0;
            bars += set ? "1110" : "10";
        }
        bars += (ones % 2 != 0) ? "1110" : "10";
    }
    AppendWidths(bars, "1311");
    return BarsSymbol(std::move(bars), std::string(text));
}

LinearBarcode EncodeChannelStandin(std::string_view text) {
    if (!AllDigits(text)) return {};
    std::string bars = "11110";
    for (char c : text) {
        bars.append(static_cast<size_t>((c - '0') % 3 + 2), '1');
        bars += "00";
    }
    bars += "1111";
    return BarsSymbol(std::move(bars), std::string(text));
}

LinearBarcode Encode4StateStandin(std::string_view text, int count) {
    if (text.empty()) return {};
    static constexpr std::string_view kLetters = "TADF";
    std::string states;
    int h = 7;
    for (int i = 0; i < count; ++i) {
        const int byte = static_cast<unsigned char>(text[static_cast<size_t>(i) % text.size()]);
        h = (31 * h + byte + i % 97) % 97;
        states += kLetters[static_cast<size_t>(h % 4)];
    }
    return States(kFourStateKind, std::move(states));
}

LinearBarcode EncodePlessey(std::string_view text) {
    if (!AllDigits(text)) return {};
    std::string bars;
    AppendWidths(bars, "31311331");
    // Check register of the generator x^8 + x^7 + x^6 + x^5 + x^3 + 1.
    unsigned crc = 0;
    auto putBit = [&bars](bool one) { bars += one ? "1110" : "1000"; };
    for (char c : text) {
        const unsigned digit = static_cast<unsigned>(c - '0');
        for (int bit = 0; bit < 4; ++bit) {
            const bool b = (digit >> bit) & 1u;
            putBit(b);
            const bool feedback = (((crc >> 7) & 1u) != 0) != b;
            crc = (crc << 1) & 0xFFu;
            if (feedback) crc ^= 0xE9u;
        }
    }
    for (int bit = 7; bit >= 0; --bit) putBit((crc >> bit) & 1u);
    AppendWidths(bars, "331311313");
    return BarsSymbol(std::move(bars), std::string(text));
}

LinearBarcode EncodeUPCE(char numberSystem, std::string_view digits, char checkDigit) {
    // Every character picks a table row, so each must be a digit.
    if (digits.size() != 6 || !AllDigits(digits) || !IsDigit(numberSystem)) return {};
    if (checkDigit != 0 && !IsDigit(checkDigit)) return {};
    char check = checkDigit;
    if (check == 0) {
        const std::string n(digits);
        const std::string s(1, numberSystem);
        std::string upcA;
        switch (n[5]) {
            case '0':
            case '1':
            case '2':
                upcA = s + n.substr(0, 2) + n[5] + "0000" + n.substr(2, 3);
                break;
            case '3':
                upcA = s + n.substr(0, 3) + "00000" + n.substr(3, 2);
                break;
            case '4':
                upcA = s + n.substr(0, 4) + "00000" + n[4];
                break;
            default:
                upcA = s + n.substr(0, 5) + "0000" + n[5];
                break;
        }
        check = EanCheck(upcA);
    }
    const std::string_view parity = kUpcEParity0[static_cast<size_t>(check - '0')];
    std::string bars = "101";
    for (size_t i = 0; i < 6; ++i) {
        const std::string_view odd = kEanL[digits[i] - '0'];
        bool even = parity[i] == 'E';
        if (numberSystem == '1') even = !even;
        if (!even) {
            bars += odd;
        } else {
            for (size_t k = odd.size(); k-- > 0;) bars += odd[k] == '1' ? '0' : '1';
        }
    }
    bars += "010101";
    std::string text(1, numberSystem);
    text += digits;
    text += check;
    return BarsSymbol(std::move(bars), std::move(text));
}

LinearBarcode EncodePostnet(std::string_view text, bool planet) {
    if (!AllDigits(text)) return {};
    std::string states = "1";
    int sum = 0;
    auto put = [&](int digit) {
        for (char bar : kPostnetPatterns[static_cast<size_t>(digit)]) {
            states += (bar == '1') != planet ? '1' : '0';
        }
    };
    for (char c : text) {
        sum = (sum + (c - '0')) % 10;
        put(c - '0');
    }
    put((10 - sum) % 10);
    states += '1';
    return States(kTwoHeightKind, std::move(states));
}

LinearBarcode EncodeFIM(std::string_view text) {
    // A longer text names no mark; taking its first letter would draw one
    // the host did not ask for.
    if (text.size() != 1) return {};
    switch (FoldUpper(text[0])) {
        case 'A':
            return BarsSymbol("10100000100000101", "");
        case 'B':
            return BarsSymbol("10001010001010001", "");
        case 'C':
            return BarsSymbol("10100010001000101", "");
        case 'D':
            return BarsSymbol("10101000100010101", "");
        case 'E':
            return BarsSymbol("10001000000010001", "");
        default:
            return {};
    }
}

LinearBarcode EncodePharmaOne(std::string_view text) {
    if (!AllDigits(text)) return {};
    int64_t value = BoundedValue(text, 131070);
    if (value < 3) return {};
    std::string bars;
    while (value > 0) {
        if (!bars.empty()) bars += "00";
        if (value % 2 != 0) {
            bars += '1';
            value = (value - 1) / 2;
        } else {
            bars += "111";
            value = (value - 2) / 2;
        }
    }
    // Readers take the rightmost bar as the least significant one.
    std::reverse(bars.begin(), bars.end());
    return BarsSymbol(std::move(bars), "");
}

LinearBarcode EncodePharmaTwo(std::string_view text) {
    if (!AllDigits(text)) return {};
    int64_t value = BoundedValue(text, 64570080);
    if (value < 4) return {};
    std::string states;
    while (value > 0) {
        switch (value % 3) {
            case 0:
                states += 'F';
                value = (value - 3) / 3;
                break;
            case 1:
                states += 'D';
                value = (value - 1) / 3;
                break;
            default:
                states += 'A';
                value = (value - 2) / 3;
                break;
        }
    }
    // Readers take the rightmost bar as the least significant one.
    std::reverse(states.begin(), states.end());
    return States(kFourStateKind, std::move(states));
}

LinearBarcode EncodeAusPost(std::string_view text, std::string_view fcc) {
    if (!AllDigits(text) || text.size() > 8 || fcc.size() != 2 || !AllDigits(fcc)) return {};
    const std::string digits = std::string(8 - text.size(), '0') + std::string(text);
    std::string values;
    for (char c : fcc) values += kAusNTable[static_cast<size_t>(c - '0')];
    for (char c : digits) values += kAusNTable[static_cast<size_t>(c - '0')];
    values += '3';

    // Four parity symbols: the remainder of the data (three bar values per
    // symbol, highest order first) times x^4 by the generator below.
    static constexpr int kGenerator[4] = {30, 29, 17, 48};
    int parity[4] = {0, 0, 0, 0};
    for (size_t i = 0; i + 2 < values.size(); i += 3) {
        const int symbol = 16 * (values[i] - '0') + 4 * (values[i + 1] - '0') + (values[i + 2] - '0');
        const int feedback = symbol ^ parity[0];
        for (int k = 0; k < 3; ++k) parity[k] = parity[k + 1] ^ GfMul64(feedback, kGenerator[k]);
        parity[3] = GfMul64(feedback, kGenerator[3]);
    }
    for (int symbol : parity) {
        for (int shift = 4; shift >= 0; shift -= 2)
            values += static_cast<char>('0' + ((symbol >> shift) & 3));
    }

    static constexpr std::string_view kLetters = "FADT";
    std::string states = "AT";  // start pair 1 3
    for (char v : values) states += kLetters[static_cast<size_t>(v - '0')];
    states += "AT";  // stop pair 1 3
    return States(kFourStateKind, std::move(states));
}

LinearBarcode EncodeRM4SCC(std::string_view text, bool kix) {
    // Bar values as the mail readers take them: 0 full, 1 ascender,
    // 2 descender, 3 tracker.
    static constexpr std::string_view kLetters = "FADT";
    auto put = [](std::string& states, int index) {
        for (char v : kRoyalPatterns[static_cast<size_t>(index)])
            states += kLetters[static_cast<size_t>(v - '0')];
    };
    std::string states;
    if (!kix) states += 'A';
    // The check character's row and column are the sums of the characters'
    // rows and columns, counted from 1, modulo 6 with 0 meaning the sixth.
    // Counted from 0 that is (sum + count - 1) mod 6.
    int rowSum = 0;
    int columnSum = 0;
    for (char raw : text) {
        const char c = FoldUpper(raw);
        int index = -1;
        if (IsDigit(c)) index = c - '0';
        if (c >= 'A' && c <= 'Z') index = c - 'A' + 10;
        if (index < 0) return {};
        rowSum = (rowSum + index / 6 + 1) % 6;
        columnSum = (columnSum + index % 6 + 1) % 6;
        put(states, index);
    }
    if (!kix) {
        // Without characters there is nothing to check: the first character.
        const int row = text.empty() ? 0 : (rowSum + 5) % 6;
        const int column = text.empty() ? 0 : (columnSum + 5) % 6;
        put(states, 6 * row + column);
        states += 'F';
    }
    return States(kFourStateKind, std::move(states));
}

LinearBarcode EncodeDAFT(std::string_view text) {
    if (text.empty()) return {};
    std::string states;
    for (char raw : text) {
        const char c = FoldUpper(raw);
        if (c != 'D' && c != 'A' && c != 'F' && c != 'T') return {};
        states += c;
    }
    return States(kFourStateKind, std::move(states));
}

LinearBarcode BarcodeEncodeMSI_ForTest(std::string_view text) {
    if (!AllDigits(text)) return {};
    // Mod-10 check: every second digit from the rightmost one doubled, the
    // decimal digits of the products added.
    int sum = 0;
    bool twice = true;
    for (size_t i = text.size(); i-- > 0;) {
        int d = text[i] - '0';
        if (twice) {
            d *= 2;
            d = d / 10 + d % 10;
        }
        sum = (sum + d) % 10;
        twice = !twice;
    }
    std::string digits(text);
    digits += static_cast<char>('0' + (10 - sum) % 10);
    std::string bars = "110";
    for (char c : digits) {
        const int d = c - '0';
        for (int bit = 3; bit >= 0; --bit) bars += ((d >> bit) & 1) ? "110" : "100";
    }
    bars += "1001";
    return BarsSymbol(std::move(bars), std::move(digits));
}

}  // namespace zorva
