// The report definition XML as a whole: the root, the page, data sources,
// parameters, variables and styles. The bands live in rpt_xml_bands.cpp.
#include <vector>

#include "foundation/strings.h"
#include "foundation/xml_tree.h"
#include "report/rpt_xml.h"
#include "report/rpt_xml_bands.h"
#include "report/rpt_xml_check.h"
#include "report/rpt_xml_rules.h"

namespace zorva {

using namespace rptxml;

namespace {

// Raised when the text gives no usable tree: XmlWellFormed refuses it or XmlParse returns null.
constexpr int32_t kErrParse = 2001;
// Raised when the XML itself is sound but its content is not: a wrong root, or a data source
// without an alias.
constexpr int32_t kErrContent = 2002;

// AttrF and AttrI fall back for each attribute on its own, so a page that gives just width="100"
// still gets height 297 and margins of 10.
void ReadPage(const XmlNode& node, TRptPageDef& page) {
    page.width = AttrF(node, "width", 210);
    page.height = AttrF(node, "height", 297);
    page.marginLeft = AttrF(node, "marginLeft", 10);
    page.marginTop = AttrF(node, "marginTop", 10);
    page.marginRight = AttrF(node, "marginRight", 10);
    page.marginBottom = AttrF(node, "marginBottom", 10);
    page.columns = AttrI(node, "columns", 1);
    page.columnGap = AttrF(node, "columnGap", 5);
}

// Takes every child as a data source whatever its element name, in document order. Only the alias
// is required; the other attributes become empty strings when missing.
void ReadDataSources(const XmlNode& section, TRptReport& report) {
    for (size_t i = 0; i < section.children.size(); ++i) {
        const XmlNode& node = *section.children[i];
        TRptDataSourceDef def;
        def.alias = AttrText(node, "alias");
        def.provider = AttrText(node, "provider");
        def.conn = AttrText(node, "conn");
        def.query = AttrText(node, "query");
        def.masterAlias = AttrText(node, "masterAlias");
        def.masterField = AttrText(node, "masterField");
        def.detailField = AttrText(node, "detailField");
        // The context names the zero-based position, since there is no alias to name it by: a
        // fault in the second child reads datasources[1]. FmtErr throws, so the sources already
        // added are dropped along with the unfinished report.
        if (def.alias.empty())
            FmtErr(kErrContent, "datasources[" + IntText(static_cast<int64_t>(i)) + "]",
                   "datasource requires alias=");
        report.AddDataSource(def);
    }
}

// Sets each field it reads from an attribute or a default, so the result does not depend on what
// the style held before. A missing name becomes Default, but name="" stays empty, because AttrText
// falls back only when the attribute is absent.
void ReadStyle(const XmlNode& node, TRptStyle& style) {
    style.name = AttrText(node, "name", "Default");
    style.fontName = AttrText(node, "fontName", "Helvetica");
    style.fontSize = AttrF(node, "fontSize", 10);
    style.bold = AttrB(node, "bold", false);
    style.italic = AttrB(node, "italic", false);
    style.underline = AttrB(node, "underline", false);
    style.textColor = AttrC(node, "textColor", 0);
    // The fallback is kRptNoColor rather than 0, because 0 is itself a color value, as the text
    // and border defaults show.
    style.backColor = AttrC(node, "backColor", kRptNoColor);
    style.borderColor = AttrC(node, "borderColor", 0);
    style.borderWidth = AttrF(node, "borderWidth", 0);
    style.hAlign = AttrHAlign(node, "hAlign", kRptHAlignLeft);
    style.vAlign = AttrVAlign(node, "vAlign", kRptVAlignTop);
    style.padLeft = AttrF(node, "padLeft", 0.5);
    style.padTop = AttrF(node, "padTop", 0.5);
    style.padRight = AttrF(node, "padRight", 0.5);
    style.padBottom = AttrF(node, "padBottom", 0.5);
}

std::unique_ptr<XmlNode> NewNode(const char* name) { return std::make_unique<XmlNode>(name); }

// AddChild appends, so the last child is the node just made. The parent owns it; the reference is
// for filling it in and must not outlive the tree.
XmlNode& AddNode(XmlNode& parent, const char* name) {
    parent.AddChild(NewNode(name));
    return *parent.children.back();
}

void WritePage(const TRptPageDef& page, XmlNode& node) {
    node.SetAttr("width", FloatText(page.width));
    node.SetAttr("height", FloatText(page.height));
    node.SetAttr("marginLeft", FloatText(page.marginLeft));
    node.SetAttr("marginTop", FloatText(page.marginTop));
    node.SetAttr("marginRight", FloatText(page.marginRight));
    node.SetAttr("marginBottom", FloatText(page.marginBottom));
    node.SetAttr("columns", IntText(page.columns));
    node.SetAttr("columnGap", FloatText(page.columnGap));
}

// Writes the attribute names ReadStyle looks up, so a field added to one must be added to the
// other or it is lost between save and load.
void WriteStyle(const TRptStyle& style, XmlNode& node) {
    node.SetAttr("name", style.name);
    node.SetAttr("fontName", style.fontName);
    node.SetAttr("fontSize", FloatText(style.fontSize));
    node.SetAttr("bold", BoolText(style.bold));
    node.SetAttr("italic", BoolText(style.italic));
    node.SetAttr("underline", BoolText(style.underline));
    // Eight digits cover all 32 bits, leading zeros included: 0xFF is written as 000000FF, and
    // AttrC reads the same value back.
    node.SetAttr("textColor", IntToHex(style.textColor, 8));
    node.SetAttr("backColor", IntToHex(style.backColor, 8));
    node.SetAttr("borderColor", IntToHex(style.borderColor, 8));
    node.SetAttr("borderWidth", FloatText(style.borderWidth));
    // Alignments go out as numbers, which AttrHAlign and AttrVAlign accept as well as the words.
    node.SetAttr("hAlign", IntText(style.hAlign));
    node.SetAttr("vAlign", IntText(style.vAlign));
    node.SetAttr("padLeft", FloatText(style.padLeft));
    node.SetAttr("padTop", FloatText(style.padTop));
    node.SetAttr("padRight", FloatText(style.padRight));
    node.SetAttr("padBottom", FloatText(style.padBottom));
}

}  // namespace

// Checks the structure, parses, repairs repeated attributes and only then fills a new report. Any
// refusal leaves through FmtErr as an exception, so a caller never gets a half-read report.
std::unique_ptr<TRptReport> RptReportFromXml(const std::string& text) {
    // Editors often save UTF-8 with a byte-order mark; it is no part of the XML.
    const bool bom = text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
    // The check and the parse must both see this same string: firstValues identifies elements by
    // their count in it, and RestoreFirstValues applies those counts to the tree.
    const std::string xml = bom ? text.substr(3) : text;
    std::vector<TFirstAttrValue> firstValues;
    std::string fault;
    if (!XmlWellFormed(xml, firstValues, &fault)) FmtErr(kErrParse, "", ".zrpt XML parse error at " + fault);
    const std::unique_ptr<XmlNode> root = XmlParse(xml);
    if (!root) FmtErr(kErrParse, "", ".zrpt XML parse error");
    // Must come before the first attribute is read. For name="a" name="b" the tree holds b until
    // this call puts a back.
    RestoreFirstValues(*root, firstValues);

    auto report = std::make_unique<TRptReport>();
    // The comparison ignores case, so a root named REPORT is accepted too.
    if (!dstr::SameText(root->LocalName(), "report"))
        FmtErr(kErrContent, std::string(root->LocalName()), "Root element must be <report>");
    report->name = AttrText(*root, "name", "Report");
    report->tagLangVersion = AttrI(*root, "tagLangVersion", 1);

    // Fills the page the new report already has; without a page element that page stays as it was
    // constructed.
    if (const XmlNode* page = root->FindChild("page")) ReadPage(*page, *report->page);
    if (const XmlNode* section = root->FindChild("datasources")) ReadDataSources(*section, *report);
    // As with data sources, the children's element names are not looked at, and a missing name or
    // default gives an empty string.
    if (const XmlNode* section = root->FindChild("params")) {
        for (const auto& node : section->children)
            report->AddParam(TRptParamDef{AttrText(*node, "name"), AttrText(*node, "default")});
    }
    if (const XmlNode* section = root->FindChild("variables")) {
        for (const auto& node : section->children)
            report->AddVariable(TRptVariableDef{AttrText(*node, "name"), AttrText(*node, "init")});
    }
    if (const XmlNode* section = root->FindChild("styles")) {
        // The style is handed to the report first and filled in afterwards, through what AddStyle
        // returns.
        for (const auto& node : section->children)
            ReadStyle(*node, *report->AddStyle(std::make_unique<TRptStyle>()));
    }
    // Bands are read last, when the page, data sources, parameters, variables and styles are
    // already in the report.
    if (const XmlNode* section = root->FindChild("bands")) ReadBands(*section, *report);
    return report;
}

// Builds the tree in memory and serializes it at the end. Every section element is created even
// when its list is empty, and list order is kept, so reading the result adds the items in the same
// order.
std::string RptReportToXml(const TRptReport& report) {
    XmlNode root("report");
    root.SetAttr("name", report.name);
    root.SetAttr("tagLangVersion", IntText(report.tagLangVersion));
    // A fixed value; RptReportFromXml does not read it.
    root.SetAttr("romVersion", "1");

    XmlNode& page = AddNode(root, "page");
    // A report without a page is written with the values of a default-constructed one, so the page
    // element always carries its full set of attributes.
    if (report.page)
        WritePage(*report.page, page);
    else
        WritePage(TRptPageDef(), page);

    XmlNode& datasources = AddNode(root, "datasources");
    for (const TRptDataSourceDef& def : report.datasources) {
        XmlNode& node = AddNode(datasources, "datasource");
        node.SetAttr("alias", def.alias);
        node.SetAttr("provider", def.provider);
        node.SetAttr("conn", def.conn);
        node.SetAttr("query", def.query);
        // The three link attributes depend on masterAlias alone. When it is empty, masterField and
        // detailField are left out too and read back as empty strings.
        if (!def.masterAlias.empty()) {
            node.SetAttr("masterAlias", def.masterAlias);
            node.SetAttr("masterField", def.masterField);
            node.SetAttr("detailField", def.detailField);
        }
    }

    XmlNode& params = AddNode(root, "params");
    for (const TRptParamDef& def : report.params) {
        XmlNode& node = AddNode(params, "param");
        node.SetAttr("name", def.name);
        node.SetAttr("default", def.defaultExpr);
    }

    XmlNode& variables = AddNode(root, "variables");
    for (const TRptVariableDef& def : report.variables) {
        XmlNode& node = AddNode(variables, "variable");
        node.SetAttr("name", def.name);
        node.SetAttr("init", def.init);
    }

    XmlNode& styles = AddNode(root, "styles");
    for (const auto& style : report.styles) WriteStyle(*style, AddNode(styles, "style"));

    WriteBands(report, AddNode(root, "bands"));
    // The declaration is put in front as plain text, with no byte-order mark before it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + XmlSerialize(&root);
}

}  // namespace zorva
