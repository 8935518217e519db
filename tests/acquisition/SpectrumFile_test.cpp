// Spectrum files and the 100 % baseline file: byte-exact round trips, the
// older version, and damaged or hostile files that must leave the graph as it was.

#include <cmath>
#include <cstring>
#include <fstream>

#include "tests/acquisition/EngineFixture.h"
#include "tests/support/FullDisk.h"
#include "text/GbkText.h"

namespace {

std::vector<uint8_t> ReadBytes(const std::filesystem::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// The file is truncated on opening, so a shorter damaged copy fully replaces the previous one; the
// tests rewrite the same "bad.ir" and "BK100.dat" again and again.
void WriteBytes(const std::filesystem::path& p, const std::vector<uint8_t>& b)
{
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Writes the bytes of v in host order over b at offset at; memcpy does not grow the vector, so at
// plus sizeof(T) must stay within b.size().
template <typename T>
void Put(std::vector<uint8_t>& b, size_t at, T v)
{
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A model and graph without an instrument: the window side of the files.
class SpectrumFileTest : public TModelFolderTest {
protected:
    SpectrumFileTest() : TModelFolderTest("zq735-files-") {}
    void SetUp() override
    {
        TModelFolderTest::SetUp();
        NewModel();
    }

    // A curve in `slot` (the slots before it are filled and removed again)
    // with a ramp of `points` values and a batch number.
    void AddCurve(int points, const char* batch)
    {
        // ASSERT_GE inside this void helper returns from AddCurve only, so callers go on with
        // whatever curves were made before the failure.
        const int slot = Graph->NewCurve();
        ASSERT_GE(slot, 0);
        TSpCurveZQ735* c = Graph->CurveAt(slot);
        // Each point is 2 cm-1 apart going down from 4000, so 11 points end at 3980. PointsBetween
        // supplies the upper and lower counts that SetScanRange takes together with its 2000
        // split.
        const TPointCounts n = Model->PointsBetween(4000.0f, 4000.0f - 2.0f * (points - 1));
        c->SetScanRange(4000.0f, 4000.0f - 2.0f * (points - 1), 0.0f, 100.0f, 2000.0f, n.Upper, n.Lower);
        std::vector<float> v(static_cast<size_t>(points));
        // The ramp 10 + 0.25·i gives 10.5 at index 2, which is the value the slot-order test reads
        // back.
        for (int i = 0; i < points; ++i)
            v[static_cast<size_t>(i)] = 10.0f + 0.25f * static_cast<float>(i);
        c->AppendData(v.data(), points);
        TMeasureParams* p = Model->ParamsOfSlot(slot);
        SetGbkField(p->BatchNo, batch);
        // Speed follows the slot number, so records from different slots differ and a reopened
        // file shows which record came with which curve.
        p->Speed = static_cast<uint8_t>(slot % 5);
    }
};

TEST_F(SpectrumFileTest, SavedCurvesComeBackInSlotOrderAndSaveAgainByteForByte)
{
    AddCurve(11, "A-1");
    AddCurve(5, "批号二");
    AddCurve(3, "C");
    AddCurve(7, "D");
    Graph->DeleteCurve(1);
    // Deleting slots 1 and 3 leaves the 11-point curve in slot 0 and the 3-point curve in slot 2,
    // with a gap between them.
    Graph->DeleteCurve(3);  // curves left in slots 0 and 2
    TScanDateTime date{2026, 12, 9, 8, 30, 5};
    const auto a = Dir / "a.ir";
    ASSERT_EQ(Model->SaveSpectrumFile(a.string(), date), 0);
    const std::vector<uint8_t> bytes = ReadBytes(a);
    // The file holds a 40-byte header, then per curve a 692-byte record and a 220-byte descriptor,
    // then 4 bytes per value (11 + 3), then 12 trailing bytes: 40 + 1824 + 56 + 12 = 1932.
    ASSERT_EQ(bytes.size(), 40u + 2 * (692 + 220) + 4 * (11 + 3) + 12);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "ZQ735FILEv1.1");
    int32_t n;
    // The curve count is an int32 at offset 36 of the header; only occupied slots are counted.
    std::memcpy(&n, bytes.data() + 36, 4);
    EXPECT_EQ(n, 2);

    TScanDateTime read;
    ASSERT_EQ(Model->OpenSpectrumFile(a.string(), read), 0);
    EXPECT_EQ(read.Year, 2026);
    EXPECT_EQ(read.Second, 5);
    // On opening, the curves are packed in slot order: the old slot 2 curve now sits in slot 1 and
    // slot 2 stays empty.
    ASSERT_NE(Graph->CurveAt(0), nullptr);
    ASSERT_NE(Graph->CurveAt(1), nullptr);
    EXPECT_EQ(Graph->CurveAt(2), nullptr);
    EXPECT_EQ(Graph->CurveAt(0)->GetCount(), 11);
    EXPECT_EQ(Graph->CurveAt(1)->GetCount(), 3);
    EXPECT_FLOAT_EQ(Graph->CurveAt(1)->GetData()[2], 10.5f);
    EXPECT_EQ(GbkFieldToUtf8(Model->ParamsOfSlot(1)->BatchNo), "C");

    // Saving what was opened rewrites the same bytes (the date read is kept).
    const auto b = Dir / "b.ir";
    ASSERT_EQ(Model->SaveSpectrumFile(b.string(), read), 0);
    // Byte equality shows that reopening changes nothing that is written, including the GBK batch
    // texts and the stored date.
    EXPECT_EQ(ReadBytes(b), bytes);
}

TEST_F(SpectrumFileTest, AnUnsetDateIsStampedWithTheLocalTimeOnlyWhenTheSaveSucceeds)
{
    AddCurve(3, "");
    TScanDateTime date;
    // Saving into a folder that does not exist returns -1, and the unset date must stay unset.
    EXPECT_EQ(Model->SaveSpectrumFile((Dir / "no-such-folder" / "d.ir").string(), date), -1);
    EXPECT_FALSE(ScanDateSet(date));
    ASSERT_EQ(Model->SaveSpectrumFile((Dir / "d.ir").string(), date), 0);
    EXPECT_GE(date.Year, 2024);
    EXPECT_GE(date.Month, 1);
}

TEST_F(SpectrumFileTest, AFullDiskFailsTheSaveAndKeepsThePreviousFiles)
{
    AddCurve(50, "A");
    const auto path = Dir / "full.ir";
    TScanDateTime date;
    ASSERT_EQ(Model->SaveSpectrumFile(path.string(), date), 0);
    const auto before = ReadBytes(path);
    // The 400-point curve alone adds 1600 value bytes, far more than the 100 bytes beyond the old
    // file size allowed inside the TFullDisk scope below.
    AddCurve(400, "B");
    TScanDateTime undated;
    {
        TFullDisk full(before.size() + 100);
        ASSERT_TRUE(full.Active());
        EXPECT_EQ(Model->SaveSpectrumFile(path.string(), undated), -1);
    }
    EXPECT_FALSE(ScanDateSet(undated));
    // The failed save must leave the earlier file intact byte for byte.
    EXPECT_EQ(ReadBytes(path), before);

    // The 100 % baseline file: its rewrite is skipped silently, the old one stays.
    TSpCurveZQ735* c = Graph->CurveAt(1);
    // The baseline file is built by hand: a zeroed record of sizeof(TMeasureParams) bytes, the
    // serialized descriptor, then the raw float values.
    TCurveInfo info{};
    c->GetInfo(info);
    std::vector<uint8_t> b(sizeof(TMeasureParams), 0);
    const TCurveInfoBytes ib = SerializeCurveInfo(info);
    b.insert(b.end(), ib.begin(), ib.end());
    const uint8_t* v = reinterpret_cast<const uint8_t*>(c->GetData());
    b.insert(b.end(), v, v + 4 * info.PointCount);
    WriteBytes(Dir / "BK100.dat", b);
    // A new model reads BK100.dat from the folder while it is constructed, which is why
    // HundredLine is non-null right afterwards.
    Model = std::make_unique<TApparaZQ735>(Sink, *Graph, Dir.string());
    ASSERT_NE(Model->HundredLine(), nullptr);
    {
        TFullDisk full(1000);
        // SaveHundredLine reports nothing, so the only check is that the file bytes are unchanged.
        Model->SaveHundredLine();
    }
    EXPECT_EQ(ReadBytes(Dir / "BK100.dat"), b);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Dir))
        ++files;
    // Only full.ir and BK100.dat may be in the folder; a third entry would be a leftover from an
    // interrupted write.
    EXPECT_EQ(files, 2u);  // no temporary left behind
}

TEST_F(SpectrumFileTest, ATimeDriveAsLongAsAStoredCurveMayBeIsSavedAndOpenedAgain)
{
    // The longest drive the parameter checks let through is written and read
    // back; a longer curve is refused by the writer rather than written
    // unreadable.
    for (const int points : {kMaxCurvePoints, kMaxCurvePoints + 1}) {
        Model->ClearAll();
        const int slot = Graph->NewCurve();
        ASSERT_GE(slot, 0);
        // This is a time-drive layout: the axis runs from 0 to points, with 0 upper and points
        // lower values.
        Graph->CurveAt(slot)->SetScanRange(0.0f, static_cast<float>(points), 0.0f, 100.0f, 0.0f, 0, points);
        const std::vector<float> v(static_cast<size_t>(points), 50.0f);
        Graph->CurveAt(slot)->AppendData(v.data(), points);
        TScanDateTime date;
        const auto f = Dir / ("t" + std::to_string(points) + ".ir");
        // kMaxCurvePoints must round-trip, while one more point must make the save fail with -1.
        if (points <= kMaxCurvePoints) {
            ASSERT_EQ(Model->SaveSpectrumFile(f.string(), date), 0);
            ASSERT_EQ(Model->OpenSpectrumFile(f.string(), date), 0);
            EXPECT_EQ(Graph->CurveAt(0)->GetCount(), points);
        } else {
            EXPECT_EQ(Model->SaveSpectrumFile(f.string(), date), -1);
        }
    }
}

TEST_F(SpectrumFileTest, OlderVersionOpensWithEmptyTexts)
{
    AddCurve(4, "old batch");
    TScanDateTime date{2020, 1, 2, 3, 4, 5};
    const auto cur = Dir / "cur.ir";
    ASSERT_EQ(Model->SaveSpectrumFile(cur.string(), date), 0);
    std::vector<uint8_t> b = ReadBytes(cur);
    // Older layout: "ZQ735FILE" and a 40-byte parameter record.
    std::memset(b.data(), 0, 20);
    std::memcpy(b.data(), "ZQ735FILE", 9);
    // Only the first 40 of the 692 record bytes are kept (offsets 40–79); the 652 bytes after
    // them, which hold the texts, are dropped.
    b.erase(b.begin() + 40 + 40, b.begin() + 40 + 692);
    const auto old = Dir / "old.ir";
    WriteBytes(old, b);

    TScanDateTime read;
    ASSERT_EQ(Model->OpenSpectrumFile(old.string(), read), 0);
    ASSERT_NE(Graph->CurveAt(0), nullptr);
    EXPECT_EQ(Graph->CurveAt(0)->GetCount(), 4);
    // The batch text was in the dropped part, so it comes back empty.
    EXPECT_EQ(Model->ParamsOfSlot(0)->BatchNo[0], 0);
    EXPECT_EQ(Model->ParamsOfSlot(0)->Speed, 0);
    // The date still reads correctly, because it lies in the trailing bytes and not in the cut
    // part.
    EXPECT_EQ(read.Year, 2020);
}

TEST_F(SpectrumFileTest, DamagedFilesAreRefusedAndLeaveTheGraphAlone)
{
    AddCurve(6, "keep");
    TScanDateTime date{2021, 1, 1, 0, 0, 0};
    const auto good = Dir / "good.ir";
    ASSERT_EQ(Model->SaveSpectrumFile(good.string(), date), 0);
    const std::vector<uint8_t> base = ReadBytes(good);
    // Offset 732 is where the first curve's descriptor starts; the cases below patch fields at
    // fixed offsets inside it.
    const size_t info = 40 + 692;  // the first descriptor

    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"wrong magic", [](auto& b) { std::memcpy(b.data(), "ZQ735FILEv1.2", 13); }},
        {"empty file", [](auto& b) { b.clear(); }},
        {"header only", [](auto& b) { b.erase(b.begin() + 30, b.end()); }},
        {"21 curves announced", [](auto& b) { Put<int32_t>(b, 36, 21); }},
        {"negative curve count", [](auto& b) { Put<int32_t>(b, 36, -1); }},
        {"two curves, one present", [](auto& b) { Put<int32_t>(b, 36, 2); }},
        {"cut inside the values", [](auto& b) { b.erase(b.end() - 12 - 8, b.end()); }},
        {"cut inside the descriptor", [&](auto& b) { b.erase(b.begin() + info + 100, b.end()); }},
        {"huge point count", [&](auto& b) { Put<int32_t>(b, info + 100, 0x7FFFFFFF); }},
        {"negative point count", [&](auto& b) { Put<int32_t>(b, info + 100, -5); }},
        {"huge capacity", [&](auto& b) { Put<int32_t>(b, info + 104, 0x40000000); }},
        {"counts beyond the capacity", [&](auto& b) { Put<int32_t>(b, info + 216, 5000); }},
        {"not a number in the view", [](auto& b) { Put<uint32_t>(b, 20, 0x7FC00000u); }},
        // The record's duration becomes the time axis's point count.
        {"a time drive of 1e35 s", [](auto& b) { Put<float>(b, 40 + 28, 1.66153e35f); }},
        {"not a number in the record", [](auto& b) { Put<uint32_t>(b, 40 + 8, 0x7FC00000u); }},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b = base;
        c.damage(b);
        const auto path = Dir / "bad.ir";
        WriteBytes(path, b);
        // The date is preset to ones, so any write to it during a refused open shows up.
        TScanDateTime read{1, 1, 1, 1, 1, 1};
        const size_t messages = Sink.Messages.size();
        // A damaged file returns -2, while a missing one returns -1; either way the 6-point curve
        // must stay in slot 0.
        EXPECT_EQ(Model->OpenSpectrumFile(path.string(), read), -2) << c.what;
        ASSERT_NE(Graph->CurveAt(0), nullptr) << c.what;
        EXPECT_EQ(Graph->CurveAt(0)->GetCount(), 6) << c.what;
        EXPECT_EQ(read.Year, 1) << c.what;
        Sink.Pump();
        // After Pump delivers the queued messages, the count must be unchanged: a refused file
        // posts nothing.
        EXPECT_EQ(Sink.Messages.size(), messages) << c.what;
    }
    TScanDateTime read;
    EXPECT_EQ(Model->OpenSpectrumFile((Dir / "missing.ir").string(), read), -1);
}

