// Flowing 8-bit text: paragraphs wrapped into the text rectangle, aligned or
// justified, continued on the next frame when the rectangle is full.

#include "text/flow_text.h"

#include <algorithm>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/navigation.h"
#include "document/orientation.h"
#include "foundation/content_writer.h"
#include "foundation/unicode_text.h"
#include "text/doc_fonts.h"
#include "text/flow_commands.h"
#include "text/text_output.h"
#include "text/text_wrap.h"

namespace zorva {

// The initialisers save mode and colour before the body sets mode 0. The whole call then works in
// mode 0, and Compute needs the saved mode to read the rectangle as the host meant it.
FlowFrame::FlowFrame(TRuzuvAduDoc& d)
    : doc(d),
      savedMode_(d.Part<Drawing>().state.pageCoordMode),
      savedFill_(d.Part<Drawing>().state.fillColor) {
    doc.Part<Drawing>().state.pageCoordMode = 0;
    Compute(savedMode_);
}

// Covers a call that ends without Restore, such as by an exception: the state values go back, but
// nothing is written to the page.
FlowFrame::~FlowFrame() {
    if (restored_) return;
    doc.Part<Drawing>().state.pageCoordMode = savedMode_;
    doc.Part<Drawing>().state.fillColor = savedFill_;
}

// The font size is the lower limit: leading 10 with size 12 gives 12.
double FlowFrame::LineHeight() const { return std::max(doc.Part<Drawing>().state.leading, doc.Part<DocFonts>().fontSize); }
double FlowFrame::RectX() const { return doc.misc.textRect[0]; }
double FlowFrame::RectWidth() const { return doc.misc.textRect[2]; }

void FlowFrame::Compute(int32_t mode) {
    const auto& rect = doc.misc.textRect;
    // Mode 1 measures down from the top: with a frame height of 800, a rectangle at 50 and 700
    // high gives top 750 and bottom 50. A height of 0 or less lets the text run down to 0.
    top = mode == 1 ? doc.Part<TextOutput>().FlowFrameHeight() - rect[1] : rect[1];
    bottom = rect[3] > 0 ? top - rect[3] : 0;
    y = top - LineHeight();
    linePlaced = false;
    PrepareSurface();
}

void FlowFrame::PrepareSurface() { doc.EnsureCurrentContent(); }

// Moves on to the next frame, through the host's callback or else by appending a page. False means
// that the flow has to stop.
bool FlowFrame::NextFrame(bool requested, double x) {
    if (breakCount >= kFlowMaxBreaks) {
        if (!cut)
            doc.RaiseErrorSimple(kErrFlowTextCut, 0x02000000,
                                 "WriteFText: The text was cut after 2000 page breaks!");
        // cut remembers that the error was raised, so further attempts do not raise it again.
        cut = true;
        return false;
    }
    ++breakCount;
    int32_t mode = savedMode_;
    if (const PageBreakCallback proc = doc.callbacks.pageBreakProc) {
        const int32_t r = proc(doc.callbacks.pageBreakData, requested ? 1 : 0, x, y);
        if (r < 0) return false;
        // Results 1 to 4 choose alignment 0 to 3, and 5 starts again at 0; a result of 0 goes on
        // with the alignment unchanged.
        if (r > 0) hostAlignment = (r - 1) % 4;
        // The callback may have changed the mode, so the new rectangle is read in the mode it left
        // behind.
        mode = doc.Part<Drawing>().state.pageCoordMode;
    } else {
        // Has to come before currentPage is cleared, as it needs the index of the page being left.
        doc.Part<Orientation>().CloseOrientationCompensation(doc.content.currentPage);
        doc.content.currentPage = -1;
        if (doc.AppendPage() == 0) return false;
    }
    doc.Part<Drawing>().state.pageCoordMode = 0;
    Compute(mode);
    return true;
}

void FlowFrame::Restore() {
    // Set first so that the destructor does nothing more.
    restored_ = true;
    // The state is compared first so that a colour is written to the page only when the flow
    // really changed it.
    if (doc.Part<Drawing>().state.fillColor != savedFill_) {
        doc.Part<Drawing>().state.fillColor = savedFill_;
        doc.Part<Drawing>().EmitColorRef(doc.EnsureCurrentContent(), true,
                                         doc.Part<Drawing>().state.fillColorSpace, savedFill_);
    }
    if (doc.Part<Drawing>().state.pageCoordMode != savedMode_) {
        doc.Part<Drawing>().state.pageCoordMode = savedMode_;
        doc.EnsureCurrentContent();
    }
}

namespace {

std::vector<std::string> SplitWords(std::string_view line) {
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        const size_t blank = line.find(' ', start);
        const std::string_view word =
            line.substr(start, blank == std::string_view::npos ? blank : blank - start);
        // Empty words are dropped, so a run of blanks counts as one gap: "a  b" gives two words.
        if (!word.empty()) words.emplace_back(word);
        if (blank == std::string_view::npos) return words;
        start = blank + 1;
    }
}

// One call of WriteFlowText: the line procedures over the call state.
class FlowWriter8 {
public:
    // An alignment outside 0 to 3 becomes 0. The members are set in the order of their
    // declaration, so the font size is saved before the frame is built.
    FlowWriter8(TRuzuvAduDoc& doc, int32_t alignment)
        : doc_(doc),
          fonts_(doc.Part<DocFonts>()),
          out_(doc.Part<TextOutput>()),
          savedSize_(fonts_.fontSize),
          frame_(doc),
          alignment_(alignment >= 0 && alignment <= 3 ? alignment : 0) {
        lineHeight_ = frame_.LineHeight();
        lastX_ = frame_.RectX();
    }
    ~FlowWriter8() { fonts_.fontSize = savedSize_; }
    FlowWriter8(const FlowWriter8&) = delete;
    FlowWriter8& operator=(const FlowWriter8&) = delete;

