#pragma once

// Viewports of a page and the handles through which the host reads their
// measures, point data and number formats.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/doc_component.h"
#include "foundation/pdf_object.h"
#include "foundation/zorva_memory.h"

namespace zorva {

class TRuzuvAduDoc;

// What a measure descriptor names.
enum MeasureDescriptorKind : int32_t {
    kMeasureDescriptor = 1,       // a viewport's /Measure
    kPtDataDescriptor = 2,        // a viewport's /PtData
    kNumberFormatDescriptor = 3,  // one entry of a measure's /X, /D or /A array
};

// A host handle naming one measure, point-data dictionary or number format
// by page and viewport; the dictionary is looked up again at each use. It
// belongs to its document and leaves the handle table with it, so a handle
// kept past pdfDeletePDF no longer resolves.
class MeasureObjDescriptor : public ZObject {
public:
    MeasureObjDescriptor(TRuzuvAduDoc* owner, int32_t kind, int32_t page, int32_t index, int32_t array,
                         int32_t element);
    ~MeasureObjDescriptor() override;
    MeasureObjDescriptor(const MeasureObjDescriptor&) = delete;
    MeasureObjDescriptor& operator=(const MeasureObjDescriptor&) = delete;

    TRuzuvAduDoc* doc;
    int32_t kind;
    int32_t page;     // 1-based page number
    int32_t index;    // 0-based viewport index
    int32_t array;    // number formats: 0 /X, 1 /D, 2 /A
    int32_t element;  // number formats: position in that array
};

// The descriptors a document has handed out and the buffers behind the
// pointers the viewport queries return; each call overwrites its buffer.
struct MeasureQueries {
    MeasureQueries();
    ~MeasureQueries();
    MeasureQueries(const MeasureQueries&) = delete;
    MeasureQueries& operator=(const MeasureQueries&) = delete;

    std::vector<std::unique_ptr<MeasureObjDescriptor>> descriptors;
    std::string viewportName;
    std::u16string viewportNameW;
    std::string ratio;
    std::u16string ratioW;
    std::array<std::vector<void*>, 3> formats;  // descriptors of /X, /D, /A
    std::string ptDataSubtype;
    std::string ptDataColumnName;
    std::vector<float> ptDataValues;
};

// Viewports of pages and the measure queries of the host. The descriptors
// handed out belong to the document object, not to the document being
// built: a reset keeps them, so this component drops nothing then.
class Viewports final : public DocComponent {
public:
    explicit Viewports(TRuzuvAduDoc& doc);

    // Viewports of the current page; the results are 1-based viewport numbers, 0 on failure.
    // Names and units are PDF text strings (bytes, or FE FF and UTF-16BE).
    uint32_t CreateViewportH(const std::string& name, double a, double b, double c, double d);
    uint32_t CreateRectilinearMeasureH(uint32_t viewport, double scale, const std::string& unitX,
                                       const std::string& unitD, const std::string& unitA);
    uint32_t CreateGeospatialMeasureH(uint32_t viewport, const std::string& wkt);
    // Viewport queries by 1-based page number and 0-based viewport index;
    // pages beyond the document's own are those of the open import file.
    IPtr<IPdfDict> ResolveViewportDict(int32_t page, int32_t index) const;
    uint32_t ViewportCount(int32_t page) const;
    IPtr<IPdfDict> ResolveMeasureDict(int32_t page, int32_t index) const;
    IPtr<IPdfDict> ResolvePtDataDict(int32_t page, int32_t index) const;
    bool GetViewportH(int32_t page, int32_t index, std::string& name, double& a, double& b, double& c,
                      double& d) const;
    bool HasViewportMeasureH(int32_t page, int32_t index) const;
    bool HasViewportPtDataH(int32_t page, int32_t index) const;
    bool GetMeasureInfoH(int32_t page, int32_t index, bool& rectilinear, std::string& ratio, int32_t& xCount,
                         int32_t& dCount, int32_t& aCount) const;
    bool GetPtDataInfoH(int32_t page, int32_t index, std::string& subtype, int32_t& nameCount,
                        int32_t& rowCount) const;
    bool GetPtDataColH(int32_t page, int32_t index, int32_t col, std::string& name,
                       std::vector<double>& values) const;
    // Unit label and factor of entry element of a measure's /X (array 0),
    // /D (1) or /A (2); false (label empty, factor 1) when there is none.
    bool GetMeasureNumFmtH(int32_t page, int32_t index, int32_t array, int32_t element, std::string& label,
                           double& factor) const;
    // A new descriptor, registered as a host handle and owned by this document.
    MeasureObjDescriptor* MintMeasureDescriptor(int32_t kind, int32_t page, int32_t index, int32_t array,
                                                int32_t element);
    // 1 and the named values for a registered descriptor, else 0 with the outputs cleared.
    static int32_t ResolveMeasureDescriptorH(const void* handle, TRuzuvAduDoc*& doc, int32_t& kind,
                                             int32_t& page, int32_t& index);

    MeasureQueries measureQueries;

private:
    TRuzuvAduDoc& doc_;
};

// << /Type /NumberFormat /U (unit) /C factor >>
IPtr<IPdfDict> ZorvaNumberFormat(const std::string& unit, double factor);

}  // namespace zorva
