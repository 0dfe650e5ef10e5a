#include "xfa/xfa_fields.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "document/doc.h"
#include "document/doc_component.h"
#include "forms/field_ops.h"
#include "forms/xfa_packets.h"
#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"
#include "foundation/xml_tree.h"

namespace zorva {
namespace {

enum class Prop { kAccess, kPresence, kWidth, kColor, kUnknown };

Prop PropOf(std::string_view name) {
    if (dstr::SameText(name, "access")) return Prop::kAccess;
    if (dstr::SameText(name, "borderpresence")) return Prop::kPresence;
    if (dstr::SameText(name, "borderwidth")) return Prop::kWidth;
    if (dstr::SameText(name, "bordercolor")) return Prop::kColor;
    return Prop::kUnknown;
}

// A parsed packet and where it sits in the list, for writing it back.
struct ParsedPacket {
    XfaFieldStatus status = XfaFieldStatus::kNoPacket;
    int32_t index = -1;
    std::unique_ptr<XmlNode> root;
    // The first data leaf or template field of each name, ASCII case folded,
    // once asked for; changes of values and properties keep it true.
    bool indexed = false;
    std::unordered_map<std::string, XmlNode*> byName;
};

// The datasets and template packets as last parsed, kept while the packet
// list is unchanged: a form of many fields would otherwise parse its whole
// packet again for every field read or written.
class XfaFieldCache final : public DocComponent {
public:
    explicit XfaFieldCache(TRuzuvAduDoc&) {}

    struct Entry {
        bool valid = false;
        uint64_t revision = 0;
        ParsedPacket parsed;
        bool listed = false;
        std::vector<std::string> names;  // the field list, once asked for
    };

    Entry& Get(TRuzuvAduDoc& doc, std::string_view role) {
        Entry& entry = entries_[role == "datasets" ? 0 : 1];
        const XfaPackets& packets = doc.Part<XfaPackets>();
        if (entry.valid && entry.revision == packets.Revision()) return entry;
        // Reading the list writes out what the old tree still owes it first.
        const std::vector<XfaPacket>& list = packets.List();
        entry = Entry();
        entry.parsed.index = packets.XfaPacketIndex(role);
        if (entry.parsed.index >= 0) {
            entry.parsed.root = XmlParse(list[static_cast<size_t>(entry.parsed.index)].bytes);
            entry.parsed.status = entry.parsed.root ? XfaFieldStatus::kDone : XfaFieldStatus::kNotXml;
            ++parses_;
        }
        entry.valid = true;
        entry.revision = packets.Revision();
        return entry;
    }

    // The changed tree becomes its packet's bytes, written out when they are
    // next read, so a run of changes serialises the packet once. The tree
    // stays the parse of those bytes, and the other packet did not change,
    // so both entries stay.
    void WriteBack(TRuzuvAduDoc& doc, const Entry& changed) {
        XfaPackets& packets = doc.Part<XfaPackets>();
        const uint64_t before = packets.Revision();
        const XmlNode* root = changed.parsed.root.get();
        packets.SetXFAStreamDataLater(static_cast<uint32_t>(changed.parsed.index),
                                      [root] { return XmlSerialize(root); });
        for (Entry& entry : entries_)
            if (entry.valid && entry.revision == before) entry.revision = packets.Revision();
    }

