#include "forms/field_font.h"

#include <string_view>
#include <vector>

#include "document/doc.h"
#include "forms/form_fields.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// Tokens of a /DA string: every byte of 32 or less separates, and runs of
// separators give no empty tokens.
std::vector<std::string> DATokens(std::string_view da) {
    std::vector<std::string> tokens;
    std::string current;
    for (char c : da) {
        if (static_cast<unsigned char>(c) <= 32) {
            if (!current.empty()) tokens.push_back(std::move(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) tokens.push_back(std::move(current));
    return tokens;
}

// The parts of a default appearance that a font change keeps or replaces.
struct DAParts {
    std::string font = "/Helv";    // the first token that starts with a slash
    std::string size = "12";       // the token before the first Tf
    std::string colorOps = "0 g";  // what follows the last Tf
};

DAParts SplitDA(std::string_view da) {
    const std::vector<std::string> tokens = DATokens(da);
    DAParts parts;
    for (const std::string& t : tokens)
        if (t[0] == '/') {
            parts.font = t;
            break;
        }
    size_t firstTf = tokens.size(), lastTf = tokens.size();
    for (size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i] == "Tf") {
            if (firstTf == tokens.size()) firstTf = i;
            lastTf = i;
        }
    if (tokens.size() >= 2 && firstTf > 0 && firstTf < tokens.size()) parts.size = tokens[firstTf - 1];
    if (lastTf + 1 < tokens.size()) {
        std::string ops;
        for (size_t i = lastTf + 1; i < tokens.size(); ++i) {
            if (!ops.empty()) ops += ' ';
            ops += tokens[i];
        }
        parts.colorOps = std::move(ops);
    }
    return parts;
}

std::string JoinDA(const std::string& font, const std::string& size, const std::string& colorOps) {
    return font + " " + size + " Tf " + colorOps;
}

bool RewriteDA(TRuzuvAduDoc& doc, uint32_t field, auto&& rewrite) {
    const IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(field);
    if (!dict) return false;
    dict->Put("DA", PdfLitStr(rewrite(PdfGetStr(dict->Get("DA")))));
    return true;
}

}  // namespace

std::string DAWithFontSize(const std::string& da, double size) {
    const DAParts parts = SplitDA(da);
    return JoinDA(parts.font, FloatToStrInv(size), parts.colorOps);
}

std::string DAWithFont(const std::string& da, const std::string& fontName, double size) {
    const DAParts parts = SplitDA(da);
    return JoinDA(fontName.empty() ? parts.font : "/" + fontName, size > 0 ? FloatToStrInv(size) : parts.size,
                  parts.colorOps);
}

bool SetFieldFontSizeH(TRuzuvAduDoc& doc, uint32_t field, double size) {
    return RewriteDA(doc, field, [&](const std::string& da) { return DAWithFontSize(da, size); });
}

bool SetFieldFontNameH(TRuzuvAduDoc& doc, uint32_t field, const std::string& fontName, double size) {
    return RewriteDA(doc, field, [&](const std::string& da) { return DAWithFont(da, fontName, size); });
}

}  // namespace zorva
