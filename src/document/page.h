#pragma once

#include "foundation/zorva_memory.h"

namespace zorva {

// One page or canvas of a document. Every page is a host handle for as long
// as it lives: it registers itself on construction and leaves on destruction.
class TRuzuvAduPage : public ZObject {
public:
    TRuzuvAduPage();
    ~TRuzuvAduPage() override;
    TRuzuvAduPage(const TRuzuvAduPage&) = delete;
    TRuzuvAduPage& operator=(const TRuzuvAduPage&) = delete;
};

}  // namespace zorva
