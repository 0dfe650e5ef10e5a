#pragma once

// A page with viewports, made through the exports, shared by the tests of
// the viewport exports and of the viewport tables.

#include <gtest/gtest.h>

#include "zorva.h"

namespace testsupport {

// Appends a page with a rectilinear viewport (1) and a geospatial one (2).
inline void TwoViewports(void* pdf) {
    pdfAppend(pdf);
    ASSERT_EQ(pdfCreateViewportA(pdf, "Scale", 10, 20, 300, 400), 1);
    ASSERT_EQ(pdfCreateViewportW(pdf, reinterpret_cast<const uint16_t*>(u"Map"), 0, 0, 100, 50), 2);
    ASSERT_EQ(pdfCreateRectilinearMeasureA(pdf, 1, "mm", "mm", "sq mm", 0.5), 1);
    ASSERT_EQ(pdfCreateGeospatialMeasure(pdf, 2, "GEOGCS[\"WGS 84\"]"), 2);
}

}  // namespace testsupport
