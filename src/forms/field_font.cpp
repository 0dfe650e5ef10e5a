/*
 * Changes the font or size in a field's /DA string and reads the size back. Each setter passes a
 * small rewriting function to one shared helper, which finds the field, hands over its current
 * string and stores the result. The rewriting splits the string into font, size and colour
 * operators, swaps what was asked for and joins the three again. Reading uses the same split, then
 * turns the size token into a number.
 */
#include "forms/field_font.h"

#include <cctype>
#include <vector>

#include "document/doc.h"
#include "forms/da_text.h"
#include "forms/field_appearance_chars.h"
#include "forms/form_fields.h"
#include "foundation/number_text.h"

namespace zorva {

DAParts SplitDA(std::string_view da) {
    std::vector<std::string> tokens;
    B15Split(da, tokens);
    DAParts parts;
    for (const std::string& t : tokens)
        if (t[0] == '/') {
            parts.font = t;
            break;
        }
    // The token count stands for "no Tf found". A Tf in first place has no operand before it, so
    // the default size stays in that case too.
    size_t firstTf = tokens.size();
    for (size_t i = 0; i < tokens.size() && firstTf == tokens.size(); ++i)
        if (tokens[i] == "Tf") firstTf = i;
    if (tokens.size() >= 2 && firstTf > 0 && firstTf < tokens.size()) parts.size = tokens[firstTf - 1];
    parts.colorOps = B15DAColorOps(tokens);
    return parts;
}

double DALeadingNumber(std::string_view text) {
    // Sign, digits with at most one point, then an exponent only when it
    // has digits: the longest such start is the number.
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t digits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return 0;
    size_t end = i;
    // An exponent without digits is left off: "12e+" keeps end before the "e" and reads as 12,
    // while "1e2pt" reads as 100.
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t expStart = j;
        while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
        if (j > expStart) end = j;
    }
    std::string number(text.substr(0, end));
    if (number.back() == '.') number.pop_back();  // "5." reads as 5
    if (number.empty() || number == "+" || number == "-") return 0;
    double v = 0;
    return TryStrToFloatInv(number, v) ? v : 0;
}

namespace {

// Only these three parts survive a rewrite: "0 Tc /F1 9 Tf 1 g" set to size 14 becomes "/F1 14 Tf
// 1 g", without the Tc.
std::string JoinDA(const std::string& font, const std::string& size, const std::string& colorOps) {
    return font + " " + size + " Tf " + colorOps;
}

// An unknown handle returns before anything is written or marked as changed.
bool RewriteDA(TRuzuvAduDoc& doc, uint32_t field, auto&& rewrite) {
    const FieldLook look = FieldLookOf(doc, field);
    if (!look) return false;
    look.dict->Put("DA", PdfLitStr(rewrite(PdfGetStr(LookValue(doc, look, look.dict->Get("DA"))))));
    MarkFieldLookChanged(doc, field);
    return true;
}

}  // namespace

std::string DAWithFontSize(const std::string& da, double size) {
    const DAParts parts = SplitDA(da);
    return JoinDA(parts.font, FloatToStrInv(size), parts.colorOps);
}

std::string DAWithFont(const std::string& da, const std::string& fontName, double size) {
    const DAParts parts = SplitDA(da);
    // A size of 0 or less keeps the old size token as text, unlike DAWithFontSize, which writes
    // any size it is given.
    return JoinDA(fontName.empty() ? parts.font : "/" + fontName, size > 0 ? FloatToStrInv(size) : parts.size,
                  parts.colorOps);
}

bool SetFieldFontSizeH(TRuzuvAduDoc& doc, uint32_t field, double size) {
    return RewriteDA(doc, field, [&](const std::string& da) { return DAWithFontSize(da, size); });
}

bool SetFieldFontNameH(TRuzuvAduDoc& doc, uint32_t field, const std::string& fontName, double size) {
    return RewriteDA(doc, field, [&](const std::string& da) { return DAWithFont(da, fontName, size); });
}

double GetFieldDAFontSize(TRuzuvAduDoc& doc, uint32_t field) {
    const FieldLook look = FieldLookOf(doc, field);
    if (!look) return 0;
    // A created widget holds its own /DA; an imported one may inherit it.
    IPtr<IPdfObj> da = look.dict->Get("DA");
    // Imported fields go through the inheriting lookup even when their own dictionary has a /DA.
    if (look.imported || !da) da = doc.Part<FormFields>().FieldGetInh(field, "DA");
    return DALeadingNumber(SplitDA(PdfGetStr(da)).size);
}

}  // namespace zorva
