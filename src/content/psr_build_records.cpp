// The public records of a parsed page, built from its program and runs
// with just enough graphics and text state tracked to fill them.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string_view>

#include "content/psr_context.h"

namespace zorva {

namespace {

float ToFloat(double v) { return PsrToFloat(v); }

// Nearest integer, halves away from zero, held inside int32.
int32_t RoundToInt(double v) {
    // NaN fails both range tests below and would reach the cast, where converting it to an integer
    // is undefined, so it becomes 0 here.
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    // The limits are tested before the cast because an out-of-range double has no defined int32
    // value. For example, 2.5 gives 3, -2.5 gives -3 and 3e9 gives INT32_MAX.
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(r);
}

void PutMatrix(float* out, const PsrMatrix& m) {
    out[0] = ToFloat(m.a);
    out[1] = ToFloat(m.b);
    out[2] = ToFloat(m.c);
    out[3] = ToFloat(m.d);
    out[4] = ToFloat(m.e);
    out[5] = ToFloat(m.f);
}

PsrMatrix MatrixOf(const PsrOp& op) {
    return {PsrNum(op, 0, 0), PsrNum(op, 1, 0), PsrNum(op, 2, 0),
            PsrNum(op, 3, 0), PsrNum(op, 4, 0), PsrNum(op, 5, 0)};
}

// What q keeps and Q brings back. The text matrices and the leading are not part of it. The colour
// pointers may be copied as they are: Color makes a new record each time and never edits an old
// one. The field order must match the braced list in Save.
struct SavedState {
    PsrMatrix ctm;
    PsrColorRec* fill = nullptr;
    PsrColorRec* stroke = nullptr;
    int32_t fillCs = 2, strokeCs = 2;
    int32_t renderMode = 0;
    double charSpacing = 0, wordSpacing = 0, horzScaling = 100, lineWidth = 0, fontSize = 0;
};

constexpr size_t kSaveDepth = 128;

// One pass over the context's program turns operators into records. Dispatch updates the tracked
// state, emits a record, or does both; an operator it doesn't name leaves no record. Path
// operators only collect codes and points until a painting operator puts them out, and text
// operators take their positions from ctx_.runs, matched by counting strings. The state starts
// fresh with the object, so one builder serves one Run. Payloads live in the context's raw blocks,
// not in the builder.
class RecordBuilder {
public:
    RecordBuilder(PSRContext& ctx, int32_t flags) : ctx_(ctx), flags_(flags) { saved_.reserve(kSaveDepth); }

    void Run() {
        const std::vector<PsrOp>& program = ctx_.program;
        for (size_t i = 0; i < program.size(); ++i) {
            // By default a record covers just its own operator. Paint widens the range back to
            // where the path began.
            first_ = last_ = static_cast<int32_t>(i);
            Dispatch(program[i], static_cast<int32_t>(i));
        }
    }

private:
    // The three lists grow together, so one index finds a record and the program range it came
    // from. Adding to ops alone would break that. data stays null for kinds that carry no payload.
    void Emit(uint8_t kind, void* data) {
        PsrContentOpRec rec;
        rec.kind = kind;
        rec.data = data;
        ctx_.ops.push_back(rec);
        ctx_.recFirstOp.push_back(first_);
        ctx_.recLastOp.push_back(last_);
    }

    template <class T>
    T* New() {
        // The block comes zero-filled and no constructor runs, so a field left unset reads as 0 or
        // null, and T must be a plain type that needs no destructor. The block lives until
        // ClearOps.
        return reinterpret_cast<T*>(ctx_.AllocRaw(sizeof(T)));
    }

