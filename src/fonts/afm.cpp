#include "fonts/afm.h"

#include <cmath>
#include <limits>

#include "fonts/type1_program.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

constexpr int32_t kNoInt = std::numeric_limits<int32_t>::max();

std::string_view Trim(std::string_view text) {
    while (!text.empty() && static_cast<uint8_t>(text.front()) < '!') text.remove_prefix(1);
    while (!text.empty() && static_cast<uint8_t>(text.back()) < '!') text.remove_suffix(1);
    return text;
}

bool KeyIs(std::string_view token, std::string_view key) {
    if (token.size() != key.size()) return false;
    for (size_t i = 0; i < key.size(); ++i) {
        char a = token[i], b = key[i];
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
    }
    return true;
}

// The pieces of text between separators, one at a time: a list of them
// would cost sixteen bytes for every separator of the input.
template <class Visit>
void ForEachPart(std::string_view text, char separator, Visit visit) {
    for (size_t start = 0;;) {
        const size_t end = text.find(separator, start);
        visit(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return;
        start = end + 1;
    }
}

// The first tokens of a line, as many as any key reads (FontBBox and its
// four numbers): a list of every token would cost sixteen bytes for each
// two bytes of a long line.
std::vector<std::string_view> FirstTokens(std::string_view text) {
    constexpr size_t kMostRead = 5;
    std::vector<std::string_view> tokens;
    ForEachPart(text, ' ', [&](std::string_view part) {
        if (!part.empty() && tokens.size() < kMostRead) tokens.push_back(part);
    });
    return tokens;
}

// Names whose widths are kept: real metrics name a few thousand glyphs,
// and the bound keeps the map within a few MiB whatever the file repeats.
constexpr size_t kMaxNamedWidths = 32768;

bool IsMetricsLine(std::string_view line) {
    return line.starts_with("C ") || line.starts_with("C-") || line.starts_with("CH ");
}

void ReadMetricsLine(std::string_view line, AFMInfo& info) {
    int32_t code = -1;
    int32_t width = 0;
    std::string_view name;
    ForEachPart(line, ';', [&](std::string_view part) {
        const std::vector<std::string_view> tokens = FirstTokens(Trim(part));
        if (tokens.size() < 2) return;
        if (KeyIs(tokens[0], "C")) tryStrToInt(tokens[1], code);
        if (KeyIs(tokens[0], "WX")) tryStrToInt(tokens[1], width);
        if (tokens[0] == "N") name = tokens[1];
    });
    if (!name.empty()) {
        const auto it = info.namedWidths.find(name);
        if (it != info.namedWidths.end())
            it->second = width;
        else if (info.namedWidths.size() < kMaxNamedWidths)
            info.namedWidths.emplace(std::string(name), width);
    }
    if (code < 0 || code > 255) return;
    info.widths[static_cast<size_t>(code)] = width;
    if (code < info.firstChar) info.firstChar = code;
    if (code > info.lastChar) info.lastChar = code;
}

// A decimal number with "." as separator, the whole token or nothing.
bool ReadAngle(std::string_view token, int32_t& angle) {
    token = Trim(token);
    double value = 0;
    if (!TryStrToFloatInv(token, value) || !std::isfinite(value) || std::fabs(value) > 1e9) return false;
    angle = static_cast<int32_t>(RoundHalfEven(value));
    return true;
}

void ReadHeaderLine(std::string_view line, AFMInfo& info) {
    const std::vector<std::string_view> tokens = FirstTokens(Trim(line));
    if (tokens.size() < 2) return;
    const std::string_view key = tokens[0];
    if (KeyIs(key, "CapHeight")) {
        tryStrToInt(tokens[1], info.capHeight);
    } else if (KeyIs(key, "Ascender")) {
        tryStrToInt(tokens[1], info.ascender);
    } else if (KeyIs(key, "Descender")) {
        tryStrToInt(tokens[1], info.descender);
    } else if (KeyIs(key, "ItalicAngle")) {
        ReadAngle(tokens[1], info.italicAngle);
    } else if (KeyIs(key, "FontBBox") && tokens.size() >= 5) {
        for (size_t k = 0; k < 4; ++k) tryStrToInt(tokens[k + 1], info.fontBBox[k]);
    }
}

}  // namespace

std::vector<std::string_view> splitCh(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(separator, start);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
}

std::vector<std::string_view> splitSpaceEx(std::string_view text) {
    std::vector<std::string_view> tokens;
    ForEachPart(text, ' ', [&](std::string_view part) {
        if (!part.empty()) tokens.push_back(part);
    });
    return tokens;
}

void tryStrToInt(std::string_view text, int32_t& target) {
    const int32_t value = strToIntDef(text, kNoInt);
    // The marker value itself counts when the text spells it.
    if (value != kNoInt || Trim(text) == "2147483647" || Trim(text) == "+2147483647") target = value;
}

bool ParseAFM(std::string_view text, AFMInfo& info) {
    info = AFMInfo();
    info.widths.fill(-1);
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r') clean += c;
    ForEachPart(clean, '\n', [&](std::string_view line) {
        if (IsMetricsLine(line))
            ReadMetricsLine(line, info);
        else
            ReadHeaderLine(line, info);
    });
    if (info.lastChar == -1) info.firstChar = info.lastChar = 0;
    info.loaded = true;
    return true;
}

}  // namespace zorva
