#pragma once

// Copying object graphs out of an import file into the document's
// imported-object pool, with the source's numbers replaced by pool numbers,
// and reading imported resources back from the source or the pool.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/pdf_object.h"

namespace zorva {

class PdfSourceDoc;
class TRuzuvAduDoc;

// Where copied objects go.
class IPdfImportSink {
public:
    virtual ~IPdfImportSink() = default;
    // A new pool number (from 1) holding a null placeholder.
    virtual uint32_t AllocObjNum() = 0;
    // Replaces the object under a number AllocObjNum gave.
    virtual void StoreObject(uint32_t objNum, const IPtr<IPdfObj>& obj) = 0;
};

// The document's imported-object pool as a sink.
class TDocImportSink final : public IPdfImportSink {
public:
    explicit TDocImportSink(TRuzuvAduDoc& doc) : doc_(doc) {}
    uint32_t AllocObjNum() override;
    void StoreObject(uint32_t objNum, const IPtr<IPdfObj>& obj) override;

private:
    TRuzuvAduDoc& doc_;
};

// The numbers of the last page box a copy wrote, shared by the next box
// with equal numbers.
struct BoxNumbers {
    std::array<double, 4> values{};
    std::array<IPtr<IPdfObj>, 4> items;
};

// Copies from one source into one sink; a source object reachable from
// several copied values is copied once per importer.
class TPdfObjectImporter {
public:
    TPdfObjectImporter(PdfSourceDoc* source, IPdfImportSink* sink);

    PdfSourceDoc* Source() const { return source_; }
    uint32_t MappedCount() const { return static_cast<uint32_t>(map_.size()); }
    // The pool number already given to a source object, 0 when none; copies nothing.
    uint32_t MappedNumber(uint32_t srcObjNum) const;

    // Pool number of the copy of source object n (copied on first request).
    uint32_t ImportRef(uint32_t srcObjNum);
    // A copy of a source value with its references renumbered.
    IPtr<IPdfObj> ImportValue(const IPtr<IPdfObj>& value);
    IPtr<IPdfObj> ImportDirect(const IPtr<IPdfObj>& value) { return ImportValue(value); }

    // A source stream's data with its filters and predictors undone.
    std::string DecodeStream(const IPtr<IPdfObj>& stream);
    // The decoded /Contents of a source page (arrays joined by newlines).
    std::string GetPageContent(const IPtr<IPdfDict>& page);

    // Source page index (from 0) as a form XObject in the pool: its pool
    // number (0 on failure); box gets x1, y1, x2, y2 of the media box.
    // keptAsStored (may be null) tells whether the content was too large to
    // decode and is drawn from its streams as stored.
    uint32_t ImportPageAsForm(int32_t index, std::array<double, 4>& box, bool* keptAsStored = nullptr);
    // Source page index as resources in the pool (resNum) and decoded
    // content; content too large to decode is drawn as stored (above).
    bool ImportPageAsPage(int32_t index, uint32_t& resNum, std::string& content, std::array<double, 4>& box,
                          bool* keptAsStored = nullptr);
    // Source page index as resources in the pool (resNum) and its content
    // kept as stored: contentObj names a pooled copy of its stream, or an
    // array of them, sharing the source's bytes (0 for a page without
    // content). The content is decoded once to check that it fits the cap,
    // and dropped; content too large is drawn through forms as in
    // ImportPageAsPage, and comes back in content with contentObj 0. The
    // listings of one source page share their copies.
    bool ImportPageKeepingContent(int32_t index, uint32_t& resNum, uint32_t& contentObj, std::string& content,
                                  std::array<double, 4>& box, bool* keptAsStored = nullptr);

private:
    // Resets the outputs of a page import and finds source page index (null
    // when there is none), with box its media box.
    IPtr<IPdfDict> StartPageImport(int32_t index, uint32_t& resNum, std::string& content,
                                   std::array<double, 4>& box, bool* keptAsStored);
    // A source object whose pool number is recorded but whose copy is not
    // stored yet.
    struct PendingCopy {
        uint32_t source;
        uint32_t pool;
    };

    // The pool number of source object n, recorded (and the copy queued)
    // before anything of it is read, so a chain that leads back to n ends at
    // that number.
    uint32_t NumberFor(uint32_t srcObjNum);
    // Copies direct values; references only get their numbers.
    IPtr<IPdfObj> CopyDirect(const IPtr<IPdfObj>& value);
    // Copies every queued object. References are followed through this work
    // list rather than by recursion, so chains as long as a file can hold
    // do not grow the stack.
    void DrainPending();

    // One stream decoded with at most budget bytes from any step; capped
    // tells that more would have followed.
    std::string DecodeWithin(const IPtr<IPdfObj>& stream, size_t budget, bool& capped);
    // The page's decoded content within budget bytes in all; false when
    // it does not fit.
    bool ContentWithin(const IPtr<IPdfDict>& page, size_t budget, std::string& content);
    // The size one stream decodes to, within budget bytes (capped tells
    // that more would follow), without keeping the decoded bytes.
    size_t DecodedSizeWithin(const IPtr<IPdfObj>& stream, size_t budget, bool& capped);
    // Walks the page's content streams with what is left of budget after
    // the parts before (and the newlines between them): take gives a
    // part's decoded size; false once the page does not fit.
    using PartTaker =
        std::function<size_t(const IPtr<IPdfObj>& stream, int32_t index, size_t left, bool& capped)>;
    bool EachContentPart(const IPtr<IPdfDict>& page, size_t budget, const PartTaker& take);
    // ContentWithin without the content: size gets the decoded size.
    bool ContentFits(const IPtr<IPdfDict>& page, size_t budget, size_t& size);
    // Each content stream of the page as a form XObject holding its bytes
    // as stored, with formResources as its /Resources; each is entered
    // into xobjects, and the content that draws them in order comes back.
    std::string StoredContentForms(const IPtr<IPdfDict>& page, const std::array<double, 4>& box,
                                   const IPtr<IPdfObj>& formResources, const IPtr<IPdfDict>& xobjects);

