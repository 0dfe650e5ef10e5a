// The document's XMP packet at save time: completed for the document's
// claims, then written as the metadata stream.

#include <string>

#include "document/conformance.h"
#include "document/doc.h"
#include "document/doc_info.h"
#include "document/xmp_packet.h"
#include "document/xmp_reader.h"
#include "foundation/xml_tree.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

constexpr int kInfoAuthor = 0, kInfoCreator = 1, kInfoKeywords = 2, kInfoProducer = 3, kInfoSubject = 4,
              kInfoTitle = 5, kInfoPdfxVersion = 7, kInfoPdfxConformance = 9, kInfoCreationDate = 10,
              kInfoModDate = 11;

// Whether the packet holds a property: by the plain text the packet's own
// layout uses, or under any prefix or in attribute form, so that a host
// packet never gets a property twice.
bool Holds(const std::string& xmp, const char* text, const char* ns, const char* name) {
    return xmp.find(text) != std::string::npos || HasXmpProperty(ReadXmpProperties(xmp), ns, name);
}

// Wraps inner in one element without escaping it, because inner may already be markup from Item.
// Callers passing plain text must run it through XmlEncodeText first.
std::string Property(std::string_view qname, std::string_view inner) {
    std::string s = "   <";
    s.append(qname).append(">").append(inner).append("</").append(qname).append(">\n");
    return s;
}

// Builds a one-item RDF array and escapes the text itself, so callers pass it raw. With "Alt",
// "A&B" and langAlt true, the item carries xml:lang x-default and the text A&amp;B.
std::string Item(std::string_view array, std::string_view text, bool langAlt) {
    std::string s = "<rdf:";
    s.append(array).append(">").append(langAlt ? "<rdf:li xml:lang=\"x-default\">" : "<rdf:li>");
    return s.append(XmlEncodeText(text)).append("</rdf:li></rdf:").append(array).append(">");
}

}  // namespace

// The clock is read first because CompleteMetadata takes its dates from saveClock_; one reading
// keeps all the dates of a save equal. This step has to run before NumberConformance, which allots
// numbers by the output intents and the packet it finds.
void DocSerializer::ConformanceSaveStep() {
    saveClock_ = NowClockTexts();
    doc_.ApplyConformanceGateH();
    AddDefaultOutputIntent();
    CompleteMetadata();
}

