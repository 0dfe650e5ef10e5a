// Annotation creation exports: each converts the host's texts, reads a file
// where it takes a path, checks what the host passed and calls one creator
// on the current page.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <string_view>

#include "annotations/annot_creators.h"
#include "annotations/annotations.h"
#include "annotations/media_annots.h"
#include "capi/annot_text.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/embedded_files.h"
#include "document/error_codes.h"
#include "foundation/pdf_limits.h"
#include "vector/svg/svg_draw.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The failure value of the rows that answer -1.
constexpr uint32_t kMinusOne = 0xFFFFFFFFu;
// "Enum constant is not defined!" of the markup export.
constexpr int32_t kErrUndefinedEnum = 134;

// What every creator needs before the engine is called: usable numbers, an
// open document and a current page. False after telling the host why.
bool Ready(TRuzuvAduDoc& doc, std::string_view op, std::initializer_list<double> numbers) {
    // The order decides which reason the host hears: an unusable number is reported even when no
    // document is open, and a missing document comes before a missing page. Each refusal returns
    // false, so reporting and leaving are one step.
    if (!std::all_of(numbers.begin(), numbers.end(), IsPdfCoordinate)) return RefuseInvalid(doc, op);
    if (!doc.content.open) return RefuseNoDocument(doc, op);
    if (doc.content.currentPage < 0) return RefuseNoPage(doc, op);
    return true;
}

// The creator's answer. The checks above leave it nothing to refuse, so a
// failure here is unexpected; it still reaches the host with a reason.
uint32_t Created(TRuzuvAduDoc& doc, std::string_view op, uint32_t handle) {
    // Both 0 and 0xFFFFFFFF count as failure here. The value is passed on unchanged, so the host
    // receives whichever of the two the creator gave.
    if (handle == 0 || handle == kMinusOne)
        Refuse(doc, kErrGeneral, kErrClassState, op, "The annotation could not be created!");
    return handle;
}

// Point pairs (x, y) of polygons, polylines and ink.
bool PointsReady(TRuzuvAduDoc& doc, std::string_view op, const float* points, uint32_t count) {
    // The null test comes first because the loop below reads through the pointer. A single point
    // is refused as well as none.
    if (!points || count < 2)
        return Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "At least two points are needed!");
    // Widened before doubling: in 32 bits a count of 0x80000000 times 2 would wrap to 0, and the
    // loop would then check nothing.
    const size_t values = static_cast<size_t>(count) * 2;
    // The array is flat, x and y in turn, so three points mean six floats to check. The host's
    // array must really hold twice as many floats as the count says.
    for (size_t i = 0; i < values; ++i)
        if (!IsPdfCoordinate(points[i])) return RefuseInvalid(doc, op);
    return true;
}

// The name an attachment's file is embedded under and the annotation names:
// the file name without folders. A W name is cut on UTF-16 units and kept
// as a PDF text string.
std::string AttachedName(const char* path) { return std::string(PathBaseName(BytesFromHost(path))); }
// The W form cuts the name while it is still UTF-16 and encodes it afterwards. The other way
// round, a byte of the encoded text could be mistaken for a separator.
std::string AttachedName(const uint16_t* path) {
    const std::u16string base(PathBaseName(U16FromHost(path)));
    // A path that ends in a separator, such as "docs/", leaves no name. Returning here gives an
    // empty string, where WideToPdfText would give the two bytes FE FF.
    if (base.empty()) return {};
    // The base name was copied into a string of its own because WideToPdfText reads up to a zero
    // unit, and c_str() guarantees one at the end.
    return WideToPdfText(reinterpret_cast<const uint16_t*>(base.c_str()));
}

// The 8-bit path is cut first, then decoded from the system's bytes and stored as PDF text.
// AttachedName for char differs: it keeps the bytes as the host gave them.
std::string AttachedPathName(const char* path) {
    return PdfTextFromUnicode(U16FromSystemBytes(PathBaseName(BytesFromHost(path))));
}
// UTF-16 input needs no decoding from system bytes, so the wide form shares the rule of
// AttachedName.
std::string AttachedPathName(const uint16_t* path) { return AttachedName(path); }

