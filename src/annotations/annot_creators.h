#pragma once

// The annotation creators. Each one appends one record to the annotation
// table of the current page and returns its handle; a refused call returns 0
// (the watermark and file attachment -1, the free text -1 for a too narrow
// box) and changes nothing. Texts are byte strings as the exports prepared
// them. Coordinates follow the page's coordinate settings.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/annot.h"

namespace zorva {

class TRuzuvAduDoc;

uint32_t TextAnnotH(TRuzuvAduDoc&, double x, double y, double width, double height, const std::string& author,
                    const std::string& contents, int32_t icon, bool open);
uint32_t AddFreeTextAnnotH(TRuzuvAduDoc&, double x, double y, double width, double height,
                           const std::string& author, const std::string& contents, int32_t align);
bool ConvToFreeTextCalloutH(TRuzuvAduDoc&, uint32_t annot, double x, double y, double kneeLength,
                            int32_t lineEnd);
std::string_view StampNameOf(uint32_t index);
uint32_t StampAnnotH(TRuzuvAduDoc&, const std::string& stampName, double x, double y, double width,
                     double height, const std::string& author, const std::string& subject,
                     const std::string& contents);
uint32_t AddCaretAnnotH(TRuzuvAduDoc&, double x, double y, double width, double height, PackedColor color,
                        const std::string& author, const std::string& subject, const std::string& contents);
uint32_t AddWatermarkAnnotH(TRuzuvAduDoc&, double x, double y, double width, double height);
uint32_t AddFileAttachAnnotH(TRuzuvAduDoc&, double x, double y, int32_t icon, const std::string& fileName,
                             const std::string& author, const std::string& description,
                             const std::string& data);
uint32_t SetAnnotMigrationStateH(TRuzuvAduDoc&, uint32_t annot, int32_t state, const std::string& author);
uint32_t AddShapeAnnotH(TRuzuvAduDoc&, bool circle, double x, double y, double width, double height,
                        double lineWidth, PackedColor fill, PackedColor stroke, const std::string& author,
                        const std::string& subject, const std::string& contents);
uint32_t AddLineAnnotH(TRuzuvAduDoc&, double x1, double y1, double x2, double y2, double lineWidth,
                       int32_t startEnding, int32_t endEnding, PackedColor fill, PackedColor stroke,
                       const std::string& author, const std::string& subject, const std::string& contents);
bool SetLineAnnotParmsH(TRuzuvAduDoc&, uint32_t annot, int32_t unused1, double captionSize, bool caption,
                        float captionOffsetX, float captionOffsetY, int32_t unused2, float leaderLength,
                        float leaderExtension, float leaderOffset);
bool SetLineAnnotPtsH(TRuzuvAduDoc&, uint32_t annot, float x1, float y1, float x2, float y2);
uint32_t AddPolyAnnotH(TRuzuvAduDoc&, bool polyline, const float* points, uint32_t count, double lineWidth,
                       PackedColor fill, PackedColor stroke, const std::string& author,
                       const std::string& subject, const std::string& contents);
uint32_t AddInkAnnotH(TRuzuvAduDoc&, const float* points, uint32_t count, double lineWidth, PackedColor color,
                      const std::string& author, const std::string& subject, const std::string& contents);
bool AddInkListH(TRuzuvAduDoc&, uint32_t annot, const double* points, uint32_t count);
uint32_t GetInkStrokeCountH(TRuzuvAduDoc&, uint32_t annot);
bool GetInkStrokeH(TRuzuvAduDoc&, uint32_t annot, int32_t index, std::vector<double>& out);
uint32_t AddMarkupAnnotH(TRuzuvAduDoc&, const std::string& subtype, double x, double y, double width,
                         double height, PackedColor color, const std::string& author,
                         const std::string& subject, const std::string& contents);

// Links. The target lives in the record (link kind and its field); the
// writer turns it into /Dest or /A at the save. Each returns the new handle,
// or 0 when nothing was created.
uint32_t AddPageLinkH(TRuzuvAduDoc&, double x, double y, double w, double h, int32_t destPage,
                      int32_t destType, const std::array<double, 4>& values);
uint32_t AddNamedDestLinkH(TRuzuvAduDoc&, double x, double y, double w, double h, const std::string& name);
// index: 1-based row of the named-destination list, deleted rows counted.
uint32_t AddNamedDestLinkByHandleH(TRuzuvAduDoc&, double x, double y, double w, double h, int32_t index);
uint32_t AddWebLink(TRuzuvAduDoc&, double x, double y, double w, double h, const std::string& uri);
uint32_t AddFileLinkH(TRuzuvAduDoc&, double x, double y, double w, double h, const std::string& file);
// The first web link in table order (deleted ones too) whose address is
// exactly uri; 0 when none.
uint32_t FindLinkAnnotH(TRuzuvAduDoc&, const std::string& uri);

}  // namespace zorva
