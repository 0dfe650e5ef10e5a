#pragma once

// The in-memory definition of a banded report: page geometry, data sources,
// parameters, variables, named styles and bands of positioned elements.
// Lengths are millimetres, font sizes points, texts UTF-8. The model holds
// plain data and checks nothing; the compiler does that.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// 0x00BBGGRR in its RGB reading; 0xFFFFFFFF means "no colour" where a field says so.
using PackedColor = uint32_t;

inline constexpr PackedColor kRptNoColor = 0xFFFFFFFFu;

// Kind numbers travel through the definition XML and compiled files, so every
// enum below is a fixed 32-bit number type that holds any value it is given.
enum TRptBandKind : int32_t {
    kRptBandReportHeader = 0,
    kRptBandPageHeader = 1,
    kRptBandGroupHeader = 2,
    kRptBandDetail = 3,
    kRptBandChild = 4,
    kRptBandGroupFooter = 5,
    kRptBandPageFooter = 6,
    kRptBandSummary = 7,
    kRptBandOverlay = 8,
    kRptBandBackground = 9,
};

enum TRptElementKind : int32_t {
    kRptElemText = 0,
    kRptElemLine = 1,
    kRptElemShape = 2,
    kRptElemImage = 3,
    kRptElemBarcode = 4,
    kRptElemSubreport = 5,
};

enum TRptHAlign : int32_t {
    kRptHAlignLeft = 0,
    kRptHAlignCenter = 1,
    kRptHAlignRight = 2,
    kRptHAlignJustify = 3,
};

enum TRptVAlign : int32_t {
    kRptVAlignTop = 0,
    kRptVAlignMiddle = 1,
    kRptVAlignBottom = 2,
};

// 2 is an ellipse; every other value draws a rectangle.
enum TRptShapeKind : int32_t {
    kRptShapeRectangle = 0,
    kRptShapeEllipse = 2,
};

enum TRptLineDash : int32_t {
    kRptDashSolid = 0,
    kRptDashDot = 1,
    kRptDashDash = 2,
    kRptDashDashDot = 3,
};

// Names of the band kinds, indexed by kind.
inline constexpr std::string_view BandNames[] = {"reportheader", "pageheader",  "groupheader", "detail",
                                                 "child",        "groupfooter", "pagefooter",  "summary",
                                                 "overlay",      "background"};
// Names of the element kinds, indexed by kind.
inline constexpr std::string_view ElemNames[] = {"text", "line", "shape", "image", "barcode", "subreport"};

struct TRptPageDef {
    double width = 210;
    double height = 297;
    double marginLeft = 10;
    double marginTop = 10;
    double marginRight = 10;
    double marginBottom = 10;
    int32_t columns = 1;
    double columnGap = 5;

    bool operator==(const TRptPageDef&) const = default;
};

struct TRptDataSourceDef {
    std::string alias;     // the dataset name expressions use
    std::string provider;  // a registered data provider
    std::string conn;      // source text handed to the provider
    std::string query;
    std::string masterAlias;  // set on a detail source
    std::string masterField;
    std::string detailField;

    bool operator==(const TRptDataSourceDef&) const = default;
};

struct TRptParamDef {
    std::string name;
    std::string defaultExpr;  // evaluated when the run does not supply the parameter

    bool operator==(const TRptParamDef&) const = default;
};

struct TRptVariableDef {
    std::string name;
    std::string init;  // expression of the initial value; empty means null

    bool operator==(const TRptVariableDef&) const = default;
};

struct TRptStyle {
    std::string name = "Default";
    std::string fontName = "Helvetica";
    double fontSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    PackedColor textColor = 0;
    PackedColor backColor = kRptNoColor;  // no fill
    PackedColor borderColor = 0;
    double borderWidth = 0;  // 0: no border
    TRptHAlign hAlign = kRptHAlignLeft;
    TRptVAlign vAlign = kRptVAlignTop;
    double padLeft = 0.5;
    double padTop = 0.5;
    double padRight = 0.5;
    double padBottom = 0.5;

    bool operator==(const TRptStyle&) const = default;
};

struct TRptElement {
    explicit TRptElement(TRptElementKind elementKind) : kind(elementKind) {}

