// Output intents: their profile streams and the catalog's /OutputIntents;
// numbered with the metadata stream. The default one a claim needs is added
// by the save's preparation.

#include <string>

#include "document/doc.h"
#include "document/doc_info.h"
#include "document/graphics_resources.h"
#include "serializer/doc_serializer.h"

namespace zorva {

void DocSerializer::NumberConformance() {
    // A conformance target reserves the number even while the packet is still empty.
    if (!doc_.content.metadataPacket.empty() || doc_.content.conformanceTarget >= 0)
        metadataNum_ = xref_.AllocObj();
    // Numbers are parallel to outputIntents by index, and the two functions below rely on that. An
    // intent added after this point would have no number, so the default one must already be in
    // place.
    for (size_t i = 0; i < doc_.Part<GraphicsResources>().graphics.outputIntents.size(); ++i)
        outputIntentNums_.push_back(xref_.AllocObj());
}

void DocSerializer::WriteOutputIntentProfiles() {
    const auto& intents = doc_.Part<GraphicsResources>().graphics.outputIntents;
    for (size_t i = 0; i < intents.size(); ++i) {
        const std::string profile(intents[i].profile.begin(), intents[i].profile.end());
        IPtr<IPdfStreamObj> stream = PdfStreamObj();
        // /N is the profile's number of colour components, which readers need to interpret the ICC
        // data.
        stream->Put("N", PdfInt(intents[i].components));
        WriteStream(outputIntentNums_[i], stream, profile, true);
    }
}

// Adds the catalog's references to the objects numbered above. /OutputIntents is left out when
// there are no intents, while /Metadata depends only on its number.
void DocSerializer::AddCatalogConformance(IPdfDict& catalog) const {
    if (metadataNum_ != 0) catalog.Put("Metadata", PdfRef(metadataNum_, 0));
    const auto& intents = doc_.Part<GraphicsResources>().graphics.outputIntents;
    if (intents.empty()) return;
    // One choice serves the whole list: with a PDF/X version every intent is marked GTS_PDFX,
    // otherwise every one is GTS_PDFA1.
    const bool pdfx = !doc_.content.pdfxVersion.empty();
    IPtr<IPdfArray> list = PdfArray();
    for (size_t i = 0; i < intents.size(); ++i) {
        IPtr<IPdfDict> intent = PdfDict();
        intent->Put("Type", PdfNameObj("OutputIntent"));
        intent->Put("S", PdfNameObj(pdfx ? "GTS_PDFX" : "GTS_PDFA1"));
        intent->Put("OutputConditionIdentifier", PdfLitStr(intents[i].identifier));
        intent->Put("Info", PdfLitStr(intents[i].identifier));
        intent->Put("DestOutputProfile", PdfRef(outputIntentNums_[i], 0));
        list->Add(intent);
    }
    catalog.Put("OutputIntents", list);
}

}  // namespace zorva
