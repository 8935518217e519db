// zq735-cli export and import: the program on real files.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/Run.h"

namespace {

TRun Cli(const std::string& args, bool errors = false)
{
    return RunCli(args, "", errors ? TCliErrors::Merged : TCliErrors::Dropped);
}

const std::string Ps = std::string(ZQ735_TEST_DATA) + "/formats/polystyrene.ir";

std::vector<std::pair<double, double>> Rows(const std::string& csv)
{
    std::vector<std::pair<double, double>> rows;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        double x, y;
        if (std::sscanf(line.c_str(), "%lf,%lf", &x, &y) == 2)
            rows.emplace_back(x, y);
    }
    // Only lines that parse as two numbers joined by a comma count, so the CSV header line and any
    // message lines fall out; each row keeps its full double precision for the comparisons.
    return rows;
}

TEST(CliFiles, ExportImportRoundTrip)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    // Export to JCAMP, import back into the program's own format, then compare the info output and
    // the CSV of both files.
    const TRun jdx = Cli("export " + Ps + " --jcamp -o " + d + "/ps.jdx");
    ASSERT_EQ(jdx.Status, 0) << jdx.Out;
    const TRun imp = Cli("import " + d + "/ps.jdx -o " + d + "/back.ir");
    ASSERT_EQ(imp.Status, 0) << imp.Out;
    // The scan's date comes back with the spectrum.
    const std::string date = Cli("info " + Ps).Out;
    const std::string backDate = Cli("info " + d + "/back.ir").Out;
    // "date: 2" ensures the source really carries a date, so the comparison below cannot pass on
    // two files that both print "date: none".
    ASSERT_NE(date.find("date: 2"), std::string::npos) << date;
    // Everything from "date:" to the end of the info output must match, not just the date line.
    EXPECT_EQ(backDate.substr(backDate.find("date:")), date.substr(date.find("date:")));

    const TRun a = Cli("export " + Ps + " --csv");
    const TRun b = Cli("export " + d + "/back.ir --csv");
    ASSERT_EQ(a.Status, 0);
    ASSERT_EQ(b.Status, 0);
    // The header line names the abscissa and the curve with its unit, and the untitled curve gets
    // the name the program gives it.
    EXPECT_EQ(a.Out.substr(0, a.Out.find('\n')), "wavenumber (cm-1),未命名 (%T)");
    const auto ra = Rows(a.Out), rb = Rows(b.Out);
    ASSERT_EQ(ra.size(), 2601u);
    ASSERT_EQ(rb.size(), ra.size());
    for (size_t i = 0; i < ra.size(); ++i) {
        ASSERT_EQ(rb[i].first, ra[i].first);
        // Abscissas must come back exactly; ordinates may differ by the rounding the JCAMP text
        // introduces, up to 1.3e-5.
        ASSERT_NEAR(rb[i].second, ra[i].second, 1.3e-5);
    }

    // The CSV comes back the same way.
    ASSERT_EQ(Cli("export " + Ps + " --csv -o " + d + "/ps.csv").Status, 0);
    ASSERT_EQ(Cli("import " + d + "/ps.csv -o " + d + "/csv.ir").Status, 0);
    // A CSV round trip must reproduce the earlier CSV export byte for byte.
    EXPECT_EQ(Cli("export " + d + "/csv.ir --csv").Out, a.Out);
}

