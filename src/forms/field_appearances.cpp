// Rebuilt appearances of imported text and choice fields: background and
// border from /MK and /BS, the value in Helvetica with the colour of /DA,
// as one line, wrapped lines, asterisks or the rows of a list box. The
// streams go into the imported-object pool, where the writer finds them.

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "fonts/std14_fonts.h"
#include "fonts/substitute_font_dicts.h"
#include "forms/da_text.h"
#include "forms/field_regen.h"
#include "forms/form_fields.h"
#include "foundation/appearance_text.h"
#include "foundation/flate.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

const IPdfDict* AsDict(const IPtr<IPdfObj>& obj) {
    return obj && (obj->Kind() == PdfObjKind::Dict || obj->Kind() == PdfObjKind::Stream)
               ? dynamic_cast<const IPdfDict*>(obj.get())
               : nullptr;
}

const IPdfArray* AsArray(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Array ? dynamic_cast<const IPdfArray*>(obj.get()) : nullptr;
}

// A number from the file; what is not a finite number reads as fallback.
double FiniteReal(const IPtr<IPdfObj>& obj, double fallback) {
    const double v = PdfGetReal(obj, fallback);
    return std::isfinite(v) ? v : fallback;
}

std::string N(double x) { return ContentNum(x); }

// Text of a value: a string, else nothing; UTF-16 as WinAnsi bytes.
std::string TextOf(const FormFields& fields, const IPtr<IPdfObj>& obj) {
    return PdfTextToWinAnsi(PdfGetStr(fields.ImpDerefLocal(obj)));
}

// Whether pool entry n holds an object.
bool Holds(const ImportedObjects& pool, uint32_t n) {
    if (n == 0) return false;
    const IPtr<IPdfObj> obj = pool.PoolAt(n);
    return obj && obj->Kind() != PdfObjKind::Null;
}

// Whether pool entry n holds the embedded substitute (a TrueType font).
bool HoldsEmbeddedFont(const ImportedObjects& pool, uint32_t n) {
    const IPdfDict* font = AsDict(pool.PoolAt(n));
    return font && PdfGetName(font->Get("Subtype")) == "TrueType";
}

// The font all rebuilt appearances share: the standard Helvetica, or under
// a conformance claim (which needs every font embedded) the embedded
// substitute, built as the writer builds the form's /Helv. Its number is
// kept, so later saves reuse it.
uint32_t SharedFont(TRuzuvAduDoc& doc, FormFields& fields) {
    ImportedObjects& pool = doc.Part<ImportedObjects>();
    const bool embed = doc.content.conformanceTarget >= 0;
    uint32_t& num = fields.regenFontObjNum;
    if (Holds(pool, num) && (!embed || HoldsEmbeddedFont(pool, num))) return num;
    if (!Holds(pool, num)) num = pool.AllocObjNum();
    if (embed) {
        SubstituteFontDicts dicts;
        if (BuildSubstituteFontDicts("Helvetica", doc.Part<DocFonts>().settings.fontFlagsOverride,
                                     [&pool] { return pool.AllocObjNum(); }, dicts)) {
            dicts.file->Put("Filter", PdfNameObj("FlateDecode"));
            dicts.file->AdoptData(FlateCompress(dicts.program, 6));
            pool.StoreObject(dicts.fileNum, dicts.file);
            pool.StoreObject(dicts.descriptorNum, dicts.descriptor);
            pool.StoreObject(num, dicts.font);
            return num;
        }
    }
    pool.StoreObject(num, StandardHelveticaFont());
    return num;
}

// What one widget's appearance is drawn from.
struct WidgetLook {
    double w = 1;
    double h1 = 1;
    double inset = 2;  // border width + 1
    double size = 0;
    std::string colour;
    int64_t q = 0;
};

