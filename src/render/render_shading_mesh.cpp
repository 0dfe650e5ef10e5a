// Mesh shadings in the page renderer: free-form and lattice triangle
// meshes, Coons and tensor patches cut into Gouraud triangles, painted at
// the centres of output pixels onto a target of cells and composited as one
// paint. Patch grids within reach of a fixed grid are filled in integers, a
// row of cells at a time.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "render/render_mesh_probe.h"
#include "render/render_shading.h"
#include "render/render_shading_kernels.h"
#include "render/renderer.h"

namespace zorva {

namespace {

using namespace shading;

// Hostile meshes stop after this many triangles, or once the triangles'
// boxes have visited every surface sub-pixel this many times.
constexpr int64_t kMaxMeshTriangles = 8000000;
constexpr int64_t kMeshVisitsPerSubPixel = 128;
constexpr int32_t kMaxPatches = 100000;

// The cells a mesh paints, each in the colour of the last triangle over it:
// triangles that share an edge meet without a seam, and the whole is
// composited once. Window x0, y0, w, h in cells of the grid painted on.
struct MeshTarget {
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    // The thread keeps a block between targets once it paints a second:
    // the bands and shadings of a page then paint on memory already
    // faulted in, where each fresh block would be faulted in again page by
    // page. A thread's first target has a block of its own, freed after
    // it, so that a single mesh leaves nothing kept (and the allocator
    // sees a block of this size come back, which it then serves from its
    // heap). A block above kKeepBytes is let go.
    struct Cells {
        static constexpr size_t kKeepBytes = size_t{8} << 20;
        std::unique_ptr<uint8_t[]> px;
        size_t bytes = 0;
        bool painted = false;  // the thread has painted a target
        std::vector<uint8_t> ready;
        void Trim() {
            if (bytes <= kKeepBytes) return;
            px.reset();
            bytes = 0;
            std::vector<uint8_t>().swap(ready);
        }
    };
    ScratchLease<Cells> cells;
    std::unique_ptr<uint8_t[]> own;
    // Red, green, blue, painted for each cell, rows from the top. The block
    // is left unset and each row cleared when first painted, so only the
    // rows a mesh reaches are ever touched.
    uint8_t* px = nullptr;
    uint8_t* ready = nullptr;  // per row: cleared
    // The painted cells lie in columns minX..maxX and rows minY..maxY.
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;

    MeshTarget(int32_t x, int32_t y, int32_t ww, int32_t hh) : x0(x), y0(y), w(ww), h(hh) {
        const size_t bytes = static_cast<size_t>(ww) * static_cast<size_t>(hh) * 4;
        if (!cells->painted) {
            cells->painted = true;
            own.reset(new uint8_t[bytes]);
            px = own.get();
        } else {
            if (cells->bytes < bytes) {
                // With room for a row or two more: the bands of a page
                // differ by a row. Cells never painted are never touched,
                // so the room costs no memory.
                const size_t room = bytes + bytes / 16;
                cells->px.reset();  // the old block goes before the new one comes
                cells->px.reset(new uint8_t[room]);
                cells->bytes = room;
            }
            px = cells->px.get();
        }
        cells->ready.assign(static_cast<size_t>(hh), 0);
        ready = cells->ready.data();
    }
    MeshTarget(const MeshTarget&) = delete;
    MeshTarget& operator=(const MeshTarget&) = delete;
    // Widens the painted box to columns xa..xb and rows ya..yb.
    void Mark(int32_t xa, int32_t xb, int32_t ya, int32_t yb) {
        minX = std::min(minX, xa);
        maxX = std::max(maxX, xb);
        minY = std::min(minY, ya);
        maxY = std::max(maxY, yb);
    }
    // The cells of window row y (device), cleared when first asked for.
    uint8_t* Row(int32_t y) {
        const size_t r = static_cast<size_t>(y - y0);
        uint8_t* row = px + r * static_cast<size_t>(w) * 4;
        if (!ready[r]) {
            std::memset(row, 0, static_cast<size_t>(w) * 4);
            ready[r] = 1;
        }
        return row;
    }
    static void Put(uint8_t* row, int32_t x, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = row + static_cast<size_t>(x) * 4;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 1;
    }
    // The cells of device row y, or null when none of them was painted.
    const uint8_t* RowAt(int64_t y) const {
        if (y < y0 || y >= int64_t{y0} + h || !ready[static_cast<size_t>(y - y0)]) return nullptr;
        return px + static_cast<size_t>(y - y0) * static_cast<size_t>(w) * 4;
    }
    // The cell at (x, y) from the window's corner; null when unpainted.
    const uint8_t* At(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= w || y >= h || !ready[static_cast<size_t>(y)]) return nullptr;
        const uint8_t* p =
            px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return p[3] != 0 ? p : nullptr;
    }
};

// Reads values most significant bit first; once a read would pass the end,
// it and every later read fail.
struct MeshBits {
    const uint8_t* data = nullptr;
    uint64_t bits = 0;
    uint64_t pos = 0;
    bool error = false;

    bool Read(int32_t n, uint64_t& v) {
        if (error || n <= 0 || n > 32 || bits - pos < static_cast<uint64_t>(n)) {
            error = true;
            return false;
        }
        v = 0;
        if (((pos | static_cast<uint64_t>(n)) & 7) == 0) {
            // Whole bytes on a byte boundary, the common layout.
            for (int32_t i = 0; i < n; i += 8, pos += 8) v = (v << 8) | data[pos >> 3];
            return true;
        }
        for (int32_t i = 0; i < n; ++i, ++pos) v = (v << 1) | ((data[pos >> 3] >> (7 - (pos & 7))) & 1u);
        return true;
    }
    void Align() { pos = std::min(bits, (pos + 7) & ~uint64_t{7}); }
    bool AtEnd() const { return pos >= bits; }
};

// Paints one mesh shading through the renderer's clip and compositing,
// within a budget of triangles and visited sub-pixels.
class MeshPainter {
public:
    // budgetArea: the cells of the grid painted on (sub-pixels, or output
    // pixels when perPixel), which the visits are budgeted by. perPixel
    // paints the centres of output pixels instead of sub-pixels.
    MeshPainter(const RShading& s, MeshTarget& target, const ClipRegion& clip, int64_t budgetArea,
                const Mat6& ctm, const Renderer& r, bool perPixel = false)
        : s_(s), surf_(target), clip_(clip), ctm_(ctm), r_(r), unit_(perPixel ? kSub : 1) {
        bits_.data = reinterpret_cast<const uint8_t*>(s.MeshData.data());
        bits_.bits = static_cast<uint64_t>(s.MeshData.size()) * 8;
        budget_ = budgetArea * kMeshVisitsPerSubPixel;
    }

    static bool Valid(const RShading& s) {
        if (s.MeshData.empty()) return false;
        const int32_t n = s.ValuesPerVertex;
        if (n < 1 || n > 8) return false;
        if (s.HasFunction) {
            if (n != 1 || s.Ramp.size() < 768) return false;
        } else if (!s.MeshTint && n != 1 && n != 3 && n != 4) {
            return false;
        }
        const int32_t bc = s.BitsPerCoordinate;
        if (bc != 1 && bc != 2 && bc != 4 && bc != 8 && bc != 12 && bc != 16 && bc != 24 && bc != 32)
            return false;
        const int32_t bp = s.BitsPerComponent;
        if (bp != 1 && bp != 2 && bp != 4 && bp != 8 && bp != 12 && bp != 16) return false;
        if (s.ShadingType != 5 && s.BitsPerFlag != 2 && s.BitsPerFlag != 4 && s.BitsPerFlag != 8)
            return false;
        if (s.MeshDecode.size() < static_cast<size_t>(2 * n + 4)) return false;
        if (s.ShadingType == 5 && s.VerticesPerRow < 2) return false;
        for (double d : s.MeshDecode)
            if (!std::isfinite(d) || d < -1e300 || d > 1e300) return false;
        return true;
    }

    void Paint() {
        if (s_.ShadingType == 4) Paint4();
        if (s_.ShadingType == 5) Paint5();
        if (s_.ShadingType == 6 || s_.ShadingType == 7) Paint67();
        if (s_.HasFunction) LookUpParameters();
    }

