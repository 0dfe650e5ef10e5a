/*
 * Builds PDF arrays and dictionaries from brace lists, so that a test can write a nested object
 * tree as one expression.
 */
#pragma once

// Literal object trees for tests: Array({...}), Dict({{"Key", value}, ...}).

#include <initializer_list>
#include <utility>

#include "foundation/pdf_object.h"

namespace testsupport {

inline zorva::IPtr<zorva::IPdfArray> Array(std::initializer_list<zorva::IPtr<zorva::IPdfObj>> items) {
    zorva::IPtr<zorva::IPdfArray> array = zorva::PdfArray();
    for (const auto& item : items) array->Add(item);
    return array;
}

inline zorva::IPtr<zorva::IPdfDict> Dict(
    std::initializer_list<std::pair<const char*, zorva::IPtr<zorva::IPdfObj>>> entries) {
    zorva::IPtr<zorva::IPdfDict> dict = zorva::PdfDict();
    // Entries go in as written, so a key given twice reaches Put twice.
    for (const auto& [key, value] : entries) dict->Put(key, value);
    return dict;
}

}  // namespace testsupport
