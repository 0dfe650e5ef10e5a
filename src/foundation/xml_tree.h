#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

// Deepest element nesting XmlParse accepts; deeper input yields no tree.
inline constexpr size_t kXmlMaxDepth = 10000;

struct XmlAttr {
    std::string name;
    std::string value;  // entity-decoded
};

// One element. Names keep their prefixes; lookups fold ASCII case only.
class XmlNode {
public:
    XmlNode() = default;
    explicit XmlNode(std::string nodeName) : name(std::move(nodeName)) {}
    // Frees the subtree without recursion, however deep it is.
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    // The name after the first ":" (whole name without one); a view into `name`.
    std::string_view LocalName() const;
    bool HasElementChildren() const { return !children.empty(); }
    // True and the value of the first attribute named so (any ASCII case);
    // otherwise false and empty text.
    bool AttrValue(std::string_view attrName, std::string& value) const;
    // Replaces the value of the matching attribute, keeping its written name
    // and position, or appends a new one.
    void SetAttr(std::string_view attrName, std::string_view value);
    // First child whose local name matches (any ASCII case); borrowed, or null.
    XmlNode* FindChild(std::string_view localName) const;
    // Appends a child and takes ownership; null is ignored.
    void AddChild(std::unique_ptr<XmlNode> node);

    std::string name;
    std::vector<XmlAttr> attrs;  // document order, names unique ignoring ASCII case
    std::vector<std::unique_ptr<XmlNode>> children;
    std::string text;  // all character data, decoded, whitespace kept
};

// The root element of `text`, or null when no element start is found or the
// nesting exceeds kXmlMaxDepth. Malformed input gives the best tree readable.
std::unique_ptr<XmlNode> XmlParse(std::string_view text);

// Compact text of the node and its subtree (no declaration, no indentation);
// empty for null. A node with children writes them instead of its text.
std::string XmlSerialize(const XmlNode* node);

// Decodes the five named entities and numeric references (written as UTF-8;
// surrogates and values above U+10FFFF become U+FFFD). Unknown references
// are kept as written.
std::string XmlDecodeEntities(std::string_view text);
// Escapes "&", "<" and ">".
std::string XmlEncodeText(std::string_view text);
// XmlEncodeText plus the quotation mark.
std::string XmlEncodeAttr(std::string_view text);
// Appends the UTF-8 form of a code point 0..0x10FFFF (surrogates as three
// bytes); other values append U+FFFD.
void AppendUtf8CodePoint(std::string& s, int codePoint);

}  // namespace zorva
