#include "report/rpt_xml_provider.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "foundation/strings.h"
#include "foundation/utf8_files.h"
#include "foundation/xml_scan.h"
#include "foundation/xml_tree.h"
#include "report/rpt_error.h"
#include "report/rpt_interop.h"

namespace zorva {

namespace {

// Rows beyond this many add no columns.
constexpr size_t kColumnScanRows = 64;

bool HasBom(const std::string& s) {
    return s.size() >= 3 && static_cast<unsigned char>(s[0]) == 0xEF &&
           static_cast<unsigned char>(s[1]) == 0xBB && static_cast<unsigned char>(s[2]) == 0xBF;
}

void AddColumn(std::vector<std::string>& columns, std::string_view name) {
    for (const std::string& c : columns)
        if (dstr::SameText(c, name)) return;
    columns.emplace_back(name);
}

std::string_view LocalNameOf(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// What a row offers its cells: its attributes (names unique ignoring ASCII
// case) and its child elements in order.
struct RowRecord {
    struct Child {
        std::string name;  // local name
        bool leaf = true;  // no child elements of its own
        std::string text;  // decoded character data, for a leaf
    };
    std::vector<XmlAttr> attrs;
    std::vector<Child> children;
    size_t attrCount = 0;  // in use; the slots beyond keep their buffers
    size_t childCount = 0;
};

// Reads the document with the steps XmlParse takes to build its tree, but in
// one pass that keeps only the row elements the path selects, and of them only what cells
// need; every other element is walked and forgotten. Only the first rows,
// which decide the columns, are held until the columns are known.
class XmlRowReader {
public:
    XmlRowReader(std::string_view text, const std::vector<std::string>& parts) : scan_(text), parts_(parts) {}

    enum class Result { kOk, kNoTree, kWrongRoot };
    std::string rootName;  // local name, for the wrong-root message
    std::vector<std::string> columns;
    IPtr<TRptSpoolCursor> cursor;

    Result Run() {
        if (!scan_.SkipProlog()) return Result::kNoTree;
        rootName = std::string(LocalNameOf(scan_.StartTagName()));
        const bool rightRoot = dstr::SameText(rootName, parts_[0]);
        ReadAttributes(nullptr);
        if (scan_.FinishStartTag()) {
            open_.push_back({rightRoot ? kPath : kOther, 1});
            if (!ReadContent()) return Result::kNoTree;
        }
        if (!rightRoot) return Result::kWrongRoot;
        if (!cursor) StartSpool();
        return Result::kOk;
    }

private:
    enum Role { kPath, kRow, kRowChild, kOther };
    struct Open {
        Role role;
        size_t level;  // for kPath: the element's level, the root's being 1
    };

    // Attributes of a start tag; kept in `row` when it is given, where a
    // repeated name (ignoring ASCII case) replaces the value in its first
    // place.
    void ReadAttributes(RowRecord* row) {
        if (row) {
            row->attrCount = 0;
            attrIndex_.clear();
        }
        std::string_view name, raw;
        while (scan_.NextAttribute(name, raw))
            if (row) KeepAttribute(*row, name, raw);
    }

    void KeepAttribute(RowRecord& row, std::string_view name, std::string_view raw) {
        // Few attributes are compared in turn; many go through an index so a
        // tag with very many of them is not read in quadratic time.
        constexpr size_t kLinear = 8;
        size_t slot = row.attrCount;
        if (row.attrCount < kLinear) {
            for (size_t i = 0; i < row.attrCount; ++i)
                if (dstr::SameText(row.attrs[i].name, name)) slot = i;
        } else {
            if (attrIndex_.empty())
                for (size_t i = 0; i < row.attrCount; ++i)
                    attrIndex_.emplace(AnsiLowerCase(row.attrs[i].name), i);
            slot = attrIndex_.try_emplace(AnsiLowerCase(name), row.attrCount).first->second;
        }
        if (slot == row.attrCount) {
            if (row.attrs.size() == row.attrCount) row.attrs.emplace_back();
            row.attrs[slot].name.assign(name);
            ++row.attrCount;
        }
        row.attrs[slot].value = XmlDecodeEntities(raw);
    }

    bool ReadContent() {
        while (!open_.empty()) {
            const Open current = open_.back();
            std::string_view raw;
            switch (scan_.NextContent(raw)) {
                case XmlScanner::Content::kEnd:
                    // Truncated input: every open element keeps what was read.
                    while (!open_.empty()) Close();
                    break;
                case XmlScanner::Content::kText:
                case XmlScanner::Content::kCData:
                    if (current.role == kRowChild) raw_.append(raw);
                    break;
                case XmlScanner::Content::kEndTag:
                    Close();
                    break;
                case XmlScanner::Content::kSkipped:
                    break;
                case XmlScanner::Content::kStartTag:
                    if (open_.size() >= kXmlMaxDepth) return false;
                    StartElement(current);
                    break;
            }
        }
        return true;
    }

    void StartElement(const Open& parent) {
        const std::string_view name = scan_.StartTagName();
        Role role = kOther;
        size_t level = 0;
        if (parent.role == kPath && dstr::SameText(LocalNameOf(name), parts_[parent.level])) {
            level = parent.level + 1;
            role = level == parts_.size() ? kRow : kPath;
        } else if (parent.role == kRow) {
            role = kRowChild;
        } else if (parent.role == kRowChild) {
            row_.children[row_.childCount - 1].leaf = false;
        }
        if (role == kRow) row_.childCount = 0;
        ReadAttributes(role == kRow ? &row_ : nullptr);
        if (role == kRowChild) {
            if (row_.children.size() == row_.childCount) row_.children.emplace_back();
            RowRecord::Child& child = row_.children[row_.childCount++];
            child.name.assign(LocalNameOf(name));
            child.leaf = true;
            child.text.clear();
            raw_.clear();
        }
        if (scan_.FinishStartTag()) {
            open_.push_back({role, level});
        } else if (role == kRow) {
            EndRow();
        }
    }

    void Close() {
        const Role role = open_.back().role;
        open_.pop_back();
        if (role == kRowChild) {
            RowRecord::Child& child = row_.children[row_.childCount - 1];
            if (child.leaf) child.text = XmlDecodeEntities(raw_);
        } else if (role == kRow) {
            EndRow();
        }
    }

    void EndRow() {
        if (cursor) {
            AppendRow(row_);
            return;
        }
        early_.push_back(row_);
        if (early_.size() == kColumnScanRows) StartSpool();
    }

    // The first rows name the columns: attributes first, then leaf children.
    void StartSpool() {
        for (const RowRecord& row : early_) {
            for (size_t a = 0; a < row.attrCount; ++a) AddColumn(columns, row.attrs[a].name);
            for (size_t c = 0; c < row.childCount; ++c)
                if (row.children[c].leaf) AddColumn(columns, row.children[c].name);
        }
        std::vector<TRptFieldDef> fields(columns.size());
        for (size_t c = 0; c < columns.size(); ++c) fields[c].name = columns[c];
        cursor = TRptSpoolCursor::CreateEmpty(fields);
        values_.assign(columns.size(), TRptValue{});
        if (!columns.empty())
            for (const RowRecord& row : early_) AppendRow(row);
        early_.clear();
        early_.shrink_to_fit();
    }

    // An attribute wins over a child of the same name; a child that has
    // children of its own gives null.
    void AppendRow(const RowRecord& row) {
        if (columns.empty()) return;
        for (size_t c = 0; c < columns.size(); ++c) {
            const std::string* text = nullptr;
            for (size_t a = 0; a < row.attrCount && !text; ++a) {
                // Attribute names are unique, so starting at the column's own
                // place finds the same one in the usual case at once.
                const XmlAttr& attr = row.attrs[(a + c) % row.attrCount];
                if (dstr::SameText(attr.name, columns[c])) text = &attr.value;
            }
            bool found = text != nullptr;
            for (size_t k = 0; k < row.childCount && !found; ++k) {
                const RowRecord::Child& child = row.children[k];
                if (!dstr::SameText(child.name, columns[c])) continue;
                found = true;
                if (child.leaf) text = &child.text;
            }
            if (!text) {
                values_[c] = RVNull();
                continue;
            }
            one_[0] = *text;
            values_[c] = RptCellValue(*text, RptInferKind(one_));
        }
        cursor->AppendRow(values_);
    }

    XmlScanner scan_;
    const std::vector<std::string>& parts_;
    std::vector<Open> open_;
    RowRecord row_;
    std::string raw_;
    std::unordered_map<std::string, size_t> attrIndex_;
    std::vector<RowRecord> early_;
    std::vector<TRptValue> values_;
    std::vector<std::string> one_ = std::vector<std::string>(1);
};

}  // namespace

std::string TRptXmlProvider::ProviderName() { return "xml"; }

IPtr<IRptCursor> TRptXmlProvider::Open(const std::string& source, const std::string& query,
                                       const std::vector<TRptParam>& params) {
    std::string data;
    if (source.size() > 4 && dstr::SameText(std::string_view(source).substr(0, 5), "text:")) {
        data = source.substr(5);
    } else {
        if (!RptReadFileUtf8Path(source, data)) throw ERptDataError(4002, "XML file not found: " + source);
        if (HasBom(data)) data.erase(0, 3);
    }

    // The path is checked before the document is parsed, so a bad query costs nothing.
    const std::string path = dstr::Trim(RptSubstParams(query, params));
    if (path.empty()) throw ERptDataError(4003, "XML: row path required (e.g. \"orders/order\")");
    const std::vector<std::string> parts = dstr::Split(path, "/", false);
    if (parts.size() < 2) throw ERptDataError(4003, "XML: path must be root/.../rowElement");

    XmlRowReader reader(data, parts);
    switch (reader.Run()) {
        case XmlRowReader::Result::kNoTree:
            throw ERptDataError(4008, "XML: parse error");
        case XmlRowReader::Result::kWrongRoot:
            throw ERptDataError(
                4003, "XML: root element is \"" + reader.rootName + "\", path expects \"" + parts[0] + "\"");
        case XmlRowReader::Result::kOk:
            break;
    }
    if (reader.columns.empty())
        throw ERptDataError(4008, "XML: row elements have no attributes or leaf children");
    return reader.cursor;
}

}  // namespace zorva
