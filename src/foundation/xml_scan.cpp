/*
 * Walks XML text with a single forward position and hands out names, raw attribute values and
 * character data as views into that text, so the text must outlive them. A caller goes through
 * SkipProlog, then for each element StartTagName, NextAttribute until it returns false,
 * FinishStartTag, and NextContent for what lies inside. Nesting is not tracked here: the caller
 * matches end tags to elements. A comment, quoted value or CDATA section that is not closed runs
 * to the end of the text instead of failing.
 */
#include "foundation/xml_scan.h"

namespace zorva {

namespace {

// The cast keeps bytes of 0x80 and up, as in UTF-8 names, from being negative where char is signed
// and so passing for white space.
bool IsWhitespace(char c) { return static_cast<unsigned char>(c) <= 0x20; }

bool EndsName(char c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '=' || c == '>';
}

}  // namespace

void XmlScanner::SkipWhitespace() {
    while (!AtEnd() && IsWhitespace(text_[pos_])) ++pos_;
}

// Moves just past the next `marker`, or to the end of text.
void XmlScanner::SkipPast(std::string_view marker) {
    const size_t found = text_.find(marker, pos_);
    pos_ = found == std::string_view::npos ? text_.size() : found + marker.size();
}

// Moves past a declaration such as a document type, whose internal subset in
// brackets may hold ">" in its own declarations, quoted literals and comments.
void XmlScanner::SkipDeclaration() {
    pos_ += 2;
    size_t depth = 0;
    while (!AtEnd()) {
        // Comments are tested before quotes, or an apostrophe inside one would open a literal and
        // could swallow the closing ">".
        if (At("<!--")) {
            SkipPast("-->");
            continue;
        }
        const char c = text_[pos_++];
        if (c == '"' || c == '\'') {
            const size_t close = text_.find(c, pos_);
            pos_ = close == std::string_view::npos ? text_.size() : close + 1;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            // A stray "]" must not wrap the unsigned depth, which would keep a later ">" from
            // ending the declaration.
            if (depth > 0) --depth;
        } else if (c == '>' && depth == 0) {
            return;
        }
    }
}

std::string_view XmlScanner::ReadName() {
    const size_t start = pos_;
    while (!AtEnd() && !EndsName(text_[pos_])) ++pos_;
    return text_.substr(start, pos_ - start);
}

bool XmlScanner::SkipProlog() {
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
    return At("<");
}

std::string_view XmlScanner::StartTagName() {
    ++pos_;
    return ReadName();
}

bool XmlScanner::NextAttribute(std::string_view& name, std::string_view& raw) {
    for (;;) {
        SkipWhitespace();
        if (AtEnd() || At("/") || At(">") || At("?")) return false;
        name = ReadName();
        // Here only "=" can give an empty name; stepping over it keeps the loop from standing
        // still.
        if (name.empty()) {
            ++pos_;
            continue;
        }
        SkipWhitespace();
        raw = {};
        if (At("=")) {
            ++pos_;
            SkipWhitespace();
            // An unquoted value is not consumed: "a=b" yields a with an empty value, then b as an
            // attribute of its own.
            if (At("\"") || At("'")) {
                const char quote = text_[pos_++];
                const size_t close = text_.find(quote, pos_);
                const size_t end = close == std::string_view::npos ? text_.size() : close;
                raw = text_.substr(pos_, end - pos_);
                pos_ = close == std::string_view::npos ? end : end + 1;
            }
        }
        return true;
    }
}

bool XmlScanner::FinishStartTag() {
    SkipWhitespace();
    if (At("/")) {
        ++pos_;
        if (At(">")) ++pos_;
        return false;
    }
    if (At(">")) ++pos_;
    return true;
}

XmlScanner::Content XmlScanner::NextContent(std::string_view& raw) {
    if (AtEnd()) return Content::kEnd;
    if (!At("<")) {
        const size_t lt = text_.find('<', pos_);
        const size_t end = lt == std::string_view::npos ? text_.size() : lt;
        raw = text_.substr(pos_, end - pos_);
        pos_ = end;
        return Content::kText;
    }
    if (At("<!--")) {
        SkipPast("-->");
        return Content::kSkipped;
    }
    if (At("<![CDATA[")) {
        pos_ += 9;
        const size_t close = text_.find("]]>", pos_);
        const size_t end = close == std::string_view::npos ? text_.size() : close;
        raw = text_.substr(pos_, end - pos_);
        pos_ = close == std::string_view::npos ? end : end + 3;
        return Content::kCData;
    }
    if (At("</")) {
        // Any end tag closes the current element, whatever its name.
        pos_ += 2;
        ReadName();
        SkipPast(">");
        return Content::kEndTag;
    }
    if (At("<?")) {
        SkipPast("?>");
        return Content::kSkipped;
    }
    // The position stays at "<", so calling again without StartTagName would return the same kind
    // forever.
    return Content::kStartTag;
}

}  // namespace zorva