    // A copy of the page's /Resources (an empty dictionary without one) in
    // the pool; its number.
    uint32_t CopyPageResources(const IPtr<IPdfDict>& page);
    // The page's streams drawn as stored through forms over the resources
    // pooled under resNum (StoredContentForms): content gets the drawing,
    // the result is the pool number of the resources that name the forms.
    uint32_t FormsOverResources(const IPtr<IPdfDict>& page, const std::array<double, 4>& box, uint32_t resNum,
                                std::string& content);
    // Gives to the stored bytes of stored (shared, not copied) with its
    // filters and their parameters, without /Crypt steps.
    void ShareStoredData(const IPtr<IPdfStreamObj>& stored, IPdfStreamObj& to);
    // The page's content when it is one Flate stream without parameters
    // that decodes cleanly within budget; else null.
    IPtr<IPdfStreamObj> OneSoundContentStream(const IPtr<IPdfDict>& page, size_t budget);
    // A pooled copy of one content stream as stored, without /Crypt steps;
    // one per source stream.
    uint32_t StoredContentCopy(const IPtr<IPdfObj>& part);
    // What the listings of one source page share (the reader hands out one
    // dictionary for them).
    struct PageCopy {
        IPtr<IPdfDict> page;  // keeps the key alive
        uint32_t resources = 0;
        uint32_t content = 0;
        size_t decodedSize = 0;  // of the content, as the cap check found it
    };

    PdfSourceDoc* source_;
    IPdfImportSink* sink_;
    std::unordered_map<const IPdfDict*, PageCopy> pageCopies_;
    std::unordered_map<uint32_t, uint32_t> storedContent_;  // source stream -> pool number
    // Source content streams found too large to decode, so that pages
    // sharing one are not decoded again up to the cap.
    std::unordered_set<uint32_t> overCap_;
    std::unordered_map<uint32_t, uint32_t> map_;  // source number -> pool number
    std::vector<PendingCopy> pending_;
    bool draining_ = false;
    BoxNumbers lastBox_;
};

// A stream's stored data with its filters and predictors undone, every
// step within budget bytes (capped tells that more would have followed);
// resolve follows the references of its dictionary.
std::string DecodeStoredStream(const IPdfStreamObj& stream,
                               const std::function<IPtr<IPdfObj>(const IPtr<IPdfObj>&)>& resolve,
                               size_t budget, bool& capped);

class ImportedObjects;
// Content kept as stored in the pool under number (a stream, or an array of
// references to streams, joined by newlines) decoded within budget bytes in
// all; false when it does not fit.
bool DecodePooledContent(const ImportedObjects& pool, uint32_t number, size_t budget, std::string& content);

// Each stream of pooled stored content as a form XObject sharing its
// bytes, over the resources pooled under resNum: drawing gets the content
// that draws them in order, and the result is the pool number of the
// resources that name them.
uint32_t PooledContentForms(const ImportedObjects& pool, IPdfImportSink& sink, uint32_t number,
                            uint32_t resNum, const std::array<double, 4>& box, std::string& drawing);

// Ends non-empty content on a blank, so content appended later starts on a
// fresh token.
void EndContentOnBlank(std::string& content);

// One filter of the decoding table; names outside it pass the data through.
std::string ApplyOneFilter(const std::string& name, std::string data);
// Undoes the predictor that parms (may be null) describes.
std::string ApplyContentPredictor(const IPtr<IPdfDict>& parms, std::string data);

class ImportedObjects;

// Reads imported resources through the live source when there is one, else
// through the pool (references there carry pool numbers).
class PdfImpRes {
public:
    PdfImpRes(PdfSourceDoc* source, const ImportedObjects* pool) : source_(source), pool_(pool) {}

    IPtr<IPdfObj> PoolAt(uint32_t n) const;
    IPtr<IPdfObj> DR(const IPtr<IPdfObj>& obj) const;
    IPtr<IPdfDict> DRDict(const IPtr<IPdfObj>& obj) const;
    IPtr<IPdfArray> DRArr(const IPtr<IPdfObj>& obj) const;
    IPtr<IPdfStreamObj> DRStream(const IPtr<IPdfObj>& obj) const;
    IPtr<IPdfObj> DRKey(const IPtr<IPdfDict>& dict, const std::string& key) const;
    IPtr<IPdfDict> DRKeyDict(const IPtr<IPdfDict>& dict, const std::string& key) const;
    std::string DecodeStream(const IPtr<IPdfObj>& obj) const;

private:
    PdfSourceDoc* source_;
    const ImportedObjects* pool_;
};

}  // namespace zorva