    uint64_t Parses() const { return parses_; }

private:
    std::array<Entry, 2> entries_;
    uint64_t parses_ = 0;
};

ParsedPacket& ParsePacket(TRuzuvAduDoc& doc, std::string_view role) {
    return doc.Part<XfaFieldCache>().Get(doc, role).parsed;
}

void WriteBack(TRuzuvAduDoc& doc, std::string_view role) {
    XfaFieldCache& cache = doc.Part<XfaFieldCache>();
    cache.WriteBack(doc, cache.Get(doc, role));
}

// Where field values start: the root's "data" child, else the root.
XmlNode* DataStart(XmlNode& root) {
    XmlNode* data = root.FindChild("data");
    return data ? data : &root;
}

// Visits the subtree in document order without recursion (packets nest as
// deep as the XML reader allows); stops when `visit` returns true and
// answers that node.
template <class Visit>
XmlNode* PreOrder(XmlNode* start, Visit&& visit) {
    std::vector<XmlNode*> stack{start};
    while (!stack.empty()) {
        XmlNode* node = stack.back();
        stack.pop_back();
        if (visit(*node)) return node;
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(child->get());
    }
    return nullptr;
}

// The first leaf in document order whose local name is `name`: an element
// with child elements never matches by its own name.
XmlNode* FindLeaf(ParsedPacket& parsed, std::string_view name) {
    if (!parsed.indexed) {
        parsed.indexed = true;
        PreOrder(DataStart(*parsed.root), [&](XmlNode& node) {
            if (!node.HasElementChildren()) parsed.byName.emplace(AnsiLowerCase(node.LocalName()), &node);
            return false;
        });
    }
    const auto found = parsed.byName.find(AnsiLowerCase(name));
    return found == parsed.byName.end() ? nullptr : found->second;
}

// The first "field" element in document order whose name attribute is
// `name`; only the bare name is compared, dotted paths are not resolved.
XmlNode* FindField(ParsedPacket& parsed, std::string_view name) {
    if (!parsed.indexed) {
        parsed.indexed = true;
        PreOrder(parsed.root.get(), [&](XmlNode& node) {
            std::string value;
            if (dstr::SameText(node.LocalName(), "field") && node.AttrValue("name", value))
                parsed.byName.emplace(AnsiLowerCase(value), &node);
            return false;
        });
    }
    const auto found = parsed.byName.find(AnsiLowerCase(name));
    return found == parsed.byName.end() ? nullptr : found->second;
}

// The first child of that local name, or a new empty element of exactly
// that name appended last.
XmlNode& EnsureChild(XmlNode& parent, std::string_view name) {
    if (XmlNode* found = parent.FindChild(name)) return *found;
    parent.AddChild(std::make_unique<XmlNode>(std::string(name)));
    return *parent.children.back();
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

}  // namespace

const char* XfaFieldReason(XfaFieldStatus status) {
    switch (status) {
        case XfaFieldStatus::kDone: return "";
        case XfaFieldStatus::kNoPacket: return "The document has no XFA packet of that role!";
        case XfaFieldStatus::kNotXml: return "The XFA packet is not XML!";
        case XfaFieldStatus::kNoField: return "No XFA field has that name!";
        case XfaFieldStatus::kNoBorder: return "The XFA field has no border!";
        case XfaFieldStatus::kUnknownProp: return "Unknown XFA field property!";
    }
    return "";
}

const std::vector<std::string>& XfaFieldList(TRuzuvAduDoc& doc) {
    XfaFieldCache::Entry& entry = doc.Part<XfaFieldCache>().Get(doc, "datasets");
    if (entry.listed) return entry.names;
    entry.listed = true;
    if (!entry.parsed.root) return entry.names;
    PreOrder(DataStart(*entry.parsed.root), [&](const XmlNode& node) {
        if (!node.HasElementChildren()) entry.names.emplace_back(node.LocalName());
        return false;
    });
    return entry.names;
}

uint64_t XfaFieldPacketParses(TRuzuvAduDoc& doc) { return doc.Part<XfaFieldCache>().Parses(); }

XfaFieldStatus XfaGetFieldValue(TRuzuvAduDoc& doc, std::string_view name, std::string& value) {
    value.clear();
    ParsedPacket& parsed = ParsePacket(doc, "datasets");
    if (!parsed.root) return parsed.status;
    const XmlNode* leaf = FindLeaf(parsed, name);
    if (!leaf) return XfaFieldStatus::kNoField;
    value = leaf->text;
    return XfaFieldStatus::kDone;
}

XfaFieldStatus XfaSetFieldValue(TRuzuvAduDoc& doc, std::string_view name, std::string_view value) {
    ParsedPacket& parsed = ParsePacket(doc, "datasets");
    if (!parsed.root) return parsed.status;
    XmlNode* leaf = FindLeaf(parsed, name);
    if (!leaf) return XfaFieldStatus::kNoField;
    leaf->text.assign(value);
    WriteBack(doc, "datasets");
    // The AcroForm twin follows when there is one; its refusal (a button of
    // that name, say) does not undo the packet.
    FieldNameQuery query = FieldNameQueryW(u16_from_utf8(name));
    if (const uint32_t field = FindFieldByNameH(doc, query); field > 0) {
        FieldRefusal why;
        SetTextFieldValue(doc, field, PdfTextFromUnicode(u16_from_utf8(value)), std::string(), 0, why);
    }
    return XfaFieldStatus::kDone;
}

XfaFieldStatus XfaGetFieldProp(TRuzuvAduDoc& doc, std::string_view name, std::string_view prop, std::string& value) {
    value.clear();
    const Prop which = PropOf(prop);
    ParsedPacket& parsed = ParsePacket(doc, "template");
    if (!parsed.root) return parsed.status;
    const XmlNode* field = FindField(parsed, name);
    if (!field) return XfaFieldStatus::kNoField;
    if (which == Prop::kUnknown) return XfaFieldStatus::kUnknownProp;
    if (which == Prop::kAccess) {
        if (!field->AttrValue("access", value)) value = "open";
        return XfaFieldStatus::kDone;
    }
    const XmlNode* border = field->FindChild("border");
    const XmlNode* edge = border ? border->FindChild("edge") : nullptr;
    if (!edge) return XfaFieldStatus::kNoBorder;
    if (which == Prop::kPresence) {
        if (!edge->AttrValue("presence", value)) value = "visible";
        return XfaFieldStatus::kDone;
    }
    if (which == Prop::kWidth) return edge->AttrValue("thickness", value) ? XfaFieldStatus::kDone : XfaFieldStatus::kNoBorder;
    const XmlNode* color = edge->FindChild("color");
    return color && color->AttrValue("value", value) ? XfaFieldStatus::kDone : XfaFieldStatus::kNoBorder;
}

XfaFieldStatus XfaSetFieldProp(TRuzuvAduDoc& doc, std::string_view name, std::string_view prop,
                               std::string_view value) {
    const Prop which = PropOf(prop);
    ParsedPacket& parsed = ParsePacket(doc, "template");
    if (!parsed.root) return parsed.status;
    XmlNode* field = FindField(parsed, name);
    if (!field) return XfaFieldStatus::kNoField;
    switch (which) {
        case Prop::kUnknown: return XfaFieldStatus::kUnknownProp;
        case Prop::kAccess: field->SetAttr("access", value); break;
        case Prop::kPresence: EnsureChild(EnsureChild(*field, "border"), "edge").SetAttr("presence", value); break;
        case Prop::kWidth: EnsureChild(EnsureChild(*field, "border"), "edge").SetAttr("thickness", value); break;
        case Prop::kColor:
            EnsureChild(EnsureChild(EnsureChild(*field, "border"), "edge"), "color").SetAttr("value", value);
            break;
    }
    WriteBack(doc, "template");
    return XfaFieldStatus::kDone;
}

int64_t ParseXfaColorComponent(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size()) return -1;
    // Saturates as strtol does rather than failing on a long number.
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        const int digit = text[i] - '0';
        v = v > (kMax - digit) / 10 ? kMax : v * 10 + digit;
    }
    return negative ? (v == 0 ? 0 : -1) : v;
}

