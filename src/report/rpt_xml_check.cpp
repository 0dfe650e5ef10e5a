/*
 * Checks that a text is well-formed XML in one forward scan that builds no tree, and says on which
 * line and why it fails. The scan moves a single position through prolog, root element and
 * trailer, and the first failure unwinds everything by returning false. On the way it lists
 * attributes that occur more than once in a start tag, with the first value each had and the
 * number of the tag. RestoreFirstValues puts those values into a tree of the same text, matching
 * by that number, so XmlWellFormed has to run first.
 */
#include "report/rpt_xml_check.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "foundation/strings.h"

namespace zorva::rptxml {
namespace {

// Good for one Run, since position, counters and reason are not reset. The text is a view and the
// list a reference, so both must outlive the scan.
class WellFormedScan {
public:
    WellFormedScan(std::string_view text, std::vector<TFirstAttrValue>& firstValues)
        : text_(text), firstValues_(firstValues) {}

    bool Run() {
        if (!SkipMisc(true)) return false;
        if (AtEnd()) return Fail("no root element");
        if (!At("<") || At("</") || At("<!") || At("<?"))
            return Fail("text where the root element should start");
        if (!Element()) return false;
        // After the root a declaration is no longer skipped, so it ends up as content after the
        // root element.
        if (!SkipMisc(false)) return false;
        return AtEnd() || Fail("content after the root element");
    }

    // Where the scan stopped, as "line N: reason" (lines counted from 1).
    std::string Fault() const {
        const size_t at = std::min(failPos_, text_.size());
        const size_t line = 1 + static_cast<size_t>(std::count(text_.begin(), text_.begin() + at, '\n'));
        return "line " + std::to_string(line) + ": " + reason_;
    }

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    // Keeps the first reason given, which is the innermost one.
    bool Fail(const std::string& reason) {
        if (reason_.empty()) {
            reason_ = reason;
            failPos_ = pos_;
        }
        return false;
    }
    // pos_ may equal the size but must not exceed it, as substr would throw beyond the end.
    bool At(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
    // The bytes the foundation reader skips between constructs.
    static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }
    static bool IsTagSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    // Bytes from 0x80 up count as name bytes, so UTF-8 names pass whole.
    static bool IsNameByte(char c) {
        return static_cast<unsigned char>(c) > 0x20 &&
               std::string_view("/=<>\"'&!?").find(c) == std::string_view::npos;
    }

