#pragma once

#include <cstdint>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;
class TRuzuvAduPage;

// Orientation compensation: a page turned by a right angle with an open
// "q ... cm" that keeps later drawing upright, closed again by "Q".
class Orientation final : public DocComponent {
public:
    explicit Orientation(TRuzuvAduDoc& doc);
    void OnReset() override;

    // Turns the current page by angle and opens the compensation on it;
    // false for other angles.
    bool SetOrientationCompensation(int32_t angle);
    // True when the compensation is open on that page.
    bool OrientationOpenOn(const TRuzuvAduPage* page) const;
    // Closes the orientation compensation of that page index, if it is active.
    void CloseOrientationCompensation(int32_t pageIndex);
    // A compensation left open on a page being deleted dies with it.
    void ForgetPage(const TRuzuvAduPage* page);

    // The page it is open on (tied to the page, not its position, so moving
    // pages keeps the closing "Q" on it) and its angle; 0 when none is open.
    const TRuzuvAduPage* openPage = nullptr;
    int activeAngle = 0;

private:
    TRuzuvAduDoc& doc_;
};

// The page's rotation only, content untouched; false for other angles.
bool SetPageOrientationH(TRuzuvAduPage& page, int32_t angle);

}  // namespace zorva
