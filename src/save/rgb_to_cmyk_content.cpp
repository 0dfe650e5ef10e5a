// The token-level rewriter of content texts from device RGB to CMYK.
//
// One pass over the text, no recursion: every scan (strings, hex strings,
// inline image data) moves the read position forward only, so the work is
// linear in the input. Tokens that carry no RGB colour are copied as read,
// each followed by one blank (a comment by a line feed).

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

#include "foundation/number_text.h"
#include "foundation/pdf_chars.h"
#include "save/rgb_to_cmyk.h"

namespace zorva {
namespace {

bool IsNumberByte(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

// The value of a number token: 0 unless the whole token converts (1.2.3,
// 5e, a lone sign and out-of-range values all give 0). A leading "+" is
// allowed as C conversion allows it; from_chars alone would refuse it.
double NumberValue(std::string_view text) {
    std::string_view t = text;
    if (t.size() > 1 && t[0] == '+' && t[1] != '+' && t[1] != '-') t.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v, std::chars_format::general);
    if (ec != std::errc() || end != t.data() + t.size()) return 0;
    return v;
}

// Fill and stroke flags saved by "q". Deeper nesting than this is counted
// but not stored, so an unbalanced stream cannot grow memory; the limit
// matches the graphics-state depth common readers accept.
constexpr int kMaxSavedStates = 64;

struct PendingNumber {
    std::string_view text;
    double value = 0;
};

class Converter {
public:
    Converter(std::string_view text, const TIccProfile& profile) : in_(text), profile_(profile) {
        out_.reserve(text.size() + text.size() / 8 + 16);
    }

    void Run();
    int32_t Count() const { return count_; }
    std::string Take() { return std::move(out_); }

private:
    void Emit(std::string_view s) { out_.append(s); }
    void FlushName();
    void FlushNums();
    bool EmitRGBtoCMYK(std::string_view op);
    void CopyInlineImage();
    void AddNumber(std::string_view text);
    void Operator(std::string_view op);
    void SaveFlags();
    void RestoreFlags();

    std::string_view in_;
    size_t pos_ = 0;
    const TIccProfile& profile_;
    std::string out_;

    // Only the last three numbers can become a colour; earlier ones are
    // written as read the moment a fourth arrives, which gives the same
    // text as holding them all.
    std::array<PendingNumber, 3> nums_{};
    size_t numCount_ = 0;
    std::string_view name_;
    bool haveName_ = false;

    bool fillRGB_ = false;
    bool strokeRGB_ = false;
    std::array<unsigned char, kMaxSavedStates> saved_{};
    size_t depth_ = 0;  // q minus Q seen, may exceed the stored levels

