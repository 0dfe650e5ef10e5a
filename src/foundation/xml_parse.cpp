#include "foundation/xml_tree.h"

// Forgiving XML reader: no validation, no namespaces, and malformed input
// gives the best tree that can be read (the lexical steps are XmlScanner's).
// Nesting is followed with an explicit stack, so hostile depth cannot
// exhaust the call stack.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/strings.h"
#include "foundation/xml_scan.h"

namespace zorva {
namespace {

class XmlParser {
public:
    explicit XmlParser(std::string_view text) : scan_(text) {}

    std::unique_ptr<XmlNode> ParseDocument() {
        if (!scan_.SkipProlog()) return nullptr;
        return ParseElement();
    }

private:
    // An element whose content is still being read.
    struct OpenElement {
        XmlNode* node;
        std::string raw;  // character data and CDATA, decoded when the element ends
    };

    // Same result as XmlNode::SetAttr for each attribute, but indexed, so that
    // a tag with very many attributes is not read in quadratic time.
    void ReadAttributes(XmlNode& node) {
        std::unordered_map<std::string, size_t> index;
        std::string_view name, raw;
        while (scan_.NextAttribute(name, raw)) {
            std::string value = XmlDecodeEntities(raw);
            auto [slot, added] = index.try_emplace(AnsiLowerCase(name), node.attrs.size());
            if (added)
                node.attrs.push_back(XmlAttr{std::string(name), std::move(value)});
            else
                node.attrs[slot->second].value = std::move(value);
        }
    }

    // Reads a start tag at "<". Returns the node and whether content follows
    // (false for an empty element written with "/").
    std::unique_ptr<XmlNode> ReadStartTag(bool& hasContent) {
        auto node = std::make_unique<XmlNode>(std::string(scan_.StartTagName()));
        ReadAttributes(*node);
        hasContent = scan_.FinishStartTag();
        return node;
    }

    std::unique_ptr<XmlNode> ParseElement() {
        bool hasContent = false;
        std::unique_ptr<XmlNode> root = ReadStartTag(hasContent);
        if (!hasContent) return root;
        std::vector<OpenElement> open;
        open.push_back({root.get(), {}});
        while (!open.empty()) {
            OpenElement& current = open.back();
            std::string_view raw;
            switch (scan_.NextContent(raw)) {
                case XmlScanner::Content::kEnd:
                    // Truncated input: every open element keeps what was read.
                    while (!open.empty()) Close(open);
                    break;
                case XmlScanner::Content::kText:
                case XmlScanner::Content::kCData:
                    current.raw.append(raw);
                    break;
                case XmlScanner::Content::kEndTag:
                    Close(open);
                    break;
                case XmlScanner::Content::kSkipped:
                    break;
                case XmlScanner::Content::kStartTag: {
                    if (open.size() >= kXmlMaxDepth) return nullptr;
                    std::unique_ptr<XmlNode> child = ReadStartTag(hasContent);
                    XmlNode* added = child.get();
                    current.node->AddChild(std::move(child));
                    if (hasContent) open.push_back({added, {}});
                    break;
                }
            }
        }
        return root;
    }

    static void Close(std::vector<OpenElement>& open) {
        OpenElement& top = open.back();
        top.node->text = XmlDecodeEntities(top.raw);
        open.pop_back();
    }

    XmlScanner scan_;
};

}  // namespace

std::unique_ptr<XmlNode> XmlParse(std::string_view text) { return XmlParser(text).ParseDocument(); }

}  // namespace zorva
