#pragma once

// Small text routines every report file exporter shares: the CSV cell rule,
// the JSON, XML and HTML escapes, and the file writers. Texts are UTF-8 bytes
// as the layout produced them; nothing here decodes or re-encodes them.

#include <string>
#include <string_view>

#include "foundation/utf8_files.h"

namespace zorva {

// The text as one CSV field: quoted, with its quotes doubled, only when it
// holds a comma, a double quote, LF or CR.
std::string RptCsvCell(std::string_view text);
// The inside of a JSON string (no surrounding quotes); bytes from 0x7F up
// pass unchanged, so UTF-8 sequences survive.
std::string RptJsonEscape(std::string_view text);
// For XML character data and attribute values: & < > " ' become entities.
std::string RptXmlEscape(std::string_view text);
// For HTML character data: & < > become entities; quotes stay.
std::string RptHtmlEscape(std::string_view text);

// Write the whole file. A file that cannot be created or fully written
// raises ERptDataError 9999 "Could not write " + path, with the system's
// reason after a colon, and leaves nothing at the path.
void RptSaveTextFile(const std::string& path, std::string_view text);
// As RptSaveTextFile; true once every byte is written (failures raise).
bool RptSaveRawFile(const std::string& path, std::string_view bytes);

// An export file written in pieces, for exporters that stream their output.
// Open, Write and Finish raise as RptSaveTextFile does; a file not finished
// when the object goes away is removed.
class TRptExportFile {
public:
    explicit TRptExportFile(const std::string& path);
    void Write(std::string_view bytes);
    void Finish();

private:
    [[noreturn]] void Raise() const;

    std::string path_;
    Utf8FileWriter writer_;
};

}  // namespace zorva
