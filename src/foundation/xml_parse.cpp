#include "foundation/xml_tree.h"

// Forgiving XML reader: no validation, no namespaces, and malformed input
// gives the best tree that can be read. Nesting is followed with an explicit
// stack, so hostile depth cannot exhaust the call stack.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/strings.h"

namespace zorva {
namespace {

class XmlParser {
public:
    explicit XmlParser(std::string_view text) : text_(text) {}

    std::unique_ptr<XmlNode> ParseDocument() {
        SkipWhitespace();
        while (At("<?") || At("<!")) {
            if (At("<!--"))
                SkipPast("-->");
            else if (At("<?"))
                SkipPast("?>");
            else
                SkipDeclaration();
            SkipWhitespace();
        }
        if (!At("<")) return nullptr;
        return ParseElement();
    }

private:
    // An element whose content is still being read.
    struct OpenElement {
        XmlNode* node;
        std::string raw;  // character data and CDATA, decoded when the element ends
    };

    bool AtEnd() const { return pos_ >= text_.size(); }
    bool At(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
    static bool IsWhitespace(char c) { return static_cast<unsigned char>(c) <= 0x20; }
    static bool EndsName(char c) {
        return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '=' || c == '>';
    }

    void SkipWhitespace() {
        while (!AtEnd() && IsWhitespace(text_[pos_])) ++pos_;
    }
    // Moves just past the next `marker`, or to the end of text.
    void SkipPast(std::string_view marker) {
        size_t found = text_.find(marker, pos_);
        pos_ = found == std::string_view::npos ? text_.size() : found + marker.size();
    }
    // Moves past a declaration such as a document type, whose internal
    // subset in brackets may hold ">" in its own declarations, quoted
    // literals and comments.
    void SkipDeclaration() {
        pos_ += 2;
        size_t depth = 0;
        while (!AtEnd()) {
            if (At("<!--")) {
                SkipPast("-->");
                continue;
            }
            const char c = text_[pos_++];
            if (c == '"' || c == '\'') {
                size_t close = text_.find(c, pos_);
                pos_ = close == std::string_view::npos ? text_.size() : close + 1;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (depth > 0) --depth;
            } else if (c == '>' && depth == 0) {
                return;
            }
        }
    }
    std::string_view ReadName() {
        size_t start = pos_;
        while (!AtEnd() && !EndsName(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Same result as XmlNode::SetAttr for each attribute, but indexed, so that
    // a tag with very many attributes is not read in quadratic time.
    void ReadAttributes(XmlNode& node) {
        std::unordered_map<std::string, size_t> index;
        for (;;) {
            SkipWhitespace();
            if (AtEnd() || At("/") || At(">") || At("?")) return;
            std::string_view name = ReadName();
            if (name.empty()) {
                ++pos_;
                continue;
            }
            SkipWhitespace();
            std::string value;
            if (At("=")) {
                ++pos_;
                SkipWhitespace();
                if (At("\"") || At("'")) {
                    char quote = text_[pos_++];
                    size_t close = text_.find(quote, pos_);
                    size_t end = close == std::string_view::npos ? text_.size() : close;
                    value = XmlDecodeEntities(text_.substr(pos_, end - pos_));
                    pos_ = close == std::string_view::npos ? end : end + 1;
                }
            }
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
        ++pos_;
        auto node = std::make_unique<XmlNode>(std::string(ReadName()));
        ReadAttributes(*node);
        SkipWhitespace();
        hasContent = true;
        if (At("/")) {
            ++pos_;
            if (At(">")) ++pos_;
            hasContent = false;
        } else if (At(">")) {
            ++pos_;
        }
        return node;
    }

    std::unique_ptr<XmlNode> ParseElement() {
        bool hasContent = false;
        std::unique_ptr<XmlNode> root = ReadStartTag(hasContent);
        if (!hasContent) return root;
        std::vector<OpenElement> open;
        open.push_back({root.get(), {}});
        while (!open.empty()) {
            if (AtEnd()) {
                // Truncated input: every open element keeps what was read.
                while (!open.empty()) Close(open);
                break;
            }
            OpenElement& current = open.back();
            if (!At("<")) {
                size_t lt = text_.find('<', pos_);
                size_t end = lt == std::string_view::npos ? text_.size() : lt;
                current.raw.append(text_.substr(pos_, end - pos_));
                pos_ = end;
            } else if (At("<!--")) {
                SkipPast("-->");
            } else if (At("<![CDATA[")) {
                pos_ += 9;
                size_t close = text_.find("]]>", pos_);
                size_t end = close == std::string_view::npos ? text_.size() : close;
                current.raw.append(text_.substr(pos_, end - pos_));
                pos_ = close == std::string_view::npos ? end : end + 3;
            } else if (At("</")) {
                // Any end tag closes the current element, whatever its name.
                pos_ += 2;
                ReadName();
                SkipPast(">");
                Close(open);
            } else if (At("<?")) {
                SkipPast("?>");
            } else {
                if (open.size() >= kXmlMaxDepth) return nullptr;
                std::unique_ptr<XmlNode> child = ReadStartTag(hasContent);
                XmlNode* added = child.get();
                current.node->AddChild(std::move(child));
                if (hasContent) open.push_back({added, {}});
            }
        }
        return root;
    }

    static void Close(std::vector<OpenElement>& open) {
        OpenElement& top = open.back();
        top.node->text = XmlDecodeEntities(top.raw);
        open.pop_back();
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

std::unique_ptr<XmlNode> XmlParse(std::string_view text) { return XmlParser(text).ParseDocument(); }

}  // namespace zorva
