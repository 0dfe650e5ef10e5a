/* Zorva PDF engine: polygon clipping (gpc*).
 *
 * Results: gpcAddVertex and gpcClipPoly return 0 for success and -1 for
 * failure, gpcNewGPC a handle or null; the clipper keeps no document and
 * raises no message.
 *
 * Difference, intersection, exclusive-or and union of polygons, each a list
 * of contours. Every contour of the subject is clipped against every
 * contour of the clip polygon on its own, and the pieces of each pair are
 * listed one after the other: contours are independent simple polygons,
 * with no hole flag and no merging across pairs, so a clip polygon of
 * several contours gives the pieces against each of them, not against
 * their union. A contour's last vertex is dropped when it repeats the first
 * within 1e-9 in x and y.
 *
 * Contours must be simple: one that crosses itself, or a coordinate that
 * is not finite, is refused. Contours may share vertices and edges, run
 * along each other or be the same ring: the result covers the region the
 * operation gives. To part such a pair the clip contour is moved inward by
 * about 1e-8 of the pair's extent before the crossings are found, so
 * crossing pieces of such a pair may carry points moved that much; pairs
 * that only touch or coincide come out as given (identical contours give
 * the contour for union and intersection, nothing for a difference).
 *
 * Handles: gpcNewGPC hands out a token of the engine's handle table that
 * is never handed out again, so deleting a handle twice, or deleting one
 * after a newer one was made, frees only what it named. The handle carries
 * no state: gpcAddVertex and gpcClipPoly accept any value for it.
 *
 * Memory: the contour array of a polygon and the vertex array of each
 * contour that gpcAddVertex or gpcClipPoly allocate come from the system's
 * calloc and belong to the host, who frees each contour's vertices and then
 * the contour array with free. The contour a host passes to gpcAddVertex
 * stays the host's: it is copied.
 *
 * Records are laid out for 64-bit little-endian hosts; offsets are given. */
#ifndef ZORVA_GPC_H
#define ZORVA_GPC_H

#include "zorva/common.h"

/* TGPCVertex: a point; x at offset 0, y at 8 (16 bytes). */
typedef struct ZorvaGpcVertex {
    double x, y;
} ZorvaGpcVertex;

/* TGPCVertexList: one contour; the vertex count at offset 0 (4 bytes of
   padding, zero in records the clipper fills), the first of count vertices
   at 8 (16 bytes). */
typedef struct ZorvaGpcVertexList {
    int32_t numVertices;
    int32_t reserved;
    ZorvaGpcVertex* vertices;
} ZorvaGpcVertexList;

/* TGPCPolygon: a list of contours; the contour count at offset 0 (4 bytes
   of padding), the first of count contours at 8 (16 bytes). */
typedef struct ZorvaGpcPolygon {
    int32_t numContours;
    int32_t reserved;
    ZorvaGpcVertexList* contours;
} ZorvaGpcPolygon;

/* TGPCOp: operations of gpcClipPoly; any other value is a difference. */
#define ZORVA_GPC_DIFF 0  /* the parts of the subject outside the clip */
#define ZORVA_GPC_INT 1   /* the parts inside both */
#define ZORVA_GPC_XOR 2   /* the parts inside exactly one */
#define ZORVA_GPC_UNION 3 /* the parts inside either */

#ifdef __cplusplus
extern "C" {
#endif

/* A new clipper handle; null when none could be made. */
ZORVA_API void* gpcNewGPC(void);
/* Releases a handle of gpcNewGPC; null, unknown and deleted handles are
   ignored. */
ZORVA_API void gpcDeleteGPC(void* gpc);
/* Does nothing: a handle has no state to reset. */
ZORVA_API void gpcReset(void* gpc);
/* Appends a copy of the whole contour to the polygon (the name is kept
   from older hosts: it adds a contour, not a vertex). -1 when polygon or
   contour is null, the contour has no vertices (a count of 0 or less, or
   a null vertex pointer) or memory runs out; the polygon is then left as
   it was. */
ZORVA_API int32_t gpcAddVertex(void* gpc, ZorvaGpcPolygon* polygon, const ZorvaGpcVertexList* contour);
/* Fills result with subject op clip (ZORVA_GPC_*); result's old contents
   are not freed, so pass it empty or freed. 0 on success, also when the
   result is empty. -1, with result (when not null) left empty (count 0,
   null), when a polygon pointer is null, memory runs out, or a contour
   the clip reads has a negative vertex count or a positive one with a
   null vertex pointer (or its polygon a positive contour count with a
   null contour pointer), a coordinate of a contour it reads is not finite
   (NaN or infinite), or a contour crosses itself (two edges that are not
   neighbours cross between their ends; touching at a vertex is allowed).
   The refusal is the bound on such input: the clipper's walk cannot make
   sense of a self-crossing contour, whose pieces against another contour
   grow with the square of its vertex count.
   - A pair of contours that cross gives the pieces the traversal of the
     two rings finds, each closed by repeating its first vertex; a pair
     that does not cross gives the contours themselves (without a closing
     repeat) as containment decides: B inside A gives A and then B for
     a difference, nothing marking B as a hole. Touching at an edge or a
     corner only is not a crossing: squares sharing an edge give both
     squares for a union.
   - A contour of fewer than three vertices (after dropping a closing
     repeat) encloses nothing, so a pair with one keeps its other, valid
     contour where the operation keeps its area: union and exclusive-or
     give the valid contour, a difference gives the subject contour when
     the short one is the clip (and nothing when the subject is short),
     an intersection gives nothing.
   - An empty clip polygon (count 0) gives nothing for an intersection and
     a copy of every subject contour of two vertices or more for the other
     operations; a negative clip count gives nothing. An empty subject
     gives an empty result.
   - Exclusive-or lists, pair by pair, subject minus clip and then clip
     minus subject. */
ZORVA_API int32_t gpcClipPoly(void* gpc, int32_t op, const ZorvaGpcPolygon* subject,
                              const ZorvaGpcPolygon* clip, ZorvaGpcPolygon* result);

#ifdef __cplusplus
}
#endif

#endif
