// Content bytes drawn by the page renderer into a small picture: it must end
// on any input, with a picture of the requested size. The bundle names one
// of each kind of resource the renderer looks up, including a form that
// draws itself and a Type 3 glyph that shows itself, so lookups, nesting,
// colour spaces and every text path are all reached.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "render/page_renderer.h"
#include "fonts/cmap_predefined.h"
#include "render/pdf_function.h"

namespace {

const zorva::RenderBundle& Bundle() {
    static const zorva::RenderBundle bundle = [] {
        zorva::RenderBundle b;
        zorva::RGState gs;
        gs.Name = "G";
        gs.FillAlpha = 0.5;
        gs.StrokeAlpha = 0.4;
        gs.BlendMode = 12;
        b.GStates.push_back(gs);
        gs.Name = "K";
        gs.BlendMode = 9;
        b.GStates.push_back(gs);
        zorva::RForm form;
        form.Name = "F";
        form.Content = "q 0.5 0 0 0.5 1 1 cm 0 0 5 5 re f /F Do Q";
        form.BBox = {0, 0, 20, 20};
        b.Forms.push_back(form);
        zorva::RColorSpace sep;
        sep.Name = "S";
        sep.Kind = 1;
        sep.InComps = 1;
        sep.Lookup.assign(768, '\x40');
        b.ColorSpaces.push_back(sep);
        std::shared_ptr<const zorva::PdfFunction> fn =
            zorva::PdfFunction::NewType2({0, 1}, {0, 0, 0, 0}, {1, 0.5, 0, 0.2}, 1);
        zorva::RColorSpace dn;
        dn.Name = "N";
        dn.Kind = 2;
        dn.InComps = 2;
        dn.OutComps = 4;
        dn.TintFn = fn.get();
        b.ColorSpaces.push_back(dn);
        b.TintFunctions.push_back(fn);
        // Outlines by byte code, and by two-byte code past 256 glyphs.
        const std::vector<std::vector<zorva::RGlyphPt>> box = {{{0, 0}, {500, 0}, {500, 700}, {0, 700}}};
        zorva::RFont narrow;
        narrow.Name = "O";
        narrow.HasOutlines = true;
        narrow.Glyphs.assign(256, box);
        narrow.Advances.assign(256, 600);
        b.Fonts.push_back(narrow);
        zorva::RFont wide = narrow;
        wide.Name = "W";
        wide.Glyphs.assign(300, box);
        wide.Advances.assign(300, 1000);
        wide.Vertical = true;
        wide.W2 = {{65, 70, -900, 250, 800}};
        b.Fonts.push_back(wide);
        zorva::RFont t3;
        t3.Name = "T";
        t3.IsType3 = true;
        t3.FontMatrix = {0.01, 0, 0, 0.01, 0, 0};
        t3.Type3Procs.assign(256, "0 0 50 50 re f");
        t3.Type3Procs['A'] = "100 0 d0 /T 1 Tf (AA) Tj 0 0 10 10 re f";
        t3.FirstChar = 32;
        t3.Widths.assign(224, 500);
        b.Fonts.push_back(t3);
        zorva::RFont sub;  // no program: the substitute for its family
        sub.Name = "S";
        sub.SingleByte = true;
        sub.Family = "Georgia";
        sub.FirstChar = 32;
        sub.Widths.assign(95, 550);
        b.Fonts.push_back(sub);
        zorva::RFont cjk;  // host CJK program through a CMap
        cjk.Name = "C";
        cjk.HostCIDFont = true;
        cjk.Family = "MS Gothic";
        cjk.HasCIDToUnicode = zorva::LoadCID2Unicode("Japan1", cjk.CIDToUnicode);
        cjk.HasCMap = zorva::LoadPredefinedCMap("UniJIS-UCS2-H", cjk.CMap);
        b.Fonts.push_back(cjk);
        zorva::RPattern pat;
        pat.Name = "P";
        b.Patterns.push_back(pat);
        return b;
    }();
    return bundle;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the pass options, the rest is content.
    const uint8_t flags = size > 0 ? data[0] : 0;
    const std::string content =
        size > 0 ? std::string(reinterpret_cast<const char*>(data) + 1, size - 1) : "";
    zorva::RenderOptions options;
    options.knockout = (flags & 1) != 0;
    options.customBackground = (flags & 2) != 0;
    uint8_t alpha[24 * 16];
    if (flags & 4) options.alphaOut = alpha;
    const zorva::RenderPageFrame frame{0.2, 10, 5, 40};
    if (flags & 8) options.frame = &frame;
    if (flags & 16) {
        options.viewX = -5;
        options.viewY = 3;
        options.viewW = 30;
        options.viewH = 12;
    }
    const std::string out = zorva::RenderPageToRGB(content, 100, 60, 24, 16, Bundle(), options);
    if (out.size() != 24u * 16u * 3u) std::abort();
    return 0;
}