// Creates the annotation and, once it exists, embeds its file and links the
// two. The embedded file keeps the name as given: cutting a UTF-16 name
// byte-wise again could split it inside a character.
uint32_t AttachAnnotated(TRuzuvAduDoc& doc, std::string_view op, double x, double y, int32_t icon,
                         const std::string& name, const std::string& author, const std::string& description,
                         std::string data) {
    // The annotation is created first, so a failed creation returns below before anything is
    // embedded. The creator also needs the file's bytes, which is why data is not moved here.
    const uint32_t handle =
        Created(doc, op, AddFileAttachAnnotH(doc, x, y, icon, name, author, description, data));
    if (handle == 0 || handle == kMinusOne) return handle;
    Attachments& files = doc.Part<Attachments>();
    // This is the last use of data, so its bytes can be moved instead of copied. Moving them
    // before the annotation is created would hand the creator an emptied string.
    const uint32_t file = files.AttachFileBuf(name, description, std::move(data));
    // File handles count from 1, so with three files the valid ones are 1 to 3 and index 0 to 2.
    // The test must stay ahead of the indexing below. When it fails, the host still gets the
    // annotation's handle, without the link.
    if (file == 0 || file > files.tables.files.size()) return handle;
    files.tables.files[file - 1].name = name;
    // The annotation is looked up again by its handle because the creator returned only the
    // number. The link is stored as a signed value, hence the checked conversion.
    if (Annot* annot = doc.Part<Annotations>().FindAnnotH(handle))
        annot->embFileHandle = CheckedCast<int32_t>(file);
    return handle;
}

// The pattern of the creators below: check the numbers and the page, convert the texts, call one
// engine function and pass its answer through Created. C selects the AnnotText overload, so 8-bit
// texts go through as given and UTF-16 texts become PDF text strings.
template <class C>
uint32_t Caret(void* pdf, uint32_t color, const C* author, const C* subject, const C* content, double x,
               double y, double width, double height) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            // Local to the lambda, so it is out of scope for the last argument of WithDoc, where
            // the name is written out again. Change both together.
            constexpr std::string_view kOp = "CaretAnnot";
            if (!Ready(doc, kOp, {x, y, width, height})) return 0;
            return Created(doc, kOp,
                           AddCaretAnnotH(doc, x, y, width, height, color, AnnotText(author),
                                          AnnotText(subject), AnnotText(content)));
        },
        "CaretAnnot");
}

// Circles and squares differ only in the flag and in the operation name. The name comes from the
// export, so that a refusal names the function the host called.
template <class C>
uint32_t Shape(void* pdf, bool circle, uint32_t fill, uint32_t stroke, const C* author, const C* subject,
               const C* content, double x, double y, double width, double height, double lineWidth,
               const char* op) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            // The line width is checked along with the box, so an unusable width refuses the call
            // before the engine sees it.
            if (!Ready(doc, op, {x, y, width, height, lineWidth})) return 0;
            return Created(doc, op,
                           AddShapeAnnotH(doc, circle, x, y, width, height, lineWidth, fill, stroke,
                                          AnnotText(author), AnnotText(subject), AnnotText(content)));
        },
        op);
}

// Two failure values are possible: 0 when Ready refuses, and 0xFFFFFFFF when the box is too small.
template <class C>
uint32_t FreeText(void* pdf, const C* author, const C* text, int32_t align, double x, double y, double width,
                  double height) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "FreeTextAnnot";
            if (!Ready(doc, kOp, {x, y, width, height})) return 0;
            // The box must hold at least the text's margins.
            if (width < 4 || height < 4) {
                // A size of exactly 4 passes and 3.9 does not; zero and negative sizes end here
                // too. One side that is too small is enough to refuse the box.
                Refuse(doc, kErrInvalidValue, kErrClassArgument, kOp,
                       "Width and height must be at least 4 points!");
                return kMinusOne;
            }
            return Created(
                doc, kOp,
                AddFreeTextAnnotH(doc, x, y, width, height, AnnotText(author), AnnotText(text), align));
        },
        "FreeTextAnnot");
}

// The host gives the stamp as a number, and StampNameOf turns it into the name the engine takes.
// The index is not checked here, so what an unknown number means is decided there.
template <class C>
uint32_t Stamp(void* pdf, uint32_t index, const C* author, const C* subject, const C* content, double x,
               double y, double width, double height) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "StampAnnot";
            if (!Ready(doc, kOp, {x, y, width, height})) return 0;
            return Created(doc, kOp,
                           StampAnnotH(doc, std::string(StampNameOf(index)), x, y, width, height,
                                       AnnotText(author), AnnotText(subject), AnnotText(content)));
        },
        "StampAnnot");
}

// The note's icon decides its box: width and height are not read.
template <class C>
uint32_t Note(void* pdf, const C* author, const C* text, int32_t icon, int32_t open, double x, double y,
              double width, double height) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "TextAnnot";
            // Only the position is checked. A width or height that would refuse another annotation
            // does not stop a note.
            if (!Ready(doc, kOp, {x, y})) return 0;
            // The host's flag is an integer, and each value other than 0 opens the note: 1 and -1
            // act alike.
            return Created(
                doc, kOp,
                TextAnnotH(doc, x, y, width, height, AnnotText(author), AnnotText(text), icon, open != 0));
        },
        "TextAnnot");
}