    void Dispatch(const PsrOp& op, int32_t i) {
        const std::string_view k = op.op;
        if (op.inlineImage || k == "INLINE_IMAGE") return InlineImage(op);
        if (k == "m" || k == "l" || k == "c" || k == "v" || k == "y" || k == "re") return PathPart(op, i);
        if (k == "h") {
            // Closing a subpath adds a code but no points, so codeCount and pointCount can't be
            // matched one to one.
            codes_.push_back(3);
            return;
        }
        if (k == "W" || k == "W*") {
            // W only marks the path as a clip. The record is made by the next painting operator,
            // when the whole path is known; a second W or W* before it replaces the first.
            pendingClip_ = k == "W" ? 1 : 2;
            return;
        }
        if (k == "S" || k == "s" || k == "f" || k == "F" || k == "f*" || k == "B" || k == "B*" || k == "b" ||
            k == "b*" || k == "n")
            return Paint(k, i);
        if (k == "q") return Save();
        if (k == "Q") return Restore();
        if (k == "cm") {
            const PsrMatrix m = MatrixOf(op);
            // The new matrix goes on the left so that it applies before the transforms already in
            // force; matrix products don't commute. The record gets the operator's own matrix, not
            // the accumulated one.
            ctm_ = PsrMul(m, ctm_);
            auto* rec = New<PsrMatrixRec>();
            PutMatrix(rec->m, m);
            return Emit(kPsrKindCm, rec);
        }
        if (k == "w" || k == "M" || k == "i" || k == "Tc" || k == "Tw" || k == "Tz") return FloatOp(k, op);
        if (k == "J" || k == "j" || k == "Tr") {
            auto* v = New<int32_t>();
            *v = RoundToInt(PsrNum(op, 0, 0));
            if (k == "Tr") renderMode_ = *v;
            return Emit(k == "J" ? kPsrKindLineCap : k == "j" ? kPsrKindLineJoin : kPsrKindTr, v);
        }
        if (k == "BT") {
            tm_ = tlm_ = PsrIdentity();
            return Emit(kPsrKindBT, nullptr);
        }
        if (k == "ET") return Emit(kPsrKindET, nullptr);
        if (k == "TL") {
            leading_ = PsrNum(op, 0, 0);
            return;
        }
        if (k == "Td") return Move(PsrNum(op, 0, 0), PsrNum(op, 1, 0));
        if (k == "TD") {
            // TD also sets the leading, with the sign turned because T* moves by minus the
            // leading. "0 -14 TD" sets 14, and a later T* moves by (0, -14) again.
            leading_ = -PsrNum(op, 1, 0);
            return Move(PsrNum(op, 0, 0), PsrNum(op, 1, 0));
        }
        if (k == "Tm") {
            tm_ = tlm_ = MatrixOf(op);
            return;
        }
        if (k == "T*") return Move(0, -leading_);
        if (k == "Tj" || k == "TJ") return Text(op);
        if (k == "'" || k == "\"") {
            // Both operators go to the next line before showing. The double quote form carries
            // word spacing, character spacing and the string in that order, and the spacings must
            // be set before Text copies them into the detail record.
            Move(0, -leading_);
            if (k == "\"" && op.operands.size() == 3) {
                wordSpacing_ = PsrNum(op, 0, 0);
                charSpacing_ = PsrNum(op, 1, 0);
            }
            return Text(op);
        }
        // The colour space numbers are 2 for one gray component, 0 for three RGB components and 1
        // for four CMYK components, the same as InlineImage uses.
        if (k == "g" || k == "G") return Color(op, k == "g", 2, 1);
        if (k == "rg" || k == "RG") return Color(op, k == "rg", 0, 3);
        if (k == "k" || k == "K") return Color(op, k == "k", 1, 4);
        if (k == "sc" || k == "scn" || k == "SC" || k == "SCN") {
            // These operators name no space, so the one currently tracked for that side is used
            // again, and the component count is the number of operands.
            const bool fill = k == "sc" || k == "scn";
            return Color(op, fill, fill ? fillCs_ : strokeCs_, static_cast<int32_t>(op.operands.size()));
        }
        if (k == "Tf") {
            fontSize_ = PsrNum(op, 1, 0);
            return Emit(kPsrKindTf, nullptr);
        }
        if (k == "gs") return Emit(kPsrKindGs, nullptr);
        if (k == "Do") return Emit(kPsrKindDo, nullptr);
        if (k == "sh") return Emit(kPsrKindSh, nullptr);
        if (k == "EMC") return Emit(kPsrKindEMC, nullptr);
        if (k == "BX") return Emit(kPsrKindBX, nullptr);
        if (k == "EX") return Emit(kPsrKindEX, nullptr);
        if (k == "d0") return Emit(kPsrKindD0, nullptr);
        if (k == "d1") return Emit(kPsrKindD1, nullptr);
        if (k == "BDC" || k == "BMC") return Marked(op, kPsrKindMarked);
        if (k == "DP" || k == "MP") return Marked(op, kPsrKindMarkedPoint);
    }

    void Point(double x, double y) { points_.push_back({ToFloat(x), ToFloat(y)}); }

