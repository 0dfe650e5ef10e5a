#include "report/rpt_xml_provider.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "foundation/strings.h"
#include "foundation/utf8_files.h"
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

// The elements reached by following parts[1..] down from the root, in
// document order. An explicit stack keeps long paths off the call stack.
std::vector<const XmlNode*> SelectRows(const XmlNode& root, const std::vector<std::string>& parts) {
    std::vector<const XmlNode*> rows;
    struct Step {
        const XmlNode* node;
        size_t level;  // the node's level; the root is at 1
        size_t nextChild;
    };
    std::vector<Step> stack{{&root, 1, 0}};
    while (!stack.empty()) {
        Step& top = stack.back();
        if (top.level == parts.size()) {
            rows.push_back(top.node);
            stack.pop_back();
            continue;
        }
        if (top.nextChild >= top.node->children.size()) {
            stack.pop_back();
            continue;
        }
        const XmlNode* child = top.node->children[top.nextChild++].get();
        const size_t level = top.level;
        if (child && dstr::SameText(child->LocalName(), parts[level])) stack.push_back({child, level + 1, 0});
    }
    return rows;
}

TRptValue CellOf(const XmlNode& row, const std::string& column) {
    std::string text;
    if (!row.AttrValue(column, text)) {
        const XmlNode* child = row.FindChild(column);
        if (!child || child->HasElementChildren()) return RVNull();
        text = child->text;
    }
    return RptCellValue(text, RptInferKind({text}));
}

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

    const std::unique_ptr<XmlNode> root = XmlParse(data);
    if (!root) throw ERptDataError(4008, "XML: parse error");
    if (!dstr::SameText(root->LocalName(), parts[0]))
        throw ERptDataError(4003, "XML: root element is \"" + std::string(root->LocalName()) +
                                      "\", path expects \"" + parts[0] + "\"");

    const std::vector<const XmlNode*> rows = SelectRows(*root, parts);

    std::vector<std::string> columns;
    const size_t scanned = std::min(rows.size(), kColumnScanRows);
    for (size_t r = 0; r < scanned; ++r) {
        const XmlNode& row = *rows[r];
        for (const XmlAttr& a : row.attrs) AddColumn(columns, a.name);
        for (const auto& child : row.children)
            if (child && !child->HasElementChildren()) AddColumn(columns, child->LocalName());
    }
    if (columns.empty()) throw ERptDataError(4008, "XML: row elements have no attributes or leaf children");

    std::vector<TRptFieldDef> fields(columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        fields[c].name = columns[c];
        fields[c].kind = kRptVNull;
    }
    IPtr<TRptSpoolCursor> cursor = TRptSpoolCursor::CreateEmpty(fields);
    std::vector<TRptValue> values(columns.size());
    for (const XmlNode* row : rows) {
        for (size_t c = 0; c < columns.size(); ++c) values[c] = CellOf(*row, columns[c]);
        cursor->AppendRow(values);
    }
    return cursor;
}

}  // namespace zorva
