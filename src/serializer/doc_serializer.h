#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/flate_pool.h"
#include "foundation/objstm_writer.h"
#include "foundation/pdf_object.h"
#include "foundation/work_queue.h"
#include "foundation/xref_writer.h"
#include "serializer/image_downsample.h"

namespace zorva {

class TRuzuvAduDoc;
struct Annot;
struct PdfCryptState;

// Thrown when a progress callback asks to stop a save.
struct ProgressCanceled {};

// One save of the document into out; throws on failure. The save pipeline
// prepares the document first (decorations, conformance gate, completed
// packet); the writer only reads what that left. The file is classic unless
// packObjects asks for an object stream and a cross-reference stream.
void SerializeTo(TRuzuvAduDoc& doc, const IPtr<IPdfStream>& out, bool packObjects = false);

// Companion objects of a TrueType font entry, and its compact subset when
// one was made while numbering.
struct TrueTypeFontNums {
    uint32_t descendant = 0;
    uint32_t descriptor = 0;
    uint32_t file = 0;
    uint32_t toUnicode = 0;
    uint32_t cidToGid = 0;  // only with a compact subset
    std::string compact;
    std::vector<uint16_t> oldToNew;
};
class TRuzuvAduPage;
struct ColorSpaceEntry;
struct ImageEntry;

// Rendering-intent names by an image's intent number 0..3; the graphics
// states use the same order.
extern const char* const kIntent[4];

// RGB pixels (3 bytes each, rows unpadded) shrunk by a box filter: each
// target pixel is the truncated mean of the source pixels its box covers.
// Empty when a size is below 1 or rgb holds fewer than width * height * 3 bytes.
std::string BoxDownsampleRGB24(const std::string& rgb, int32_t width, int32_t height, int32_t targetWidth,
                               int32_t targetHeight);

// Objects copied from import files live in the document's pool, numbered
// from 1, with references between them given as pool numbers.

// Appends a text that only equal objects share; false when the object nests
// too deep to be compared in full (such objects must not be taken as equal).
bool PdfObjSig(const IPtr<IPdfObj>& obj, std::string& out, int depth);
// A deep copy in which a reference to pool number n (1..nums.size()) names
// nums[n - 1] and any other reference becomes null. Streams get their data
// and a /Length of their own; scalars are shared.
IPtr<IPdfObj> RemapImportedRefs(const IPtr<IPdfObj>& obj, const std::vector<uint32_t>& nums);
// Marks every pool number obj refers to that is not reached yet and pushes
// it on work; it does not follow the references itself.
void ImpScanObj(const IPtr<IPdfObj>& obj, std::vector<uint8_t>& reached, std::vector<uint32_t>& work);
// The same for a bare pool number; 0 and numbers beyond the pool are ignored.
void MarkImportedObjReachable(uint32_t n, std::vector<uint8_t>& reached, std::vector<uint32_t>& work);

// An authored alias of an imported page renamed because the page's own
// resources already use it, and the operators after which it is renamed in
// the authored content.
struct AliasRewrite {
    std::string oldName;
    std::string newName;
    std::string firstOp;
    std::string secondOp;  // empty when none
    int32_t operandCount = 0;
};

// One save of a document: a single forward pass over the document model.
// Every object referred to before it is written gets its number up front,
// so nothing already written is ever patched. Packed, the objects that are
// not streams go into an object stream as they come instead of the file.
class DocSerializer {
public:
    DocSerializer(TRuzuvAduDoc& doc, const IPtr<IPdfStream>& out, bool packObjects = false)
        : doc_(doc), out_(out), packObjects_(packObjects) {}
    void Run();

private:
    // Sections, in file order.
    void NumberUpFront();
    void WriteHeader();
    void WriteCatalog();
    void WritePageTree();
    void WritePages();
    void WritePageContents();
    // Images: one number per table entry and one per soft mask; the objects
    // after the page contents; the names pages and forms use for them.
    void NumberImages();
    void WriteImages();
    void AddImageResources(const TRuzuvAduPage& page, IPdfDict& resources) const;
    // Placed JPEGs far larger than they are shown are replaced by smaller
    // ones. The work runs on the image workers a bounded number of entries
    // ahead of the writing, in table order; each result replaces its
    // entry's data just before the entry is written, so the file is the
    // same however many threads ran.
    void QueueImageShrinks();
    void TakeImageShrink(ImageEntry& e, size_t index);
    // Sets the stream's data and filter keys from the entry's filter code.
    // data stays the entry's: a document may be saved again.
    void EncodeImageBody(const ImageEntry& e, const std::string& data, const IPtr<IPdfStreamObj>& stream,
                         int level, int quality) const;
    // Deflates an entry's bytes into the stream, which already names the
    // filter: small ones on a worker, larger ones at once from where they
    // are, so that the samples are never held twice.
    void CompressImageBytes(const IPtr<IPdfStreamObj>& stream, const std::string& data, int level) const;
    // PostScript XObjects, written right after the header.
    void WritePSXObjects();
    // Entries the writer adds to form-field dictionaries: button faces (/MK)
    // and layers (/OC). Copied dictionaries get them in the written copy
    // only, since their references are pool numbers (pooled).
    void CollectFieldEntries();
    void AddFieldEntries(const IPtr<IPdfObj>& source, IPdfDict& written, bool pooled) const;
    void WriteInfo();
    void WriteTrailer();
    // Colour spaces: numbers, objects and page resources.
    void NumberColorSpaces();
    void WriteColorSpaces();
    void AddColorSpaceResources(const TRuzuvAduPage& page, IPdfDict& resources) const;
    uint32_t ColorSpaceNum(int32_t handle) const;
    IPtr<IPdfObj> IndexedSpace(const ColorSpaceEntry& e) const;
    IPtr<IPdfObj> IccSpace(const ColorSpaceEntry& e, uint32_t profileNum);
    IPtr<IPdfObj> DeviceNSpace(const ColorSpaceEntry& e, uint32_t functionNum);
    IPtr<IPdfDict> DeviceNAttributes(const ColorSpaceEntry& e) const;
    IPtr<IPdfObj> SeparationSpace(const ColorSpaceEntry& e, uint32_t functionNum);
    // Fonts: one dictionary number per font-table entry, then the objects.
    void NumberFonts();
    void WriteFonts();
    // By font-table index.
    void WriteStandardFont(size_t index);
    void WriteType1Font(size_t index);
    void AddFontResources(IPdfDict& resources, const TRuzuvAduPage& page) const;
    // TrueType and OpenType fonts: composite fonts over their programs.
    void NumberTrueTypeFonts();
    void WriteTrueTypeFonts();
    void WriteTrueTypeFont(size_t index);
    // The host's extra catalog entries, where no entry of the engine holds the key.
    void AddCatalogCustomEntries(IPdfDict& catalog) const;
    // The CFF table of an OpenType program with CFF outlines cut down to
    // the glyphs, by the first subsetter that applies; empty when none does.
    static std::string SubsetCFFOutlines(const struct ZorvaTTFont& program,
                                         const std::vector<uint16_t>& glyphs);
    // The catalog's /PieceInfo entry of the header and footer settings.
    void AddCatalogDecorations(IPdfDict& catalog) const;
    // CID fonts over built-in CMaps: Type0 fonts naming the CMap, with a
    // TrueType descendant, optionally embedded, and a /ToUnicode map.
    void NumberCIDFonts();
    void WriteCIDFonts();
    void WriteCIDFont(size_t index);
    // Conformance: the metadata stream, the output intents and their
    // profiles; the catalog's /Metadata and /OutputIntents.
    void NumberConformance();
    void WriteConformanceObjects();
    void WriteOutputIntentProfiles();
    void AddCatalogConformance(IPdfDict& catalog) const;
    // A standard font written as an embedded subset of its substitute
    // program; false (nothing written) when there is none.
    bool WriteSubstituteFont(size_t index);
    // The same for a standard font name under object number num.
    bool WriteSubstituteProgram(uint32_t num, const std::string& name);
    // Graphics resources: shadings, graphics states, patterns and templates
    // (numbers after the colour spaces, objects in the same order), the
    // resources naming them, and the page's /SeparationInfo.
    void NumberGraphics();
    void WriteExtGStates();
    void WriteShadings();
    void WritePatterns();
    void WriteTemplates();
    void AddGraphicsResources(const TRuzuvAduPage& page, IPdfDict& resources) const;
    void AddPageSeparationInfo(int32_t index, const TRuzuvAduPage& page, const IPtr<IPdfDict>& dict) const;
    // A stream whose keys come first and /Filter last.
    void WriteStream(uint32_t num, const IPtr<IPdfStreamObj>& stream, const std::string& data, bool compress);
    uint32_t TemplateNum(int32_t handle) const;
    // Optional content: numbers, the group and membership objects, the
    // catalog's /OCProperties and the pages' /Properties.
    void NumberOptionalContent();
    void WriteOptionalContent();
    IPtr<IPdfDict> BuildOCProperties() const;
    void AddOcgResources(const TRuzuvAduPage& page, IPdfDict& resources) const;
    // The page's content with every optional section it left open closed.
    std::string PageContentBytes(const TRuzuvAduPage& page) const;
    // Attachments: streams and file entries, /EmbeddedFiles, /AF, /Collection.
    void NumberEmbeddedFiles();
    void WriteEmbeddedFiles();
    // Writes dict with data as a stream object without copying the data
    // again (attachments can be large); deflated at the document's level.
    void WriteDataStream(uint32_t num, const IPtr<IPdfDict>& dict, const std::string& data);
    IPtr<IPdfDict> BuildEmbeddedFilesTree() const;
    IPtr<IPdfArray> BuildAssociatedFiles() const;
    IPtr<IPdfDict> BuildCollection() const;
    // Header comment lines, article threads, document parts.
    void WriteHeaderComments();
    void NumberThreads();
    void WriteThreads();
    void NumberDParts();
    void WriteDParts();
    IPtr<IPdfObj> BuildDPartRoot() const;
    void AddPageDPart(int32_t index, const IPtr<IPdfDict>& dict) const;
    // Structure tree: numbers and page keys up front, then the objects, the
    // catalog entries and each page's /StructParents; the page's /VP.
    void NumberStructure();
    void WriteStructureTree();
    void AddCatalogStructure(const IPtr<IPdfDict>& catalog) const;
    void AddPageStructParents(int32_t index, const IPtr<IPdfDict>& dict) const;
    // /StructParent of an annotation bound to an element.
    void AddAnnotStructParent(size_t index, IPdfDict& dict) const;
    void AddPageViewports(const TRuzuvAduPage& page, const IPtr<IPdfDict>& dict) const;
    void NumberBookmarks();
    void WriteOutlines();
    void AddCatalogNavigation(IPdfDict& catalog);
    IPtr<IPdfDict> BuildDestsTree() const;
    IPtr<IPdfDict> BuildPageLabels() const;
    IPtr<IPdfDict> BuildViewerPreferences() const;
    // [page view...] of a destination; zeroAsNull writes /XYZ zeros as null.
    static IPtr<IPdfArray> DestinationArray(const IPtr<IPdfObj>& page, int32_t type, const double* values,
                                            bool zeroAsNull);