// Brings the stored packet up to the document's claims, in place: xmp is a reference into
// doc.content. Each claim in turn builds a packet if there is none yet, or injects its block if
// the packet lacks the property, so a later claim extends what an earlier one built.
void DocSerializer::CompleteMetadata() {
    TRuzuvAduDoc& doc = doc_;
    DocInformation& docInfo = doc.Part<DocInformation>();
    std::string& xmp = doc.content.metadataPacket;
    const std::string& pdfxText = doc.content.conformance.pdfxVersion;
    const std::string& vt = doc.content.pageExtras.dparts.vtVersion;

    // PDF/X: the Info entry names the version before the target's text.
    const std::string info7 = docInfo.GetDocInfoValue(kInfoPdfxVersion);
    const std::string version = info7.empty() ? pdfxText : info7;
    // rfind with position 0 is a prefix test. "PDF/X-1a:2001" passes and is reused as the
    // conformance text, while "PDF/X-4" fails and leaves pdfxConformance empty.
    const bool x1or3 = version.rfind("PDF/X-1", 0) == 0 || version.rfind("PDF/X-3", 0) == 0;
    const std::string pdfxConformance = x1or3 ? version : std::string();
    if (!version.empty()) {
        // The stored Info entries are filled only for an open document with no version entry of
        // its own. Both entries get the same text, and WriteInfo later finds the version among the
        // coded entries.
        if (x1or3 && info7.empty() && !pdfxText.empty() && doc.content.open) {
            docInfo.SetInfoMapValue(kInfoPdfxVersion, pdfxText);
            docInfo.SetInfoMapValue(kInfoPdfxConformance, pdfxText);
        }
        if (xmp.empty()) xmp = BuildPdfXMPCpp(version, pdfxConformance);
    }
    if (!vt.empty()) {
        // Reached with an empty packet only when there is no PDF/X version, since the branch above
        // would have built one.
        if (xmp.empty()) xmp = BuildPdfXMPCpp(version, docInfo.GetDocInfoValue(kInfoPdfxConformance));
        if (!Holds(xmp, "pdfvtid", xmpns::kPdfvtId, "GTS_PDFVTVersion"))
            xmp = InjectXMPDescCpp(xmp, PdfVTDescCpp(vt, saveClock_.xmp));
    }
    const std::string infoTitle = XmpTextFromInfo(docInfo.GetDocInfoValue(kInfoTitle));
    if (doc.content.conformance.pdfua) {
        if (xmp.empty())
            xmp = BuildPdfUAXMPCpp();
        else if (!Holds(xmp, "pdfuaid", xmpns::kPdfuaId, "part"))
            xmp = InjectXMPDescCpp(xmp, PdfUADescCpp());
        // Without an Info title nothing is added here. If the document also claims PDF/X or
        // PDF/VT, the title step below still supplies one.
        if (!Holds(xmp, "<dc:title>", xmpns::kDc, "title") && !infoTitle.empty())
            xmp = InjectXMPDescCpp(xmp, DCTitleDescCpp(infoTitle));
    }
    if ((!version.empty() || !vt.empty()) && !xmp.empty()) {
        // CreateDate stands for the whole date and identity block: a packet that already has it
        // gets none of that block, even if other parts are absent.
        if (!Holds(xmp, "xmp:CreateDate", xmpns::kXmp, "CreateDate")) {
            // Dates the Info dictionary keeps from the host must read the
            // same in the packet; the others are this save's reading.
            const auto date = [&](int key) {
                const std::string d = XmpDateFromPdfDate(docInfo.GetDocInfoValue(key));
                return d.empty() ? saveClock_.xmp : d;
            };
            xmp = InjectXMPDescCpp(
                xmp, DateIdentityDescCpp(date(kInfoCreationDate), date(kInfoModDate), saveClock_.xmp,
                                         doc.content.fileId, doc.settings.trapped));
        }
        if (!Holds(xmp, "<dc:title>", xmpns::kDc, "title")) {
            std::string title = infoTitle;
            // The title falls back from the Info entry to the output path, the wide path being
            // preferred when set, and finally to "Untitled", so the injected title is never empty.
            if (title.empty())
                title = doc.content.outputPathW.empty() ? XmpTitleFromPath(doc.content.outputPath)
                                                        : XmpTitleFromPath(doc.content.outputPathW);
            xmp = InjectXMPDescCpp(xmp, DCTitleDescCpp(title.empty() ? "Untitled" : title));
        }
    }
    const int32_t target = doc.content.conformanceTarget;
    // Only a packet that no claim above has built or stored gets here. BuildFacturXMPH is tried
    // first, and the plain PDF/A packet is the fallback when it returns nothing for a PDF/A
    // target.
    if (xmp.empty() && target >= 0) {
        xmp = doc.BuildFacturXMPH(target, "B");
        int32_t part = 0;
        std::string level;
        if (xmp.empty() && IsPdfATarget(target) && PdfAIdentification(target, part, level))
            xmp = BuildPdfAXMPCpp(part, level);
    }
    // Runs last so that it checks the packet as the steps above left it, whether stored by the
    // host or just built.
    CompleteClaimedPacket(xmp, version, pdfxConformance);
}

