// A glyph table filled on first use: each slot is made once however many
// records and threads read it, a glyph that cannot be made reads empty and
// not made, and an edit turns the table into one filled up front with the
// same outlines.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "render/render_font_record.h"

namespace zorva {
namespace {

// Slot i is a square of side i + 1; every third slot cannot be made.
class Squares final : public RGlyphSource {
public:
    bool Make(size_t index, RGlyphOutline& out) const override {
        made[index].fetch_add(1);
        if (index % 3 == 2) {
            out.push_back({});  // a failed make leaves nothing behind
            return false;
        }
        const float s = static_cast<float>(index + 1);
        out.push_back({{0, 0}, {s, 0}, {s, s}, {0, s}});
        return true;
    }
    mutable std::vector<std::atomic<int32_t>> made = std::vector<std::atomic<int32_t>>(64);
};

TEST(GlyphTableFirstUse, MakesEachSlotOnceAcrossCopiesAndThreads) {
    auto source = std::make_shared<Squares>();
    const RGlyphTable table = RGlyphTable::OnFirstUse(64, source);
    const RGlyphTable copy = table;  // a second record holding the same table
    EXPECT_TRUE(copy.SharesWith(table));
    EXPECT_EQ(table.size(), 64u);
    for (const auto& n : source->made) EXPECT_EQ(n.load(), 0) << "nothing is made before it is read";

    std::vector<std::thread> readers;
    for (int32_t t = 0; t < 4; ++t) {
        readers.emplace_back([&, t] {
            const RGlyphTable& mine = t % 2 ? copy : table;
            for (size_t i = 0; i < 64; ++i) {
                const size_t slot = (i * 7 + static_cast<size_t>(t)) % 64;
                const bool made = mine.Made(slot);
                EXPECT_EQ(made, slot % 3 != 2);
                if (!made) {
                    EXPECT_TRUE(mine[slot].empty());
                    continue;
                }
                ASSERT_EQ(mine[slot].size(), 1u);
                ASSERT_EQ(mine[slot][0].size(), 4u);
                EXPECT_EQ(mine[slot][0][2].x, static_cast<float>(slot + 1));
            }
        });
    }
    for (std::thread& r : readers) r.join();
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(source->made[i].load(), 1) << "slot " << i;
}

TEST(GlyphTableFirstUse, AnEditFillsEverySlotUpFront) {
    auto source = std::make_shared<Squares>();
    RGlyphTable table = RGlyphTable::OnFirstUse(6, source);
    const RGlyphTable before = table;
    EXPECT_EQ(std::as_const(table)[1].size(), 1u);
    table.Edit()[0].clear();
    EXPECT_FALSE(table.SharesWith(before));
    EXPECT_TRUE(std::as_const(table)[0].empty());
    EXPECT_EQ(std::as_const(before)[0].size(), 1u) << "the record handed out before keeps its outline";
    EXPECT_EQ(std::as_const(table)[4][0][1].x, 5.0f);
    EXPECT_TRUE(std::as_const(table)[5].empty());
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(source->made[i].load(), 1) << "slot " << i;
}

}  // namespace
}  // namespace zorva
