/*
 * Answers questions about the open import file from its trailer, catalog, pages and encryption
 * dictionary, and copies information entries and permissions into the document. Queries reach the
 * file through the import state, then walk from dictionary to dictionary; a missing step gives a
 * null that ends in a default result. Without an open file some report kNoImportFile and others 0,
 * -1, false or a reset record, so callers must know which convention applies. Text and bytes
 * handed out by pointer live in buffers of the import state, and repeating the same call
 * overwrites them.
 */
#include "import/import_facts.h"

#include <array>
#include <limits>

#include "document/doc.h"
#include "document/doc_info.h"
#include "document/save_encryption.h"
#include "foundation/checked_int.h"
#include "foundation/crypto_aes.h"
#include "import/import_state.h"
#include "import/pdf_text_string.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

// Info key codes name these entries; 6 and 8 name none. The document's
// writer calls code 6 Company, but an import file's Company is a key like
// any other outside the table.
constexpr std::array<const char*, 12> kKeys = {
    "Author",       "Creator", "Keywords",        "Producer", "Subject",
    "Title",        "",        "GTS_PDFXVersion", "",         "GTS_PDFXConformance",
    "CreationDate", "ModDate"};
// Shares its number with a blank slot of kKeys, so no named entry can be confused with it.
constexpr int32_t kOtherKey = 8;

// Borrowed pointer, null while no import file is open. The import context owns the source, so the
// pointer must not be kept across a close or reopen.
PdfSourceDoc* Source(TRuzuvAduDoc& doc) { return ImportStateOf(doc).ctx.source.get(); }

// Accepts a null source so that callers can chain lookups and test only the final dictionary.
IPtr<IPdfDict> TrailerOf(PdfSourceDoc* source) { return source ? source->Trailer() : IPtr<IPdfDict>(); }

IPtr<IPdfDict> CatalogOf(PdfSourceDoc* source) { return source ? source->Catalog() : IPtr<IPdfDict>(); }

// Takes the source by reference, so callers must have ruled out a missing import file; a null
// catalog is accepted.
IPtr<IPdfDict> AcroFormOf(PdfSourceDoc& source, const IPtr<IPdfDict>& catalog) {
    return catalog ? source.DerefDict(catalog->Get("AcroForm")) : IPtr<IPdfDict>();
}

// The /Encrypt dictionary, followed; null when the trailer has none.
IPtr<IPdfDict> EncryptDictOf(PdfSourceDoc* source) {
    // A non-null trailer implies a non-null source, which is why source is used below without a
    // check of its own.
    IPtr<IPdfDict> trailer = TrailerOf(source);
    return trailer ? source->DerefDict(trailer->Get("Encrypt")) : IPtr<IPdfDict>();
}

// /P and other 32-bit entries: files store /P both signed and as its
// unsigned twin, so the low 32 bits are the value.
int32_t Low32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// For quantities, where the nearest representable value is wanted: 4294967292 becomes 2147483647
// here, while Low32 turns it into -4.
int32_t Clamp32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// The first code whose non-empty name is the key, else kOtherKey.
int32_t InfoCodeOf(const std::string& key) {
    // The array position is the code itself, so "Title" gives 5 and "Company" gives 8. Reordering
    // kKeys would renumber the codes.
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (kKeys[i][0] != '\0' && key == kKeys[i]) return static_cast<int32_t>(i);
    return kOtherKey;
}

// The crypt filter method of /CF /StdCF, whatever /StmF and /StrF name.
std::string StdCryptMethod(PdfSourceDoc& source, const IPtr<IPdfDict>& enc) {
    // Each level may be an indirect reference and is followed. A missing level ends in an empty
    // string, which callers treat as neither AES method. enc must not be null.
    IPtr<IPdfDict> filters = source.DerefDict(enc->Get("CF"));
    IPtr<IPdfDict> std = filters ? source.DerefDict(filters->Get("StdCF")) : IPtr<IPdfDict>();
    return std ? PdfGetName(source.Deref(std->Get("CFM"))) : std::string();
}

