#pragma once

// An image stream made of dictionary text and data, read without a file.

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "reader/cos_parser.h"
#include "reader/pdf_fixture.h"

namespace fixture {

inline zorva::IPtr<zorva::IPdfStreamObj> ImageStream(const std::string& dict, std::string data) {
    zorva::CosLexer lex(Mem(dict));
    zorva::CosParser parser(&lex);
    zorva::IPtr<zorva::IPdfDict> d = zorva::DynamicIPtrCast<zorva::IPdfDict>(parser.ParseObject());
    EXPECT_TRUE(d) << dict;
    if (!d) return nullptr;
    return zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(zorva::CosParser::MakeStream(d, std::move(data)));
}

}  // namespace fixture
