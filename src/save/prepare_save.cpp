// The step before a save's writer runs: a new file identifier, the page
// decorations, the conformance gate, the default output intent and the XMP
// packet completed for the document's claims.

#include "save/prepare_save.h"

#include <string>

#include "document/doc.h"
#include "document/doc_info.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_extras.h"
#include "forms/field_regen.h"
#include "foundation/pdf_object.h"
#include "foundation/random_bytes.h"
#include "foundation/xml_tree.h"
#include "reader/cos_lexer.h"
#include "reader/cos_parser.h"
#include "save/conformance.h"
#include "save/output_intents.h"
#include "save/xmp_packet.h"
#include "save/xmp_reader.h"
#include "text/decorations.h"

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

std::string Property(std::string_view qname, std::string_view inner) {
    std::string s = "   <";
    s.append(qname).append(">").append(inner).append("</").append(qname).append(">\n");
    return s;
}

std::string Item(std::string_view array, std::string_view text, bool langAlt) {
    std::string s = "<rdf:";
    s.append(array).append(">").append(langAlt ? "<rdf:li xml:lang=\"x-default\">" : "<rdf:li>");
    return s.append(XmlEncodeText(text)).append("</rdf:li></rdf:").append(array).append(">");
}

// A claim needs an output intent; the built-in sRGB one when the host gave none.
void AddDefaultOutputIntent(TRuzuvAduDoc& doc) {
    if (!doc.Part<GraphicsResources>().graphics.outputIntents.empty()) return;
    if (doc.content.conformanceTarget < 0 && doc.Part<DocInformation>().GetDocInfoValue(kInfoPdfxVersion).empty() &&
        doc.content.pdfxVersion.empty())
        return;
    const std::string& profile = DefaultOutputProfile();
    if (profile.empty()) return;
    AddOutputIntentH(doc, reinterpret_cast<const uint8_t*>(profile.data()),
                     static_cast<int32_t>(profile.size()), 3, kDefaultOutputCondition);
}

