#include "report/rpt_table_export.h"

#include <set>

#include "foundation/number_text.h"
#include "report/rpt_data_grid.h"
#include "report/rpt_export_text.h"

namespace zorva {

namespace {

// A cell as an attribute value. Beyond the entities of RptXmlEscape, line
// breaks and tabs become character references: an XML reader turns them
// into blanks where they stand as themselves in an attribute.
void AppendAttrValue(std::string& out, std::string_view text) {
    for (char c : RptXmlEscape(text)) {
        switch (c) {
            case '\n':
                out += "&#10;";
                break;
            case '\r':
                out += "&#13;";
                break;
            case '\t':
                out += "&#9;";
                break;
            default:
                out += c;
        }
    }
}

// A column name as an XML attribute name: a byte that may not stand in a
// name becomes "_", a name that may not start as it does gets a leading
// "_", and a name met before gets "_2", "_3"... A reader refuses the whole
// file for a blank in a name or a repeated attribute. Bytes of characters
// beyond ASCII are kept: names in other scripts stay readable.
std::string XmlAttrName(const std::string& name, std::set<std::string>& used) {
    const auto inName = [](unsigned char c) {
        return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    };
    std::string out;
    for (char c : name) out += inName(static_cast<unsigned char>(c)) ? c : '_';
    const unsigned char first = out.empty() ? 0 : static_cast<unsigned char>(out[0]);
    if (out.empty() || (first < 0x80 && (first == '-' || first == '.' || (first >= '0' && first <= '9'))))
        out.insert(out.begin(), '_');
    std::string unique = out;
    for (int64_t n = 2; !used.insert(unique).second; ++n) unique = out + "_" + IntToStr(n);
    return unique;
}

// A grid sink that writes each row to the export file as it arrives.
class TTextSink : public IRptGridSink {
public:
    explicit TTextSink(const std::string& path) : file_(path) {}
    void Finish() { file_.Finish(); }

protected:
    void Emit(std::string_view bytes) { file_.Write(bytes); }
    std::string line_;  // reused for every row

private:
    TRptExportFile file_;
};

class TCsvSink final : public TTextSink {
public:
    using TTextSink::TTextSink;
    void Columns(const std::vector<std::string>& names) override { Line(names); }
    void Row(const std::vector<std::string>& cells) override { Line(cells); }

private:
    void Line(const std::vector<std::string>& cells) {
        line_.clear();
        for (size_t i = 0; i < cells.size(); ++i) {
            if (i) line_ += ',';
            line_ += RptCsvCell(cells[i]);
        }
        line_ += "\r\n";
        Emit(line_);
    }
};

class TJsonSink final : public TTextSink {
public:
    TJsonSink(const std::string& path, int32_t pageCount) : TTextSink(path) {
        Emit("{\"pageCount\":" + IntToStr(pageCount) + ",\"rows\":[");
    }
    void Columns(const std::vector<std::string>& names) override {
        keys_.clear();
        for (const std::string& name : names) keys_.push_back('"' + RptJsonEscape(name) + "\":\"");
    }
    void Row(const std::vector<std::string>& cells) override {
        line_.assign(first_ ? "{" : ",{");
        first_ = false;
        for (size_t i = 0; i < cells.size() && i < keys_.size(); ++i) {
            if (i) line_ += ',';
            line_ += keys_[i];
            line_ += RptJsonEscape(cells[i]);
            line_ += '"';
        }
        line_ += '}';
        Emit(line_);
    }
    void Close() { Emit("]}"); }

private:
    std::vector<std::string> keys_;  // each column's '"name":"' once
    bool first_ = true;
};

class TXmlSink final : public TTextSink {
public:
    TXmlSink(const std::string& path, int32_t pageCount) : TTextSink(path) {
        Emit("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<report pageCount=\"" + IntToStr(pageCount) +
             "\">\r\n");
    }
    void Columns(const std::vector<std::string>& names) override {
        keys_.clear();
        std::set<std::string> used;
        for (const std::string& name : names) keys_.push_back(' ' + XmlAttrName(name, used) + "=\"");
    }
    void Row(const std::vector<std::string>& cells) override {
        line_.assign("  <row");
        for (size_t i = 0; i < cells.size() && i < keys_.size(); ++i) {
            line_ += keys_[i];
            AppendAttrValue(line_, cells[i]);
            line_ += '"';
        }
        line_ += "/>\r\n";
        Emit(line_);
    }
    void Close() { Emit("</report>\r\n"); }

private:
    std::vector<std::string> keys_;
};

}  // namespace

void RptExportCsvFile(const TRptLirDoc* doc, const std::string& path) {
    TCsvSink sink(path);
    RptLirDataGridEach(doc, sink);
    sink.Finish();
}

void RptExportJsonFile(const TRptLirDoc* doc, const std::string& path) {
    TJsonSink sink(path, doc->PageCount());
    RptLirDataGridEach(doc, sink);
    sink.Close();
    sink.Finish();
}

void RptExportXmlFile(const TRptLirDoc* doc, const std::string& path) {
    TXmlSink sink(path, doc->PageCount());
    RptLirDataGridEach(doc, sink);
    sink.Close();
    sink.Finish();
}

}  // namespace zorva
