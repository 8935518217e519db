// zq735-cli qualify against the simulated instrument over its real
// pseudo-terminal: the film measured as the scan command measures it, the
// verdict healthy and with the wavenumber scale slipped by 2 cm-1, the report
// written with the table on it, the saved scan qualified again from its file,
// the history with the drift between runs, and what is refused before any
// scan is spent on it.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "tests/report/PdfTools.h"
#include "tests/support/Run.h"

namespace {

// A film measured with `zq735-cli --simulate reset scan` on 2026-12-10.
const std::string kFilm = std::string(ZQ735_TEST_DATA) + "/report/ps.ir";

std::string DataFolder(const QTemporaryDir& dir)
{
    const std::string data = dir.filePath("data").toStdString();
    std::filesystem::create_directories(data);
    return data;
}

}  // namespace

TEST(CliQualify, SimulatedFilmPassesWithItsReportAndItsScanKept)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string data = DataFolder(dir);
    const std::string pdf = dir.filePath("q.pdf").toStdString();

    const TRun healthy = RunCli("qualify --simulate --sim-speed 300 -o " + Quoted(pdf), data);
    ASSERT_EQ(healthy.Status, 0) << healthy.Out;
    EXPECT_TRUE(Contains(healthy.Out, "总结论: 合格")) << healthy.Out;
    EXPECT_FALSE(Contains(healthy.Out, "不合格")) << healthy.Out;
    for (const char* band : {"3060.0", "2849.5", "1942.9", "1601.2", "1583.0", "1154.5", "1028.3"})
        EXPECT_TRUE(Contains(healthy.Out, band)) << band;

    const std::string page = PdfText(pdf);
    for (const char* part : {"仪器性能验证报告", "模拟仪器", "谱带", "参考值", "测得值", "允差", "1601.2",
                             "分辨率", "2870.0/2849.5", "总结论: 合格", "签名", "日期", "含义"})
        EXPECT_TRUE(Contains(page, part)) << part << "\n" << page;

    // The scan is kept in the data folder and qualifies alike from its file.
    std::string scan;
    for (const auto& e : std::filesystem::directory_iterator(data))
        if (e.path().extension() == ".ir")
            scan = e.path().string();
    ASSERT_FALSE(scan.empty());
    const TRun again = RunCli("qualify " + Quoted(scan) + " --csv", data);
    EXPECT_EQ(again.Status, 0) << again.Out;
    EXPECT_TRUE(Contains(again.Out, "总结论,合格")) << again.Out;
}

TEST(CliQualify, SlippedScaleFailsNamingEveryBandAndTheHistoryShowsTheDrift)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string data = DataFolder(dir);
    // An earlier qualification of a healthy instrument, from its saved scan.
    ASSERT_EQ(RunCli("qualify " + Quoted(kFilm), data).Status, 0);

    const TRun slipped = RunCli("qualify --simulate --sim-speed 300 --sim-fault wavenumber-offset:2", data,
                                TCliErrors::Merged);
    ASSERT_EQ(slipped.Status, 1) << slipped.Out;
    EXPECT_TRUE(Contains(slipped.Out,
                         "不合格: 3060.0 cm-1, 2849.5 cm-1, 1942.9 cm-1, 1601.2 cm-1, 1583.0 cm-1, "
                         "1154.5 cm-1, 1028.3 cm-1"))
        << slipped.Out;

    const TRun history = RunCli("qualify --history", data);
    ASSERT_EQ(history.Status, 0) << history.Out;
    EXPECT_TRUE(Contains(history.Out, "2 次验证")) << history.Out;
    for (const char* band : {"3060.0", "2849.5", "1942.9", "1601.2", "1583.0", "1154.5", "1028.3"}) {
        const std::string key = std::string(band) + " cm-1: 漂移 ";
        const size_t at = history.Out.find(key);
        ASSERT_NE(at, std::string::npos) << band << "\n" << history.Out;
        EXPECT_NEAR(std::stod(history.Out.substr(at + key.size(), 8)), 2.0, 0.2) << band;
    }
}

TEST(CliQualify, RefusesWhatItCannotQualify)
{
    QTemporaryDir dir;
    const std::string data = DataFolder(dir);
    const std::string table = dir.filePath("t.txt").toStdString();
    ASSERT_EQ(RunCli("qualify --write-table " + Quoted(table), data).Status, 0);
    EXPECT_EQ(RunShell("sed -i 's/^band 3060 1 5$/band 3060 1/' " + Quoted(table)).Status, 0);
    const TRun bad = RunCli("qualify --simulate --table " + Quoted(table), data, TCliErrors::Merged);
    EXPECT_EQ(bad.Status, 2) << bad.Out;
    EXPECT_TRUE(Contains(bad.Out, "第 5 行")) << bad.Out;
    EXPECT_EQ(RunCli("qualify --simulate --sim-fault wavenumber-offset:99", data).Status, 2);
    EXPECT_EQ(RunCli("qualify " + Quoted(dir.filePath("none.ir").toStdString()), data).Status, 2);
    EXPECT_EQ(RunCli("qualify --simulate " + Quoted(table), data).Status, 2);
}