    // Annotations: numbers page by page (each record, then its generated
    // pop-up), the pages' /Annots, and the objects. Every record kind goes
    // through one dictionary builder and one common tail.
    void NumberAnnotations();
    void WriteAnnotations();
    IPtr<IPdfArray> BuildPageAnnots(int32_t index) const;
    IPtr<IPdfDict> BuildAnnotDict(size_t index);
    void AddAnnotLinks(size_t index, const IPtr<IPdfDict>& dict);
    // The named destination, web or file target of a created link.
    void AddLinkTarget(const Annot& a, IPdfDict& dict) const;
    // /FS of a file attachment, with the embedded copy when it was attached.
    IPtr<IPdfDict> AttachmentFileSpec(const Annot& a) const;
    // Writes each asset as an embedded file with its /Filespec dictionary;
    // returns the /RichMediaContent dictionary listing them.
    IPtr<IPdfDict> WriteRichMediaAssets(const Annot& a);
    // The number of the first record with that handle that is written; 0 for none.
    uint32_t AnnotNumOfHandle(uint32_t handle) const;
    // The page of that written record; -1 for none.
    int32_t AnnotPageOfHandle(uint32_t handle) const;
    // Number of an optional-content group (1..) or membership dictionary
    // (above 1000000) handle; 0 for none.
    uint32_t OcNum(uint32_t handle) const;