    // How patch grids are filled: the same pixels and counts every way.
    void Fill(MeshFill fill) { fill_ = fill; }

    // The last patch's grid vertices (x, y, r, g, b each) and their snaps
    // (fixed x, y, then the floor and ceiling of x and of y each).
    void LastGrid(std::vector<double>& values, std::vector<int32_t>& snaps) const {
        for (const MeshVtx& v : grid_) values.insert(values.end(), {v.x, v.y, v.r, v.g, v.b});
        for (const GridFixed& g : gridFixed_) snaps.insert(snaps.end(), {g.qx, g.qy, g.fx, g.cx, g.fy, g.cy});
    }

    int64_t triangles = 0;
    int64_t work = 0;

private:
#ifdef ZORVA_SHADING_SSE2
    template <class Painter>
    friend bool shading::CellRowPairs(Painter& m, size_t r, size_t n, size_t side);
    template <bool Many, class Painter>
    friend void shading::CellQuad(Painter& m, size_t ia, size_t ib, size_t id, size_t ie, bool ok1, bool ok2,
                                  int64_t xa, int64_t xb, int64_t ya, int64_t yb, bool rect);
#endif
    bool Stopped() const { return work > budget_ || triangles > kMaxMeshTriangles; }

    // Cells of a mesh with a function hold the interpolated parameter as
    // a ramp index; each becomes the ramp's colour there.
    void LookUpParameters() {
        if (surf_.minY > surf_.maxY) return;
        const std::string& ramp = s_.Ramp;
        for (int32_t y = surf_.minY; y <= surf_.maxY; ++y) {
            const uint8_t* row = surf_.RowAt(y);
            if (!row) continue;
            uint8_t* p = const_cast<uint8_t*>(row);
            for (int32_t x = 0; x < surf_.w; ++x, p += 4) {
                if (p[3] == 0) continue;
                const size_t k = static_cast<size_t>(p[0]) * 3;
                p[0] = static_cast<uint8_t>(ramp[k]);
                p[1] = static_cast<uint8_t>(ramp[k + 1]);
                p[2] = static_cast<uint8_t>(ramp[k + 2]);
            }
        }
    }

    static double Max(int32_t bits) {
        return bits >= 32 ? 4294967295.0 : static_cast<double>((uint64_t{1} << bits) - 1);
    }

    Pt Dev(double x, double y) const {
        const Mat6& m = ctm_;
        return {(m[0] * x + m[2] * y + m[4] - r_.originX) * r_.scaleX / unit_,
                (r_.devH - (m[1] * x + m[3] * y + m[5] - r_.originY) * r_.scaleY) / unit_};
    }

    bool ReadXY(double& x, double& y) {
        uint64_t vx = 0, vy = 0;
        if (!bits_.Read(s_.BitsPerCoordinate, vx) || !bits_.Read(s_.BitsPerCoordinate, vy)) return false;
        const std::vector<double>& d = s_.MeshDecode;
        const double m = Max(s_.BitsPerCoordinate);
        x = d[0] + static_cast<double>(vx) * (d[1] - d[0]) / m;
        y = d[2] + static_cast<double>(vy) * (d[3] - d[2]) / m;
        return true;
    }

    bool ReadRGB(double& r, double& g, double& b) {
        const std::vector<double>& d = s_.MeshDecode;
        const double m = Max(s_.BitsPerComponent);
        double c[8] = {};
        const int32_t n = s_.ValuesPerVertex;
        for (int32_t i = 0; i < n; ++i) {
            uint64_t v = 0;
            if (!bits_.Read(s_.BitsPerComponent, v)) return false;
            const double lo = d[static_cast<size_t>(4 + 2 * i)], hi = d[static_cast<size_t>(5 + 2 * i)];
            c[i] = lo + static_cast<double>(v) * (hi - lo) / m;
        }
        if (s_.HasFunction) {
            // The parameter itself is interpolated across triangles and
            // patches, and only then looked up: a function that is not
            // linear shows its own colours inside each triangle.
            const double u = d[4] == d[5] ? 0 : Clamp01((c[0] - d[4]) / (d[5] - d[4]));
            r = g = b = u * 255;
            return true;
        }
        for (int32_t i = 0; i < n; ++i) c[i] = Clamp01(c[i]);
        if (s_.MeshTint) {
            // Tints of a spot colour space, through its transform.
            s_.MeshTint->EvalInto(c, static_cast<size_t>(n), tintOut_);
            const std::vector<double>& o = tintOut_;
            if (s_.MeshTintOut == 1) {
                r = g = b = o.empty() ? 0 : Clamp01(o[0]) * 255;
            } else if (s_.MeshTintOut == 4) {
                const bool cmyk = o.size() >= 4;
                r = cmyk ? (1 - Clamp01(o[0])) * (1 - Clamp01(o[3])) * 255 : 255;
                g = cmyk ? (1 - Clamp01(o[1])) * (1 - Clamp01(o[3])) * 255 : 255;
                b = cmyk ? (1 - Clamp01(o[2])) * (1 - Clamp01(o[3])) * 255 : 255;
            } else {
                const bool rgb = o.size() >= 3;
                r = rgb ? Clamp01(o[0]) * 255 : 0;
                g = rgb ? Clamp01(o[1]) * 255 : 0;
                b = rgb ? Clamp01(o[2]) * 255 : 0;
            }
            return true;
        }
        if (n == 1) {
            r = g = b = c[0] * 255;
        } else if (n == 4) {
            r = (1 - c[0]) * (1 - c[3]) * 255;
            g = (1 - c[1]) * (1 - c[3]) * 255;
            b = (1 - c[2]) * (1 - c[3]) * 255;
        } else {
            r = c[0] * 255;
            g = c[1] * 255;
            b = c[2] * 255;
        }
        return true;
    }

    bool ReadVertex(MeshVtx& v) {
        double x = 0, y = 0;
        if (!ReadXY(x, y) || !ReadRGB(v.r, v.g, v.b)) return false;
        const Pt p = Dev(x, y);
        v.x = p.x;
        v.y = p.y;
        return true;
    }

    void Paint4() {
        MeshVtx tri[3];
        bool have = false;
        while (!bits_.AtEnd() && !Stopped()) {
            uint64_t flag = 0;
            MeshVtx v;
            if (!bits_.Read(s_.BitsPerFlag, flag) || !ReadVertex(v)) return;
            bits_.Align();
            if (flag == 0) {
                MeshVtx w[2];
                for (MeshVtx& e : w) {
                    uint64_t skipped = 0;
                    if (!bits_.Read(s_.BitsPerFlag, skipped) || !ReadVertex(e)) return;
                    bits_.Align();
                }
                tri[0] = v;
                tri[1] = w[0];
                tri[2] = w[1];
                have = true;
            } else if ((flag == 1 || flag == 2) && have) {
                if (flag == 1) tri[0] = tri[1];
                tri[1] = tri[2];
                tri[2] = v;
            } else {
                continue;
            }
            Tri(tri[0], tri[1], tri[2]);
        }
    }

    void Paint5() {
        const size_t n = static_cast<size_t>(s_.VerticesPerRow);
        // A row longer than the data could hold never completes.
        const uint64_t vertexBits = 2 * static_cast<uint64_t>(s_.BitsPerCoordinate) +
                                    static_cast<uint64_t>(s_.ValuesPerVertex) * s_.BitsPerComponent;
        if (n > bits_.bits / vertexBits) return;
        std::vector<MeshVtx> prev, row(n);
        while (!bits_.AtEnd() && !Stopped()) {
            for (size_t k = 0; k < n; ++k) {
                if (!ReadVertex(row[k])) return;
                bits_.Align();
            }
            if (!prev.empty()) {
                for (size_t k = 0; k + 1 < n; ++k) {
                    Tri(prev[k], prev[k + 1], row[k]);
                    Tri(prev[k + 1], row[k + 1], row[k]);
                }
            }
            prev.swap(row);
            row.resize(n);
        }
    }

