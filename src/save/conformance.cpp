// Conformance targets: what one target code sets on the document, the
// effective target at save time, the claim that imported content raises,
// and the recorded violations.

#include "save/conformance.h"

#include <string>

#include "document/doc.h"
#include "document/embedded_files.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page_extras.h"
#include "document/save_encryption.h"
#include "forms/xfa_packets.h"
#include "foundation/byte_stream.h"
#include "foundation/flate.h"
#include "images/image_table.h"
#include "reader/source_doc.h"
#include "save/conversion_targets.h"
#include "save/xmp_packet.h"
#include "save/xmp_reader.h"

namespace zorva {

// The sRGB profile in Flate-compressed form; DefaultOutputProfile unpacks it.
extern const unsigned char ICCZ_SRGB[];
extern const size_t ICCZ_SRGB_SIZE;

namespace {

// Codes rise with the PDF version, so a test such as <= kVersion16 means "1.6 or older".
constexpr int32_t kVersion13 = 3, kVersion14 = 4, kVersion16 = 6, kVersion17 = 7, kVersion20 = 8;

// One PDF/A target: the code kept in conformanceTarget, and the part and level that go into the
// XMP identification. The level is empty for plain part 4.
struct PdfATarget {
    int32_t code;
    int32_t part;
    const char* level;
    int32_t version;
};

constexpr PdfATarget kPdfA[] = {
    {0, 1, "B", kVersion14},  {2, 2, "B", kVersion17},  {3, 3, "B", kVersion17},  {18, 2, "U", kVersion17},
    {19, 3, "U", kVersion17}, {20, 4, "", kVersion20},  {21, 4, "E", kVersion20}, {22, 4, "F", kVersion20},
    {25, 1, "A", kVersion14}, {26, 2, "A", kVersion17}, {27, 3, "A", kVersion17},
};

// One PDF/X target. The document keeps the version string and not the code, so the strings must
// stay distinct for ConformanceTargetTypeH to find the code again.
struct PdfXTarget {
    int32_t code;
    const char* version;
    int32_t pdfVersion;
};

constexpr PdfXTarget kPdfX[] = {
    {23, "PDF/X-3:2003", kVersion14},  {24, "PDF/X-4", kVersion16},      {28, "PDF/X-1a:2001", kVersion13},
    {29, "PDF/X-1a:2003", kVersion14}, {30, "PDF/X-3:2002", kVersion13}, {31, "PDF/X-5g", kVersion16},
    {32, "PDF/X-5n", kVersion16},      {33, "PDF/X-5pg", kVersion16},    {34, "PDF/X-6", kVersion20},
    {35, "PDF/X-6n", kVersion20},      {36, "PDF/X-6p", kVersion20},     {37, "PDF/X-4p", kVersion16},
};

const PdfATarget* FindPdfA(int32_t code) {
    for (const PdfATarget& t : kPdfA)
        if (t.code == code) return &t;
    return nullptr;
}

const PdfXTarget* FindPdfX(int32_t code) {
    for (const PdfXTarget& t : kPdfX)
        if (t.code == code) return &t;
    return nullptr;
}

// Constant alpha below 1, a soft mask, or a blend mode other than Normal
// (codes 2 to 16 name the separable and non-separable modes; anything else
// is written as Normal).
bool IsTransparent(const ExtGStateEntry& e) {
    return e.fillAlpha < 1 || e.strokeAlpha < 1 || e.softMask || (e.blendMode >= 2 && e.blendMode <= 16);
}

// Judges by what the document's tables hold and not by what its pages draw, so a transparent
// graphics state counts even if no page uses it.
bool UsesTransparency(TRuzuvAduDoc& doc) {
    if (doc.settings.docUsesTransparency) return true;
    const GraphicsTables& g = doc.Part<GraphicsResources>().graphics;
    for (const ExtGStateEntry& e : g.extGStates)
        if (IsTransparent(e)) return true;
    for (const TemplateEntry& t : g.templates)
        if (t.group && !t.deleted) return true;
    // An image's soft mask is transparency as much as a graphics state's.
    for (const ImageEntry& image : doc.Part<ImageTable>().images)
        if (!image.alpha.empty()) return true;
    return false;
}

}  // namespace

// E-invoice targets are not in kPdfA but are PDF/A-3 files, so they answer 3 here. Targets outside
// PDF/A answer 0, which callers use as "no PDF/A claim".
int32_t PdfAPartOfTarget(int32_t code) {
    if (IsEInvoiceTarget(code)) return 3;
    const PdfATarget* t = FindPdfA(code);
    return t ? t->part : 0;
}

// Answers from the part number that the file's own XMP metadata states. A file without a catalog,
// metadata or part property is not accepted. The try block spans the whole body, so an exception
// while the reader is being constructed also ends as false.
bool IsPdfA12File(const std::string& bytes) try {
    if (bytes.find("%PDF-") == std::string::npos) return false;
    PdfSourceDoc reader(NewMemoryStreamFrom(bytes.data(), bytes.size()), std::string(), false);
    if (!reader.usable) return false;
    IPtr<IPdfDict> catalog = reader.Catalog();
    if (!catalog) return false;
    const IPtr<IPdfObj> metadata = reader.DerefKey(catalog, "Metadata");
    if (!metadata || !reader.DerefDict(metadata)) return false;
    // The identification's part, under any prefix, as element or attribute:
    // PDF/A-2 takes parts 1 and 2 only.
    for (const XmpProperty& p : ReadXmpProperties(reader.DecodeContentStream(metadata)))
        if (p.ns == xmpns::kPdfaId && p.name == "part") return p.value == "1" || p.value == "2";
    return false;
} catch (const std::exception&) {
    // A file the reader cannot take is no PDF/A file either.
    return false;
}

bool IsPdfATarget(int32_t code) { return FindPdfA(code) != nullptr; }
bool IsEInvoiceTarget(int32_t code) { return code >= 4 && code <= 17; }
bool IsPdfXTarget(int32_t code) { return FindPdfX(code) != nullptr; }

// Leaves part and level untouched when it returns false.
bool PdfAIdentification(int32_t code, int32_t& part, std::string& level) {
    if (IsEInvoiceTarget(code)) {
        part = 3;
        level = "B";
        return true;
    }
    const PdfATarget* t = FindPdfA(code);
    if (!t) return false;
    part = t->part;
    level = t->level;
    return true;
}

std::string_view PdfXVersionOfTarget(int32_t code) {
    const PdfXTarget* t = FindPdfX(code);
    return t ? t->version : std::string_view();
}

// Callers cast a signed intent to unsigned, so a negative one becomes a large number and yields
// null like any value above 3.
const char* RenderingIntentName(uint32_t intent) {
    static const char* const kNames[] = {"AbsoluteColorimetric", "Perceptual", "RelativeColorimetric",
                                         "Saturation"};
    return intent <= 3 ? kNames[intent] : nullptr;
}

// Unpacked on the first call and kept for the life of the program, so the reference stays valid.
const std::string& DefaultOutputProfile() {
    static const std::string profile =
        FlateDecompress(std::string(reinterpret_cast<const char*>(ICCZ_SRGB), ICCZ_SRGB_SIZE));
    return profile;
}

// Applies a target to the document and returns 0, or returns -1 for a refused code before anything
// has changed. Each family records its claim in a field of its own: PDF/A and e-invoice in
// conformanceTarget, PDF/X in pdfxVersion, PDF/UA in pdfua, PDF/VT in vtVersion. Claims of
// different families can therefore stand together, while a later one of the same family replaces
// the earlier. Encryption is switched off for all of them except PDF/UA.
int32_t Conformance::CheckConformanceH(int32_t code) {
    if (code < 0 || code == 1 || code > kTargetHighest) return -1;
    std::string& xmp = doc_.content.metadataPacket;
    if (const PdfATarget* a = FindPdfA(code)) {
        doc_.output.pdfVersion = a->version;
        doc_.content.conformanceTarget = code;
        doc_.Part<SaveEncryption>().SwitchOff();
        // The first target that builds a packet keeps it until it is emptied.
        if (xmp.empty()) xmp = BuildPdfAXMPCpp(a->part, a->level);
    } else if (IsEInvoiceTarget(code)) {
        doc_.content.conformanceTarget = code;
        doc_.Part<SaveEncryption>().SwitchOff();
        doc_.output.pdfVersion = kVersion17;
        if (xmp.empty()) xmp = BuildFacturXMPH(code, "B");
    } else if (const PdfXTarget* x = FindPdfX(code)) {
        doc_.Part<SaveEncryption>().SwitchOff();
        doc_.content.pdfxVersion = x->version;
        doc_.output.pdfVersion = x->pdfVersion;
    } else if (code == kTargetPdfUA1) {
        tables.pdfua = true;
        // Only raises the version: 1.4 becomes 1.7, while 2.0 stays.
        if (doc_.output.pdfVersion <= kVersion16) doc_.output.pdfVersion = kVersion17;
        if (xmp.empty()) xmp = BuildPdfUAXMPCpp();
    } else {  // 38 to 40: variable data on a PDF/X base
        doc_.Part<SaveEncryption>().SwitchOff();
        static const char* const kVt[] = {"PDF/VT-1", "PDF/VT-2", "PDF/VT-3"};
        doc_.Part<PageExtras>().tables.dparts.vtVersion = kVt[code - 38];
        std::string& pdfx = doc_.content.pdfxVersion;
        // A PDF/X version chosen earlier stays as the base, together with its PDF version.
        // Otherwise code 38 gets PDF/X-4 and codes 39 and 40 get PDF/X-5pg, both at PDF 1.6.
        if (pdfx.empty()) {
            pdfx = code == 38 ? "PDF/X-4" : "PDF/X-5pg";
            doc_.output.pdfVersion = kVersion16;
        }
    }
    return 0;
}

// Reduces the claims to one code, in the order conformanceTarget, PDF/X, PDF/VT, PDF/UA. A PDF/X
// string missing from the table counts as 24, the code of PDF/X-4. The final 0 is also the code of
// PDF/A-1 level B, so it does not tell whether a claim exists; ApplyConformanceGateH tests the
// fields themselves for that.
int32_t Conformance::ConformanceTargetTypeH() const {
    if (doc_.content.conformanceTarget >= 0) return doc_.content.conformanceTarget;
    const std::string& pdfx = doc_.content.pdfxVersion;
    if (!pdfx.empty()) {
        for (const PdfXTarget& t : kPdfX)
            if (pdfx == t.version) return t.code;
        return 24;
    }
    if (!doc_.Part<PageExtras>().tables.dparts.vtVersion.empty()) return 38;
    return tables.pdfua ? 3 : 0;
}

bool Conformance::ConformanceClaimAllowedH() {
    // Copying objects into the pool marks a claim over imported content as
    // pending and unverified until a check of that content says otherwise.
    ImportedObjects& pool = doc_.Part<ImportedObjects>();
    if (!pool.importedMark || pool.mergedVerified) return true;
    const int32_t target = ConformanceTargetTypeH();
    // The check of an open file also judges, through the pool, what earlier
    // files left, so its verdict speaks for everything merged.
    if (OpenImportSource(doc_)) {
        // Called for its effect on the pool: the verdict is read from mergedVerified on the next
        // line, not from the return value.
        CheckImportConformanceH(target, 0, nullptr, nullptr, nullptr);
        return pool.mergedVerified;
    }
    if (pool.PoolSize() > 0) return RevalidateMergedH(target);
    // Content was imported, but neither an open source nor pooled objects remain to be checked, so
    // the claim is refused.
    return false;
}

// Gathers all the reasons instead of stopping at the first, so the host sees them together. It
// changes nothing itself; ApplyConformanceGateH stores the result and withdraws the claim.
std::vector<ConfViolation> Conformance::CheckOwnContent() const {
    std::vector<ConfViolation> found;
    // The older PDF/X levels forbid transparency as PDF/A-1 does.
    const std::string& pdfx = doc_.content.pdfxVersion;
    for (const PdfXTarget& t : kPdfX)
        if (pdfx == t.version && IsFlatteningCode(t.code) && UsesTransparency(doc_))
            found.push_back({kViolationTransparency, "Transparency is forbidden by " + pdfx});
    const int32_t part = PdfAPartOfTarget(doc_.content.conformanceTarget);
    const EmbeddedFileTables& files = doc_.Part<Attachments>().tables;
    if (part == 1) {
        bool attached = !files.imported.empty();
        // An entry without a name does not count as an attachment, here or in the part 2 check.
        for (const EmbeddedFile& f : files.files) attached = attached || !f.name.empty();
        if (attached) found.push_back({kViolationEmbeddedFiles, "Embedded files are forbidden by PDF/A-1"});
        if (UsesTransparency(doc_))
            found.push_back({kViolationTransparency, "Transparency is forbidden by PDF/A-1"});
    } else if (part == 2) {
        // Each unsuitable attachment gets its own violation, since the message names the file.
        for (const EmbeddedFile& f : files.files)
            if (!f.name.empty() && !IsPdfA12File(f.data))
                found.push_back({kViolationAttachmentNotPdfA,
                                 "Embedded file is not a PDF/A-1 or PDF/A-2 file, which PDF/A-2 requires: " +
                                     NarrowPdfText(f.name)});
    }
    // Every PostScript XObject is written, drawn or not, and no PDF/A part
    // nor PDF/X level allows one.
    if (!doc_.Part<ImageTable>().psXObjects.empty()) {
        // One violation is enough when a document claims both PDF/A and PDF/X; the PDF/A wording
        // then takes precedence.
        if (part >= 1)
            found.push_back({kViolationPostScript, "PostScript XObjects are forbidden by PDF/A"});
        else if (!pdfx.empty())
            found.push_back({kViolationPostScript, "PostScript XObjects are forbidden by " + pdfx});
    }
    // No PDF/A part admits /XFA: the later parts forbid the key, the first
    // predates it.
    if (part >= 1 && doc_.Part<XfaPackets>().Count() > 0)
        found.push_back({kViolationXfa, "XFA forms are forbidden by PDF/A"});
    return found;
}

// Both outputs are set in either case; an index outside the list gives code 0 and an empty
// message.
bool Conformance::GetConformanceViolationH(int32_t index, int32_t& code, std::string& message) const {
    const auto& list = tables.violations;
    if (index < 0 || static_cast<size_t>(index) >= list.size()) {
        code = 0;
        message.clear();
        return false;
    }
    code = list[index].code;
    message = list[index].message;
    return true;
}

// Decides whether the document may be saved with its claims. True means that they stand or that
// there are none; false means that all of them were withdrawn, a warning was raised and the save
// goes on as a standard PDF. Imported content is judged first, and the document's own content only
// if that passes.
bool Conformance::ApplyConformanceGateH() {
    ConformanceTables& c = tables;
    std::string& vt = doc_.Part<PageExtras>().tables.dparts.vtVersion;
    std::string& pdfx = doc_.content.pdfxVersion;
    const bool claims = doc_.content.conformanceTarget >= 0 || !pdfx.empty() || !vt.empty() || c.pdfua;
    if (!claims) return true;
    if (!ConformanceClaimAllowedH()) {
        doc_.RaiseErrorSimple(kClaimWithheldCode, kClaimWithheldFlags, kClaimWithheldMessage);
    } else {
        // A claim the file would not keep is not written either; the host
        // reads the reasons back as the violations.
        std::vector<ConfViolation> own = CheckOwnContent();
        if (own.empty()) return true;
        std::string message = "Conformance claim withheld: ";
        for (size_t i = 0; i < own.size(); ++i) message += (i ? "; " : "") + own[i].message;
        doc_.RaiseErrorSimple(kClaimWithheldCode, kClaimWithheldFlags,
                              message + ". Saved as a standard PDF.");
        // Replaces the earlier list, so the indexes of GetConformanceViolationH refer to this run.
        // Moved only now because the message above is built from the same entries.
        c.violations = std::move(own);
    }
    // The claims fall together, even if just one was broken: a PDF/UA claim also goes when an
    // attachment breaks PDF/A-1.
    doc_.content.conformanceTarget = -1;
    pdfx.clear();
    vt.clear();
    c.pdfua = false;
    std::string& xmp = doc_.content.metadataPacket;
    // A packet with any of these identifiers would still claim conformance after the fields are
    // cleared, so it is dropped whole. One without them is kept.
    for (const char* id : {"pdfaid", "pdfxid", "pdfuaid", "pdfvtid"})
        if (xmp.find(id) != std::string::npos) {
            xmp.clear();
            break;
        }
    return false;
}

// The pointer handed out leads into the document's own packet and holds only until that packet
// changes. A default packet made here is stored too, and CheckConformanceH builds one only when
// none exists, so targets should be set before the metadata is asked for.
bool Conformance::GetDocMetadataOut(const uint8_t** data, uint32_t* length) {
    *data = nullptr;
    *length = 0;
    std::string& xmp = doc_.content.metadataPacket;
    if (xmp.empty()) xmp = XmpPacketWrap(ProducerDescCpp());
    *data = reinterpret_cast<const uint8_t*>(xmp.data());
    *length = static_cast<uint32_t>(xmp.size());
    return true;
}

// The low 16 bits of code hold a version or a conformance target; the higher bits are flags that
// add an e-invoice, PDF/VT or PDF/UA target on top. The base is applied first because the flags
// build on what it sets. Unknown base values return false before any change.
bool Conformance::SetPDFVersionH(int32_t code) {
    const int32_t v = code & 0xFFFF;
    if (v == 9 || v > 33) return false;
    if (v <= 8) {
        doc_.output.pdfVersion = v;
    } else {
        // Version codes 10 to 33 name conformance targets.
        static constexpr int32_t kBaseToCT[] = {28, 29, 30, 23, 0,  24, 25, 26, 2,  18, 27, 3,
                                                19, 31, 32, 33, 34, 35, 36, 41, 37, 20, 21, 22};
        // The table is indexed from code 10: code 14 reads entry 4, target 0, which is PDF/A-1
        // level B.
        if (CheckConformanceH(kBaseToCT[v - 10]) != 0) return false;
    }
    const uint32_t bits = static_cast<uint32_t>(code);
    struct InvoiceBit {
        uint32_t bit;
        int32_t target;
        int32_t withGeneration2;
    };
    static constexpr InvoiceBit kInvoiceBits[] = {
        {0x10000, 4, 4},   {0x20000, 5, 5},   {0x40000, 6, 6},    {0x2000000, 17, 17}, {0x80000, 12, 7},
        {0x100000, 13, 8}, {0x200000, 14, 9}, {0x400000, 15, 10}, {0x800000, 16, 11},
    };
    // The first matching row wins and ends the loop, so table order decides when several invoice
    // bits are set. Bit 0x1000000 selects the third column: 0x80000 alone gives target 12, with
    // that bit target 7.
    for (const InvoiceBit& b : kInvoiceBits) {
        if (!(bits & b.bit)) continue;
        const int32_t target = (bits & 0x1000000) ? b.withGeneration2 : b.target;
        // Keeps the level of the base: 22 maps to target 19 (3U) and 20 to target 27 (3A) in the
        // table above. Other bases get level B.
        const char* level = v == 22 ? "U" : (v == 20 ? "A" : "B");
        // Set directly and not through CheckConformanceH, which would always use level B and would
        // keep a PDF/A packet that the base has just built.
        doc_.content.conformanceTarget = target;
        doc_.Part<SaveEncryption>().SwitchOff();
        if (doc_.output.pdfVersion <= kVersion16) doc_.output.pdfVersion = kVersion17;
        std::string& xmp = doc_.content.metadataPacket;
        // A packet the host set itself (one without a PDF/A identification) stays.
        if (xmp.empty() || xmp.find("pdfaid") != std::string::npos) xmp = BuildFacturXMPH(target, level);
        break;
    }
    // At most one PDF/VT target is applied, 38 before 39 before 40. Coming after the base, it
    // keeps a PDF/X version set there: code 13 with this bit stays on PDF/X-3:2003.
    if (bits & 0x10000000)
        CheckConformanceH(38);
    else if (bits & 0x4000000)
        CheckConformanceH(39);
    else if (bits & 0x8000000)
        CheckConformanceH(40);
    // Independent of the flags above, so PDF/UA can join any of them.
    if (bits & 0x20000000) CheckConformanceH(kTargetPdfUA1);
    return true;
}

}  // namespace zorva