int32_t XfaColorFromTriple(std::string_view text) {
    const std::vector<std::string> parts = dstr::Split(text, ",", false);
    if (parts.size() < 3) return -1;
    int32_t color = 0;
    for (int i = 0; i < 3; ++i) {
        const int64_t part = ParseXfaColorComponent(parts[static_cast<size_t>(i)]);
        if (part < 0) return -1;
        color |= static_cast<int32_t>(part & 0xFF) << (8 * i);
    }
    return color;
}

std::string XfaTripleFromColor(int32_t color) {
    const auto bits = static_cast<uint32_t>(color);
    return std::to_string(bits & 0xFF) + "," + std::to_string((bits >> 8) & 0xFF) + "," +
           std::to_string((bits >> 16) & 0xFF);
}

double XfaWidthFromThickness(std::string_view text) {
    size_t end = 0;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '+' || text[end] == '-' ||
                                 text[end] == '.'))
        ++end;
    double width = 0;
    if (end == 0 || !TryStrToFloatInv(text.substr(0, end), width) || !std::isfinite(width)) return 0;
    return width;
}

std::string XfaThicknessFromWidth(double width) {
    // "%g" with six significant digits, whatever the host's locale.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, width, std::chars_format::general, 6);
    return std::string(text, written.ptr) + "pt";
}

}  // namespace zorva
