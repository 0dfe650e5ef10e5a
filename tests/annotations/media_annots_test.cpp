// SVG markers, screen, 3D and rich-media annotations: the records the
// creators leave, the 3D registry with its views, defaults and change
// serials, the view handles, the returned 3D stream and the refusals that
// must leave everything alone.

#include "annotations/media_annots.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/embedded_files.h"
#include "support/doc_access.h"

namespace {

using namespace zorva;

// The failure value of AddRichMediaAnnotH; the SVG, SWF and 3D creators answer 0 instead, so a
// caller cannot use one test for all four.
constexpr uint32_t kMinusOne = 0xFFFFFFFFu;

// The tests call the free functions and then read the document's parts directly, so a result is
// checked in the stored state and not only in the return value.
class MediaAnnots : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    Annotations& Table() { return Doc().Part<Annotations>(); }
    ThreeDAnnots& Reg() { return Doc().Part<ThreeDAnnots>(); }
    // The pointer is dereferenced unchecked, so pass only a handle that a creator has returned.
    // The tests look a record up again after creating further annotations instead of keeping a
    // reference across the call.
    const Annot& Record(uint32_t handle) { return *Table().FindAnnotH(handle); }
    // Names come out in table order, so a comparison checks the order of embedding as well as the
    // content.
    std::vector<std::string> EmbeddedNames() {
        std::vector<std::string> names;
        for (const EmbeddedFile& f : Doc().Part<Attachments>().tables.files) names.push_back(f.name);
        return names;
    }
};

TEST_F(MediaAnnots, CreatorsLeaveTheirRecords) {
    // Any text that is not empty is accepted; the content is not examined as SVG here.
    const uint32_t svg = AddSVGAnnotH(Doc(), 10, 20, 30, 40, "not svg at all");
    ASSERT_NE(svg, 0u);
    const Annot& marker = Record(svg);
    EXPECT_EQ(marker.kind, kAnnotSvgSquare);
    EXPECT_EQ(marker.subtype, "Square");
    EXPECT_EQ(marker.contents, "SVG");
    // A width of 0 is stored as a set value, which the separate flag tells apart from no width at
    // all.
    EXPECT_TRUE(marker.hasBorderWidth);
    EXPECT_EQ(marker.borderWidth, 0);
    // The record holds corners, not sizes: 10 + 30 gives 40 and 20 + 40 gives 60.
    EXPECT_EQ(marker.rect, (std::array<double, 4>{10, 20, 40, 60}));

    // The movie is embedded under the name's last part; the author keeps it all.
    const uint32_t clip = AddSWFAnnotH(Doc(), 0, 0, 50, 50, "movie", "dir\\sub/clip.swf");
    // Without a file name the movie is still embedded, under movie.swf, and the author stays
    // empty.
    const uint32_t unnamed = AddSWFAnnotH(Doc(), 0, 0, 50, 50, "movie", "");
    ASSERT_NE(clip, 0u);
    ASSERT_NE(unnamed, 0u);
    EXPECT_EQ(Record(clip).kind, kAnnotScreen);
    EXPECT_EQ(Record(clip).subtype, "Screen");
    EXPECT_EQ(Record(clip).author, "dir\\sub/clip.swf");
    EXPECT_EQ(Record(unnamed).author, "");
    EXPECT_EQ(EmbeddedNames(), (std::vector<std::string>{"clip.swf", "movie.swf"}));

    // The explicit length of 5 carries the null byte and the x behind it into the model; a plain
    // literal would end at U3D.
    const uint32_t model = Add3DAnnotH(Doc(), 0, 0, 100, 100, "Ann", "Model 1", std::string("U3D\0x", 5), "");
    ASSERT_NE(model, 0u);
    const Annot& m = Record(model);
    EXPECT_EQ(m.kind, kAnnot3D);
    EXPECT_EQ(m.subtype, "3D");
    EXPECT_EQ(m.author, "Ann");
    EXPECT_EQ(m.nm, "Model 1");
    EXPECT_EQ(m.data3D, std::string("U3D\0x", 5));
    EXPECT_EQ(m.subtype3D, "U3D");
    ASSERT_EQ(Reg().threeDRegistry.size(), 1u);
    EXPECT_EQ(Reg().threeDRegistry[0].annotHandle, model);
    // -1 stands for no default as long as the entry has no view.
    EXPECT_EQ(Reg().threeDRegistry[0].defaultView, -1);
    EXPECT_EQ(Record(Add3DAnnotH(Doc(), 0, 0, 9, 9, "", "", "PRC!", "PRC")).subtype3D, "PRC");

    // An asset without a name is not kept.
    const uint32_t media = AddRichMediaAnnotH(Doc(), 0, 0, 9, 9, 0, "a.swf", "bytes");
    const uint32_t bare = AddRichMediaAnnotH(Doc(), 0, 0, 9, 9, 0, "", "dropped");
    EXPECT_EQ(Record(media).kind, kAnnotRichMedia);
    ASSERT_EQ(Record(media).assets.size(), 1u);
    EXPECT_EQ(Record(media).assets[0].name, "a.swf");
    EXPECT_EQ(Record(media).assets[0].data, "bytes");
    EXPECT_TRUE(Record(bare).assets.empty());
    // Unlike the creator, this call does take an asset with an empty name.
    EXPECT_TRUE(AddRichMediaAssetH(Doc(), bare, "", "second"));
    ASSERT_EQ(Record(bare).assets.size(), 1u);
    EXPECT_EQ(Record(bare).assets[0].data, "second");
}

