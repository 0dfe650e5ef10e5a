#pragma once

// The lexical steps of the forgiving XML reader: the tree builder (XmlParse)
// and readers that walk a large document without keeping its tree take the
// same steps, so both see the same elements, attributes and text.

#include <cstddef>
#include <string_view>

namespace zorva {

class XmlScanner {
public:
    explicit XmlScanner(std::string_view text) : text_(text) {}

    // What the next step of an element's content met.
    enum class Content {
        kEnd,       // the text ended
        kText,      // character data, undecoded
        kCData,     // the inside of a CDATA section
        kEndTag,    // an end tag, read whole
        kSkipped,   // a comment or processing instruction, read whole
        kStartTag,  // a start tag begins at "<"; nothing is read yet
    };

    // Skips white space, comments, processing instructions and declarations
    // before the root; true when an element starts at "<".
    bool SkipProlog();
    // At "<" of a start tag: moves past "<" and returns the element's name.
    std::string_view StartTagName();
    // The next attribute of the start tag being read: false at the tag's end
    // ("/", ">", "?" or the end of the text). `raw` is the value as written
    // (empty without "=" or quotes); decode it with XmlDecodeEntities.
    bool NextAttribute(std::string_view& name, std::string_view& raw);
    // After the attributes: true when content and an end tag follow, false
    // for an element closed with "/".
    bool FinishStartTag();
    // Reads the next piece of content; `raw` is set for text and CDATA.
    Content NextContent(std::string_view& raw);

private:
    bool AtEnd() const { return pos_ >= text_.size(); }
    bool At(std::string_view s) const { return text_.substr(pos_).starts_with(s); }
    void SkipWhitespace();
    void SkipPast(std::string_view marker);
    void SkipDeclaration();
    std::string_view ReadName();

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace zorva
