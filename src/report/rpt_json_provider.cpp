#include "report/rpt_json_provider.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "foundation/utf8_files.h"
#include "report/rpt_error.h"
#include "report/rpt_interop.h"

namespace zorva {

namespace {

constexpr size_t kColumnRows = 64;
// The parser descends once per open bracket; this keeps hostile documents
// from exhausting the stack.
constexpr int kMaxDepth = 512;

bool HasBom(std::string_view s) {
    return s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
           static_cast<unsigned char>(s[1]) == 0xBB && static_cast<unsigned char>(s[2]) == 0xBF;
}

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

class ColumnList {
public:
    void Add(std::string name) {
        if (seen_.insert(name).second) names.push_back(std::move(name));
    }
    std::vector<std::string> names;

private:
    std::unordered_set<std::string> seen_;
};

// The columns' names split at every ".": a column "a.b" is read as member b
// of the object in the first member a. Each node is visited at most once per
// row, through the first member of its name.
struct ColumnTrie {
    struct Node {
        int column = -1;
        uint64_t visited = 0;  // the row that last reached the node
        std::unordered_map<std::string_view, size_t> next;
    };
    std::vector<Node> nodes;

    explicit ColumnTrie(const std::vector<std::string>& names) : nodes(1) {
        for (size_t c = 0; c < names.size(); ++c) {
            std::string_view rest = names[c];
            size_t node = 0;
            for (;;) {
                const size_t dot = rest.find('.');
                const std::string_view part = rest.substr(0, dot);
                auto [it, added] = nodes[node].next.try_emplace(part, nodes.size());
                if (added) nodes.emplace_back();
                node = it->second;
                if (dot == std::string_view::npos) break;
                rest = rest.substr(dot + 1);
            }
            // Names are unique, so each ends at a node of its own.
            nodes[node].column = static_cast<int>(c);
        }
    }
};

// One pass over the whole document. Only the value the path selects is
// looked at closely: its row objects are read straight into spool rows, the
// rest of the text is checked and skipped, so no tree of the document is
// built. The first failure stops the pass, as it would stop a tree parser.
class JStream {
public:
    JStream(std::string_view text, std::vector<std::string> path) : text_(text), path_(std::move(path)) {}

    bool error = false;
    bool tooDeep = false;

    // How the path ended, known once the whole text parsed.
    enum class PathEnd { kArray, kNonObject, kNotFound, kNotArray };
    PathEnd pathEnd = PathEnd::kNotArray;
    size_t pathLevel = 0;  // the part that failed
    bool noColumns = false;
    IPtr<TRptSpoolCursor> cursor;

    void Run() { parseAt(0, 0); }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsNumberByte(char c) {
        return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    }

    bool fail() {
        error = true;
        return false;
    }

    void skipWhite() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    // At '[' or '{': consumes it unless the nesting is too deep.
    bool enter(int depth) {
        if (depth >= kMaxDepth) {
            tooDeep = true;
            return fail();
        }
        ++pos_;
        return true;
    }

    // The value at `depth` that parts [0, level) of the path lead to.
    bool parseAt(size_t level, int depth) {
        skipWhite();
        if (pos_ >= text_.size()) return fail();
        if (level == path_.size()) {
            if (text_[pos_] != '[') return skipValue(depth);
            pathEnd = PathEnd::kArray;
            return enter(depth) && parseRows(depth + 1);
        }
        if (text_[pos_] != '{') {
            pathEnd = PathEnd::kNonObject;
            pathLevel = level;
            return skipValue(depth);
        }
        if (!enter(depth)) return false;
        bool matched = false;
        const bool ok = parseMembers<true>(depth + 1, [&](std::string_view key, int d) {
            if (matched || key != path_[level]) return skipValue(d);
            matched = true;
            return parseAt(level + 1, d);
        });
        if (ok && !matched) {
            pathEnd = PathEnd::kNotFound;
            pathLevel = level;
        }
        return ok;
    }

    // After '{': members until '}'; onMember(key, depth) parses each value.
    // Keys are decoded only when asked for.
    template <bool kDecodeKeys, typename F>
    bool parseMembers(int depth, F&& onMember) {
        skipWhite();
        if (peek('}')) {
            ++pos_;
            return true;
        }
        std::string key;
        for (;;) {
            skipWhite();
            if (!peek('"')) return fail();
            ++pos_;
            key.clear();
            if (!(kDecodeKeys ? parseString(key) : skipString())) return fail();
            skipWhite();
            if (!peek(':')) return fail();
            ++pos_;
            if (!onMember(std::string_view(key), depth)) return false;
            skipWhite();
            if (peek(',')) {
                ++pos_;
            } else if (peek('}')) {
                ++pos_;
                return true;
            } else {
                return fail();
            }
        }
    }

