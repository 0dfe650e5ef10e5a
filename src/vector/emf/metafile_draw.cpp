/*
 * Draws EMF or WMF bytes onto the current surface and answers the converters' requests for images,
 * fonts and glyphs from the document. A drawing first makes sure of a page and its content writer,
 * turns a WMF into an EMF where that works, corrects y for top-down pages, and then runs the
 * matching converter into a separate string. That string is appended to the page only when the
 * converter succeeds. Meanwhile the callbacks register fonts and images in the document's tables
 * and on the surface.
 */
#include "vector/emf/metafile_draw.h"

#include <cmath>
#include <exception>
#include <string_view>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "images/image_table.h"
#include "text/doc_fonts.h"
#include "vector/emf/emf_converter.h"
#include "vector/std_font_entry.h"
#include "vector/svg/svg_draw.h"
#include "vector/wmf/wmf_converter.h"

namespace zorva {

namespace {

// The Part's one message of a malformed metafile: code 3 of the state class.
constexpr int32_t kMalformedCode = 3;
constexpr int32_t kMalformedFlags = 0x04000000;

bool Contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A plain WMF has no picture box without a window extent; the document's
// default extent stands in when both of its sides are set.
void DefaultExtent(const TRuzuvAduDoc& doc, int32_t& width, int32_t& height) {
    const auto& extent = doc.settings.wmfDefaultExtent;
    // A half-set extent counts as unset: 800 by 0 gives 0, 0.
    const bool set = extent[0] > 0 && extent[1] > 0;
    width = set ? extent[0] : 0;
    height = set ? extent[1] : 0;
}

// The height a drawing of height 0 or less takes, from the size the
// metafile announces: 0 when it announces none.
double IntrinsicHeight(const TRuzuvAduDoc& doc, std::string_view bytes, bool emf, double width) {
    double w = 0, h = 0;
    if (emf) {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
        if (!EMFGetBounds(bytes, left, top, right, bottom) || !(right > left && bottom > top)) return 0;
        // Widened before subtracting, as the difference of two int32_t bounds can overflow.
        w = static_cast<double>(right) - left;
        h = static_cast<double>(bottom) - top;
    } else {
        int32_t defaultWidth = 0, defaultHeight = 0;
        DefaultExtent(doc, defaultWidth, defaultHeight);
        double left = 0, top = 0, right = 0, bottom = 0;
        if (!WMFPictureBox(bytes, defaultWidth, defaultHeight, left, top, right, bottom)) return 0;
        // A window extent may run either way; the drawing's size does not.
        w = std::fabs(right - left);
        h = std::fabs(bottom - top);
        // Written as a negated test so that NaN fails it too.
        if (!(w > 0 && h > 0)) return 0;
    }
    // A 400 by 200 picture drawn 100 wide is 50 high; without a target width it keeps its own 200.
    return width > 0 ? h * width / w : h;
}

}  // namespace

bool IsEmfBytes(std::string_view bytes) { return bytes.size() >= 44 && bytes.substr(40, 4) == " EMF"; }

bool MetafileBoundsStatic(std::string_view bytes, MetafileRect& rect) {
    if (bytes.empty()) return false;
    // Filled aside and copied only on success, so a failed attempt cannot leave partial values in
    // the caller's rect.
    MetafileRect r;
    if (EMFGetBounds(bytes, r.left, r.top, r.right, r.bottom)) {
        rect = r;
        return true;
    }
    std::string emf;
    // Tried before the WMF's own extent. The 96 takes the place of the pixels per inch that a
    // drawing reads from the document's settings.
    if (WMFToEMFBytes(bytes, emf, 96) && EMFGetBounds(emf, r.left, r.top, r.right, r.bottom)) {
        rect = r;
        return true;
    }
    int32_t width = 0, height = 0, unitsPerInch = 0;
    if (WMFGetExtent(bytes, width, height, unitsPerInch)) {
        rect = MetafileRect{0, 0, width, height};
        return true;
    }
    return false;
}

std::string StandardFontForFace(std::string_view face, bool bold, bool italic) {
    std::string lower(face);
    // Lowers ASCII letters only, so the locale plays no part and other bytes stay as they are.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    enum { kHelvetica, kCourier, kTimes } family = kHelvetica;
    // "sans" first: a sans-serif face holds "serif" too and must not turn
    // into a serif font.
    if (Contains(lower, "sans")) {
        family = kHelvetica;
    } else if (Contains(lower, "courier")) {
        family = kCourier;
    } else if (Contains(lower, "times") || Contains(lower, "roman") || Contains(lower, "serif") ||
               Contains(lower, "georgia") || Contains(lower, "garamond") || Contains(lower, "bookman")) {
        family = kTimes;
    } else if (Contains(lower, "symbol")) {
        return "Symbol";
    } else if (Contains(lower, "wingding") || Contains(lower, "dingbat")) {
        return "ZapfDingbats";
    }
    static const char* const kNames[3][4] = {
        {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
        {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
        {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
    };
    // Bold adds 1 and italic 2: "Courier New" with both is row 1, column 3, Courier-BoldOblique. A
    // face that matched nothing above is still Helvetica here.
    return kNames[family][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

MetafileResourceCallbacks MetafileDocServices::Bind() {
    MetafileResourceCallbacks c;
    // The callbacks look up the current surface at each request, not at the time of binding.
    c.imageCb = [this](const std::string& bytes) { return Image(bytes); };
    c.fontCb = [this](const std::string& face, bool bold, bool italic) { return Font(face, bold, italic); };
    c.glyphCb = [this](const std::string& alias, std::u16string_view units) { return Glyphs(alias, units); };
    return c;
}

std::string MetafileDocServices::Image(const std::string& bytes) {
    ImageTable& images = doc_.Part<ImageTable>();
    const int32_t index =
        images.RegisterBufferImageNoPlace(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (index < 0 || static_cast<size_t>(index) >= images.images.size()) return {};
    // A copy, so the returned name does not depend on the table's storage.
    const std::string alias = images.images[static_cast<size_t>(index)].alias;
    if (TRuzuvAduPage* surface = doc_.CurrentSurface()) surface->UseImage(alias);
    return alias;
}

std::string MetafileDocServices::Font(const std::string& face, bool bold, bool italic) {
    const int32_t style = (italic ? 2 : 0) | (bold ? 1 : 0);
    DocFonts& fonts = doc_.Part<DocFonts>();
    // The document's own scan of the host folders: a metafile selects a
    // font for every text run.
    if (!fonts.SubstSystemFontPath(face, style).empty()) {
        // Loading a font can change the document's active font, so these three fields are saved
        // first and put back whether or not an alias was found. The size 12 passed to LoadFont
        // therefore does not stay behind.
        const int savedFont = fonts.currentFont;
        const double savedSize = fonts.fontSize;
        const std::string savedName = fonts.tables.fontName;
        std::string alias;
        if (fonts.LoadFont(face, style, 12, true) > 0) {
            const FontEntry* entry = fonts.ActiveFontEntry();
            // Only a TrueType entry is accepted, since Glyphs encodes for no other kind. Anything
            // else leaves the alias empty and falls through to the standard font.
            if (entry && entry->isTrueType) alias = entry->alias;
        }
        fonts.currentFont = savedFont;
        fonts.fontSize = savedSize;
        fonts.tables.fontName = savedName;
        if (!alias.empty()) {
            if (TRuzuvAduPage* surface = doc_.CurrentSurface()) surface->UseFont(alias);
            return alias;
        }
    }
    // This call records the font on the surface itself, so no UseFont is needed here.
    return UseStandardFontEntry(doc_, StandardFontForFace(face, bold, italic));
}

std::string MetafileDocServices::Glyphs(const std::string& fontAlias, std::u16string_view units) {
    if (fontAlias.empty()) return {};
    DocFonts& fonts = doc_.Part<DocFonts>();
    const FontEntry* found = nullptr;
    for (const FontEntry& entry : fonts.tables.fonts)
        if (entry.alias == fontAlias) {
            found = &entry;
            break;
        }
    if (!found || !found->isTrueType || found->ttIndex < 0) return {};
    const std::string ids = fonts.EncodeGIDs(found->ttIndex, units);
    if (ids.empty()) return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(ids.size() * 2 + 2);
    out += '<';
    for (const char byte : ids) {
        // char may be signed, and a negative value would index outside kHex. The bytes 0x00 and
        // 0x2A become 002A between the angle brackets.
        const auto b = static_cast<uint8_t>(byte);
        out += kHex[b >> 4];
        out += kHex[b & 15];
    }
    out += '>';
    return out;
}

const MetafileConverters& StandardMetafileConverters() {
    // Built on the first call and shared by later ones. The adapters unpack the callback struct;
    // the WMF one passes on the image callback alone.
    static const MetafileConverters kConverters{
        [](std::string_view bytes, double x, double y, double w, double h, const std::string& defFont,
           const MetafileResourceCallbacks& c, uint32_t flags, std::string& out, double patternDist) {
            return EMFToPDF(bytes, x, y, w, h, defFont, c.imageCb, flags, out, c.fontCb, c.glyphCb,
                            patternDist);
        },
        [](std::string_view bytes, double x, double y, double w, double h, const std::string& defFont,
           const MetafileResourceCallbacks& c, uint32_t flags, std::string& out, int32_t defaultWidth,
           int32_t defaultHeight) {
            return WMFToPDF(bytes, x, y, w, h, defFont, c.imageCb, flags, out, defaultWidth, defaultHeight);
        },
    };
    return kConverters;
}

bool DrawMetafileBytes(TRuzuvAduDoc& doc, std::string_view bytes, double x, double y, double width,
                       double height, MetafileDrawStatus* status) {
    return DrawMetafileBytesWith(doc, StandardMetafileConverters(), bytes, x, y, width, height, status);
}

bool DrawMetafileBytesWith(TRuzuvAduDoc& doc, const MetafileConverters& converters, std::string_view bytes,
                           double x, double y, double width, double height, MetafileDrawStatus* status) {
    MetafileDrawStatus ignored;
    MetafileDrawStatus& result = status ? *status : ignored;
    // Set ahead of the checks, so both early returns below report it.
    result = MetafileDrawStatus::kNoPage;
    if (!doc.content.open || doc.content.currentPage < 0) return false;
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (!writer) return false;

    // Declared at this level because bytes may view it until the converter has returned.
    std::string converted;
    bool emf = IsEmfBytes(bytes);
    if (!emf && WMFToEMFBytes(bytes, converted, doc.settings.wmfPixelsPerInch)) {
        bytes = converted;
        // Tested anew on the converted bytes, as it picks both the height rule and the converter.
        emf = IsEmfBytes(bytes);
    }
    // The fallback font name handed to the converter; EmitText draws nothing when that name is
    // empty.
    const std::string fontAlias = UseStandardFontEntry(doc, "Helvetica");
    MetafileDocServices services(doc);
    const MetafileResourceCallbacks callbacks = services.Bind();

    if (double pageHeight = 0; TopDownPageHeight(doc, pageHeight)) {
        // On a page 800 high, y = 100 and height 200 give 500. With height 0 and a 400 by 200
        // picture drawn 100 wide, the height is 50 and y becomes 650. When no height can be found
        // y stays as given. Only y is corrected: the converter still receives the caller's height.
        const double effective = height > 0 ? height : IntrinsicHeight(doc, bytes, emf, width);
        if (effective > 0) y = pageHeight - y - effective;
    }

    int32_t defaultWidth = 0, defaultHeight = 0;
    DefaultExtent(doc, defaultWidth, defaultHeight);
    const auto flags = static_cast<uint32_t>(doc.settings.metafileFlags);
    // Gathers the whole drawing, so output from a conversion that fails midway is dropped with it.
    std::string out;
    bool ok = false;
    try {
        ok = emf ? converters.emf(bytes, x, y, width, height, fontAlias, callbacks, flags, out,
                                  doc.settings.emfPatternDistance)
                 : converters.wmf(bytes, x, y, width, height, fontAlias, callbacks, flags, out, defaultWidth,
                                  defaultHeight);
    } catch (const std::exception&) {
        doc.RaiseErrorSimple(kMalformedCode, kMalformedFlags, "InsertMetafile: malformed metafile.");
        result = MetafileDrawStatus::kThrew;
        return false;
    }
    if (!ok) {
        result = MetafileDrawStatus::kRejected;
        return false;
    }
    // Closes a path a non-painting fill mode left open: the drawing must
    // not land inside a path object.
    doc.Part<Drawing>().EndUnpaintedPath(writer);
    // Has to follow the closing of the path. Both steps are reached only on success, so a failed
    // drawing leaves an open path alone.
    writer->WriteRaw(out);
    result = MetafileDrawStatus::kDrawn;
    return true;
}

}  // namespace zorva