// Exactly the four characters XML counts as white space; LeadingInteger adds vertical tab and form
// feed for itself.
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Leading decimal integer: optional white space and sign, then digits; 0
// without digits. Saturates rather than overflowing.
int64_t LeadingInteger(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (IsXmlSpace(text[i]) || text[i] == '\v' || text[i] == '\f')) ++i;
    bool negative = false;
    // The index steps past the sign in the same expression that tests it, so the digit loop starts
    // behind it.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    // Stops at the first non-digit, so "2b" gives 2. The limit leaves room for one more digit up
    // to 9; once saturated, the value exceeds the limit and stays at the maximum however many
    // digits follow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > (std::numeric_limits<int64_t>::max() - 9) / 10 ? std::numeric_limits<int64_t>::max()
                                                                       : value * 10 + (text[i] - '0');
    // The magnitude never exceeds the int64_t maximum, so the negation cannot overflow.
    return negative ? -value : value;
}

// Works on ASCII letters alone, independent of the locale; other bytes pass unchanged.
char AsciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The identification namespace of PDF/A without its scheme, first host
// label and trailing slash, so that either scheme and host form match.
constexpr std::string_view kPdfaIdNamespace = "aiim.org/pdfa/ns/id";

}  // namespace

// Info entries --------------------------------------------------------------

IPtr<IPdfDict> ImportInfoDictQ(TRuzuvAduDoc& doc) {
    // May be null; the trailer lookup then gives null too, and source is not touched.
    PdfSourceDoc* source = Source(doc);
    IPtr<IPdfDict> trailer = TrailerOf(source);
    return trailer ? source->DerefDict(trailer->Get("Info")) : IPtr<IPdfDict>();
}

int32_t QueryImportDocInfo(TRuzuvAduDoc& doc, int32_t key, const char16_t*& text) {
    text = nullptr;
    // The unsigned cast turns a negative key into a huge number, so one comparison rejects both
    // ends of the range.
    if (static_cast<uint32_t>(key) >= kKeys.size()) return 0;
    IPtr<IPdfDict> info = ImportInfoDictQ(doc);
    if (!info || kKeys[key][0] == '\0') return 0;
    // Taken as stored: a value behind a reference counts as missing.
    const std::string bytes = PdfGetStr(info->Get(kKeys[key]));
    std::u16string& buffer = ImportStateOf(doc).infoValueBuf;
    buffer.clear();
    // Iterating as unsigned char prevents sign extension: byte 0xE9 becomes unit 0x00E9, not
    // 0xFFE9.
    for (unsigned char c : bytes) buffer.push_back(c);
    // From here text is non-null even for an empty value, so a caller can tell an empty result
    // from a missing Info or an unnamed key code, although both return 0.
    text = buffer.c_str();
    return CheckedCast<int32_t>(buffer.size());
}

bool ImportDocInfoByIndex(TRuzuvAduDoc& doc, int32_t index, int32_t& key, const char*& name,
                          const char*& value, int32_t& length) {
    // All outputs get defined values first, so a false return leaves null pointers and length 0.
    key = kOtherKey;
    name = nullptr;
    value = nullptr;
    length = 0;
    if (index < 0) return false;
    IPtr<IPdfDict> info = ImportInfoDictQ(doc);
    if (!info || index >= info->Count()) return false;
    ImportState& state = ImportStateOf(doc);
    // Key and value are copied into the import state because the returned pointers must outlive
    // the local dictionary reference. The next call replaces both.
    state.infoKeyBuf = info->KeyAt(index);
    state.infoValueBytes = PdfGetStr(info->ValAt(index));
    key = kOtherKey;
    for (size_t i = 0; i < kKeys.size(); ++i)
        if (state.infoKeyBuf == kKeys[i]) {
            key = static_cast<int32_t>(i);
            break;
        }
    name = state.infoKeyBuf.c_str();
    value = state.infoValueBytes.c_str();
    // The value may contain zero bytes, so callers need this length and cannot rely on the
    // terminator.
    length = CheckedCast<int32_t>(state.infoValueBytes.size());
    return true;
}

int32_t InDocInfoCount(TRuzuvAduDoc& doc) {
    if (!Source(doc)) return kNoImportFile;
    // Counts every key of the dictionary, including those outside kKeys, and so gives the upper
    // bound for the index of ImportDocInfoByIndex.
    IPtr<IPdfDict> info = ImportInfoDictQ(doc);
    return info ? info->Count() : 0;
}

int32_t InIsTrapped(TRuzuvAduDoc& doc) {
    if (!Source(doc)) return kNoImportFile;
    IPtr<IPdfDict> info = ImportInfoDictQ(doc);
    return info && PdfGetName(info->Get("Trapped")) == "True" ? 1 : 0;
}

// Version, catalog and page facts ---------------------------------------------

int32_t ImportPDFVersionOrd(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = Source(doc);
    return source ? source->HeaderVersion() : -1;
}

