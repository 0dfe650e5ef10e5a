// The document's XMP packet, completed by the save's preparation, written
// as the metadata stream.

#include <string>

#include "document/doc.h"
#include "serializer/doc_serializer.h"

namespace zorva {

void DocSerializer::WriteConformanceObjects() {
    if (metadataNum_ != 0) {
        const std::string& xmp = doc_.content.metadataPacket;
        IPtr<IPdfStreamObj> stream = PdfStreamObj();
        stream->Put("Type", PdfNameObj("Metadata"));
        stream->Put("Subtype", PdfNameObj("XML"));
        // Unfiltered, so that tools that do not parse PDF still find it.
        stream->SetData(xmp.data(), xmp.size());
        WriteObj(metadataNum_, stream);
    }
    WriteOutputIntentProfiles();
}

}  // namespace zorva
