// The method file: a calibrated method written and read back is the same
// method and predicts the same; damaged and hostile files are refused.

#include "quant/QuantMethod.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quant/Calibration.h"
#include "tests/quant/QuantSpectra.h"

namespace {

// Builds twelve noisy standards with one noise source shared across them all. The first
// concentration steps 0.1 to 1.2. The second is 0.2 + 0.15 × ((5i) mod 7); for example, i = 1
// gives 0.95 and i = 2 gives 0.65. Because 5i mod 7 visits every residue, the two concentrations
// do not rise together.
std::vector<TQuantStandard> Standards()
{
    quanttest::TNoise noise(0.001);
    std::vector<TQuantStandard> s;
    for (int i = 0; i < 12; ++i)
        s.push_back(quanttest::Mixture(0.1 + 0.1 * i, 0.2 + 0.15 * ((5 * i) % 7), &noise));
    return s;
}

// Makes a two-analyte method, a PLS one with excluded spans and a weighted band-height one, and
// calibrates it. An empty returned string means success, here and in every quant call below.
TQuantMethod Calibrated()
{
    TQuantMethod m;
    // The name carries an '=' and CJK text, so the equality check after the round trip also covers
    // it.
    m.Name = "石英与方解石 = 2 组分";
    TQuantAnalyte a;
    a.Name = "石英";
    a.Unit = "mg";
    a.Measure = EQuantMeasure::Pls;
    a.Region = {1900, 1300};
    a.Excluded = {{1610, 1590}, {1450, 1440}};
    a.MaxFactors = 5;
    a.Folds = 4;
    TQuantAnalyte b;
    b.Name = "方解石";
    b.Unit = "%";
    b.Measure = EQuantMeasure::Height;
    b.Fit = EQuantFit::Weighted;
    b.Bands = {{1650, 1560, 1800}};
    m.Analytes = {a, b};
    EXPECT_EQ(CalibrateQuantMethod(m, Standards()), "");
    return m;
}

std::filesystem::path TempFile(const std::string& name)
{
    // The process id in the name keeps test processes that run side by side from sharing a file.
    return std::filesystem::temp_directory_path() /
           ("zq735-quant-" + std::to_string(::getpid()) + "-" + name);
}

TEST(QuantMethodFile, CalibratedMethodRoundTripsAndPredictsTheSame)
{
    const TQuantMethod m = Calibrated();
    ASSERT_TRUE(m.Analytes[0].Calibration.Done && m.Analytes[1].Calibration.Done);
    const std::filesystem::path path = TempFile("round.zqm");
    ASSERT_EQ(WriteQuantMethod(m, path.string()), "");
    TQuantMethod back;
    ASSERT_EQ(ReadQuantMethod(path.string(), back), "");
    std::filesystem::remove(path);
    EXPECT_TRUE(back == m);
    // Formatting the original and the read-back method must give the same text, byte for byte.
    std::string t1, t2;
    ASSERT_EQ(FormatQuantMethod(m, t1), "");
    ASSERT_EQ(FormatQuantMethod(back, t2), "");
    EXPECT_EQ(t1, t2);
    // The first 21 characters are the header line with its newline: "ZQ735-QUANT-METHOD 1\n".
    EXPECT_EQ(t1.substr(0, 21), "ZQ735-QUANT-METHOD 1\n");

    // The predictions are compared with exact equality, so reading back must restore every number
    // exactly, not just closely.
    const TQuantStandard unknown = quanttest::Mixture(0.55, 0.6);
    const auto p1 = PredictQuant(m, unknown.X, unknown.Y), p2 = PredictQuant(back, unknown.X, unknown.Y);
    for (size_t i = 0; i < p1.size(); ++i) {
        ASSERT_EQ(p1[i].Error, "");
        EXPECT_EQ(p1[i].Value, p2[i].Value);
        EXPECT_EQ(p1[i].High, p2[i].High);
    }
    EXPECT_NEAR(p1[0].Value, unknown.Concentrations[0], 0.05);

    // An uncalibrated method keeps its settings only.
    TQuantMethod bare = m;
    // Clearing each calibration leaves only the settings; ParseQuantMethod reads that text from
    // memory, with no file.
    for (TQuantAnalyte& a : bare.Analytes)
        a.Calibration = {};
    ASSERT_EQ(FormatQuantMethod(bare, t1), "");
    ASSERT_EQ(ParseQuantMethod(t1, back), "");
    EXPECT_TRUE(back == bare);
}

// Replaces the first line that starts with `key=` by `key=value`.
std::string WithLine(std::string text, const std::string& key, const std::string& value)
{
    // The key is searched with a newline in front, so only a whole key at the start of a line
    // matches, never the header. For example, with "a\nr2=0.9\n" and key r2, at is 1 and end is 8,
    // so characters 2 to 7 ("r2=0.9") are replaced.
    const size_t at = text.find("\n" + key + "=");
    EXPECT_NE(at, std::string::npos) << key;
    const size_t end = text.find('\n', at + 1);
    return text.replace(at + 1, end - at - 1, key + "=" + value);
}

TEST(QuantMethodFile, RefusesDamagedAndHostileFiles)
{
    // A small calibrated method: one height analyte.
    TQuantMethod m = Calibrated();
    // Drops the PLS analyte and each standard's first concentration, so the concentrations line up
    // with the one analyte that is left.
    m.Analytes.erase(m.Analytes.begin());
    std::vector<TQuantStandard> st = Standards();
    for (TQuantStandard& s : st)
        s.Concentrations.erase(s.Concentrations.begin());
    ASSERT_EQ(CalibrateQuantMethod(m, st), "");
    std::string good;
    ASSERT_EQ(FormatQuantMethod(m, good), "");
    TQuantMethod probe;
    // The unspoilt text must parse, so each refusal below comes from its own edit alone.
    ASSERT_EQ(ParseQuantMethod(good, probe), "");

    // The body starts at the first newline, so a case can swap the header and keep everything
    // else.
    const std::string body = good.substr(good.find('\n'));
    struct {
        const char* What;
        std::string Text;
    } const cases[] = {
        {"empty", ""},
        {"another kind of file", "hello\n"},
        {"a later version", "ZQ735-QUANT-METHOD 2" + body},
        {"a version that is no number", "ZQ735-QUANT-METHOD 1x" + body},
        {"NaN in the coefficients", WithLine(good, "coef", "2 nan 0.1")},
        {"infinity", WithLine(good, "r2", "inf")},
        {"a negative count", WithLine(good, "bands", "-1")},
        {"a huge count of analytes", WithLine(good, "analytes", "1000000000")},
        {"a huge count of numbers", WithLine(good, "concentrations", "4000000000 1")},
        {"a count beyond 64 bits", WithLine(good, "measures", "99999999999999999999999 1")},
        {"fewer numbers than counted", WithLine(good, "coef", "3 1 2")},
        {"more numbers than counted", WithLine(good, "coef", "1 1 2")},
        {"coefficients that do not fit the fit", WithLine(good, "coef", "3 1 2 3")},
        {"more degrees of freedom than standards", WithLine(good, "dof", "100")},
        {"an unknown measure", WithLine(good, "measure", "volume")},
        {"a key out of place", WithLine(good, "unit", "%\nfoo=1")},
        {"a name that is not UTF-8", WithLine(good, "name", "\xff\xfe")},
        {"a band with its baseline points on one spot", WithLine(good, "band", "1650 1600 1600")},
        {"truncated in the middle", good.substr(0, good.size() / 2)},
        {"truncated in the last line", good.substr(0, good.size() - 1)},
        {"no closing line", good.substr(0, good.size() - 4)},
        {"something after the closing line", good + "name=again\n"},
        {"over-long", good + std::string(QuantMaxFileBytes, '#')},
    };
    // A refused parse must leave its output as it was; the Name set just before checks this.
    for (const auto& k : cases) {
        TQuantMethod out;
        out.Name = "untouched";
        EXPECT_NE(ParseQuantMethod(k.Text, out), "") << k.What;
        EXPECT_EQ(out.Name, "untouched") << k.What;
    }

    // The file reader stops at the size limit without reading it all, and
    // refuses what is no regular file.
    const std::filesystem::path big = TempFile("big.zqm");
    {
        // Seeking past the end and writing one byte makes the file longer than QuantMaxFileBytes
        // without writing those bytes.
        std::ofstream f(big, std::ios::binary);
        f << good;
        f.seekp(static_cast<std::streamoff>(QuantMaxFileBytes) + 10);
        f << '\n';
    }
    TQuantMethod out;
    EXPECT_NE(ReadQuantMethod(big.string(), out), "");
    std::filesystem::remove(big);
    // The temporary directory exists but is not a regular file.
    EXPECT_NE(ReadQuantMethod(std::filesystem::temp_directory_path().string(), out), "");
}

TEST(QuantMethodFile, WriterRefusesWhatItCouldNotReadBack)
{
    TQuantMethod m = Calibrated();
    std::string text;
    struct {
        const char* What;
        void (*Spoil)(TQuantMethod&);
    } const cases[] = {
        {"a line break in a name", [](TQuantMethod& x) { x.Analytes[0].Name = "a\nb"; }},
        {"no analyte", [](TQuantMethod& x) { x.Analytes.clear(); }},
        {"a height with two bands",
         [](TQuantMethod& x) {
             x.Analytes[1].Bands.push_back({1, 2, 3});
         }},
        {"a NaN statistic", [](TQuantMethod& x) { x.Analytes[1].Calibration.Sec = std::nan(""); }},
        {"rotations of the wrong size",
         [](TQuantMethod& x) { x.Analytes[0].Calibration.Rotations.pop_back(); }},
    };
    // Each case spoils a fresh copy of the calibrated method and expects the formatter to refuse
    // it.
    for (const auto& k : cases) {
        TQuantMethod spoilt = m;
        k.Spoil(spoilt);
        EXPECT_NE(FormatQuantMethod(spoilt, text), "") << k.What;
    }
}

}  // namespace