// An option's export value and display text, both converted for drawing; a
// lone text, or a pair with an empty display, is both.
std::pair<std::string, std::string> OptionTexts(const FormFields& fields, const IPtr<IPdfObj>& item) {
    const IPtr<IPdfObj> entry = fields.ImpDerefLocal(item);
    if (const IPdfArray* pair = AsArray(entry); pair && pair->Count() >= 2) {
        std::string exportValue = TextOf(fields, pair->Items(0));
        std::string display = TextOf(fields, pair->Items(1));
        if (display.empty()) display = exportValue;
        return {std::move(exportValue), std::move(display)};
    }
    std::string display = TextOf(fields, entry);
    return {display, display};
}

// What a combo box shows for its value: an imported combo box holds the
// export value of its option, so show that option's display text.
std::string ComboShownText(const FormFields& fields, const IPdfArray* opt, const std::string& text) {
    for (int32_t k = 0; opt && k < opt->Count(); ++k) {
        auto [exportValue, display] = OptionTexts(fields, opt->Items(k));
        if (exportValue == text) return display;
    }
    return text;
}

class Body {
public:
    explicit Body(const WidgetLook& look) : look_(look), helv_(Std14FontOf("Helvetica")) {}

    double Width(std::string_view text) const {
        return static_cast<double>(Std14TextWidth1000(helv_, text)) * look_.size / 1000;
    }

    void TextBlock(std::string& out, std::string_view line, double x, double y) const {
        out += "BT\n/Helv " + N(look_.size) + " Tf\n" + look_.colour + "\n1 0 0 1 " + N(x) + " " + N(y) +
               " Tm\n(" + EscapePdfLiteral(line) + ") Tj\nET\n";
    }

    // x of a line of that width for the field's alignment, never left of left.
    double AlignedX(double width, double left, double right) const {
        if (look_.q <= 0) return left;
        if (look_.q == 1) return std::max(left, (look_.w - width) * 0.5);
        return std::max(left, right - width);
    }

    void SingleLine(std::string& out, std::string text, bool password) const {
        if (password) text.assign(text.size(), '*');
        const double i = look_.inset;
        const double x = AlignedX(Width(text), i + 1, look_.w - i - 1);
        const double y = std::max(i, (look_.h1 - 0.72 * look_.size) * 0.5);
        TextBlock(out, text, x, y);
    }

    void MultiLine(std::string& out, const std::string& text) const {
        const double i = look_.inset;
        const double left = i + 1;
        const double right = look_.w - i - 1;
        const double wrap = look_.w - 2 * i - 2;
        const double step = look_.size * 1.15;
        // Widths of prefixes, so that shrinking a long line costs its length once.
        std::vector<uint64_t> prefix(text.size() + 1, 0);
        for (size_t k = 0; k < text.size(); ++k)
            prefix[k + 1] = prefix[k] + static_cast<uint64_t>(Std14CharWidth(helv_, static_cast<uint8_t>(text[k])));
        const auto width = [&](size_t from, size_t to) {
            return static_cast<double>(prefix[to] - prefix[from]) * look_.size / 1000;
        };
        std::string_view all(text);
        size_t at = 0;
        double y = look_.h1 - i - look_.size;
        while (at < all.size() && y >= 0) {
            const std::string_view rest = all.substr(at);
            size_t n = std::min(rest.find('\n'), rest.size());
            bool blanks = true;
            while (n >= 2 && width(at, at + n) > wrap) {
                const size_t p = blanks ? rest.rfind(' ', n - 1) : std::string_view::npos;
                if (p != std::string_view::npos && p != 0) {
                    n = p;
                } else {
                    blanks = false;  // none left before n: shrink byte by byte
                    --n;
                }
            }
            std::string_view line = rest.substr(0, n);
            while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            at += n;
            while (at < all.size() && (all[at] == '\n' || all[at] == ' ' || all[at] == '\r')) ++at;
            TextBlock(out, line, AlignedX(Width(line), left, right), y);
            y -= step;
        }
    }

