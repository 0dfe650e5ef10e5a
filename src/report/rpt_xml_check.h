#pragma once

// The foundation's XML reader is forgiving: it makes a tree of truncated or
// unbalanced text. A report definition must be refused in those cases, so the
// definition reader checks the text's structure before it parses it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_tree.h"

namespace zorva::rptxml {

// An attribute written twice on one element (names equal ignoring ASCII
// case). The parsed tree keeps the last value; the definition format counts
// the first, which is kept here, entity-decoded.
struct TFirstAttrValue {
    size_t element;  // start tags counted in document order, the root 0
    std::string name;
    std::string value;
};

// True when the text is one complete root element: every start tag closed
// by an end tag of the same name, attribute values quoted, comments, CDATA
// sections and processing instructions terminated, at most kXmlMaxDepth
// levels, and nothing but white space, comments and processing
// instructions around the root (a document type declaration before it).
// Fills `firstValues` in document order. When the text is refused and
// `fault` is given, it receives "line N: " and why.
bool XmlWellFormed(std::string_view text, std::vector<TFirstAttrValue>& firstValues,
                   std::string* fault = nullptr);

// Puts the first values back into the tree XmlParse made of the same text.
void RestoreFirstValues(XmlNode& root, const std::vector<TFirstAttrValue>& firstValues);

}  // namespace zorva::rptxml