// A claimed target needs its identification and, for PDF/A, every Info entry
// mirrored in the packet; a packet stored earlier may lack them. Missing
// pieces are inserted as new blocks; what the packet holds is never touched.
void CompleteClaimedPacket(const TRuzuvAduDoc& doc, std::string& xmp, const std::string& pdfx,
                           const std::string& pdfxConformance) {
    if (xmp.empty()) return;
    int32_t part = 0;
    std::string level;
    const bool pdfa = PdfAIdentification(doc.content.conformanceTarget, part, level);
    if (!pdfa && pdfx.empty()) return;
    const std::vector<XmpProperty> props = ReadXmpProperties(xmp);
    const auto lacks = [&](const char* ns, const char* name) { return !HasXmpProperty(props, ns, name); };
    std::string blocks;
    if (pdfa && lacks(xmpns::kPdfaId, "part")) blocks += PdfAIdDescCpp(part, level);
    if (!pdfx.empty() && lacks(xmpns::kPdfxId, "GTS_PDFXVersion"))
        blocks += PdfXIdDescCpp(pdfx, pdfxConformance);
    if (pdfa) {
        const auto info = [&](int key) { return XmpTextFromInfo(doc.Part<DocInformation>().GetDocInfoValue(key)); };
        const auto date = [&](int key) { return XmpDateFromPdfDate(doc.Part<DocInformation>().GetDocInfoValue(key)); };
        std::string dc, basic, pdfSchema;
        if (const std::string v = info(kInfoTitle); !v.empty() && lacks(xmpns::kDc, "title"))
            dc += Property("dc:title", Item("Alt", v, true));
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

// The packet's engine-built producer line names the engine; a producer the
// host put into the Info dictionary must read the same in the packet. A
// producer the host wrote into its own packet stays as it is.
void MatchProducer(const TRuzuvAduDoc& doc, std::string& xmp) {
    static const std::string kEngineLine = "<pdf:Producer>Zorva PDF Engine</pdf:Producer>";
    const std::string producer = XmpTextFromInfo(doc.Part<DocInformation>().GetDocInfoValue(kInfoProducer));
    if (producer.empty()) return;
    const size_t at = xmp.find(kEngineLine);
    if (at == std::string::npos) return;
    xmp.replace(at, kEngineLine.size(), "<pdf:Producer>" + XmlEncodeText(producer) + "</pdf:Producer>");
}

// A variable-data file is made of document parts; without a tree from the
// host the whole document is one part. The tree stays with the document, so
// a later save finds it.
void AddDefaultDPartTree(TRuzuvAduDoc& doc) {
    PageExtras& extras = doc.Part<PageExtras>();
    if (extras.tables.dparts.root) return;
    extras.CreateDPartRootH({"Document", "Record"}, 0);
    extras.AddDPartNodeH(0, 0, static_cast<int32_t>(doc.content.pages.size()) - 1, "");
}

// Whether an object can be written as it stands: a reference in host text
// names no object of this file, and a stream cannot be a direct value.
bool Direct(const IPtr<IPdfObj>& obj) {
    if (!obj) return false;
    switch (obj->Kind()) {
        case PdfObjKind::Ref:
        case PdfObjKind::Stream:
            return false;
        case PdfObjKind::Array: {
            const auto* array = dynamic_cast<const IPdfArray*>(obj.get());
            for (int32_t i = 0; array && i < array->Count(); ++i)
                if (!Direct(array->Items(i))) return false;
            return array != nullptr;
        }
        case PdfObjKind::Dict: {
            const auto* dict = dynamic_cast<const IPdfDict*>(obj.get());
            for (int32_t i = 0; dict && i < dict->Count(); ++i)
                if (!Direct(dict->ValAt(i))) return false;
            return dict != nullptr;
        }
        default:
            return true;
    }
}

// One LGI text as the dictionary it holds; empty when the text is anything
// else (cut short, followed by more, not a dictionary), so that what is
// written is always sound.
IPtr<IPdfObj> ParseLgiText(const std::string& text) {
    CosLexer lex(text, 0);
    CosParser parser(&lex);
    IPtr<IPdfObj> obj = parser.ParseObject();
    if (!obj || parser.MetEnd() || obj->Kind() != PdfObjKind::Dict || !Direct(obj)) return {};
    if (lex.Next().kind != CosTokenKind::End) return {};
    return obj;
}

// The writer reads only the document model, so the LGI texts are read here.
void PrepareLgiDicts(TRuzuvAduDoc& doc) {
    PageExtraTables& t = doc.Part<PageExtras>().tables;
    t.lgiParsed.clear();
    for (const auto& [page, texts] : t.lgiDicts) {
        std::vector<IPtr<IPdfObj>> parsed;
        for (const std::string& text : texts)
            if (!text.empty())
                if (IPtr<IPdfObj> obj = ParseLgiText(text)) parsed.push_back(obj);
        if (!parsed.empty()) t.lgiParsed[page] = std::move(parsed);
    }
}

void CompleteMetadata(TRuzuvAduDoc& doc, const ClockTexts& clock) {
    std::string& xmp = doc.content.metadataPacket;
    const std::string& pdfxText = doc.content.pdfxVersion;
    const std::string& vt = doc.Part<PageExtras>().tables.dparts.vtVersion;

    // PDF/X: the Info entry names the version before the target's text.
    const std::string info7 = doc.Part<DocInformation>().GetDocInfoValue(kInfoPdfxVersion);
    const std::string version = info7.empty() ? pdfxText : info7;
    const bool x1or3 = version.rfind("PDF/X-1", 0) == 0 || version.rfind("PDF/X-3", 0) == 0;
    const std::string pdfxConformance = x1or3 ? version : std::string();
    if (!version.empty()) {
        if (x1or3 && info7.empty() && !pdfxText.empty() && doc.content.open) {
            doc.Part<DocInformation>().SetInfoMapValue(kInfoPdfxVersion, pdfxText);
            doc.Part<DocInformation>().SetInfoMapValue(kInfoPdfxConformance, pdfxText);
        }
        if (xmp.empty()) xmp = BuildPdfXMPCpp(version, pdfxConformance);
    }
    if (!vt.empty()) {
        if (xmp.empty()) xmp = BuildPdfXMPCpp(version, doc.Part<DocInformation>().GetDocInfoValue(kInfoPdfxConformance));
        if (!Holds(xmp, "pdfvtid", xmpns::kPdfvtId, "GTS_PDFVTVersion"))
            xmp = InjectXMPDescCpp(xmp, PdfVTDescCpp(vt, clock.xmp));
    }
    const std::string infoTitle = XmpTextFromInfo(doc.Part<DocInformation>().GetDocInfoValue(kInfoTitle));
    if (doc.Part<Conformance>().tables.pdfua) {
        if (xmp.empty())
            xmp = BuildPdfUAXMPCpp();
        else if (!Holds(xmp, "pdfuaid", xmpns::kPdfuaId, "part"))
            xmp = InjectXMPDescCpp(xmp, PdfUADescCpp());
        if (!Holds(xmp, "<dc:title>", xmpns::kDc, "title") && !infoTitle.empty())
            xmp = InjectXMPDescCpp(xmp, DCTitleDescCpp(infoTitle));
    }
    if ((!version.empty() || !vt.empty()) && !xmp.empty()) {
        if (!Holds(xmp, "xmp:CreateDate", xmpns::kXmp, "CreateDate")) {
            // Dates the Info dictionary keeps from the host must read the
            // same in the packet; the others are this save's reading.
            const auto date = [&](int key) {
                const std::string d = XmpDateFromPdfDate(doc.Part<DocInformation>().GetDocInfoValue(key));
                return d.empty() ? clock.xmp : d;
            };
            xmp = InjectXMPDescCpp(xmp,
                                   DateIdentityDescCpp(date(kInfoCreationDate), date(kInfoModDate), clock.xmp,
                                                       doc.content.fileId, doc.settings.trapped));
        }
        if (!Holds(xmp, "<dc:title>", xmpns::kDc, "title")) {
            std::string title = infoTitle;
            if (title.empty())
                title = doc.content.outputPathW.empty() ? XmpTitleFromPath(doc.content.outputPath)
                                                        : XmpTitleFromPath(doc.content.outputPathW);
            xmp = InjectXMPDescCpp(xmp, DCTitleDescCpp(title.empty() ? "Untitled" : title));
        }
    }
    if (!vt.empty()) AddDefaultDPartTree(doc);
    const int32_t target = doc.content.conformanceTarget;
    if (xmp.empty() && target >= 0) {
        xmp = doc.Part<Conformance>().BuildFacturXMPH(target, "B");
        int32_t part = 0;
        std::string level;
        if (xmp.empty() && IsPdfATarget(target) && PdfAIdentification(target, part, level))
            xmp = BuildPdfAXMPCpp(part, level);
    }
    CompleteClaimedPacket(doc, xmp, version, pdfxConformance);
    MatchProducer(doc, xmp);
}

}  // namespace

void PrepareSave(TRuzuvAduDoc& doc) {
    // Lazily imported pages get their resources and content now, the
    // content as stored: the writer writes it as it is, and what draws on a
    // page below decodes that page's first. A stored page that has a writer
    // as well is decoded, so its two parts are written as one in order.
    MaterializeAllPagesStored(doc);
    for (const auto& page : doc.content.pages)
        if (page && page->ContentStored() && page->Content()) MaterializeImportedPage(&doc, page.get());
    // Bookmarks of imported outlines still waiting for their page get it
    // now, through where their source pages landed.
    ResolveImportedBookmarkDests(doc);
    // Annotations still queued by a deferred import join the document before
    // the decorations and the conformance gate see it.
    ImportPendingAnnotations(doc, 0);
    // Imported fields whose value or look changed get new appearances in
    // the pool, before the conformance gate looks at the pool.
    RegenerateImportedFieldAPs(doc);
    doc.content.fileId = RandomIV(16);
    // Save-time page decorations first, then the conformance gate.
    doc.Part<Decorations>().DrawPageDecorations();
    // The one clock reading of this save: the packet's dates and the
    // information dictionary's read the same instant.
    const ClockTexts clock = NowClockTexts();
    doc.content.saveDate = clock.pdf;
    doc.Part<Conformance>().ApplyConformanceGateH();
    AddDefaultOutputIntent(doc);
    CompleteMetadata(doc, clock);
    PrepareLgiDicts(doc);
}

}  // namespace zorva