    // Actions: bindings indexed by owner, and the entries they select.
    // Positions in the binding array of one owner's bindings, in array
    // order; annotation kinds 1 and 6 are one owner, and the document's
    // owners (kinds 0 and 3) have no handle. Indexed on first use.
    const std::vector<uint32_t>& BindingsOf(int32_t objKind, uint32_t objHandle);
    // The dictionary of a 1-based action handle; null when it has none.
    IPtr<IPdfDict> ActionDictOf(uint32_t actionHandle);
    // /OpenAction and /AA of the catalog; /AA of a page (1-based number).
    void AddCatalogActions(IPdfDict& catalog);
    void AddPageActions(int32_t pageNumber, IPdfDict& dict);
    // The page destination of a page link, then /A and /AA of the bindings.
    void AddLinkDestination(const Annot& a, IPdfDict& dict) const;
    void AddAnnotActions(const Annot& a, IPdfDict& dict);
    // The action of an outline item (its first binding); null for none.
    IPtr<IPdfDict> OutlineAction(int32_t itemHandle);

    // 3D annotations: the 3D stream, views, script and activation of kind 14.
    void Add3DEntries(const Annot& a, IPdfDict& dict);

    // Appearances: AP from a template or a generated form (the last entry
    // before the dictionary is written), and the shared appearance fonts
    // written after the last annotation.
    void AddAnnotAppearance(size_t index, IPdfDict& dict);
    void WriteAppearanceFonts();

