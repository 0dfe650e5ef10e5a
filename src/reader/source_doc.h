#pragma once

// An existing PDF opened for reading: cross-reference data loaded once, then
// objects by number through a locked cache, and pages counted from 0.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/crypto_aes.h"
#include "foundation/pdf_object.h"
#include "reader/cos_parser.h"
#include "reader/xref_table.h"

namespace zorva {

// Why an encrypted file yields no objects; None when it opened or is not
// encrypted. Callers turn it into the message the host reads.
enum class CryptRefusal {
    None,
    Damaged,            // /Encrypt is no dictionary, or its /U cannot match any password
    OtherHandler,       // a security handler other than the standard one
    UnsupportedMethod,  // the standard handler with a method it does not offer
    NeedsPassword,      // no password was given and the empty one does not open it
    WrongPassword,      // the password given opens it neither as user nor as owner
};

class PdfSourceDoc {
public:
    // Never fails by itself: read `usable` afterwards.
    PdfSourceDoc(const IPtr<IPdfStream>& stream, const std::string& password, bool skipEmptyUserPwd);
    ~PdfSourceDoc();
    PdfSourceDoc(const PdfSourceDoc&) = delete;
    PdfSourceDoc& operator=(const PdfSourceDoc&) = delete;

    IPtr<IPdfDict> Trailer() const;
    const XRefTable* XRef() const { return xref.get(); }
    // Null for missing, free and unloadable numbers.
    IPtr<IPdfObj> Resolve(uint32_t objNum);
    // How many objects have been asked for so far: the work a caller does
    // in this file, which tests compare across file sizes.
    uint64_t LookupCount() const { return lookups_.load(std::memory_order_relaxed); }
    // How many objects the cache holds parsed: what a reader of the file
    // left in memory, which tests compare with the file's object count.
    size_t CachedObjectCount();
    IPtr<IPdfObj> Deref(const IPtr<IPdfObj>& obj);
    IPtr<IPdfDict> DerefDict(const IPtr<IPdfObj>& obj);
    IPtr<IPdfObj> DerefKey(const IPtr<IPdfDict>& dict, const std::string& key);
    // Replaces a file source by an in-memory copy of at most limit bytes.
    bool DetachToMemory(int64_t limit);
    // Forgets the objects read from their own place in the file since the
    // last call that nothing outside the cache holds any more, so that a
    // file copied part by part does not stay parsed whole until it closes;
    // one asked for again is read again. Object-stream members stay: their
    // reading is bounded by what the file may make the reader parse.
    void ReleaseUnheldObjects();
    static int32_t& LockDepth();

    // Pages, counted from 0.
    int32_t HeaderVersion();
    IPtr<IPdfDict> Catalog();
    int32_t PageCount();
    IPtr<IPdfDict> GetPage(int32_t index);
    const std::vector<uint32_t>& GetPageObjNums();
    std::string DecodeContentStream(const IPtr<IPdfObj>& obj);
    bool GetPageContentDecoded(int32_t index, std::string& bytes);
    // The first four items of a rectangle array, each followed through one
    // reference (writers store box numbers as objects of their own); false
    // for fewer than four items.
    bool BoxNumbers(const IPtr<IPdfArray>& box, std::array<double, 4>& out);
    bool GetPageBox(int32_t index, const char* boxName, double& x1, double& y1, double& x2, double& y2);
    bool GetPageMediaBox(int32_t index, double& x1, double& y1, double& x2, double& y2);
    // Whether the file opened without the key that only its attachments
    // need, and whether a stream (as stored: its reference) is one whose
    // data that key would decrypt; such a stream reads empty.
    bool AttachmentsLocked() const { return attachmentsLocked_; }
    bool StreamLocked(const IPtr<IPdfObj>& stored);

    bool usable = false;
    bool encrypted = false;
    bool repaired = false;
    CryptRefusal cryptRefusal = CryptRefusal::None;

private:
    // A decoded object stream kept for the members asked for next, so that
    // reading a whole stream inflates it once rather than once per member.
    // Only as much is decoded as the members read so far reach.
    struct ObjStmCache {
        uint32_t number = 0;
        bool valid = false;
        IPtr<IPdfStreamObj> container;
        std::string data;
        bool capped = false;            // data is a prefix: more would follow
        std::vector<int64_t> offsets;   // relative to /First
        std::vector<uint32_t> numbers;  // the header's object number of each member
        // Member index by object number (the first listing wins), built on
        // the first lookup the cross-reference index does not answer.
        std::unordered_map<uint32_t, int32_t> indexOf;
        bool indexReady = false;
        int64_t first = 0;
    };

