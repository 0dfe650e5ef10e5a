/*
 * Checks in-memory report data: datasets hold rows added one by one or ask a row function for
 * them, and a provider opens cursors on them by name. The tests move a cursor with Fetch, read
 * cells with GetValue, go back to the start with Rewind, and compare cells as text made by Show.
 * Misuse must end in a data error with a given code and message. Ownership matters too, because a
 * dataset registered with true belongs to the provider from then on.
 */
#include "report/rpt_mem_provider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_support.h"
#include "report/rpt_error.h"

namespace {

using namespace zorva;
using rpttest::ExpectDataError;
using rpttest::Show;

// Every row the cursor delivers, as "value|value".
std::vector<std::string> ReadRows(IRptCursor& cursor) {
    // The width is taken before the first Fetch, so a cursor must know its schema as soon as it is
    // created.
    const size_t width = cursor.Schema().size();
    std::vector<std::string> rows;
    while (cursor.Fetch()) {
        std::string row;
        for (size_t c = 0; c < width; ++c)
            row += (c ? "|" : "") + Show(cursor.GetValue(static_cast<int32_t>(c)));
        rows.push_back(row);
    }
    return rows;
}

// Rows 0..limit-1 as (index, "r<index>"); counts its calls.
struct Generator {
    int32_t limit = 0;
    int calls = 0;
    // The call is counted before the limit is tested, so the call that reports the end counts as
    // well. Cells are assigned by index, which needs a row that already has two slots when it
    // arrives.
    static bool Row(void* user, int32_t index, std::vector<TRptValue>& row) {
        auto* self = static_cast<Generator*>(user);
        ++self->calls;
        if (index >= self->limit) return false;
        row[0] = RVInt(index);
        row[1] = RVStr("r" + std::to_string(index));
        return true;
    }
};

TEST(MemProvider, OpensRegisteredDatasetsByNameInAnyLetterCase) {
    TRptMemDataset stored;
    stored.DefineField("id", kRptVInt);
    stored.DefineField("name", kRptVStr);
    stored.AddRow({RVInt(1), RVStr("one")});
    stored.AddRow({RVInt(2), RVNull()});
    stored.AddRow({RVInt(3), RVStr("three")});

    // Sets the limit to 2 and leaves calls at 0. The dataset keeps the address of gen, so gen must
    // live as long as rows are read.
    Generator gen{2};
    TRptMemDataset generated;
    generated.DefineField("id", kRptVInt);
    generated.DefineField("name", kRptVStr);
    generated.SetVirtual(&Generator::Row, &gen);

    IPtr<TRptMemProvider> provider(new TRptMemProvider());
    // Passing false leaves ownership here: both datasets are local variables, which the provider
    // must not delete. They are declared before it and so outlive it.
    provider->RegisterDataset("Orders", &stored, false);
    provider->RegisterDataset("gen", &generated, false);
    EXPECT_EQ(provider->ProviderName(), "mem");

    struct Case {
        const char* source;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"Orders", {"int:1|str:[one]", "int:2|null", "int:3|str:[three]"}},
        {"ORDERS", {"int:1|str:[one]", "int:2|null", "int:3|str:[three]"}},
        {"GEN", {"int:0|str:[r0]", "int:1|str:[r1]"}},
    };
    for (const Case& c : cases) {
        IPtr<IRptCursor> cursor = provider->Open(c.source, "ignored", {});
        EXPECT_EQ(cursor->Schema().size(), 2u) << c.source;
        EXPECT_EQ(ReadRows(*cursor), c.rows) << c.source;
        // Rewinding reads the same rows again.
        EXPECT_TRUE(cursor->CanRewind());
        cursor->Rewind();
        EXPECT_EQ(ReadRows(*cursor), c.rows) << c.source << " after Rewind";
    }

    // Near misses of "Orders": a shorter name, an empty one and one with a trailing blank. Letter
    // case is folded, but the whole name must match and nothing is trimmed.
    for (const char* missing : {"Order", "", "Orders "})
        ExpectDataError([&] { provider->Open(missing, "", {}); }, 4002,
                        std::string("Memory dataset \"") + missing + "\" is not registered");
}

