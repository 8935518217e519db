// The document: slots and identities, what views are told, and the spectrum
// file read into a document and written from it byte for byte.

#include "document/SpectrumDocument.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "document/SpectrumFile.h"

namespace {

TDocCurve CurveOf(std::vector<float> values)
{
    TDocCurve c;
    c.Info.Capacity = c.Info.Seg2Count = static_cast<int32_t>(values.size());
    c.Values = std::move(values);
    return c;
}

std::vector<uint8_t> Bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string Temp(const std::string& name)
{
    return (std::filesystem::temp_directory_path() / ("zq735-doc-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

// A freed slot filled again holds another curve: never the identity of the
// one that was there, which is how undo tells them apart.
TEST(SpectrumDocument, SlotsAndIdentities)
{
    TSpectrumDocument doc;
    std::vector<std::pair<TDocChange, int>> told;
    const int handle = doc.Subscribe([&](TDocChange c, int slot) { told.emplace_back(c, slot); });

    EXPECT_EQ(doc.Put(CurveOf({1, 2, 3})), 0);
    EXPECT_EQ(doc.Put(CurveOf({4, 5})), 1);
    EXPECT_EQ(doc.PutAt(1, CurveOf({6})), -1);
    EXPECT_EQ(doc.PutAt(20, CurveOf({6})), -1);
    EXPECT_EQ(doc.At(0)->Info.PointCount, 3);
    const uint64_t first = doc.At(0)->Identity;
    EXPECT_NE(first, 0u);
    EXPECT_EQ(doc.SlotOf(first), 0);

    const auto taken = doc.Take(0);
    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(taken->Identity, first);
    EXPECT_EQ(doc.Put(CurveOf({7, 8, 9})), 0);
    EXPECT_NE(doc.At(0)->Identity, first);
    EXPECT_EQ(doc.SlotOf(first), -1);
    // A curve brought back keeps its identity.
    EXPECT_EQ(doc.PutAt(2, *taken), 2);
    EXPECT_EQ(doc.SlotOf(first), 2);
    EXPECT_EQ(doc.Count(), 3);
    EXPECT_EQ(doc.NthSlot(3), 2);
    EXPECT_EQ(doc.FreeSlot(), 3);

    std::set<uint64_t> ids;
    for (int i = 0; i < 1000; ++i)
        ids.insert(NewCurveIdentity());
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(ids.count(first), 0u);

    doc.Unsubscribe(handle);
    doc.Clear();
    const std::vector<std::pair<TDocChange, int>> expected = {{TDocChange::Added, 0},
                                                              {TDocChange::Added, 1},
                                                              {TDocChange::Removed, 0},
                                                              {TDocChange::Added, 0},
                                                              {TDocChange::Added, 2}};
    EXPECT_EQ(told, expected);
    EXPECT_EQ(doc.Count(), 0);
}

// What the program saved comes back out of a document as the same bytes;
// a file that is not whole leaves the document as it was.
TEST(SpectrumDocument, FilesRoundTripByteForByteAndDamageChangesNothing)
{
    for (const char* name : {"polystyrene.ir", "two-ranges.ir"}) {
        const std::string in = std::string(ZQ735_TEST_DATA) + "/formats/" + name;
        TSpectrumDocument doc;
        ASSERT_EQ(ReadSpectrumFile(in, doc), OpenOk) << name;
        ASSERT_GT(doc.Count(), 0) << name;
        const std::string out = Temp(name);
        ASSERT_EQ(WriteSpectrumFile(out, doc), 0);
        EXPECT_EQ(Bytes(out), Bytes(in)) << name;

        std::vector<uint8_t> cut = Bytes(in);
        ASSERT_GT(cut.size(), 20u);
        cut.erase(cut.end() - 20, cut.end());
        {
            std::ofstream f(out, std::ios::binary | std::ios::trunc);
            f.write(reinterpret_cast<const char*>(cut.data()), static_cast<std::streamsize>(cut.size()));
        }
        const int before = doc.Count();
        const uint64_t id = doc.At(0)->Identity;
        EXPECT_EQ(ReadSpectrumFile(out, doc), OpenNotSpectrum) << name;
        EXPECT_EQ(doc.Count(), before);
        EXPECT_EQ(doc.At(0)->Identity, id);
        EXPECT_EQ(ReadSpectrumFile(out + ".none", doc), OpenUnreadable);
        std::filesystem::remove(out);
    }
}

}  // namespace
