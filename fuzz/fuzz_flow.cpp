// The inline commands of flowing text and the HTML subset over arbitrary
// host text: the parsers must stay inside their input, and a whole flow of
// the text into a small rectangle must end.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "document/doc.h"
#include "foundation/unicode_text.h"
#include "text/flow_commands.h"
#include "text/html_text.h"
#include "text/text_output.h"
#include "zorva.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void Commands(std::string_view text) {
    std::string buffer;
    for (std::string_view paragraph : zorva::SplitFlowParagraphs(text, buffer)) {
        Check(paragraph.find('\n') == std::string_view::npos);
        zorva::FlowParagraph p = zorva::ParseFlowParagraph(paragraph);
        Check(!p.pieces.empty());
        for (const std::string& piece : p.pieces) Check(piece.find('\n') == std::string::npos);
        Check(!p.fontSize || *p.fontSize > 0);
        zorva::TakeListMarker(p.pieces.front());
    }
    zorva::FlowParseColor(text);
    zorva::FlowParseInt(text);
}

void Html(std::string_view text) {
    const std::u16string units = zorva::u16_from_bytes(text);
    for (const zorva::HtmlRun& run : zorva::ParseHtmlRuns(units)) Check(!run.lineBreak || run.text.empty());
    zorva::HtmlParseColor(units);
    zorva::TagAttr(units, u"color");
}

// Small inputs only: every line may take a page.
void Flow(std::string_view text) {
    if (text.size() > 512) return;
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, nullptr);
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    auto& doc = *zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
    doc.Part<zorva::TextOutput>().SetTextRect(20, 200, 80, 30);
    doc.Part<zorva::TextOutput>().WriteFlowText(3, text);
    int32_t lines = 0;
    double widest = 0, height = 0;
    doc.Part<zorva::TextOutput>().RenderHtml(zorva::u16_from_bytes(text), 0, 100, 50, 0, 1, false, 40, lines,
                                             widest, height, nullptr);
    pdfDeletePDF(pdf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Commands(text);
    Html(text);
    Flow(text);
    return 0;
}