// The four text-markup subtypes by type code.
std::string_view MarkupSubtype(int32_t type) {
    switch (type) {
        case ZORVA_ANNOT_HIGHLIGHT:
            return "Highlight";
        case ZORVA_ANNOT_SQUIGGLY:
            return "Squiggly";
        case ZORVA_ANNOT_STRIKE_OUT:
            return "StrikeOut";
        case ZORVA_ANNOT_UNDERLINE:
            return "Underline";
        default:
            // The empty view stands for an unknown type code. Markup tests for it, so a new
            // subtype must be added as a case here before the export accepts it.
            return {};
    }
}

// One body for the four markup kinds. Refusals carry the name HighlightAnnot for each of them,
// because that is the export the host called.
template <class C>
uint32_t Markup(void* pdf, int32_t type, uint32_t color, const C* author, const C* subject, const C* content,
                double x, double y, double width, double height) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "HighlightAnnot";
            // The type is judged before Ready, so an unknown code is reported even when no
            // document is open. It answers 0xFFFFFFFF, while a refusal by Ready answers 0.
            const std::string_view subtype = MarkupSubtype(type);
            if (subtype.empty()) {
                Refuse(doc, kErrUndefinedEnum, kErrClassArgument, kOp, "Enum constant is not defined!");
                return kMinusOne;
            }
            if (!Ready(doc, kOp, {x, y, width, height})) return 0;
            return Created(doc, kOp,
                           AddMarkupAnnotH(doc, std::string(subtype), x, y, width, height, color,
                                           AnnotText(author), AnnotText(subject), AnnotText(content)));
        },
        "HighlightAnnot");
}

// Takes two end points instead of a box, so x2 and y2 are a position and not a size. The codes for
// the two line endings go to the engine without a check here.
template <class C>
uint32_t Line(void* pdf, int32_t startEnding, int32_t endEnding, uint32_t fill, uint32_t stroke,
              const C* author, const C* subject, const C* content, double x1, double y1, double x2, double y2,
              double lineWidth) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "LineAnnot";
            if (!Ready(doc, kOp, {x1, y1, x2, y2, lineWidth})) return 0;
            return Created(doc, kOp,
                           AddLineAnnotH(doc, x1, y1, x2, y2, lineWidth, startEnding, endEnding, fill, stroke,
                                         AnnotText(author), AnnotText(subject), AnnotText(content)));
        },
        "LineAnnot");
}

// Polygons and polylines share this body; the flag tells the engine which one to make, and op
// names the export in refusals.
template <class C>
uint32_t Poly(void* pdf, bool polyline, const float* points, uint32_t count, uint32_t fill, uint32_t stroke,
              const C* author, const C* subject, const C* content, double lineWidth, const char* op) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            // The shape has no box, so Ready gets only the line width and PointsReady checks the
            // vertices. The second check is skipped when the first fails, so the host hears one
            // reason and not two.
            if (!Ready(doc, op, {lineWidth}) || !PointsReady(doc, op, points, count)) return 0;
            return Created(doc, op,
                           AddPolyAnnotH(doc, polyline, points, count, lineWidth, fill, stroke,
                                         AnnotText(author), AnnotText(subject), AnnotText(content)));
        },
        op);
}

// The points form one list with one count, handed over in a single call. The same rules as for
// polygons apply: at least two points, and each coordinate usable.
template <class C>
uint32_t Ink(void* pdf, const float* points, uint32_t count, uint32_t color, const C* author,
             const C* subject, const C* content, double lineWidth) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "InkAnnot";
            if (!Ready(doc, kOp, {lineWidth}) || !PointsReady(doc, kOp, points, count)) return 0;
            return Created(doc, kOp,
                           AddInkAnnotH(doc, points, count, lineWidth, color, AnnotText(author),
                                        AnnotText(subject), AnnotText(content)));
        },
        "InkAnnot");
}

// A path is opened by its real name (a W path as UTF-8); the annotation and
// the embedded file take its base name with every character: an 8-bit path
// holds the system's bytes (UTF-8), a W path is cut on whole units.
template <class C>
uint32_t FileAttach(void* pdf, int32_t icon, const C* author, const C* description, const C* path, double x,
                    double y) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "FileAttachAnnot";
            if (!Ready(doc, kOp, {x, y})) return 0;
            // This text serves for opening the file and for messages. The name that is stored is
            // made separately from the host's original path further down.
            const std::string openPath = Utf8Text(path);
            // An empty path is reported as a missing string, ahead of the read, which would
            // otherwise report it as a file that does not exist.
            if (openPath.empty()) return NullString(doc, kOp, kMinusOne);
            std::string data;
            FileReadStatus status = FileReadStatus::kOk;
            int osError = 0;
            // The status and the system's error number let the refusal say why the read failed.
            // FileReadFailure also returns its last argument, so the host gets 0xFFFFFFFF.
            if (!ReadWholeFile(openPath, data, status, osError))
                return FileReadFailure(doc, kOp, openPath, status, osError, kMinusOne);
            // ReadWholeFile succeeds for an existing empty file, so this case needs a test of its
            // own; without it, an attachment with no content would be made.
            if (data.empty()) {
                Refuse(doc, kErrCannotOpenFile, kErrClassFile, kOp,
                       "The file \"" + openPath + "\" is empty!");
                return kMinusOne;
            }
            return AttachAnnotated(doc, kOp, x, y, icon, AttachedPathName(path), AnnotText(author),
                                   AnnotText(description), std::move(data));
        },
        "FileAttachAnnot");
}