    void PathPart(const PsrOp& op, int32_t i) {
        // Only the first part of a path sets the start; later parts keep it so that Paint can
        // report the whole range.
        if (!pathOpen_) pathStart_ = i;
        const std::string_view k = op.op;
        auto n = [&](int idx) { return PsrNum(op, idx, 0); };
        // The code tells how many points belong to it: 0 and 1 take two, 2 takes three, 4 and 5
        // take one, 6 takes four. Codes and points must be pushed together, or everything after
        // them is read out of step. Points stay in the operator's own coordinates, without ctm_.
        if (k == "v") {
            codes_.push_back(0);
            Point(n(0), n(1));
            Point(n(2), n(3));
        } else if (k == "y") {
            codes_.push_back(1);
            Point(n(0), n(1));
            Point(n(2), n(3));
        } else if (k == "c") {
            codes_.push_back(2);
            Point(n(0), n(1));
            Point(n(2), n(3));
            Point(n(4), n(5));
        } else if (k == "l") {
            codes_.push_back(4);
            Point(n(0), n(1));
        } else if (k == "m") {
            codes_.push_back(5);
            Point(n(0), n(1));
        } else {
            codes_.push_back(6);
            // The rectangle is stored as its four corners. "10 20 30 40 re" gives (10,20),
            // (40,20), (40,60) and (10,60).
            const double x = n(0), y = n(1), w = n(2), h = n(3);
            Point(x, y);
            Point(x + w, y);
            Point(x + w, y + h);
            Point(x, y + h);
        }
        pathOpen_ = true;
    }

    // Copies the collected path into context memory, so one path can give both a clip and a paint
    // record and the vectors can be cleared afterwards. An empty path leaves null pointers and
    // zero counts.
    PsrPathRec* PathRecord(int32_t fillMode, int32_t evenOdd) {
        auto* rec = New<PsrPathRec>();
        rec->fillMode = fillMode;
        rec->evenOdd = evenOdd;
        if (!codes_.empty()) {
            rec->codes = ctx_.AllocRaw(codes_.size());
            std::memcpy(rec->codes, codes_.data(), codes_.size());
            rec->codeCount = static_cast<uint32_t>(codes_.size());
        }
        if (!points_.empty()) {
            rec->points = reinterpret_cast<PsrFltPoint*>(ctx_.AllocRaw(points_.size() * sizeof(PsrFltPoint)));
            std::memcpy(rec->points, points_.data(), points_.size() * sizeof(PsrFltPoint));
            rec->pointCount = static_cast<uint32_t>(points_.size());
            // Flag 0x40, which PsrParsePage sets for its option, skips the box and leaves it zero.
            // The box starts at the first point, not at the origin, so it covers just the path.
            // Curve control points count too, so it may be larger than the curve.
            if (!(flags_ & 0x40)) {
                PsrBBox b{points_[0].x, points_[0].y, points_[0].x, points_[0].y};
                for (const PsrFltPoint& p : points_) {
                    b.x1 = std::min(b.x1, p.x);
                    b.y1 = std::min(b.y1, p.y);
                    b.x2 = std::max(b.x2, p.x);
                    b.y2 = std::max(b.y2, p.y);
                }
                rec->bbox = b;
            }
        }
        return rec;
    }

    void Paint(std::string_view k, int32_t i) {
        // A path begun at operator 4 and stroked at 7 gives the range 4 to 7, for its clip record
        // as well. Without an open path the range is the painting operator alone.
        first_ = pathOpen_ ? pathStart_ : i;
        last_ = i;
        // The clip record goes out before the paint record of the same path. W gives mode 3 with
        // evenOdd 0, W* gives mode 6 with -1 for true.
        if (pendingClip_ == 1) Emit(kPsrKindClip, PathRecord(3, 0));
        if (pendingClip_ == 2) Emit(kPsrKindClip, PathRecord(6, -1));
        if (k != "n") {
            // f and F keep this default. n paints nothing, so it yields at most the clip record.
            int32_t mode = 3;
            if (k == "S")
                mode = 1;
            else if (k == "B")
                mode = 2;
            else if (k == "s")
                mode = 4;
            else if (k == "b")
                mode = 5;
            else if (k == "f*")
                mode = 6;
            else if (k == "b*")
                mode = 7;
            else if (k == "B*")
                mode = 9;
            Emit(kPsrKindPath, PathRecord(mode, 0));
        }
        // Each painting operator, n included, ends the path. Left uncleared, its points would run
        // into the next path.
        codes_.clear();
        points_.clear();
        pathOpen_ = false;
        pendingClip_ = 0;
    }

