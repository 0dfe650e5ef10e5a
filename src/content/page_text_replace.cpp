/*
 * Replaces strings in page content by scanning its bytes, leaving operators and spacing as they
 * stand. The PsrReplace functions all run through Rewrite and differ only in the callback that
 * picks the strings to change. ReplaceFirstPageText and ReplaceNthPageText open the current page,
 * find the string in the page's own content or in a form it draws, and store the result only when
 * a string was changed. Along the way the split offset, which marks where imported content ends,
 * is moved to its place in the rewritten bytes.
 */
#include "content/page_text_replace.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "content/psr_serialize.h"
#include "content/template_forms.h"
#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "foundation/content_writer.h"

namespace zorva {

namespace {

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }

}  // namespace

// pos must stand on the opening parenthesis. Inner pairs are balanced and a backslash hides the
// byte after it, so (a\)b(c)) ends at offset 9, behind the last byte. An unclosed string runs to
// the end of the content.
size_t LiteralEnd(std::string_view c, size_t pos) {
    int depth = 0;
    for (size_t i = pos; i < c.size(); ++i) {
        if (c[i] == '\\') {
            ++i;
        } else if (c[i] == '(') {
            ++depth;
        } else if (c[i] == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return c.size();
}

// Returns the offset behind the closing bracket, or the content's size when there is none, so
// callers can continue from the result either way.
size_t HexEnd(std::string_view c, size_t pos) {
    const size_t close = c.find('>', pos + 1);
    return close == std::string_view::npos ? c.size() : close + 1;
}

// Strings are stepped over whole, so closing brackets inside them do not count: <</A(>>)>> ends at
// 10, not at 7. The double bracket must be tested before the single one, or a nested dictionary
// would be read as a hexadecimal string.
size_t ContentDictEnd(std::string_view c, size_t i) {
    int depth = 0;
    size_t j = i;
    while (j < c.size()) {
        if (c[j] == '(') {
            j = LiteralEnd(c, j);
        } else if (c[j] == '<' && j + 1 < c.size() && c[j + 1] == '<') {
            ++depth;
            j += 2;
        } else if (c[j] == '>' && j + 1 < c.size() && c[j + 1] == '>') {
            j += 2;
            if (--depth == 0) break;
        } else if (c[j] == '<') {
            j = HexEnd(c, j);
        } else {
            ++j;
        }
    }
    return j;
}

namespace {

// The inner bytes of the token [pos, end): without the opening byte and
// the closing one when it is there.
std::string_view Inner(std::string_view c, size_t pos, size_t end, char close) {
    size_t last = end;
    // The length test keeps the opening byte from being taken for the closing one. Both (abc) and
    // an unclosed (abc give abc.
    if (last > pos + 1 && c[last - 1] == close) --last;
    return c.substr(pos + 1, last - pos - 1);
}

}  // namespace

// Returns i itself when nothing opaque starts there, which is how callers tell. A comment ends
// before its line break, and inline image data end before EI, which is then read as an ordinary
// keyword.
size_t OpaqueEnd(std::string_view c, size_t i) {
    if (c[i] == '%') {
        size_t j = i;
        while (j < c.size() && c[j] != '\n' && c[j] != '\r') ++j;
        return j;
    }
    if (c[i] == 'I' && i + 1 < c.size() && c[i + 1] == 'D' && (i == 0 || IsWhite(c[i - 1])) &&
        (i + 2 == c.size() || IsWhite(c[i + 2]))) {
        // The data start one byte behind ID and run to an EI standing as a
        // word of its own.
        for (size_t k = i + 3; k + 1 < c.size(); ++k) {
            if (c[k] == 'E' && c[k + 1] == 'I' && IsWhite(c[k - 1]) &&
                (k + 2 == c.size() || IsWhite(c[k + 2]) || c[k + 2] == '%' || c[k + 2] == '/'))
                return k;
        }
        // Without a closing EI the rest of the content counts as image data and is not searched
        // for strings.
        return c.size();
    }
    return i;
}

namespace {

// Hands every string's value to onString, which may change it, and writes
// each string back through the encoders. nthMode: hexadecimal strings and
// dictionaries are copied as they stand and only literal strings are
// handed on.
using StringFn = std::function<void(size_t pos, std::string& value)>;

// With a null split or a negative offset nothing is tracked. Otherwise the input offset in split
// is replaced by the matching output offset: in "(a) Tj (b) Tj" with split 7, changing a to xyz
// moves it to 9.
std::string Rewrite(std::string_view c, bool nthMode, const StringFn& onString, int64_t* split) {
    std::string out;
    out.reserve(c.size() + c.size() / 8);
    const bool track = split && *split >= 0;
    const size_t splitAt = track ? static_cast<size_t>(*split) : 0;
    bool splitDone = !track;
    size_t i = 0;
    while (i < c.size()) {
        // An offset that falls inside a token is moved to the start of the next one, so the
        // boundary never cuts a rewritten string.
        if (!splitDone && i >= splitAt) {
            *split = static_cast<int64_t>(out.size());
            splitDone = true;
        }
        const char ch = c[i];
        // Has to come before the string tests, because a parenthesis in a comment or in image data
        // would otherwise open a string and swallow the operators behind it.
        if (const size_t opaque = OpaqueEnd(c, i); opaque != i) {
            out.append(c.substr(i, opaque - i));
            i = opaque;
        } else if (ch == '<' && nthMode) {
            // For a dictionary this copies up to the first closing bracket, so literal strings in
            // that stretch are not handed on either.
            const size_t end = HexEnd(c, i);
            out.append(c.substr(i, end - i));
            i = end;
        } else if (ch == '<' && i + 1 < c.size() && c[i + 1] == '<') {
            // Only the opening brackets are copied here; the loop goes on inside the dictionary,
            // so its strings reach onString too.
            out.append("<<");
            i += 2;
        } else if (ch == '<') {
            const size_t end = HexEnd(c, i);
            std::string value = PsrHexDecode(Inner(c, i, end, '>'));
            onString(i, value);
            out.push_back('<');
            out += PsrHexEncode(value);
            out.push_back('>');
            i = end;
        } else if (ch == '(') {
            const size_t end = LiteralEnd(c, i);
            std::string value = PsrUnescapeLit(Inner(c, i, end, ')'));
            onString(i, value);
            out.push_back('(');
            out += PsrEscapeLit(value);
            out.push_back(')');
            i = end;
        } else {
            out.push_back(ch);
            ++i;
        }
    }
    // An offset at or behind the end of the input was not met in the loop and becomes the new
    // length, as for content that is imported throughout.
    if (!splitDone) *split = static_cast<int64_t>(out.size());
    return out;
}

// The search begins at position 1, and a result of zero or less means no match.
bool Contains(std::string_view value, std::string_view from) { return BytesIndexOf(from, value, 1) > 0; }

// The open page ready for a text edit: materialised, within the pages.
TRuzuvAduPage* OpenPageForText(TRuzuvAduDoc& doc, std::string& content, int64_t& split) {
    TRuzuvAduPage* page = doc.CurrentPagePtr();
    if (!page) return nullptr;
    // The page is filled before its bytes and its imported length are read, so that both describe
    // the same content.
    MaterializeImportedPage(&doc, page);
    if (!GetPageContentBytes(doc, doc.content.currentPage, content)) return nullptr;
    split = -1;
    // The length is clipped to the content, so split is a valid offset; for a page that is not
    // imported it stays -1, which turns the tracking off.
    if (page->imported)
        split = static_cast<int64_t>(std::min<uint64_t>(page->importedContentLength, content.size()));
    return page;
}

// The bytes and the split must come from the same rewrite, or the imported length would point into
// the wrong place. The change is noted and the render cache dropped once both are stored.
void StorePageText(TRuzuvAduDoc& doc, TRuzuvAduPage& page, std::string content, int64_t split) {
    page.EnsureOwnContent()->Buffer() = std::move(content);
    if (page.imported && split >= 0) page.importedContentLength = static_cast<uint64_t>(split);
    page.NoteChange();
    InvalidateRenderCache(doc);
}

// The number of strings PsrReplaceNthShowText counts in c.
int64_t NthStringCount(std::string_view c) {
    // The rewritten bytes are thrown away; only the callback matters. Empty strings are skipped
    // here as in PsrReplaceNthShowText, or the numbers of the two would drift apart.
    int64_t number = 0;
    Rewrite(
        c, true,
        [&](size_t, std::string& value) {
            if (!value.empty()) ++number;
        },
        nullptr);
    return number;
}

// Where the n-th string of the page stands when the forms it draws count
// in drawing order: source -1 for the page's own content, else the index of
// the form, with the string's number within that content.
bool LocateNthString(const std::string& content, const std::vector<DrawnForm>& forms, int64_t n,
                     int32_t& source, int64_t& local) {
    // n is counted down across all levels, while before restarts for each content. With two
    // strings on the page, then a form with three, then one more on the page, n = 3 gives the form
    // with local 1, and n = 5 gives the page itself with local 2.
    auto visit = [&](auto&& self, int32_t s, std::string_view text) -> bool {
        size_t pos = 0;
        int64_t before = 0;
        auto segment = [&](size_t end) {
            const int64_t k = NthStringCount(text.substr(pos, end - pos));
            if (n < k) {
                source = s;
                local = before + n;
                return true;
            }
            n -= k;
            before += k;
            pos = end;
            return false;
        };
        for (size_t f = 0; f < forms.size(); ++f) {
            // The forms of one parent must be listed by rising doPos, because pos only moves
            // forward. Each is entered after the text in front of its drawing has been counted.
            if (forms[f].parent != s) continue;
            if (segment(std::min(forms[f].doPos, text.size()))) return true;
            if (self(self, static_cast<int32_t>(f), forms[f].content)) return true;
        }
        // The text behind the last drawn form, or the whole content when it draws none.
        return segment(text.size());
    };
    return visit(visit, -1, content);
}

}  // namespace

// count is the number of strings changed, not of matches: replacing a in (banana) counts 1. An
// empty from changes nothing and leaves split as it was.
std::string PsrReplaceShowText(std::string_view content, std::string_view from, std::string_view to,
                               int32_t& count, int64_t* split) {
    count = 0;
    if (from.empty()) return std::string(content);
    return Rewrite(
        content, false,
        [&](size_t, std::string& value) {
            if (!Contains(value, from)) return;
            value = BytesReplaceAll(value, from, to);
            if (count < INT32_MAX) ++count;
        },
        split);
}

// With whole set, a string must equal from, and occurrence picks among the equal ones starting at
// 1: occurrence 2 over (a)(b)(a) changes the last; below 1 none. Otherwise occurrence is ignored
// and the first string containing from has all its matches replaced.
std::string PsrReplaceShowTextOne(std::string_view content, std::string_view from, std::string_view to,
                                  int32_t occurrence, bool whole, int32_t& count, int64_t* split) {
    count = 0;
    int64_t seen = 0;
    return Rewrite(
        content, false,
        [&](size_t, std::string& value) {
            if (count != 0) return;
            if (whole) {
                if (value != from) return;
                if (++seen != occurrence || occurrence < 1) return;
                value = std::string(to);
                count = 1;
            } else if (!from.empty() && Contains(value, from)) {
                value = BytesReplaceAll(value, from, to);
                count = 1;
            }
        },
        split);
}

// n is 0-based and counts non-empty literal strings only: in (a) () <62> (c) number 1 is c. A
// negative or too large n leaves count at 0.
std::string PsrReplaceNthShowText(std::string_view content, std::string_view text, int32_t n, int32_t& count,
                                  int64_t* split) {
    count = 0;
    int64_t number = 0;
    return Rewrite(
        content, true,
        [&](size_t, std::string& value) {
            if (value.empty()) return;
            if (number++ == n && count == 0) {
                value = std::string(text);
                count = 1;
            }
        },
        split);
}

std::string PsrReplaceShowTextAt(std::string_view content, size_t pos, std::string_view text, int32_t& count,
                                 int64_t* split) {
    count = 0;
    return Rewrite(
        content, false,
        [&](size_t at, std::string& value) {
            // Offsets are those of the input, so it does not matter how much earlier strings grew
            // or shrank on the way out. A pos that is not the opening byte of a string matches
            // nothing.
            if (at != pos) return;
            value = std::string(text);
            count = 1;
        },
        split);
}

// Looks for the first Tj whose first operand is a string, or TJ whose first operand is an array
// holding one, and gives the offset of that string's opening byte. False leaves pos untouched.
bool PsrFirstShowStringPos(std::string_view c, size_t& pos) {
    // Operands since the last keyword: the first string (position) when the
    // first operand is one, the first string inside an array when the
    // first operand is an array.
    size_t operands = 0;
    size_t firstString = std::string_view::npos;
    bool firstIsArray = false;
    size_t arrayString = std::string_view::npos;
    size_t i = 0;
    auto operand = [&](bool isString, size_t at) {
        if (operands == 0 && isString) firstString = at;
        ++operands;
    };
    while (i < c.size()) {
        const char ch = c[i];
        if (IsWhite(ch)) {
            ++i;
        } else if (const size_t opaque = OpaqueEnd(c, i); opaque != i) {
            // Inline image data end its operator's operands.
            if (ch != '%')
                operands = 0, firstString = arrayString = std::string_view::npos, firstIsArray = false;
            i = opaque;
        } else if (ch == '(') {
            operand(true, i);
            i = LiteralEnd(c, i);
        } else if (ch == '<' && i + 1 < c.size() && c[i + 1] == '<') {
            // The dictionary is passed as one operand, so a string inside it is not mistaken for
            // the shown one.
            const size_t j = ContentDictEnd(c, i);
            operand(false, i);
            i = j;
        } else if (ch == '<') {
            operand(true, i);
            i = HexEnd(c, i);
        } else if (ch == '[') {
            // Taken before operand raises the count, since afterwards it would always be false.
            const bool first = operands == 0;
            size_t inside = std::string_view::npos;
            int depth = 0;
            size_t j = i;
            while (j < c.size()) {
                // Strings are skipped whole so that a bracket in them does not change the depth,
                // and only one directly in the outer array is noted. In [-20 (Hi) 5 (x)] that is
                // offset 5.
                if (c[j] == '(' || (c[j] == '<' && (j + 1 >= c.size() || c[j + 1] != '<'))) {
                    if (depth == 1 && inside == std::string_view::npos) inside = j;
                    j = c[j] == '(' ? LiteralEnd(c, j) : HexEnd(c, j);
                    continue;
                }
                if (c[j] == '[') ++depth;
                if (c[j] == ']' && --depth == 0) {
                    ++j;
                    break;
                }
                ++j;
            }
            operand(false, i);
            if (first) {
                firstIsArray = true;
                arrayString = inside;
            }
            i = j;
        } else if (ch == '/' || ch == ')' || ch == ']' || ch == '>' || ch == '{' || ch == '}' ||
                   (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.') {
            // Starting one byte on guarantees progress even when a lone delimiter stands here.
            size_t j = i + 1;
            while (j < c.size() && !IsWhite(c[j]) &&
                   std::string_view("/[]<>(){}%").find(c[j]) == std::string_view::npos)
                ++j;
            operand(false, i);
            i = j;
        } else {
            size_t j = i;
            while (j < c.size() && !IsWhite(c[j]) &&
                   std::string_view("/[]<>(){}%").find(c[j]) == std::string_view::npos)
                ++j;
            const std::string_view keyword = c.substr(i, j - i);
            if (keyword == "Tj" && firstString != std::string_view::npos) {
                pos = firstString;
                return true;
            }
            if (keyword == "TJ" && firstIsArray && arrayString != std::string_view::npos) {
                pos = arrayString;
                return true;
            }
            // Any other keyword uses up its operands, so in "/F1 12 Tf (A) Tj" the string counts
            // as the first operand of Tj.
            operands = 0;
            firstString = arrayString = std::string_view::npos;
            firstIsArray = false;
            i = j;
        }
    }
    return false;
}

// The page's own content is searched first, and forms are tried only when it shows no string. An
// edit in a form is stored in the form itself, leaving the page's bytes alone.
bool ReplaceFirstPageText(TRuzuvAduDoc& doc, std::string_view text) {
    std::string content;
    int64_t split = -1;
    TRuzuvAduPage* page = OpenPageForText(doc, content, split);
    if (!page) return false;
    size_t pos = 0;
    if (!PsrFirstShowStringPos(content, pos)) {
        // A page imported whole shows its text through its template, and
        // a form may show it from further down.
        for (const DrawnForm& form : FindDrawnForms(doc, doc.content.currentPage, content)) {
            size_t at = 0;
            if (!PsrFirstShowStringPos(form.content, at)) continue;
            const size_t end =
                form.content[at] == '(' ? LiteralEnd(form.content, at) : HexEnd(form.content, at);
            const std::string value = form.content[at] == '('
                                          ? PsrUnescapeLit(Inner(form.content, at, end, ')'))
                                          : PsrHexDecode(Inner(form.content, at, end, '>'));
            // An empty string ends the search here; later forms are not tried.
            if (value.empty()) return false;
            int32_t count = 0;
            // No split is passed, because the boundary of imported content belongs to the page's
            // own bytes.
            const std::string edited = PsrReplaceShowTextAt(form.content, at, text, count);
            return count > 0 && StorePoolForm(doc, doc.content.currentPage, form.pool, edited);
        }
        return false;
    }
    // A first string that shows nothing names nothing to replace.
    const size_t end = content[pos] == '(' ? LiteralEnd(content, pos) : HexEnd(content, pos);
    const std::string value = content[pos] == '(' ? PsrUnescapeLit(Inner(content, pos, end, ')'))
                                                  : PsrHexDecode(Inner(content, pos, end, '>'));
    if (value.empty()) return false;
    int32_t count = 0;
    std::string edited = PsrReplaceShowTextAt(content, pos, text, count, &split);
    if (count == 0) return false;
    StorePageText(doc, *page, std::move(edited), split);
    return true;
}

bool ReplaceNthPageText(TRuzuvAduDoc& doc, int32_t n, std::string_view text) {
    if (n < 0) return false;
    std::string content;
    int64_t split = -1;
    TRuzuvAduPage* page = OpenPageForText(doc, content, split);
    if (!page) return false;
    // The strings of the forms the page draws count where they are drawn.
    const std::vector<DrawnForm> forms = FindDrawnForms(doc, doc.content.currentPage, content);
    // Without forms n is used directly as the number within the page, and one beyond the last
    // string shows up later as a count of 0.
    int32_t source = -1;
    int64_t local = n;
    if (!forms.empty() && !LocateNthString(content, forms, n, source, local)) return false;
    // Checked before the casts below, which would otherwise cut the number down to another
    // string's.
    if (local > INT32_MAX) return false;
    int32_t count = 0;
    if (source >= 0) {
        const DrawnForm& form = forms[static_cast<size_t>(source)];
        const std::string edited =
            PsrReplaceNthShowText(form.content, text, static_cast<int32_t>(local), count);
        return count > 0 && StorePoolForm(doc, doc.content.currentPage, form.pool, edited);
    }
    std::string edited = PsrReplaceNthShowText(content, text, static_cast<int32_t>(local), count, &split);
    // With nothing replaced the page is not stored, so it is not marked as changed and its cached
    // rendering survives.
    if (count == 0) return false;
    StorePageText(doc, *page, std::move(edited), split);
    return true;
}

}  // namespace zorva