// Attaches bytes that the host already holds in memory. No file is opened: the file name is only a
// label, and folders in it are cut off.
template <class C>
uint32_t FileAttachEx(void* pdf, int32_t icon, const C* fileName, const C* author, const C* description,
                      const void* buffer, uint32_t size, double x, double y) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "FileAttachAnnotEx";
            if (!Ready(doc, kOp, {x, y})) return 0;
            // A null buffer and a size of 0 are both refused, so the copy below has at least one
            // byte to read from a pointer that is not null.
            if (!buffer || size == 0) {
                Refuse(doc, kErrNullString, kErrClassArgument, kOp, "The file data must not be empty!");
                return kMinusOne;
            }
            // The explicit size keeps zero bytes inside the data, which a copy that ends at the
            // first zero would lose. From here on the host's buffer is no longer read.
            std::string data(static_cast<const char*>(buffer), size);
            // An 8-bit name is kept here byte for byte, while FileAttach decodes it as system text
            // first. UTF-16 names are treated alike in both.
            return AttachAnnotated(doc, kOp, x, y, icon, AttachedName(fileName), AnnotText(author),
                                   AnnotText(description), std::move(data));
        },
        "FileAttachAnnotEx");
}

// The review-state reply needs no open page: it goes where its target is.
template <class C>
uint32_t MigrationState(void* pdf, uint32_t target, int32_t state, const C* author) {
    return WithDoc(
        pdf, 0u, OnBadHandle<uint32_t>{kMinusOne},
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "SetAnnotMigrationState";
            // The author goes over as UTF-8 and not as a PDF text string, so a UTF-16 author gets
            // no FE FF in front.
            const uint32_t reply = SetAnnotMigrationStateH(doc, target, state, AnnotUtf8(author));
            // Either failure value of the engine becomes 0xFFFFFFFF, so for a wrong target the
            // host has one value to test.
            if (reply == kMinusOne || reply == 0) return BadHandle(doc, kOp, kMinusOne);
            return reply;
        },
        "SetAnnotMigrationState");
}

// A file the media rows read whole; false after telling the host why.
bool ReadMediaFile(TRuzuvAduDoc& doc, std::string_view op, const std::string& path, std::string& data) {
    // The refusals here return false and not a handle, so that each caller can answer with its own
    // failure value.
    if (path.empty()) return NullString(doc, op, false);
    FileReadStatus status = FileReadStatus::kOk;
    int osError = 0;
    if (!ReadWholeFile(path, data, status, osError))
        return FileReadFailure(doc, op, path, status, osError, false);
    // The read itself accepts an empty file. The media rows do not, since there would be nothing
    // to show.
    if (data.empty())
        return Refuse(doc, kErrCannotOpenFile, kErrClassFile, op, "The file \"" + path + "\" is empty!");
    return true;
}

// The artwork of a 3D annotation. Its format is the magic it starts with,
// whatever the file is called: a reader takes the stream's subtype at its
// word, so a name that lies would make the artwork unreadable.
bool LoadU3DModelFile(TRuzuvAduDoc& doc, std::string_view op, const std::string& path, std::string& data,
                      std::string& format) {
    // The path is checked, the file read and emptiness refused before the format is judged, so
    // from here on data holds at least one byte.
    if (!ReadMediaFile(doc, op, path, data)) return false;
    // The view is limited to the bytes that exist: a file of two bytes gives a head of two, and
    // nothing is read past its end.
    const std::string_view head(data.data(), std::min<size_t>(data.size(), 4));
    // Three letters decide, yet four bytes are required. A file holding just "PRC" therefore
    // counts as too short and not as a model.
    if (data.size() >= 4 && head.substr(0, 3) == "PRC") {
        format = "PRC";
        return true;
    }
    // The length is given because the mark contains a zero byte. Built from the plain literal, the
    // view would stop after three characters and would not equal a head of four.
    if (data.size() >= 4 && head == std::string_view("U3D\0", 4)) {
        format = "U3D";
        return true;
    }
    // Size picks the message: three bytes are called too short, and four or more bytes without a
    // known mark are called no model. The format is left as the caller passed it.
    return Refuse(doc, kErrCannotOpenFile, kErrClassFile, op,
                  data.size() < 4 ? "The 3D model file \"" + path + "\" is too short!"
                                  : "The file \"" + path + "\" holds no U3D or PRC model!");
}

