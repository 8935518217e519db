// The built-in reference materials: each shows its known bands where they belong, none could be
// taken for another sample, and their names are sample texts that win over files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/SampleSpectrum.h"
#include "sim/SimPtyHost.h"
#include "tests/sim/BandValley.h"

namespace {

TSampleSpectrum Load(const std::string& source)
{
    TSampleSpectrum s;
    std::string error;
    EXPECT_TRUE(TSimPtyHost::LoadSample(source, s, error)) << source << ": " << error;
    return s;
}

enum EDepth { Strong, Weak };

struct TBand {
    int Centre;
    EDepth Depth;
};

struct TMaterial {
    const char* Name;
    int Deepest;  // the band the material is recognised by: the lowest %T of the whole spectrum
    std::vector<TBand> Bands;
};

// The published positions of the bands these minerals are known by.
const TMaterial kMaterials[] = {
    {"calcite", 1425, {{1425, Strong}, {876, Strong}, {712, Strong}, {1795, Weak}, {2512, Weak}}},
    {"gypsum",
     1120,
     {{3545, Strong},
      {3405, Strong},
      {1685, Weak},
      {1620, Strong},
      {1120, Strong},
      {669, Strong},
      {602, Strong}}},
    {"kaolinite",
     1008,
     {{3695, Strong},
      {3669, Weak},
      {3652, Weak},
      {3620, Strong},
      {1100, Strong},
      {1032, Strong},
      {1008, Strong},
      {937, Strong},
      {913, Strong},
      {795, Weak},
      {755, Weak},
      {539, Strong},
      {470, Strong},
      {430, Strong}}},
};

TEST(ReferenceSamples, EachBandIsAValleyAtItsKnownPlaceOnAPelletBaseline)
{
    for (const TMaterial& m : kMaterials) {
        SCOPED_TRACE(m.Name);
        const TSampleSpectrum s = Load(m.Name);
        for (const TBand& b : m.Bands) {
            SCOPED_TRACE(b.Centre);
            const double t = ValleyAt(s, b.Centre);
            if (b.Depth == Strong) {
                EXPECT_LT(t, 40.0);
                EXPECT_GT(t, 1.0);  // not flattened at zero: the minimum stays measurable
            } else {
                EXPECT_GE(t, 40.0);
                EXPECT_LT(t, 85.0);
            }
        }
        int deepest = 400;
        for (int x = 400; x <= 4000; ++x)
            if (s.TransmittanceAt(x) < s.TransmittanceAt(deepest))
                deepest = x;
        EXPECT_LE(std::abs(deepest - m.Deepest), 1) << "deepest valley at " << deepest;
        // Away from the bands the light a pressed KBr disc passes, less of it at higher wavenumbers.
        EXPECT_GT(s.TransmittanceAt(2650), 88.0);
        EXPECT_LT(s.TransmittanceAt(2650), 95.0);
        EXPECT_GT(s.TransmittanceAt(3950), 85.0);
        EXPECT_LT(s.TransmittanceAt(3950), s.TransmittanceAt(2650));
    }
}

// A library search over these must not confuse them: every two of the materials, the film and a
// quartz pellet of any amount differ by a wide margin somewhere in the range.
TEST(ReferenceSamples, NoneCouldBeTakenForAnotherSample)
{
    std::vector<std::pair<std::string, TSampleSpectrum>> others = {{"polystyrene", Load("")}};
    for (int mg = 0; mg <= static_cast<int>(kMaxQuartzMg); ++mg)
        others.emplace_back("quartz:" + std::to_string(mg), BuiltinQuartzPellet(mg));
    for (const TMaterial& m : kMaterials)
        others.emplace_back(m.Name, Load(m.Name));

    for (const TMaterial& m : kMaterials) {
        const TSampleSpectrum s = Load(m.Name);
        for (const auto& [name, other] : others) {
            if (name == m.Name)
                continue;
            double widest = 0.0;
            for (int x = 400; x <= 4000; ++x)
                widest = std::max(widest, std::abs(s.TransmittanceAt(x) - other.TransmittanceAt(x)));
            EXPECT_GT(widest, 50.0) << m.Name << " against " << name;
        }
    }
}

// The names are taken exactly and before the file system is asked: a file called "calcite" in the
// current folder does not replace the material, and "./calcite" still reaches it; a near-name is a file.
TEST(ReferenceSamples, ANameWinsOverAFileOfThatNameWhichAPathStillReaches)
{
    const auto dir =
        std::filesystem::temp_directory_path() / ("zq735_reference_samples_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "calcite") << "400 50\n4000 50\n";
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir);

    TSampleSpectrum s;
    std::string error;
    EXPECT_TRUE(TSimPtyHost::LoadSample("calcite", s, error)) << error;
    EXPECT_LT(s.TransmittanceAt(876), 20.0);
    EXPECT_TRUE(TSimPtyHost::LoadSample("./calcite", s, error)) << error;
    EXPECT_DOUBLE_EQ(s.TransmittanceAt(876), 50.0);
    for (const char* fileName : {"Calcite", "calcite.csv", "gypsum:1", " kaolinite"}) {
        error.clear();
        EXPECT_FALSE(TSimPtyHost::LoadSample(fileName, s, error)) << fileName;
        EXPECT_NE(error.find(fileName), std::string::npos) << error;
    }

    std::filesystem::current_path(before);
    std::filesystem::remove_all(dir);
}

// A mixture is what Beer and Lambert say one pellet of its parts would be: at every wavenumber its
// absorbance is the parts' absorbances, each times its fraction; what is no mixture is refused
// with the part at fault.
TEST(ReferenceSamples, AMixtureAddsItsPartsAbsorbancesInTheirFractions)
{
    const TSampleSpectrum calcite = Load("calcite"), gypsum = Load("gypsum"), quartz = Load("quartz:2");
    const auto absorbance = [](const TSampleSpectrum& s, double x) {
        return -std::log10(s.TransmittanceAt(x) / 100.0);
    };
    struct TCase {
        const char* Text;
        std::vector<std::pair<const TSampleSpectrum*, double>> Parts;
    };
    const TCase cases[] = {
        {"calcite:0.3,gypsum:0.7", {{&calcite, 0.3}, {&gypsum, 0.7}}},
        {"quartz:2:0.5,calcite:0.25,empty:1", {{&quartz, 0.5}, {&calcite, 0.25}}},
        {"gypsum:1,calcite:0", {{&gypsum, 1.0}}},
    };
    for (const TCase& c : cases) {
        const TSampleSpectrum mix = Load(c.Text);
        for (double x : {3405.0, 2000.0, 1425.0, 1120.0, 876.5, 798.0, 460.0}) {
            double expected = 0.0;
            for (const auto& [part, f] : c.Parts)
                expected += f * absorbance(*part, x);
            EXPECT_NEAR(absorbance(mix, x), expected, 1e-9) << c.Text << " at " << x;
        }
    }

    const char* const refused[][2] = {
        {"calcite,gypsum:1", "calcite"},           {"calcite:x,gypsum:1", "calcite:x"},
        {"calcite:-0.1,gypsum:1", "calcite:-0.1"}, {"calcite:11,gypsum:1", "calcite:11"},
        {"calcite:nan,gypsum:1", "calcite:nan"},   {"calcite:1,", "''"},
        {"nosuch:1,gypsum:1", "nosuch"},           {"a:1,b:1,c:1,d:1,e:1,f:1,g:1,h:1,i:1", "at most 8"},
    };
    for (const auto& [text, named] : refused) {
        TSampleSpectrum s;
        std::string error;
        EXPECT_FALSE(TSimPtyHost::LoadSample(text, s, error)) << text;
        EXPECT_NE(error.find(named), std::string::npos) << text << ": " << error;
    }
}

}  // namespace
