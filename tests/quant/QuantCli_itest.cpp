// zq735-cli quant-method from end to end, on spectra written as CSV files
// whose make-up is known: a method made, calibrated from standards and
// checked on a validation set, then used on unknowns; and what it refuses.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Run.h"

namespace {

namespace fs = std::filesystem;

class QuantCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("zq735_quant_cli_" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // A spectrum in absorbance, 4000-400 cm-1 every 2 cm-1: a band at 1500
    // cm-1 of height a, an overlapping one at 1460 of height b, on a gently
    // sloping baseline.
    std::string Spectrum(const std::string& name, double a, double b)
    {
        const fs::path path = Dir / (name + ".csv");
        std::ofstream out(path);
        out << "wavenumber (cm-1)," << name << " (Abs)\n";
        for (int x = 4000; x >= 400; x -= 2) {
            const double ga = std::exp(-std::pow((x - 1500) / 12.0, 2)),
                         gb = std::exp(-std::pow((x - 1460) / 20.0, 2));
            out << x << "," << 0.05 + 1e-5 * x + a * ga + b * gb << "\n";
        }
        return path.string();
    }

    TRun Cli(const std::string& args) { return RunCli("quant-method " + args, (Dir / "data").string()); }

    // The numbers of the CSV row that starts with `start`.
    static std::vector<std::string> Row(const std::string& out, const std::string& start)
    {
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(start, 0) == 0) {
                std::vector<std::string> cells;
                std::istringstream fields(line);
                for (std::string f; std::getline(fields, f, ',');)
                    cells.push_back(f);
                return cells;
            }
        return {};
    }

    fs::path Dir;
};

bool IsPdf(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    char head[5] = {};
    return in.read(head, 5) && std::string(head, 5) == "%PDF-";
}

TEST_F(QuantCli, ABandHeightMethodIsCalibratedValidatedAndPredicts)
{
    const std::string method = (Dir / "q.zqm").string();
    ASSERT_EQ(Cli("new " + method + " --name 石英 --analyte quartz:mg --height 1500,1540,1440").Status, 0);
    std::string standards;
    for (double c : {0.5, 1.0, 2.0, 4.0})
        standards += " " + Spectrum("std" + std::to_string(c), 0.1 * c, 0.0) + "=" + std::to_string(c);
    const TRun cal =
        Cli("calibrate " + method + standards + " --validate " + Spectrum("v1", 0.3, 0) + "=3" +
            " --validate " + Spectrum("v2", 0.15, 0) + "=1.5 --report " + (Dir / "cal.pdf").string());
    ASSERT_EQ(cal.Status, 0) << cal.Out;
    EXPECT_TRUE(IsPdf(Dir / "cal.pdf"));
    // Noise-free standards lie on the line; the statistics are there in the analyte's unit.
    EXPECT_NE(cal.Out.find("R2 1.000000"), std::string::npos) << cal.Out;
    EXPECT_NE(cal.Out.find("LOD "), std::string::npos);
    EXPECT_NE(cal.Out.find(" mg, LOQ "), std::string::npos);
    EXPECT_NE(cal.Out.find("validation: 2 samples, RMSEP "), std::string::npos);

    const std::string inside = Spectrum("u1", 0.15, 0), above = Spectrum("u2", 0.8, 0);
    const TRun pred = Cli("predict " + method + " " + inside + " " + above + " --csv --report " +
                          (Dir / "res.pdf").string());
    ASSERT_EQ(pred.Status, 0) << pred.Out;
    EXPECT_TRUE(IsPdf(Dir / "res.pdf"));
    const std::vector<std::string> a = Row(pred.Out, inside), b = Row(pred.Out, above);
    ASSERT_EQ(a.size(), 7u) << pred.Out;
    ASSERT_EQ(b.size(), 7u) << pred.Out;
    EXPECT_NEAR(std::stod(a[2]), 1.5, 1e-6);
    EXPECT_LT(std::stod(a[3]), std::stod(a[2]));
    EXPECT_GT(std::stod(a[4]), std::stod(a[2]));
    EXPECT_EQ(a[6], "inside");
    EXPECT_NEAR(std::stod(b[2]), 8.0, 1e-5);
    EXPECT_EQ(b[6], "above");

    // Kept in the data folder's archive: the method once, its results with it, its file back out.
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Cli("predict " + method + " " + inside + " --to-archive").Status, 0);
    const TRun methods = Cli("archived --csv");
    ASSERT_EQ(methods.Status, 0) << methods.Out;
    EXPECT_EQ(Row(methods.Out, "1,").size(), 5u) << methods.Out;
    EXPECT_EQ(Row(methods.Out, "1,")[3], "2") << methods.Out;
    EXPECT_TRUE(Row(methods.Out, "2,").empty()) << "the same method is kept once";
    const TRun results = Cli("archived 1 --csv");
    ASSERT_EQ(results.Status, 0);
    const std::vector<std::string> kept = Row(results.Out, "1,");
    ASSERT_EQ(kept.size(), 9u) << results.Out;  // the empty error column ends the line
    EXPECT_NEAR(std::stod(kept[4]), 1.5, 1e-6);
    EXPECT_EQ(kept[8], "inside");
    const std::string back = (Dir / "back.zqm").string();
    ASSERT_EQ(Cli("archived 1 -o " + back).Status, 0);
    EXPECT_EQ(Cli("show " + back).Status, 0);
    EXPECT_EQ(Cli("archived 9 -o " + back).Status, 2);
}