    void Save() {
        if (saved_.size() < kSaveDepth)
            saved_.push_back({ctm_, fill_, stroke_, fillCs_, strokeCs_, renderMode_, charSpacing_,
                              wordSpacing_, horzScaling_, lineWidth_, fontSize_});
        Emit(kPsrKindSave, nullptr);
    }

    void Restore() {
        if (!saved_.empty()) {
            // s refers to the entry inside the vector, so the pop has to come after the last field
            // is read. With nothing saved the state stays as it is, but the record is still
            // emitted.
            const SavedState& s = saved_.back();
            ctm_ = s.ctm;
            fill_ = s.fill;
            stroke_ = s.stroke;
            fillCs_ = s.fillCs;
            strokeCs_ = s.strokeCs;
            renderMode_ = s.renderMode;
            charSpacing_ = s.charSpacing;
            wordSpacing_ = s.wordSpacing;
            horzScaling_ = s.horzScaling;
            lineWidth_ = s.lineWidth;
            fontSize_ = s.fontSize;
            saved_.pop_back();
        }
        Emit(kPsrKindRestore, nullptr);
    }

    // Line width, both spacings and the horizontal scaling are also kept as state for later text
    // details; miter limit and flatness are only recorded.
    void FloatOp(std::string_view k, const PsrOp& op) {
        const double v = PsrNum(op, 0, 0);
        auto* rec = New<float>();
        *rec = ToFloat(v);
        uint8_t kind = kPsrKindLineWidth;
        if (k == "w") {
            lineWidth_ = v;
        } else if (k == "M") {
            kind = kPsrKindMiterLimit;
        } else if (k == "i") {
            kind = kPsrKindFlatness;
        } else if (k == "Tc") {
            kind = kPsrKindTc;
            charSpacing_ = v;
        } else if (k == "Tw") {
            kind = kPsrKindTw;
            wordSpacing_ = v;
        } else {
            kind = kPsrKindTz;
            horzScaling_ = v;
        }
        Emit(kind, rec);
    }

    void Move(double tx, double ty) {
        // The offset is measured in the line matrix's own axes, so it is scaled and turned by it.
        // With a = d = 2, b = c = 0 and the origin at (100, 700), a move by (5, -10) leads to
        // (110, 680).
        tlm_.e += tx * tlm_.a + ty * tlm_.c;
        tlm_.f += tx * tlm_.b + ty * tlm_.d;
        tm_ = tlm_;
    }

    void Color(const PsrOp& op, bool fill, int32_t cs, int32_t count) {
        (fill ? fillCs_ : strokeCs_) = cs;
        // A fresh record is made for every colour change, because saved states and earlier text
        // details still point at the old ones. With no components the pointer stays null.
        auto* rec = New<PsrColorRec>();
        rec->colorSpace = cs;
        rec->numComponents = count;
        if (count > 0) {
            rec->components =
                reinterpret_cast<float*>(ctx_.AllocRaw(static_cast<size_t>(count) * sizeof(float)));
            for (int32_t c = 0; c < count; ++c) rec->components[c] = ToFloat(PsrNum(op, c, 0));
        }
        (fill ? fill_ : stroke_) = rec;
        Emit(fill ? kPsrKindFillColor : kPsrKindStrokeColor, rec);
    }

    // How many runs the text interpreter made of this operator's strings.
    static int32_t RunCount(const PsrOp& op) {
        // This count must agree with the runs made by ExtractRuns, or later text records would
        // read the wrong run. Empty strings don't count: the array [(A) -120 () (B)] gives 2.
        if (op.op == "TJ" && op.operands.size() == 1 && op.operands[0].kind == kPsrArray) {
            int32_t n = 0;
            for (const PsrOperand& item : op.operands[0].items)
                if (item.kind == kPsrString && !item.str.empty()) ++n;
            return n;
        }
        for (const PsrOperand& o : op.operands)
            if (o.kind == kPsrString && !o.str.empty()) return 1;
        return 0;
    }

