// Packet bytes the engine writes itself, compared with the layout its
// metadata format fixes, byte for byte.

#include "save/xmp_packet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "save/xmp_reader.h"

using namespace zorva;

namespace {

// The begin attribute holds the three bytes of the UTF-8 byte order mark. The expected texts are
// joined from these constants, so each ends with its own newline, except kTail, which ends the
// packet.
const std::string kHead =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
// The blank before the closing tag matters: a block inserted into a packet goes in front of that
// blank, not between it and the tag.
const std::string kTail = " </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
const std::string kProducer =
    "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
    "   <pdf:Producer>Zorva PDF Engine</pdf:Producer>\n"
    "  </rdf:Description>\n";
// Opens a block without closing it. The expected texts add the properties and then kClose;
// kPdfxOpen and kDcOpen are used the same way.
const std::string kPdfaOpen =
    "  <rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n";
const std::string kPdfxOpen =
    "  <rdf:Description rdf:about=\"\" xmlns:pdfxid=\"http://www.npes.org/pdfx/ns/id/\">\n";
const std::string kDcOpen =
    "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
const std::string kClose = "  </rdf:Description>\n";

// The got texts are computed while the table is built, so the builders have run before the first
// comparison; what is the label shown on a failure.
struct PacketCase {
    const char* what;
    std::string got;
    std::string expected;
};

// Sets TZ for one scope and puts the previous value back.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone) {
        // The value is copied before setenv runs, because setenv may invalidate the pointer that
        // getenv returned.
        if (const char* old = std::getenv("TZ")) saved_ = old, had_ = true;
        setenv("TZ", zone, 1);
        // Makes the C library take up the new zone now, as not every time conversion reads TZ
        // again by itself.
        tzset();
    }
    ~ZoneGuard() {
        // An unset TZ is not the same as an empty one, so had_ and not an empty saved_ decides
        // between removing and restoring.
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool had_ = false;
};

}  // namespace