    // After '[': items until ']'; onItem(depth) parses each.
    template <typename F>
    bool parseItems(int depth, F&& onItem) {
        skipWhite();
        if (peek(']')) {
            ++pos_;
            return true;
        }
        for (;;) {
            if (!onItem(depth)) return false;
            skipWhite();
            if (peek(',')) {
                ++pos_;
            } else if (peek(']')) {
                ++pos_;
                return true;
            } else {
                return fail();
            }
        }
    }

    // Checks one value and moves past it.
    bool skipValue(int depth) {
        skipWhite();
        if (pos_ >= text_.size()) return fail();
        const char c = text_[pos_];
        if (c == '"') {
            ++pos_;
            return skipString() || fail();
        }
        if (c == '[') return enter(depth) && parseItems(depth + 1, [this](int d) { return skipValue(d); });
        if (c == '{')
            return enter(depth) &&
                   parseMembers<false>(depth + 1, [this](std::string_view, int d) { return skipValue(d); });
        return parseScalar(nullptr);
    }

    // A string, number, true, false or null at the read position, stored
    // as a cell value unless `v` is null. Anything else fails.
    bool parseScalar(TRptValue* v) {
        skipWhite();
        if (pos_ >= text_.size()) return fail();
        const char c = text_[pos_];
        TRptValue scratch;
        TRptValue& out = v ? *v : scratch;
        out.kind = kRptVNull;
        out.boolean = false;
        out.integer = 0;
        out.number = 0.0;
        out.text.clear();
        if (c == '"') {
            ++pos_;
            out.kind = kRptVStr;
            return (v ? parseString(out.text) : skipString()) || fail();
        }
        if (c == '-' || IsDigit(c)) {
            const size_t start = pos_;
            if (c == '-') ++pos_;
            while (pos_ < text_.size() && IsNumberByte(text_[pos_])) ++pos_;
            if (!v) return true;
            // The text's form is judged only here: not an integer, then a
            // float, else 0.0.
            const std::string_view number = text_.substr(start, pos_ - start);
            if (TryStrToInt64(number, out.integer)) {
                out.kind = kRptVInt;
            } else {
                out.integer = 0;
                out.kind = kRptVFloat;
                if (!TryStrToFloat(number, out.number)) out.number = 0.0;
            }
            return true;
        }
        if (c == 't' || c == 'f') {
            out.kind = kRptVBool;
            if (text_.substr(pos_, 4) == "true") {
                out.boolean = true;
                pos_ += 4;
            } else if (text_.substr(pos_, 5) == "false") {
                pos_ += 5;
            } else {
                return fail();
            }
            return true;
        }
        if (c == 'n' && text_.substr(pos_, 4) == "null") {
            pos_ += 4;
            return true;
        }
        return fail();
    }

    // The selected array, after its '['. The first rows are kept as text
    // positions until their columns are known, then read again as rows.
    bool parseRows(int depth) {
        std::vector<size_t> early;
        size_t items = 0;
        const bool ok = parseItems(depth, [&](int d) {
            skipWhite();
            bool itemOk = true;
            if (!peek('{')) {
                itemOk = skipValue(d);
            } else if (items < kColumnRows) {
                const size_t start = pos_;
                itemOk = enter(d) && collectColumns(d + 1, std::string(), 0);
                early.push_back(start);
            } else {
                itemOk = noColumns ? skipValue(d) : readRow(d);
            }
            if (itemOk && ++items == kColumnRows) finishColumns(early, d);
            return itemOk;
        });
        if (ok && items < kColumnRows) finishColumns(early, depth);
        return ok;
    }

    // After a row's '{': every member that is no array names a column, and
    // objects one level down give "outer.inner" names.
    bool collectColumns(int depth, const std::string& prefix, int level) {
        return parseMembers<true>(depth, [&](std::string_view key, int d) {
            skipWhite();
            if (peek('[')) return skipValue(d);
            if (peek('{')) {
                if (level != 0) return skipValue(d);
                return enter(d) && collectColumns(d + 1, prefix + std::string(key) + ".", 1);
            }
            columns_.Add(prefix + std::string(key));
            return skipValue(d);
        });
    }

    void finishColumns(const std::vector<size_t>& early, int depth) {
        if (columns_.names.empty()) {
            noColumns = true;
            return;
        }
        std::vector<TRptFieldDef> fields(columns_.names.size());
        for (size_t c = 0; c < fields.size(); ++c) fields[c].name = columns_.names[c];
        cursor = TRptSpoolCursor::CreateEmpty(fields);
        trie_ = std::make_unique<ColumnTrie>(columns_.names);
        values_.assign(fields.size(), TRptValue{});
        // These rows were checked already; reading them again cannot fail.
        const size_t resume = pos_;
        for (const size_t start : early) {
            pos_ = start;
            readRow(depth);
        }
        pos_ = resume;
    }

    // A row object at the read position, appended to the spool.
    bool readRow(int depth) {
        ++row_;
        for (TRptValue& v : values_) v = TRptValue{};
        if (!enter(depth) || !readMembers(0, depth + 1)) return false;
        cursor->AppendRow(values_);
        return true;
    }

