/*
 * Parses a packet into an XML tree and walks it with an explicit stack, keeping a list of the
 * namespace bindings in force at the current node. Names are matched by the namespace their prefix
 * is bound to, not by the prefix itself. An rdf:Description has its attributes and child elements
 * turned into properties and is not walked further. The walk and the collector share the scope
 * list, which is cut back before a sibling is read.
 */
#include "save/xmp_reader.h"

#include <memory>
#include <utility>

#include "foundation/xml_tree.h"
#include "save/xmp_packet.h"

namespace zorva {

namespace {

using Scope = std::vector<std::pair<std::string, std::string>>;  // (prefix, namespace)

std::string_view PrefixOf(std::string_view qname) {
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? std::string_view() : qname.substr(0, colon);
}

std::string_view LocalOf(std::string_view qname) {
    const size_t colon = qname.find(':');
    return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

// The namespace bound to prefix, innermost binding first; null when unbound.
const std::string* Resolve(const Scope& scope, std::string_view prefix) {
    // Searching from the back lets a redeclared prefix hide the outer one. The returned pointer
    // aims into scope, so it must be used before scope changes.
    for (auto it = scope.rbegin(); it != scope.rend(); ++it)
        if (it->first == prefix) return &it->second;
    return nullptr;
}

bool Is(const Scope& scope, std::string_view qname, std::string_view ns, std::string_view local) {
    const std::string* bound = Resolve(scope, PrefixOf(qname));
    return bound && *bound == ns && LocalOf(qname) == local;
}

void PushDeclarations(const XmlNode& node, Scope& scope) {
    for (const XmlAttr& a : node.attrs) {
        if (a.name == "xmlns")
            scope.emplace_back("", a.value);
        else if (a.name.rfind("xmlns:", 0) == 0)
            scope.emplace_back(a.name.substr(6), a.value);
    }
}

// Text of a simple property, or of the first item of an array property.
std::string PropertyValue(const XmlNode& property) {
    // With child elements, the first is taken as the array without checking its name: an rdf:Alt
    // holding the items "A" and "B" yields "A".
    if (property.children.empty()) return property.text;
    const XmlNode& array = *property.children.front();
    if (array.children.empty()) return array.text;
    return array.children.front()->text;
}

void CollectDescription(const XmlNode& desc, Scope& scope, std::vector<XmpProperty>& out) {
    for (const XmlAttr& a : desc.attrs) {
        const std::string_view prefix = PrefixOf(a.name);
        if (prefix.empty() || prefix == "xmlns" || prefix == "xml") continue;
        const std::string* ns = Resolve(scope, prefix);
        if (!ns || *ns == xmpns::kRdf) continue;
        out.push_back({*ns, std::string(LocalOf(a.name)), a.value});
    }
    for (const auto& child : desc.children) {
        // A child may declare its own prefix, so its bindings are added before its name is
        // resolved and dropped again afterwards.
        const size_t mark = scope.size();
        PushDeclarations(*child, scope);
        if (const std::string* ns = Resolve(scope, PrefixOf(child->name)))
            out.push_back({*ns, std::string(LocalOf(child->name)), PropertyValue(*child)});
        scope.resize(mark);
    }
}

}  // namespace

std::vector<XmpProperty> ReadXmpProperties(std::string_view packet) {
    std::vector<XmpProperty> out;
    const std::unique_ptr<XmlNode> root = XmlParse(packet);
    if (!root) return out;
    // Depth-first without recursion: the tree may be as deep as the parser allows.
    struct Frame {
        const XmlNode* node;
        size_t scopeMark;
    };
    Scope scope;
    std::vector<Frame> stack{{root.get(), 0}};
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        // The mark is the scope size the parent left, so this removes what earlier siblings and
        // their subtrees declared but keeps the ancestors' bindings.
        scope.resize(f.scopeMark);
        PushDeclarations(*f.node, scope);
        if (Is(scope, f.node->name, xmpns::kRdf, "Description")) {
            CollectDescription(*f.node, scope, out);
            continue;
        }
        // Pushed in reverse so that the first child is popped first, which keeps the output in
        // document order.
        for (auto it = f.node->children.rbegin(); it != f.node->children.rend(); ++it)
            stack.push_back({it->get(), scope.size()});
    }
    return out;
}

bool HasXmpProperty(const std::vector<XmpProperty>& properties, std::string_view ns, std::string_view name) {
    for (const XmpProperty& p : properties)
        if (p.ns == ns && p.name == name) return true;
    return false;
}

}  // namespace zorva