TEST(XmpPacket, BuiltPacketsAndBlocksMatchTheirLayout) {
    // Serves twice: as the expected result of the wrapper and as the packet into which a block is
    // inserted.
    const std::string packet = kHead + kProducer + kTail;
    // The explicit length keeps the leading zero byte. The identifier comes out as upper-case hex
    // in groups of 4, 2, 2, 2 and 6 bytes, so 00 01 7F 80 becomes 00017F80.
    const std::string fileId("\x00\x01\x7F\x80\xAB\xCD\xEF\xFF\x10\x20\x30\x40\x50\x60\x70\x90", 16);
    // For part 4 the rev line comes last, and an empty level leaves the conformance line out; part
    // 2 has no rev line. An empty PDF/X version, by contrast, still gets its element. A text
    // without a closing rdf:RDF tag comes back from the insertion as it was.
    PacketCase cases[] = {
        {"wrapper around the producer", XmpPacketWrap(ProducerDescCpp()), packet},
        {"PDF/A-4 without level", BuildPdfAXMPCpp(4, ""),
         kHead + kPdfaOpen + "   <pdfaid:part>4</pdfaid:part>\n   <pdfaid:rev>2020</pdfaid:rev>\n" + kClose +
             kProducer + kTail},
        {"PDF/A-4f: part, conformance, rev", BuildPdfAXMPCpp(4, "F"),
         kHead + kPdfaOpen +
             "   <pdfaid:part>4</pdfaid:part>\n   <pdfaid:conformance>F</pdfaid:conformance>\n"
             "   <pdfaid:rev>2020</pdfaid:rev>\n" +
             kClose + kProducer + kTail},
        {"PDF/A-2b", BuildPdfAXMPCpp(2, "B"),
         kHead + kPdfaOpen +
             "   <pdfaid:part>2</pdfaid:part>\n   <pdfaid:conformance>B</pdfaid:conformance>\n" + kClose +
             kProducer + kTail},
        {"PDF/X-4 has no conformance line", BuildPdfXMPCpp("PDF/X-4", ""),
         kHead + kPdfxOpen + "   <pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>\n" + kClose +
             kProducer + kTail},
        {"an empty PDF/X version is still written", BuildPdfXMPCpp("", ""),
         kHead + kPdfxOpen + "   <pdfxid:GTS_PDFXVersion></pdfxid:GTS_PDFXVersion>\n" + kClose + kProducer +
             kTail},
        {"PDF/UA", BuildPdfUAXMPCpp(),
         kHead + "  <rdf:Description rdf:about=\"\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\">\n" +
             "   <pdfuaid:part>1</pdfuaid:part>\n" + kClose + kProducer + kTail},
        {"title escaping: entities for & < >, quotes and UTF-8 kept",
         DCTitleDescCpp("R&D <draft> \"x\" \xC3\xA9"),
         kDcOpen +
             "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">R&amp;D &lt;draft&gt; \"x\" \xC3\xA9"
             "</rdf:li></rdf:Alt></dc:title>\n" +
             kClose},
        {"insertion before ' </rdf:RDF>'", InjectXMPDescCpp(packet, "BLOCK\n"),
         kHead + kProducer + "BLOCK\n" + kTail},
        {"insertion before a closing tag without a blank",
         InjectXMPDescCpp("<a><rdf:RDF></rdf:RDF></a>", "B"), "<a><rdf:RDF>B</rdf:RDF></a>"},
        {"no closing tag: unchanged", InjectXMPDescCpp("<x:xmpmeta>no rdf</x:xmpmeta>", "B"),
         "<x:xmpmeta>no rdf</x:xmpmeta>"},
        {"date, identity and trapped group", DateIdentityDescCpp("2024-05-01T10:00:00+00:00", fileId, true),
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
         "   <xmp:CreateDate>2024-05-01T10:00:00+00:00</xmp:CreateDate>\n"
         "   <xmp:ModifyDate>2024-05-01T10:00:00+00:00</xmp:ModifyDate>\n"
         "   <xmp:MetadataDate>2024-05-01T10:00:00+00:00</xmp:MetadataDate>\n" +
             kClose +
             "  <rdf:Description rdf:about=\"\" xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\">\n"
             "   <xmpMM:DocumentID>uuid:00017F80-ABCD-EFFF-1020-304050607090</xmpMM:DocumentID>\n"
             "   <xmpMM:VersionID>1</xmpMM:VersionID>\n"
             "   <xmpMM:RenditionClass>default</xmpMM:RenditionClass>\n" +
             kClose + "  <rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n" +
             "   <pdf:Trapped>True</pdf:Trapped>\n" + kClose},
        {"variable-data block", PdfVTDescCpp("PDF/VT-1", "2024-05-01T10:00:00+00:00"),
         "  <rdf:Description rdf:about=\"\" xmlns:pdfvtid=\"http://www.npes.org/pdfvt/ns/id/\">\n"
         "   <pdfvtid:GTS_PDFVTVersion>PDF/VT-1</pdfvtid:GTS_PDFVTVersion>\n"
         "   <pdfvtid:GTS_PDFVTModDate>2024-05-01T10:00:00+00:00</pdfvtid:GTS_PDFVTModDate>\n" +
             kClose},
    };
    for (const PacketCase& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // Checks the expected text itself: its first line is 53 bytes, with the byte order mark
    // counted as three, plus the newline.
    EXPECT_EQ(kHead.find('\n') + 1, 54u);
}

TEST(XmpPacket, EInvoicePacketsFollowTheirProfileTable) {
    // PDF/A asks that properties outside its predefined schemas be described in the packet, so
    // each of the four fx properties has an entry here. The entries start with DocumentFileName
    // while the values in expected13 start with DocumentType; both orders are part of the expected
    // bytes.
    const std::string ext =
        "  <rdf:Description rdf:about=\"\" xmlns:pdfaExtension=\"http://www.aiim.org/pdfa/ns/extension/\"\n"
        "    xmlns:pdfaSchema=\"http://www.aiim.org/pdfa/ns/schema#\"\n"
        "    xmlns:pdfaProperty=\"http://www.aiim.org/pdfa/ns/property#\">\n"
        "   <pdfaExtension:schemas><rdf:Bag><rdf:li rdf:parseType=\"Resource\">\n"
        "    <pdfaSchema:schema>Factur-X PDFA Extension Schema</pdfaSchema:schema>\n"
        "    "
        "<pdfaSchema:namespaceURI>urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#</"
        "pdfaSchema:namespaceURI>\n"
        "    <pdfaSchema:prefix>fx</pdfaSchema:prefix>\n"
        "    <pdfaSchema:property><rdf:Seq>\n"
        "     <rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>DocumentFileName</pdfaProperty:name>"
        "<pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</"
        "pdfaProperty:category>"
        "<pdfaProperty:description>name of the embedded XML invoice "
        "file</pdfaProperty:description></rdf:li>\n"
        "     <rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>DocumentType</pdfaProperty:name>"
        "<pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</"
        "pdfaProperty:category>"
        "<pdfaProperty:description>INVOICE</pdfaProperty:description></rdf:li>\n"
        "     <rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>Version</pdfaProperty:name>"
        "<pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</"
        "pdfaProperty:category>"
        "<pdfaProperty:description>version of the standard</pdfaProperty:description></rdf:li>\n"
        "     <rdf:li rdf:parseType=\"Resource\"><pdfaProperty:name>ConformanceLevel</pdfaProperty:name>"
        "<pdfaProperty:valueType>Text</pdfaProperty:valueType><pdfaProperty:category>external</"
        "pdfaProperty:category>"
        "<pdfaProperty:description>conformance level</pdfaProperty:description></rdf:li>\n"
        "    </rdf:Seq></pdfaSchema:property>\n"
        "   </rdf:li></rdf:Bag></pdfaExtension:schemas>\n"
        "  </rdf:Description>\n";
    // Identification, invoice values and extension schema, in that order. Unlike the PDF/A packets
    // in the test above, this one has no producer block.
    const std::string expected13 =
        kHead + kPdfaOpen +
        "   <pdfaid:part>3</pdfaid:part>\n   <pdfaid:conformance>B</pdfaid:conformance>\n" + kClose +
        "  <rdf:Description rdf:about=\"\" "
        "xmlns:fx=\"urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#\">\n"
        "   <fx:DocumentType>INVOICE</fx:DocumentType>\n"
        "   <fx:DocumentFileName>factur-x.xml</fx:DocumentFileName>\n"
        "   <fx:Version>1.0</fx:Version>\n"
        "   <fx:ConformanceLevel>BASIC</fx:ConformanceLevel>\n" +
        kClose + ext + kTail;
    EXPECT_EQ(BuildFacturXMP(13, "B"), expected13);

    struct Row {
        int code;
        const char* level;
        const char* ns;
        const char* file;
    };
    // Code 4 uses the ferd namespace, while 7 and 17 share the factur-x one but name different
    // files. These rows are read back property by property, so they do not pin the layout as code
    // 13 does.
    const Row rows[] = {
        {4, "BASIC", "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#", "ZUGFeRD-invoice.xml"},
        {7, "MINIMUM", "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", "zugferd-invoice.xml"},
        {17, "XRECHNUNG", "urn:factur-x:pdfa:CrossIndustryDocument:invoice:1p0#", "xrechnung.xml"},
    };
    for (const Row& r : rows) {
        const auto props = ReadXmpProperties(BuildFacturXMP(r.code, "U"));
        // Matches the namespace as well as the name. The text "(none)" tells a missing property
        // from one with an empty value, and it is a std::string because both returns must deduce
        // the same type.
        auto value = [&](const char* ns, const char* name) {
            for (const auto& p : props)
                if (p.ns == ns && p.name == name) return p.value;
            return std::string("(none)");
        };
        EXPECT_EQ(value(r.ns, "ConformanceLevel"), r.level) << r.code;
        EXPECT_EQ(value(r.ns, "DocumentFileName"), r.file) << r.code;
        // The "U" given to the builder belongs to the PDF/A identification and must not mix with
        // the invoice's own ConformanceLevel; the part stays 3 for each row.
        EXPECT_EQ(value("http://www.aiim.org/pdfa/ns/id/", "conformance"), "U") << r.code;
        EXPECT_EQ(value("http://www.aiim.org/pdfa/ns/id/", "part"), "3") << r.code;
    }
    // One below the lowest code used above and one above the highest: both give an empty string
    // instead of a default packet.
    EXPECT_EQ(BuildFacturXMP(3, "B"), "");
    EXPECT_EQ(BuildFacturXMP(18, "B"), "");
}

TEST(XmpPacket, ClockTextsCarryTheLocalOffset) {
    const std::time_t t = 1714557600;  // 2024-05-01 10:00:00 UTC
    // The sign in a POSIX TZ value is reversed: "<-0030>0:30" lies half an hour behind UTC, so
    // 10:00 becomes 09:30. That row also needs the minus sign kept although the hours of the
    // offset are 0.
    struct {
        const char* zone;
        const char* xmp;
        const char* pdf;
    } const cases[] = {
        {"UTC", "2024-05-01T10:00:00+00:00", "D:20240501100000+00'00'"},
        {"<-0030>0:30", "2024-05-01T09:30:00-00:30", "D:20240501093000-00'30'"},
        {"<+0545>-5:45", "2024-05-01T15:45:00+05:45", "D:20240501154500+05'45'"},
    };
    for (const auto& c : cases) {
        // The zone has to be in place before the texts are made, because ClockTextsAt is given
        // just the time and takes the offset from the process.
        ZoneGuard zone(c.zone);
        const ClockTexts texts = ClockTextsAt(t);
        EXPECT_EQ(texts.xmp, c.xmp) << c.zone;
        EXPECT_EQ(texts.pdf, c.pdf) << c.zone;
    }
}

TEST(XmpPacket, TextFromInfoAndPathsIsWellFormedUtf8) {
    // Inputs with zero bytes need an explicit length. FE FF marks big-endian UTF-16: 04 1F becomes
    // D0 9F, and the pair D8 3D DE 00 joins into U+1F600, four bytes in UTF-8. In the last row D8
    // 00 has no partner and is dropped, yet the 00 41 after it is still read as "A". The literal
    // before "b" is split because the hex escape would take the b as another digit.
    const struct {
        std::string in;
        std::string out;
    } info[] = {
        {"Plain", "Plain"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},  // Latin-1 range of PDFDocEncoding
        {"\x80\x84\x92\xA0",
         "\xE2\x80\xA2\xE2\x80\x94\xE2\x84\xA2\xE2\x82\xAC"},  // bullet, em dash, TM, euro
        {std::string("\xFE\xFF\x04\x1F\x00\x01\xD8\x3D\xDE\x00", 10),
         "\xD0\x9F\xF0\x9F\x98\x80"},  // U+0001 dropped
        {std::string("a\x01\x0B"
                     "b\x09",
                     5),
         "ab\t"},                                           // controls XML 1.0 forbids
        {std::string("\xFE\xFF\xD8\x00\x00\x41", 6), "A"},  // lone surrogate dropped
    };
    for (const auto& c : info) EXPECT_EQ(XmpTextFromInfo(c.in), c.out);

    // The last extension alone is removed, so the dot inside the name stays.
    EXPECT_EQ(XmpTitleFromPath(std::string("/tmp/out/Report.2024.pdf")), "Report.2024");
    // A backslash ends a directory too, and the dot in "a.b" is not taken for the start of an
    // extension.
    EXPECT_EQ(XmpTitleFromPath(std::string("C:\\docs\\a.b\\Plan.pdf")), "Plan");
    // The name is nothing but an extension, so no title is left.
    EXPECT_EQ(XmpTitleFromPath(std::string("/tmp/.pdf")), "");
    EXPECT_EQ(XmpTitleFromPath(std::string("")), "");
    // E9 would open a three-byte UTF-8 sequence, but the t after it cannot continue one.
    EXPECT_EQ(XmpTitleFromPath(std::string("/tmp/\xE9t\xE9.pdf")),
              "\xC3\xA9t\xC3\xA9");  // not UTF-8: Latin-1
    EXPECT_EQ(XmpTitleFromPath(std::u16string(u"/tmp/\u041E\u0442\u0447\u0451\u0442.pdf")),
              "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82");

    // The apostrophes of the offset give way to a colon, and a Z stays a Z. A bare year keeps its
    // precision and is not filled up with a month and day.
    EXPECT_EQ(XmpDateFromPdfDate("D:20240501120000+02'00'"), "2024-05-01T12:00:00+02:00");
    EXPECT_EQ(XmpDateFromPdfDate("D:20240501120000Z"), "2024-05-01T12:00:00Z");
    EXPECT_EQ(XmpDateFromPdfDate("D:2024"), "2024");
    EXPECT_EQ(XmpDateFromPdfDate("not a date"), "");
}

TEST(XmpReader, FindsPropertiesInElementAndAttributeForm) {
    // The prefixes a, d and x2 are not the usual ones, so a reader has to go by namespace URI. One
    // block gives its properties as attributes of an empty element, the title sits inside Alt and
    // li, and x2 is declared on the property element itself.
    const std::string packet =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description rdf:about='' xmlns:a='http://www.aiim.org/pdfa/ns/id/' a:part='2' "
        "a:conformance='B'/>"
        "<rdf:Description rdf:about='' xmlns:d='http://purl.org/dc/elements/1.1/'>"
        "<d:title><rdf:Alt><rdf:li xml:lang='x-default'>T &amp; "
        "U</rdf:li></rdf:Alt></d:title></rdf:Description>"
        "<rdf:Description xmlns:rdf2='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><x2:p "
        "xmlns:x2='urn:q'>v</x2:p>"
        "</rdf:Description>"
        "</rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    const auto props = ReadXmpProperties(packet);
    EXPECT_TRUE(HasXmpProperty(props, "http://www.aiim.org/pdfa/ns/id/", "part"));
    EXPECT_TRUE(HasXmpProperty(props, "http://purl.org/dc/elements/1.1/", "title"));
    EXPECT_TRUE(HasXmpProperty(props, "urn:q", "p"));
    EXPECT_FALSE(HasXmpProperty(props, "http://www.npes.org/pdfx/ns/id/", "GTS_PDFXVersion"));
    // Without a title this loop would check nothing, which is why its presence is tested above.
    // The value is the text of the inner li with the entity resolved.
    for (const auto& p : props)
        if (p.name == "title") {
            EXPECT_EQ(p.value, "T & U");
        }
    // Text that cannot be parsed gives an empty list, and so does a long run of opening brackets.
    EXPECT_TRUE(ReadXmpProperties("not xml at all").empty());
    EXPECT_TRUE(ReadXmpProperties(std::string(20000, '<')).empty());
}
