/*
 * Gives the report exporters their escaping rules and a file writer that reports failure by
 * exception. The escapes build a new string in one pass over the bytes, so characters added by an
 * escape are not escaped again. RptXmlEscape and RptHtmlEscape share EscapeMarkup and differ in
 * its quotes flag. TRptExportFile is used in the order open, Write, Finish, and each step turns a
 * failed writer call into error 9999.
 */
#include "report/rpt_export_text.h"

#include "report/rpt_error.h"

namespace zorva {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string CouldNotWrite(const std::string& path, const Utf8FileWriter& writer) {
    return "Could not write " + path + ": " + writer.Why();
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// & < > as entities, and both quotes too when quotes is set. In XML
// (quotes set) a carriage return is written as a reference so that a reader
// does not fold it into a line feed, and the control characters and the
// non-characters U+FFFE and U+FFFF that no XML 1.0 document may hold
// become U+FFFD: a reader would refuse the whole file for one of them.
std::string EscapeMarkup(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Compared as unsigned because char may be signed: a UTF-8 byte such as 0xC3 would then be
        // negative and pass for a control character.
        const auto u = static_cast<unsigned char>(c);
        if (quotes && u < 0x20 && c != '\t' && c != '\n') {
            if (c == '\r')
                out += "&#13;";
            else
                out += kReplacement;
        } else if (quotes && u == 0xEF && i + 2 < text.size() && text[i + 1] == '\xBF' &&
                   (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
            out += kReplacement;
            i += 2;
        } else if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (quotes && c == '"')
            out += "&quot;";
        else if (quotes && c == '\'')
            out += "&apos;";
        else
            out += c;
    }
    return out;
}

}  // namespace

// For example, a,b becomes "a,b" in quotes, and 5" pipe becomes "5"" pipe". Empty text stays empty
// and unquoted.
std::string RptCsvCell(std::string_view text) {
    if (text.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string RptJsonEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case 0x08:
                out += "\\b";
                break;
            case 0x09:
                out += "\\t";
                break;
            case 0x0A:
                out += "\\n";
                break;
            case 0x0C:
                out += "\\f";
                break;
            case 0x0D:
                out += "\\r";
                break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += ch;
                }
        }
    }
    return out;
}

std::string RptXmlEscape(std::string_view text) { return EscapeMarkup(text, true); }

std::string RptHtmlEscape(std::string_view text) { return EscapeMarkup(text, false); }

void RptSaveTextFile(const std::string& path, std::string_view text) {
    TRptExportFile file(path);
    // If this throws, the file object is destroyed without Finish, which removes the partial file.
    file.Write(text);
    file.Finish();
}

bool RptSaveRawFile(const std::string& path, std::string_view bytes) {
    // A failure leaves as an exception, so the function has no path that returns false.
    RptSaveTextFile(path, bytes);
    return true;
}

TRptExportFile::TRptExportFile(const std::string& path) : path_(path) {
    // Throwing from the constructor still destroys path_ and writer_, since both members are
    // complete by now.
    if (!writer_.Open(path)) Raise();
}

void TRptExportFile::Write(std::string_view bytes) {
    if (!writer_.Write(bytes)) Raise();
}

void TRptExportFile::Finish() {
    if (!writer_.Finish()) Raise();
}

void TRptExportFile::Raise() const { throw ERptDataError(9999, CouldNotWrite(path_, writer_)); }

}  // namespace zorva