    bool SkipPast(std::string_view marker) {
        // A failed search leaves pos_ in place, so the fault names the line where the construct
        // starts, not the end of the text.
        const size_t found = text_.find(marker, pos_);
        if (found == std::string_view::npos)
            return Fail("\"" + std::string(marker) + "\" missing before the end");
        pos_ = found + marker.size();
        return true;
    }
    std::string_view ReadName() {
        const size_t start = pos_;
        while (!AtEnd() && IsNameByte(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    bool SkipTagSpace() {
        const size_t start = pos_;
        while (!AtEnd() && IsTagSpace(text_[pos_])) ++pos_;
        return pos_ > start;
    }

    // White space, comments and processing instructions; before the root
    // also declarations such as a document type with its internal subset.
    bool SkipMisc(bool prolog) {
        for (;;) {
            while (!AtEnd() && IsBlank(text_[pos_])) ++pos_;
            if (At("<!--")) {
                if (!SkipPast("-->")) return false;
            } else if (At("<?")) {
                if (!SkipPast("?>")) return false;
            } else if (prolog && At("<!")) {
                if (!SkipDeclaration()) return false;
            } else {
                return true;
            }
        }
    }

    bool SkipDeclaration() {
        pos_ += 2;
        // Open brackets of the internal subset: a ">" at depth 1 closes a declaration inside it,
        // and just one at depth 0, outside quotes and comments, ends the whole.
        size_t depth = 0;
        while (!AtEnd()) {
            // Tested before quotes, or an apostrophe in a comment would open a quoted text.
            if (At("<!--")) {
                if (!SkipPast("-->")) return false;
                continue;
            }
            const char c = text_[pos_++];
            if (c == '"' || c == '\'') {
                const size_t close = text_.find(c, pos_);
                if (close == std::string_view::npos) return Fail("unterminated quoted text in a declaration");
                pos_ = close + 1;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                if (depth > 0) --depth;
            } else if (c == '>' && depth == 0) {
                return true;
            }
        }
        return Fail("unterminated declaration");
    }

    // A start tag at "<"; `empty` tells whether it closed itself with "/>".
    bool StartTag(std::string_view& name, bool& empty) {
        // Tags are numbered from 0 in document order, self-closing ones too; RestoreFirstValues
        // relies on it.
        const size_t element = elementCount_++;
        ++pos_;
        name = ReadName();
        if (name.empty()) return Fail("\"<\" without an element name");
        seen_.clear();
        for (;;) {
            // Blanks are needed before each attribute but optional before the closing: a="1"b="2"
            // fails at b.
            const bool spaced = SkipTagSpace();
            if (At("/>")) {
                pos_ += 2;
                empty = true;
                return true;
            }
            if (At(">")) {
                ++pos_;
                empty = false;
                return true;
            }
            if (AtEnd()) return Fail("start tag <" + std::string(name) + "> not closed");
            if (!spaced) return Fail("unexpected character in start tag <" + std::string(name) + ">");
            const std::string_view attrName = ReadName();
            if (attrName.empty()) return Fail("bad attribute name in start tag <" + std::string(name) + ">");
            SkipTagSpace();
            if (!At("=")) return Fail("attribute " + std::string(attrName) + " without \"=\"");
            ++pos_;
            SkipTagSpace();
            if (!At("\"") && !At("'"))
                return Fail("value of attribute " + std::string(attrName) + " not quoted");
            const char quote = text_[pos_++];
            const size_t close = text_.find(quote, pos_);
            if (close == std::string_view::npos)
                return Fail("value of attribute " + std::string(attrName) + " not closed");
            const std::string_view value = text_.substr(pos_, close - pos_);
            // XML forbids "<" in a value, while ">" is allowed and does not end the tag here.
            if (value.find('<') != std::string_view::npos)
                return Fail("\"<\" in the value of attribute " + std::string(attrName));
            pos_ = close + 1;
            NoteAttribute(element, attrName, value);
        }
    }

    void NoteAttribute(size_t element, std::string_view attrName, std::string_view value) {
        // Names are compared in lower case. For a="1" A="2" a="3" the first is noted, the second
        // adds an entry named A with value 1, and the third finds `kept` set and adds nothing, so
        // a name gets at most one entry per tag.
        auto [slot, added] = seen_.try_emplace(AnsiLowerCase(attrName), FirstSeen{value, false});
        if (added || slot->second.kept) return;
        slot->second.kept = true;
        firstValues_.push_back(
            TFirstAttrValue{element, std::string(attrName), XmlDecodeEntities(slot->second.value)});
    }

    bool Element() {
        // The open elements are kept in a list instead of by recursion, so deep nesting costs no
        // call stack.
        std::vector<std::string_view> open;
        std::string_view name;
        bool empty = false;
        if (!StartTag(name, empty)) return false;
        if (empty) return true;
        open.push_back(name);
        while (!open.empty()) {
            if (AtEnd()) return Fail("element <" + std::string(open.back()) + "> not closed at the end");
            if (text_[pos_] != '<') {
                const size_t lt = text_.find('<', pos_);
                // Without a further "<" this goes to the end, and the next turn reports the open
                // element.
                pos_ = lt == std::string_view::npos ? text_.size() : lt;
            } else if (At("<!--")) {
                if (!SkipPast("-->")) return false;
            } else if (At("<![CDATA[")) {
                if (!SkipPast("]]>")) return false;
            } else if (At("<?")) {
                if (!SkipPast("?>")) return false;
            } else if (At("</")) {
                pos_ += 2;
                const std::string_view closing = ReadName();
                // End tags must match exactly, letter case included, unlike attribute names.
                if (closing != open.back())
                    return Fail("end tag </" + std::string(closing) + "> does not match <" +
                                std::string(open.back()) + ">");
                SkipTagSpace();
                if (!At(">")) return Fail("end tag </" + std::string(closing) + "> not closed");
                ++pos_;
                open.pop_back();
            } else if (At("<!")) {
                return Fail("declaration inside an element");
            } else {
                // The foundation reader refuses a start tag at this depth, too.
                if (open.size() >= kXmlMaxDepth)
                    return Fail("elements nested deeper than " + std::to_string(kXmlMaxDepth) + " levels");
                if (!StartTag(name, empty)) return false;
                if (!empty) open.push_back(name);
            }
        }
        return true;
    }

    // The value stays undecoded, as a view into the text, until a repetition calls for it; `kept`
    // marks that its entry exists.
    struct FirstSeen {
        std::string_view value;
        bool kept;
    };

    std::string_view text_;
    size_t pos_ = 0;
    std::string reason_;
    size_t failPos_ = 0;
    size_t elementCount_ = 0;
    std::unordered_map<std::string, FirstSeen> seen_;  // attributes of the current start tag
    std::vector<TFirstAttrValue>& firstValues_;
};

}  // namespace

// The list is emptied first and may hold entries even when the result is false. `fault` may be
// null and is written only on failure.
bool XmlWellFormed(std::string_view text, std::vector<TFirstAttrValue>& firstValues, std::string* fault) {
    firstValues.clear();
    WellFormedScan scan(text, firstValues);
    if (scan.Run()) return true;
    if (fault) *fault = scan.Fault();
    return false;
}

// `root` must come from the same text that was scanned, since nodes are matched by number alone.
void RestoreFirstValues(XmlNode& root, const std::vector<TFirstAttrValue>& firstValues) {
    if (firstValues.empty()) return;
    // Start tags in document order are the tree's nodes in pre-order.
    std::vector<XmlNode*> pending{&root};
    size_t element = 0;
    size_t next = 0;
    while (!pending.empty() && next < firstValues.size()) {
        XmlNode* node = pending.back();
        pending.pop_back();
        // Entries are sorted by tag number because the scan went through the text in order, so one
        // forward walk of both suffices.
        for (; next < firstValues.size() && firstValues[next].element == element; ++next)
            node->SetAttr(firstValues[next].name, firstValues[next].value);
        // Pushed last to first so that the first child is popped next. A root with children a and
        // c, where a holds b, is visited as root 0, a 1, b 2, c 3.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(child->get());
        ++element;
    }
}

}  // namespace zorva::rptxml