    void Paint67() {
        static constexpr int kBorder[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                               {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
        static constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
        const bool tensor = s_.ShadingType == 7;
        const int npts = tensor ? 16 : 12;
        Pt prevPts[16] = {};
        MeshVtx prevCol[4];
        bool first = true;
        for (int32_t patch = 0; patch < kMaxPatches && !bits_.AtEnd() && !Stopped(); ++patch) {
            uint64_t flag = 0;
            if (!bits_.Read(s_.BitsPerFlag, flag)) return;
            if ((first && flag != 0) || flag > 3) return;
            Pt pts[16] = {};
            MeshVtx col[4];
            int p0 = 0, c0 = 0;
            if (flag != 0) {
                static constexpr int kEdge[4][4] = {{0, 0, 0, 0}, {3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
                for (int i = 0; i < 4; ++i) pts[i] = prevPts[kEdge[flag][i]];
                col[0] = prevCol[flag];
                col[1] = prevCol[(flag + 1) % 4];
                p0 = 4;
                c0 = 2;
            }
            for (int i = p0; i < npts; ++i) {
                double x = 0, y = 0;
                if (!ReadXY(x, y)) return;
                pts[i] = Dev(x, y);
            }
            for (int i = c0; i < 4; ++i)
                if (!ReadRGB(col[i].r, col[i].g, col[i].b)) return;
            bits_.Align();
            first = false;
            std::copy(pts, pts + 16, prevPts);
            std::copy(col, col + 4, prevCol);

            Pt P[4][4];
            for (int i = 0; i < 12; ++i) P[kBorder[i][0]][kBorder[i][1]] = pts[i];
            if (tensor) {
                for (int i = 0; i < 4; ++i) P[kInner[i][0]][kInner[i][1]] = pts[12 + i];
            } else {
                auto coons = [&](const Pt& a, const Pt& b1, const Pt& b2, const Pt& c1, const Pt& c2,
                                 const Pt& d1, const Pt& d2, const Pt& e) {
                    return Pt{
                        (-4 * a.x + 6 * (b1.x + b2.x) - 2 * (c1.x + c2.x) + 3 * (d1.x + d2.x) - e.x) / 9,
                        (-4 * a.y + 6 * (b1.y + b2.y) - 2 * (c1.y + c2.y) + 3 * (d1.y + d2.y) - e.y) / 9};
                };
                P[1][1] = coons(P[0][0], P[0][1], P[1][0], P[0][3], P[3][0], P[3][1], P[1][3], P[3][3]);
                P[1][2] = coons(P[0][3], P[0][2], P[1][3], P[0][0], P[3][3], P[3][2], P[1][0], P[3][0]);
                P[2][1] = coons(P[3][0], P[3][1], P[2][0], P[3][3], P[0][0], P[0][1], P[2][3], P[0][3]);
                P[2][2] = coons(P[3][3], P[3][2], P[2][3], P[3][0], P[0][3], P[0][2], P[2][0], P[0][0]);
            }
            PatchGrid(P, col);
        }
    }

    // Whether points within minX..maxX, minY..maxY, and a cell of rounding
    // beyond, all lie in columns or rows off the target: a triangle among
    // them has an empty box.
    bool OffTarget(double minX, double maxX, double minY, double maxY) const {
        return maxX < surf_.x0 - 2.0 || minX > static_cast<double>(surf_.x0) + surf_.w + 1.0 ||
               maxY < surf_.y0 - 2.0 || minY > static_cast<double>(surf_.y0) + surf_.h + 1.0;
    }

    void PatchGrid(const Pt (&P)[4][4], const MeshVtx (&col)[4]) {
        double minX = P[0][0].x, maxX = minX, minY = P[0][0].y, maxY = minY;
        for (const auto& row : P)
            for (const Pt& p : row) {
                if (std::isnan(p.x) || std::isnan(p.y)) return;
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        // Patches are cut as finely as on the sub-pixel grid.
        const double B = std::max(maxX - minX, maxY - minY) * unit_ / 3;
        const int n = !(B > 8) ? 8 : B < 64 ? static_cast<int>(std::ceil(B)) : 64;
        const size_t side = static_cast<size_t>(n) + 1;
        // The ways of a row of cells at a time: the paired kernels where
        // there are lanes, else their scalar reference.
        const bool rows = fill_ == MeshFill::kCellRows || fill_ == MeshFill::kCellRowsScalar;
        bool pairs = false;
#ifdef ZORVA_SHADING_SSE2
        pairs = fill_ == MeshFill::kCellRows;
#endif
        if (rows && OffTarget(minX, maxX, minY, maxY)) {
            // Every triangle's clamped box is empty: counted, never charged.
            for (int r = 0; r < n; ++r) {
                if (Stopped()) return;
                triangles = std::min(triangles + 2 * n, kMaxMeshTriangles + 1);
            }
            return;
        }
        grid_.resize(side * side);
        // The weights of each column, the same for every row.
        double bvs[65][4], vs[65];
        for (int c = 0; c <= n; ++c) {
            vs[c] = static_cast<double>(c) / n;
            Bern(vs[c], bvs[c]);
        }
        // Vertices within reach of the fixed grid are snapped as they are
        // found, for the triangles to share.
        gridFixed_.resize(grid_.size());
        const PatchGridIn in{P, col, n, bvs, vs};
        bool fixed = false;
#ifdef ZORVA_SHADING_SSE2
        if (pairs) {
            gridBounds_.resize(grid_.size());
            fixed = PatchGridPairs(in, grid_.data(), gridFixed_.data(), gridBounds_.data());
        }
#endif
        if (!pairs) fixed = PatchGridScalar(in, grid_.data(), gridFixed_.data(), nullptr);
        if (fixed && fill_ != MeshFill::kTriangles) {
            for (size_t r = 0; r < static_cast<size_t>(n); ++r) {
                if (Stopped()) return;
                // Rows that cannot pass the triangle limit go cell by cell.
                if (rows && triangles + 2 * n <= kMaxMeshTriangles) {
                    bool more = false;
#ifdef ZORVA_SHADING_SSE2
                    if (pairs) more = CellRowPairs(*this, r, static_cast<size_t>(n), side);
#endif
                    if (!pairs) more = GridRow(r, static_cast<size_t>(n), side);
                    if (!more) return;
                    continue;
                }
                for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
                    const size_t ia = r * side + c, ib = ia + 1, id = ia + side + 1, ie = ia + side;
                    GridTri(ia, ib, id);
                    GridTri(ia, id, ie);
                }
            }
            return;
        }
        for (size_t r = 0; r < static_cast<size_t>(n); ++r) {
            if (Stopped()) return;
            for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
                const MeshVtx& a = grid_[r * side + c];
                const MeshVtx& b = grid_[r * side + c + 1];
                const MeshVtx& d = grid_[(r + 1) * side + c + 1];
                const MeshVtx& e = grid_[(r + 1) * side + c];
                Tri(a, b, d);
                Tri(a, d, e);
            }
        }
    }

    // Edge function of S->T, evaluated from the edge's lower end so that
    // triangles sharing the edge get exactly opposite values. Per row the
    // part that depends on y alone is computed once; per pixel then
    // sign * (rowTerm - (px - ax) * ey), the same value as in one piece.
    struct EdgeFn {
        double ax = 0, ay = 0, ex = 0, ey = 0, sign = 1;
        EdgeFn(const MeshVtx& S, const MeshVtx& T) {
            const bool fromS = S.y < T.y || (S.y == T.y && S.x <= T.x);
            const MeshVtx& A = fromS ? S : T;
            const MeshVtx& B = fromS ? T : S;
            ax = A.x;
            ay = A.y;
            ex = B.x - A.x;
            ey = B.y - A.y;
            sign = fromS ? 1 : -1;
        }
        double Row(double py) const { return ex * (py - ay); }
        double At(double rowTerm, double px) const { return sign * (rowTerm - (px - ax) * ey); }
        // Narrows [lo, hi] to the sample points where the edge function of
        // the row may be inside, with a margin of one pixel against
        // rounding: the exact test still decides each pixel.
        bool Narrow(double rowTerm, double& lo, double& hi) const {
            const double q = sign * ey;
            if (q == 0) return !(sign * rowTerm < 0);
            const double at = ax + rowTerm / ey;
            if (!std::isfinite(at)) return true;
            if (q > 0) {
                hi = std::min(hi, at + 1);
            } else {
                lo = std::max(lo, at - 1);
            }
            return true;
        }
    };
    static bool TopLeft(const MeshVtx& S, const MeshVtx& T) { return T.y < S.y || (T.y == S.y && T.x > S.x); }

    void Tri(const MeshVtx& v0, const MeshVtx& a, const MeshVtx& b) {
        if (Stopped()) return;
        ++triangles;
        const double f = (a.x - v0.x) * (b.y - v0.y) - (a.y - v0.y) * (b.x - v0.x);
        if (!(std::fabs(f) > 1e-12)) return;
        // Turned to positive orientation.
        const MeshVtx& v1 = f < 0 ? b : a;
        const MeshVtx& v2 = f < 0 ? a : b;
        const double lx = surf_.x0 - 1.0, hx = static_cast<double>(surf_.x0) + surf_.w;
        const double ly = surf_.y0 - 1.0, hy = static_cast<double>(surf_.y0) + surf_.h;
        const double minX = std::clamp(std::min({v0.x, v1.x, v2.x}), lx, hx);
        const double maxX = std::clamp(std::max({v0.x, v1.x, v2.x}), lx, hx);
        const double minY = std::clamp(std::min({v0.y, v1.y, v2.y}), ly, hy);
        const double maxY = std::clamp(std::max({v0.y, v1.y, v2.y}), ly, hy);
        const int64_t cx0 = std::max<int64_t>(FloorSmall(minX), surf_.x0);
        const int64_t cx1 = std::min<int64_t>(CeilSmall(maxX), int64_t{surf_.x0} + surf_.w - 1);
        const int64_t cy0 = std::max<int64_t>(FloorSmall(minY), surf_.y0);
        const int64_t cy1 = std::min<int64_t>(CeilSmall(maxY), int64_t{surf_.y0} + surf_.h - 1);
        if (cx0 > cx1 || cy0 > cy1) return;
        work += (cx1 - cx0 + 1) * (cy1 - cy0 + 1);
        if (work > budget_) return;
        surf_.Mark(static_cast<int32_t>(cx0), static_cast<int32_t>(cx1), static_cast<int32_t>(cy0),
                   static_cast<int32_t>(cy1));
        if (std::max({std::fabs(v0.x), std::fabs(v0.y), std::fabs(v1.x), std::fabs(v1.y), std::fabs(v2.x),
                      std::fabs(v2.y)}) < kFixedReach) {
            // Most triangles of a finely cut patch hold no centre at all,
            // wherever the grid moves their corners.
            constexpr double kMargin = 1.0 / kFixedUnit;
            if (CeilSmall(minX - 0.5 - kMargin) > FloorSmall(maxX - 0.5 + kMargin) ||
                CeilSmall(minY - 0.5 - kMargin) > FloorSmall(maxY - 0.5 + kMargin))
                return;
            TriFixed(v0, v1, v2, cx0, cx1, cy0, cy1);
            return;
        }
        // A centre outside the triangle's box is outside the triangle: only
        // the columns and rows with centres in the box are tested, by a
        // margin far above the rounding of coordinates of this size. Most
        // triangles of a finely cut patch hold no centre at all.
        int64_t tx0 = cx0, tx1 = cx1, ty0 = cy0, ty1 = cy1;
        if (std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)}) < 1e6) {
            constexpr double kMargin = 1e-6;
            tx0 = std::max(cx0, CeilSmall(minX - 0.5 - kMargin));
            tx1 = std::min(cx1, FloorSmall(maxX - 0.5 + kMargin));
            ty0 = std::max(cy0, CeilSmall(minY - 0.5 - kMargin));
            ty1 = std::min(cy1, FloorSmall(maxY - 0.5 + kMargin));
            if (tx0 > tx1 || ty0 > ty1) return;
        }
        const double af = std::fabs(f);
        const bool tl01 = TopLeft(v0, v1), tl12 = TopLeft(v1, v2), tl20 = TopLeft(v2, v0);
        const EdgeFn f01(v0, v1), f12(v1, v2), f20(v2, v0);
        const bool rect = clip_.IsRect();
        const bool wide = cx1 - cx0 >= 8;
        for (int64_t y = ty0; y <= ty1; ++y) {
            const double py = static_cast<double>(y) + 0.5;
            const double r01 = f01.Row(py), r12 = f12.Row(py), r20 = f20.Row(py);
            const int32_t iy = static_cast<int32_t>(y);
            if (iy < clip_.y0 || iy >= clip_.y1) continue;
            int64_t xa = tx0, xb = tx1;
            if (wide) {
                // Only the columns between the edges are tested (on rows
                // wide enough to repay the divisions).
                double lo = static_cast<double>(cx0) + 0.5, hi = static_cast<double>(cx1) + 0.5;
                if (!f01.Narrow(r01, lo, hi) || !f12.Narrow(r12, lo, hi) || !f20.Narrow(r20, lo, hi) ||
                    lo > hi)
                    continue;
                xa = std::max(tx0, CeilSmall(lo - 0.5));
                xb = std::min(tx1, FloorSmall(hi - 0.5));
            }
            uint8_t* row = nullptr;
            for (int64_t x = xa; x <= xb; ++x) {
                const double px = static_cast<double>(x) + 0.5;
                const double e01 = f01.At(r01, px), e12 = f12.At(r12, px), e20 = f20.At(r20, px);
                if (e01 < 0 || e12 < 0 || e20 < 0) continue;
                if ((e01 == 0 && !tl01) || (e12 == 0 && !tl12) || (e20 == 0 && !tl20)) continue;
                const int32_t ix = static_cast<int32_t>(x);
                if (rect ? ix < clip_.x0 || ix >= clip_.x1 : !InClip(clip_, ix, iy)) continue;
                const double w0 = e12 / af, w1 = e20 / af, w2 = e01 / af;
                if (!row) row = surf_.Row(iy);
                MeshTarget::Put(row, ix - surf_.x0, Chan255(w0 * v0.r + w1 * v1.r + w2 * v2.r),
                                Chan255(w0 * v0.g + w1 * v1.g + w2 * v2.g),
                                Chan255(w0 * v0.b + w1 * v1.b + w2 * v2.b));
            }
        }
    }

