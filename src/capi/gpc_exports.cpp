// Polygon clipping (gpc*): the host's contour records read into the
// clipper's lists and its results written back as calloc'd records.

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "capi/export_frame.h"
#include "drawing/gpc_clipper.h"
#include "drawing/gpc_handle.h"
#include "zorva/gpc.h"

using namespace zorva;

static_assert(sizeof(ZorvaGpcVertex) == 16);
static_assert(offsetof(ZorvaGpcVertex, x) == 0 && offsetof(ZorvaGpcVertex, y) == 8);
static_assert(sizeof(ZorvaGpcVertexList) == 16);
static_assert(offsetof(ZorvaGpcVertexList, numVertices) == 0 && offsetof(ZorvaGpcVertexList, vertices) == 8);
static_assert(sizeof(ZorvaGpcPolygon) == 16);
static_assert(offsetof(ZorvaGpcPolygon, numContours) == 0 && offsetof(ZorvaGpcPolygon, contours) == 8);
// Result points are copied into the records as they are.
static_assert(sizeof(GpcPoint) == sizeof(ZorvaGpcVertex) &&
              offsetof(GpcPoint, y) == offsetof(ZorvaGpcVertex, y));

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kFailed = -1;

// The normalised contours of a polygon; false for a negative vertex count,
// a count whose array is missing, a coordinate that is not finite, or a
// contour that crosses itself (the clipper's walk needs simple contours,
// and the crossing search over such contours has no useful bound).
bool ReadContours(const ZorvaGpcPolygon& polygon, std::vector<GpcContour>& out) {
    if (polygon.numContours <= 0) return true;
    if (!polygon.contours) return false;
    out.reserve(static_cast<size_t>(polygon.numContours));
    for (int32_t i = 0; i < polygon.numContours; ++i) {
        const ZorvaGpcVertexList& contour = polygon.contours[i];
        if (contour.numVertices < 0) return false;
        if (contour.numVertices > 0 && !contour.vertices) return false;
        GpcContour& points = out.emplace_back(static_cast<size_t>(contour.numVertices));
        for (size_t v = 0; v < points.size(); ++v) {
            const ZorvaGpcVertex& vertex = contour.vertices[v];
            if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y)) return false;
            points[v] = {vertex.x, vertex.y};
        }
        NormaliseContour(points);
        if (GpcCrossesItself(points)) return false;
    }
    return true;
}

// The host's release procedure, for what this library allocated.
void FreeContours(ZorvaGpcVertexList* contours, size_t count) {
    if (!contours) return;
    for (size_t i = 0; i < count; ++i) std::free(contours[i].vertices);
    std::free(contours);
}

// Result records of the pieces, all or nothing.
bool WriteResult(const std::vector<GpcContour>& pieces, ZorvaGpcPolygon& result) {
    if (pieces.empty()) return true;
    if (pieces.size() > static_cast<size_t>(INT32_MAX)) return false;
    auto* contours = static_cast<ZorvaGpcVertexList*>(std::calloc(pieces.size(), sizeof(ZorvaGpcVertexList)));
    if (!contours) return false;
    for (size_t i = 0; i < pieces.size(); ++i) {
        const GpcContour& piece = pieces[i];
        void* vertices = piece.size() <= static_cast<size_t>(INT32_MAX)
                             ? std::calloc(piece.size(), sizeof(ZorvaGpcVertex))
                             : nullptr;
        if (!vertices) {
            FreeContours(contours, i);
            return false;
        }
        std::memcpy(vertices, piece.data(), piece.size() * sizeof(ZorvaGpcVertex));
        contours[i].numVertices = static_cast<int32_t>(piece.size());
        contours[i].vertices = static_cast<ZorvaGpcVertex*>(vertices);
    }
    result.numContours = static_cast<int32_t>(pieces.size());
    result.contours = contours;
    return true;
}

}  // namespace

ZORVA_API void* gpcNewGPC(void) {
    return Guarded<void*>(nullptr, [] { return GpcNewHandle(); });
}

ZORVA_API void gpcDeleteGPC(void* gpc) {
    Guarded(0, [gpc] {
        GpcDeleteHandle(gpc);
        return 0;
    });
}

ZORVA_API void gpcReset(void*) {}

ZORVA_API int32_t gpcAddVertex(void*, ZorvaGpcPolygon* polygon, const ZorvaGpcVertexList* contour) {
    if (!polygon || !contour || contour->numVertices <= 0 || !contour->vertices) return kFailed;
    const int32_t count = polygon->numContours > 0 ? polygon->numContours : 0;
    if (count == INT32_MAX || (count > 0 && !polygon->contours)) return kFailed;
    const size_t vertexCount = static_cast<size_t>(contour->numVertices);
    // Both arrays first, so a failure leaves the polygon as it was.
    auto* contours = static_cast<ZorvaGpcVertexList*>(
        std::calloc(static_cast<size_t>(count) + 1, sizeof(ZorvaGpcVertexList)));
    auto* vertices = static_cast<ZorvaGpcVertex*>(std::calloc(vertexCount, sizeof(ZorvaGpcVertex)));
    if (!contours || !vertices) {
        std::free(contours);
        std::free(vertices);
        return kFailed;
    }
    if (count > 0) {
        std::memcpy(contours, polygon->contours, static_cast<size_t>(count) * sizeof(ZorvaGpcVertexList));
        std::free(polygon->contours);
    }
    std::memcpy(vertices, contour->vertices, vertexCount * sizeof(ZorvaGpcVertex));
    contours[count].numVertices = contour->numVertices;
    contours[count].vertices = vertices;
    polygon->contours = contours;
    polygon->numContours = count + 1;
    return kOk;
}

ZORVA_API int32_t gpcClipPoly(void*, int32_t op, const ZorvaGpcPolygon* subject, const ZorvaGpcPolygon* clip,
                              ZorvaGpcPolygon* result) {
    // The host passes an empty or freed result; nothing of it is released.
    if (result) {
        result->numContours = 0;
        result->contours = nullptr;
    }
    if (!subject || !clip || !result) return kFailed;
    return Guarded(kFailed, [&] {
        std::vector<GpcContour> subjectContours, clipContours;
        if (!ReadContours(*subject, subjectContours)) return kFailed;
        if (!subjectContours.empty() && !ReadContours(*clip, clipContours)) return kFailed;
        const std::vector<GpcContour> pieces =
            GpcClipPolygons(GpcOpFromCode(op), subjectContours, clipContours, clip->numContours);
        return WriteResult(pieces, *result) ? kOk : kFailed;
    });
}
