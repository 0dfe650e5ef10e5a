/*
 * Reads and writes the background, border and text colour of a form field as one packed RGB
 * number. Background and border travel as arrays in /MK, text colour as the operators at the end
 * of /DA, and gray or CMYK text colours are turned into RGB on reading. Both directions start from
 * the field's look, through which values are resolved, and a successful write ends by marking that
 * look as changed. The setters for the current field store the colour in the document's memory
 * first and then apply it to the field created last.
 */
#include "forms/field_colors.h"

#include <cmath>
#include <string>
#include <vector>

#include "document/doc.h"
#include "forms/da_text.h"
#include "forms/field_appearance_chars.h"
#include "forms/field_font.h"
#include "forms/form_fields.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

// A component in 0..1 as a byte; NaN counts as 0.
uint32_t ByteOf(double v) {
    // The negated test also catches NaN, which would fail a plain v <= 0 and reach the cast below,
    // where its conversion to an integer is undefined.
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    // Adding 0.5 rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(v * 255 + 0.5);
}

uint32_t Pack(uint32_t r, uint32_t g, uint32_t b) { return r | g << 8 | b << 16; }

uint32_t PackCmyk(double c, double m, double y, double k) {
    // Black darkens each channel by the same factor. For c=1, m=0, y=0, k=0.5 red is 0 while green
    // and blue are 0.5, so the bytes are 0, 128, 128 and the result is 0x808000.
    return Pack(ByteOf((1 - c) * (1 - k)), ByteOf((1 - m) * (1 - k)), ByteOf((1 - y) * (1 - k)));
}

std::string DAComponent(uint32_t byte) { return FloatToStrInv(byte / 255.0); }

bool ReadMKColor(TRuzuvAduDoc& doc, uint32_t handle, const char* key, uint32_t& color) {
    const FieldLook look = FieldLookOf(doc, handle);
    const IPtr<IPdfDict> mk = LookSubDict(doc, look, "MK");
    if (!mk) return false;
    const IPtr<IPdfObj> value = LookValue(doc, look, mk->Get(key));
    if (!value || value->Kind() != PdfObjKind::Array) return false;
    const IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(value);
    auto at = [&](int32_t i) { return ByteOf(PdfGetReal(LookValue(doc, look, array->Items(i)), 0)); };
    const int32_t n = array->Count();
    if (n >= 3) {
        color = Pack(at(0), at(1), at(2));
        return true;
    }
    if (n == 1) {
        const uint32_t g = at(0);
        color = Pack(g, g, g);
        return true;
    }
    // An empty array and one of two entries are not read as a colour.
    return false;
}

bool ReadDAColor(TRuzuvAduDoc& doc, uint32_t handle, uint32_t& color) {
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return false;
    const std::string da = PdfGetStr(LookValue(doc, look, look.dict->Get("DA")));
    std::vector<std::string> ops;
    B15Split(SplitDA(da).colorOps, ops);
    const size_t n = ops.size();
    if (n == 0) return false;
    auto num = [&](size_t i) { return DALeadingNumber(ops[i]); };
    const std::string& op = ops[n - 1];
    // Operands are counted back from the last operator, so the last one decides: "1 0 0 rg 0 g"
    // reads as black. The tests on n also keep the unsigned n - 4 from wrapping below zero.
    if (op == "rg" && n >= 4) {
        color = Pack(ByteOf(num(n - 4)), ByteOf(num(n - 3)), ByteOf(num(n - 2)));
        return true;
    }
    if (op == "g" && n >= 2) {
        const uint32_t g = ByteOf(num(n - 2));
        color = Pack(g, g, g);
        return true;
    }
    if (op == "k" && n >= 5) {
        color = PackCmyk(num(n - 5), num(n - 4), num(n - 3), num(n - 2));
        return true;
    }
    return false;
}

}  // namespace

bool GetFieldColorH(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind, int32_t& space, uint32_t& color) {
    space = 0;
    color = 0;
    if (!doc.Part<FormFields>().ResolveFieldDictH(handle)) return false;
    uint32_t found = 0;
    bool ok = false;
    if (kind == kFieldColorBack)
        ok = ReadMKColor(doc, handle, "BG", found);
    else if (kind == kFieldColorBorder)
        ok = ReadMKColor(doc, handle, "BC", found);
    else if (kind == kFieldColorText)
        ok = ReadDAColor(doc, handle, found);
    // Both outputs still hold 0 here, because a found colour is copied out only after success.
    if (!ok) return false;
    color = found;
    space = kFieldColorSpaceReported;
    return true;
}

IPtr<IPdfArray> FieldColorArray(uint32_t color) {
    IPtr<IPdfArray> array = PdfArray();
    // The shifts run from the lowest byte up, so the array is in red, green, blue order: 0x0000FF
    // gives 1, 0, 0.
    for (int shift : {0, 8, 16}) array->Add(PdfReal(((color >> shift) & 0xFF) / 255.0));
    return array;
}

bool SetFieldColorH(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind, uint32_t color) {
    const FieldLook look = FieldLookOf(doc, handle);
    if (!look) return false;
    if (kind == kFieldColorBack || kind == kFieldColorBorder) {
        B15SubDict(doc, look, "MK")->Put(kind == kFieldColorBack ? "BG" : "BC", FieldColorArray(color));
    } else if (kind == kFieldColorText) {
        // Only font and size survive from the old text. The new operator is placed last, where
        // ReadDAColor looks for it.
        const DAParts parts = SplitDA(PdfGetStr(LookValue(doc, look, look.dict->Get("DA"))));
        const std::string da = parts.font + " " + parts.size + " Tf " + DAComponent(color & 0xFF) + " " +
                               DAComponent((color >> 8) & 0xFF) + " " + DAComponent((color >> 16) & 0xFF) + " rg";
        look.dict->Put("DA", PdfLitStr(da));
    } else {
        // Returning here skips the mark below, so an unknown kind causes no new appearance.
        return false;
    }
    MarkFieldLookChanged(doc, handle);
    return true;
}

namespace {

bool SetCurrent(TRuzuvAduDoc& doc, uint32_t FieldColorMemory::*slot, int32_t kind, uint32_t color) {
    doc.Part<FieldColorMemory>().*slot = color;
    // Handle 0 means that no field has been created yet; the colour is then just remembered. The
    // result of the field's setter is not passed on, so the answer is true in either case.
    if (const uint32_t last = doc.Part<FormFields>().lastFieldHandle; last != 0) SetFieldColorH(doc, last, kind, color);
    return true;
}

}  // namespace

bool SetFieldBackColorCur(TRuzuvAduDoc& doc, uint32_t color) {
    return SetCurrent(doc, &FieldColorMemory::back, kFieldColorBack, color);
}

bool SetFieldBorderColorCur(TRuzuvAduDoc& doc, uint32_t color) {
    return SetCurrent(doc, &FieldColorMemory::border, kFieldColorBorder, color);
}

bool SetFieldTextColorCur(TRuzuvAduDoc& doc, uint32_t color) {
    return SetCurrent(doc, &FieldColorMemory::text, kFieldColorText, color);
}

}  // namespace zorva
