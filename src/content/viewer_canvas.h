#pragma once

#include <cstdint>
#include <vector>

namespace zorva {

// Off-screen canvas of the platform window toolkit, standing in for the
// viewer service beside the content component that captures from it. This
// platform has none: creation fails with both outputs 0 and nothing is ever
// to be destroyed.
bool ViewerCreateCanvas(int width, int height, int64_t& device, int64_t& bitmap);
void ViewerDestroyCanvas(int64_t device, int64_t bitmap);
bool ViewerHBitmapToBMP(int64_t bitmap, std::vector<uint8_t>& out);

}  // namespace zorva
