/*
 * Converts between the host's plain records, text cells and the report's own values. A provider
 * can pass a column's cells to RptInferKind and then read each cell with RptCellValue; both trim
 * and test text the same way, so a cell that took part in the inference reads as the inferred
 * kind. RptSubstParams works apart from these, on query texts.
 */
#include "report/rpt_interop.h"

#include <cstdint>
#include <string_view>

#include "foundation/date_text.h"
#include "foundation/number_text.h"
#include "foundation/strings.h"

namespace zorva {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The result points into the argument's bytes. The unsigned cast matters where char is signed:
// UTF-8 bytes from 0x80 up would be negative there and get trimmed as blanks.
std::string_view TrimView(std::string_view s) {
    size_t b = 0;
    size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
    return s.substr(b, e - b);
}

// A cheap guard before the number parsers, so texts such as "+" or "e5" stay text.
bool LooksNumeric(std::string_view s) {
    if (s.empty()) return false;
    if (IsDigit(s[0])) return true;
    // A point after the sign is let through so that "-.5" reaches the parser, which decides on the
    // rest.
    if (s[0] == '+' || s[0] == '-') return s.size() > 1 && (IsDigit(s[1]) || s[1] == '.');
    if (s[0] == '.') return s.size() > 1 && IsDigit(s[1]);
    return false;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

TRptValue RptValueFromC(const TRptCValue& cvalue) {
    switch (cvalue.kind) {
        case kRptVBool:
            return RVBool(cvalue.b != 0);
        case kRptVInt:
            return RVInt(cvalue.i);
        case kRptVFloat:
            return RVFloat(cvalue.d);
        case kRptVDate:
            return RVDate(cvalue.d);
        case kRptVStr:
            return RVStr(cvalue.s ? std::string(cvalue.s) : std::string());
        default:
            return RVNull();
    }
}

void RptValueToC(const TRptValue& value, TRptCValue& cvalue, std::string& buffer) {
    // The reset leaves the text pointer null for kinds other than string, and the buffer is then
    // not touched.
    cvalue = TRptCValue{};
    cvalue.kind = value.kind;
    cvalue.b = value.boolean ? 1 : 0;
    cvalue.i = value.integer;
    cvalue.d = value.number;
    if (value.kind == kRptVStr) {
        // The terminating zero is part of the caller's content, so the pointer
        // stays valid exactly as long as the buffer is left alone.
        buffer = value.text;
        buffer.push_back('\0');
        cvalue.s = buffer.data();
    }
}

// Each kind stays possible until a cell refutes it, and the narrowest survivor wins: "1" and "2"
// give integer though both also read as floats, "1" and "2.5" give float, "true" and "1" give
// string.
TRptValueKind RptInferKind(const std::vector<std::string>& cells) {
    bool isBool = true;
    bool isInt = true;
    bool isFloat = true;
    bool isDate = true;
    bool seen = false;
    for (const std::string& cell : cells) {
        const std::string_view t = TrimView(cell);
        if (t.empty()) continue;
        seen = true;
        const bool numeric = LooksNumeric(t);
        if (isInt) {
            int64_t i = 0;
            isInt = numeric && TryStrToInt64(t, i);
        }
        if (isFloat) {
            double d = 0;
            isFloat = numeric && TryStrToFloat(t, d);
        }
        if (isDate) {
            DateSerial d = 0;
            isDate = TryStrToDateTime(t, d);
        }
        if (isBool) isBool = dstr::SameText(t, "true") || dstr::SameText(t, "false");
    }
    // With only blank cells no kind was refuted, and the column would come out as boolean.
    if (!seen) return kRptVStr;
    if (isBool) return kRptVBool;
    if (isInt) return kRptVInt;
    if (isFloat) return kRptVFloat;
    if (isDate) return kRptVDate;
    return kRptVStr;
}

// For the integer kind " 12 " gives 12, while " 12x " stays a string with its blanks.
TRptValue RptCellValue(const std::string& text, TRptValueKind kind) {
    const std::string_view t = TrimView(text);
    if (t.empty()) return RVNull();
    switch (kind) {
        case kRptVBool:
            if (dstr::SameText(t, "true")) return RVBool(true);
            if (dstr::SameText(t, "false")) return RVBool(false);
            break;
        case kRptVInt: {
            int64_t i = 0;
            if (LooksNumeric(t) && TryStrToInt64(t, i)) return RVInt(i);
            break;
        }
        case kRptVFloat: {
            double d = 0;
            if (LooksNumeric(t) && TryStrToFloat(t, d)) return RVFloat(d);
            break;
        }
        case kRptVDate: {
            DateSerial d = 0;
            if (TryStrToDateTime(t, d)) return RVDate(d);
            break;
        }
        default:
            break;
    }
    return RVStr(text);
}

// Every parameter makes a full pass over the result of the one before, so the order of the list
// can affect the outcome.
std::string RptSubstParams(const std::string& text, const std::vector<TRptParam>& params) {
    std::string result = text;
    for (const TRptParam& p : params) {
        const std::string key = ":" + AnsiLowerCase(p.name);
        const std::string replacement = AsStrV(p.value);
        std::string out;
        out.reserve(result.size());
        size_t i = 0;
        while (i < result.size()) {
            // The length test comes first and keeps the comparison inside the text near its end.
            bool match = result.size() - i >= key.size();
            for (size_t k = 0; match && k < key.size(); ++k) match = LowerAscii(result[i + k]) == key[k];
            if (match) {
                // Scanning goes on in the old text behind the name, so a value containing its own
                // parameter's name is not replaced again.
                out += replacement;
                i += key.size();
            } else {
                out.push_back(result[i]);
                ++i;
            }
        }
        result = std::move(out);
    }
    return result;
}

}  // namespace zorva
