#include "document/doc_component.h"

#include <gtest/gtest.h>

#include <string>

#include "document/doc.h"

namespace zorva {
namespace {

struct Counter : DocComponent {
    explicit Counter(TRuzuvAduDoc& owner) : doc(&owner) { ++made; }
    void OnReset() override {
        ++resets;
        tables.clear();
    }
    TRuzuvAduDoc* doc;
    std::string tables;
    int resets = 0;
    static inline int made = 0;
};

struct Other : DocComponent {
    explicit Other(TRuzuvAduDoc&) {}
    int value = 7;
};

TEST(DocComponent, MadeOnceOnFirstUseAndKeptPerDocument) {
    Counter::made = 0;
    TRuzuvAduDoc a;
    TRuzuvAduDoc b;
    EXPECT_EQ(Counter::made, 0);
    a.Part<Counter>().tables = "fonts";
    EXPECT_EQ(Counter::made, 1);
    EXPECT_EQ(&a.Part<Counter>(), &a.Part<Counter>());
    EXPECT_EQ(a.Part<Counter>().doc, &a);
    // Another document has its own component, and kinds do not mix.
    EXPECT_TRUE(b.Part<Counter>().tables.empty());
    EXPECT_EQ(b.Part<Other>().value, 7);
    const TRuzuvAduDoc& view = a;
    EXPECT_EQ(view.Part<Counter>().tables, "fonts");
    EXPECT_EQ(Counter::made, 2);
}

TEST(DocComponent, ResetDropsTheOldDocumentsShareButKeepsTheComponent) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    Counter& part = doc.Part<Counter>();
    part.tables = "old";
    doc.ResetNewDocument("");
    EXPECT_EQ(&doc.Part<Counter>(), &part);
    EXPECT_EQ(part.resets, 1);
    EXPECT_TRUE(part.tables.empty());
    doc.FreePDFReset();
    EXPECT_EQ(part.resets, 2);
}

// Uses Other while it is being made, and records the order of destruction.
struct Dependent : DocComponent {
    explicit Dependent(TRuzuvAduDoc& owner) : other(owner.Part<Other>()) {}
    ~Dependent() override { otherAliveAtEnd = other.value == 7; }
    Other& other;
    static inline bool otherAliveAtEnd = false;
};

TEST(DocComponent, AComponentMayUseAnotherWhileBeingMade) {
    Dependent::otherAliveAtEnd = false;
    {
        TRuzuvAduDoc doc;
        // Made first on the creation lock it already holds; it must not wait on itself.
        EXPECT_EQ(doc.Part<Dependent>().other.value, 7);
    }
    // The component it used is destroyed after it.
    EXPECT_TRUE(Dependent::otherAliveAtEnd);
}

}  // namespace
}  // namespace zorva
