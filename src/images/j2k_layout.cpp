/*
 * Cuts a tile into the nested grid a JPEG 2000 codec walks: resolutions, precincts, subbands and
 * code-blocks. J2KBuildComponentLayout does the geometry for one component, taking the subbands
 * from BuildSubbands and intersecting them with precinct and block grids. J2KBuildTileLayout runs
 * it per component and joins the results into one block list. Precincts refer to blocks by index
 * into that list, so its order must not change after it is built.
 */
#include "images/j2k_layout.h"

#include <algorithm>

namespace zorva {
namespace {

// Division by 2^s rounded up, in 64 bits: CeilShift(13, 2) is (13 + 3) >> 2 = 4.
int64_t CeilShift(int64_t a, int s) { return (a + (int64_t{1} << s) - 1) >> s; }

}  // namespace

bool J2KBuildTileLayout(int tw, int th, int levels, int64_t tx0, int64_t ty0, int components, int precinctExp,
                        const std::vector<int32_t>& cbExpX, const std::vector<int32_t>& cbExpY,
                        J2KTileLayout& layout) {
    layout = J2KTileLayout();
    if (components < 1 || cbExpX.size() < size_t(components) || cbExpY.size() < size_t(components))
        return false;
    // Checked before the cast to uint8_t below, which would turn 256 into a valid-looking 0.
    if (levels < 0 || precinctExp < 0 || precinctExp > 15 || (levels > 0 && precinctExp < 1)) return false;
    // Every component is cut alike but for its code-block sides.
    const std::vector<uint8_t> pp(size_t(levels) + 1, uint8_t(precinctExp));
    layout.res.resize(size_t(components));
    for (int c = 0; c < components; ++c) {
        J2KComponentLayout comp;
        if (!J2KBuildComponentLayout(tw, th, tx0, ty0, levels, pp, pp, cbExpX[c], cbExpY[c], comp)) {
            layout = J2KTileLayout();
            return false;
        }
        // Taken before this component's blocks are appended, so it is the tile-wide index of its
        // block 0.
        const int first = int(layout.blocks.size());
        for (J2KBlockRect& blk : comp.blocks) {
            blk.comp = c;
            layout.blocks.push_back(blk);
        }
        // Precincts hold indices local to the component. If component 0 gave 12 blocks, component
        // 1's block 0 becomes 12.
        for (J2KResolutionLayout& res : comp.res)
            for (J2KPrecinctLayout& prec : res.precincts)
                for (J2KPrecinctBand& pb : prec.bands)
                    for (int& b : pb.blocks) b += first;
        layout.res[size_t(c)] = std::move(comp.res);
        // One copy serves all components, since the bands depend on the tile rectangle and levels,
        // not on the code-block sides.
        if (c == 0) layout.bands = std::move(comp.bands);
    }
    return true;
}

// A false return can leave layout partly filled; J2KBuildTileLayout discards it and clears its
// own.
bool J2KBuildComponentLayout(int w, int h, int64_t x0, int64_t y0, int levels,
                             const std::vector<uint8_t>& ppx, const std::vector<uint8_t>& ppy, int cbExpX,
                             int cbExpY, J2KComponentLayout& layout) {
    layout = J2KComponentLayout();
    if (levels < 0 || ppx.size() != size_t(levels) + 1 || ppy.size() != size_t(levels) + 1) return false;
    layout.bands = BuildSubbands(w, h, levels, x0, y0);
    // The loop takes one band for resolution 0 and three for each later one, so two levels need
    // exactly 7; any other count would index wrongly.
    if (layout.bands.size() != size_t(3) * size_t(levels) + 1) return false;
    layout.res.resize(size_t(levels) + 1);
    size_t firstBand = 0;
    for (int r = 0; r <= levels; ++r) {
        const int px = ppx[r], py = ppy[r];
        // Above resolution 0 the exponents are lowered by one further down, so a 0 there would
        // give a negative shift.
        if (px > 15 || py > 15 || (r > 0 && (px < 1 || py < 1))) return false;
        const size_t bandCount = r == 0 ? 1 : 3;
        J2KResolutionLayout& res = layout.res[r];
        const int shift = levels - r;
        const int64_t rx0 = CeilShift(x0, shift), rx1 = CeilShift(x0 + w, shift);
        const int64_t ry0 = CeilShift(y0, shift), ry1 = CeilShift(y0 + h, shift);
        if (rx0 < rx1 && ry0 < ry1) {
            // The precinct grid starts at coordinate 0, not at the tile corner, so edge precincts
            // can be partial. With px = 7 and a span of 100 to 300, px0 is 0 and npx is 3.
            const int64_t px0 = rx0 >> px, py0 = ry0 >> py;
            res.npx = int(CeilShift(rx1, px) - px0);
            res.npy = int(CeilShift(ry1, py) - py0);
            res.precincts.resize(size_t(res.npx) * size_t(res.npy));
            // Bands above resolution 0 have half its sampling, so a precinct spans half as many
            // band samples per side.
            const int pex = r == 0 ? px : px - 1, pey = r == 0 ? py : py - 1;
            // A code-block never crosses a precinct: cbExpX = 6 with pex = 5 gives 32-wide blocks.
            const int ex = std::min(cbExpX, pex), ey = std::min(cbExpY, pey);
            for (int j = 0; j < res.npy; ++j) {
                for (int i = 0; i < res.npx; ++i) {
                    J2KPrecinctLayout& prec = res.precincts[size_t(j) * res.npx + i];
                    for (size_t b = firstBand; b < firstBand + bandCount; ++b) {
                        const JSubband& sb = layout.bands[b];
                        J2KPrecinctBand pb;
                        pb.band = int(b);
                        // bandX0 and bandY0 put the band on the coordinates the grids align to;
                        // sb.x0 and sb.y0 only offset the stored block positions.
                        const int64_t bx0 = sb.bandX0, bx1 = sb.bandX0 + (sb.x1 - sb.x0);
                        const int64_t by0 = sb.bandY0, by1 = sb.bandY0 + (sb.y1 - sb.y0);
                        const int64_t lox = std::max(bx0, (px0 + i) << pex);
                        const int64_t hix = std::min(bx1, (px0 + i + 1) << pex);
                        const int64_t loy = std::max(by0, (py0 + j) << pey);
                        const int64_t hiy = std::min(by1, (py0 + j + 1) << pey);
                        if (lox < hix && loy < hiy) {
                            // Blocks also align to 0 and are clipped to the precinct. For lox =
                            // 100, hix = 128 and ex = 5, cx0 is 3 and the single block covers 100
                            // to 128, 28 wide.
                            const int64_t cx0 = lox >> ex, cy0 = loy >> ey;
                            pb.nbx = int(CeilShift(hix, ex) - cx0);
                            pb.nby = int(CeilShift(hiy, ey) - cy0);
                            pb.blocks.reserve(size_t(pb.nbx) * size_t(pb.nby));
                            for (int bj = 0; bj < pb.nby; ++bj) {
                                for (int bi = 0; bi < pb.nbx; ++bi) {
                                    const int64_t gx0 = std::max(lox, (cx0 + bi) << ex);
                                    const int64_t gx1 = std::min(hix, (cx0 + bi + 1) << ex);
                                    const int64_t gy0 = std::max(loy, (cy0 + bj) << ey);
                                    const int64_t gy1 = std::min(hiy, (cy0 + bj + 1) << ey);
                                    J2KBlockRect blk;
                                    blk.band = int(b);
                                    blk.x0 = int(sb.x0 + (gx0 - bx0));
                                    blk.y0 = int(sb.y0 + (gy0 - by0));
                                    blk.w = int(gx1 - gx0);
                                    blk.h = int(gy1 - gy0);
                                    // The index is read before the push, so it names the block
                                    // about to be added.
                                    pb.blocks.push_back(int(layout.blocks.size()));
                                    layout.blocks.push_back(blk);
                                }
                            }
                        }
                        // Pushed even without blocks, so a band's place within bands is the same
                        // in every precinct of the resolution.
                        prec.bands.push_back(std::move(pb));
                    }
                }
            }
        }
        // Advances for an empty resolution too, keeping later ones on their own bands.
        firstBand += bandCount;
    }
    return true;
}

}  // namespace zorva
