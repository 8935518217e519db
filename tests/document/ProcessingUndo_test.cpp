// Undo on a plain document: the same stack the window uses, with no graph.

#include "document/ProcessingUndo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr auto Done = TProcessingUndo::TResult::Done;

TDocCurve Curve(float depth, const char* name)
{
    TDocCurve c;
    c.Values.resize(201);
    for (size_t i = 0; i < c.Values.size(); ++i)
        c.Values[i] = 95.0f - depth / (1.0f + 0.02f * static_cast<float>((i - 90) * (i - 90))) +
                      0.31f * static_cast<float>(i % 5);
    c.Info.PointCount = c.Count();
    std::strncpy(c.Info.Name, name, sizeof c.Info.Name - 1);
    return c;
}

bool Same(const TDocCurve& a, const TDocCurve& b)
{
    return a.Identity == b.Identity && a.Values == b.Values && SameCurveTexts(a.Info, b.Info) &&
           std::memcmp(&a.Params, &b.Params, sizeof a.Params) == 0;
}

}  // namespace

TEST(DocumentUndo, AChangeComesBackAndAnImportIntoAFreedSlotIsNeverTouched)
{
    TSpectrumDocument doc;
    TDocumentCurveStore store(doc);
    TProcessingUndo undo(store);
    const int a = doc.Put(Curve(60.0f, "sample"));
    const TDocCurve original = *doc.At(a);

    // A change in place, kept and taken back bit for bit; the ordinate view too.
    TProcessingUndo::TEntry before = undo.Snapshot({a}, true);
    for (float& v : doc.At(a)->Values)
        v *= 0.5f;
    std::strcpy(doc.At(a)->Info.Name, "halved");
    store.SetYView(-1.0f, 50.0f);
    ASSERT_TRUE(undo.Commit(std::move(before)));
    // Nothing changed: nothing to keep.
    EXPECT_FALSE(undo.Commit(undo.Snapshot({a})));

    // Deleted, and another spectrum imported into the freed slot.
    undo.RecordDeletion(a);
    doc.Take(a);
    ASSERT_EQ(doc.Put(Curve(25.0f, "imported")), a);
    const TDocCurve imported = *doc.At(a);
    ASSERT_NE(imported.Identity, original.Identity);

    ASSERT_EQ(undo.Undo(), Done);  // the deletion: into another slot
    ASSERT_EQ(undo.Undo(), Done);  // the change, on the curve wherever it is now
    EXPECT_TRUE(Same(*doc.At(a), imported));
    const int back = doc.SlotOf(original.Identity);
    ASSERT_GE(back, 0);
    ASSERT_NE(back, a);
    EXPECT_TRUE(Same(*doc.At(back), original));
    EXPECT_EQ(doc.View().YTo, TDocView{}.YTo);
    EXPECT_FALSE(undo.CanUndo());
}

TEST(DocumentUndo, AnEntryWhoseCurveIsGoneIsDroppedUntouched)
{
    TSpectrumDocument doc;
    TDocumentCurveStore store(doc);
    TProcessingUndo undo(store);
    const int a = doc.Put(Curve(40.0f, "one"));
    TProcessingUndo::TEntry before = undo.Snapshot({a});
    doc.At(a)->Values[3] = 1.0f;
    ASSERT_TRUE(undo.Commit(std::move(before)));
    doc.Take(a);
    const int b = doc.Put(Curve(40.0f, "two"));
    const TDocCurve other = *doc.At(b);
    EXPECT_EQ(undo.Undo(), TProcessingUndo::TResult::CurveGone);
    EXPECT_TRUE(Same(*doc.At(b), other));
    EXPECT_FALSE(undo.CanUndo());
}
