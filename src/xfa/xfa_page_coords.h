#pragma once

// XFA pages are drawn and their widgets placed in PDF page coordinates
// (origin bottom left), whatever coordinate mode the host chose; the
// host's mode comes back when the guard goes.

#include "document/doc.h"
#include "document/drawing.h"

namespace zorva {

class BottomUpCoords {
public:
    explicit BottomUpCoords(TRuzuvAduDoc& doc) : state_(doc.Part<Drawing>().state), mode_(state_.pageCoordMode) {
        state_.pageCoordMode = 0;
    }
    ~BottomUpCoords() { state_.pageCoordMode = mode_; }
    BottomUpCoords(const BottomUpCoords&) = delete;
    BottomUpCoords& operator=(const BottomUpCoords&) = delete;

private:
    DrawingState& state_;
    int mode_;
};

}  // namespace zorva