    int32_t Run(std::string_view text) {
        std::string normalised;
        // The paragraphs are views into normalised, which therefore lives for the whole run. A
        // false result ends the flow, and the lines written so far still count.
        for (std::string_view paragraph : SplitFlowParagraphs(text, normalised))
            if (!Paragraph(paragraph)) break;
        fonts_.fontSize = savedSize_;
        if (frame_.linePlaced) out_.lastTextY = frame_.y;
        frame_.Restore();
        return lines_;
    }

private:
    bool Paragraph(std::string_view source) {
        FlowParagraph p = ParseFlowParagraph(source);
        // Alignment and size are kept beyond this paragraph; they hold until another command
        // changes them or the run ends.
        if (p.alignment) alignment_ = *p.alignment;
        if (p.fontSize) fonts_.fontSize = *p.fontSize;
        // Has to follow the size change, because LineHeight reads the current font size.
        lineHeight_ = frame_.LineHeight();
        if (p.colorBefore) SetFill(*p.colorBefore);
        if (p.bookmark) bookmark_ = std::move(p.bookmark);
        marker_ = TakeListMarker(p.pieces.front());
        // The indent covers the marker and one blank and applies to all lines of the paragraph, so
        // wrapped lines start below the text and not below the marker.
        indent_ = marker_.empty() ? 0 : out_.GetTextWidthStr(marker_) + out_.GetTextWidthStr(" ");
        availWidth_ = frame_.RectWidth() - indent_;
        bool wroteLine = false;
        for (size_t i = 0; i < p.pieces.size(); ++i) {
            // The break is only counted here; DoPendingBreaks carries it out once a further line
            // or an empty paragraph needs a place.
            if (i > 0) ++pendingBreaks_;
            if (!Piece(p.pieces[i], wroteLine)) return false;
        }
        if (!wroteLine && !EmptyParagraph()) return false;
        if (p.colorAfter && *p.colorAfter != doc_.Part<Drawing>().state.fillColor) SetFill(*p.colorAfter);
        return true;
    }

