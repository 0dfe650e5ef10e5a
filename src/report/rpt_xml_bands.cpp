// The "bands" section of the report definition XML: bands, their elements
// and the inline styles elements may carry.
#include "report/rpt_xml_bands.h"

#include <iterator>
#include <memory>

#include "foundation/strings.h"
#include "report/rpt_xml_rules.h"

namespace zorva::rptxml {
namespace {

constexpr int32_t kErrContent = 2002;

// Style attributes an element may carry; any of them makes an inline style.
constexpr std::string_view kInlineStyleAttrs[] = {"fontSize",  "fontName",    "bold",       "italic",
                                                  "underline", "hAlign",      "vAlign",     "textColor",
                                                  "backColor", "borderColor", "borderWidth"};

// The position in ElemNames is cast to the kind, so the table must keep the order of
// TRptElementKind. An unknown name leaves `out` as it was.
bool ElementKindFromName(std::string_view name, TRptElementKind& out) {
    for (size_t i = 0; i < std::size(ElemNames); ++i) {
        if (dstr::SameText(name, ElemNames[i])) {
            out = static_cast<TRptElementKind>(i);
            return true;
        }
    }
    return false;
}

// A line word of one row of the format: the number of the first matching
// word (any ASCII case, whole, untrimmed), else 0, also when missing.
struct LineWord {
    std::string_view word;
    int32_t number;
};

int32_t LineWordValue(const XmlNode& node, std::string_view name, const LineWord* words, size_t count) {
    std::string value;
    if (!node.AttrValue(name, value)) return 0;
    for (size_t i = 0; i < count; ++i)
        if (dstr::SameText(value, words[i].word)) return words[i].number;
    return 0;
}

// These numbers are what OrientWord, DashWord and CapWord turn back into words when writing. 0 has
// no entry, so an unlisted word such as "free" reads as 0.
constexpr LineWord kOrientWords[] = {{"h", 1}, {"horizontal", 1}, {"v", 2}, {"vertical", 2}};
// "band" is a synonym that does not survive a round trip: it reads as 1, and WriteElement writes 1
// as "section".
constexpr LineWord kScopeWords[] = {{"section", 1}, {"band", 1}, {"page", 2}};
constexpr LineWord kDashWords[] = {{"dot", 1},    {"dotted", 1},  {"dash", 2},
                                   {"dashed", 2}, {"dashdot", 3}, {"dash-dot", 3}};
constexpr LineWord kCapWords[] = {{"round", 1}, {"square", 2}};

// e.kind must be set already, because it decides which attributes are read; fields of the other
// kinds keep their initial values. A missing width or height becomes 30 or 5, not 0.
void ReadElementAttrs(const XmlNode& node, TRptElement& e) {
    e.name = AttrText(node, "name");
    e.x = AttrF(node, "x", 0);
    e.y = AttrF(node, "y", 0);
    e.w = AttrF(node, "w", 30);
    e.h = AttrF(node, "h", 5);
    e.style = AttrText(node, "style");
    e.visible = AttrText(node, "visible");
    e.rotation = AttrF(node, "rotation", 0);
    switch (e.kind) {
        case kRptElemText:
            // The content of a text element is the body of its node, while a barcode below takes
            // its data from the "text" attribute.
            e.text = node.text;
            e.wordWrap = AttrB(node, "wordWrap", true);
            e.autoSize = AttrB(node, "autoSize", false);
            e.canGrow = AttrB(node, "canGrow", false);
            e.canShrink = AttrB(node, "canShrink", false);
            e.keepTogether = AttrB(node, "keepTogether", false);
            break;
        case kRptElemLine: {
            e.toX = AttrF(node, "toX", 0);
            e.toY = AttrF(node, "toY", 0);
            e.orient = LineWordValue(node, "orient", kOrientWords, std::size(kOrientWords));
            e.scope = LineWordValue(node, "scope", kScopeWords, std::size(kScopeWords));
            // The numbers of kDashWords must agree with TRptLineDash, since the result is cast
            // straight to it.
            e.dash =
                static_cast<TRptLineDash>(LineWordValue(node, "dash", kDashWords, std::size(kDashWords)));
            e.cap = LineWordValue(node, "cap", kCapWords, std::size(kCapWords));
            e.doubleLine = AttrB(node, "double", false);
            e.length = AttrF(node, "length", 0);
            e.hAlign = AttrHAlign(node, "hAlign", kRptHAlignLeft);
            e.vAlign = AttrVAlign(node, "vAlign", kRptVAlignTop);
            e.width = AttrF(node, "width", 0);
            std::string color;
            // Present counts, even when the value is malformed and reads as 0.
            e.hasColor = node.AttrValue("color", color);
            e.color = AttrC(node, "color", 0);
            break;
        }
        case kRptElemShape:
            e.shape = static_cast<TRptShapeKind>(AttrI(node, "shape", 0));
            break;
        case kRptElemImage:
            e.source = AttrText(node, "source");
            e.stretch = AttrB(node, "stretch", false);
            break;
        case kRptElemBarcode:
            e.type = AttrI(node, "type", 0);
            e.barcodeData = AttrText(node, "text");
            break;
        case kRptElemSubreport:
            e.ref = AttrText(node, "ref");
            break;
    }
}

// An element that carries style attributes gets a style of its own, named
// "@i" and a number counted over the document, based on the style it names.
void ReadInlineStyle(const XmlNode& node, TRptElement& e, TRptReport& report, uint64_t& inlineCount) {
    std::string value;
    bool any = false;
    for (std::string_view attr : kInlineStyleAttrs) any = any || node.AttrValue(attr, value);
    if (!any) return;
    auto style = std::make_unique<TRptStyle>();
    if (!e.style.empty()) {
        // Finds only styles already in the report, so these have to be read before the bands; an
        // unknown name leaves the defaults of TRptStyle.
        if (const TRptStyle* base = report.FindStyle(e.style)) *style = *base;
    }
    TRptStyle& s = *style;
    // Each value of the copy serves as the default, so absent attributes keep the base. With a
    // base of size 12 and bold on, fontSize="14" alone gives size 14, still bold.
    s.fontSize = AttrF(node, "fontSize", s.fontSize);
    s.fontName = AttrText(node, "fontName", s.fontName);
    s.bold = AttrB(node, "bold", s.bold);
    s.italic = AttrB(node, "italic", s.italic);
    s.underline = AttrB(node, "underline", s.underline);
    s.hAlign = AttrHAlign(node, "hAlign", s.hAlign);
    s.vAlign = AttrVAlign(node, "vAlign", s.vAlign);
    s.textColor = AttrC(node, "textColor", s.textColor);
    s.backColor = AttrC(node, "backColor", s.backColor);
    s.borderColor = AttrC(node, "borderColor", s.borderColor);
    s.borderWidth = AttrF(node, "borderWidth", s.borderWidth);
    // Counts only elements that get a style, so the first is "@i1" wherever it stands. The name
    // also replaces the one copied from the base.
    ++inlineCount;
    s.name = "@i" + IntText(static_cast<int64_t>(inlineCount));
    e.style = s.name;
    report.AddStyle(std::move(style));
}

// WriteElement leaves out 0, so the last word of each of these three functions is just a fallback
// for other numbers. It is in none of the word tables, so it would read back as 0.
std::string_view OrientWord(int32_t v) { return v == 1 ? "h" : v == 2 ? "v" : "free"; }
std::string_view DashWord(int32_t v) {
    switch (v) {
        case 1:
            return "dot";
        case 2:
            return "dash";
        case 3:
            return "dashdot";
        default:
            return "solid";
    }
}
std::string_view CapWord(int32_t v) { return v == 1 ? "round" : v == 2 ? "square" : "butt"; }

// Counterpart of ReadElementAttrs, whose defaults decide what may be left out. Position and size
// are always written: a width of 0 left out would come back as 30.
void WriteElement(const TRptElement& e, XmlNode& node) {
    node.SetAttr("name", e.name);
    node.SetAttr("x", FloatText(e.x));
    node.SetAttr("y", FloatText(e.y));
    node.SetAttr("w", FloatText(e.w));
    node.SetAttr("h", FloatText(e.h));
    if (!e.style.empty()) node.SetAttr("style", e.style);
    if (!e.visible.empty()) node.SetAttr("visible", e.visible);
    if (e.rotation != 0) node.SetAttr("rotation", FloatText(e.rotation));  // NaN too
    switch (e.kind) {
        case kRptElemText:
            node.text = e.text;
            // Always written because it is true when missing; the other flags are false when
            // missing, so writing them when set is enough.
            node.SetAttr("wordWrap", BoolText(e.wordWrap));
            if (e.autoSize) node.SetAttr("autoSize", "1");
            if (e.canGrow) node.SetAttr("canGrow", "1");
            if (e.canShrink) node.SetAttr("canShrink", "1");
            if (e.keepTogether) node.SetAttr("keepTogether", "1");
            break;
        case kRptElemLine:
            node.SetAttr("toX", FloatText(e.toX));
            node.SetAttr("toY", FloatText(e.toY));
            if (e.orient != 0) node.SetAttr("orient", OrientWord(e.orient));
            if (e.scope == 1) node.SetAttr("scope", "section");
            if (e.scope == 2) node.SetAttr("scope", "page");
            if (e.dash != 0) node.SetAttr("dash", DashWord(e.dash));
            if (e.cap != 0) node.SetAttr("cap", CapWord(e.cap));
            if (e.doubleLine) node.SetAttr("double", "1");
            if (e.length != 0) node.SetAttr("length", FloatText(e.length));
            if (e.hAlign != 0) node.SetAttr("hAlign", IntText(e.hAlign));
            if (e.vAlign != 0) node.SetAttr("vAlign", IntText(e.vAlign));
            if (e.width != 0) node.SetAttr("width", FloatText(e.width));
            // hasColor decides, not the value, so an explicit color 0 is kept apart from no color
            // at all.
            if (e.hasColor) node.SetAttr("color", IntToHex(e.color, 8));
            break;
        case kRptElemShape:
            node.SetAttr("shape", IntText(e.shape));
            break;
        case kRptElemImage:
            node.SetAttr("source", e.source);
            if (e.stretch) node.SetAttr("stretch", "1");
            break;
        case kRptElemBarcode:
            node.SetAttr("type", IntText(e.type));
            node.SetAttr("text", e.barcodeData);
            break;
        case kRptElemSubreport:
            node.SetAttr("ref", e.ref);
            break;
    }
}

}  // namespace

// Bands and elements are attached to the report before they are filled, so an error part-way
// leaves the ones read so far in it.
void ReadBands(const XmlNode& section, TRptReport& report) {
    uint64_t inlineCount = 0;  // once per document
    for (size_t i = 0; i < section.children.size(); ++i) {
        const XmlNode& bandNode = *section.children[i];
        const std::string kindText = AttrText(bandNode, "kind");
        TRptBandKind kind = kRptBandDetail;
        // The place in the message counts from 0: a bad kind in the third band is reported at
        // "bands[2]". The error ends the reading, so `kind` is a real match below.
        if (!RptBandKindFromName(kindText, kind))
            FmtErr(kErrContent, "bands[" + IntText(static_cast<int64_t>(i)) + "]",
                   "Unknown band kind \"" + kindText + "\"");
        TRptBand& band = *report.AddBand(std::make_unique<TRptBand>());
        band.kind = kind;
        band.name = AttrText(bandNode, "name");
        band.height = AttrF(bandNode, "height", 10);
        band.group = AttrText(bandNode, "group");
        band.condition = AttrText(bandNode, "condition");
        band.data = AttrText(bandNode, "data");
        for (size_t j = 0; j < bandNode.children.size(); ++j) {
            const XmlNode& node = *bandNode.children[j];
            TRptElementKind elemKind = kRptElemText;
            // Band name and child index, again from 0, tell the place, which is why the name is
            // read before the elements.
            if (!ElementKindFromName(node.LocalName(), elemKind))
                FmtErr(kErrContent, band.name + "[" + IntText(static_cast<int64_t>(j)) + "]",
                       "Unknown element <" + std::string(node.LocalName()) + ">");
            TRptElement& element = *band.AddElement(std::make_unique<TRptElement>(elemKind));
            ReadElementAttrs(node, element);
            ReadInlineStyle(node, element, report, inlineCount);
        }
    }
}

// Empty group, condition and data are left out. An inline style goes out merely as the name in
// e.style, so the style itself has to be written with the report's styles.
void WriteBands(const TRptReport& report, XmlNode& bands) {
    for (const auto& band : report.bands) {
        bands.AddChild(std::make_unique<XmlNode>("band"));
        // The child is a heap object owned by the list, so this reference stays good however the
        // list grows.
        XmlNode& bandNode = *bands.children.back();
        bandNode.SetAttr("kind", RptBandKindName(band->kind));
        bandNode.SetAttr("name", band->name);
        bandNode.SetAttr("height", FloatText(band->height));
        if (!band->group.empty()) bandNode.SetAttr("group", band->group);
        if (!band->condition.empty()) bandNode.SetAttr("condition", band->condition);
        if (!band->data.empty()) bandNode.SetAttr("data", band->data);
        for (const auto& element : band->elements) {
            // The kind's name becomes the tag, which ElementKindFromName has to find again in
            // ElemNames.
            bandNode.AddChild(std::make_unique<XmlNode>(std::string(RptElementKindName(element->kind))));
            WriteElement(*element, *bandNode.children.back());
        }
    }
}

}  // namespace zorva::rptxml
