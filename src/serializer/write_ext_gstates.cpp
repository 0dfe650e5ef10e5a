// Extended graphics states, then their sampled transfer, black-generation
// and undercolour-removal functions.

#include <algorithm>
#include <string>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/packed_color.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Codes 2 to 16 pick kNames[mode - 1], so 2 gives Color and 16 gives SoftLight. Code 1 and
// anything out of range give Normal, which keeps a bad code from reading past the table.
const char* BlendModeName(int32_t mode) {
    static const char* const kNames[] = {
        "Normal", "Color",   "ColorBurn",  "ColorDodge", "Darken",  "Difference", "Exclusion", "HardLight",
        "Hue",    "Lighten", "Luminosity", "Multiply",   "Overlay", "Saturation", "Screen",    "SoftLight"};
    return mode >= 2 && mode <= 16 ? kNames[mode - 1] : "Normal";
}

// The spot functions as the host chooses them: 1 Line ... 6 Cross.
const char* SpotFunctionName(int32_t code) {
    static const char* const kNames[] = {"Line", "Round", "Ellipse", "Diamond", "Square", "Cross"};
    return code >= 1 && code <= 6 ? kNames[code - 1] : "SimpleDot";
}

// The index is not checked here: callers must pass 0 to 3, as WriteExtGStates does before it
// calls.
const char* IntentName(int32_t intent) { return kIntent[intent]; }

// The overprint, adjustment and knockout settings have three states: 0 and 1 are real values, and
// anything else means unset, so that the key is left out and the setting in force stays.
bool IsFlag(int32_t v) { return v == 0 || v == 1; }

IPtr<IPdfArray> RealList(std::initializer_list<double> values) {
    IPtr<IPdfArray> array = PdfArray();
    for (double v : values) array->Add(PdfReal(v));
    return array;
}

// The backdrop colour in the group's colour space.
IPtr<IPdfArray> Backdrop(uint32_t color, int32_t groupSpace) {
    // The number of components must fit the group's space: one for grey (2), four for CMYK (1),
    // three otherwise. For CMYK the shared black is taken out first: r 0.5, g 0.25, b 0 gives k =
    // 0.5, then c = 0, m = 0.25 / 0.5 = 0.5 and y = 0.5 / 0.5 = 1.
    const double r = PackedComponent(color, 0), g = PackedComponent(color, 1), b = PackedComponent(color, 2);
    if (groupSpace == 2) return RealList({0.299 * r + 0.587 * g + 0.114 * b});
    if (groupSpace == 1) {
        const double k = 1 - std::max({r, g, b});
        // Pure black would divide by 1 - k = 0 below, so it is given as black ink alone.
        if (k >= 1) return RealList({0, 0, 0, 1});
        return RealList({(1 - r - k) / (1 - k), (1 - g - k) / (1 - k), (1 - b - k) / (1 - k), k});
    }
    return RealList({r, g, b});
}

}  // namespace

