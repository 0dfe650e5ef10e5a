// The template node model: name tables, measurements and the tree builder.
#include "xfa/xfa_node.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"

namespace zorva {

namespace {

// Builds an owned tree of typed nodes from a template's XML and converts between names and enum
// values. XfaParseTemplate drives the build: BeginNode fills a node from its own element on the
// way down, and FinishNode derives further fields from the finished children on the way up. Name
// lookups share tables whose order has to match the enums, since an index is cast straight to a
// value. Lengths pass through ParseMeasure, whose result carries its own valid flag. The shortcut
// pointers a node holds point into its own children, so they last only as long as that node keeps
// them.
template <typename E, size_t N>
std::string_view NameOf(const std::array<std::string_view, N>& table, E v) {
    // The sign is tested before the cast to size_t, where a negative value would turn into a huge
    // index.
    const auto i = static_cast<int32_t>(v);
    return i >= 0 && static_cast<size_t>(i) < N ? table[static_cast<size_t>(i)] : std::string_view();
}

// Index of the first entry among the first `count` equal in any ASCII case.
template <size_t N>
int32_t IndexOf(const std::array<std::string_view, N>& table, std::string_view text, size_t count,
                int32_t none) {
    for (size_t i = 0; i < count; ++i) {
        if (dstr::SameText(table[i], text)) return static_cast<int32_t>(i);
    }
    return none;
}

// Searches the whole table with 0 as the fallback, so "rl-tb" gives index 3, RlTb, while empty or
// unknown text gives the first enumerator. Callers rely on this when they pass "" for a missing
// attribute.
template <typename E, size_t N>
E FromName(const std::array<std::string_view, N>& table, std::string_view text) {
    return static_cast<E>(IndexOf(table, text, N, 0));
}

bool IsOneOf(TXfaClass c, std::initializer_list<TXfaClass> set) {
    for (TXfaClass s : set) {
        if (c == s) return true;
    }
    return false;
}

// A missing attribute and a malformed one look the same to the caller: both leave the default
// measure with valid false. The parse result can be ignored for that reason.
TXfaMeasure ParseMeasureAttr(const XmlNode& element, std::string_view attrName) {
    TXfaMeasure m;
    std::string v;
    if (element.AttrValue(attrName, v)) ParseMeasure(v, m);
    return m;
}

// A script is JavaScript only when its content type says so; otherwise FormCalc.
bool ScriptIsJS(const XfaNode* node) {
    // Takes the parent of the script, such as a calculate node, not the script itself. It looks at
    // the first Script child, the same one FirstScriptText reads, so text and language flag
    // describe one script.
    if (!node) return false;
    const XfaNode* script = node->FindChildCls(TXfaClass::Script);
    return script && dstr::SameText(script->AttrOr("contentType", ""), "application/x-javascript");
}

std::string FirstScriptText(const XfaNode& node) {
    const XfaNode* script = node.FindChildCls(TXfaClass::Script);
    return script ? script->text : std::string();
}

// Occurrence counts keep the low 32 bits of what converts; anything else is 1.
int32_t OccurValue(const XfaNode& occur, std::string_view attrName) {
    int64_t v = 0;
    if (!TryStrToInt64AllowHex(occur.AttrOr(attrName, "1"), v)) return 1;
    // Going through unsigned types makes the cut to 32 bits explicit: -1 stays -1, and 4294967297
    // (2^32 + 1) becomes 1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu));
}

// Needed for elements without a class of their own, such as format and picture, which are all
// Exclude and so can't be told apart by FindChildCls.
const XfaNode* FindChildLocal(const XfaNode& node, std::string_view local) {
    for (const auto& c : node.children) {
        if (dstr::SameText(c->localName, local)) return c.get();
    }
    return nullptr;
}

// What a node takes from its own element, before its children are built.
std::unique_ptr<XfaNode> BeginNode(const XmlNode& element, XfaNode* parent) {
    auto node = std::make_unique<XfaNode>();
    node->localName = std::string(element.LocalName());
    node->cls = XfaClassOfLocalName(node->localName);
    node->parent = parent;
    // The attributes are copied, so later lookups on the node don't depend on the XML tree.
    node->attrs = element.attrs;
    node->name = XfaAttrOf(node->attrs, "name", "");

    using C = TXfaClass;
    const C cls = node->cls;
    // Content areas take a position and size but none of the layout, presence and anchor
    // attributes read below. Other classes keep invalid measures, which convert to 0 points.
    if (IsOneOf(cls, {C::Subform, C::SubformSet, C::Field, C::ExclGroup, C::Draw, C::Area, C::ContentArea})) {
        node->x = ParseMeasureAttr(element, "x");
        node->y = ParseMeasureAttr(element, "y");
        node->w = ParseMeasureAttr(element, "w");
        node->h = ParseMeasureAttr(element, "h");
        node->minW = ParseMeasureAttr(element, "minW");
        node->maxW = ParseMeasureAttr(element, "maxW");
        node->minH = ParseMeasureAttr(element, "minH");
        node->maxH = ParseMeasureAttr(element, "maxH");
    }
    if (IsOneOf(cls, {C::Subform, C::SubformSet, C::Field, C::ExclGroup, C::Draw, C::Area})) {
        node->layout = XfaLayoutKindFromName(node->AttrOr("layout", ""));
        node->presence = XfaPresenceFromName(node->AttrOr("presence", ""));
        node->anchorType = XfaAnchorFromName(node->AttrOr("anchorType", ""));
    }
    // The listed classes keep their text even beside child elements; any other element keeps it
    // only as a leaf. The picture element has no class and gets its text through the leaf test,
    // which FinishNode depends on.
    if (IsOneOf(cls, {C::Text, C::Script, C::Decimal, C::Float, C::Integer, C::Boolean, C::Date, C::DateTime,
                      C::Time, C::Speak, C::ToolTip}) ||
        !element.HasElementChildren()) {
        node->text = element.text;
    }
    return node;
}

// What a node takes from its children, once they are built.
void FinishNode(XfaNode& node) {
    using C = TXfaClass;
    node.occurMin = node.occurMax = node.occurInitial = 1;
    node.bindMatch = TXfaBindMatch::Once;
    node.bindRef.clear();

    node.picture.clear();
    // Only the first format child is consulted, and in it only the first picture; without either,
    // the picture text stays empty.
    if (const XfaNode* format = FindChildLocal(node, "format")) {
        if (const XfaNode* pic = FindChildLocal(*format, "picture")) node.picture = pic->text;
    }

    // Occur and bind children count only under these four classes. A page area's occur is
    // therefore not reflected in its occurMax, and pagination reads the attribute from the occur
    // child instead.
    const bool container = IsOneOf(node.cls, {C::Subform, C::SubformSet, C::Field, C::ExclGroup});
    // With duplicate children of one class the last one wins here, whereas FindChildCls returns
    // the first. Code that mixes a shortcut with a FindChildCls lookup can get two different
    // nodes.
    for (const auto& owned : node.children) {
        XfaNode* child = owned.get();
        switch (child->cls) {
            case C::Occur:
                if (container) {
                    node.occurMin = OccurValue(*child, "min");
                    node.occurMax = OccurValue(*child, "max");
                    node.occurInitial = OccurValue(*child, "initial");
                }
                break;
            case C::Bind:
                if (container) {
                    node.bindMatch = XfaBindMatchFromName(child->AttrOr("match", "once"));
                    node.bindRef = child->AttrOr("ref", "");
                }
                break;
            case C::Font:
                node.font = child;
                break;
            case C::Border:
                node.border = child;
                break;
            case C::Margin:
                node.margin = child;
                break;
            case C::Caption:
                node.caption = child;
                break;
            case C::Value:
                node.value = child;
                break;
            case C::Ui:
                node.ui = child;
                break;
            case C::Items:
                node.items = child;
                break;
            case C::Para:
                // Alignment is copied up to the node that holds the para; an absent or unknown
                // value gives Left and Top.
                node.para = child;
                node.hAlign = XfaHAlignFromName(child->AttrOr("hAlign", ""));
                node.vAlign = XfaVAlignFromName(child->AttrOr("vAlign", ""));
                break;
            case C::Calculate:
                // A calculate element without a script child leaves the text empty and the flag
                // false.
                node.calculateScript = FirstScriptText(*child);
                node.calculateIsJS = ScriptIsJS(child);
                break;
            case C::Validate:
                node.validateScript = FirstScriptText(*child);
                node.validateIsJS = ScriptIsJS(child);
                break;
            default:
                break;
        }
    }
}

}  // namespace

std::string_view XfaClassName(TXfaClass cls) {
    const std::string_view n = NameOf(XfaClassNames, cls);
    return n.empty() ? XfaClassNames.back() : n;
}
std::string_view XfaLayoutKindName(TXfaLayoutKind v) { return NameOf(XfaLayoutKindNames, v); }
std::string_view XfaPresenceName(TXfaPresence v) { return NameOf(XfaPresenceNames, v); }
std::string_view XfaAnchorName(TXfaAnchor v) { return NameOf(XfaAnchorNames, v); }
std::string_view XfaHAlignName(TXfaHAlign v) { return NameOf(XfaHAlignNames, v); }
std::string_view XfaVAlignName(TXfaVAlign v) { return NameOf(XfaVAlignNames, v); }
std::string_view XfaBindMatchName(TXfaBindMatch v) { return NameOf(XfaBindMatchNames, v); }

TXfaClass XfaClassOfLocalName(std::string_view text) {
    // The last entry is the stand-in for unknown names, never a match.
    const size_t known = XfaClassNames.size() - 1;
    // The table has 50 entries, so known is 49, which is also the value of Exclude. New classes
    // must go before Exclude in both the enum and the table to keep this true.
    return static_cast<TXfaClass>(IndexOf(XfaClassNames, text, known, static_cast<int32_t>(known)));
}
TXfaLayoutKind XfaLayoutKindFromName(std::string_view t) {
    return FromName<TXfaLayoutKind>(XfaLayoutKindNames, t);
}
TXfaPresence XfaPresenceFromName(std::string_view t) { return FromName<TXfaPresence>(XfaPresenceNames, t); }
TXfaAnchor XfaAnchorFromName(std::string_view t) { return FromName<TXfaAnchor>(XfaAnchorNames, t); }
TXfaHAlign XfaHAlignFromName(std::string_view t) { return FromName<TXfaHAlign>(XfaHAlignNames, t); }
TXfaVAlign XfaVAlignFromName(std::string_view t) { return FromName<TXfaVAlign>(XfaVAlignNames, t); }
TXfaBindMatch XfaBindMatchFromName(std::string_view t) {
    return FromName<TXfaBindMatch>(XfaBindMatchNames, t);
}

// An inch is 72 points and 25.4 mm, so 50.8mm gives 50.8 * 72 / 25.4 = 144. With a reference of
// 200, 25% gives 50; with a font size of 10, 1.5em gives 15. A reference of 0 turns both relative
// units into 0.
double TXfaMeasure::ToPt(double reference) const {
    if (!valid) return 0;
    switch (unit) {
        case TXfaUnit::Pt:
            return value;
        case TXfaUnit::In:
            return value * 72;
        case TXfaUnit::Mm:
            return value * 72 / 25.4;
        case TXfaUnit::Cm:
            return value * 72 / 2.54;
        case TXfaUnit::Percent:
            return value / 100 * reference;
        case TXfaUnit::Em:
            return reference * value;
    }
    return 0;
}

bool ParseMeasure(std::string_view text, TXfaMeasure& out) {
    // Resetting first means each failing return below leaves an invalid measure, never the
    // caller's old value.
    out = TXfaMeasure();
    const std::string trimmed = dstr::Trim(text);
    if (trimmed.empty()) return false;

    static constexpr std::pair<std::string_view, TXfaUnit> kUnits[] = {
        {"pt", TXfaUnit::Pt}, {"in", TXfaUnit::In}, {"mm", TXfaUnit::Mm},
        {"cm", TXfaUnit::Cm}, {"em", TXfaUnit::Em},
    };
    // A view into trimmed that shrinks as the unit is cut off. For " 12.5 MM " trimmed is "12.5
    // MM", the mm suffix matches, and "12.5 " remains, which the second trim reduces to "12.5".
    // Without a unit the number counts as points.
    std::string_view number = trimmed;
    TXfaUnit unit = TXfaUnit::Pt;
    bool found = false;
    if (trimmed.size() >= 2) {
        for (const auto& [suffix, u] : kUnits) {
            if (EndsWithCI(trimmed, suffix)) {
                unit = u;
                number.remove_suffix(2);
                found = true;
                break;
            }
        }
    }
    if (!found && EndsWithCI(trimmed, "%")) {
        unit = TXfaUnit::Percent;
        number.remove_suffix(1);
    }
    const std::string digits = dstr::Trim(number);
    // A bare unit such as "mm" ends here, as no number is left.
    if (digits.empty()) return false;
    // Decimal numbers only, whatever the host's locale; an infinite length
    // (an exponent past the double range) would poison every later sum.
    double v = 0;
    if (!TryStrToFloatInv(digits, v) || !std::isfinite(v)) return false;
    out.value = v;
    out.unit = unit;
    out.valid = true;
    return true;
}

bool EndsWithCI(std::string_view text, std::string_view suffix) {
    // The size test must come first, because the subtraction would wrap around for a suffix longer
    // than the text.
    return suffix.size() <= text.size() && dstr::SameText(text.substr(text.size() - suffix.size()), suffix);
}

std::string XfaAttrOf(const std::vector<XmlAttr>& attrs, std::string_view name, std::string_view def) {
    // An attribute that is present but empty returns its empty value, not the default; the default
    // stands in only for a missing attribute.
    for (const XmlAttr& a : attrs) {
        if (dstr::SameText(a.name, name)) return a.value;
    }
    return std::string(def);
}

XfaNode::~XfaNode() {
    // Detach grandchildren before each child dies, so no destructor recurses.
    std::vector<std::unique_ptr<XfaNode>> pending = std::move(children);
    while (!pending.empty()) {
        // The node is moved out of the list before its children are pushed, since a push may
        // reallocate the list. It dies at the end of the pass with no children left, so its own
        // destructor finds nothing to walk.
        std::unique_ptr<XfaNode> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;
        for (std::unique_ptr<XfaNode>& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

// Unlike AttrOr, this tells a missing attribute from an empty one.
bool XfaNode::AttrValue(std::string_view attrName, std::string& out) const {
    for (const XmlAttr& a : attrs) {
        if (dstr::SameText(a.name, attrName)) {
            out = a.value;
            return true;
        }
    }
    out.clear();
    return false;
}

std::string XfaNode::AttrOr(std::string_view attrName, std::string_view def) const {
    return XfaAttrOf(attrs, attrName, def);
}

XfaNode* XfaNode::FindChildCls(TXfaClass c) const {
    for (const auto& child : children) {
        if (child && child->cls == c) return child.get();
    }
    return nullptr;
}

std::unique_ptr<XfaNode> XfaParseTemplate(const XmlNode* root) {
    if (!root) return nullptr;
    // Depth-first with an explicit stack: a node takes its own attributes on
    // the way down and reads its finished children on the way back up.
    struct Frame {
        const XmlNode* xml;
        XfaNode* node;
        // Index of the next XML child to build, kept so that the walk resumes at the right sibling
        // after a subtree is done.
        size_t next;
    };
    std::unique_ptr<XfaNode> top = BeginNode(*root, nullptr);
    std::vector<Frame> stack;
    stack.push_back({root, top.get(), 0});
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (f.next < f.xml->children.size()) {
            // The index moves on before the descent; otherwise the walk would build the same child
            // again on its return.
            const XmlNode* childXml = f.xml->children[f.next++].get();
            if (!childXml) continue;
            XfaNode* parent = f.node;
            // Nodes live on the heap behind unique_ptr, so the raw pointers in the stack and in
            // parent stay good while the children vector grows.
            parent->children.push_back(BeginNode(*childXml, parent));
            stack.push_back({childXml, parent->children.back().get(), 0});  // invalidates f
        } else {
            // Runs once all children are finished. For a root with children A and C, where A holds
            // B, the order is B, A, C, root.
            FinishNode(*f.node);
            stack.pop_back();
        }
    }
    return top;
}

}  // namespace zorva
