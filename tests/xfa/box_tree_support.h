#pragma once

// Hand-built XFA box trees for the drawing and widget tests, and the skip
// rule for the tools that judge them.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/xml_tree.h"
#include "support/oracle.h"
#include "xfa/xfa_layout.h"
#include "xfa/xfa_node.h"

namespace zorva::boxtest {

// True (and a test failure under CI=true) when one of the tools is missing.
inline bool ToolsMissing(const std::vector<std::string>& tools) {
    for (const std::string& tool : tools) {
        if (testsupport::RunTool({tool, "-v"}).status == -1) {
            if (std::getenv("CI") && std::string(std::getenv("CI")) == "true") ADD_FAILURE() << tool << " missing";
            return true;
        }
    }
    return false;
}

inline std::unique_ptr<XfaNode> Template(const std::string& subform) {
    return XfaParseTemplate(XmlParse("<template>" + subform + "</template>").get());
}

// The first node of that name, searched breadth first.
inline const XfaNode* Named(const XfaNode* root, const std::string& name) {
    std::vector<const XfaNode*> queue{root};
    for (size_t i = 0; i < queue.size(); ++i) {
        if (queue[i]->name == name) return queue[i];
        for (const auto& child : queue[i]->children) queue.push_back(child.get());
    }
    ADD_FAILURE() << "no node " << name;
    return nullptr;
}

inline TXfaLayoutBox Box(const XfaNode* node, int32_t kind, double x, double y, double w, double h,
                         std::string text = {}, int32_t occurrence = -1) {
    TXfaLayoutBox box;
    box.node = node;
    box.kind = kind;
    box.x = x;
    box.y = y;
    box.w = w;
    box.h = h;
    box.text = std::move(text);
    box.occurrence = occurrence;
    return box;
}

}  // namespace zorva::boxtest