    struct FixedPt {
        int64_t x, y;
    };
    // Fills triangle v0, v1, v2 (positively oriented, its box columns
    // cx0..cx1 and rows cy0..cy1 on the target) with its corners on the
    // fixed grid. Each row's span is solved from the edge functions
    // exactly, and each cell's colour is found from its own edge values, so
    // that it depends on its position alone.
    void TriFixed(const MeshVtx& v0, const MeshVtx& a, const MeshVtx& b, int64_t cx0, int64_t cx1,
                  int64_t cy0, int64_t cy1) {
        FillFixed(FixedPt{SnapFixed(v0.x), SnapFixed(v0.y)}, FixedPt{SnapFixed(a.x), SnapFixed(a.y)},
                  FixedPt{SnapFixed(b.x), SnapFixed(b.y)}, v0, a, b, cx0, cx1, cy0, cy1);
    }

    // Tri for three vertices of a grid on the fixed grid: the same count,
    // charge and cells, from the vertices' shared values.
    void GridTri(size_t i0, size_t i1, size_t i2) {
        if (Stopped()) return;
        ++triangles;
        const GridFixed& g0 = gridFixed_[i0];
        const GridFixed& g1 = gridFixed_[i1];
        const GridFixed& g2 = gridFixed_[i2];
        const double f = (g1.x - g0.x) * (g2.y - g0.y) - (g1.y - g0.y) * (g2.x - g0.x);
        if (!(std::fabs(f) > 1e-12)) return;
        // The floor of the clamped least coordinate is the clamped least
        // floor, the bounds being whole cells; likewise the ceilings.
        const int64_t cx0 = std::max(Min3(g0.fx, g1.fx, g2.fx), surf_.x0);
        const int64_t cx1 = std::min<int64_t>(Max3(g0.cx, g1.cx, g2.cx), int64_t{surf_.x0} + surf_.w - 1);
        const int64_t cy0 = std::max(Min3(g0.fy, g1.fy, g2.fy), surf_.y0);
        const int64_t cy1 = std::min<int64_t>(Max3(g0.cy, g1.cy, g2.cy), int64_t{surf_.y0} + surf_.h - 1);
        if (cx0 > cx1 || cy0 > cy1) return;
        work += (cx1 - cx0 + 1) * (cy1 - cy0 + 1);
        if (work > budget_) return;
        surf_.Mark(static_cast<int32_t>(cx0), static_cast<int32_t>(cx1), static_cast<int32_t>(cy0),
                   static_cast<int32_t>(cy1));
        GridPaint(i0, i1, i2, cx0, cx1, cy0, cy1);
    }