TEST_F(SpectrumFileTest, HundredLineRoundTripAndShortFiles)
{
    AddCurve(9, "");
    TSpCurveZQ735* c = Graph->CurveAt(0);
    TCurveInfo info{};
    c->GetInfo(info);
    // Store the curve as the 100 % baseline file, then read it with a new model.
    std::vector<uint8_t> b(692, 0);
    TMeasureParams p;
    // The record bytes are copied from a default-constructed TMeasureParams.
    std::memcpy(b.data(), &p, 692);
    const TCurveInfoBytes ib = SerializeCurveInfo(info);
    b.insert(b.end(), ib.begin(), ib.end());
    const uint8_t* v = reinterpret_cast<const uint8_t*>(c->GetData());
    b.insert(b.end(), v, v + 4 * 9);
    WriteBytes(Dir / "BK100.dat", b);

    Model = std::make_unique<TApparaZQ735>(Sink, *Graph, Dir.string());
    ASSERT_NE(Model->HundredLine(), nullptr);
    EXPECT_EQ(Model->HundredLine()->GetCount(), 9);
    Model->SaveHundredLine();
    // Saving the baseline that was just loaded must reproduce the hand-built file exactly.
    EXPECT_EQ(ReadBytes(Dir / "BK100.dat"), b);

    // The cut sizes are: empty, inside the record, one byte short of record plus descriptor (692 +
    // 220 = 912), and one byte short of the last value. Every one of them must leave no baseline.
    for (size_t size : {size_t{0}, size_t{500}, size_t{911}, b.size() - 1}) {
        std::vector<uint8_t> s(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(size));
        WriteBytes(Dir / "BK100.dat", s);
        Model = std::make_unique<TApparaZQ735>(Sink, *Graph, Dir.string());
        EXPECT_EQ(Model->HundredLine(), nullptr) << size;
    }
    // Whole files whose record holds numbers no measurement has.
    for (size_t at : {size_t{8}, size_t{28}}) {
        std::vector<uint8_t> s = b;
        Put<float>(s, at, at == 8 ? std::nanf("") : 1.66153e35f);
        WriteBytes(Dir / "BK100.dat", s);
        Model = std::make_unique<TApparaZQ735>(Sink, *Graph, Dir.string());
        EXPECT_EQ(Model->HundredLine(), nullptr) << at;
    }
}

}  // namespace