    void Text(const PsrOp& op) {
        auto* rec = New<PsrTextRec>();
        PutMatrix(rec->textMatrix, tm_);
        // The index this record is about to get. It holds because nothing is emitted between here
        // and the Emit at the end.
        rec->opIndex = static_cast<int32_t>(ctx_.ops.size());
        rec->fontSize = ToFloat(fontSize_);
        rec->minusOne56 = -1;
        const int32_t count = RunCount(op);
        if (flags_ & 0x100) {
            auto* d = New<PsrTextDetailRec>();
            const std::vector<PsrTextRun>& runs = ctx_.runs;
            // The next run not yet used. PsrParsePage appends the runs of drawn forms after the
            // page's own, so they don't shift this count.
            const int64_t r = runCounter_;
            const int64_t total = static_cast<int64_t>(runs.size());
            // s is a divisor below, so a missing run or a zero font size falls back to 1.
            const double s = r < total && runs[r].fontSize != 0 ? runs[r].fontSize : 1;
            const PsrMatrix scale{s, 0, 0, s, 0, 0};
            // Font size first, then the text matrix, then the page transform: the order decides
            // the result.
            PutMatrix(d->renderMatrix, PsrMul(PsrMul(scale, tm_), ctm_));
            PutMatrix(d->textMatrix, tm_);
            if (r < total) {
                // The last run this operator made, cut to the runs there are: r = 4, count = 3 and
                // total = 6 give 5. A count of 0 would point before r, and to -1 at the start, so
                // it is raised to r.
                int64_t last = std::min<int64_t>(r + count, total) - 1;
                if (last < r) last = r;
                const PsrTextRun& run = runs[r];
                d->origin[0] = ToFloat(run.x);
                d->origin[1] = ToFloat(run.y);
                double dl = std::hypot(run.dirX, run.dirY);
                // A direction of almost no length counts as 1, which keeps the divisions below
                // finite.
                if (dl < 0.000001) dl = 1;
                double ul = std::hypot(run.upX, run.upY);
                if (ul < 0.000001) ul = 1;
                // Both sizes are taken back to a font size of 1. A run from x = 100 to 160 with
                // direction length 2 and s = 10 has width 3. The height uses the size without its
                // sign, so a negative font size doesn't turn it negative.
                d->width = ToFloat((runs[last].xEnd - run.x) / (dl * s));
                d->height = ToFloat(run.size / (std::fabs(s) * ul));
                rec->width = d->width;
            } else {
                d->origin[0] = ToFloat(tm_.e);
                d->origin[1] = ToFloat(tm_.f);
            }
            d->charSpacing = ToFloat(charSpacing_);
            d->wordSpacing = ToFloat(wordSpacing_);
            d->horzScaling = ToFloat(horzScaling_);
            d->renderMode = renderMode_;
            d->lineWidth = ToFloat(lineWidth_);
            // Shared pointers, not copies; null while no colour operator has set that side.
            d->fillColor = fill_;
            d->strokeColor = stroke_;
            rec->detail = d;
        }
        // The counter moves on even when no detail is wanted, and only after the detail has read
        // its runs.
        runCounter_ += count;
        Emit(kPsrKindText, rec);
    }

    // The value under the short or the long key of an inline image's
    // dictionary, when it has the wanted kind.
    static const PsrOperand* ImageValue(const PsrOp& op, std::string_view shortKey, std::string_view longKey,
                                        int32_t kind) {
        const std::vector<PsrOperand>& o = op.operands;
        for (size_t k = 0; k + 1 < o.size(); ++k)
            if (o[k].kind == kPsrName && (o[k].str == shortKey || o[k].str == longKey) &&
                o[k + 1].kind == kind)
                return &o[k + 1];
        return nullptr;
    }

