// The type-code table: for each linear code, the preparation of the data
// and the encoder that draws it.

#include "drawing/barcode_dispatch.h"

#include <string>
#include <utility>

#include "drawing/linear_symbologies.h"

namespace zorva {

namespace {

// Two-dimensional and decorative type codes; drawn as module matrices.
bool IsMatrixType(int32_t type) {
    // BarcodeFamilyOf asks this list first, because BarcodeSymbologyName names these codes too. A
    // matrix code named there but absent here would be reported as linear, and EncodeLinearBarcode
    // would then give the empty record for it.
    switch (type) {
        case 55: case 56: case 57: case 58: case 71: case 84: case 92: case 97: case 102: case 104:
        case 106: case 108: case 112: case 115: case 128: case 141: case 143: case 144: case 145:
            return true;
        default:
            return false;
    }
}

// Type 13: by the length, an add-on or an EAN with a computed check digit.
LinearBarcode EanByLength(std::string_view data) {
    // The widths leave out the check digit, which the zero second argument asks the encoder to
    // compute. Six digits "123456" become "0123456" for EAN-8; empty data becomes "00", an EAN-2.
    // More than 12 characters reach EncodeEAN13 uncut, since the padding never shortens.
    const size_t n = data.size();
    if (n <= 2) return EncodeEAN2(PadLeftZeros(data, 2));
    if (n <= 5) return EncodeEAN5(PadLeftZeros(data, 5));
    if (n <= 7) return EncodeEAN8(PadLeftZeros(data, 7), 0);
    return EncodeEAN13(PadLeftZeros(data, 12), 0);
}

// Type 14: as 13 for add-ons; otherwise the last digit is the check digit.
LinearBarcode EanWithCheck(std::string_view data) {
    const size_t n = data.size();
    // Add-ons carry no check digit, so up to five characters take the same path as type 13.
    if (n <= 5) return EanByLength(data);
    // Just 13 positions are read below, so a longer number would lose its tail.
    if (n > 13) return {};
    if (n <= 8) {
        // After padding, p has exactly 8 characters, so p[7] exists. "123457" becomes "00123457":
        // data "0012345" with the given check digit '7'.
        const std::string p = PadLeftZeros(data, 8);
        return EncodeEAN8(CopyStr(p, 1, 7), p[7]);
    }
    const std::string p = PadLeftZeros(data, 13);
    return EncodeEAN13(CopyStr(p, 1, 12), p[12]);
}

// Code 128 with its bracket marks, shown with the brackets as parentheses.
LinearBarcode Gs1Code128(std::string_view data) {
    LinearBarcode r = EncodeCode128(data, false, true, "");
    if (!r.ok) return r;
    // The encoder has already had the data with its square brackets; the replacement touches the
    // readable line alone. "[01]123" is shown as "(01)123".
    std::string shown(data);
    for (char& c : shown) {
        if (c == '[') c = '(';
        if (c == ']') c = ')';
    }
    r.text = std::move(shown);
    return r;
}

// Code 128 split into two rows: the first half of the modules over the second.
LinearBarcode TwoRowCode128(std::string_view data) {
    LinearBarcode r = EncodeCode128(data, false, true, "");
    if (!r.ok) return r;
    LinearBarcode s;
    s.ok = true;
    s.kind = kStackedRowsKind;
    // An odd module count puts the extra module in the second row: 101 modules split into 50 and
    // 51. The cut goes by count, so it may fall inside a bar.
    const size_t half = r.bars.size() / 2;
    s.rows = {r.bars.substr(0, half), r.bars.substr(half)};
    // Relative units, not points: DrawStacked scales the sum of the heights to 0.7 of the box
    // height, so equal numbers mean rows of equal height.
    s.rowHeights = {10, 10};
    return s;
}

// Interleaved 2 of 5 of the German postal codes: padded, with their own
// check digit, shown as encoded.
LinearBarcode DeutschePostCode(std::string_view data, size_t width) {
    // Padding must come before the check digit, because DPCheck weights from the left and an odd
    // number of added zeros swaps the weights. "12" alone sums to 1*4 + 2*9 = 22, but padded to 13
    // it sums to 1*9 + 2*4 = 17. The widths 13 and 11 become 14 and 12 with the check digit, an
    // even count as interleaved pairs need.
    std::string d = PadLeftZeros(data, width);
    d += DPCheck(d);
    return EncodeC25Interleaved(d, false, d);
}

}  // namespace

std::string PadLeftZeros(std::string_view text, size_t n) {
    std::string out;
    // The comparison guards the unsigned subtraction, which would wrap to a huge count for a
    // longer text.
    if (text.size() < n) out.assign(n - text.size(), '0');
    out.append(text);
    return out;
}

std::string CopyStr(std::string_view text, size_t position, size_t count) {
    // Position 0 would wrap in the subtraction below, and substr throws for a start beyond the
    // end. A count reaching past the end is simply clipped, so the result can be shorter than
    // asked.
    if (position < 1 || position > text.size()) return {};
    return std::string(text.substr(position - 1, count));
}

char DPCheck(std::string_view text) {
    int64_t sum = 0;
    for (size_t i = 0; i < text.size(); ++i)
        sum += (i % 2 == 0 ? 4 : 9) * (static_cast<int64_t>(static_cast<unsigned char>(text[i])) - '0');
    // A character below '0' adds a negative term, and % keeps the sign of its left operand; adding
    // 10 brings the remainder back to 0 to 9, as -3 becomes 7.
    const int64_t m = ((sum % 10) + 10) % 10;
    // The outer % 10 turns 10 into 0 when the sum is already a multiple of ten. For "12" the sum
    // is 22, m is 2 and the digit is '8'.
    return static_cast<char>('0' + (10 - m) % 10);
}

bool AztecRuneValue(std::string_view data, uint8_t& value) {
    if (data.empty()) return false;
    int32_t v = 0;
    for (char c : data) {
        if (c < '0' || c > '9') return false;
        // v is at most 255 before this step, so it reaches 2559 at the most and cannot overflow
        // however long the data is.
        v = v * 10 + (c - '0');
        // Leading zeros may run on; the value may not.
        if (v > 255) return false;
    }
    // Written on success alone; a caller's value stays as it was after a refusal.
    value = static_cast<uint8_t>(v);
    return true;
}

std::string BarcodeDataRefusal(int32_t type, std::string_view data) {
    // The encoder itself decides here, so this message and the drawing cannot disagree about which
    // letters are accepted.
    if (type == 49) return EncodeFIM(data).ok ? std::string() : "FIM takes one letter from A to E";
    if (type == 128) {
        uint8_t value = 0;
        return AztecRuneValue(data, value) ? std::string() : "an Aztec rune takes a number from 0 to 255";
    }
    // Numbers padded to a fixed width: a letter would be drawn inside a
    // number it cannot belong to, and more digits than the width would
    // make a longer number of another kind.
    struct Number {
        int32_t type;
        size_t width;
        const char* name;
        const char* note;
    };
    // The widths must match the padding in cases 52, 72 and 75 of EncodeLinearBarcode, which call
    // this function before they pad. They count the digits the caller supplies, without a computed
    // check digit.
    static constexpr Number kNumbers[] = {
        {52, 7, "PZN", ""},
        {72, 13, "EAN-14", " (the check digit is computed)"},
        {75, 17, "SSCC-18", " (the check digit is computed)"},
    };
    for (const Number& n : kNumbers) {
        if (n.type != type) continue;
        // Empty data passes this test and is later padded to a number of zeros.
        if (!data.empty() && !AllDigits(data)) return std::string(n.name) + " takes digits only";
        if (data.size() > n.width)
            return std::string(n.name) + " takes at most " + std::to_string(n.width) + " digits" + n.note;
    }
    // Empty means no objection at this stage; the encoder may still fail on the data.
    return {};
}

BarcodeFamily BarcodeFamilyOf(int32_t type) {
    if (IsMatrixType(type)) return BarcodeFamily::kMatrix;
    // Empty data is enough for this lookup: the data selects among the EAN names but never decides
    // whether a code has a name.
    return BarcodeSymbologyName(type, {}).empty() ? BarcodeFamily::kUnknown : BarcodeFamily::kLinear;
}

std::string_view BarcodeSymbologyName(int32_t type, std::string_view data) {
    switch (type) {
        case 1: return "Code 11";
        case 2: case 4: case 6: case 7: return "2 of 5";
        case 3: case 21: case 22: return "Interleaved 2 of 5";
        case 89: return "ITF-14";
        case 8: case 9: case 73: case 50: case 99: return "Code 39";
        case 52: return "PZN";
        case 13: case 14: case 130:
            // Types 13 and 14 pad empty data to "00" and so fall to EAN-2 below; type 130 gets the
            // general name instead.
            if (data.empty() && type == 130) return "EAN";
            if (data.size() <= 2) return "EAN-2";
            if (data.size() <= 5) return "EAN-5";
            // The limits follow EanByLength and EanWithCheck: type 14 data includes its check
            // digit, so eight characters are EAN-8 there but EAN-13 for types 13 and 130.
            if (data.size() <= (type == 14 ? 8u : 7u)) return "EAN-8";
            return "EAN-13";
        case 69: return "ISBN";
        case 16: case 20: case 31: case 60: case 96: case 98: case 131: case 134: return "Code 128";
        case 72: return "EAN-14";
        case 75: return "SSCC-18";
        case 18: return "Codabar";
        case 23: case 24: case 74: case 110: return "stacked Code 128";
        case 25: return "Code 93";
        case 28: return "Flattermarken";
        case 29: case 30: case 132: case 133: return "GS1 DataBar";
        case 79: case 80: case 137: case 138: return "GS1 DataBar Stacked";
        case 81: case 139: return "two-row Code 128";
        case 32: case 87: return "Telepen pattern";
        case 34: case 35: case 135: return "UPC-A";
        case 37: case 38: case 136: return "UPC-E";
        case 40: return "POSTNET";
        case 82: return "PLANET";
        case 49: return "FIM";
        case 51: return "Pharmacode";
        case 53: return "two-track Pharmacode";
        case 63: case 66: case 67: case 68: return "Australia Post";
        case 70: return "RM4SCC";
        case 90: return "KIX";
        case 76: return "Japan Post";
        case 77: return "Korea Post";
        case 85: case 121: return "four-state pattern";
        case 86: return "Plessey";
        case 93: return "DAFT";
        case 129: return "Code 32";
        case 140: return "Channel pattern";
        case 55: case 56: case 84: case 106: case 108: return "PDF417";
        case 58: case 97: case 104: case 143: case 145: return "QR Code";
        case 71: case 102: return "Data Matrix";
        case 92: case 112: return "Aztec Code";
        case 128: return "Aztec rune";
        case 57: case 115: case 141: case 144: return "placeholder symbol";
        // BarcodeFamilyOf takes the empty name to mean an unknown code, so a code added to
        // EncodeLinearBarcode needs a name above as well.
        default: return {};
    }
}

// Where a code takes the digits after the padding width apart (number
// system, data, check digit), longer data is refused rather than cut: the
// digits beyond would be lost without a word.
LinearBarcode EncodeLinearBarcode(int32_t type, std::string_view data, std::string_view text2) {
    // Codes 130 to 139 encode text2 and ignore data; the other cases do the reverse.
    switch (type) {
        case 1: return EncodeCode11(data);
        case 2: return EncodeC25Bars(data, 0);
        case 4: return EncodeC25Bars(data, 1);
        case 6: return EncodeC25Bars(data, 2);
        case 7: return EncodeC25Bars(data, 3);
        case 3: return EncodeC25Interleaved(data, false, "");
        case 8: case 9: case 73: return EncodeCode39(data, false, "");
        case 13: return EanByLength(data);
        case 14: return EanWithCheck(data);
        case 16: return EncodeCode128(data, false, true, "");
        case 18: return EncodeCodabar(data);
        case 20: case 96: return EncodeCode128(data, false, false, "");
        case 21: return DeutschePostCode(data, 13);
        case 22: return DeutschePostCode(data, 11);
        case 23: return EncodeStacked128(data, 5);
        case 24: return EncodeStacked128(data, 4);
        case 74: return EncodeStacked128(data, 8);
        case 25: return EncodeCode93(data);
        case 28: return EncodeFlattermarken(data);
        case 29: case 30: return EncodeDataBar14(data, false, false);
        case 31: return Gs1Code128(data);
        case 32: case 87: return EncodeTelepenStandin(data);
        case 34: return EncodeUPCA(PadLeftZeros(data, 11), 0);
        case 35: {
            if (data.size() > 12) return {};
            // The last of the 12 positions is the caller's own check digit: "12345" becomes
            // "000000012345", giving data "00000001234" and check digit '5'. Type 34 pads to 11
            // and has the digit computed.
            const std::string p = PadLeftZeros(data, 12);
            return EncodeUPCA(CopyStr(p, 1, 11), p[11]);
        }
        case 37: {
            if (data.size() > 7) return {};
            // The first position is the number system and the next six are the data, so "123456"
            // gets system '0' while "1234567" gets system '1' and data "234567".
            const std::string p = PadLeftZeros(data, 7);
            return EncodeUPCE(p[0], CopyStr(p, 2, 6), 0);
        }
        case 38: {
            if (data.size() > 8) return {};
            // As type 37 with an eighth position for the given check digit. Because padding goes
            // in front, a short number's last digit is still read as its check digit.
            const std::string p = PadLeftZeros(data, 8);
            return EncodeUPCE(p[0], CopyStr(p, 2, 6), p[7]);
        }
        case 40: return EncodePostnet(data, false);
        case 82: return EncodePostnet(data, true);
        case 49: return EncodeFIM(data);
        case 50: return EncodeCode39(data, true, "");
        case 51: return EncodePharmaOne(data);
        case 53: return EncodePharmaTwo(data);
        case 52: {
            if (!BarcodeDataRefusal(type, data).empty()) return {};
            // The encoded text starts with the hyphen alone, while the readable line has the full
            // prefix: "1234567" is encoded from "-1234567" and shown as "PZN-1234567".
            const std::string p = PadLeftZeros(data, 7);
            return EncodeCode39("-" + p, true, "PZN-" + p);
        }
        case 60: return EncodeCode128(data, true, false, "");
        case 63: return EncodeAusPost(data, "11");
        case 66: return EncodeAusPost(data, "45");
        case 67: return EncodeAusPost(data, "87");
        case 68: return EncodeAusPost(data, "92");
        case 69: {
            // From ten characters on, the first nine are kept, which drops the check character of
            // a ten-character ISBN; EAN-13 computes its own over the prefixed number. "0306406152"
            // gives "978030640615". Shorter data is padded to nine.
            const std::string p = "978" + PadLeftZeros(data.size() >= 10 ? data.substr(0, 9) : data, 9);
            return EncodeEAN13(p, 0);
        }
        case 70: return EncodeRM4SCC(data, false);
        case 90: return EncodeRM4SCC(data, true);
        case 72: {
            if (!BarcodeDataRefusal(type, data).empty()) return {};
            const std::string p = PadLeftZeros(data, 13);
            // 13 digits and the check digit make 14; the prefix "01" is encoded without the
            // parentheses that the readable line shows.
            const std::string body = p + EanCheck(p);
            return EncodeCode128("01" + body, false, true, "(01)" + body);
        }
        case 75: {
            if (!BarcodeDataRefusal(type, data).empty()) return {};
            const std::string p = PadLeftZeros(data, 17);
            // The "00" in front serves the check digit calculation and is not part of body, so it
            // is added again for encoding: 17 digits, one check digit and the prefix make 20.
            const std::string body = p + EanCheck("00" + p);
            return EncodeCode128("00" + body, false, true, "(00)" + body);
        }
        case 76: return EncodeJapanPost(data);
        case 77: return EncodeKoreaPost(data);
        case 79: return EncodeDataBar14(data, true, false);
        case 80: return EncodeDataBar14(data, true, true);
        case 81: return TwoRowCode128(data);
        case 85: return Encode4StateStandin(data, 65);
        case 121: return Encode4StateStandin(data, 66);
        case 86: return EncodePlessey(data);
        case 89: return EncodeC25Interleaved(PadLeftZeros(data, 13), true, "");
        case 93: return EncodeDAFT(data);
        case 98: {
            // The prepared text is both encoded and shown, so the readable line matches the bars;
            // types 99 and 110 prepare their data the same way.
            const std::string h = HIBCBody(data);
            return EncodeCode128(h, false, false, h);
        }
        case 99: {
            const std::string h = HIBCBody(data);
            return EncodeCode39(h, false, h);
        }
        case 110: return EncodeStacked128(HIBCBody(data), 8);
        case 129: return EncodeCode32(data);
        case 130:
            // Up to eight digits are taken, with the symbol chosen as for type 13: five give an
            // EAN-5, seven an EAN-8, and eight are padded to 12 for an EAN-13.
            if (AllDigits(text2) && text2.size() <= 8) return EanByLength(text2);
            return {};
        case 131:
            if (text2.empty()) return {};
            return EncodeCode128(text2, false, true, "");
        case 132: case 133:
            if (!AllDigits(text2)) return {};
            return EncodeDataBar14(text2, false, false);
        case 134:
            if (text2.empty()) return {};
            return Gs1Code128(text2);
        case 135:
            if (!AllDigits(text2)) return {};
            return EncodeUPCA(PadLeftZeros(text2, 11), 0);
        case 136: {
            // The length is checked before padding for the same reason as in type 37: p[0] and six
            // more positions are all that is read.
            if (!AllDigits(text2) || text2.size() > 7) return {};
            const std::string p = PadLeftZeros(text2, 7);
            return EncodeUPCE(p[0], CopyStr(p, 2, 6), 0);
        }
        case 137:
            if (!AllDigits(text2)) return {};
            return EncodeDataBar14(text2, true, false);
        case 138:
            if (!AllDigits(text2)) return {};
            return EncodeDataBar14(text2, true, true);
        case 139:
            if (text2.empty()) return {};
            return TwoRowCode128(text2);
        case 140: return EncodeChannelStandin(data);
        // Matrix codes end here too, so a caller must tell them apart with BarcodeFamilyOf rather
        // than by the empty record.
        default: return {};
    }
}

}  // namespace zorva