    // Paints grid triangle i0, i1, i2, charged for box columns cx0..cx1
    // and rows cy0..cy1.
    void GridPaint(size_t i0, size_t i1, size_t i2, int64_t cx0, int64_t cx1, int64_t cy0, int64_t cy1) {
        const GridFixed& g0 = gridFixed_[i0];
        const GridFixed& g1 = gridFixed_[i1];
        const GridFixed& g2 = gridFixed_[i2];
        // The centres in the snapped box, as FillFixed finds them: a finely
        // cut patch's triangles mostly hold none or a few.
        constexpr int32_t half = kFixedUnit / 2;
        int64_t xa = std::max<int64_t>(cx0, CeilFixed(Min3(g0.qx, g1.qx, g2.qx) - half));
        int64_t xb = std::min<int64_t>(cx1, FloorFixed(Max3(g0.qx, g1.qx, g2.qx) - half));
        const int64_t ya =
            std::max<int64_t>(std::max<int64_t>(cy0, CeilFixed(Min3(g0.qy, g1.qy, g2.qy) - half)), clip_.y0);
        const int64_t yb = std::min<int64_t>(
            std::min<int64_t>(cy1, FloorFixed(Max3(g0.qy, g1.qy, g2.qy) - half)), int64_t{clip_.y1} - 1);
        const bool rect = clip_.IsRect();
        if (rect) {
            xa = std::max<int64_t>(xa, clip_.x0);
            xb = std::min<int64_t>(xb, int64_t{clip_.x1} - 1);
        }
        if (xa > xb || ya > yb) return;
        const FixedPt q0{g0.qx, g0.qy};
        FixedPt q1{g1.qx, g1.qy}, q2{g2.qx, g2.qy};
        const MeshVtx& v0 = grid_[i0];
        const MeshVtx& a = grid_[i1];
        const MeshVtx& b = grid_[i2];
        if (xb - xa > 1 || yb - ya > 1) {
            FillFixed(q0, q1, q2, v0, a, b, cx0, cx1, cy0, cy1);
            return;
        }
        // Up to two by two centres: each tested directly, without setting
        // up rows, and the colour set up only for a centre inside.
        int64_t area = (q1.x - q0.x) * (q2.y - q0.y) - (q1.y - q0.y) * (q2.x - q0.x);
        if (area == 0) return;
        const MeshVtx* c1 = &a;
        const MeshVtx* c2 = &b;
        if (area < 0) {
            std::swap(q1, q2);
            std::swap(c1, c2);
            area = -area;
        }
        std::optional<Gouraud> shade;
        for (int64_t y = ya; y <= yb; ++y) {
            const int64_t py = y * kFixedUnit + half;
            const int32_t iy = static_cast<int32_t>(y);
            for (int64_t x = xa; x <= xb; ++x) {
                const int64_t px = x * kFixedUnit + half;
                const int64_t e01 = EdgeAt(q0, q1, px, py), e12 = EdgeAt(q1, q2, px, py),
                              e20 = EdgeAt(q2, q0, px, py);
                if (e01 < 0 || e12 < 0 || e20 < 0) continue;
                const int32_t ix = static_cast<int32_t>(x);
                if (!rect && !InClip(clip_, ix, iy)) continue;
                if (!shade) shade.emplace(v0, *c1, *c2, area);
                shade->Put(surf_.Row(iy), ix - surf_.x0, e12, e20);
            }
        }
    }

    // Row r of a patch grid's cells, each cell's triangles (corners a, b,
    // d and a, d, e) counted, charged and painted as GridTri does them one
    // by one, from values the corners share. A finely cut patch's cells
    // hold at most a few centres: those are found once per cell and each
    // is tested against both triangles, the second painted over the first.
    // False once the budget is spent, as GridTri leaves it.
    bool GridRow(size_t r, size_t n, size_t side) {
        const size_t top = r * side, bot = top + side;
        const int32_t sx0 = surf_.x0, sx1 = surf_.x0 + surf_.w - 1;
        const int32_t sy0 = surf_.y0, sy1 = surf_.y0 + surf_.h - 1;
        const bool rect = clip_.IsRect();
        // Centres outside these never paint: off the target, the clip's
        // rows, or a rectangular clip's columns.
        const int64_t lx = rect ? std::max(sx0, clip_.x0) : sx0;
        const int64_t hx = rect ? std::min(sx1, clip_.x1 - 1) : sx1;
        const int64_t ly = std::max(sy0, clip_.y0), hy = std::min(sy1, clip_.y1 - 1);
        constexpr int32_t half = kFixedUnit / 2;
        int32_t mx0 = INT32_MAX, mx1 = INT32_MIN, my0 = INT32_MAX, my1 = INT32_MIN;
        struct Box {
            int32_t x0, x1, y0, y1;
            bool Empty() const { return (x0 > x1) | (y0 > y1); }
            int64_t Area() const { return (int64_t{x1} - x0 + 1) * (int64_t{y1} - y0 + 1); }
        };
        // The charged box of a triangle with corners a and d and one more,
        // as GridTri finds it: clamped least floors and greatest ceilings.
        auto boxWith = [&](const GridFixed& g, int32_t fx, int32_t cx, int32_t fy, int32_t cy) {
            return Box{std::max(std::min(fx, g.fx), sx0), std::min(std::max(cx, g.cx), sx1),
                       std::max(std::min(fy, g.fy), sy0), std::min(std::max(cy, g.cy), sy1)};
        };
        auto mark = [&](bool ok, const Box& b) {
            mx0 = ok ? std::min(mx0, b.x0) : mx0;
            mx1 = ok ? std::max(mx1, b.x1) : mx1;
            my0 = ok ? std::min(my0, b.y0) : my0;
            my1 = ok ? std::max(my1, b.y1) : my1;
        };
        {
            // A row wholly off the target has only empty boxes: counted,
            // never charged, nothing painted.
            int32_t lo = INT32_MAX, hi = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
            for (size_t c = 0; c <= n; ++c) {
                const GridFixed& a = gridFixed_[top + c];
                const GridFixed& e = gridFixed_[bot + c];
                lo = std::min(lo, std::min(a.fy, e.fy));
                hi = std::max(hi, std::max(a.cy, e.cy));
                left = std::min(left, std::min(a.fx, e.fx));
                right = std::max(right, std::max(a.cx, e.cx));
            }
            if (hi < sy0 || lo > sy1 || right < sx0 || left > sx1) {
                triangles += 2 * static_cast<int64_t>(n);
                return true;
            }
        }
        bool spent = false;
        // Counted and charged in registers: the cells painted are bytes,
        // which the compiler takes to alias every member.
        int64_t tris = triangles, charged = work;
        const int64_t budget = budget_;
        const GridFixed* const fixed = gridFixed_.data();
        for (size_t c = 0; c < n; ++c) {
            const size_t ia = top + c, ib = ia + 1, id = bot + c + 1, ie = bot + c;
            const GridFixed& a = fixed[ia];
            const GridFixed& b = fixed[ib];
            const GridFixed& d = fixed[id];
            const GridFixed& e = fixed[ie];
            // Both triangles hold the diagonal a-d.
            const double dx = d.x - a.x, dy = d.y - a.y;
            const double f1 = (b.x - a.x) * dy - (b.y - a.y) * dx;
            const double f2 = dx * (e.y - a.y) - dy * (e.x - a.x);
            const int32_t fx = std::min(a.fx, d.fx), cx = std::max(a.cx, d.cx);
            const int32_t fy = std::min(a.fy, d.fy), cy = std::max(a.cy, d.cy);
            const Box box1 = boxWith(b, fx, cx, fy, cy), box2 = boxWith(e, fx, cx, fy, cy);
            bool ok1 = (std::fabs(f1) > 1e-12) & !box1.Empty();
            bool ok2 = (std::fabs(f2) > 1e-12) & !box2.Empty();
            ++tris;
            charged += ok1 ? box1.Area() : 0;
            if (charged > budget) {  // the first passed the budget: neither paints
                spent = true;
                break;
            }
            ++tris;
            charged += ok2 ? box2.Area() : 0;
            spent = charged > budget;
            ok2 = ok2 & !spent;
            mark(ok1, box1);
            mark(ok2, box2);
            if (ok1 | ok2) {
                // The centres in the cell's snapped box.
                const int64_t xa =
                    std::max(lx, CeilFixed(std::min(std::min(a.qx, b.qx), std::min(d.qx, e.qx)) - half));
                const int64_t xb =
                    std::min(hx, FloorFixed(std::max(std::max(a.qx, b.qx), std::max(d.qx, e.qx)) - half));
                const int64_t ya =
                    std::max(ly, CeilFixed(std::min(std::min(a.qy, b.qy), std::min(d.qy, e.qy)) - half));
                const int64_t yb =
                    std::min(hy, FloorFixed(std::max(std::max(a.qy, b.qy), std::max(d.qy, e.qy)) - half));
                if (xa <= xb && ya <= yb) {
                    if (xb - xa > 1 || yb - ya > 1) {
                        if (ok1) GridPaint(ia, ib, id, box1.x0, box1.x1, box1.y0, box1.y1);
                        if (ok2) GridPaint(ia, id, ie, box2.x0, box2.x1, box2.y0, box2.y1);
                    } else {
                        CellCentres(ok1 ? ib : SIZE_MAX, ok2 ? ie : SIZE_MAX, ia, id, xa, xb, ya, yb, rect);
                    }
                }
            }
            if (spent) break;
        }
        triangles = tris;
        work = charged;
        if (mx0 <= mx1) surf_.Mark(mx0, mx1, my0, my1);
        return !spent;
    }

