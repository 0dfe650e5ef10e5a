#pragma once

// What the document knows of its own signature: the reason and location
// given to the last signing save, whether such a save has run and whether
// a deferred signature is prepared. The signing save fills it; the
// signature-dictionary queries read it to describe the document's own
// signature.

#include <string>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

class SigningState final : public DocComponent {
public:
    explicit SigningState(TRuzuvAduDoc& /*doc*/) {}
    void OnReset() override { *this = SigningState(); }

    std::string reason;
    std::string location;
    bool signingSaveRan = false;
    bool deferredPrepared = false;

private:
    SigningState() = default;
};

}  // namespace zorva