    void InlineImage(const PsrOp& op) {
        auto* rec = New<PsrInlineImageRec>();
        // A missing key, or one with a value of another kind, gives 0. The flags below use -1 for
        // true.
        auto number = [&](std::string_view s, std::string_view l) {
            const PsrOperand* v = ImageValue(op, s, l, kPsrNumber);
            return v ? RoundToInt(v->num) : 0;
        };
        auto flag = [&](std::string_view s, std::string_view l) {
            const PsrOperand* v = ImageValue(op, s, l, kPsrBool);
            return v && v->boolValue ? -1 : 0;
        };
        rec->width = number("W", "Width");
        rec->height = number("H", "Height");
        rec->bitsPerComponent = number("BPC", "BitsPerComponent");
        rec->imageMask = flag("IM", "ImageMask");
        rec->interpolate = flag("I", "Interpolate");
        // Only a space given by name is looked at. Indexed gets number 8 and keeps a component
        // count of 0.
        if (const PsrOperand* cs = ImageValue(op, "CS", "ColorSpace", kPsrName)) {
            if (cs->str == "G" || cs->str == "DeviceGray") {
                rec->colorSpace = 2;
                rec->numComponents = 1;
            } else if (cs->str == "RGB" || cs->str == "DeviceRGB") {
                rec->colorSpace = 0;
                rec->numComponents = 3;
            } else if (cs->str == "CMYK" || cs->str == "DeviceCMYK") {
                rec->colorSpace = 1;
                rec->numComponents = 4;
            } else if (cs->str == "I" || cs->str == "Indexed") {
                rec->colorSpace = 8;
            }
        }
        // A mask has one bit and one component whatever the dictionary says, so this has to follow
        // the reads above.
        if (rec->imageMask) {
            rec->bitsPerComponent = 1;
            rec->numComponents = 1;
        }
        rec->minusOne80 = -1;
        rec->minusOne100 = -1;
        if (!op.inlineData.empty()) {
            // dataSize is an int32, so a longer image is refused before the cast could cut its
            // size. The bytes are copied, so the record doesn't depend on the program's strings.
            if (op.inlineData.size() > static_cast<size_t>(INT32_MAX))
                throw std::length_error("inline image");
            rec->data = ctx_.AllocRaw(op.inlineData.size());
            std::memcpy(rec->data, op.inlineData.data(), op.inlineData.size());
            rec->dataSize = static_cast<int32_t>(op.inlineData.size());
        }
        Emit(kPsrKindInlineImage, rec);
    }

    void Marked(const PsrOp& op, uint8_t kind) {
        auto* rec = New<PsrMarkedContentRec>();
        rec->mcid = op.mcid >= 0 ? op.mcid : -1;
        rec->minusOne4 = -1;
        bool oc = false;
        if (!op.operands.empty() && op.operands[0].kind == kPsrName && !op.operands[0].str.empty()) {
            const std::string& tag = op.operands[0].str;
            // The limit leaves room for the terminating zero, which comes from the zero-filled
            // block: one byte more than the tag is allocated and only the tag is copied.
            if (tag.size() > static_cast<size_t>(INT32_MAX - 1)) throw std::length_error("tag");
            rec->tag = reinterpret_cast<char*>(ctx_.AllocRaw(tag.size() + 1));
            std::memcpy(rec->tag, tag.data(), tag.size());
            rec->tagLength = static_cast<int32_t>(tag.size());
            oc = tag == "OC";
        }
        // A content id wins over the tag: with mcid 4 the type is 3 even for an OC tag. Without an
        // id, OC gives 0 and anything else 2.
        rec->tagType = rec->mcid >= 0 ? 3 : oc ? 0 : 2;
        Emit(kind, rec);
    }

    PSRContext& ctx_;
    const int32_t flags_;
    int32_t first_ = 0, last_ = 0;
    PsrMatrix ctm_, tm_, tlm_;
    // Horizontal scaling is a percentage, so 100 means unscaled.
    double leading_ = 0, charSpacing_ = 0, wordSpacing_ = 0, horzScaling_ = 100, lineWidth_ = 0,
           fontSize_ = 0;
    int32_t renderMode_ = 0;
    // Both sides start in gray, number 2, as PDF's initial colour space is DeviceGray.
    int32_t fillCs_ = 2, strokeCs_ = 2;
    PsrColorRec* fill_ = nullptr;
    PsrColorRec* stroke_ = nullptr;
    std::vector<uint8_t> codes_;
    std::vector<PsrFltPoint> points_;
    bool pathOpen_ = false;
    int32_t pathStart_ = 0;
    // 0 for no clip waiting, 1 for W, 2 for W*.
    int32_t pendingClip_ = 0;
    int64_t runCounter_ = 0;
    std::vector<SavedState> saved_;
};

}  // namespace

// Needs program and runs filled beforehand, as PsrParsePage does. ClearOps frees the payloads of
// the previous build, so a content record filled earlier from this context must no longer be used.
void PSRContext::BuildContentOps(PsrContentRec& content, int32_t flags) {
    ClearOps();
    // Operator positions are kept as int32, so a longer program is refused before any index is
    // cast.
    if (program.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("content program");
    RecordBuilder(*this, flags).Run();
    if (ops.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("content records");
    content.count = static_cast<int32_t>(ops.size());
    // Taken only after the run is over, since a growing vector moves its elements. The context
    // keeps ownership; the pointer holds until ops is changed or cleared.
    content.ops = ops.empty() ? nullptr : ops.data();
}

}  // namespace zorva