    // A grid triangle turned to positive orientation on the fixed grid,
    // with the colours of its corners and its edges S->T (q0->q1, q1->q2,
    // q2->q0) set up for EdgeAt's test; empty when its snapped area is 0.
    struct FixedTri {
        FixedPt q[3];
        const MeshVtx* c[3];
        int64_t area;
        int64_t ex[3], ey[3], bias[3];  // bias: 0 on a top or left edge, else -1
        // Edge k at centre (px, py) on the fixed grid; inside when all three
        // are >= 0 once biased.
        int64_t At(int k, int64_t px, int64_t py) const {
            return ex[k] * (py - q[k].y) - (px - q[k].x) * ey[k];
        }
    };
    // Sets t up for grid triangle i0, i1, i2, or as empty for i1 SIZE_MAX.
    void Oriented(size_t i0, size_t i1, size_t i2, FixedTri& t) const {
        if (i1 == SIZE_MAX) {
            t = FixedTri{};
            return;
        }
        const GridFixed& g0 = gridFixed_[i0];
        const GridFixed& g1 = gridFixed_[i1];
        const GridFixed& g2 = gridFixed_[i2];
        t.q[0] = {g0.qx, g0.qy};
        t.c[0] = &grid_[i0];
        t.area = (int64_t{g1.qx} - g0.qx) * (int64_t{g2.qy} - g0.qy) -
                 (int64_t{g1.qy} - g0.qy) * (int64_t{g2.qx} - g0.qx);
        const bool turn = t.area < 0;
        const GridFixed& h1 = turn ? g2 : g1;
        const GridFixed& h2 = turn ? g1 : g2;
        t.q[1] = {h1.qx, h1.qy};
        t.q[2] = {h2.qx, h2.qy};
        t.c[1] = &grid_[turn ? i2 : i1];
        t.c[2] = &grid_[turn ? i1 : i2];
        t.area = turn ? -t.area : t.area;
        for (int k = 0; k < 3; ++k) {
            const FixedPt& S = t.q[k];
            const FixedPt& T = t.q[k == 2 ? 0 : k + 1];
            t.ex[k] = T.x - S.x;
            t.ey[k] = T.y - S.y;
            // Up, or level to the right: ey * 2^32 - ex < 0, the steps
            // being far below 2^31.
            t.bias[k] = ~((t.ey[k] * (int64_t{1} << 32) - t.ex[k]) >> 63);
        }
    }

    // The up to 2 x 2 centres xa..xb, ya..yb of the cell with corners ia,
    // ib, id, ie: each painted by the cell's second triangle (ia, id, ie)
    // where that holds it, else by the first (ia, ib, id), as painting the
    // first and then the second leaves it. ib or ie is SIZE_MAX for a
    // triangle that paints nothing.
    void CellCentres(size_t ib, size_t ie, size_t ia, size_t id, int64_t xa, int64_t xb, int64_t ya,
                     int64_t yb, bool rect) {
        // The first triangle is set up only for a centre the second misses.
        FixedTri t1{}, t2;
        bool ready1 = false;
        Oriented(ia, ie == SIZE_MAX ? SIZE_MAX : id, ie, t2);
        constexpr int64_t half = kFixedUnit / 2;
        std::optional<Gouraud> shade1, shade2;
        for (int64_t y = ya; y <= yb; ++y) {
            const int64_t py = y * kFixedUnit + half;
            const int32_t iy = static_cast<int32_t>(y);
            for (int64_t x = xa; x <= xb; ++x) {
                const int64_t px = x * kFixedUnit + half;
                const int64_t b0 = t2.At(0, px, py), b1 = t2.At(1, px, py), b2 = t2.At(2, px, py);
                const bool in2 =
                    (t2.area != 0) & (((b0 + t2.bias[0]) | (b1 + t2.bias[1]) | (b2 + t2.bias[2])) >= 0);
                int64_t a1 = 0, a2 = 0;
                if (!in2) {
                    if (!ready1) {
                        Oriented(ia, ib, id, t1);
                        ready1 = true;
                    }
                    const int64_t a0 = t1.At(0, px, py);
                    a1 = t1.At(1, px, py);
                    a2 = t1.At(2, px, py);
                    if (t1.area == 0 || ((a0 + t1.bias[0]) | (a1 + t1.bias[1]) | (a2 + t1.bias[2])) < 0)
                        continue;
                }
                const int32_t ix = static_cast<int32_t>(x);
                if (!rect && !InClip(clip_, ix, iy)) continue;
                if (in2) {
                    if (!shade2) shade2.emplace(*t2.c[0], *t2.c[1], *t2.c[2], t2.area);
                    shade2->Put(surf_.Row(iy), ix - surf_.x0, b1, b2);
                } else {
                    if (!shade1) shade1.emplace(*t1.c[0], *t1.c[1], *t1.c[2], t1.area);
                    shade1->Put(surf_.Row(iy), ix - surf_.x0, a1, a2);
                }
            }
        }
    }

    static int32_t Min3(int32_t a, int32_t b, int32_t c) { return std::min(a, std::min(b, c)); }
    static int32_t Max3(int32_t a, int32_t b, int32_t c) { return std::max(a, std::max(b, c)); }

