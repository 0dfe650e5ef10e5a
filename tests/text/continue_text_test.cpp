// Continued text: lines written one below the other from a set position.

#include "text/continue_text.h"

#include <gtest/gtest.h>

#include <string>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "text/doc_fonts.h"

namespace {

using namespace zorva;

// Five calls follow the first one, which fails and moves nothing because the mode is still off.
TEST(ContinueText, Utf16AfterByteOrderMark) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    doc.Part<DocFonts>().LoadFont("Helvetica", 0, 10, false);
    ContinuedText& continued = doc.Part<ContinuedText>();
    EXPECT_FALSE(continued.AddContinueTextH("off")) << "continued text is off";
    continued.continueText = true;
    continued.continueX = 50;
    continued.continueY = 700;
    // The length is passed because the text holds zero bytes. Seven bytes are the mark, two
    // big-endian units and one odd byte, which is dropped: the page shows (Hi).
    EXPECT_TRUE(continued.AddContinueTextH(std::string("\xFE\xFF\x00H\x00i\x00", 7)));
    EXPECT_TRUE(continued.AddContinueTextH(""));
    EXPECT_TRUE(continued.AddContinueTextH(std::string("\xFE\xFF", 2))) << "no units: nothing written";
    EXPECT_TRUE(continued.AddContinueTextH("plain"));
    // Empty text and a bare mark move the position too: 700 - 4 * 12 = 652.
    EXPECT_DOUBLE_EQ(continued.continueY, 700 - 4 * 12) << "each call moves one line of 1.2 x size";
    const std::string& text = doc.CurrentPagePtr()->Content()->Buffer();
    EXPECT_NE(text.find("(Hi)"), std::string::npos) << text;
    EXPECT_NE(text.find("(plain)"), std::string::npos) << text;
}

}  // namespace