// The drawing goes onto the page first, then the annotation that marks it;
// a file that draws nothing still gets its marker. Unlike the other media
// rows, the W path opens the file of its UTF-8 name, as the SVG exports do.
template <class C>
uint32_t SvgAnnot(void* pdf, const C* path, double x, double y, double width, double height) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "AddSVGAnnotationFromFile";
            // Comes before Ready, so a null path is reported even when no page is open. A path
            // that is present but empty is refused later, by ReadMediaFile.
            if (!path) return NullString(doc, kOp, 0u);
            if (!Ready(doc, kOp, {x, y, width, height})) return 0;
            std::string svg;
            // The read must stay ahead of the drawing: a file that is missing or empty then leaves
            // the page without a new mark.
            if (!ReadMediaFile(doc, kOp, Utf8Text(path), svg)) return 0;
            // The result is not looked at, and the call below uses the same box, so the marker
            // covers the area the drawing was given.
            DrawSVG(doc, svg, x, y, width, height);
            return Created(doc, kOp, AddSVGAnnotH(doc, x, y, width, height, svg));
        },
        "AddSVGAnnotationFromFile");
}

// The author names the movie: narrowed like the path in the W form.
template <class C>
uint32_t SwfAnnot(void* pdf, const C* path, const C* author, double x, double y, double width,
                  double height) {
    // No failure found in this body draws or creates anything: the null test, the checks and the
    // read all come before the single engine call.
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "AddSWFAnnotationFromFile";
            if (!path) return NullString(doc, kOp, 0u);
            if (!Ready(doc, kOp, {x, y, width, height})) return 0;
            std::string movie;
            // The path is converted by AnnotPath, so a UTF-16 path is cut to the low byte of each
            // unit: 0041 becomes 41, and 0141 becomes 41 as well.
            if (!ReadMediaFile(doc, kOp, AnnotPath(path), movie)) return 0;
            return Created(doc, kOp, AddSWFAnnotH(doc, x, y, width, height, movie, AnnotPath(author)));
        },
        "AddSWFAnnotationFromFile");
}

// Without a path the annotation starts with no asset.
template <class C>
uint32_t RichMedia(void* pdf, int32_t reserved, const C* path, double x, double y, double width,
                   double height) {
    return WithDoc(
        pdf, 0u, OnBadHandle<uint32_t>{kMinusOne},
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "RichMediaAnnot";
            // Answers 0xFFFFFFFF where most creators answer 0 for the same refusal, so a host must
            // not test this export for 0 alone.
            if (!Ready(doc, kOp, {x, y, width, height})) return kMinusOne;
            const std::string openPath = AnnotPath(path);
            std::string name;
            std::string data;
            // With an empty path the read is skipped, and name and data both reach the engine
            // empty.
            if (!openPath.empty()) {
                // Uses the short form of the read, so the host hears only that the file cannot be
                // opened. An existing empty file passes here and goes on with its name and no
                // data.
                if (!ReadWholeFile(openPath, data)) {
                    Refuse(doc, kErrCannotOpenFile, kErrClassFile, kOp, "Cannot open file!");
                    return kMinusOne;
                }
                // The asset is named without its folders: "media/clip.mp4" is passed on as
                // "clip.mp4".
                name = std::string(PathBaseName(openPath));
            }
            return Created(doc, kOp, AddRichMediaAnnotH(doc, x, y, width, height, reserved, name, data));
        },
        "RichMediaAnnot");
}

// The model file is required, unlike the asset of a rich media annotation. Refusals found in this
// body answer 0.
template <class C>
uint32_t ThreeDAnnot(void* pdf, const C* author, const C* name, const C* modelFile, double x, double y,
                     double width, double height) {
    return WithDoc(
        pdf, 0u,
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "Create3DAnnot";
            if (!modelFile) return NullString(doc, kOp, 0u);
            if (!Ready(doc, kOp, {x, y, width, height})) return 0;
            std::string model;
            std::string format;
            // The format comes back together with the bytes and is passed on with them, so the two
            // cannot disagree. A file that is no model ends the call before an annotation exists.
            if (!LoadU3DModelFile(doc, kOp, AnnotPath(modelFile), model, format)) return 0;
            // Author and name are passed as UTF-8 here, whereas the creators of markup and shapes
            // take PDF text strings.
            return Created(
                doc, kOp,
                Add3DAnnotH(doc, x, y, width, height, AnnotUtf8(author), AnnotUtf8(name), model, format));
        },
        "Create3DAnnot");
}

}  // namespace

// The A and W exports differ only in the character type of their texts, from which the shared body
// is chosen. The unnamed integer is part of the signature but is not read.
ZORVA_API uint32_t pdfCaretAnnotA(void* pdf, uint32_t color, int32_t, const char* author, const char* subject,
                                  const char* content, double posX, double posY, double width,
                                  double height) {
    return Caret(pdf, color, author, subject, content, posX, posY, width, height);
}