TEST(MemCursor, StoredRowsRefuseReadsOutsideAFetchedRow) {
    TRptMemDataset ds;
    ds.DefineField("a", kRptVInt);
    ds.AddRow({RVInt(7)});
    IPtr<IRptCursor> cursor = ds.CreateCursor();
    ExpectDataError([&] { cursor->GetValue(0); }, 4006, "GetValue outside a fetched row");
    ASSERT_TRUE(cursor->Fetch());
    // With one column the valid index is 0; -1 and 1 are its neighbours on both sides.
    for (int32_t column : {-1, 1})
        ExpectDataError([&] { cursor->GetValue(column); }, 4004, "Field index out of range");
    EXPECT_FALSE(cursor->Fetch());
    // After the end the cursor stays on the last row.
    EXPECT_EQ(Show(cursor->GetValue(0)), "int:7");
}

TEST(MemCursor, RowFunctionEndsOnceAndStaysEndedUntilRewind) {
    Generator gen{3};
    TRptMemDataset ds;
    ds.DefineField("id", kRptVInt);
    ds.DefineField("name", kRptVStr);
    ds.SetVirtual(&Generator::Row, &gen);
    IPtr<IRptCursor> cursor = ds.CreateCursor();

    EXPECT_EQ(ReadRows(*cursor),
              (std::vector<std::string>{"int:0|str:[r0]", "int:1|str:[r1]", "int:2|str:[r2]"}));
    EXPECT_EQ(gen.calls, 4);  // three rows and the call that reported the end
    // Once the row function has returned false, Fetch must answer from the remembered end, so the
    // count stays at 4.
    EXPECT_FALSE(cursor->Fetch());
    EXPECT_FALSE(cursor->Fetch());
    EXPECT_EQ(gen.calls, 4);
    // Unlike stored rows, which stay on the last row after the end, a row function leaves no
    // current row.
    ExpectDataError([&] { cursor->GetValue(0); }, 4006, "GetValue outside a fetched row");
    cursor->Rewind();
    ASSERT_TRUE(cursor->Fetch());
    EXPECT_EQ(Show(cursor->GetValue(1)), "str:[r0]");
}

TEST(MemDataset, RefusesRowsOfTheWrongWidthAndFieldsAfterRows) {
    TRptMemDataset ds;
    ds.DefineField("a", kRptVInt);
    ds.DefineField("b", kRptVInt);
    ds.DefineField("c", kRptVInt);
    struct Case {
        std::vector<TRptValue> row;
        const char* message;
    };
    const Case cases[] = {
        {{RVInt(1), RVInt(2)}, "AddRow: 2 values for 3 fields"},
        {{}, "AddRow: 0 values for 3 fields"},
        {{RVInt(1), RVInt(2), RVInt(3), RVInt(4)}, "AddRow: 4 values for 3 fields"},
    };
    for (const Case& c : cases) ExpectDataError([&] { ds.AddRow(c.row); }, 4005, c.message);
    // A refused row must leave nothing behind, not even a part of it.
    EXPECT_EQ(ds.RowCount(), 0);

    ds.AddRow({RVInt(1), RVInt(2), RVInt(3)});
    ExpectDataError([&] { ds.DefineField("d", kRptVStr); }, 4005, "DefineField after rows were added");
    EXPECT_EQ(ds.Fields().size(), 3u);
    EXPECT_EQ(ds.RowCount(), 1);
}

TEST(MemProvider, ReplacingADatasetKeepsTheFirstNameAndReadsTheNewOne) {
    IPtr<TRptMemProvider> provider(new TRptMemProvider());
    // Allocated with new because registering with true hands over the deletion.
    auto* first = new TRptMemDataset();
    first->DefineField("v", kRptVStr);
    first->AddRow({RVStr("first")});
    auto* second = new TRptMemDataset();
    second->DefineField("v", kRptVStr);
    second->AddRow({RVStr("second")});
    provider->RegisterDataset("data", first, true);
    // The owned first dataset is freed here (a leak checker sees it otherwise).
    provider->RegisterDataset("DATA", second, true);
    // The same object again under its name must stay alive.
    provider->RegisterDataset("Data", second, true);
    IPtr<IRptCursor> cursor = provider->Open("data", "", {});
    EXPECT_EQ(ReadRows(*cursor), std::vector<std::string>{"str:[second]"});
}

}  // namespace
