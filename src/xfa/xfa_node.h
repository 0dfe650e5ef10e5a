#pragma once

// The typed tree of a form's template packet, built once from its XML and
// read by every later stage of a static XFA run.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_tree.h"

namespace zorva {

// Element classes; the value indexes XfaClassNames. Every other local name
// is Exclude and is found by later stages through its localName.
enum class TXfaClass : int32_t {
    Template,
    Subform,
    SubformSet,
    Field,
    ExclGroup,
    Draw,
    Area,
    PageSet,
    PageArea,
    ContentArea,
    Occur,
    Bind,
    Assist,
    Font,
    Border,
    Edge,
    Fill,
    Color,
    Caption,
    Value,
    Text,
    Margin,
    Para,
    Rect,
    Line,
    Arc,
    Image,
    Ui,
    TextEdit,
    NumericEdit,
    DateTimeEdit,
    CheckButton,
    ChoiceList,
    Button,
    ImageEdit,
    Event,
    Calculate,
    Validate,
    Script,
    Items,
    Decimal,
    Float,
    Integer,
    Boolean,
    Date,
    DateTime,
    Time,
    Speak,
    ToolTip,
    Exclude,
};

inline constexpr std::array<std::string_view, 50> XfaClassNames = {
    "template",  "subform",     "subformSet",   "field",       "exclGroup",  "draw",    "area",
    "pageSet",   "pageArea",    "contentArea",  "occur",       "bind",       "assist",  "font",
    "border",    "edge",        "fill",         "color",       "caption",    "value",   "text",
    "margin",    "para",        "rect",         "line",        "arc",        "image",   "ui",
    "textEdit",  "numericEdit", "dateTimeEdit", "checkButton", "choiceList", "button",  "imageEdit",
    "event",     "calculate",   "validate",     "script",      "items",      "decimal", "float",
    "integer",   "boolean",     "date",         "dateTime",    "time",       "speak",   "toolTip",
    "<exclude>",
};

enum class TXfaUnit : int32_t { Pt, In, Mm, Cm, Percent, Em };

// An XFA measurement as written; invalid until a parse succeeds.
struct TXfaMeasure {
    double value = 0;
    TXfaUnit unit = TXfaUnit::Pt;
    bool valid = false;