    void List(std::string& out, const FormFields& fields, const IPdfArray& opt, const std::string& text) const {
        const double i = look_.inset;
        const double step = look_.size * 1.15;
        double y = look_.h1 - i - look_.size;
        for (int32_t k = 0; k < opt.Count() && y >= 0; ++k) {
            const auto [exportValue, display] = OptionTexts(fields, opt.Items(k));
            if (!text.empty() && (text == exportValue || text == display))
                out += "0.6 0.75 0.85 rg " + N(i) + " " + N(y - 0.25 * look_.size) + " " + N(look_.w - 2 * i) + " " +
                       N(step) + " re f\n";
            TextBlock(out, display, i + 1, y);
            y -= step;
        }
    }

private:
    const WidgetLook& look_;
    Std14Font helv_;
};

// The new appearance of widget h with its own dictionary d; null for a
// field that is neither text nor choice.
IPtr<IPdfStreamObj> BuildAppearance(FormFields& fields, uint32_t h, const IPtr<IPdfDict>& d, uint32_t fontNum) {
    const std::string ft = PdfGetName(fields.FieldGetInh(h, "FT"));
    if (ft != "Tx" && ft != "Ch") return nullptr;

    WidgetLook look;
    double hgt = 0;
    // Resolved values are held while read: a pool entry may be replaced.
    const IPtr<IPdfObj> rectObj = fields.ImpDerefLocal(d->Get("Rect"));
    const IPdfArray* rect = AsArray(rectObj);
    if (rect && rect->Count() >= 4) {
        const auto at = [&](int32_t k) { return FiniteReal(fields.ImpDerefLocal(rect->Items(k)), 0); };
        look.w = std::fabs(at(2) - at(0));
        if (look.w == 0 || !std::isfinite(look.w)) look.w = 1;
        hgt = std::fabs(at(3) - at(1));
        if (!std::isfinite(hgt)) hgt = 0;
    }
    look.h1 = hgt > 0 ? hgt : 1;

    const std::string da = PdfGetStr(fields.FieldGetInh(h, "DA"));
    std::vector<std::string> tokens;
    B15Split(da, tokens);
    look.colour = B15DAColorOps(tokens);
    if (look.colour.empty()) look.colour = "0 g";
    look.size = DAFontSize0(da);
    if (!(look.size > 0) || !std::isfinite(look.size)) look.size = std::clamp((look.h1 - 4) * 0.72, 4.0, 40.0);

    const int64_t ff = PdfGetInt(fields.FieldGetInh(h, "Ff"), 0);
    look.q = PdfGetInt(fields.FieldGetInh(h, "Q"), 0);

    std::string text;
    const IPtr<IPdfObj> v = fields.FieldGetInh(h, "V");
    if (const IPdfArray* values = AsArray(v))
        text = values->Count() > 0 ? PdfGetStr(fields.ImpDerefLocal(values->Items(0))) : std::string();
    else
        text = PdfGetStr(v);
    if (text.empty()) text = PdfGetStr(fields.FieldGetInh(h, "DV"));
    text = PdfTextToWinAnsi(text);

    double b = 1;
    const IPtr<IPdfObj> bsObj = fields.ImpDerefLocal(d->Get("BS"));
    if (const IPdfDict* bs = AsDict(bsObj); bs && bs->HasKey("W"))
        b = FiniteReal(fields.ImpDerefLocal(bs->Get("W")), 0);

    std::string content;
    const IPtr<IPdfObj> mkObj = fields.ImpDerefLocal(d->Get("MK"));
    if (const IPdfDict* mk = AsDict(mkObj)) {
        if (const std::string bg = MKColorOps(fields, mk->Get("BG"), true); !bg.empty())
            content += bg + " 0 0 " + N(look.w) + " " + N(look.h1) + " re f\n";
        if (const std::string bc = MKColorOps(fields, mk->Get("BC"), false); !bc.empty() && b > 0)
            content += bc + " " + N(b) + " w " + N(b / 2) + " " + N(b / 2) + " " + N(look.w - b) + " " +
                       N(look.h1 - b) + " re S\n";
    }
    look.inset = b + 1;
    const double i = look.inset;
    content += "/Tx BMC\nq\n" + N(i) + " " + N(i) + " " + N(look.w - 2 * i) + " " + N(look.h1 - 2 * i) + " re W n\n";

    const IPtr<IPdfObj> optObj = fields.FieldGetInh(h, "Opt");
    const IPdfArray* opt = AsArray(optObj);
    const Body body(look);
    if (ft == "Ch" && !(ff & kFfCombo) && opt && opt->Count() > 0)
        body.List(content, fields, *opt, text);
    else if (text.empty())
        ;
    else if (ft == "Tx" && (ff & kFfMultiLine))
        body.MultiLine(content, text);
    else if (ft == "Ch")
        body.SingleLine(content, ComboShownText(fields, opt, text), (ff & kFfPassword) != 0);
    else
        body.SingleLine(content, text, (ff & kFfPassword) != 0);
    content += "Q\nEMC\n";

    IPtr<IPdfStreamObj> stream = PdfStreamObj();
    stream->Put("Type", PdfNameObj("XObject"));
    stream->Put("Subtype", PdfNameObj("Form"));
    IPtr<IPdfArray> bbox = PdfArray();
    bbox->Add(PdfInt(0));
    bbox->Add(PdfInt(0));
    bbox->Add(PdfReal(look.w));
    bbox->Add(PdfReal(look.h1));
    stream->Put("BBox", bbox);
    IPtr<IPdfDict> fonts = PdfDict();
    fonts->Put("Helv", PdfRef(fontNum, 0));
    IPtr<IPdfDict> resources = PdfDict();
    resources->Put("Font", fonts);
    stream->Put("Resources", resources);
    stream->AdoptData(std::move(content));
    return stream;
}

}  // namespace