    // Edge function of S->T at (px, py) on the fixed grid, or -1 when the
    // point is outside it: 0 counts as inside on a top or left edge.
    static int64_t EdgeAt(const FixedPt& S, const FixedPt& T, int64_t px, int64_t py) {
        const int64_t v = (T.x - S.x) * (py - S.y) - (px - S.x) * (T.y - S.y);
        const bool topLeft = T.y < S.y || (T.y == S.y && T.x > S.x);
        return v + (topLeft ? 1 : 0) > 0 ? v : -1;
    }
    // Fills the triangle of the snapped corners q0, q1, q2 (colours those
    // of v0, a, b) within box columns cx0..cx1 and rows cy0..cy1.
    void FillFixed(const FixedPt& q0, FixedPt q1, FixedPt q2, const MeshVtx& v0, const MeshVtx& a,
                   const MeshVtx& b, int64_t cx0, int64_t cx1, int64_t cy0, int64_t cy1) {
        using P = FixedPt;
        // Rows and columns whose centres lie in the snapped box: most
        // triangles of a finely cut patch hold none.
        constexpr int64_t half = kFixedUnit / 2;
        const int64_t minX = std::min({q0.x, q1.x, q2.x}), maxX = std::max({q0.x, q1.x, q2.x});
        const int64_t minY = std::min({q0.y, q1.y, q2.y}), maxY = std::max({q0.y, q1.y, q2.y});
        int64_t xa0 = std::max(cx0, CeilFixed(minX - half));
        int64_t xb0 = std::min(cx1, FloorFixed(maxX - half));
        const int64_t ya = std::max({cy0, CeilFixed(minY - half), int64_t{clip_.y0}});
        const int64_t yb = std::min({cy1, FloorFixed(maxY - half), int64_t{clip_.y1} - 1});
        const bool rect = clip_.IsRect();
        if (rect) {
            xa0 = std::max<int64_t>(xa0, clip_.x0);
            xb0 = std::min<int64_t>(xb0, int64_t{clip_.x1} - 1);
        }
        if (xa0 > xb0 || ya > yb) return;
        int64_t area = (q1.x - q0.x) * (q2.y - q0.y) - (q1.y - q0.y) * (q2.x - q0.x);
        if (area == 0) return;
        const MeshVtx* c1 = &a;
        const MeshVtx* c2 = &b;
        if (area < 0) {  // turned over by the grid
            std::swap(q1, q2);
            std::swap(c1, c2);
            area = -area;
        }
        const Gouraud shade(v0, *c1, *c2, area);
        if (xa0 == xb0 && ya == yb) {
            // One centre: tested directly, without setting up rows.
            const int64_t px = xa0 * kFixedUnit + half, py = ya * kFixedUnit + half;
            const int64_t e01 = EdgeAt(q0, q1, px, py), e12 = EdgeAt(q1, q2, px, py),
                          e20 = EdgeAt(q2, q0, px, py);
            if (e01 < 0 || e12 < 0 || e20 < 0) return;
            const int32_t ix = static_cast<int32_t>(xa0), iy = static_cast<int32_t>(ya);
            if (!rect && !InClip(clip_, ix, iy)) return;
            shade.Put(surf_.Row(iy), ix - surf_.x0, e12, e20);
            return;
        }
        // Edge S->T at the centre of column x, row y: row term + x * step,
        // inside when above 0, or at 0 on a top or left edge.
        struct Edge {
            int64_t ex, ey, sx, sy;
            SpanEdge span;
            int64_t Row(int64_t py) const { return ex * (py - sy) - (half - sx) * ey; }
        };
        // A box of up to 8 columns has its spans found cell by cell,
        // cheaper than solving them, the edge values stepping along the row.
        const bool narrow = xb0 - xa0 < 8;
        auto edge = [&](const P& S, const P& T) {
            const bool topLeft = T.y < S.y || (T.y == S.y && T.x > S.x);
            return Edge{T.x - S.x, T.y - S.y, S.x, S.y,
                        SpanEdge(-kFixedUnit * (T.y - S.y), topLeft ? 1 : 0, !narrow)};
        };
        const Edge e01 = edge(q0, q1), e12 = edge(q1, q2), e20 = edge(q2, q0);
        const int64_t t0 = e01.span.step, t1 = e12.span.step, t2 = e20.span.step;
        const double s0 = static_cast<double>(t1), s1 = static_cast<double>(t2);
        for (int64_t y = ya; y <= yb; ++y) {
            const int64_t py = y * kFixedUnit + half;
            const int64_t k0 = e01.Row(py), k1 = e12.Row(py), k2 = e20.Row(py);
            const int32_t iy = static_cast<int32_t>(y);
            int64_t xa = xa0, xb = xb0;
            if (narrow) {
                // The row's centres inside form one run, the triangle being
                // convex: its first, then its last.
                int64_t a0 = k0 + xa0 * t0 + e01.span.bias, a1 = k1 + xa0 * t1 + e12.span.bias,
                        a2 = k2 + xa0 * t2 + e20.span.bias;
                while (xa <= xb0 && (a0 <= 0 || a1 <= 0 || a2 <= 0)) {
                    ++xa;
                    a0 += t0;
                    a1 += t1;
                    a2 += t2;
                }
                if (xa > xb0) continue;
                xb = xa;
                while (xb < xb0 && a0 + t0 > 0 && a1 + t1 > 0 && a2 + t2 > 0) {
                    ++xb;
                    a0 += t0;
                    a1 += t1;
                    a2 += t2;
                }
            } else if (!e01.span.Narrow(k0, xa, xb) || !e12.span.Narrow(k1, xa, xb) ||
                       !e20.span.Narrow(k2, xa, xb) || xa > xb) {
                continue;
            }
            uint8_t* row = surf_.Row(iy);
            // The span is exact: the weights step along it, in doubles
            // that hold these integers exactly.
            double w0 = static_cast<double>(k1 + xa * t1);
            double w1 = static_cast<double>(k2 + xa * t2);
            int64_t x = xa;
#ifdef ZORVA_SHADING_SSE2
            if (rect) {
                for (; x < xb; x += 2, w0 += 2 * s0, w1 += 2 * s1)
                    shade.Put2(row, static_cast<int32_t>(x) - surf_.x0, w0, w1, s0, s1);
            }
#endif
            for (; x <= xb; ++x, w0 += s0, w1 += s1) {
                const int32_t ix = static_cast<int32_t>(x);
                if (!rect && !InClip(clip_, ix, iy)) continue;
                shade.Put(row, ix - surf_.x0, w0, w1);
            }
        }
    }

    // floor(n / d) for d > 0, inv = 1.0 / d, |n| < 2^52 and |n / d| < 2^50,
    // without an integer division: the double quotient is off by less
    // than one, so its floor is within one of the answer, which one exact
    // product then picks.
    static int64_t FloorQuot(int64_t n, int64_t d, double inv) {
        const int64_t q = FloorSmall(static_cast<double>(n) * inv);
        const int64_t m = q * d;
        if (m > n) return q - 1;
        if (n - m >= d) return q + 1;
        return q;
    }
    // The bound one edge puts on a row's span: inside where row + bias +
    // x * step > 0 (bias 1 on a top or left edge, else 0). The values stay
    // below 2^48 within the fixed grid's reach.
    struct SpanEdge {
        int64_t step, bias;
        double inv;  // 1 / |step|
        // solve: Narrow is to be called (else the division is spared).
        SpanEdge(int64_t stepIn, int64_t biasIn, bool solve)
            : step(stepIn),
              bias(biasIn),
              inv(stepIn == 0 || !solve ? 0 : 1.0 / static_cast<double>(std::abs(stepIn))) {}
        // Narrows columns xa..xb to those inside on the row of term row;
        // false when the edge leaves none.
        bool Narrow(int64_t row, int64_t& xa, int64_t& xb) const {
            const int64_t k = row + bias;
            if (step > 0) {
                xa = std::max(xa, FloorQuot(-k, step, inv) + 1);
            } else if (step < 0) {
                xb = std::min(xb, -FloorQuot(-k, -step, inv) - 1);
            } else {
                return k > 0;
            }
            return true;
        }
    };

    const RShading& s_;
    MeshTarget& surf_;
    const ClipRegion& clip_;
    Mat6 ctm_;
    const Renderer& r_;
    double unit_ = 1;  // sub-pixels per cell of the grid painted on
    MeshBits bits_;
    int64_t budget_ = 0;
    std::vector<MeshVtx> grid_;
    std::vector<GridFixed> gridFixed_;
#ifdef ZORVA_SHADING_SSE2
    std::vector<GridBounds> gridBounds_;
#endif
    std::vector<double> tintOut_;
    MeshFill fill_ = MeshFill::kCellRows;
};

}  // namespace

