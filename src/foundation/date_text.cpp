/*
 * Writes date serials as text after a picture string and reads date and time text back into
 * serials. For writing, the serial is split into its fields once and the picture is walked in runs
 * of equal letters. For reading, small scanners share one position that moves forward as they
 * accept characters, and TryStrToDateTime strings them together by the punctuation it meets. The
 * result is stored after the whole text has been used up, so a failed reading leaves the caller's
 * value alone.
 */
#include "foundation/date_text.h"

#include <string>

namespace zorva {

namespace {

// ASCII only: pictures must not change with the host's locale.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

void AppendNumber(std::string& out, int value, int minDigits) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

// Reads at most `maxDigits` decimal digits at pos; true when there was one.
bool DtScanUInt(std::string_view s, size_t& pos, int& out, int maxDigits) {
    // Without a digit, pos and out stay as they were. The callers ask for at most 4 digits, so
    // value cannot overflow.
    int value = 0;
    int count = 0;
    for (; pos < s.size() && count < maxDigits && IsDigit(s[pos]); ++pos, ++count)
        value = value * 10 + (s[pos] - '0');
    if (count == 0) return false;
    out = value;
    return true;
}

void DtSkipBlanks(std::string_view s, size_t& pos) {
    while (pos < s.size() && IsBlank(s[pos])) ++pos;
}

bool Expect(std::string_view s, size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

// ":n[:s[.ms]] [AM|PM]" after an hour that has already been read.
bool ReadTimeTail(std::string_view s, size_t& pos, int hour, double& fraction) {
    int minute = 0, second = 0, ms = 0;
    if (!Expect(s, pos, ':') || !DtScanUInt(s, pos, minute, 2)) return false;
    if (Expect(s, pos, ':') && !DtScanUInt(s, pos, second, 2)) return false;
    if (Expect(s, pos, '.') && !DtScanUInt(s, pos, ms, 3)) return false;
    DtSkipBlanks(s, pos);
    if (pos + 1 < s.size() && (Lower(s[pos]) == 'a' || Lower(s[pos]) == 'p') && Lower(s[pos + 1]) == 'm') {
        if (hour < 1 || hour > 12) return false;
        // 12 is set to 0 before PM adds its 12 hours, so 12 AM becomes hour 0 and 12 PM hour 12.
        if (hour == 12) hour = 0;
        if (Lower(s[pos]) == 'p') hour += 12;
        pos += 2;
    }
    if (hour > 23 || minute > 59 || second > 59) return false;
    fraction = (ms / 1000.0 + second + 3600.0 * hour + 60.0 * minute) / 86400.0;
    return true;
}

}  // namespace

std::string FormatDateTime(std::string_view picture, DateSerial serial) {
    int year, month, day, hour, minute, second, ms;
    DecodeDate(serial, year, month, day);
    DecodeTime(serial, hour, minute, second, ms);
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const char letter = Lower(picture[i]);
        size_t run = 1;
        while (i + run < picture.size() && Lower(picture[i + run]) == letter) ++run;
        // One letter writes the bare number, two or more pad it to two digits: on day 5, d gives 5
        // and dd gives 05.
        const int pad = run == 1 ? 0 : 2;
        switch (letter) {
            case 'd':
                AppendNumber(out, day, pad);
                break;
            case 'm':
                AppendNumber(out, month, pad);
                break;
            case 'h':
                AppendNumber(out, hour, pad);
                break;
            case 'n':
                AppendNumber(out, minute, pad);
                break;
            case 's':
                AppendNumber(out, second, pad);
                break;
            case 'y':
                // One or two letters give the last two digits of the year, three or more the full
                // year padded to four: 2005 becomes 05 or 2005.
                run <= 2 ? AppendNumber(out, year % 100, 2) : AppendNumber(out, year, 4);
                break;
            default:
                // Other characters stand for themselves; the whole run is
                // copied at once, so a long run is read only once.
                out.append(picture.substr(i, run));
        }
        i += run;
    }
    return out;
}

bool TryStrToDateTime(std::string_view text, DateSerial& out) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    size_t pos = 0;
    int n = 0;
    // This number is the year if a dash follows and the hour if a colon does. Four digits are
    // allowed for the year's sake; ReadTimeTail refuses an hour above 23.
    if (!DtScanUInt(text, pos, n, 4)) return false;
    DateSerial date = 0;
    double fraction = 0;
    if (Expect(text, pos, '-')) {
        int month = 0, day = 0;
        if (!DtScanUInt(text, pos, month, 2) || !Expect(text, pos, '-') || !DtScanUInt(text, pos, day, 2) ||
            !TryEncodeDate(n, month, day, date)) {
            return false;
        }
        DtSkipBlanks(text, pos);
        if (pos < text.size()) {
            int hour = 0;
            if (!DtScanUInt(text, pos, hour, 2) || !ReadTimeTail(text, pos, hour, fraction)) return false;
        }
    } else if (pos < text.size() && text[pos] == ':') {
        if (!ReadTimeTail(text, pos, n, fraction)) return false;
    } else {
        return false;
    }
    DtSkipBlanks(text, pos);
    if (pos != text.size()) return false;
    // Before day 0 the fraction counts away from zero, so it is subtracted: 1899-12-29 06:00 is -1
    // - 0.25 = -1.25.
    out = date < 0 ? date - fraction : date + fraction;
    return true;
}

}  // namespace zorva