int32_t InPDFVersion(TRuzuvAduDoc& doc) {
    if (!Source(doc)) return kNoImportFile;
    const int32_t ord = ImportPDFVersionOrd(doc);
    // Only index 8 is translated, to 20; 7, for example, stays 7.
    return ord == 8 ? 20 : ord;
}

int32_t InFieldCount(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = Source(doc);
    if (!source) return kNoImportFile;
    IPtr<IPdfDict> form = AcroFormOf(*source, source->Catalog());
    // Anything but an array under /Fields makes the cast null and the count 0. Children of the
    // listed fields are not counted.
    IPtr<IPdfArray> fields = form ? DynamicIPtrCast<IPdfArray>(source->Deref(form->Get("Fields"))) : nullptr;
    return fields ? fields->Count() : 0;
}

// Reports the file's own claims; no signature is looked up or verified.
int32_t InIsSigned(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = Source(doc);
    if (!source) return kNoImportFile;
    IPtr<IPdfDict> catalog = source->Catalog();
    if (!catalog) return 0;
    IPtr<IPdfDict> form = AcroFormOf(*source, catalog);
    // Bit 0 of SigFlags says that signatures exist. A value of 3 returns 1 at once, while 2 has
    // the bit clear and leaves the decision to /Perms.
    if (form && (PdfGetInt(form->Get("SigFlags"), 0) & 1) != 0) return 1;
    return catalog->HasKey("Perms") ? 1 : 0;
}

int32_t InIsCollection(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = Source(doc);
    if (!source) return kNoImportFile;
    IPtr<IPdfDict> catalog = source->Catalog();
    // The presence of the key decides; its value is not examined.
    return catalog && catalog->HasKey("Collection") ? 1 : 0;
}

int32_t InIsTaggedPDF(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = Source(doc);
    if (!source) return kNoImportFile;
    IPtr<IPdfDict> catalog = source->Catalog();
    IPtr<IPdfDict> markInfo = catalog ? source->DerefDict(catalog->Get("MarkInfo")) : nullptr;
    // Any /Marked counts, whatever its value.
    return markInfo && markInfo->HasKey("Marked") ? 1 : 0;
}

int32_t InIsXFAForm(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = Source(doc);
    if (!source) return kNoImportFile;
    IPtr<IPdfDict> form = AcroFormOf(*source, source->Catalog());
    return form && form->HasKey("XFA") ? 1 : 0;
}

int32_t InOrientation(TRuzuvAduDoc& doc, int32_t page) {
    PdfSourceDoc* source = Source(doc);
    // Without an import file this gives 0, not kNoImportFile, so the result alone does not show
    // whether a file is open.
    if (!source || page < 1) return 0;
    // Callers count pages from 1, the reader from 0.
    IPtr<IPdfDict> dict = source->GetPage(page - 1);
    IPtr<IPdfObj> rotate = dict ? dict->Get("Rotate") : nullptr;
    // Only an integer object counts; a real number gives 0.
    if (!rotate || rotate->Kind() != PdfObjKind::Int) return 0;
    // Not reduced to 0..270: a stored -90 or 450 is returned as it is.
    return Clamp32(PdfGetInt(rotate, 0));
}

bool ImportMetadataOut(TRuzuvAduDoc& doc, const unsigned char*& data, uint32_t& size) {
    data = nullptr;
    size = 0;
    PdfSourceDoc* source = Source(doc);
    IPtr<IPdfDict> catalog = CatalogOf(source);
    if (!catalog) return false;
    IPtr<IPdfStreamObj> stream = DynamicIPtrCast<IPdfStreamObj>(source->Deref(catalog->Get("Metadata")));
    // An empty stream is reported like an absent one, so true guarantees at least one byte.
    if (!stream || stream->DataSize() == 0) return false;
    std::string& buffer = ImportStateOf(doc).metadataBuf;
    // Takes the stream's data without asking for decoding, unlike ImportVersionInfoH, which reads
    // the same entry through DecodeContentStream.
    buffer.assign(reinterpret_cast<const char*>(stream->DataPtr()), stream->DataSize());
    data = reinterpret_cast<const unsigned char*>(buffer.data());
    size = CheckedCast<uint32_t>(buffer.size());
    return true;
}

// Encryption -------------------------------------------------------------------

