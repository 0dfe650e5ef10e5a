// Flattening created fields into page content, and deleting the form.
// What is drawn is appended to the page's own content in page coordinates,
// wrapped in q/Q with the text state reset, so neither the host's mapping
// nor the graphics state its content left (a white fill, invisible text)
// changes where or whether it shows.

#include "forms/field_flatten.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "forms/check_marks.h"
#include "forms/da_text.h"
#include "forms/form_fields.h"
#include "foundation/appearance_text.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "foundation/pdf_object.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

std::string N(double x) { return ContentNum(x); }

// Text state a flattened value needs whatever the page left: plain
// spacing, full width, no rise, filled glyphs.
constexpr const char* kPlainText = "0 Tc 0 Tw 100 Tz 0 Ts 0 Tr";

// The active font, its size and requested name, put back when the
// selection is done.
class FontSelectionKeeper {
public:
    explicit FontSelectionKeeper(DocFonts& fonts)
        : fonts_(fonts), font_(fonts.currentFont), size_(fonts.fontSize), name_(fonts.tables.fontName) {}
    ~FontSelectionKeeper() {
        fonts_.currentFont = font_;
        fonts_.fontSize = size_;
        fonts_.tables.fontName = name_;
    }
    FontSelectionKeeper(const FontSelectionKeeper&) = delete;
    FontSelectionKeeper& operator=(const FontSelectionKeeper&) = delete;

private:
    DocFonts& fonts_;
    int font_;
    double size_;
    std::string name_;
};

// The resource alias of a standard font, added to the font table when
// missing without changing the active font; empty when it cannot be had.
std::string QuietFontAlias(TRuzuvAduDoc& doc, const std::string& baseName) {
    DocFonts& fonts = doc.Part<DocFonts>();
    if (const int32_t at = fonts.FindFontEntry(baseName); at >= 0)
        return fonts.tables.fonts[static_cast<size_t>(at)].alias;
    FontSelectionKeeper keep(fonts);
    const FontEntry* entry = fonts.GetFontEntryByHandle(fonts.LoadFont(baseName, 0, 0, false));
    return entry ? entry->alias : std::string();
}

// The fill colour of a default appearance as content: "0 g", then the
// fill colour operators after its font (grey, RGB or CMYK with their
// operands in 0..1). Anything else there is left out, since the text goes
// into page content, where a stray operator would break the page.
std::string FillColorOps(const std::string& da) {
    std::vector<std::string> tokens;
    B15Split(da, tokens);
    std::vector<std::string> ops;
    B15Split(B15DAColorOps(tokens), ops);
    std::string out = "0 g";
    std::vector<double> operands;
    for (const std::string& token : ops) {
        double v = 0;
        if (TryStrToFloatInv(token, v) && std::isfinite(v)) {
            operands.push_back(std::clamp(v, 0.0, 1.0));
            continue;
        }
        const size_t need = token == "g" ? 1 : token == "rg" ? 3 : token == "k" ? 4 : 0;
        if (need != 0 && operands.size() >= need) {
            out += ' ';
            for (size_t i = operands.size() - need; i < operands.size(); ++i) out += N(operands[i]) + " ";
            out += token;
        }
        operands.clear();
    }
    return out;
}

// Appends finished content to the page's own content, on a line of its own.
void AppendToPage(TRuzuvAduDoc& doc, int32_t page, const std::string& content) {
    TRuzuvAduPage* p = doc.content.pages[static_cast<size_t>(page)].get();
    RuzuvAduContent* writer = p ? p->EnsureContent() : nullptr;
    if (!writer) return;
    std::string& buffer = writer->Buffer();
    if (!buffer.empty() && buffer.back() != '\n' && buffer.back() != ' ' && buffer.back() != '\r')
        buffer += '\n';
    buffer += content;
}

// The mark of a checked check box or radio button, as its on appearance
// shows it, placed in the box at x, y of w by h.
void DrawCheckMark(TRuzuvAduDoc& doc, int32_t page, const AcroField& field, double x, double y, double w,
                   double h) {
    const std::string mark = field.checkChar.empty() ? "4" : field.checkChar;
    if (doc.content.conformanceTarget >= 0) {
        AppendToPage(doc, page,
                     "q\n[] 0 d 1 0 0 1 " + N(x) + " " + N(y) + " cm\n" + DrawnCheckMark(mark, w, h) + "Q\n");
        return;
    }
    const CheckGlyphPlace g = PlaceCheckGlyph(mark, w, h);
    if (!(g.size > 0)) return;
    const std::string alias = QuietFontAlias(doc, "ZapfDingbats");
    if (alias.empty()) return;
    doc.content.pages[static_cast<size_t>(page)]->UseFont(alias);
    AppendToPage(doc, page,
                 std::string("q\n") + kPlainText + " 0 g\nBT\n/" + alias + " " + N(g.size) + " Tf\n" +
                     N(x + g.x) + " " + N(y + g.y) + " Td\n(" + EscapePdfLiteral(mark) + ") Tj\nET\nQ\n");
}