    // The interactive form: /Helv and the form dictionary.
    void NumberAcroForm();
    void WriteAcroForm();
    // The XFA packets as streams and the form's /XFA array of name and
    // reference pairs.
    void WriteXfaPackets(IPdfDict& form);
    // Created form fields: numbers page by page with their appearance
    // streams, the completed dictionaries, their groups' members and kids,
    // and their widgets in the pages' /Annots.
    // True when a check box or radio button needs /ZaDb.
    bool NumberFields();
    void WriteFields();
    void AddFieldWidgets(int32_t index, IPdfArray& annots) const;
    // The object number of the host-drawn signature template when dict is
    // the field it was opened for; 0 otherwise. Templates are numbered
    // before fields, so the number is known while fields are numbered.
    uint32_t SigAPTmplObjNum(const IPdfDict* dict) const;
    // Actions bound to fields, built for the dictionaries they go into.
    void CollectFieldActions();
    struct FieldEntries;
    void AddFieldActions(const FieldEntries& entries, const IPtr<IPdfObj>& source, IPdfDict& written,
                         bool pooled) const;

    IPtr<IPdfDict> BuildPageDict(int32_t index);
    // A dictionary, or a reference to the pool's resources of an imported
    // page on which nothing was authored.
    IPtr<IPdfObj> BuildPageResources(const TRuzuvAduPage& page);
    // The signature value of a signing save: its number after the form's,
    // the dictionary with the placeholders the signing step fills in, and
    // /V in the one field that receives it.
    void NumberSignatureValue();
    void WriteSignatureValue();
    // True when source is the imported field that receives the signature
    // value (the same object, not an equal one).
    bool ReceivesSignatureValue(const IPtr<IPdfObj>& source) const;
    // A copy of a created field's dictionary with /V after /P.
    IPtr<IPdfDict> WithSignatureValue(const IPdfDict& field) const;
    // Imported objects: numbers (equal large streams share one), the walk
    // from what the document still uses, and the objects.
    void NumberImportedObjects();
    void WriteImportedObjects();
    // The pool entry of an imported page's resources when the page has one
    // that is a dictionary, else null.
    IPtr<IPdfDict> ImportedResourcesOf(const TRuzuvAduPage& page) const;
    // A value of the pool with a reference to a pool entry followed; null
    // for references elsewhere.
    IPtr<IPdfObj> ResolvePooled(const IPtr<IPdfObj>& value) const;
    // Authored aliases that collide with the page's imported names get free
    // ones, in the resources and (later) in the authored content.
    void RenameAuthoredAliases(const TRuzuvAduPage& page, const IPtr<IPdfDict>& imported,
                               IPdfDict& resources);
    std::string RewriteAuthoredAliases(const TRuzuvAduPage& page, const IPtr<IPdfDict>& imported,
                                       const std::string& category, const std::string& prefix,
                                       const std::string& alias, const char* firstOp, const char* secondOp,
                                       const std::vector<std::string>& pageAliases);
    // The authored part of an imported page's content with its renamed aliases.
    std::string RewriteAuthoredContent(const TRuzuvAduPage& page, std::string bytes) const;
    // Wraps bytes in a stream object, deflated at the document's level. The
    // deflating may still run when this returns; WriteObj waits for it.
    IPtr<IPdfStreamObj> CompressedStream(std::string&& data) const;
    // As above; data beyond a few megabytes is deflated at once rather than
    // copied for a worker.
    IPtr<IPdfStreamObj> CompressedStream(const std::string& data) const;
    // Starts deflating data into the stream, which already names the filter.
    void StartCompression(const IPtr<IPdfStreamObj>& stream, std::string data, int level) const;
    // The only way objects reach the file: record the offset, then write;
    // packed, objects other than streams go to the object stream instead.
    // Objects behind a stream still being deflated wait in order.
    void WriteObj(uint32_t num, const IPtr<IPdfObj>& obj);
    // Records that object num starts at the current output position, after
    // every waiting object is written.
    void RecordObjStart(uint32_t num);
    // Writes waiting objects in order until at most keep are left; those
    // whose data is ready go at once.
    void FlushPending(size_t keep);
    void CheckProgress(int32_t result) const;