int32_t InIsEncrypted(TRuzuvAduDoc& doc) {
    // Tests for the key alone, whereas ImportIsEncryptedVal needs the entry to resolve to a
    // dictionary. The two can differ for a broken reference.
    IPtr<IPdfDict> trailer = TrailerOf(Source(doc));
    return trailer && trailer->HasKey("Encrypt") ? 1 : 0;
}

int32_t InEncryptionFlags(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = Source(doc);
    if (!source) return kNoImportFile;
    IPtr<IPdfDict> enc = EncryptDictOf(source);
    // A result of 0 can mean no encryption dictionary, a missing /P or a stored 0.
    return enc ? Low32(PdfGetInt(enc->Get("P"), 0)) : 0;
}

int32_t ImportEncInfoQuery(TRuzuvAduDoc& doc, int32_t& keyLen, uint32_t& restrictions) {
    keyLen = 0;
    restrictions = 0;
    PdfSourceDoc* source = Source(doc);
    if (!source) return -1;
    IPtr<IPdfDict> enc = EncryptDictOf(source);
    if (!enc) return 0;
    const int64_t v = PdfGetInt(enc->Get("V"), 0);
    const int64_t r = PdfGetInt(enc->Get("R"), 0);
    const int64_t length = PdfGetInt(enc->Get("Length"), 40);
    // Feeds the restriction mask below: -4 has all masked bits set and gives 0, while -44 gives
    // 0x28, the two rights it withholds.
    const int32_t p = Low32(PdfGetInt(enc->Get("P"), 0));
    // The codes follow /V first, then the crypt filter method for 4 or the revision for 5. Other
    // versions go by key length: 128 gives 1, and the default of 40 gives 0.
    if (v == 1) {
        keyLen = 0;
    } else if (v == 4) {
        const std::string method = StdCryptMethod(*source, enc);
        // A missing or unknown method falls to 1, together with the non-AES filters.
        keyLen = method == "AESV2" ? 3 : method == "AESV3" ? 4 : 1;
    } else if (v == 5) {
        keyLen = r >= 6 ? 5 : 4;
    } else {
        keyLen = length > 127 ? 1 : 0;
    }
    // A set bit marks a right that /P withholds.
    restrictions = ~static_cast<uint32_t>(p) & 0xF3Cu;
    return 1;
}

bool ImportIsEncryptedVal(TRuzuvAduDoc& doc) { return static_cast<bool>(EncryptDictOf(Source(doc))); }

// Unlike InEncryptionFlags, it follows a reference in /P and gives 0, not kNoImportFile, without a
// file.
int32_t ImportEncFlags(TRuzuvAduDoc& doc) {
    PdfSourceDoc* source = Source(doc);
    IPtr<IPdfDict> enc = EncryptDictOf(source);
    return enc ? Low32(PdfGetInt(source->Deref(enc->Get("P")), 0)) : 0;
}

bool ImportEncryptionSettings(TRuzuvAduDoc& doc) {
    // Both checks come before the first write, so a failed call leaves the existing save settings
    // intact.
    if (!Source(doc) || !ImportIsEncryptedVal(doc)) return false;
    const int32_t permissions = ImportEncFlags(doc);
    SaveEncryptionSettings& settings = doc.Part<SaveEncryption>().settings;
    settings.enabled = true;
    // AES-128 whatever the file used: the permissions are what carries over.
    settings.keyLen = 3;
    settings.userPwd.clear();
    settings.ownerPwd.clear();
    // Already a /P value: not converted from a restriction mask.
    settings.permissions = permissions;
    doc.Part<SaveEncryption>().rightsImported = true;
    doc.Part<SaveEncryption>().importedRights = permissions;
    return true;
}

// Info import ----------------------------------------------------------------

bool ImportDocInfoInternal(TRuzuvAduDoc& doc, bool onlyIfEmpty) {
    PdfSourceDoc* source = Source(doc);
    IPtr<IPdfDict> info = ImportInfoDictQ(doc);
    if (!source || !info) return false;
    DocInformation& target = doc.Part<DocInformation>();
    bool stored = false;
    for (int32_t i = 0; i < info->Count(); ++i) {
        // References are followed here, so a value that QueryImportDocInfo treats as missing can
        // still be imported.
        const std::string text = NarrowPdfTextString(PdfGetStr(source->Deref(info->ValAt(i))));
        // Non-string values such as the name /Trapped are never imported.
        if (text.empty()) continue;
        const int32_t code = InfoCodeOf(info->KeyAt(i));
        // Skipping happens before stored is set, so a call that finds every matching entry already
        // filled returns false.
        if (onlyIfEmpty && !target.GetDocInfoValue(code).empty()) continue;
        // A closed document stores nothing, yet the entry counts.
        stored = true;
        target.SetDocInfo(code, text);
    }
    return stored;
}

