#include "document/doc.h"

#include <utility>

#include "document/doc_info.h"
#include "document/page.h"
#include "foundation/wide_text.h"

namespace zorva {

namespace {
constexpr int kInfoProducer = 3;
constexpr const char* kProducerName = "Zorva PDF Engine";
}  // namespace

DocContent::DocContent() = default;
DocContent::~DocContent() = default;
DocContent::DocContent(DocContent&&) noexcept = default;
DocContent& DocContent::operator=(DocContent&&) noexcept = default;

TRuzuvAduDoc::TRuzuvAduDoc() = default;

TRuzuvAduDoc::~TRuzuvAduDoc() {
    // Pages go first so that their handles leave the table before anything
    // they might refer to is destroyed.
    content.pages.clear();
}

bool TRuzuvAduDoc::ResetNewDocument(const std::string& path) {
    // Destroy the old pages (and with them their handles) before the new
    // content is built, so no stale page handle outlives the reset.
    content.pages.clear();
    content = DocContent();
    parts_.ResetAll();
    content.outputPath = path;
    content.open = true;
    Part<DocInformation>().tables.info.emplace_back(kInfoProducer, kProducerName);
    return true;
}

bool TRuzuvAduDoc::ResetNewDocumentW(std::u16string_view path) {
    ResetNewDocument(WideToNarrow(path));
    content.outputPathW.assign(path);
    return true;
}

bool TRuzuvAduDoc::FreePDFReset() {
    settings.useGlobalImportFiles = false;
    ResetNewDocument(std::string());
    content.pages.clear();
    content.open = false;
    content.memoryOutput.clear();
    content.memoryOutput.shrink_to_fit();
    return true;
}

}  // namespace zorva
