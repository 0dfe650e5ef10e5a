#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/pdf_object.h"
#include "foundation/xref_writer.h"

namespace zorva {

class TRuzuvAduDoc;
class TRuzuvAduPage;

// One save of a document: a single forward pass over the document model.
// Every object referred to before it is written gets its number up front,
// so nothing already written is ever patched.
class DocSerializer {
public:
    DocSerializer(TRuzuvAduDoc& doc, const IPtr<IPdfStream>& out) : doc_(doc), out_(out) {}
    void Run();

private:
    // Sections, in file order.
    void NumberUpFront();
    void WriteHeader();
    void WriteCatalog();
    void WritePageTree();
    void WritePages();
    void WritePageContents();
    void WriteInfo();
    void WriteTrailer();
    // (more sections)
    void NumberBookmarks();
    void WriteOutlines();
    void AddCatalogNavigation(IPdfDict& catalog);
    IPtr<IPdfDict> BuildDestsTree() const;
    IPtr<IPdfDict> BuildPageLabels() const;
    IPtr<IPdfDict> BuildViewerPreferences() const;
    // [page view...] of a destination; zeroAsNull writes /XYZ zeros as null.
    static IPtr<IPdfArray> DestinationArray(const IPtr<IPdfObj>& page, int32_t type, const double* values,
                                            bool zeroAsNull);

    IPtr<IPdfDict> BuildPageDict(int32_t index);
    IPtr<IPdfDict> BuildPageResources(const TRuzuvAduPage& page);
    // Wraps bytes in a stream object, deflated at the document's level.
    IPtr<IPdfStreamObj> CompressedStream(const std::string& data) const;
    // The only way objects reach the file: record the offset, then write.
    void WriteObj(uint32_t num, const IPtr<IPdfObj>& obj);
    void CheckProgress(int32_t result) const;

    TRuzuvAduDoc& doc_;
    IPtr<IPdfStream> out_;
    TPdfXRef xref_;
    uint32_t catalogNum_ = 0;
    uint32_t pagesNum_ = 0;
    uint32_t infoNum_ = 0;
    uint32_t encryptNum_ = 0;
    int32_t pageCount_ = 0;
    std::vector<uint32_t> pageNums_;
    std::vector<uint32_t> contentNums_;  // 0 for a page without content
    // (more number tables)
    uint32_t outlineRootNum_ = 0;
    std::vector<uint32_t> bookmarkNums_;
};

// The page's media box as written: [0 0 width height], or the source
// media box of an imported page that does not start at the origin.
std::vector<double> PageMediaBox(const TRuzuvAduPage& page);

}  // namespace zorva