// Replaces values already set; codes for which the file has no text keep theirs.
bool ImportDocInfo(TRuzuvAduDoc& doc) { return ImportDocInfoInternal(doc, false); }

// Conformance claims -------------------------------------------------------------

std::string XmpElem(std::string_view text, std::string_view name) {
    std::string pattern = ":";
    pattern.append(name);
    pattern.push_back('>');
    size_t from = 0;
    for (;;) {
        const size_t match = text.find(pattern, from);
        if (match == std::string_view::npos) return std::string();
        // Looks back to the nearest tag start to see whether the match ends an opening or a
        // closing tag.
        const size_t open = text.rfind('<', match);
        if (open == std::string_view::npos || (open + 1 < text.size() && text[open + 1] == '/')) {
            from = match + 1;  // a closing tag, or no tag at all
            continue;
        }
        const size_t begin = match + pattern.size();
        // The value ends at the first closing tag of any name, so nested elements would leave
        // their opening markup in the result.
        const size_t end = text.find("</", begin);
        if (end == std::string_view::npos) return std::string();
        std::string_view value = text.substr(begin, end - begin);
        while (!value.empty() && IsXmlSpace(value.front())) value.remove_prefix(1);
        while (!value.empty() && IsXmlSpace(value.back())) value.remove_suffix(1);
        return std::string(value);
    }
}

// Never returns null. The record belongs to the import state and is rebuilt in place, so a pointer
// from an earlier call shows the new contents.
const ImportVersionInfo* ImportVersionInfoH(TRuzuvAduDoc& doc) {
    ImportVersionInfo& info = ImportStateOf(doc).versionInfo;
    info.Reset();
    PdfSourceDoc* source = Source(doc);
    if (!source) return &info;
    IPtr<IPdfDict> catalog = source->Catalog();
    const std::string xmp = catalog ? source->DecodeContentStream(catalog->Get("Metadata")) : std::string();
    // The first claim to arrive keeps versionText. The order below therefore ranks PDF/A before
    // PDF/X, PDF/VT and PDF/E.
    auto setVersionText = [&info](const std::string& text) {
        if (info.versionText.empty()) info.versionText = text;
    };
    if (!xmp.empty()) {
        const std::string part = XmpElem(xmp, "part");
        const int64_t partNumber = LeadingInteger(part);
        // Other schemas, PDF/UA among them, also use an element named part, so the number counts
        // only if the PDF/A identification namespace occurs in the packet.
        if (!part.empty() && partNumber > 0 && xmp.find(kPdfaIdNamespace) != std::string::npos) {
            info.pdfaPart = Clamp32(partNumber);
            info.pdfaConformance = XmpElem(xmp, "conformance");
            info.versionText = "PDF/A-" + std::to_string(info.pdfaPart);
            // Stored in upper case but shown in lower case: part "2" with conformance "b" gives
            // pdfaConformance "B" and versionText "PDF/A-2b". Without a conformance the text ends
            // at the number, as in "PDF/A-4".
            for (char& c : info.pdfaConformance) c = AsciiUpper(c);
            if (!info.pdfaConformance.empty())
                info.versionText.push_back(AsciiLower(info.pdfaConformance[0]));
        }
        if (std::string v = XmpElem(xmp, "GTS_PDFXVersion"); !v.empty()) {
            info.pdfxVersion = v;
            setVersionText(v);
        }
        if (std::string v = XmpElem(xmp, "GTS_PDFXConformance"); !v.empty()) info.pdfxConformance = v;
        if (std::string v = XmpElem(xmp, "GTS_PDFVTVersion"); !v.empty()) {
            info.pdfvtVersion = v;
            setVersionText(v);
        }
        if (std::string v = XmpElem(xmp, "GTS_PDFVTModDate"); !v.empty()) info.pdfvtModDate = v;
        if (std::string v = XmpElem(xmp, "ISO_PDFEVersion"); !v.empty()) {
            info.pdfeVersion = v;
            setVersionText(v);
        }
        info.eInvoiceLevel = XmpElem(xmp, "ConformanceLevel");
        info.eInvoiceFileName = XmpElem(xmp, "DocumentFileName");
        info.eInvoiceDocType = XmpElem(xmp, "DocumentType");
        info.eInvoiceVersion = XmpElem(xmp, "Version");
        // The file name decides whether an invoice is described at all. Names such as Version are
        // generic, so without it the other three values are dropped.
        if (info.eInvoiceFileName.empty()) {
            info.eInvoiceLevel.clear();
            info.eInvoiceDocType.clear();
            info.eInvoiceVersion.clear();
        } else {
            // Searches the whole packet, case-sensitively, for any of three marks of the older
            // flavour.
            const bool older = xmp.find("urn:ferd:") != std::string::npos ||
                               xmp.find("zugferd") != std::string::npos ||
                               xmp.find("ZUGFeRD") != std::string::npos;
            info.eInvoiceFlavour = older ? "ZUGFeRD" : "Factur-X";
        }
    }
    // Info is only a fallback for PDF/X, and is also consulted when the file has no XMP at all.
    if (info.pdfxVersion.empty()) {
        IPtr<IPdfDict> trailer = source->Trailer();
        IPtr<IPdfDict> dict = trailer ? source->DerefDict(trailer->Get("Info")) : nullptr;
        auto infoText = [&](const char* key) {
            return dict ? NarrowPdfTextString(PdfGetStr(source->Deref(dict->Get(key)))) : std::string();
        };
        if (std::string v = infoText("GTS_PDFXVersion"); !v.empty()) {
            info.pdfxVersion = v;
            setVersionText(v);
            // Read only beside a version from Info; it then replaces a conformance that XMP gave
            // without a version.
            if (std::string c = infoText("GTS_PDFXConformance"); !c.empty()) info.pdfxConformance = c;
        }
    }
    return &info;
}