// The specified working curve made in one step from the method and the
// standards' spectra: the table the window opens holds each standard's band
// height beside its mass, and the curve through them.
TEST_F(QuantCli, AHeightMethodMakesTheWorkingCurveInOneStep)
{
    const std::string method = (Dir / "q.zqm").string(), curve = (Dir / "q.irc").string();
    ASSERT_EQ(Cli("new " + method + " --analyte quartz:mg --height 1500,1540,1440").Status, 0);
    std::string standards;
    for (double c : {1.0, 2.0, 4.0})
        standards += " " + Spectrum("w" + std::to_string(c), 0.05 * c, 0.0) + "=" + std::to_string(c);
    const TRun made = Cli("working-curve " + method + standards + " -o " + curve);
    ASSERT_EQ(made.Status, 0) << made.Out;
    EXPECT_NE(made.Out.find("3 standards"), std::string::npos) << made.Out;
    const TRun shown = RunCli("quant " + curve, "");
    ASSERT_EQ(shown.Status, 0) << shown.Out;
    EXPECT_NE(shown.Out.find("rows: 3, standards: 3, curve built"), std::string::npos) << shown.Out;
    EXPECT_NE(shown.Out.find("\t0.19999"), std::string::npos) << shown.Out;  // 4 mg: 0.05 x 4 Abs
    // A method that measures no single height makes no working curve.
    ASSERT_EQ(Cli("new " + method + " --analyte quartz:mg --area 1540,1440").Status, 0);
    EXPECT_EQ(Cli("working-curve " + method + standards + " -o " + curve).Status, 1);
}

TEST_F(QuantCli, PlsSeparatesTwoOverlappingBandsAndPredictsAValidationSet)
{
    const std::string method = (Dir / "mix.zqm").string();
    ASSERT_EQ(
        Cli("new " + method + " --analyte a:% --pls 1700-1300 --factors 4 --analyte b:% --pls 1700-1300")
            .Status,
        0);
    const double design[][2] = {{0.2, 0.8}, {0.4, 0.3}, {0.6, 0.6}, {0.8, 0.2}, {0.1, 0.5},
                                {0.5, 0.1}, {0.3, 0.4}, {0.7, 0.7}, {0.9, 0.4}, {0.4, 0.9}};
    std::string args;
    int k = 0;
    for (const auto& [a, b] : design)
        args += " " + Spectrum("s" + std::to_string(k++), a, b) + "=" + std::to_string(a) + "," +
                std::to_string(b);
    const std::string v1 = Spectrum("v1", 0.25, 0.55), v2 = Spectrum("v2", 0.75, 0.5);
    args += " --validate " + v1 + "=0.25,0.55 --validate " + v2 + "=0.75,0.5";
    const TRun cal = Cli("calibrate " + method + args + " --csv");
    ASSERT_EQ(cal.Status, 0) << cal.Out;
    // Noise-free mixtures: every validation sample comes back as made.
    for (const std::string analyte : {"a,", "b,"})
        for (const std::string& v : {v1, v2}) {
            const std::vector<std::string> row = Row(cal.Out, analyte + v + ",");
            ASSERT_EQ(row.size(), 10u) << cal.Out;
            EXPECT_EQ(row[9], "validation");
            EXPECT_LT(std::fabs(std::stod(row[5])), 1e-6) << analyte << v;
        }
    const TRun show = Cli("show " + method);
    ASSERT_EQ(show.Status, 0);
    EXPECT_NE(show.Out.find("RMSECV with 1 factor(s)"), std::string::npos) << show.Out;
    EXPECT_NE(show.Out.find("<- kept"), std::string::npos);
}

TEST_F(QuantCli, WhatCannotBeDoneIsRefusedWithItsExitStatus)
{
    const std::string method = (Dir / "m.zqm").string();
    ASSERT_EQ(Cli("new " + method + " --analyte x --height 1500,1540,1440").Status, 0);
    const std::string s1 = Spectrum("one", 0.1, 0);
    {
        std::ofstream(Dir / "bad.zqm") << "ZQ735-QUANT-METHOD 1\nname=x\nanalytes=99999999\n";
    }
    const struct {
        std::string Args;
        int Status;
    } cases[] = {
        {"predict " + method + " " + s1, 2},             // not calibrated
        {"show " + (Dir / "bad.zqm").string(), 2},       // a damaged method file
        {"show " + (Dir / "none.zqm").string(), 2},      // no such file
        {"calibrate " + method + " " + s1, 2},           // no concentration
        {"calibrate " + method + " " + s1 + "=1,2", 2},  // one too many
        {"calibrate " + method + " " + (Dir / "no.csv").string() + "=1", 2},
        {"calibrate " + method + " " + s1 + "=1", 1},                          // one standard makes no line
        {"calibrate " + method + " " + s1 + "=1 --validate " + s1 + "=1", 2},  // SEP needs two
        {"new " + method + " --analyte x --height 1500,1540 ", 2},             // a band needs its baseline
        {"new " + method + " --analyte x --fit cubic", 2},
        {"frobnicate", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cli(c.Args).Status, c.Status) << c.Args;
    // Nothing refused has touched the method.
    EXPECT_EQ(Cli("show " + method).Out.find("coefficients"), std::string::npos);
}

}  // namespace
