/*
 * Turns number and date format settings into the script calls a PDF viewer runs, and stores them
 * on a field as JavaScript actions. The two functions that return FormatScripts build one argument
 * text and use it in both the format and the keystroke call, so the two agree.
 * SetFieldFormatActions then wraps each script in an action dictionary of its own. The check box
 * test stands apart and just reads the field.
 */
#include "forms/field_formats.h"

#include "foundation/number_text.h"

namespace zorva {

namespace {

// Inside the double quotes of a script string.
std::string ScriptQuoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + '"';
}

int32_t StyleOrZero(int32_t style) { return style >= 0 && style <= 3 ? style : 0; }

IPtr<IPdfDict> ScriptAction(const std::string& script) {
    IPtr<IPdfDict> action = PdfDict();
    action->Put("Type", PdfNameObj("Action"));
    action->Put("S", PdfNameObj("JavaScript"));
    action->Put("JS", PdfLitStr(script));
    return action;
}

}  // namespace

std::string NumberFormatArgs(int32_t grouping, uint32_t decimals, int32_t negative, std::string_view currency,
                             bool prepend) {
    // Decimals lead here although grouping is the first parameter. Grouping 1, decimals 2,
    // negative 5, currency "EUR " and no prepending give 2,1,0,0,"EUR ",false, the 5 having become
    // 0.
    return IntToStr(static_cast<int64_t>(decimals)) + "," + IntToStr(StyleOrZero(grouping)) + "," +
           IntToStr(StyleOrZero(negative)) + ",0," + ScriptQuoted(currency) + "," +
           (prepend ? "true" : "false");
}

std::string DateFormatPicture(int32_t kind) {
    if (kind == 1) return "mm/dd/yyyy";
    if (kind == 2) return "yyyy-mm-dd";
    return "yyyy-mm-dd HH:MM:ss";
}

FormatScripts NumberFormatScripts(int32_t grouping, uint32_t decimals, int32_t negative,
                                  std::string_view currency, bool prepend) {
    const std::string args = NumberFormatArgs(grouping, decimals, negative, currency, prepend);
    return {"AFNumber_Format(" + args + ");", "AFNumber_Keystroke(" + args + ");"};
}

FormatScripts DateFormatScripts(int32_t kind) {
    const std::string picture = ScriptQuoted(DateFormatPicture(kind));
    return {"AFDate_FormatEx(" + picture + ");", "AFDate_KeystrokeEx(" + picture + ");"};
}

void SetFieldFormatActions(IPdfDict& field, const FormatScripts& scripts) {
    IPtr<IPdfObj> existing = field.Get("AA");
    IPtr<IPdfDict> aa;
    if (existing && existing->Kind() == PdfObjKind::Dict) aa = DynamicIPtrCast<IPdfDict>(existing);
    if (!aa) {
        aa = PdfDict();
        field.Put("AA", aa);
    }
    aa->Put("F", ScriptAction(scripts.format));
    aa->Put("K", ScriptAction(scripts.keystroke));
}

bool CheckBoxDefaultOn(const IPdfDict& field) {
    // A /DV of Off settles the answer: with /DV Off and /V Yes the result is false, since /V is
    // read just when /DV yields no name.
    std::string state = PdfGetName(field.Get("DV"));
    if (state.empty()) state = PdfGetName(field.Get("V"));
    return !state.empty() && state != "Off";
}

}  // namespace zorva