ZORVA_API uint32_t pdfCaretAnnotW(void* pdf, uint32_t color, int32_t, const uint16_t* author,
                                  const uint16_t* subject, const uint16_t* content, double posX, double posY,
                                  double width, double height) {
    return Caret(pdf, color, author, subject, content, posX, posY, width, height);
}

// The true passed on selects the circle; the box is given by its position and size, not by a
// centre and a radius.
ZORVA_API uint32_t pdfCircleAnnotA(void* pdf, uint32_t fillColor, uint32_t strokeColor, int32_t,
                                   const char* author, const char* subject, const char* content, double posX,
                                   double posY, double width, double height, double lineWidth) {
    return Shape(pdf, true, fillColor, strokeColor, author, subject, content, posX, posY, width, height,
                 lineWidth, "CircleAnnot");
}

ZORVA_API uint32_t pdfCircleAnnotW(void* pdf, uint32_t fillColor, uint32_t strokeColor, int32_t,
                                   const uint16_t* author, const uint16_t* subject, const uint16_t* content,
                                   double posX, double posY, double width, double height, double lineWidth) {
    return Shape(pdf, true, fillColor, strokeColor, author, subject, content, posX, posY, width, height,
                 lineWidth, "CircleAnnot");
}

// The same body as the circle with the flag set to false, so a change to the checks in Shape
// reaches both.
ZORVA_API uint32_t pdfSquareAnnotA(void* pdf, uint32_t fillColor, uint32_t strokeColor, int32_t,
                                   const char* author, const char* subject, const char* content, double posX,
                                   double posY, double width, double height, double lineWidth) {
    return Shape(pdf, false, fillColor, strokeColor, author, subject, content, posX, posY, width, height,
                 lineWidth, "SquareAnnot");
}

ZORVA_API uint32_t pdfSquareAnnotW(void* pdf, uint32_t fillColor, uint32_t strokeColor, int32_t,
                                   const uint16_t* author, const uint16_t* subject, const uint16_t* content,
                                   double posX, double posY, double width, double height, double lineWidth) {
    return Shape(pdf, false, fillColor, strokeColor, author, subject, content, posX, posY, width, height,
                 lineWidth, "SquareAnnot");
}

// The alignment code goes through to the engine unchecked, while the box must be at least 4 by 4.
ZORVA_API uint32_t pdfFreeTextAnnotA(void* pdf, const char* author, const char* text, int32_t align,
                                     double posX, double posY, double width, double height) {
    return FreeText(pdf, author, text, align, posX, posY, width, height);
}

ZORVA_API uint32_t pdfFreeTextAnnotW(void* pdf, const uint16_t* author, const uint16_t* text, int32_t align,
                                     double posX, double posY, double width, double height) {
    return FreeText(pdf, author, text, align, posX, posY, width, height);
}

// The sub type is the number that StampNameOf turns into a name, not a type code as in
// pdfHighlightAnnotA.
ZORVA_API uint32_t pdfStampAnnotA(void* pdf, uint32_t subType, const char* author, const char* subject,
                                  const char* content, double posX, double posY, double width,
                                  double height) {
    return Stamp(pdf, subType, author, subject, content, posX, posY, width, height);
}

ZORVA_API uint32_t pdfStampAnnotW(void* pdf, uint32_t subType, const uint16_t* author,
                                  const uint16_t* subject, const uint16_t* content, double posX, double posY,
                                  double width, double height) {
    return Stamp(pdf, subType, author, subject, content, posX, posY, width, height);
}

ZORVA_API uint32_t pdfTextAnnotA(void* pdf, const char* author, const char* text, int32_t icon, int32_t open,
                                 double posX, double posY, double width, double height) {
    return Note(pdf, author, text, icon, open, posX, posY, width, height);
}

ZORVA_API uint32_t pdfTextAnnotW(void* pdf, const uint16_t* author, const uint16_t* text, int32_t icon,
                                 int32_t open, double posX, double posY, double width, double height) {
    return Note(pdf, author, text, icon, open, posX, posY, width, height);
}

// Has no texts, so one export is enough and no A or W twin is needed. A refusal by Ready answers
// 0xFFFFFFFF, as in RichMedia.
ZORVA_API uint32_t pdfWatermarkAnnot(void* pdf, double posX, double posY, double width, double height) {
    return WithDoc(
        pdf, 0u, OnBadHandle<uint32_t>{kMinusOne},
        [&](TRuzuvAduDoc& doc) -> uint32_t {
            constexpr std::string_view kOp = "WatermarkAnnot";
            if (!Ready(doc, kOp, {posX, posY, width, height})) return kMinusOne;
            return Created(doc, kOp, AddWatermarkAnnotH(doc, posX, posY, width, height));
        },
        "WatermarkAnnot");
}