// SPC through the cli both ways; a multifile of more spectra than a
// spectrum file holds gives the first 20 and names the rest; a damaged one is
// refused with the reader's reason.
TEST(CliFiles, SpcOutAndIn)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const TRun spc = Cli("export " + Ps + " --spc -o " + d + "/ps.spc");
    ASSERT_EQ(spc.Status, 0) << spc.Out;
    const TRun imp = Cli("import " + d + "/ps.spc -o " + d + "/back.ir");
    ASSERT_EQ(imp.Status, 0) << imp.Out;
    const std::string date = Cli("info " + Ps).Out;
    const std::string backDate = Cli("info " + d + "/back.ir").Out;
    // The SPC header keeps the date to the minute.
    EXPECT_EQ(backDate.substr(backDate.find("date:"), 22), date.substr(date.find("date:"), 22));
    const auto ra = Rows(Cli("export " + Ps + " --csv").Out),
               rb = Rows(Cli("export " + d + "/back.ir --csv").Out);
    ASSERT_EQ(ra.size(), 2601u);
    ASSERT_EQ(rb.size(), ra.size());
    for (size_t i = 0; i < ra.size(); ++i) {
        ASSERT_EQ(rb[i].first, ra[i].first);
        // The tolerance is relative for values above 1 and absolute below it: a value of 90 allows
        // 9e-4, a value of 0.5 allows 1e-5.
        ASSERT_NEAR(rb[i].second, ra[i].second, 1e-5 * std::max(1.0, std::fabs(ra[i].second)));
    }

    // 22 subfiles of three float points on common even abscissas.
    std::string many(512, '\0');
    const uint32_t points = 3, subfiles = 22;
    const double first = 4000, last = 2000;
    many[0] = 0x04;
    many[1] = 0x4B;
    many[3] = static_cast<char>(0x80);
    // The point count, first and last abscissa and subfile count are copied in as raw
    // little-endian bytes at fixed offsets, so this test assumes a little-endian host.
    std::memcpy(&many[4], &points, 4);
    std::memcpy(&many[8], &first, 8);
    std::memcpy(&many[16], &last, 8);
    std::memcpy(&many[24], &subfiles, 4);
    many[28] = 1;
    many[29] = 2;
    for (uint32_t k = 0; k < subfiles; ++k) {
        std::string sub(32, '\0');
        sub[1] = static_cast<char>(0x80);
        // Only the middle ordinate changes from subfile to subfile, so each subfile is a distinct
        // spectrum.
        const float y[3] = {0.1f, 0.2f + 0.01f * static_cast<float>(k), 0.3f};
        many += sub + std::string(reinterpret_cast<const char*>(y), sizeof y);
    }
    std::ofstream(d + "/many.spc", std::ios::binary) << many;
    // Passing true merges the program's error stream into Out, which is where the message about
    // the spectra left out is found.
    const TRun part = Cli("import " + d + "/many.spc -o " + d + "/many.ir", true);
    EXPECT_EQ(part.Status, 0) << part.Out;
    EXPECT_NE(part.Out.find("未导入第 21 至第 22 条（many-21、many-22）"), std::string::npos) << part.Out;
    EXPECT_NE(part.Out.find("imported 20 spectra"), std::string::npos) << part.Out;

    // 600 bytes is the header plus exactly two whole subfiles (512 + 2 × 44), while the header
    // still announces 22.
    std::ofstream(d + "/cut.spc", std::ios::binary) << many.substr(0, 600);
    const TRun cut = Cli("import " + d + "/cut.spc -o " + d + "/cut.ir", true);
    EXPECT_EQ(cut.Status, 2) << cut.Out;
    EXPECT_NE(cut.Out.find("文件已损坏"), std::string::npos) << cut.Out;
    // A refused import must leave no output file behind.
    EXPECT_FALSE(std::filesystem::exists(d + "/cut.ir"));
}

