#pragma once

// Text tags: "{{ expression }}" inside the texts of text and barcode
// elements. "{{{{" is a literal "{{"; tags do not nest, and the first "}}"
// closes a tag.

#include <string>
#include <vector>

namespace zorva {

class TRptDataContext;

// The segments of s: literal text at even positions, the raw content of a
// tag at odd ones, so always an odd count (one literal for a text without
// tags). Throws ERptExprError 2007 for a tag language version other than 1
// and 2102 for a tag without its "}}" (position: its first content byte).
std::vector<std::string> RptTagSplit(const std::string& s, int version);

// The expression of one tag's content: trimmed, without a leading "expr:",
// "var:" or "fields." (any letter case). Throws ERptExprError 2102 for a
// tag with nothing but blanks.
std::string RptTagSnippetToExpr(const std::string& tag);

// True when s begins with prefix, ASCII letters compared in any case.
bool StartsTextCI(const std::string& prefix, const std::string& s);

// s with every tag replaced by the text of its value, each tag evaluated
// once through ctx. A tag without a context raises ERptDataError 4004;
// splitter, compile and evaluation errors pass through.
std::string RptTagExpand(const std::string& s, TRptDataContext* ctx, int version);

}  // namespace zorva
