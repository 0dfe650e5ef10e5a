/*
 * Reads a typed dash pattern into a list of lengths. ParseDashText collects characters into a
 * number text and passes it to TakeNumber at each separator, and the caller's vector changes only
 * once ValidDashArray has accepted the whole list.
 */
#include "document/dash_pattern.h"

#include <charconv>
#include <cmath>
#include <string>

namespace zorva {

namespace {

// The leading number of the text; a single leading "+" is allowed.
bool TakeNumber(std::string_view text, std::vector<double>& out) {
    // std::from_chars accepts no leading plus, so it is taken off first. Parsing stops at the
    // first character that does not fit: "1.2.3" gives 1.2.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    if (ec != std::errc()) return false;
    out.push_back(value);
    return true;
}

}  // namespace

bool ParseDashText(std::string_view text, std::vector<double>& out) {
    std::vector<double> values;
    std::string number;
    for (char ch : text) {
        if ((ch >= '0' && ch <= '9') || ch == '+' || ch == '.') {
            number += ch;
        } else if (ch == ' ' || ch == '\t' || ch == ',') {
            TakeNumber(number, values);
            number.clear();
        } else {
            return false;
        }
    }
    // The last number has no separator after it.
    TakeNumber(number, values);
    if (!ValidDashArray(values)) return false;
    out = std::move(values);
    return true;
}

bool ValidDashArray(const std::vector<double>& values) {
    bool anyLength = false;
    for (double v : values) {
        if (!std::isfinite(v) || v < 0) return false;
        if (v > 0) anyLength = true;
    }
    return values.empty() || anyLength;
}

}  // namespace zorva