TEST_F(MediaAnnots, RefusalsAddNothing) {
    // Each of the three calls lacks one required input: the SVG text, the movie, the model data.
    EXPECT_EQ(AddSVGAnnotH(Doc(), 0, 0, 9, 9, ""), 0u);
    EXPECT_EQ(AddSWFAnnotH(Doc(), 0, 0, 9, 9, "", "clip.swf"), 0u);
    EXPECT_EQ(Add3DAnnotH(Doc(), 0, 0, 9, 9, "a", "n", "", "U3D"), 0u);
    // The creators write to the annotation table, the 3D registry and the embedded files, so all
    // three have to be empty to show that the refusal came before the first write.
    EXPECT_TRUE(Table().table.empty());
    EXPECT_TRUE(Reg().threeDRegistry.empty());
    EXPECT_TRUE(EmbeddedNames().empty());

    // A rich-media annotation without any asset is valid. It serves as the wrong kind for the 3D
    // setters, and the model as the wrong kind for the asset call.
    const uint32_t media = AddRichMediaAnnotH(Doc(), 0, 0, 9, 9, 0, "", "");
    const uint32_t model = Add3DAnnotH(Doc(), 0, 0, 9, 9, "", "", "U3D", "");
    // Each setter takes only its own kind, and nothing else changes.
    EXPECT_FALSE(Set3DAnnotPropsH(Doc(), media, 1, 1, 1, 1, true, true));
    EXPECT_FALSE(Set3DAnnotScriptH(Doc(), media, "x"));
    EXPECT_FALSE(AddRichMediaAssetH(Doc(), model, "a", "b"));
    EXPECT_FALSE(Set3DAnnotPropsH(Doc(), 999, 1, 1, 1, 1, true, true));
    EXPECT_FALSE(Record(media).hasActivation3D);
    EXPECT_TRUE(Record(model).assets.empty());

    // Four different numbers and two different flags, so that swapped fields would show.
    EXPECT_TRUE(Set3DAnnotPropsH(Doc(), model, 1, 2, 3, 4, true, false));
    const Annot& m = Record(model);
    EXPECT_TRUE(m.hasActivation3D);
    EXPECT_EQ((std::array<int32_t, 4>{m.activate3D, m.deactivate3D, m.activateState3D, m.deactivateState3D}),
              (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_TRUE(m.toolbar3D);
    EXPECT_FALSE(m.navPane3D);
}

class MediaWithoutPage : public testsupport::WithDoc<testsupport::DocTest> {};

TEST_F(MediaWithoutPage, CreatorsAnswerTheirFailureValues) {
    // These arguments are complete, which leaves the absent page as the reason for the refusal.
    EXPECT_EQ(AddRichMediaAnnotH(Doc(), 0, 0, 9, 9, 0, "a", "b"), kMinusOne);
    EXPECT_EQ(AddSVGAnnotH(Doc(), 0, 0, 9, 9, "<svg/>"), 0u);
    EXPECT_EQ(AddSWFAnnotH(Doc(), 0, 0, 9, 9, "m", "m.swf"), 0u);
    EXPECT_EQ(Add3DAnnotH(Doc(), 0, 0, 9, 9, "", "", "U3D", ""), 0u);
    EXPECT_TRUE(Doc().Part<Annotations>().table.empty());
    EXPECT_TRUE(Doc().Part<ThreeDAnnots>().threeDRegistry.empty());
    EXPECT_TRUE(Doc().Part<Attachments>().tables.files.empty());
}

TEST_F(MediaAnnots, ViewsDefaultsAndSerials) {
    const uint32_t first = Add3DAnnotH(Doc(), 0, 0, 9, 9, "", "", "U3D", "");
    const uint32_t second = Add3DAnnotH(Doc(), 0, 0, 9, 9, "", "", "U3D", "");
    // The result is a position in the registry, not a handle, so 0 is a hit and only -1 means not
    // found.
    EXPECT_EQ(Reg().Find3DByHandle(first), 0);
    EXPECT_EQ(Reg().Find3DByHandle(second), 1);
    EXPECT_EQ(Reg().Find3DByHandle(12345), -1);
    EXPECT_EQ(Reg().FindThreeDReg(12345), nullptr);

    // Nine values of a quarter turn followed by the offsets 5, 6 and 7, all different so that a
    // reordered copy would show.
    const std::array<double, 12> turned{0, 0, -1, 0, 1, 0, 1, 0, 0, 5, 6, 7};
    // The first view is the default; one added without asking leaves it;
    // one added asking takes it.
    EXPECT_EQ(Reg().Add3DView(0, "a", false, nullptr, 1, 6, 4), 0);
    EXPECT_EQ(Reg().threeDRegistry[0].defaultView, 0);
    EXPECT_EQ(Reg().Add3DView(0, "b", false, turned.data(), 2, 0, 0), 1);
    EXPECT_EQ(Reg().threeDRegistry[0].defaultView, 0);
    EXPECT_EQ(Reg().Add3DView(0, "c", true, nullptr, 3, 0, 0), 2);
    EXPECT_EQ(Reg().threeDRegistry[0].defaultView, 2);

    // A reference, not a copy: the setters below change these same views and the checks read the
    // result through it.
    const std::vector<ThreeDView>& views = Reg().threeDRegistry[0].views;
    // A null matrix gives the identity with zero offsets.
    EXPECT_EQ(views[0].matrix, (std::array<double, 12>{1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(views[1].matrix, turned);
    EXPECT_EQ(views[0].name, "a");
    EXPECT_EQ(views[0].orbitDistance, 1);
    EXPECT_EQ(views[0].renderMode, 6);
    EXPECT_EQ(views[0].lightingScheme, 4);

    // The registry has entries 0 and 1, so these are the nearest positions outside it on both
    // sides.
    for (int32_t bad : {-1, 2}) EXPECT_EQ(Reg().Add3DView(bad, "x", true, nullptr, 0, 0, 0), -1) << bad;

    // Out-of-range positions change nothing, not even the counter.
    EXPECT_FALSE(Reg().Set3DViewBackground(0, 3, 0xFF));
    // Entry 0 has views 0 to 2 and the registry ends at entry 1, so view 3 above and entry 2 here
    // are the first positions past each end.
    EXPECT_FALSE(Reg().Set3DViewBackground(2, 0, 0xFF));
    EXPECT_FALSE(Reg().Set3DViewProjection(0, -1, 1, 0, 1, 1));
    EXPECT_FALSE(Reg().Set3DViewProjection(-1, 0, 1, 0, 1, 1));
    // Adding views is not counted as a change either: three were added and the counter still
    // stands at 0.
    EXPECT_EQ(Reg().threeDChangeCounter, 0);

    EXPECT_TRUE(Reg().Set3DViewBackground(0, 0, 0x0000FF));
    EXPECT_TRUE(Reg().Set3DViewBackground(0, 1, 0x00FF00));
    EXPECT_EQ(views[0].backgroundSerial, 1);
    EXPECT_EQ(views[1].backgroundSerial, 2);
    EXPECT_TRUE(views[0].backgroundSet);
    EXPECT_EQ(views[0].backgroundColor, 0x0000FFu);

    // The second annotation has no view yet.
    EXPECT_FALSE(Reg().Set3DViewProjection(1, 0, 1, 2, 3.5, 30));
    EXPECT_TRUE(Reg().Set3DViewProjection(0, 2, 1, 2, 3.5, 30));
    // Backgrounds and projections draw on one counter, so after the serials 1 and 2 above this
    // change gets 3, and serials give the order of changes across views.
    EXPECT_EQ(views[2].projectionSerial, 3);
    // 0 means that the background of this view was never set.
    EXPECT_EQ(views[2].backgroundSerial, 0);
    EXPECT_EQ((std::array<double, 2>{views[2].projectionValue, views[2].fieldOfView}),
              (std::array<double, 2>{3.5, 30}));
}

TEST(ThreeDViewHandles, EncodeAndDecode) {
    struct Case {
        int32_t reg, view;
        uint64_t handle;
    };
    // The handle is reg * 4096 + view + 1, so entry 1, view 0 gives 4097. View 4095 is the last
    // that fits: one more would give 12289, the handle of entry 3, view 0.
    for (const Case& c : {Case{0, 0, 1}, Case{0, 1, 2}, Case{1, 0, 4097}, Case{2, 4095, 3 * 4096}}) {
        EXPECT_EQ(Encode3DViewHandle(c.reg, c.view), c.handle);
        int32_t reg = -2;
        int32_t view = -2;
        ASSERT_TRUE(Decode3DViewHandle(c.handle, reg, view));
        EXPECT_EQ(reg, c.reg);
        EXPECT_EQ(view, c.view);
    }
    int32_t reg = 0;
    int32_t view = 0;
    // The added 1 keeps 0 free to mean no view.
    EXPECT_FALSE(Decode3DViewHandle(0, reg, view));
    EXPECT_FALSE(Decode3DViewHandle(UINT64_MAX, reg, view));
}

TEST_F(MediaAnnots, StreamComesBackWithACountedSubtype) {
    // The length is explicit because the data has a null byte in the middle; the size returned
    // must come from the stored length.
    const std::string model("U3D\0\x01\x02\xFF", 7);
    const uint32_t handle = Add3DAnnotH(Doc(), 0, 0, 9, 9, "", "", model, "");
    const void* data = nullptr;
    uint32_t size = 0;
    const char* const* subtype = nullptr;
    ASSERT_TRUE(Get3DAnnotStreamH(Doc(), handle, &data, &size, &subtype));
    ASSERT_EQ(size, model.size());
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), model);
    ASSERT_NE(subtype, nullptr);
    const char* name = *subtype;
    EXPECT_STREQ(name, "U3D");
    // The sixteen bytes in front of the characters are part of what the caller gets. The last four
    // hold 3, the length of U3D, lowest byte first.
    const std::string header(name - 16, 16);
    EXPECT_EQ(header, std::string("\0\0\0\0\xE4\x04\x01\x00\xFF\xFF\xFF\xFF\x03\0\0\0", 16));

    // Anything that is not a 3D annotation clears the outputs.
    const uint32_t other = AddSVGAnnotH(Doc(), 0, 0, 9, 9, "<svg/>");
    // The outputs still hold the results of the successful call, so null and 0 prove that each
    // refusal writes them.
    for (uint32_t h : {other, 0u, 999u}) {
        EXPECT_FALSE(Get3DAnnotStreamH(Doc(), h, &data, &size, &subtype)) << h;
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        EXPECT_EQ(subtype, nullptr);
    }
}

}  // namespace
