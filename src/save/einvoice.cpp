// The XMP packet of a hybrid e-invoice: PDF/A-3 identification, the
// profile's own block and the extension schema that declares it.

#include <string>
#include <string_view>

#include "save/conformance.h"
#include "save/xmp_packet.h"

namespace zorva {

namespace {

// Builds the XMP packet of an e-invoice target by joining text. BuildFacturXMP turns the target
// code into a row of kProfiles, and that row feeds both ProfileBlock, which writes the invoice
// properties, and ExtensionBlock, which declares them. Because both take the prefix and namespace
// from the same row, the declaration matches the properties it describes. The PDF/A identification
// goes in front, and XmpPacketWrap encloses the three blocks. No state is kept between calls.
struct InvoiceProfile {
    const char* level;
    const char* prefix;
    const char* ns;
    const char* fileName;
};

// Rows for codes 4 to 6 use this namespace and the later ones kFacturX. XML compares namespaces as
// exact strings, so the closing # belongs to the name.
constexpr const char* kFerd = "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#";
constexpr const char* kFacturX = "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#";

// By target code 4..17.
constexpr InvoiceProfile kProfiles[] = {
    {"BASIC", "zf", kFerd, "ZUGFeRD-invoice.xml"},       {"COMFORT", "zf", kFerd, "ZUGFeRD-invoice.xml"},
    {"EXTENDED", "zf", kFerd, "ZUGFeRD-invoice.xml"},    {"MINIMUM", "fx", kFacturX, "zugferd-invoice.xml"},
    {"BASIC", "fx", kFacturX, "zugferd-invoice.xml"},    {"BASIC WL", "fx", kFacturX, "zugferd-invoice.xml"},
    {"EN 16931", "fx", kFacturX, "zugferd-invoice.xml"}, {"EXTENDED", "fx", kFacturX, "zugferd-invoice.xml"},
    {"MINIMUM", "fx", kFacturX, "factur-x.xml"},         {"BASIC", "fx", kFacturX, "factur-x.xml"},
    {"BASIC WL", "fx", kFacturX, "factur-x.xml"},        {"EN 16931", "fx", kFacturX, "factur-x.xml"},
    {"EXTENDED", "fx", kFacturX, "factur-x.xml"},        {"XRECHNUNG", "fx", kFacturX, "xrechnung.xml"},
};

// The value goes in without XML escaping, so it must hold no ampersand or less-than sign; the
// callers here pass only constants of this file.
std::string Element(std::string_view prefix, std::string_view name, std::string_view value) {
    std::string s = "<";
    s.append(prefix).append(":").append(name).append(">").append(value);
    return s.append("</").append(prefix).append(":").append(name).append(">");
}

// Only name and description vary: each property is declared as Text and as external, the PDF/A
// category for values that a user supplies.
std::string PropertyLine(std::string_view name, std::string_view description) {
    return "     <rdf:li rdf:parseType=\"Resource\">" + Element("pdfaProperty", "name", name) +
           Element("pdfaProperty", "valueType", "Text") + Element("pdfaProperty", "category", "external") +
           Element("pdfaProperty", "description", description) + "</rdf:li>\n";
}

// The four property names must stay the same as those ExtensionBlock declares; a property added
// here needs a PropertyLine there too.
std::string ProfileBlock(const InvoiceProfile& p) {
    const std::string_view prefix = p.prefix;
    std::string lines = "   " + Element(prefix, "DocumentType", "INVOICE") + "\n";
    lines += "   " + Element(prefix, "DocumentFileName", p.fileName) + "\n";
    lines += "   " + Element(prefix, "Version", "1.0") + "\n";
    lines += "   " + Element(prefix, "ConformanceLevel", p.level) + "\n";
    return XmpDescription(prefix, p.ns, lines);
}

// PDF/A accepts properties outside its predefined schemas only when the packet itself describes
// them, which is why this block goes with ProfileBlock.
std::string ExtensionBlock(const InvoiceProfile& p) {
    std::string s = "  <rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"";
    s.append(xmpns::kPdfaExtension).append("\"\n");
    s.append("    xmlns:pdfaSchema=\"").append(xmpns::kPdfaSchema).append("\"\n");
    s.append("    xmlns:pdfaProperty=\"").append(xmpns::kPdfaProperty).append("\">\n");
    s += "   <pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n";
    s += "    " + Element("pdfaSchema", "schema", "Factur-X PDFA Extension Schema") + "\n";
    s += "    " + Element("pdfaSchema", "namespaceURI", p.ns) + "\n";
    s += "    " + Element("pdfaSchema", "prefix", p.prefix) + "\n";
    s += "    <pdfaSchema:property><rdf:Seq>\n";
    s += PropertyLine("DocumentFileName", "name of the embedded XML invoice file");
    s += PropertyLine("DocumentType", "INVOICE");
    s += PropertyLine("Version", "version of the standard");
    s += PropertyLine("ConformanceLevel", "conformance level");
    s += "    </rdf:Seq></pdfaSchema:property>\n";
    s += "   </rdf:li></rdf:Bag></pdfaExtension:schemas>\n";
    s += "  </rdf:Description>\n";
    return s;
}

}  // namespace

// The level parameter is the PDF/A conformance level for the identification block; the invoice
// level comes from the table row.
std::string BuildFacturXMP(int32_t code, std::string_view level) {
    // An empty result means the code is no e-invoice target. The test also keeps the index below
    // within the 14 rows.
    if (code < 4 || code > 17) return std::string();
    // Code 4 is row 0; code 10 gives row 6, EN 16931 with zugferd-invoice.xml; code 17 gives row
    // 13, the last.
    const InvoiceProfile& p = kProfiles[code - 4];
    // The part line is always 3 and the level line is written even when empty.
    const std::string id = XmpDescription("pdfaid", xmpns::kPdfaId,
                                          "   <pdfaid:part>3</pdfaid:part>\n   <pdfaid:conformance>" +
                                              std::string(level) + "</pdfaid:conformance>\n");
    return XmpPacketWrap(id + ProfileBlock(p) + ExtensionBlock(p));
}

std::string Conformance::BuildFacturXMPH(int32_t code, const std::string& level) const {
    return BuildFacturXMP(code, level);
}

}  // namespace zorva