    int32_t count_ = 0;
};

void Converter::FlushName() {
    if (!haveName_) return;
    Emit(name_);
    Emit(" ");
    haveName_ = false;
}

void Converter::FlushNums() {
    for (size_t i = 0; i < numCount_; ++i) {
        Emit(nums_[i].text);
        Emit(" ");
    }
    numCount_ = 0;
}

void Converter::AddNumber(std::string_view text) {
    FlushName();
    if (numCount_ == nums_.size()) {
        Emit(nums_[0].text);
        Emit(" ");
        nums_[0] = nums_[1];
        nums_[1] = nums_[2];
        numCount_ = 2;
    }
    nums_[numCount_++] = PendingNumber{text, NumberValue(text)};
}

bool Converter::EmitRGBtoCMYK(std::string_view op) {
    if (numCount_ < 3) return false;
    const size_t first = numCount_ - 3;
    double cmyk[4] = {};
    if (!IccSRGBToCMYK(profile_, nums_[first].value, nums_[first + 1].value, nums_[first + 2].value, cmyk[0],
                       cmyk[1], cmyk[2], cmyk[3]))
        return false;
    for (size_t i = 0; i < first; ++i) {
        Emit(nums_[i].text);
        Emit(" ");
    }
    for (double v : cmyk) {
        // NaN fails both comparisons and falls to 0.
        const double clamped = v >= 1 ? 1.0 : (v > 0 ? v : 0.0);
        Emit(FormatFloatMask("0.####", clamped));
        Emit(" ");
    }
    Emit(op);
    Emit(" ");
    numCount_ = 0;
    ++count_;
    return true;
}

void Converter::CopyInlineImage() {
    const size_t start = pos_;
    const size_t n = in_.size();
    for (size_t p = start; p + 1 < n; ++p) {
        if (in_[p] != 'E' || in_[p + 1] != 'I') continue;
        if (p != start && !IsPdfWhitespace(static_cast<unsigned char>(in_[p - 1]))) continue;
        if (p + 2 < n && !IsPdfWhitespace(static_cast<unsigned char>(in_[p + 2]))) continue;
        Emit(in_.substr(start, p - start));
        Emit("EI ");
        pos_ = p + 2;
        return;
    }
    Emit(in_.substr(start));
    pos_ = n;
}

void Converter::SaveFlags() {
    if (depth_ < saved_.size())
        saved_[depth_] = static_cast<unsigned char>((fillRGB_ ? 1 : 0) | (strokeRGB_ ? 2 : 0));
    ++depth_;
}

void Converter::RestoreFlags() {
    if (depth_ == 0) return;  // unbalanced Q: the flags stay
    --depth_;
    if (depth_ < saved_.size()) {
        fillRGB_ = (saved_[depth_] & 1) != 0;
        strokeRGB_ = (saved_[depth_] & 2) != 0;
    }
}

void Converter::Operator(std::string_view op) {
    const bool fill = op == "cs" || op == "sc" || op == "scn" || op == "rg" || op == "g" || op == "k";
    if (op == "cs" || op == "CS") {
        bool& flag = fill ? fillRGB_ : strokeRGB_;
        if (haveName_) {
            if (name_ == "/DeviceRGB") {
                Emit("/DeviceCMYK ");
                haveName_ = false;
                flag = true;
            } else {
                flag = false;
                FlushName();
            }
        }
        FlushNums();
        Emit(op);
        Emit(" ");
        return;
    }
    if (op == "rg" || op == "RG") {
        FlushName();
        const bool converted = EmitRGBtoCMYK(fill ? "k" : "K");
        if (!converted) {
            FlushNums();
            Emit(op);
            Emit(" ");
        }
        // A converted operator leaves the space device CMYK where the source
        // had device RGB: later sc with three numbers must follow it there.
        (fill ? fillRGB_ : strokeRGB_) = converted;
        return;
    }
    if (op == "sc" || op == "scn" || op == "SC" || op == "SCN") {
        FlushName();
        const bool rgb = fill ? fillRGB_ : strokeRGB_;
        if (rgb && numCount_ >= 3 && EmitRGBtoCMYK(fill ? "scn" : "SCN")) return;
        FlushNums();
        Emit(op);
        Emit(" ");
        return;
    }
    FlushName();
    FlushNums();
    Emit(op);
    Emit(" ");
    if (op == "g" || op == "k") {
        fillRGB_ = false;
    } else if (op == "G" || op == "K") {
        strokeRGB_ = false;
    } else if (op == "q") {
        SaveFlags();
    } else if (op == "Q") {
        RestoreFlags();
    } else if (op == "ID") {
        if (pos_ < in_.size() && IsPdfWhitespace(static_cast<unsigned char>(in_[pos_]))) ++pos_;
        CopyInlineImage();
    }
}

void Converter::Run() {
    const size_t n = in_.size();
    while (pos_ < n) {
        const unsigned char c = static_cast<unsigned char>(in_[pos_]);
        if (IsPdfWhitespace(c)) {
            ++pos_;
            continue;
        }
        const size_t start = pos_;
        if (c == '%') {
            while (pos_ < n && in_[pos_] != '\n' && in_[pos_] != '\r') ++pos_;
            FlushName();
            FlushNums();
            Emit(in_.substr(start, pos_ - start));
            Emit("\n");
            continue;
        }
        if (c == '(') {
            // Depth only counts, so the scan stays linear; an unterminated
            // string runs to the end of the text.
            size_t depth = 0;
            while (pos_ < n) {
                const char b = in_[pos_++];
                if (b == '\\') {
                    if (pos_ < n) ++pos_;
                } else if (b == '(') {
                    ++depth;
                } else if (b == ')' && --depth == 0) {
                    break;
                }
            }
        } else if (IsNumberByte(c) && c != 'E' && c != 'e') {
            while (pos_ < n && IsNumberByte(static_cast<unsigned char>(in_[pos_]))) ++pos_;
            AddNumber(in_.substr(start, pos_ - start));
            continue;
        } else if (c == '/') {
            ++pos_;
            while (pos_ < n && !IsPdfWhitespace(static_cast<unsigned char>(in_[pos_])) &&
                   !IsPdfDelimiter(static_cast<unsigned char>(in_[pos_])))
                ++pos_;
            FlushName();
            FlushNums();
            name_ = in_.substr(start, pos_ - start);
            haveName_ = true;
            continue;
        } else if (c == '<' && pos_ + 1 < n && in_[pos_ + 1] == '<') {
            pos_ += 2;
        } else if (c == '<') {
            while (pos_ < n && in_[pos_] != '>') ++pos_;
            if (pos_ < n) ++pos_;
        } else if (c == '>') {
            pos_ += (pos_ + 1 < n && in_[pos_ + 1] == '>') ? 2 : 1;
        } else if (c == '[' || c == ']' || c == '{' || c == '}' || c == ')') {
            // A stray ")" has no rule of its own; it is taken alone so the
            // reader always moves on.
            ++pos_;
        } else {
            while (pos_ < n && !IsPdfWhitespace(static_cast<unsigned char>(in_[pos_])) &&
                   !IsPdfDelimiter(static_cast<unsigned char>(in_[pos_])))
                ++pos_;
            Operator(in_.substr(start, pos_ - start));
            continue;
        }
        FlushName();
        FlushNums();
        Emit(in_.substr(start, pos_ - start));
        Emit(" ");
    }
    FlushName();
    FlushNums();
}

}  // namespace

std::string ConvertContentRGBtoCMYK(std::string_view content, const TIccProfile& profile, int32_t& count) {
    count = 0;
    if (content.empty() || profile.valid == 0) return std::string(content);
    Converter conv(content, profile);
    conv.Run();
    count = conv.Count();
    if (count == 0) return std::string(content);
    return conv.Take();
}

}  // namespace zorva
