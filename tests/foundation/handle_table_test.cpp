/*
 * Checks the shared handle table, which stands opaque tokens in for objects, and the blobs, which
 * hand out slices of one buffer. The table cases register an object, resolve its token and retire
 * it, on one thread and across several. All of them use the table GHandleTable returns, and a
 * token leaves it through Unregister or when its object is destroyed. The blob cases cover empty
 * and null sources, range checks with their error texts, and how long the bytes live.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "foundation/zorva_memory.h"

namespace zorva {
namespace {

// Two classes that differ only in type, so a Probe's token refused for Other can only have failed
// the class test.
struct Probe : ZObject {};
struct Other : ZObject {};

TEST(HandleTable, ResolvesOnlyRegisteredTokens) {
    HandleTable* table = GHandleTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(GHandleTablePtr(), table);
    EXPECT_EQ(table->Resolve(nullptr), nullptr);

    Probe probe;
    // Handle() is null before the first Register and, as checked further down, again after
    // Unregister.
    EXPECT_EQ(probe.Handle(), nullptr);
    const void* token = table->Register(&probe);
    ASSERT_NE(token, nullptr);
    EXPECT_EQ(table->Register(&probe), token);  // a second registration keeps the token
    EXPECT_EQ(probe.Handle(), token);
    EXPECT_EQ(table->Resolve(token), &probe);
    EXPECT_EQ(table->Resolve(&probe), nullptr) << "an object's address is no handle";
    table->Unregister(token);
    EXPECT_EQ(table->Resolve(token), nullptr);
    EXPECT_EQ(probe.Handle(), nullptr);
    table->Unregister(token);  // absent tokens are ignored
    table->Unregister(nullptr);
}

TEST(HandleTable, ClassTestRejectsOtherClasses) {
    Probe probe;
    const void* token = GHandleTable()->Register(&probe);
    EXPECT_EQ(ResolveHandleAs<Probe>(token), &probe);
    EXPECT_EQ(ResolveHandleAs<Other>(token), nullptr);
    GHandleTable()->Unregister(token);
    EXPECT_EQ(ResolveHandleAs<Probe>(token), nullptr);
}

// A thread's last lookup must not outlive a token another thread retires,
// whether by Unregister or by destroying the object.
TEST(HandleTable, LookupsSeeTokensRetiredOnOtherThreads) {
    HandleTable* table = GHandleTable();
    Probe kept;
    const void* keptToken = table->Register(&kept);
    auto gone = std::make_unique<Probe>();
    const void* goneToken = table->Register(gone.get());
    for (int way = 0; way < 2; ++way) {
        // This thread must resolve the token before the other one retires it, or there would be no
        // earlier answer to go stale.
        ASSERT_EQ(table->Resolve(way == 0 ? keptToken : goneToken), way == 0 ? &kept : gone.get());
        std::thread([&] {
            if (way == 0)
                table->Unregister(keptToken);
            else
                gone.reset();
        }).join();
        EXPECT_EQ(table->Resolve(way == 0 ? keptToken : goneToken), nullptr) << "way " << way;
    }
}

// Same-size objects made and destroyed in turn mostly share one address;
// their tokens must differ all the same, and a destroyed object's token
// must stay dead.
TEST(HandleTable, TokensAreNeverReissued) {
    HandleTable* table = GHandleTable();
    std::set<const void*> seen;
    std::vector<const void*> retired;
    Probe kept;
    for (int i = 0; i < 20000; ++i) {
        auto probe = std::make_unique<Probe>();
        const void* token = table->Register(probe.get());
        ASSERT_TRUE(seen.insert(token).second) << "cycle " << i;
        ASSERT_EQ(table->Resolve(token), probe.get());
        // Odd cycles draw two tokens for one object, so the 20000 cycles must yield 30000 distinct
        // tokens.
        if (i % 2) {
            table->Unregister(token);
            // Registered again, the same object gets a new token.
            const void* again = table->Register(probe.get());
            ASSERT_TRUE(seen.insert(again).second) << "cycle " << i;
            token = again;
        }
        probe.reset();  // leaves the table on destruction
        ASSERT_EQ(table->Resolve(token), nullptr);
        retired.push_back(token);
    }
    // Puts a live object in the table before the final sweep, so an old token handed out again
    // here would resolve to it instead of null.
    table->Register(&kept);
    for (const void* token : retired) ASSERT_EQ(table->Resolve(token), nullptr);
}

TEST(HandleTable, ConcurrentRegistrationsGetDistinctTokens) {
    constexpr int kThreads = 4, kEach = 2000;
    // Sized before the threads start, and each thread appends only to its own inner list, so no
    // lock is needed.
    std::vector<std::vector<const void*>> tokens(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&tokens, t] {
            for (int i = 0; i < kEach; ++i) {
                Probe probe;
                const void* token = GHandleTable()->Register(&probe);
                // A failed lookup ends the thread early, and the short list then fails the size
                // check after the join.
                if (ResolveHandleAs<Probe>(token) != &probe) return;
                tokens[t].push_back(token);
            }
        });
    for (std::thread& thread : threads) thread.join();
    std::set<const void*> all;
    for (const auto& list : tokens) {
        EXPECT_EQ(list.size(), static_cast<size_t>(kEach)) << "each token resolves to its own object";
        all.insert(list.begin(), list.end());
    }
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
    // Each probe died at the end of its loop pass, so its token must be dead by now.
    for (const void* token : all) EXPECT_EQ(GHandleTable()->Resolve(token), nullptr);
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
    // 4 + 6 = 10 ends exactly at the blob's size and is allowed; 4 + 7 = 11 is one byte too far.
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
        // Offsets count from the slice's own start: 2 + 5 = 7 exceeds its 6 bytes, and the message
        // names the slice, not the blob.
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
        // Offsets add up, 4 + 2 = 6, and the equal address shows that slicing copies nothing.
        EXPECT_EQ(inner->Data(), blob->Data() + 6);
    }
    // Root and intermediate slice are released; the bytes stay reachable.
    ASSERT_EQ(inner->Size(), 3u);
    EXPECT_EQ(std::memcmp(inner->Data(), "678", 3), 0);
}

TEST(Blob, NullSourceLeavesBufferAllocated) {
    // Only the pointer and size are checked; the test says nothing about what the 8 bytes hold.
    IPtr<IBlob> blob = NewBlobFrom(nullptr, 8);
    EXPECT_NE(blob->Data(), nullptr);
    EXPECT_EQ(blob->Size(), 8u);
}

}  // namespace
}  // namespace zorva