// Despite its name it makes all four markup kinds; subType must be one of the codes listed in
// MarkupSubtype.
ZORVA_API uint32_t pdfHighlightAnnotA(void* pdf, int32_t subType, uint32_t color, const char* author,
                                      const char* subject, const char* content, double posX, double posY,
                                      double width, double height) {
    return Markup(pdf, subType, color, author, subject, content, posX, posY, width, height);
}

ZORVA_API uint32_t pdfHighlightAnnotW(void* pdf, int32_t subType, uint32_t color, const uint16_t* author,
                                      const uint16_t* subject, const uint16_t* content, double posX,
                                      double posY, double width, double height) {
    return Markup(pdf, subType, color, author, subject, content, posX, posY, width, height);
}

// The end points are passed in the order start, end, matching the order of the two ending codes;
// swapping one pair without the other would put the endings on the wrong sides.
ZORVA_API uint32_t pdfLineAnnotA(void* pdf, int32_t lineEndStart, int32_t lineEndEnd, uint32_t fillColor,
                                 uint32_t strokeColor, int32_t, const char* author, const char* subject,
                                 const char* content, double x1, double y1, double x2, double y2,
                                 double lineWidth) {
    return Line(pdf, lineEndStart, lineEndEnd, fillColor, strokeColor, author, subject, content, x1, y1, x2,
                y2, lineWidth);
}

ZORVA_API uint32_t pdfLineAnnotW(void* pdf, int32_t lineEndStart, int32_t lineEndEnd, uint32_t fillColor,
                                 uint32_t strokeColor, int32_t, const uint16_t* author,
                                 const uint16_t* subject, const uint16_t* content, double x1, double y1,
                                 double x2, double y2, double lineWidth) {
    return Line(pdf, lineEndStart, lineEndEnd, fillColor, strokeColor, author, subject, content, x1, y1, x2,
                y2, lineWidth);
}

// The count is in vertices and not in floats: a triangle is numVertices 3 with an array of six
// floats.
ZORVA_API uint32_t pdfPolygonAnnotA(void* pdf, const float* vertices, uint32_t numVertices,
                                    uint32_t fillColor, uint32_t strokeColor, int32_t, const char* author,
                                    const char* subject, const char* content, double lineWidth) {
    return Poly(pdf, false, vertices, numVertices, fillColor, strokeColor, author, subject, content,
                lineWidth, "PolygonAnnot");
}

ZORVA_API uint32_t pdfPolygonAnnotW(void* pdf, const float* vertices, uint32_t numVertices,
                                    uint32_t fillColor, uint32_t strokeColor, int32_t, const uint16_t* author,
                                    const uint16_t* subject, const uint16_t* content, double lineWidth) {
    return Poly(pdf, false, vertices, numVertices, fillColor, strokeColor, author, subject, content,
                lineWidth, "PolygonAnnot");
}

// The true selects the polyline in the shared body; the vertex array follows the same layout and
// the same minimum of two points.
ZORVA_API uint32_t pdfPolyLineAnnotA(void* pdf, const float* vertices, uint32_t numVertices, int32_t, int32_t,
                                     uint32_t fillColor, uint32_t strokeColor, int32_t, const char* author,
                                     const char* subject, const char* content, double lineWidth) {
    return Poly(pdf, true, vertices, numVertices, fillColor, strokeColor, author, subject, content, lineWidth,
                "PolyLineAnnot");
}

ZORVA_API uint32_t pdfPolyLineAnnotW(void* pdf, const float* vertices, uint32_t numVertices, int32_t, int32_t,
                                     uint32_t fillColor, uint32_t strokeColor, int32_t,
                                     const uint16_t* author, const uint16_t* subject, const uint16_t* content,
                                     double lineWidth) {
    return Poly(pdf, true, vertices, numVertices, fillColor, strokeColor, author, subject, content, lineWidth,
                "PolyLineAnnot");
}

// As with polygons, numPoints counts x and y pairs, so ten points need twenty floats.
ZORVA_API uint32_t pdfInkAnnotA(void* pdf, const float* points, uint32_t numPoints, uint32_t color, int32_t,
                                const char* author, const char* subject, const char* content,
                                double lineWidth) {
    return Ink(pdf, points, numPoints, color, author, subject, content, lineWidth);
}

ZORVA_API uint32_t pdfInkAnnotW(void* pdf, const float* points, uint32_t numPoints, uint32_t color, int32_t,
                                const uint16_t* author, const uint16_t* subject, const uint16_t* content,
                                double lineWidth) {
    return Ink(pdf, points, numPoints, color, author, subject, content, lineWidth);
}

// The path is opened during this call and its content embedded, so later changes to the file do
// not reach the document.
ZORVA_API uint32_t pdfFileAttachAnnotA(void* pdf, int32_t icon, const char* author, const char* description,
                                       const char* filePath, double posX, double posY) {
    return FileAttach(pdf, icon, author, description, filePath, posX, posY);
}