namespace {

// Paints the mesh at the centres of output pixels, as readers do, and
// composites it as one paint, each pixel by the share of it the clip shows.
void PaintMesh(const RShading& s, Surface& surf, const ClipRegion& clip, const PaintSource& src,
               const Mat6& ctm, const Renderer& r) {
    const int64_t x0 = std::max<int64_t>(clip.x0, surf.SubX0()),
                  x1 = std::min<int64_t>(clip.x1, surf.SubX1());
    const int64_t y0 = std::max<int64_t>(clip.y0, surf.SubY0()),
                  y1 = std::min<int64_t>(clip.y1, surf.SubY1());
    if (clip.Empty() || x0 >= x1 || y0 >= y1) return;
    const int64_t px0 = FloorDivSub(x0), py0 = FloorDivSub(y0);
    MeshTarget target(static_cast<int32_t>(px0), static_cast<int32_t>(py0),
                      static_cast<int32_t>(CeilDivSub(x1) - px0), static_cast<int32_t>(CeilDivSub(y1) - py0));
    ClipRegion window;
    window.x0 = target.x0;
    window.y0 = target.y0;
    window.x1 = target.x0 + target.w;
    window.y1 = target.y0 + target.h;
    MeshPainter painter(s, target, window, static_cast<int64_t>(surf.Cells()), ctm, r, true);
    painter.Paint();
    // Whole pixels go through the accumulator, which composites a fully
    // covered pixel as ComposePx does, at less cost; the rest one by one.
    Coverage whole(surf, src, true);
    if (target.minX > target.maxX) return;
    const bool direct = whole.WholeIsColour();
    auto put = [&](int32_t row, int32_t col, const uint8_t* p, uint32_t count) {
        if (count == kSub * kSub && direct) {
            uint8_t* out =
                surf.px.data() +
                (static_cast<size_t>(row) * static_cast<size_t>(surf.w) + static_cast<size_t>(col)) * 4;
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = 255;
            return;
        }
        if (count == kSub * kSub) {
            whole.Sums(row + surf.y0, col + surf.x0, kFullWeight, p[0] * kFullWeight, p[1] * kFullWeight,
                       p[2] * kFullWeight);
            return;
        }
        ComposePx(surf, static_cast<size_t>(row) * static_cast<size_t>(surf.w) + static_cast<size_t>(col),
                  src, p[0], p[1], p[2], count * 255);
    };
    if (!clip.IsRect()) {
        ForEachCoveredPixel(clip, surf, [&](int32_t row, int32_t col, uint32_t count) {
            const uint8_t* p =
                target.At(int64_t{col} + surf.x0 - target.x0, int64_t{row} + surf.y0 - target.y0);
            if (p) put(row, col, p, count);
        });
        return;
    }
    // A rectangular clip shows the painted box less its edges: each pixel
    // by the sub-rows and sub-columns of it inside the clip.
    const int64_t bx0 = std::max<int64_t>(x0, int64_t{target.minX} * kSub);
    const int64_t bx1 = std::min<int64_t>(x1, (int64_t{target.maxX} + 1) * kSub);
    const int64_t by0 = std::max<int64_t>(y0, int64_t{target.minY} * kSub);
    const int64_t by1 = std::min<int64_t>(y1, (int64_t{target.maxY} + 1) * kSub);
    if (bx0 >= bx1 || by0 >= by1) return;
    const int64_t c0 = FloorDivSub(bx0), c1 = CeilDivSub(bx1);
    for (int64_t r = FloorDivSub(by0); r < CeilDivSub(by1); ++r) {
        const uint8_t* line = target.RowAt(r);
        if (!line) continue;
        const uint32_t rows = static_cast<uint32_t>(std::min(r * kSub + kSub, by1) - std::max(r * kSub, by0));
        auto edge = [&](int64_t from, int64_t to) {
            for (int64_t c = from; c < to; ++c) {
                const uint8_t* p = line + static_cast<size_t>(c - target.x0) * 4;
                if (p[3] == 0) continue;
                const uint32_t cols =
                    static_cast<uint32_t>(std::min(c * kSub + kSub, bx1) - std::max(c * kSub, bx0));
                put(static_cast<int32_t>(r - surf.y0), static_cast<int32_t>(c - surf.x0), p, rows * cols);
            }
        };
        // Columns ia..ib - 1 lie wholly inside the clip: on a whole row
        // they are written as their colour in one pass.
        const int64_t ia = CeilDivSub(bx0), ib = std::max(ia, FloorDivSub(bx1));
        if (!direct || rows != kSub || ia >= ib) {
            edge(c0, c1);
            continue;
        }
        edge(c0, ia);
        const uint8_t* p = line + static_cast<size_t>(ia - target.x0) * 4;
        uint8_t* out = surf.px.data() + (static_cast<size_t>(r - surf.y0) * static_cast<size_t>(surf.w) +
                                         static_cast<size_t>(ia - surf.x0)) *
                                            4;
        // Painted cells turned to the surface's byte order and made
        // opaque, the others left as they are.
        const size_t cells = static_cast<size_t>(ib - ia);
#ifdef ZORVA_SHADING_SSE2
        OpaqueCellsQuads(p, out, cells);
#else
        OpaqueCellsScalar(p, out, cells);
#endif
        edge(ib, c1);
    }
}

}  // namespace

bool MeshShadingValid(const RShading& s) { return MeshPainter::Valid(s); }

void PaintMeshShading(const RShading& s, Surface& surf, const ClipRegion& clip, const PaintSource& src,
                      const Mat6& ctm, const Renderer& r) {
    PaintMesh(s, surf, clip, src, ctm, r);
}

MeshTally PaintMeshOnSurface(const RShading& s, int32_t w, int32_t h, const Mat6& ctm) {
    MeshTally tally;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxSubPixels || !MeshPainter::Valid(s))
        return tally;
    Renderer r;
    r.devH = h;
    MeshTarget target(0, 0, w, h);
    ClipRegion clip;
    clip.x1 = w;
    clip.y1 = h;
    MeshPainter painter(s, target, clip, static_cast<int64_t>(w) * h, ctm, r);
    painter.Paint();
    tally.triangles = painter.triangles;
    tally.work = painter.work;
    return tally;
}

MeshProbe ProbeMesh(const RShading& s, int32_t w, int32_t h, const Mat6& ctm, const ClipRegion& clip,
                    int64_t budgetArea, MeshFill fill) {
    MeshProbe probe;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxSubPixels || !MeshPainter::Valid(s))
        return probe;
    // As a page is painted: at the centres of output pixels, three
    // sub-pixels a side.
    Renderer r;
    r.devH = 3.0 * h;
    MeshTarget target(0, 0, w, h);
    MeshPainter painter(s, target, clip, budgetArea, ctm, r, true);
    painter.Fill(fill);
    painter.Paint();
    probe.triangles = painter.triangles;
    probe.work = painter.work;
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    probe.cells.assign(rowBytes * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y)
        if (const uint8_t* row = target.RowAt(y))
            std::memcpy(probe.cells.data() + static_cast<size_t>(y) * rowBytes, row, rowBytes);
    if (target.minX <= target.maxX) {
        probe.minX = target.minX;
        probe.maxX = target.maxX;
        probe.minY = target.minY;
        probe.maxY = target.maxY;
    }
    return probe;
}

MeshGridProbe ProbeMeshGrid(const RShading& s, int32_t w, int32_t h, const Mat6& ctm, MeshFill fill) {
    MeshGridProbe probe;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxSubPixels || !MeshPainter::Valid(s))
        return probe;
    Renderer r;
    r.devH = 3.0 * h;
    MeshTarget target(0, 0, w, h);
    ClipRegion whole;
    whole.x1 = w;
    whole.y1 = h;
    MeshPainter painter(s, target, whole, int64_t{w} * h, ctm, r, true);
    painter.Fill(fill);
    painter.Paint();
    painter.LastGrid(probe.values, probe.snaps);
    return probe;
}

}  // namespace zorva
