#include "report/rpt_json_provider.h"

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
// from exhausting the stack, and freeing the tree recurses no deeper.
constexpr int kMaxDepth = 512;

enum JKind { kJNull = 0, kJBool = 1, kJNumber = 2, kJString = 3, kJObject = 4, kJArray = 5 };

struct JVal {
    JKind kind = kJNull;
    bool boolean = false;
    std::string text;  // a number's text as written, or a string's decoded UTF-8
    std::vector<std::pair<std::string, std::unique_ptr<JVal>>> members;
    std::vector<std::unique_ptr<JVal>> items;
};

bool HasBom(const std::string& s) {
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

class JParser {
public:
    explicit JParser(std::string_view text) : text_(text) {}

    bool error = false;
    bool tooDeep = false;

    std::unique_ptr<JVal> parseValue(int depth = 0) {
        skipWhite();
        if (pos_ >= text_.size()) return fail();
        const char c = text_[pos_];
        auto v = std::make_unique<JVal>();
        if (c == '"') {
            ++pos_;
            v->kind = kJString;
            if (!parseString(v->text)) return fail();
        } else if (c == '-' || IsDigit(c)) {
            const size_t start = pos_;
            if (c == '-') ++pos_;
            while (pos_ < text_.size() && IsNumberByte(text_[pos_])) ++pos_;
            v->kind = kJNumber;
            v->text = std::string(text_.substr(start, pos_ - start));
        } else if (c == 't' || c == 'f') {
            v->kind = kJBool;
            if (text_.substr(pos_, 4) == "true") {
                v->boolean = true;
                pos_ += 4;
            } else if (text_.substr(pos_, 5) == "false") {
                pos_ += 5;
            } else {
                return fail();
            }
        } else if (c == 'n') {
            if (text_.substr(pos_, 4) != "null") return fail();
            pos_ += 4;
        } else if (c == '[' || c == '{') {
            if (depth >= kMaxDepth) {
                tooDeep = true;
                return fail();
            }
            ++pos_;
            if (!(c == '[' ? parseArray(*v, depth + 1) : parseObject(*v, depth + 1))) return fail();
        } else {
            return fail();
        }
        return v;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsNumberByte(char c) {
        return IsDigit(c) || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
    }

    std::unique_ptr<JVal> fail() {
        error = true;
        return nullptr;
    }

    void skipWhite() {
        while (pos_ < text_.size() &&
               (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
            ++pos_;
    }

    bool peek(char c) const { return pos_ < text_.size() && text_[pos_] == c; }

    bool parseArray(JVal& v, int depth) {
        v.kind = kJArray;
        skipWhite();
        if (peek(']')) {
            ++pos_;
            return true;
        }
        for (;;) {
            std::unique_ptr<JVal> item = parseValue(depth);
            if (!item) return false;
            v.items.push_back(std::move(item));
            skipWhite();
            if (peek(',')) {
                ++pos_;
            } else if (peek(']')) {
                ++pos_;
                return true;
            } else {
                return false;
            }
        }
    }

    bool parseObject(JVal& v, int depth) {
        v.kind = kJObject;
        skipWhite();
        if (peek('}')) {
            ++pos_;
            return true;
        }
        for (;;) {
            skipWhite();
            if (!peek('"')) return false;
            ++pos_;
            std::string key;
            if (!parseString(key)) return false;
            skipWhite();
            if (!peek(':')) return false;
            ++pos_;
            std::unique_ptr<JVal> value = parseValue(depth);
            if (!value) return false;
            v.members.emplace_back(std::move(key), std::move(value));
            skipWhite();
            if (peek(',')) {
                ++pos_;
            } else if (peek('}')) {
                ++pos_;
                return true;
            } else {
                return false;
            }
        }
    }

    // After the opening quote; false when the text ends first.
    bool parseString(std::string& out) {
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') return true;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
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
};

// The first member of each key, per object, built when first asked: rows of
// many members and many columns stay linear.
class MemberIndex {
public:
    const JVal* Find(const JVal& object, std::string_view key) {
        auto [it, fresh] = cache_.try_emplace(&object);
        if (fresh)
            for (const auto& m : object.members) it->second.try_emplace(m.first, m.second.get());
        const auto found = it->second.find(key);
        return found == it->second.end() ? nullptr : found->second;
    }
    void Clear() { cache_.clear(); }

private:
    std::unordered_map<const JVal*, std::unordered_map<std::string_view, const JVal*>> cache_;
};

// A column name is split at its first "." into a member holding an object
// and the rest, looked up there the same way.
const JVal* LookUp(MemberIndex& index, const JVal& row, std::string_view name) {
    const JVal* current = &row;
    for (;;) {
        const size_t dot = name.find('.');
        const JVal* member = index.Find(*current, name.substr(0, dot));
        if (dot == std::string_view::npos || !member) return member;
        if (member->kind != kJObject) return nullptr;
        current = member;
        name = name.substr(dot + 1);
    }
}

TRptValue ToValue(const JVal* v) {
    if (!v) return RVNull();
    switch (v->kind) {
        case kJBool:
            return RVBool(v->boolean);
        case kJNumber: {
            int64_t i = 0;
            if (TryStrToInt64(v->text, i)) return RVInt(i);
            double d = 0;
            return RVFloat(TryStrToFloat(v->text, d) ? d : 0.0);
        }
        case kJString:
            return RVStr(v->text);
        default:
            return RVNull();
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

void CollectColumns(const JVal& object, const std::string& prefix, int depth, ColumnList& columns) {
    for (const auto& [key, value] : object.members) {
        if (value->kind == kJArray) continue;
        if (value->kind == kJObject) {
            if (depth == 0) CollectColumns(*value, prefix + key + ".", 1, columns);
            continue;
        }
        columns.Add(prefix + key);
    }
}

}  // namespace

std::string TRptJsonProvider::ProviderName() { return "json"; }

IPtr<IRptCursor> TRptJsonProvider::Open(const std::string& source, const std::string& query,
                                        const std::vector<TRptParam>& params) {
    std::string data;
    if (source.size() > 4 && dstr::SameText(std::string_view(source).substr(0, 5), "text:")) {
        data = source.substr(5);
    } else {
        if (!RptReadFileUtf8Path(source, data)) throw ERptDataError(4002, "JSON file not found: " + source);
        if (HasBom(data)) data.erase(0, 3);
    }

    JParser parser(data);
    const std::unique_ptr<JVal> root = parser.parseValue();
    if (parser.tooDeep) throw ERptDataError(4003, "JSON: nesting too deep");
    if (parser.error || !root) throw ERptDataError(4008, "JSON: parse error");

    const JVal* selected = root.get();
    const std::string path = dstr::Trim(RptSubstParams(query, params));
    if (!path.empty()) {
        for (const std::string& part : dstr::Split(path, ".", false)) {
            if (selected->kind != kJObject)
                throw ERptDataError(4003, "JSON: path segment \"" + part + "\" applied to a non-object");
            const JVal* next = nullptr;
            for (const auto& m : selected->members) {
                if (m.first == part) {
                    next = m.second.get();
                    break;
                }
            }
            if (!next) throw ERptDataError(4003, "JSON: path segment \"" + part + "\" not found");
            selected = next;
        }
    }
    if (selected->kind != kJArray)
        throw ERptDataError(4003, "JSON: path does not resolve to an array of rows");

    ColumnList columns;
    for (size_t i = 0; i < selected->items.size() && i < kColumnRows; ++i)
        if (selected->items[i]->kind == kJObject) CollectColumns(*selected->items[i], "", 0, columns);
    if (columns.names.empty()) throw ERptDataError(4008, "JSON: rows contain no scalar fields");

    std::vector<TRptFieldDef> fields(columns.names.size());
    for (size_t c = 0; c < fields.size(); ++c) {
        fields[c].name = columns.names[c];
        fields[c].kind = kRptVNull;
    }

    IPtr<TRptSpoolCursor> cursor = TRptSpoolCursor::CreateEmpty(fields);
    std::vector<TRptValue> values(fields.size());
    MemberIndex index;
    for (const auto& item : selected->items) {
        if (item->kind != kJObject) continue;
        for (size_t c = 0; c < fields.size(); ++c) values[c] = ToValue(LookUp(index, *item, fields[c].name));
        index.Clear();
        cursor->AppendRow(values);
    }
    return cursor;
}

}  // namespace zorva