TEST(QuantMeasureText, ReadsWhatItWritesAndRefusesTheRest)
{
    const std::pair<EQuantMeasure, const char*> good[] = {
        {EQuantMeasure::Height, "798,820,760"},
        {EQuantMeasure::Area, "820,760"},
        {EQuantMeasure::Ratio, "1700,1900,1500/1650.5,1900,1500"},
        {EQuantMeasure::MultiBand, "1700,1900,1500/1650,1900,1500/1400,1500,1300"},
        {EQuantMeasure::Pls, "1800-600;1610-1590;1200-1100"},
    };
    // Heights are peak,base,base; a ratio joins two bands with '/'; PLS gives a region and then
    // ';'-separated exclusions. The text must format back exactly, so 1650.5 keeps its decimal.
    for (const auto& [measure, text] : good) {
        TQuantAnalyte a;
        ASSERT_EQ(ParseQuantMeasure(measure, text, a), "") << text;
        EXPECT_EQ(a.Measure, measure);
        EXPECT_EQ(FormatQuantMeasure(a), text);
    }
    const std::pair<EQuantMeasure, const char*> bad[] = {
        {EQuantMeasure::Height, "798,820"},
        {EQuantMeasure::Height, "798,820,nan"},
        {EQuantMeasure::Area, "820"},
        {EQuantMeasure::Ratio, "1700,1900,1500"},
        {EQuantMeasure::MultiBand, "1700,1900/"},
        {EQuantMeasure::Pls, "1800"},
        {EQuantMeasure::Pls, "1800-600;x"},
        {EQuantMeasure::Height, ""},
    };
    for (const auto& [measure, text] : bad) {
        TQuantAnalyte a;
        // A band is set before parsing, so that a refused text can be shown to leave the analyte
        // unchanged.
        a.Bands = {{1, 2, 3}};
        EXPECT_NE(ParseQuantMeasure(measure, text, a), "") << text;
        EXPECT_EQ(a.Bands.size(), 1u) << "a refused text leaves the analyte as it was";
    }
}