    // Points; `reference` is the length a percentage refers to, or the font
    // size for em. An invalid measure gives 0.
    double ToPt(double reference) const;
};

enum class TXfaLayoutKind : int32_t { Position, Tb, LrTb, RlTb, Row, RlRow, Table };
enum class TXfaPresence : int32_t { Visible, Hidden, Invisible, Inactive };
enum class TXfaAnchor : int32_t {
    TopLeft,
    Top,
    TopRight,
    Left,
    Center,
    Right,
    BottomLeft,
    Bottom,
    BottomRight
};
enum class TXfaHAlign : int32_t { Left, Center, Right, Justify, JustifyAll };
enum class TXfaVAlign : int32_t { Top, Middle, Bottom };
enum class TXfaBindMatch : int32_t { Once, None, Global, DataRef };

inline constexpr std::array<std::string_view, 7> XfaLayoutKindNames = {"position", "tb",     "lr-tb", "rl-tb",
                                                                       "row",      "rl-row", "table"};
inline constexpr std::array<std::string_view, 4> XfaPresenceNames = {"visible", "hidden", "invisible",
                                                                     "inactive"};
inline constexpr std::array<std::string_view, 9> XfaAnchorNames = {
    "topLeft", "top", "topRight", "left", "center", "right", "bottomLeft", "bottom", "bottomRight"};
inline constexpr std::array<std::string_view, 5> XfaHAlignNames = {"left", "center", "right", "justify",
                                                                   "justifyAll"};
inline constexpr std::array<std::string_view, 3> XfaVAlignNames = {"top", "middle", "bottom"};
inline constexpr std::array<std::string_view, 4> XfaBindMatchNames = {"once", "none", "global", "dataRef"};

// Table entries; a value out of range gives "<exclude>" for a class and
// empty text for the enumerations.
std::string_view XfaClassName(TXfaClass cls);
std::string_view XfaLayoutKindName(TXfaLayoutKind v);
std::string_view XfaPresenceName(TXfaPresence v);
std::string_view XfaAnchorName(TXfaAnchor v);
std::string_view XfaHAlignName(TXfaHAlign v);
std::string_view XfaVAlignName(TXfaVAlign v);
std::string_view XfaBindMatchName(TXfaBindMatch v);

// First table entry equal to `text` in any ASCII case; Exclude, or value 0
// for the enumerations, when none is.
TXfaClass XfaClassOfLocalName(std::string_view text);
TXfaLayoutKind XfaLayoutKindFromName(std::string_view text);
TXfaPresence XfaPresenceFromName(std::string_view text);
TXfaAnchor XfaAnchorFromName(std::string_view text);
TXfaHAlign XfaHAlignFromName(std::string_view text);
TXfaVAlign XfaVAlignFromName(std::string_view text);
TXfaBindMatch XfaBindMatchFromName(std::string_view text);

// A decimal number with an optional unit ("pt", "in", "mm", "cm", "em" in
// any case, or "%"), blanks allowed around both. On failure `out` is the
// default measure.
bool ParseMeasure(std::string_view text, TXfaMeasure& out);

// ASCII case-insensitive; an empty suffix always matches.
bool EndsWithCI(std::string_view text, std::string_view suffix);

// Value of the first attribute named `name` in any ASCII case, else `def`.
std::string XfaAttrOf(const std::vector<XmlAttr>& attrs, std::string_view name, std::string_view def);

// One template element. Owns its children; parent and the shortcuts borrow.
class XfaNode {
public:
    XfaNode() = default;
    // Frees the subtree without recursion, however deep it is.
    ~XfaNode();
    XfaNode(const XfaNode&) = delete;
    XfaNode& operator=(const XfaNode&) = delete;

    // True and the value of the first attribute named so (any ASCII case);
    // otherwise false and empty text.
    bool AttrValue(std::string_view attrName, std::string& value) const;
    std::string AttrOr(std::string_view attrName, std::string_view def) const;
    // First direct child of the class; borrowed, or null.
    XfaNode* FindChildCls(TXfaClass c) const;

    TXfaClass cls = TXfaClass::Exclude;
    std::string localName;
    std::string name;
    std::vector<XmlAttr> attrs;
    std::vector<std::unique_ptr<XfaNode>> children;
    XfaNode* parent = nullptr;
    TXfaMeasure x, y, w, h;
    TXfaMeasure minW, maxW, minH, maxH;
    TXfaLayoutKind layout = TXfaLayoutKind::Position;
    TXfaPresence presence = TXfaPresence::Visible;
    TXfaAnchor anchorType = TXfaAnchor::TopLeft;
    TXfaHAlign hAlign = TXfaHAlign::Left;
    TXfaVAlign vAlign = TXfaVAlign::Top;
    int32_t occurMin = 1, occurMax = 1, occurInitial = 1;
    TXfaBindMatch bindMatch = TXfaBindMatch::Once;
    std::string bindRef;
    std::string calculateScript;
    std::string validateScript;
    bool calculateIsJS = false;
    bool validateIsJS = false;
    std::string picture;
    std::string text;
    XfaNode* font = nullptr;
    XfaNode* border = nullptr;
    XfaNode* margin = nullptr;
    XfaNode* caption = nullptr;
    XfaNode* value = nullptr;
    XfaNode* para = nullptr;
    XfaNode* ui = nullptr;
    XfaNode* items = nullptr;
};

// The typed tree of the template element `root`, or null for null. Builds
// without recursion; the tree keeps no reference to the XML.
std::unique_ptr<XfaNode> XfaParseTemplate(const XmlNode* root);

}  // namespace zorva