// Password test ------------------------------------------------------------------

bool TestPasswordH(TRuzuvAduDoc& doc, uint32_t kind, const std::string& password) {
    PdfSourceDoc* source = Source(doc);
    if (!source) return false;
    if (!source->encrypted) return true;
    IPtr<IPdfDict> trailer = source->Trailer();
    if (!trailer) return false;
    // Nothing to unlock without the entry, so any password passes, as for a file not marked
    // encrypted.
    if (!trailer->HasKey("Encrypt")) return true;
    IPtr<IPdfDict> enc = source->DerefDict(trailer->Get("Encrypt"));
    if (!enc) return false;
    // Follows references, so each entry may be stored directly or indirectly.
    auto entry = [&](const char* key) { return source->Deref(enc->Get(key)); };
    if (PdfGetName(entry("Filter")) != "Standard") return false;
    const int64_t v = PdfGetInt(entry("V"), 0);
    const int64_t r = PdfGetInt(entry("R"), 0);
    const int64_t length = PdfGetInt(entry("Length"), 40);
    const int32_t p = Low32(PdfGetInt(entry("P"), 0));
    const std::string owner = PdfGetStr(entry("O"));
    const std::string user = PdfGetStr(entry("U"));
    const bool asOwner = kind == 1;
    // This check takes no file identifier, /P or key length, so it returns before those are worked
    // out.
    if (v == 5 || r >= 5) return CryptTestAES256(owner, user, password, Clamp32(r), asOwner);
    const bool aes = v == 4 && StdCryptMethod(*source, enc) == "AESV2";
    // In bytes: versions below 2 use 5, and a /Length of 128 bits gives 16. A length under 8 bits
    // would give 0 or less and falls back to 5.
    int64_t keyLength = v < 2 ? 5 : length / 8;
    if (keyLength < 1) keyLength = 5;
    std::string fileId;
    // The older schemes take the first identifier string into the key derivation; without an /ID
    // array it stays empty.
    if (IPtr<IPdfArray> ids = DynamicIPtrCast<IPdfArray>(source->Deref(trailer->Get("ID")));
        ids && ids->Count() > 0)
        fileId = PdfGetStr(source->Deref(ids->Items(0)));
    // Files of revision 4 that leave metadata in clear mix that into the
    // file key, so the password check must know it as the reader does.
    const bool encryptMetadata = v != 4 || PdfGetBool(entry("EncryptMetadata"), true);
    // A state of its own: the open file's decryption stays as it is.
    PdfCryptState state;
    // Both functions take the same arguments, so the kind of password only selects which one runs.
    const auto open = asOwner ? CryptOpenOwner : CryptOpen;
    return open(state, Clamp32(v), Clamp32(r), Clamp32(keyLength), p, owner, user, fileId, password, aes,
                encryptMetadata);
}

}  // namespace zorva