    IPtr<IPdfObj> ResolveMiss(uint32_t objNum);
    IPtr<IPdfObj> ResolveRegular(uint32_t objNum, int64_t offset, bool& numberMatched);
    // Where the next object listed after offset starts (-1: none), past
    // which no stream body of the object at offset is searched.
    int64_t NextObjectStart(int64_t offset);
    // An indirect /Length's value, or -1.
    int64_t LengthValue(uint32_t objNum);
    // streamObjNum as the cross-reference entry holds it; one that is no
    // object number leaves the member unreadable.
    IPtr<IPdfObj> ResolveCompressed(uint32_t objNum, int64_t streamObjNum, int32_t index);
    bool LoadObjStm(uint32_t streamObjNum);
    // The member index of objNum in the loaded stream: the given index when
    // the header lists objNum there, else where the header lists it.
    int32_t ObjStmIndexOf(uint32_t objNum, int32_t index);
    // Decodes the cached stream's first limit bytes (at most the decode cap).
    void DecodeObjStmPrefix(size_t limit);
    bool TryRebuildXRef();
    IPtr<IPdfObj> PagesValue();
    void SetupDecryptor();
    // Tries the passwords in order; false when none opens the file. The
    // trailer is the one /Encrypt was found in.
    bool OpenStandardHandler(const IPtr<IPdfDict>& enc, const IPtr<IPdfDict>& trailer);
    // Opens a file that encrypts its attachments only, without their key;
    // false when anything else in it is encrypted.
    bool OpenWithoutAttachmentKey(const IPtr<IPdfDict>& enc, int32_t permissions, bool encryptMetadata);
    // The decrypted form of one loaded object; strings and stream data use
    // the key of objNum and gen.
    IPtr<IPdfObj> DecryptTree(const IPtr<IPdfObj>& obj, uint32_t objNum, int32_t gen);
    void DecryptDictInPlace(const IPtr<IPdfDict>& dict, uint32_t objNum, int32_t gen);
    IPtr<IPdfObj> DecryptLoaded(const IPtr<IPdfObj>& obj, uint32_t objNum, int32_t gen);
    // What one walk of the page tree has seen: the nodes entered so far and
    // the nodes on the current path, so a node listed below itself is skipped.
    struct TreeWalk {
        int64_t visits = 0;
        std::vector<const IPdfDict*> path;
        // How often each inner node's kids were listed so far.
        std::unordered_map<const IPdfDict*, int32_t> expansions;
        // The gathered entries of each page seen, with the inherited
        // entries they were gathered under (held, so that no other node's
        // entries can take their address while the walk runs).
        std::unordered_map<const IPdfDict*, std::pair<IPtr<IPdfDict>, IPtr<IPdfDict>>> enriched;
    };
    // Whether a page-tree node is a page (a leaf) rather than an inner node.
    bool IsPageNode(const IPtr<IPdfDict>& dict, int depth);
    IPtr<IPdfDict> EnterNode(const IPtr<IPdfObj>& node, int depth, TreeWalk& walk);
    // The kids of an inner node, or null once the walk has listed them too
    // often: nodes that list one another repeatedly would otherwise grow the
    // walk exponentially up to its visit bound.
    IPtr<IPdfArray> KidsToWalk(const IPtr<IPdfDict>& node, TreeWalk& walk);
    void CollectPages(const IPtr<IPdfObj>& node, const IPtr<IPdfDict>& inherited, int depth,
                      std::vector<IPtr<IPdfDict>>& list, TreeWalk& walk);
    void CollectPageNums(const IPtr<IPdfObj>& node, int depth, TreeWalk& walk);
    // Fills the page list once; false when the catalog names no page tree.
    bool EnsurePages();

    IPtr<IPdfStream> stream;
    std::unique_ptr<XRefTable> xref;
    std::atomic<uint64_t> lookups_{0};
    std::shared_mutex cacheLock;
    std::unordered_map<uint32_t, IPtr<IPdfObj>> objCache;
    // Numbers cached from their own place since ReleaseUnheldObjects last
    // ran; the ones it found still held, looked at again only once there
    // are twice as many as at the last look (objects held for long, such as
    // a file's named destinations, cost no work on every call); and how
    // many that last look kept.
    std::vector<uint32_t> releasable_;
    std::vector<uint32_t> held_;
    size_t heldLastLook_ = 0;
    std::vector<uint32_t> resolving;
    bool rebuildTried = false;
    std::vector<uint32_t> pageObjNums;
    bool pageObjNumsReady = false;
    std::vector<IPtr<IPdfDict>> pages;
    bool pagesReady = false;
    std::string password;
    bool skipEmptyUserPwd = false;
    bool decrypting = false;
    int32_t encryptObjNum = -1;
    PdfCryptState crypt;
    bool attachmentsLocked_ = false;
    // Streams left encrypted because the file opened without their key.
    std::unordered_set<uint32_t> lockedStreams_;
    ObjStmCache objStm_;
    // Bytes of object-stream member text the document may still parse (-1:
    // not yet set). Decoded data multiplies a file's size by the compression
    // ratio, and parsed objects multiply their text again, so the members a
    // file can make the reader build are bounded by the file's size.
    int64_t memberTextLeft_ = -1;
    // Sorted offsets of the objects listed in the file, built when first needed.
    std::vector<int64_t> objectStarts_;
    bool objectStartsReady_ = false;
    // The number found at each offset read so far, so that many entries
    // naming one place parse it once.
    std::unordered_map<int64_t, uint32_t> numberAt_;
    // Names and other repeated values of the cached objects, held once
    // (guarded by cacheLock, as every load is).
    CosValuePool valuePool_;
};

}  // namespace zorva
