// The operator's measurement parameters kept between runs: the file holds
// what the operator set (never what a 100 % baseline scan runs with), comes
// back whole at the next start, and a file that is not one, or whose record
// holds a setting no dialog gives, leaves the defaults in force.

#include "acquisition/RememberedParams.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

#include "tests/acquisition/EngineFixture.h"

namespace {

TMeasureParams OperatorsParams()
{
    TMeasureParams p;
    p.Mode = 1;
    p.Speed = 4;
    p.Slit = 5;
    p.Response = 3;
    p.ScanMode = 1;
    p.XStart = 3100.0f;
    p.XEnd = 1200.5f;
    p.YStart = -0.5f;
    p.YEnd = 2.5f;
    p.ScanCount = 3;
    std::strcpy(p.BatchNo, "B-7");
    std::strcpy(p.Note, "\xC4\xA4");  // a GBK character
    return p;
}

TEST(RememberedParamsFile, ARecordComesBackWholeAndDamageIsRefused)
{
    const TMeasureParams p = OperatorsParams();
    const std::vector<uint8_t> bytes = SerializeRememberedParams(p);
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kRememberedParamsFileSize));
    const std::optional<TMeasureParams> back = ParseRememberedParams(bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::memcmp(&*back, &p, sizeof p), 0);

    // Each case breaks one thing; the checksum is made right again where the
    // record itself is what must be refused.
    struct Case {
        const char* Name;
        std::function<void(std::vector<uint8_t>&)> Damage;
        bool FixSum;
    };
    const auto record = [](std::vector<uint8_t>& b) {
        return reinterpret_cast<TMeasureParams*>(b.data() + 16);
    };
    const Case cases[] = {
        {"short", [](auto& b) { b.pop_back(); }, false},
        {"long", [](auto& b) { b.push_back(0); }, false},
        {"empty", [](auto& b) { b.clear(); }, false},
        {"header", [](auto& b) { b[0] = 'X'; }, true},
        {"checksum", [](auto& b) { b[100] ^= 1; }, false},
        {"mode", [&](auto& b) { record(b)->Mode = 3; }, true},
        {"speed", [&](auto& b) { record(b)->Speed = 5; }, true},
        {"slit 0", [&](auto& b) { record(b)->Slit = 0; }, true},
        {"slit 6", [&](auto& b) { record(b)->Slit = 6; }, true},
        {"response", [&](auto& b) { record(b)->Response = 4; }, true},
        {"scan mode", [&](auto& b) { record(b)->ScanMode = 3; }, true},
        {"count", [&](auto& b) { record(b)->ScanCount = 0; }, true},
        {"x nan", [&](auto& b) { record(b)->XStart = std::nanf(""); }, true},
        {"x beyond 4000", [&](auto& b) { record(b)->XStart = 4000.5f; }, true},
        {"x rising", [&](auto& b) { record(b)->XEnd = 3200.0f; }, true},
        {"y infinite", [&](auto& b) { record(b)->YEnd = std::numeric_limits<float>::infinity(); }, true},
        {"y beyond Abs", [&](auto& b) { record(b)->YEnd = 5.0f; }, true},
        {"time beyond drive",
         [&](auto& b) {
             TMeasureParams* r = record(b);
             r->ScanMode = 2;
             r->XStart = 0.0f;
             r->XEnd = 2000.0f;
             r->ScanTime = 1000.0f;
         },
         true},
        {"batch unterminated", [&](auto& b) { std::memset(record(b)->BatchNo, 'A', 150); }, true},
        {"note unterminated", [&](auto& b) { std::memset(record(b)->Note, 'A', 500); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<uint8_t> b = bytes;
        c.Damage(b);
        if (c.FixSum) {
            uint32_t sum = 0;
            for (int i = 0; i < kRememberedParamsFileSize - 4; ++i)
                sum += b[static_cast<size_t>(i)];
            std::memcpy(b.data() + kRememberedParamsFileSize - 4, &sum, 4);
        }
        EXPECT_FALSE(ParseRememberedParams(b).has_value());
    }
}

class RememberedParams : public TModelFolderTest {
protected:
    RememberedParams() : TModelFolderTest("zq735-params-") {}
    void Start(bool remember = true)
    {
        NewModel();
        if (remember)
            Model->RememberParams();
    }
    std::filesystem::path File() const { return Dir / kRememberedParamsFileName; }
    std::string FileBytes() const
    {
        std::ifstream f(File(), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
};

TEST_F(RememberedParams, TheOperatorsLastParametersComeBackAtTheNextStart)
{
    Start();
    const TMeasureParams defaults;
    const TMeasureParams atStart = Model->CurrentParams();
    EXPECT_EQ(std::memcmp(&atStart, &defaults, sizeof defaults), 0);

    const TMeasureParams p = OperatorsParams();
    Model->SetParams(p);
    // The zoom and the range panel change the ranges the next scan runs over.
    Model->SetRanges(1500.0f, 3000.0f, 2.0f, 0.0f);
    Start();
    TMeasureParams expected = p;
    expected.XStart = 3000.0f;
    expected.XEnd = 1500.0f;
    expected.YStart = 0.0f;
    expected.YEnd = 2.0f;
    const TMeasureParams now = Model->CurrentParams();
    EXPECT_EQ(std::memcmp(&now, &expected, sizeof now), 0);
    // The graph's view follows them, as after the parameter dialog.
    EXPECT_EQ(Graph->GetViewRange().XFrom, 3000.0f);
    EXPECT_EQ(Graph->GetViewRange().XTo, 1500.0f);

    // A 100 % baseline scan runs with its own settings: they are not the
    // operator's and never reach the file.
    const std::string before = FileBytes();
    Model->ArmHundredScan();
    EXPECT_EQ(Model->CurrentParams().Speed, 0);
    EXPECT_EQ(FileBytes(), before);
    Start();
    EXPECT_EQ(Model->CurrentParams().Speed, 4);
}

TEST_F(RememberedParams, ADamagedFileLeavesTheDefaultsAndTheFrontEndDoesNotRemember)
{
    // The command-line front end neither takes nor writes them.
    Start(false);
    Model->SetParams(OperatorsParams());
    EXPECT_FALSE(std::filesystem::exists(File()));

    Start();
    Model->SetParams(OperatorsParams());
    std::filesystem::resize_file(File(), kRememberedParamsFileSize - 1);
    Start();
    EXPECT_EQ(Model->CurrentParams().Speed, TMeasureParams{}.Speed);
    // Not a regular file: refused at once, not waited on.
    std::filesystem::remove(File());
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    Start();
    EXPECT_EQ(Model->CurrentParams().Speed, TMeasureParams{}.Speed);
}

}  // namespace
