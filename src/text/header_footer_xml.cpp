// The settings XML of a header and footer request: written after a
// successful stamping, read back by the settings loader.

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/unicode_text.h"
#include "foundation/xml_tree.h"
#include "text/header_footer.h"

namespace zorva {

namespace {

// The writer and the reader share these names, so a change here makes XML stored earlier
// unreadable.
constexpr char kRootName[] = "zorvahf";
constexpr char kSlotName[] = "r";

// Each attribute brings its own leading blank, so calls can follow the element name directly. The
// value is encoded because slot texts may hold quotes and the "<<" of tokens.
void AddAttr(std::string& xml, std::string_view name, std::string_view value) {
    xml += ' ';
    xml += name;
    xml += "=\"";
    xml += XmlEncodeAttr(value);
    xml += '"';
}

void AddInt(std::string& xml, std::string_view name, int64_t value) { AddAttr(xml, name, IntToStr(value)); }
void AddReal(std::string& xml, std::string_view name, double value) {
    AddAttr(xml, name, FloatToStrInv(value));
}

// Leading blanks, then an optional sign and digits; trailing text is ignored.
bool ReadLeadingInt(std::string_view s, int64_t& out) {
    size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    uint64_t magnitude = 0;
    // An unsigned target takes no sign, so a second one fails here, as does a text without digits.
    // " -12pt" reads as -12.
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), magnitude);
    // Keeping the magnitude within the signed maximum makes both the cast and the negation below
    // free of overflow.
    if (r.ec != std::errc() || magnitude > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
        return false;
    out = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

int32_t AttrInt(const XmlNode& node, std::string_view name, int32_t fallback) {
    std::string value;
    int64_t v = 0;
    if (!node.AttrValue(name, value) || !ReadLeadingInt(value, v)) return fallback;
    // A value outside 32 bits counts as unreadable; a bare cast would turn 4294967296 into 0.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return fallback;
    return static_cast<int32_t>(v);
}

// Colours are written unsigned: a CMYK black needs the full 32 bits.
uint32_t AttrColor(const XmlNode& node, std::string_view name) {
    std::string value;
    int64_t v = 0;
    if (!node.AttrValue(name, value) || !ReadLeadingInt(value, v)) return 0;
    // The range spans signed and unsigned 32-bit values, so a colour written as -1 is accepted too
    // and wraps to 4294967295.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<uint32_t>::max()) return 0;
    return static_cast<uint32_t>(v);
}

double AttrReal(const XmlNode& node, std::string_view name, double fallback) {
    std::string value;
    if (!node.AttrValue(name, value)) return fallback;
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
    // from_chars reads a minus itself but refuses a plus, so that one is skipped by hand.
    if (i < value.size() && value[i] == '+') ++i;
    double v = 0;
    const auto r = std::from_chars(value.data() + i, value.data() + value.size(), v);
    // from_chars also accepts "inf" and "nan", which would spoil any position computed from them;
    // they give the fallback.
    return r.ec == std::errc() && std::isfinite(v) ? v : fallback;
}

std::string AttrText(const XmlNode& node, std::string_view name) {
    std::string value;
    node.AttrValue(name, value);
    return value;
}

// Elements of the tree in document order, without recursion.
std::vector<const XmlNode*> DocumentOrder(const XmlNode& root) {
    std::vector<const XmlNode*> order;
    std::vector<const XmlNode*> stack{&root};
    while (!stack.empty()) {
        const XmlNode* node = stack.back();
        stack.pop_back();
        order.push_back(node);
        // Pushed last to first, so the first child is popped next: a root with children a and c,
        // where a holds b, gives root, a, b, c. The pointers borrow from the tree, which has to
        // outlive the list.
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) stack.push_back(it->get());
    }
    return order;
}

void ReadSlot(const XmlNode& node, HdrFtrLoadedCpp::Rec& rec, int32_t index) {
    // Clears whatever an earlier element with the same index left in the record.
    rec = HdrFtrLoadedCpp::Rec();
    rec.used = true;
    rec.text = AttrText(node, "text");
    rec.color = AttrColor(node, "color");
    rec.cs = AttrInt(node, "cs", 0);
    rec.size = AttrReal(node, "size", 0);
    rec.sx = AttrReal(node, "sx", 0);
    rec.sy = AttrReal(node, "sy", 0);
    rec.font = AttrText(node, "font");
    // Undoes the index of the stamping side: 4 is a footer at position 1, the centre.
    rec.header = index < 3;
    rec.position = index % 3;
}

}  // namespace