    // Wraps one stretch of text between page-break commands.
    bool Piece(const std::string& text, bool& wroteLine) {
        std::string line;
        double lineWidth = 0;
        const double blank = out_.GetTextWidthStr(" ");
        size_t start = 0;
        for (;;) {
            // Without another blank the word runs to the end of the text, and the loop ends after
            // handling it.
            const size_t end = std::min(text.find(' ', start), text.size());
            const std::string_view word(text.data() + start, end - start);
            const double wordWidth = out_.GetTextWidthStr(word);
            // The first word is taken whatever its width, so a word wider than the rectangle gets
            // a line of its own and is not cut. Leading blanks give empty words here and vanish.
            if (line.empty()) {
                line = word;
                lineWidth = wordWidth;
            } else if (lineWidth + blank + wordWidth > availWidth_) {
                // The place has to be found before the line is written, as this step may change
                // page, alignment and width. With 100 available, 60 used, a blank of 3 and a word
                // of 40, 103 is too wide and the line goes out.
                if (!AdvanceLine(lineHeight_)) return false;
                EmitLine(line, false);
                wroteLine = true;
                line = word;
                lineWidth = wordWidth;
            } else {
                line += ' ';
                line += word;
                lineWidth = JoinedWidth(doc_, lineWidth, blank);
                if (!word.empty()) lineWidth = JoinedWidth(doc_, lineWidth, wordWidth);
            }
            if (end >= text.size()) break;
            start = end + 1;
        }
        // A piece of nothing but blanks writes no line and leaves wroteLine as it was.
        if (line.empty()) return true;
        if (!AdvanceLine(lineHeight_)) return false;
        // Marked as last, so the end of a piece is not stretched when justifying, even if a page
        // break follows.
        EmitLine(line, true);
        wroteLine = true;
        return true;
    }

    // A paragraph without text still takes one line of space, but never
    // causes a break by itself.
    bool EmptyParagraph() {
        if (!DoPendingBreaks()) return false;
        // The lower edge is not tested here; y may sink below it, and the next AdvanceLine then
        // changes the frame.
        if (frame_.linePlaced) {
            frame_.y -= std::max(lineHeight_, frame_.prevLineHeight);
        } else {
            frame_.y = frame_.top - lineHeight_;
            frame_.linePlaced = true;
        }
        frame_.prevLineHeight = lineHeight_;
        return true;
    }

    bool DoPendingBreaks() {
        if (pendingBreaks_ <= 0) return true;
        --pendingBreaks_;
        if (frame_.linePlaced) {
            // The callback receives this y, one line below the last text.
            frame_.y -= frame_.prevLineHeight;
        } else {
            frame_.y = frame_.top - lineHeight_;
            frame_.linePlaced = true;
            frame_.prevLineHeight = lineHeight_;
        }
        // Further breaks each leave an empty frame behind, with y set to its first line so that
        // the callback again gets a usable position.
        for (;;) {
            if (!NextFrame(true)) return false;
            if (pendingBreaks_ <= 0) return true;
            --pendingBreaks_;
            frame_.y = frame_.top - lineHeight_;
            frame_.linePlaced = true;
            frame_.prevLineHeight = lineHeight_;
        }
    }

    bool AdvanceLine(double height) {
        if (!DoPendingBreaks()) return false;
        // The larger of both heights is the step: going from 20 to 10 still moves down by 20 once.
        frame_.y =
            frame_.linePlaced ? frame_.y - std::max(height, frame_.prevLineHeight) : frame_.top - height;
        if (frame_.y < frame_.bottom) {
            if (!NextFrame(false)) return false;
            // The first line is placed without a second test, so a rectangle lower than one line
            // takes one line per frame instead of breaking for ever.
            frame_.y = frame_.top - height;
        }
        frame_.prevLineHeight = height;
        frame_.linePlaced = true;
        return true;
    }