IPtr<IPdfDict> StandardHelveticaFont() {
    IPtr<IPdfDict> font = PdfDict();
    font->Put("Type", PdfNameObj("Font"));
    font->Put("Subtype", PdfNameObj("Type1"));
    font->Put("BaseFont", PdfNameObj("Helvetica"));
    font->Put("Encoding", PdfNameObj("WinAnsiEncoding"));
    return font;
}

void RegenerateImportedFieldAPs(TRuzuvAduDoc& doc) {
    FormFields& fields = doc.Part<FormFields>();
    if (std::none_of(fields.importedFields.begin(), fields.importedFields.end(),
                     [](const AcroField& f) { return f.apDirty; }))
        return;
    ImportedObjects& pool = doc.Part<ImportedObjects>();
    const uint32_t fontNum = SharedFont(doc, fields);
    // Lookups may drain queued annotations and so append records: the walk
    // goes by index and reads the size at every step.
    for (size_t k = 0; k < fields.importedFields.size(); ++k) {
        AcroField& rec = fields.importedFields[k];
        if (!rec.apDirty) continue;
        rec.apDirty = false;
        if (!rec.hasWidget || !rec.fieldDict) continue;
        const uint32_t h = rec.handle;
        const IPtr<IPdfDict> d = rec.fieldDict;
        const IPtr<IPdfStreamObj> stream = BuildAppearance(fields, h, d, fontNum);
        if (!stream || k >= fields.importedFields.size()) continue;
        uint32_t& num = fields.importedFields[k].apObjNum;
        if (num == 0 || num > pool.PoolSize()) num = pool.AllocObjNum();
        pool.StoreObject(num, stream);
        IPtr<IPdfDict> ap = PdfDict();
        ap->Put("N", PdfRef(num, 0));
        d->Put("AP", ap);
    }
}

}  // namespace zorva