TEST(CliFiles, BadArgumentsAndHostileFilesGiveStatusTwo)
{
    const std::string hostile = std::string(ZQ735_TEST_DATA) + "/formats/hostile/";
    // Each set of arguments is invalid in its own way: no output format, two formats at once, a
    // curve the file does not have, curve 0, or a hostile input file. Each must end with status 2.
    for (const std::string& args :
         {"export " + Ps, "export " + Ps + " --jcamp --csv", "export " + Ps + " --curve 2 --csv",
          "export " + Ps + " --curve 0 --jcamp", "import " + hostile + "garbage_digits.jdx -o /tmp/x.ir",
          "import " + hostile + "garbage.csv -o /tmp/x.ir", "import " + hostile + "huge_npoints.jdx",
          "export " + hostile + "missing_end.jdx --csv"}) {
        const TRun r = Cli(args);
        EXPECT_EQ(r.Status, 2) << args << "\n" << r.Out;
    }
    // More points than a curve holds: refused at the import, with the reason.
    const std::string big = std::filesystem::temp_directory_path().string() + "/zq735-big.csv";
    {
        std::string csv = "x,y\n";
        // 100001 rows: one point past the 100000 that a curve holds.
        for (int i = 1; i <= 100001; ++i)
            csv += std::to_string(i) + ",1\n";
        FILE* f = std::fopen(big.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(csv.c_str(), f);
        std::fclose(f);
    }
    const TRun refused = Cli("import " + big + " -o /tmp/zq735-never.ir", true);
    // The large file is removed before the checks, so it does not stay in the temporary folder
    // whatever they find.
    std::filesystem::remove(big);
    EXPECT_EQ(refused.Status, 2) << refused.Out;
    EXPECT_NE(refused.Out.find("a curve holds at most 100000"), std::string::npos) << refused.Out;
    EXPECT_FALSE(std::filesystem::exists("/tmp/zq735-never.ir"));

    const TRun r = Cli("import " + hostile + "garbage_digits.jdx -o /tmp/zq735-never.ir", true);
    // The refusal must point at the line in the file where the damage is.
    EXPECT_NE(r.Out.find("line 9:"), std::string::npos) << r.Out;
}

// Every curve's every point, whichever format: a file of two curves on
// different ranges and grids (the film 4000-400 cm-1, a band 3000-1000 cm-1
// at 1 cm-1) goes out and comes back whole.
TEST(CliFiles, TwoCurvesOnDifferentRangesRoundTrip)
{
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString();
    const std::string two = std::string(ZQ735_TEST_DATA) + "/formats/two-ranges.ir";
    const std::string first = Cli("export " + two + " --curve 1 --csv").Out;
    const std::string second = Cli("export " + two + " --curve 2 --csv").Out;
    ASSERT_EQ(Rows(first).size(), 2601u);
    ASSERT_EQ(Rows(second).size(), 2001u);

    // The same two-curve file goes out in CSV, in JCAMP in its default form, and in JCAMP with
    // --affn, and each copy must come back as two whole curves.
    for (const char* format : {"--csv", "--jcamp", "--jcamp --affn"}) {
        SCOPED_TRACE(format);
        // The third character picks the extension: "--csv" gives 'c' and csv; both JCAMP variants
        // start "--j" and get jdx.
        const std::string out = d + "/out." + (format[2] == 'c' ? "csv" : "jdx");
        ASSERT_EQ(Cli("export " + two + " " + format + " -o " + out).Status, 0);
        const TRun imp = Cli("import " + out + " -o " + d + "/again.ir", true);
        ASSERT_EQ(imp.Status, 0) << imp.Out;
        EXPECT_NE(imp.Out.find("imported 2 spectra"), std::string::npos) << imp.Out;
        // Pointers to the two expected exports avoid copying the strings into each pair.
        for (const auto& [curve, expected] : {std::pair{1, &first}, std::pair{2, &second}}) {
            const auto want = Rows(*expected);
            const auto got =
                Rows(Cli("export " + d + "/again.ir --curve " + std::to_string(curve) + " --csv").Out);
            ASSERT_EQ(got.size(), want.size()) << curve;
            for (size_t i = 0; i < want.size(); ++i) {
                ASSERT_EQ(got[i].first, want[i].first) << curve << " " << i;
                ASSERT_NEAR(got[i].second, want[i].second, 1.3e-5) << curve << " " << i;
            }
        }
    }
}

// A time drive at a given wavenumber: the grating goes there first, and the
// export gives the drive's times.
TEST(CliFiles, ATimeDriveStandsAtItsWavenumberAndExportsItsTimes)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/drive.ir";
    const TRun drive =
        RunCli("--simulate --sim-speed 20 reset scan --time 5 --from 1601 -o " + file + " status",
               "zq735-cli-formats");
    ASSERT_EQ(drive.Status, 0) << drive.Out;
    EXPECT_NE(drive.Out.find("wavenumber: 1601.0 cm-1"), std::string::npos) << drive.Out;
    const TRun csv = Cli("export " + file + " --csv");
    ASSERT_EQ(csv.Status, 0);
    const auto rows = Rows(csv.Out);
    ASSERT_EQ(rows.size(), 5u) << csv.Out;
    // Five points over five seconds are 1.25 s apart: 0, 1.25, 2.5, 3.75, 5.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_DOUBLE_EQ(rows[i].first, 1.25 * static_cast<double>(i));
    const TRun table = Cli("table " + file);
    // The table output separates rows with CRLF and columns with tabs; the fifth row must show
    // time 5.00.
    EXPECT_NE(table.Out.find("\r\n5\t5.00\t"), std::string::npos) << table.Out;
    // A drive does not scan a range.
    EXPECT_EQ(Cli("--simulate scan --time 5 --from 1601 --to 1000 -o " + file).Status, 2);
}

// A damaged date is no date: "info" says so rather than print its fields.
TEST(CliFiles, ADamagedDateReadsAsNone)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/date.ir";
    std::filesystem::copy_file(Ps, file);
    // Year -59, month -17095, day -1072: what a damaged file held.
    const int16_t date[6] = {-59, -17095, -1072, 0, 0, 0};
    FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // The last 12 bytes are overwritten with six 16-bit fields, the layout this test expects the
    // file's date to have at its end.
    std::fseek(f, -12, SEEK_END);
    std::fwrite(date, sizeof date, 1, f);
    std::fclose(f);
    const TRun info = Cli("info " + file);
    ASSERT_EQ(info.Status, 0);
    EXPECT_NE(info.Out.find("date: none"), std::string::npos) << info.Out;
}

}  // namespace
