#pragma once

// Viewports of a page and the handles through which the host reads their
// measures, point data and number formats.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// << /Type /NumberFormat /U (unit) /C factor >>
IPtr<IPdfDict> ZorvaNumberFormat(const std::string& unit, double factor);

}  // namespace zorva
