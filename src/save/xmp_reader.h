#pragma once

// Reads the properties of an XMP packet that came from outside (a host
// packet), so the serializer can tell which counterparts a packet lacks
// whatever prefixes it uses and whether it writes a property as an element
// or as an attribute of its rdf:Description.

#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct XmpProperty {
    std::string ns;     // namespace URI
    std::string name;   // local name
    std::string value;  // element text, attribute value, or the first rdf:li of an array
};

// Every property of every rdf:Description, in document order; empty for
// text that is no XML.
std::vector<XmpProperty> ReadXmpProperties(std::string_view packet);

bool HasXmpProperty(const std::vector<XmpProperty>& properties, std::string_view ns, std::string_view name);

}  // namespace zorva
