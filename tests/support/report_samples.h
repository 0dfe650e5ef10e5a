#pragma once

// A small grouped report that every export is judged on: awkward cell texts
// (quotes, ampersands, commas, line breaks, non-ASCII, empty cells, numbers
// in several spellings) in a detail band of named and unnamed elements, and
// around it lines of every dash style, filled rectangles, an ellipse and a
// QR barcode. Only the public report definition format is used, so tests of
// the exports can share it.

#include <string>
#include <utility>
#include <vector>

namespace rptsamples {

// The rows as the CSV source holds them: group, name, note, amount.
struct TSampleRecord {
    std::string group, name, note, amount;
};

inline const std::vector<TSampleRecord>& SampleRecords() {
    static const std::vector<TSampleRecord> records = {
        {"A", "Plain", "a,b", "12.50"},
        {"A", "a\"b", "Ann & Bob", "1e3"},
        {"B", "\xC5\xBB\xC3\xB3\xC5\x82\xC4\x87 \xE2\x82\xAC", "two\nlines", "-0.5"},
        {"B", "", "<tag> 'x'", "12%"},
        {"B", "x", "", "7"},
    };
    return records;
}

// The table the exports must give back: columns by x, not by the band's
// order (amount, note, name), the unnamed note named "Col2"; one row per
// record, texts as in the source. The unnamed note is also second in the
// band, since unnamed nodes land by their position in the record.
inline std::vector<std::string> SampleColumns() { return {"name", "Col2", "amount"}; }
inline std::vector<std::vector<std::string>> SampleRows() {
    std::vector<std::vector<std::string>> rows;
    for (const TSampleRecord& r : SampleRecords()) rows.push_back({r.name, r.note, r.amount});
    return rows;
}

namespace detail {

inline std::string CsvField(const std::string& s) {
    std::string out = "\"";
    for (char c : s) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// For an XML attribute value, line feeds kept as character references.
inline std::string AttrEscape(const std::string& s) {
    static const std::pair<char, const char*> kRefs[] = {
        {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\n', "&#10;"}};
    std::string out;
    for (char c : s) {
        const char* ref = nullptr;
        for (const auto& [from, to] : kRefs)
            if (c == from) ref = to;
        if (ref)
            out += ref;
        else
            out += c;
    }
    return out;
}

}  // namespace detail

// The report definition; the data is inline CSV read as raw text, so cells
// reach the page exactly as written.
inline std::string SampleReportXml() {
    std::string csv = "Group;Name;Note;Amount\n";
    for (const TSampleRecord& r : SampleRecords())
        csv += detail::CsvField(r.group) + ";" + detail::CsvField(r.name) + ";" + detail::CsvField(r.note) +
               ";" + detail::CsvField(r.amount) + "\n";
    return "<report name=\"Sample\"><page width=\"210\" height=\"297\" marginLeft=\"10\" marginTop=\"10\" "
           "marginRight=\"10\" marginBottom=\"10\"/>"
           "<datasources><datasource alias=\"s\" provider=\"csv\" query=\"raw delim=;\" conn=\"text:" +
           detail::AttrEscape(csv) +
           "\"/></datasources><bands>"
           "<band kind=\"reportheader\" height=\"60\">"
           "<text x=\"0\" y=\"0\" w=\"120\" h=\"8\" fontSize=\"14\" bold=\"true\">Sample &amp; export</text>"
           "<line x=\"0\" y=\"10\" toX=\"80\" toY=\"10\" width=\"0.5\" color=\"000000\"/>"
           "<line x=\"0\" y=\"14\" toX=\"80\" toY=\"14\" width=\"0.5\" dash=\"dot\" color=\"FF0000\"/>"
           "<line x=\"0\" y=\"18\" toX=\"80\" toY=\"18\" width=\"0.5\" dash=\"dash\" color=\"00FF00\"/>"
           "<line x=\"0\" y=\"22\" toX=\"80\" toY=\"22\" width=\"0.5\" dash=\"dashdot\" color=\"0000FF\"/>"
           "<line x=\"0\" y=\"26\" toX=\"80\" toY=\"26\" width=\"0.5\" double=\"true\"/>"
           "<line x=\"0\" y=\"30\" toX=\"80\" toY=\"40\" width=\"0.3\"/>"
           "<shape x=\"90\" y=\"10\" w=\"30\" h=\"15\" backColor=\"3366CC\" borderColor=\"000000\" "
           "borderWidth=\"0.3\"/>"
           "<shape x=\"125\" y=\"10\" w=\"30\" h=\"15\" shape=\"2\" backColor=\"FFCC00\"/>"
           "<barcode x=\"160\" y=\"10\" w=\"30\" h=\"30\" type=\"58\" text=\"https://example.org/zorva\"/>"
           "</band>"
           "<band kind=\"groupheader\" height=\"8\" group=\"Group\">"
           "<shape x=\"0\" y=\"0\" w=\"190\" h=\"7\" backColor=\"DDDDDD\"/>"
           "<text x=\"2\" y=\"1\" w=\"100\" h=\"6\" bold=\"true\">Group {{Group}}</text></band>"
           "<band kind=\"detail\" height=\"12\" data=\"s\">"
           "<text name=\"amount\" x=\"120\" w=\"40\" h=\"10\" hAlign=\"right\">{{Amount}}</text>"
           "<text x=\"55\" w=\"60\" h=\"10\">{{Note}}</text>"
           "<text name=\"name\" x=\"0\" w=\"50\" h=\"10\">{{Name}}</text>"
           "<line x=\"0\" y=\"11\" toX=\"190\" toY=\"11\" width=\"0.1\" dash=\"dot\"/></band>"
           "<band kind=\"groupfooter\" height=\"8\" group=\"Group\">"
           "<text x=\"0\" w=\"100\" h=\"6\">End of {{Group}}</text></band>"
           "</bands></report>";
}

}  // namespace rptsamples