// A claimed target needs its identification and, for PDF/A, every Info entry
// mirrored in the packet; a packet stored earlier may lack them. Missing
// pieces are inserted as new blocks; what the packet holds is never touched.
void DocSerializer::CompleteClaimedPacket(std::string& xmp, const std::string& pdfx,
                                          const std::string& pdfxConformance) const {
    if (xmp.empty()) return;
    int32_t part = 0;
    std::string level;
    const bool pdfa = PdfAIdentification(doc_.content.conformanceTarget, part, level);
    // Without a PDF/A target or a PDF/X version there is no claim to complete, so the packet stays
    // as it is.
    if (!pdfa && pdfx.empty()) return;
    // Parsed once, before anything is added. That is enough because each test below asks about a
    // different property and all the new blocks go in together at the end.
    const std::vector<XmpProperty> props = ReadXmpProperties(xmp);
    const auto lacks = [&](const char* ns, const char* name) { return !HasXmpProperty(props, ns, name); };
    std::string blocks;
    if (pdfa && lacks(xmpns::kPdfaId, "part")) blocks += PdfAIdDescCpp(part, level);
    if (!pdfx.empty() && lacks(xmpns::kPdfxId, "GTS_PDFXVersion"))
        blocks += PdfXIdDescCpp(pdfx, pdfxConformance);
    if (pdfa) {
        const DocInformation& docInfo = doc_.Part<DocInformation>();
        const auto info = [&](int key) { return XmpTextFromInfo(docInfo.GetDocInfoValue(key)); };
        // Unlike the date helper in CompleteMetadata, this one has no fallback to the save clock:
        // the aim is to mirror Info, so an entry that yields no date is left out.
        const auto date = [&](int key) { return XmpDateFromPdfDate(docInfo.GetDocInfoValue(key)); };
        // Properties are gathered by namespace so that each namespace gets a single description
        // block, and none at all if nothing is missing from it.
        std::string dc, basic, pdfSchema;
        if (const std::string v = info(kInfoTitle); !v.empty() && lacks(xmpns::kDc, "title"))
            dc += Property("dc:title", Item("Alt", v, true));
        // The author becomes one item of an ordered Seq, whatever separators the text contains;
        // title and description are language alternatives instead.
        if (const std::string v = info(kInfoAuthor); !v.empty() && lacks(xmpns::kDc, "creator"))
            dc += Property("dc:creator", Item("Seq", v, false));
        if (const std::string v = info(kInfoSubject); !v.empty() && lacks(xmpns::kDc, "description"))
            dc += Property("dc:description", Item("Alt", v, true));
        if (const std::string v = info(kInfoCreator); !v.empty() && lacks(xmpns::kXmp, "CreatorTool"))
            basic += Property("xmp:CreatorTool", XmlEncodeText(v));
        if (const std::string v = date(kInfoCreationDate); !v.empty() && lacks(xmpns::kXmp, "CreateDate"))
            basic += Property("xmp:CreateDate", v);
        if (const std::string v = date(kInfoModDate); !v.empty() && lacks(xmpns::kXmp, "ModifyDate"))
            basic += Property("xmp:ModifyDate", v);
        if (const std::string v = info(kInfoKeywords); !v.empty() && lacks(xmpns::kPdf, "Keywords"))
            pdfSchema += Property("pdf:Keywords", XmlEncodeText(v));
        if (const std::string v = info(kInfoProducer); !v.empty() && lacks(xmpns::kPdf, "Producer"))
            pdfSchema += Property("pdf:Producer", XmlEncodeText(v));
        if (!dc.empty()) blocks += XmpDescription("dc", xmpns::kDc, dc);
        if (!basic.empty()) blocks += XmpDescription("xmp", xmpns::kXmp, basic);
        if (!pdfSchema.empty()) blocks += XmpDescription("pdf", xmpns::kPdf, pdfSchema);
    }
    if (!blocks.empty()) xmp = InjectXMPDescCpp(xmp, blocks);
}

void DocSerializer::WriteConformanceObjects() {
    // Zero means NumberConformance reserved no metadata object, and AddCatalogConformance then
    // leaves out /Metadata by the same test.
    if (metadataNum_ != 0) {
        const std::string& xmp = doc_.content.metadataPacket;
        IPtr<IPdfStreamObj> stream = PdfStreamObj();
        stream->Put("Type", PdfNameObj("Metadata"));
        stream->Put("Subtype", PdfNameObj("XML"));
        // Unfiltered, so that tools that do not parse PDF still find it.
        stream->SetData(xmp.data(), xmp.size());
        WriteObj(metadataNum_, stream);
    }
    WriteOutputIntentProfiles();
}

}  // namespace zorva