    bool NextFrame(bool requested) {
        if (!frame_.NextFrame(requested, lastX_)) return false;
        if (frame_.hostAlignment >= 0) alignment_ = frame_.hostAlignment;
        // The host's choice is taken over once; -1 means that there is none.
        frame_.hostAlignment = -1;
        // The host may have set another rectangle, so width and line height are read again; the
        // indent stays for a continued list item.
        availWidth_ = frame_.RectWidth() - indent_;
        lineHeight_ = frame_.LineHeight();
        return true;
    }

    void EmitLine(const std::string& line, bool isLast) {
        if (line.empty()) return;
        const double y = frame_.y;
        const double left = frame_.RectX();
        // The bookmark waits for the first line actually placed, so it names the page where the
        // text begins and not the one before a break.
        if (bookmark_) {
            doc_.Part<Navigation>().AddBookmark(WinAnsiDecode(*bookmark_), 0,
                                                static_cast<uint32_t>(doc_.content.currentPage + 1), true);
            bookmark_.reset();
        }
        if (!marker_.empty()) {
            out_.WriteTextA(left, y, marker_);
            // Cleared so that only the first line carries the marker, while indent_ still holds
            // for the rest.
            marker_.clear();
        }
        if (alignment_ == 3 && !isLast && EmitJustified(line, left + indent_, y)) return;
        const double w = out_.GetTextWidthStr(line);
        double x = left + indent_;
        // With 100 available and a line of 60, centring adds 20 and right alignment adds 40.
        if (alignment_ == 1) x += (availWidth_ - w) / 2;
        if (alignment_ == 2) x += availWidth_ - w;
        // Kept for the next page-break callback, which receives it as x.
        lastX_ = x;
        if (out_.WriteTextA(x, y, line)) ++lines_;
    }

    // False for a line of one word, which is then aligned left.
    bool EmitJustified(const std::string& line, double x, double y) {
        const std::vector<std::string> words = SplitWords(line);
        if (words.size() < 2) return false;
        double sum = 0;
        for (const std::string& word : words) sum += out_.GetTextWidthStr(word);
        // Four words of 70 in a width of 100 get gaps of 30 / 3 = 10. The width of a blank is the
        // lower limit, so words never run together on a line that is too full.
        const double gap =
            std::max((availWidth_ - sum) / static_cast<double>(words.size() - 1), out_.GetTextWidthStr(" "));
        bool wrote = out_.WriteTextJustifiedA(x, y, words, gap);
        // When the line cannot be written in one go, the words are written one by one at the same
        // positions.
        if (!wrote) {
            for (const std::string& word : words) {
                // The call stands before the "or" so that each word is written even after an
                // earlier one succeeded.
                wrote = out_.WriteTextA(x, y, word) || wrote;
                x += out_.GetTextWidthStr(word) + gap;
            }
        }
        if (wrote) ++lines_;
        // True even when nothing was written, so that EmitLine does not try the line again.
        return true;
    }

    // State and page content change together; Restore later compares the state to decide whether
    // the old colour has to be written again.
    void SetFill(uint32_t color) {
        doc_.Part<Drawing>().state.fillColor = color;
        doc_.Part<Drawing>().EmitColorRef(doc_.EnsureCurrentContent(), true,
                                          doc_.Part<Drawing>().state.fillColorSpace, color);
    }

    TRuzuvAduDoc& doc_;
    DocFonts& fonts_;
    TextOutput& out_;
    const double savedSize_;
    FlowFrame frame_;
    int32_t alignment_;
    double lineHeight_ = 0;
    double availWidth_ = 0;
    double indent_ = 0;
    double lastX_ = 0;
    int32_t pendingBreaks_ = 0;
    int32_t lines_ = 0;
    std::string marker_;
    std::optional<std::string> bookmark_;
};

}  // namespace

int32_t TextOutput::WriteFlowText(int32_t alignment, std::string_view text) {
    // All conditions are tested before FlowWriter8 exists, so a refused call changes neither mode
    // nor colour.
    if (!textRectSet || !Fonts().ActiveFontEntry() || text.empty() || !doc_.CurrentSurface()) return 0;
    return FlowWriter8(doc_, alignment).Run(text);
}

}  // namespace zorva