// The dictionary of the group whose entries the field shares, or null.
const IPdfDict* GroupOf(const FormFields& fields, const AcroField& field) {
    if (field.groupIndex < 0 || static_cast<size_t>(field.groupIndex) >= fields.fieldRoots.size())
        return nullptr;
    return fields.fieldRoots[static_cast<size_t>(field.groupIndex)].groupDict.get();
}

// An entry of the widget, else of its group (which holds the moved field
// entries of grouped widgets).
IPtr<IPdfObj> Shared(const IPdfDict& widget, const IPdfDict* group, const char* key) {
    if (widget.HasKey(key) || !group) return widget.Get(key);
    return group->Get(key);
}

}  // namespace

void FlattenOneField(TRuzuvAduDoc& doc, int32_t page, const AcroField& field) {
    if (!field.fieldDict || page < 0 || static_cast<size_t>(page) >= doc.content.pages.size()) return;
    const IPdfDict& dict = *field.fieldDict;
    const IPtr<IPdfObj> rectObj = dict.Get("Rect");
    const auto* rect = rectObj && rectObj->Kind() == PdfObjKind::Array
                           ? dynamic_cast<const IPdfArray*>(rectObj.get())
                           : nullptr;
    if (!rect || rect->Count() < 4) return;
    double r[4];
    for (int32_t i = 0; i < 4; ++i) {
        r[i] = PdfGetReal(rect->Items(i), 0);
        if (!std::isfinite(r[i])) return;
    }
    const FormFields& fields = doc.Part<FormFields>();
    const IPdfDict* group = GroupOf(fields, field);
    const std::string ft = PdfGetName(Shared(dict, group, "FT"));
    const double x = std::min(r[0], r[2]);
    const double y = std::min(r[1], r[3]);
    const double h = std::fabs(r[3] - r[1]);

    if (ft == "Btn") {
        if (!field.hasOnState) return;
        const std::string on = field.onStateName.empty() ? "Yes" : field.onStateName;
        // A grouped box shows the group's value, a lone one its own state.
        const std::string state = group && PdfGetName(group->Get("FT")) == "Btn" ? PdfGetName(group->Get("V"))
                                                                                 : PdfGetName(dict.Get("AS"));
        if (on == "Off" || state != on) return;
        const double w = std::fabs(r[2] - r[0]);
        DrawCheckMark(doc, page, field, x, y, w > 0 ? w : 1, h > 0 ? h : 1);
        return;
    }
    if (ft != "Tx" && ft != "Ch") return;
    std::string value = PdfTextToWinAnsi(PdfGetStr(Shared(dict, group, "V")));
    if (value.empty()) return;
    if (ft == "Tx" && (PdfGetInt(Shared(dict, group, "Ff"), 0) & kFfPassword))
        value.assign(value.size(), '*');

    const double s = std::clamp(h - 4, 4.0, 12.0);
    DocFonts& fonts = doc.Part<DocFonts>();
    const FontEntry* font = fonts.GetFontEntryByHandle(fonts.LoadFont("Helvetica", 0, s, false));
    if (!font) return;
    const std::string alias = font->alias;
    doc.content.pages[static_cast<size_t>(page)]->UseFont(alias);
    AppendToPage(doc, page,
                 std::string("q\n") + kPlainText + " " + FillColorOps(PdfGetStr(Shared(dict, group, "DA"))) +
                     "\nBT\n/" + alias + " " + N(s) + " Tf\n" + N(x + 2) + " " + N(y + (h - s) * 0.5) +
                     " Td\n(" + EscapePdfLiteral(value) + ") Tj\nET\nQ\n");
}

int32_t FlattenFormFieldsH(TRuzuvAduDoc& doc) {
    // Each text field selects Helvetica at its own size.
    FontSelectionKeeper keep(doc.Part<DocFonts>());
    FormFields& fields = doc.Part<FormFields>();
    const int32_t pageCount = static_cast<int32_t>(doc.content.pages.size());
    int32_t count = 0;
    for (int32_t page = 0; page < pageCount; ++page) {
        for (size_t i = 0; i < fields.createdFields.size(); ++i) {
            const AcroField& field = fields.createdFields[i];
            if (field.pageIndex != page || !field.fieldDict) continue;
            FlattenOneField(doc, page, field);
            ++count;
        }
    }
    DeleteAcroFormH(doc);
    return count;
}

void DeleteAcroFormH(TRuzuvAduDoc& doc) {
    FormFields& fields = doc.Part<FormFields>();
    fields.createdFields.clear();
    fields.fieldRoots.clear();
    fields.fieldParentLinks.clear();
    fields.barcodeCaptions.clear();
    fields.lastFieldHandle = 0;
    fields.hasSigField = false;
    // A signature appearance asked for a field that is gone.
    fields.sigAPRequested = false;
    fields.sigAPField = 0;
    fields.sigAPTemplate = 0;
    fields.sigIconPending = false;
    fields.InvalidateNameIndex();
}

}  // namespace zorva
