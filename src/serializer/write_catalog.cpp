#include "document/doc.h"
#include "document/save_encryption.h"
#include "foundation/pdf_write.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

const char* VersionText(int index) {
    static const char* const kVersions[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "2.0"};
    return index >= 0 && index <= 8 ? kVersions[index] : "1.7";
}

// A packed file needs 1.5 at least, which an unset version also gets.
const char* PackedVersionText(int index) {
    return index == 6 ? "1.6" : index == 7 ? "1.7" : index >= 8 ? "2.0" : "1.5";
}

// Whether this save seals the file with AES-256 (revision 6).
bool SealsWithAes256(const TRuzuvAduDoc& doc, uint32_t encryptNum) {
    const SaveEncryptionSettings& s = doc.Part<SaveEncryption>().settings;
    return encryptNum != 0 && (s.keyLen == 4 || s.keyLen == 5);
}

}  // namespace

void DocSerializer::WriteHeader() {
    const int version = doc_.output.pdfVersion;
    // Revision 6 of the security handler came with PDF 2.0 and, before it,
    // as an extension of 1.7: readers look for one or the other.
    const char* text = packer_ ? PackedVersionText(version) : VersionText(version);
    if (SealsWithAes256(doc_, encryptNum_) && version != 8) text = "1.7";
    PdfWriteBytes(out_, std::string("%PDF-") + text + "\n");
    // A comment of bytes above 127 tells transfer tools the file is binary.
    PdfWriteBytes(out_, std::string("%\xE2\xE3\xCF\xD3\n"));
    WriteHeaderComments();
    WritePSXObjects();
}

void DocSerializer::WriteCatalog() {
    IPtr<IPdfDict> catalog = PdfDict();
    catalog->Put("Type", PdfNameObj("Catalog"));
    catalog->Put("Pages", PdfRef(pagesNum_, 0));
    if (!psNums_.empty()) {
        IPtr<IPdfArray> ps = PdfArray();
        for (uint32_t num : psNums_) ps->Add(PdfRef(num, 0));
        catalog->Put("ZorvaPSXObjects", ps);
    }
    // /Outlines
    if (outlineRootNum_ != 0) catalog->Put("Outlines", PdfRef(outlineRootNum_, 0));
    if (!threadNums_.empty()) {
        IPtr<IPdfArray> threads = PdfArray();
        for (uint32_t num : threadNums_) threads->Add(PdfRef(num, 0));
        catalog->Put("Threads", threads);
    }
    if (acroFormNum_ != 0) catalog->Put("AcroForm", PdfRef(acroFormNum_, 0));

    // /StructTreeRoot and /MarkInfo
    AddCatalogStructure(catalog);
    if (IPtr<IPdfDict> oc = BuildOCProperties()) catalog->Put("OCProperties", oc);

    // /Names, /PageLabels, /Lang, /PageLayout, /PageMode, /ViewerPreferences
    AddCatalogNavigation(*catalog);
    if (IPtr<IPdfObj> dparts = BuildDPartRoot()) catalog->Put("DPartRoot", dparts);
    if (IPtr<IPdfDict> collection = BuildCollection()) catalog->Put("Collection", collection);
    AddCatalogConformance(*catalog);
    AddCatalogDecorations(*catalog);
    // /OpenAction and /AA
    AddCatalogActions(*catalog);
    if (SealsWithAes256(doc_, encryptNum_) && doc_.output.pdfVersion != 8) {
        IPtr<IPdfDict> adbe = PdfDict();
        adbe->Put("BaseVersion", PdfNameObj("1.7"));
        adbe->Put("ExtensionLevel", PdfInt(8));
        IPtr<IPdfDict> extensions = PdfDict();
        extensions->Put("ADBE", adbe);
        catalog->Put("Extensions", extensions);
    }
    AddCatalogCustomEntries(*catalog);

    WriteObj(catalogNum_, catalog);
}

}  // namespace zorva