    TRuzuvAduDoc& doc_;
    IPtr<IPdfStream> out_;
    bool packObjects_ = false;
    std::unique_ptr<ObjStmWriter> packer_;  // while packing
    // Deflating runs ahead of the writing on a few threads; the file gets
    // the same bytes in the same order as when it runs on this thread.
    struct Compressing {
        IPtr<IPdfObj> stream;
        std::future<FlatePool::Result> result;
    };
    struct PendingWrite {
        uint32_t num = 0;
        IPtr<IPdfObj> stream;  // a stream waiting for its data
        std::future<FlatePool::Result> result;
        std::string text;  // or an object already written out
    };
    struct Shrinking {
        size_t index = 0;  // in the image table
        ShrinkSize size;
        uint64_t held = 0;                // bytes of its target picture
        std::future<std::string> result;  // the new JPEG; empty to keep the entry as it is
    };
    // Declared before the jobs' futures, so that it goes last and joins the
    // workers still running.
    std::unique_ptr<WorkQueue<std::string>> imagePool_;
    std::deque<Shrinking> shrinking_;
    size_t shrinkScan_ = 0;    // next table entry to look at
    size_t shrinkLimit_ = 0;   // jobs queued or done before the writer takes one
    uint64_t shrinkHeld_ = 0;  // target-picture bytes of those jobs
    mutable std::unique_ptr<FlatePool> pool_;
    mutable std::map<const IPdfObj*, Compressing> compressing_;
    std::deque<PendingWrite> pending_;
    mutable size_t pendingLimit_ = 1;  // waiting objects before the writer waits
    TPdfXRef xref_;
    uint32_t catalogNum_ = 0;
    uint32_t pagesNum_ = 0;
    uint32_t infoNum_ = 0;
    uint32_t encryptNum_ = 0;
    const PdfCryptState* crypt_ = nullptr;  // this save's keys while it is encrypted
    int32_t pageCount_ = 0;
    std::vector<uint32_t> pageNums_;
    // Appearance fonts shared by every generated appearance; 0 until used.
    uint32_t helvApFontNum_ = 0;
    uint32_t tiboApFontNum_ = 0;
    // Action wiring state.
    std::unordered_map<uint64_t, std::vector<uint32_t>> bindingsByOwner_;
    bool bindingsIndexed_ = false;

