#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "foundation/zorva_memory.h"

namespace zorva {
namespace {

struct Probe : ZObject {};
struct Other : ZObject {};

TEST(HandleTable, ResolvesOnlyRegisteredAddresses) {
    HandleTable* table = GHandleTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GHandleTablePtr(), table);
    EXPECT_EQ(table->Resolve(nullptr), nullptr);

    Probe probe;
    EXPECT_EQ(table->Resolve(&probe), nullptr);
    table->Register(&probe);
    table->Register(&probe);  // a second registration keeps one entry
    EXPECT_EQ(table->Resolve(&probe), &probe);
    table->Unregister(&probe);
    EXPECT_EQ(table->Resolve(&probe), nullptr);
    table->Unregister(&probe);  // absent keys are ignored
}

TEST(HandleTable, ClassTestRejectsOtherClasses) {
    Probe probe;
    GHandleTable()->Register(&probe);
    EXPECT_EQ(ResolveHandleAs<Probe>(&probe), &probe);
    EXPECT_EQ(ResolveHandleAs<Other>(&probe), nullptr);
    GHandleTable()->Unregister(&probe);
    EXPECT_EQ(ResolveHandleAs<Probe>(&probe), nullptr);
}

TEST(Blob, EmptyBlobHasNoBufferAndSlicesToNothing) {
    IPtr<IBlob> blob = NewBlob(0);
    EXPECT_EQ(blob->Data(), nullptr);
    EXPECT_EQ(blob->Size(), 0u);
    IPtr<IBlob> slice = blob->Slice(0, 0);
    EXPECT_EQ(slice->Size(), 0u);
}

TEST(Blob, SliceBoundsAreChecked) {
    IPtr<IBlob> blob = NewBlobFrom("0123456789", 10);
    EXPECT_EQ(blob->Slice(4, 6)->Size(), 6u);
    try {
        blob->Slice(4, 7);
        FAIL() << "slice past the end must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "TBlob.Slice: range exceeds blob size");
    }
    // offset + length must not wrap around
    EXPECT_THROW(blob->Slice(1, UINT64_MAX), std::out_of_range);

    IPtr<IBlob> slice = blob->Slice(4, 6);
    try {
        slice->Slice(2, 5);
        FAIL() << "slice of a slice past its end must throw";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "TBlobSlice.Slice: range exceeds slice size");
    }
}

TEST(Blob, SliceOfSliceSharesTheRootAndKeepsItAlive) {
    IPtr<IBlob> inner;
    {
        IPtr<IBlob> blob = NewBlobFrom("0123456789", 10);
        IPtr<IBlob> outer = blob->Slice(4, 6);
        inner = outer->Slice(2, 3);
        EXPECT_EQ(inner->Data(), blob->Data() + 6);
    }
    // Root and intermediate slice are released; the bytes stay reachable.
    ASSERT_EQ(inner->Size(), 3u);
    EXPECT_EQ(std::memcmp(inner->Data(), "678", 3), 0);
}

TEST(Blob, NullSourceLeavesBufferAllocated) {
    IPtr<IBlob> blob = NewBlobFrom(nullptr, 8);
    EXPECT_NE(blob->Data(), nullptr);
    EXPECT_EQ(blob->Size(), 8u);
}

}  // namespace
}  // namespace zorva