// Needs NumberGraphics to have run: gsNums_, gsFunctionNums_ and templateNums_ are read by the
// same indexes as the tables, without a bounds check.
void DocSerializer::WriteExtGStates() {
    const GraphicsTables& g = doc_.Part<GraphicsResources>().graphics;
    for (size_t i = 0; i < g.extGStates.size(); ++i) {
        const ExtGStateEntry& e = g.extGStates[i];
        const auto& fn = gsFunctionNums_[i];
        IPtr<IPdfDict> d = PdfDict();
        d->Put("Type", PdfNameObj("ExtGState"));
        d->Put("ca", PdfReal(e.fillAlpha));
        d->Put("CA", PdfReal(e.strokeAlpha));
        // Mode 0 means not set and writes no /BM; an explicit Normal has to come as another code.
        if (e.blendMode != 0) d->Put("BM", PdfNameObj(BlendModeName(e.blendMode)));
        if (e.alphaIsShape) d->Put("AIS", PdfBool(true));
        if (IsFlag(e.fillOverprint)) d->Put("op", PdfBool(e.fillOverprint == 1));
        if (IsFlag(e.strokeOverprint)) d->Put("OP", PdfBool(e.strokeOverprint == 1));
        if (IsFlag(e.overprintMode)) d->Put("OPM", PdfInt(e.overprintMode));
        if (IsFlag(e.strokeAdjustment)) d->Put("SA", PdfBool(e.strokeAdjustment == 1));
        if (IsFlag(e.textKnockout)) d->Put("TK", PdfBool(e.textKnockout == 1));
        // A negative flatness or smoothness means unset; 0 is a real value and is written.
        if (e.flatness >= 0) d->Put("FL", PdfReal(e.flatness));
        if (e.smoothness >= 0) d->Put("SM", PdfReal(e.smoothness));
        if (e.renderingIntent >= 0 && e.renderingIntent <= 3)
            d->Put("RI", PdfNameObj(IntentName(e.renderingIntent)));
        // A sampled function wins over the mode. Its number is 0 when the host gave fewer than two
        // samples, and only then does the mode count. Default is a name that /TR2 accepts and /TR
        // does not, hence the two keys.
        if (fn[0])
            d->Put("TR2", PdfRef(fn[0], 0));
        else if (e.transferMode == 1)
            d->Put("TR", PdfNameObj("Identity"));
        else if (e.transferMode == 2)
            d->Put("TR2", PdfNameObj("Default"));
        if (fn[1])
            d->Put("BG2", PdfRef(fn[1], 0));
        else if (e.blackGenMode == 2)
            d->Put("BG2", PdfNameObj("Default"));
        if (fn[2])
            d->Put("UCR2", PdfRef(fn[2], 0));
        else if (e.undercolorMode == 2)
            d->Put("UCR2", PdfNameObj("Default"));
        // The state's own halftone wins over the request for the device default.
        if (e.hasHalftone) {
            IPtr<IPdfDict> ht = PdfDict();
            ht->Put("Type", PdfNameObj("Halftone"));
            ht->Put("HalftoneType", PdfInt(1));
            ht->Put("Frequency", PdfReal(e.halftoneFrequency));
            ht->Put("Angle", PdfReal(e.halftoneAngle));
            ht->Put("SpotFunction", PdfNameObj(SpotFunctionName(e.spotFunction)));
            d->Put("HT", ht);
        } else if (e.halftoneMode == 2) {
            d->Put("HT", PdfNameObj("Default"));
        }
        if (e.softMaskNone) {
            d->Put("SMask", PdfNameObj("None"));
        } else if (e.softMask) {
            // The mask group's form is written even when the template was
            // deleted later, so the mask keeps its group.
            const int32_t t = doc_.Part<GraphicsResources>().FindTemplateAnyH(e.maskGroup);
            // Without a numbered form there is nothing for /G to name, so the whole /SMask is left
            // out.
            if (t >= 0 && templateNums_[t] != 0) {
                IPtr<IPdfDict> mask = PdfDict();
                mask->Put("Type", PdfNameObj("Mask"));
                mask->Put("S", PdfNameObj(e.luminosity ? "Luminosity" : "Alpha"));
                mask->Put("G", PdfRef(templateNums_[t], 0));
                // /BC matters only to a luminosity mask, and its components are counted in the
                // colour space of the group that /G names.
                if (e.luminosity) mask->Put("BC", Backdrop(e.backdrop, g.templates[t].groupColorSpace));
                d->Put("SMask", mask);
            }
        }
        WriteObj(gsNums_[i], d);
    }
    // Sampled functions: all transfer functions, then black generation, then undercolour removal.
    for (size_t k = 0; k < 3; ++k) {
        // File order differs from number order here. With two states of three functions each,
        // numbered 11 to 13 and 15 to 17, the objects come out as 11, 15, 12, 16, 13, 17.
        for (size_t i = 0; i < g.extGStates.size(); ++i) {
            const uint32_t num = gsFunctionNums_[i][k];
            if (num == 0) continue;
            const ExtGStateEntry& e = g.extGStates[i];
            // The order of the three sample lists must match the one in NumberGraphics, or a
            // number would get another function's data.
            const std::vector<uint8_t>& samples =
                k == 0 ? e.transferFunction : (k == 1 ? e.blackGenFunction : e.undercolorFunction);
            IPtr<IPdfStreamObj> f = PdfStreamObj();
            f->Put("FunctionType", PdfInt(0));
            f->Put("Domain", RealList({0, 1}));
            f->Put("Range", RealList({0, 1}));
            IPtr<IPdfArray> size = PdfArray();
            // One byte per sample, so /Size is the byte count. With 256 samples an input of 0.5
            // falls at 127.5, halfway between samples 127 and 128; byte 255 stands for 1.
            size->Add(PdfInt(static_cast<int64_t>(samples.size())));
            f->Put("Size", size);
            f->Put("BitsPerSample", PdfInt(8));
            WriteStream(num, f, std::string(samples.begin(), samples.end()), false);
        }
    }
}

}  // namespace zorva