    std::vector<uint32_t> contentNums_;  // 0 for a page without content
    // Alias -> image-table index of the first entry with that alias.
    std::unordered_map<std::string, size_t> imageByAlias_;
    std::vector<uint32_t> psNums_;  // per PostScript XObject, in list order
    struct FieldEntries {
        std::vector<std::pair<std::string, uint32_t>> faces;  // /MK key -> image object
        uint32_t oc = 0;                                      // 0: no /OC
        // /A (key "A") and /AA keys with the built actions.
        std::vector<std::pair<const char*, IPtr<IPdfDict>>> actions;
    };
    // Keyed by the field dictionary the document holds.
    std::unordered_map<const IPdfObj*, FieldEntries> fieldEntries_;
    std::vector<uint32_t> csNums_;              // per colour-space entry; 0 when not written
    std::vector<uint32_t> csExtraNums_;         // its ICC profile stream or tint function
    std::vector<uint32_t> fontNums_;            // per font-table entry
    std::vector<TrueTypeFontNums> ttFontNums_;  // per font-table entry; all 0 for other fonts
    // Per font-table entry: descendant, descriptor, ToUnicode, CIDToGIDMap,
    // font file, encoding CMap; all 0 for other fonts, CIDToGIDMap 0 unless
    // a TrueType program is embedded, font file 0 unless one is.
    std::vector<std::array<uint32_t, 6>> cidFontNums_;
    uint32_t metadataNum_ = 0;
    std::vector<uint32_t> outputIntentNums_;               // profile stream per output intent
    std::vector<uint32_t> shadingNums_;                    // per shading entry
    std::vector<uint32_t> patternNums_;                    // per pattern entry
    std::vector<uint32_t> templateNums_;                   // per template record; 0 when not written
    std::vector<uint32_t> gsNums_;                         // per graphics state
    std::vector<std::array<uint32_t, 3>> gsFunctionNums_;  // transfer, black generation, undercolour removal
    std::vector<uint32_t> threadNums_;
    std::vector<std::vector<uint32_t>> beadNums_;
    uint32_t dpartRootNum_ = 0;
    uint32_t dpartRootNodeNum_ = 0;
    std::vector<uint32_t> dpartNodeNums_;   // 0 for deleted and unreachable nodes
    uint32_t structRootNum_ = 0;            // 0 without structure elements
    std::vector<uint32_t> structElemNums_;  // one per element
    std::vector<int32_t> structPageKeys_;   // parent-tree key per page, -1 for none
    int32_t structNextKey_ = 0;
    // Annotation-table index -> its /StructParent key and the element that
    // holds its object reference; one binding per written annotation.
    struct StructAnnotBinding {
        int32_t key = -1;
        int32_t elem = -1;
    };
    std::map<size_t, StructAnnotBinding> structAnnots_;
    uint32_t outlineRootNum_ = 0;
    std::vector<uint32_t> bookmarkNums_;
    // Per annotation-table index: the record's number and its generated
    // pop-up's; 0 when not written.
    std::vector<uint32_t> annotNums_;
    std::vector<uint32_t> popupNums_;
    // Per page: the table indexes its /Annots lists, in table order (the
    // record's own page and its further pages).
    std::vector<std::vector<size_t>> pageAnnots_;
    // Handle -> table index of the first written record with that handle.
    std::unordered_map<uint32_t, size_t> annotByHandle_;
    uint32_t helvNum_ = 0;
    uint32_t acroFormNum_ = 0;
    std::vector<uint32_t> xfaNums_;  // one per XFA packet, in list order
    uint32_t zadbNum_ = 0;
    // Per created field: its object and its generated appearances (normal,
    // or off and on); 0 when not written.
    struct FieldNums {
        uint32_t field = 0;
        uint32_t ap = 0;
        uint32_t off = 0;
        uint32_t on = 0;
    };
    std::vector<FieldNums> fieldNums_;
    std::vector<uint32_t> groupNums_;  // per field group
    // The signature value while signing: its number (0 otherwise) and the
    // created field that receives it (-1 when an adopted imported field
    // does, or none).
    uint32_t sigValueNum_ = 0;
    int64_t sigValueField_ = -1;
    // Imported-object pool as numbered: the entries, the number each is
    // written under (a merged stream names the number of the one it equals),
    // the number each got in pool order, and for a merged stream the pool
    // number of the entry it was merged into (0 otherwise).
    std::vector<IPtr<IPdfObj>> importedPool_;
    std::vector<uint32_t> importedNums_;
    std::vector<uint32_t> importedOwnNums_;
    std::vector<uint32_t> importedMergedInto_;
    // Set for a pool entry that stands for an object another part of the
    // writer writes under importedNums_ (a document page, an imported
    // layer): the pool writer leaves that number alone and writes only a
    // null under the entry's own number when the two differ.
    std::vector<uint8_t> importedStandIn_;
    // Per imported page with renamed aliases: fonts (old -> new) and the rest.
    struct PageRenames {
        std::map<std::string, std::string> fonts;
        std::vector<AliasRewrite> others;
    };
    std::unordered_map<const TRuzuvAduPage*, PageRenames> pageRenames_;
};

// The page's media box as written: [0 0 width height], or the source
// media box of an imported page that does not start at the origin.
std::vector<double> PageMediaBox(const TRuzuvAduPage& page);

}  // namespace zorva