// Range and size come from the arguments, not from the request's own fields, which may still hold
// values such as a last page of 0.
std::string HFBuildSettingsXml(const HdrFtrInitCpp& request, int32_t first, int32_t last, double size,
                               const std::array<HdrFtrSlotCpp, 6>& slots) {
    std::string xml = "<";
    xml += kRootName;
    AddInt(xml, "first", first);
    AddInt(xml, "last", last);
    AddInt(xml, "flags", request.flags);
    AddInt(xml, "color", request.color);
    AddInt(xml, "cs", request.cs);
    AddAttr(xml, "font", request.font);
    AddReal(xml, "size", size);
    AddReal(xml, "ml", request.ml);
    AddReal(xml, "mb", request.mb);
    AddReal(xml, "mr", request.mr);
    AddReal(xml, "mt", request.mt);
    xml += '>';
    for (size_t i = 0; i < slots.size(); ++i) {
        const HdrFtrSlotCpp& slot = slots[i];
        if (!slot.used) continue;
        xml += "<";
        xml += kSlotName;
        // The array index is written out, so unused slots can be left out and the reader still
        // puts the others in their places.
        AddInt(xml, "i", static_cast<int64_t>(i));
        AddAttr(xml, "text", utf8_from_u16(slot.text));
        AddInt(xml, "color", slot.color);
        AddInt(xml, "cs", slot.cs);
        AddAttr(xml, "font", slot.font);
        // Without its own font a slot was stamped in the running size, so its own size had no
        // effect and is stored as 0.
        AddReal(xml, "size", slot.font.empty() ? 0 : slot.size);
        AddReal(xml, "sx", slot.sx);
        AddReal(xml, "sy", slot.sy);
        xml += "/>";
    }
    xml += "</";
    xml += kRootName;
    xml += '>';
    return xml;
}

// A plain search through the raw XML, so the keyword counts wherever it stands, not only in slot
// texts.
bool HFHasBates(std::string_view xml) { return xml.find("Bates#") != std::string_view::npos; }

// Returns 0 before touching out when the XML does not parse or has no root element. Slots the XML
// does not mention stay as they were, so a fresh record is needed to tell them apart.
int32_t HFReadSettingsXml(std::string_view xml, HdrFtrLoadedCpp& out) {
    const std::unique_ptr<XmlNode> tree = XmlParse(xml);
    if (!tree) return 0;
    const std::vector<const XmlNode*> order = DocumentOrder(*tree);
    const XmlNode* root = nullptr;
    // Takes the first match in document order, so the settings element may also sit inside another
    // one.
    for (const XmlNode* node : order)
        if (node->name == kRootName) {
            root = node;
            break;
        }
    if (!root) return 0;
    out.first = AttrInt(*root, "first", 1);
    out.last = AttrInt(*root, "last", 0);
    out.flags = AttrInt(*root, "flags", 3);
    out.color = AttrColor(*root, "color");
    out.cs = AttrInt(*root, "cs", 0);
    out.font = AttrText(*root, "font");
    out.size = AttrReal(*root, "size", 8);
    out.ml = AttrReal(*root, "ml", 0);
    out.mb = AttrReal(*root, "mb", 0);
    out.mr = AttrReal(*root, "mr", 0);
    out.mt = AttrReal(*root, "mt", 0);
    int32_t count = 0;
    for (const XmlNode* node : order) {
        if (node->name != kSlotName) continue;
        // A missing or unreadable index becomes -1 and is skipped by the range check, which also
        // guards the array access.
        const int32_t index = AttrInt(*node, "i", -1);
        if (index < 0 || index > 5) continue;
        ReadSlot(*node, out.slots[static_cast<size_t>(index)], index);
        // Counts elements, not distinct places: two with index 2 count twice, and the later one
        // stays in the record.
        ++count;
    }
    return count;
}

}  // namespace zorva
