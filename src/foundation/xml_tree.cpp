// XML element nodes and their compact written form.
#include "foundation/xml_tree.h"

#include <utility>

#include "foundation/strings.h"

namespace zorva {

XmlNode::~XmlNode() {
    // Detach grandchildren before each child dies, so no destructor recurses.
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        if (!node) continue;
        for (std::unique_ptr<XmlNode>& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

std::string_view XmlNode::LocalName() const {
    std::string_view full = name;
    size_t colon = full.find(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

bool XmlNode::AttrValue(std::string_view attrName, std::string& value) const {
    for (const XmlAttr& attr : attrs) {
        if (dstr::SameText(attr.name, attrName)) {
            value = attr.value;
            return true;
        }
    }
    value.clear();
    return false;
}

void XmlNode::SetAttr(std::string_view attrName, std::string_view value) {
    for (XmlAttr& attr : attrs) {
        if (dstr::SameText(attr.name, attrName)) {
            attr.value = value;
            return;
        }
    }
    attrs.push_back(XmlAttr{std::string(attrName), std::string(value)});
}

XmlNode* XmlNode::FindChild(std::string_view localName) const {
    for (const std::unique_ptr<XmlNode>& child : children)
        if (child && dstr::SameText(child->LocalName(), localName)) return child.get();
    return nullptr;
}

void XmlNode::AddChild(std::unique_ptr<XmlNode> node) {
    if (node) children.push_back(std::move(node));
}

namespace {

// Writes the start tag; "/>" closes a node with neither children nor text.
// Returns whether content and an end tag must follow.
bool WriteStartTag(const XmlNode& node, std::string& out) {
    out += '<';
    out += node.name;
    for (const XmlAttr& attr : node.attrs) {
        out += ' ';
        out += attr.name;
        out += "=\"";
        out += XmlEncodeAttr(attr.value);
        out += '"';
    }
    if (node.children.empty() && node.text.empty()) {
        out += "/>";
        return false;
    }
    out += '>';
    return true;
}

void WriteEndTag(const XmlNode& node, std::string& out) {
    out += "</";
    out += node.name;
    out += '>';
}

}  // namespace

std::string XmlSerialize(const XmlNode* root) {
    std::string out;
    if (!root) return out;
    // Explicit stack of open elements and the next child to write in each.
    std::vector<std::pair<const XmlNode*, size_t>> open;
    auto enter = [&](const XmlNode* node) {
        if (!WriteStartTag(*node, out)) return;
        if (!node->children.empty()) {
            open.emplace_back(node, 0);
            return;
        }
        out += XmlEncodeText(node->text);
        WriteEndTag(*node, out);
    };
    enter(root);
    while (!open.empty()) {
        auto& [node, next] = open.back();
        if (next < node->children.size()) {
            const XmlNode* child = node->children[next++].get();
            if (child) enter(child);  // may grow `open`: node and next are not used after
        } else {
            WriteEndTag(*node, out);
            open.pop_back();
        }
    }
    return out;
}

}  // namespace zorva