    bool readMembers(size_t node, int depth) {
        return parseMembers<true>(depth, [&](std::string_view key, int d) {
            auto& next = trie_->nodes[node].next;
            const auto found = next.find(key);
            if (found == next.end()) return skipValue(d);
            const size_t child = found->second;
            ColumnTrie::Node& target = trie_->nodes[child];
            if (target.visited == row_) return skipValue(d);  // a repeated key: the first one counts
            target.visited = row_;
            skipWhite();
            if (peek('{')) {
                if (target.next.empty()) return skipValue(d);
                return enter(d) && readMembers(child, d + 1);
            }
            if (peek('[') || target.column < 0) return skipValue(d);
            return parseScalar(&values_[static_cast<size_t>(target.column)]);
        });
    }

    // After the opening quote. Moves past the closing quote; false when the
    // text ends first. A "\u" takes the next four bytes, whatever they are.
    bool skipString() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') continue;
            if (pos_ >= text_.size()) return false;
            if (text_[pos_++] == 'u') pos_ += std::min<size_t>(4, text_.size() - pos_);
        }
        return false;
    }

    // After the opening quote; false when the text ends first.
    bool parseString(std::string& out) {
        while (pos_ < text_.size()) {
            size_t run = pos_;
            while (run < text_.size() && text_[run] != '"' && text_[run] != '\\') ++run;
            out.append(text_.data() + pos_, run - pos_);
            pos_ = run;
            if (pos_ >= text_.size()) break;
            if (text_[pos_++] == '"') return true;
            if (pos_ >= text_.size()) return false;
            const char e = text_[pos_++];
            switch (e) {
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u':
                    readEscapedUnit(out);
                    break;
                default:
                    out.push_back(e);  // '"', '\\', '/' and any unknown escape
                    break;
            }
        }
        return false;
    }

    // After "\u": one code unit, or a surrogate pair when a low unit follows.
    void readEscapedUnit(std::string& out) {
        const uint32_t unit = readHex4();
        if (unit >= 0xD800 && unit <= 0xDBFF && pos_ + 1 < text_.size() && text_[pos_] == '\\' &&
            text_[pos_ + 1] == 'u') {
            const size_t back = pos_;
            pos_ += 2;
            const uint32_t low = readHex4();
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + (unit - 0xD800) * 1024 + (low - 0xDC00));
                return;
            }
            pos_ = back;  // not a low unit: that escape is read again on its own
        }
        AppendUtf8(out, unit);
    }

    // Up to four hexadecimal digits; any other byte counts as 0.
    uint32_t readHex4() {
        uint32_t v = 0;
        for (int i = 0; i < 4 && pos_ < text_.size(); ++i) {
            const char c = text_[pos_++];
            uint32_t d = 0;
            if (c >= '0' && c <= '9')
                d = static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                d = static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                d = static_cast<uint32_t>(c - 'A' + 10);
            v = v * 16 + d;
        }
        return v;
    }

    std::string_view text_;
    size_t pos_ = 0;
    std::vector<std::string> path_;
    ColumnList columns_;
    std::unique_ptr<ColumnTrie> trie_;
    std::vector<TRptValue> values_;
    uint64_t row_ = 0;
};

}  // namespace

std::string TRptJsonProvider::ProviderName() { return "json"; }

IPtr<IRptCursor> TRptJsonProvider::Open(const std::string& source, const std::string& query,
                                        const std::vector<TRptParam>& params) {
    std::string file;
    std::string_view data;
    if (source.size() > 4 && dstr::SameText(std::string_view(source).substr(0, 5), "text:")) {
        data = std::string_view(source).substr(5);
    } else {
        if (!RptReadFileUtf8Path(source, file)) throw ERptDataError(4002, "JSON file not found: " + source);
        data = file;
        if (HasBom(data)) data.remove_prefix(3);
    }

    const std::string path = dstr::Trim(RptSubstParams(query, params));
    std::vector<std::string> parts;
    if (!path.empty()) parts = dstr::Split(path, ".", false);
    JStream stream(data, parts);
    stream.Run();
    if (stream.tooDeep) throw ERptDataError(4003, "JSON: nesting too deep");
    if (stream.error) throw ERptDataError(4008, "JSON: parse error");
    switch (stream.pathEnd) {
        case JStream::PathEnd::kNonObject:
            throw ERptDataError(
                4003, "JSON: path segment \"" + parts[stream.pathLevel] + "\" applied to a non-object");
        case JStream::PathEnd::kNotFound:
            throw ERptDataError(4003, "JSON: path segment \"" + parts[stream.pathLevel] + "\" not found");
        case JStream::PathEnd::kNotArray:
            throw ERptDataError(4003, "JSON: path does not resolve to an array of rows");
        case JStream::PathEnd::kArray:
            break;
    }
    if (stream.noColumns || !stream.cursor) throw ERptDataError(4008, "JSON: rows contain no scalar fields");
    return stream.cursor;
}

}  // namespace zorva