    TRptElementKind kind;
    std::string name;
    double x = 0;  // relative to the band's top-left corner within the current column
    double y = 0;
    double w = 30;
    double h = 5;
    std::string style;    // a style name; empty means the default style
    std::string visible;  // visibility condition; empty means always visible
    double rotation = 0;  // degrees; carried to the output only

    // text
    std::string text;  // may hold {{ }} tags
    bool wordWrap = true;
    bool autoSize = false;
    bool canGrow = false;
    bool canShrink = false;
    bool keepTogether = false;

    // shape
    TRptShapeKind shape = kRptShapeRectangle;

    // line
    double toX = 0;
    double toY = 0;
    int32_t orient = 0;  // 0 free, 1 horizontal, 2 vertical
    int32_t scope = 0;   // 0 the element's box, 1 the band, 2 the page
    TRptLineDash dash = kRptDashSolid;
    int32_t cap = 0;  // 0 butt, 1 round, 2 square
    bool doubleLine = false;
    double length = 0;   // 0 or less: the whole box
    int32_t hAlign = 0;  // placement of a vertical or shortened horizontal line
    int32_t vAlign = 0;  // placement of a horizontal or shortened vertical line
    PackedColor color = 0;
    bool hasColor = false;  // color overrides the style's border colour
    double width = 0;       // 0 or less: the style's border width, else 0.2

    // image
    std::string source;
    bool stretch = false;

    // barcode
    int32_t type = 0;
    std::string barcodeData;  // may hold {{ }} tags

    // subreport
    std::string ref;  // path of the subreport's definition

    bool operator==(const TRptElement&) const = default;
};

struct TRptBand {
    TRptBandKind kind = kRptBandReportHeader;
    std::string name;
    double height = 0;                                   // designed height
    std::string group;                                   // group expression of group headers and footers
    std::string condition;                               // print condition; empty means always printed
    std::string data;                                    // alias of the data source a detail band runs over
    std::vector<std::unique_ptr<TRptElement>> elements;  // drawing order

    // Appends and takes ownership; returns the element (borrowed). Null is ignored.
    TRptElement* AddElement(std::unique_ptr<TRptElement> element);
};

class TRptReport {
public:
    // Defaults everywhere and a fresh page definition with its own defaults.
    TRptReport();
    TRptReport(const TRptReport&) = delete;
    TRptReport& operator=(const TRptReport&) = delete;

    std::string name = "Report";
    int32_t tagLangVersion = 1;  // version of the {{ }} tag language
    std::unique_ptr<TRptPageDef> page;
    std::vector<TRptDataSourceDef> datasources;
    std::vector<TRptParamDef> params;
    std::vector<TRptVariableDef> variables;
    std::vector<std::unique_ptr<TRptStyle>> styles;
    // Definition order, which is the emission order within each kind.
    std::vector<std::unique_ptr<TRptBand>> bands;

    // Append and take ownership, without a duplicate check; return the
    // object (borrowed). Null is ignored.
    TRptStyle* AddStyle(std::unique_ptr<TRptStyle> style);
    TRptBand* AddBand(std::unique_ptr<TRptBand> band);
    // Append a copy, without a duplicate check.
    void AddDataSource(const TRptDataSourceDef& def);
    void AddParam(const TRptParamDef& def);
    void AddVariable(const TRptVariableDef& def);

    // The first style (band) in list order whose name equals `name` ASCII
    // case-insensitively; borrowed, or null.
    TRptStyle* FindStyle(std::string_view name) const;
    TRptBand* FindBand(std::string_view name) const;
    // The bands of one kind in definition order (borrowed).
    std::vector<TRptBand*> BandsOf(TRptBandKind kind) const;
};

// The kind's entry of BandNames / ElemNames; "unknown" outside the tables.
std::string_view RptBandKindName(TRptBandKind kind);
std::string_view RptElementKindName(TRptElementKind kind);
// True and the kind for one of the ten band names in any ASCII case;
// otherwise false with `out` set to detail.
bool RptBandKindFromName(std::string_view name, TRptBandKind& out);

}  // namespace zorva
