#pragma once

// What the document knows of its own signature: the settings of the next
// or last signing save, the signature field it fills, and a deferred
// signature prepared for the host. The signing road in security/ writes it;
// the writer, the buffer of a prepared file and the signature-dictionary
// queries read it.

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "document/doc_component.h"
#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

// A file prepared with an empty signature, waiting for the host's.
struct DeferredSignState {
    // The whole file, byte range filled in, signature digits all 0.
    std::string preparedBytes;
    int32_t contentsStart = 0;  // offset of the first digit
    int32_t contentsEnd = 0;    // offset of ">" plus 1
    int32_t fileSize = 0;
    // The bytes the signature must cover.
    std::string signedData;
    bool armed = false;
    std::array<int32_t, 4> byteRange{};
};

// Values of the sign-process state.
inline constexpr int32_t kSignProcessNone = 0;
inline constexpr int32_t kSignProcessArmed = 1;
inline constexpr int32_t kSignProcessFinished = 2;

class SigningState final : public DocComponent {
public:
    explicit SigningState(TRuzuvAduDoc& /*doc*/) {}
    // A new document signs nothing and fills no field of the old one. The
    // outcome of the last deferred signature stays readable; a prepared
    // file that was never finished belongs to the old document and is
    // dropped, so the buffer export serves the new one.
    void OnReset() override {
        DeferredSignState last = std::move(deferred);
        const int32_t state = signProcessState;
        *this = SigningState();
        deferred.signedData = std::move(last.signedData);
        deferred.byteRange = last.byteRange;
        signProcessState = state;
    }

    // Set while a signing save writes: the writer emits a signature
    // dictionary with placeholders.
    bool signingMode = false;
    std::string reason;
    std::string location;
    // PDF date text of the signing save (/M).
    std::string signingDate;
    // Emptied once a time-stamp token has been embedded.
    std::string timeStampUrl;
    // The save writes a document time stamp instead of a signature.
    bool docTimeStampMode = false;
    // The signing certificate's common name, for the visible appearance of
    // an incremental signature.
    std::string signerName;
    // An unsigned signature field of the import file that the next full save
    // fills with the signature.
    IPtr<IPdfDict> adoptedSigField;
    DeferredSignState deferred;
    int32_t signProcessState = kSignProcessNone;

    // A signing save of this document wrote its signature dictionary, or a
    // deferred one was prepared: the dictionary has a byte range.
    bool signingSaveRan = false;
    bool deferredPrepared = false;

private:
    SigningState() = default;
};

}  // namespace zorva
