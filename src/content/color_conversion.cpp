// Colour operators of page content rewritten as grey.

#include "content/color_conversion.h"

#include <cstdint>
#include <vector>

#include "content/psr_serialize.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "reader/psr_content.h"

namespace zorva {

namespace {

PsrOperand GrayOperand(double gray) {
    PsrOperand o;
    o.kind = kPsrNumber;
    o.num = gray;
    return o;
}

}  // namespace

std::string ConvertContentToGray(const std::string& content, int32_t& changed) {
    changed = 0;
    std::vector<PsrOp> program = PsrContentParser(content).Parse();
    for (PsrOp& op : program) {
        const bool fill = op.op == "rg" || op.op == "k";
        if ((op.op == "rg" || op.op == "RG") && op.operands.size() >= 3) {
            const double r = PsrNum(op, 0, 0), g = PsrNum(op, 1, 0), b = PsrNum(op, 2, 0);
            op.operands.assign(1, GrayOperand((0.299 * r + 0.587 * g) + 0.114 * b));
        } else if ((op.op == "k" || op.op == "K") && op.operands.size() >= 4) {
            const double c = PsrNum(op, 0, 0), m = PsrNum(op, 1, 0), y = PsrNum(op, 2, 0);
            const double x = 1 - PsrNum(op, 3, 0);
            op.operands.assign(1, GrayOperand((0.299 * (1 - c) * x + 0.587 * (1 - m) * x) + 0.114 * (1 - y) * x));
        } else {
            continue;
        }
        op.op.assign(1, fill ? 'g' : 'G');
        ++changed;
    }
    return changed ? PsrSerProgram(program) : content;
}

int32_t ConvertDocColorsToGray(TRuzuvAduDoc& doc) {
    if (doc.content.pages.empty()) return 0;
    int64_t count = 0;
    for (const auto& owned : doc.content.pages) {
        TRuzuvAduPage* page = owned.get();
        MaterializeImportedPage(&doc, page);
        RuzuvAduContent* writer = page->Content();
        int32_t changed = 0;
        if (writer) {
            // The content copied from an import file and what was drawn after
            // it are told apart by length when the page is written (they name
            // resources differently): each part is converted on its own and
            // the split moved to the new length.
            std::string& bytes = writer->Buffer();
            const size_t split = page->imported && page->importedContentLength < bytes.size()
                                     ? static_cast<size_t>(page->importedContentLength)
                                     : bytes.size();
            int32_t inImported = 0, inAuthored = 0;
            std::string imported = ConvertContentToGray(bytes.substr(0, split), inImported);
            std::string authored = ConvertContentToGray(bytes.substr(split), inAuthored);
            changed = inImported + inAuthored;
            if (changed) {
                if (page->imported && page->importedContentLength > 0) page->importedContentLength = imported.size();
                bytes = std::move(imported) + authored;
                page->NoteChange();
            }
        }
        count += changed + 1;
    }
    // Saturates rather than wrapping for documents beyond the int32 range.
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

}  // namespace zorva