ZORVA_API uint32_t pdfFileAttachAnnotW(void* pdf, int32_t icon, const uint16_t* author,
                                       const uint16_t* description, const uint16_t* filePath, double posX,
                                       double posY) {
    return FileAttach(pdf, icon, author, description, filePath, posX, posY);
}

// For content that is already in memory; bufSize is in bytes and has to match the buffer, since
// that many bytes are copied.
ZORVA_API uint32_t pdfFileAttachAnnotExA(void* pdf, int32_t icon, const char* fileName, const char* author,
                                         const char* description, const void* buffer, uint32_t bufSize,
                                         double posX, double posY) {
    return FileAttachEx(pdf, icon, fileName, author, description, buffer, bufSize, posX, posY);
}

ZORVA_API uint32_t pdfFileAttachAnnotExW(void* pdf, int32_t icon, const uint16_t* fileName,
                                         const uint16_t* author, const uint16_t* description,
                                         const void* buffer, uint32_t bufSize, double posX, double posY) {
    return FileAttachEx(pdf, icon, fileName, author, description, buffer, bufSize, posX, posY);
}

ZORVA_API uint32_t pdfAddSVGAnnotationFromFileA(void* pdf, const char* filePath, double posX, double posY,
                                                double width, double height) {
    return SvgAnnot(pdf, filePath, posX, posY, width, height);
}

ZORVA_API uint32_t pdfAddSVGAnnotationFromFileW(void* pdf, const uint16_t* filePath, double posX, double posY,
                                                double width, double height) {
    return SvgAnnot(pdf, filePath, posX, posY, width, height);
}

// The name without a suffix takes 8-bit text and forwards to the A form, so both give the same
// answers.
ZORVA_API uint32_t pdfAddSVGAnnotationFromFile(void* pdf, const char* filePath, double posX, double posY,
                                               double width, double height) {
    return pdfAddSVGAnnotationFromFileA(pdf, filePath, posX, posY, width, height);
}

ZORVA_API uint32_t pdfAddSWFAnnotationFromFileA(void* pdf, const char* filePath, const char* author,
                                                double posX, double posY, double width, double height) {
    return SwfAnnot(pdf, filePath, author, posX, posY, width, height);
}

ZORVA_API uint32_t pdfAddSWFAnnotationFromFileW(void* pdf, const uint16_t* filePath, const uint16_t* author,
                                                double posX, double posY, double width, double height) {
    return SwfAnnot(pdf, filePath, author, posX, posY, width, height);
}

ZORVA_API uint32_t pdfAddSWFAnnotationFromFile(void* pdf, const char* filePath, const char* author,
                                               double posX, double posY, double width, double height) {
    return pdfAddSWFAnnotationFromFileA(pdf, filePath, author, posX, posY, width, height);
}

// The file path may be left empty here, which none of the other exports that read a file accept.
ZORVA_API uint32_t pdfRichMediaAnnotA(void* pdf, int32_t reserved, const char* filePath, double posX,
                                      double posY, double width, double height) {
    return RichMedia(pdf, reserved, filePath, posX, posY, width, height);
}

ZORVA_API uint32_t pdfRichMediaAnnotW(void* pdf, int32_t reserved, const uint16_t* filePath, double posX,
                                      double posY, double width, double height) {
    return RichMedia(pdf, reserved, filePath, posX, posY, width, height);
}

// modelFile is read at once and judged by its first bytes, so its extension plays no part.
ZORVA_API uint32_t pdfCreate3DAnnotA(void* pdf, const char* author, const char* name, const char* modelFile,
                                     double posX, double posY, double width, double height) {
    return ThreeDAnnot(pdf, author, name, modelFile, posX, posY, width, height);
}

ZORVA_API uint32_t pdfCreate3DAnnotW(void* pdf, const uint16_t* author, const uint16_t* name,
                                     const uint16_t* modelFile, double posX, double posY, double width,
                                     double height) {
    return ThreeDAnnot(pdf, author, name, modelFile, posX, posY, width, height);
}

ZORVA_API uint32_t pdfCreate3DAnnot(void* pdf, const char* author, const char* name, const char* modelFile,
                                    double posX, double posY, double width, double height) {
    return pdfCreate3DAnnotA(pdf, author, name, modelFile, posX, posY, width, height);
}

// Takes the handle of the annotation to answer and returns the handle of the reply, or 0xFFFFFFFF
// when the target is refused.
ZORVA_API uint32_t pdfSetAnnotMigrationStateA(void* pdf, uint32_t handle, int32_t state, const char* author) {
    return MigrationState(pdf, handle, state, author);
}

ZORVA_API uint32_t pdfSetAnnotMigrationStateW(void* pdf, uint32_t handle, int32_t state,
                                              const uint16_t* author) {
    return MigrationState(pdf, handle, state, author);
}
