// The reference table and the history as files: what is written reads back
// the same, and damaged or hostile files are refused with the line they go
// wrong on, leaving what was there untouched.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "qualify/QualificationHistory.h"
#include "qualify/QualificationTable.h"

namespace {

// Reads the whole file byte for byte; binary mode keeps line endings as written, so the text can
// be searched for an exact "\n"-terminated line.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class QualificationFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the process id so that test processes running side by side do
        // not share it. TearDown removes it with everything made inside, including the FIFO.
        Dir = std::filesystem::temp_directory_path() / ("zq735-qualify-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }
    std::string Path(const char* name) const { return (Dir / name).string(); }
    std::filesystem::path Dir;
};

}  // namespace

TEST_F(QualificationFiles, TableRoundTripsAndIsEditable)
{
    // The round trip covers an appended band and an edited resolution limit as well as the preset
    // rows.
    TQualificationTable t = DefaultQualificationTable();
    t.Bands.push_back({906.7, 0.75, 4.0});
    t.Resolution[1].MinDifference = 10.0;
    const std::string path = Path("table.txt");
    // The writer returns 0 on success.
    ASSERT_EQ(WriteQualificationTable(path, t), 0);
    TQualificationTable back;
    std::string error;
    ASSERT_TRUE(ReadQualificationTable(path, back, error)) << error;
    ASSERT_EQ(back.Bands.size(), t.Bands.size());
    for (size_t i = 0; i < t.Bands.size(); ++i) {
        // Exact equality, not a tolerance: each number written must read back as the same double.
        EXPECT_EQ(back.Bands[i].Reference, t.Bands[i].Reference);
        EXPECT_EQ(back.Bands[i].Tolerance, t.Bands[i].Tolerance);
        EXPECT_EQ(back.Bands[i].Window, t.Bands[i].Window);
    }
    // Resolution rows keep their order: the edited row stays at index 1 and the untouched preset
    // row at index 0 keeps its 2870 position.
    ASSERT_EQ(back.Resolution.size(), 2u);
    EXPECT_EQ(back.Resolution[1].MinDifference, 10.0);
    EXPECT_EQ(back.Resolution[0].MaxAt, 2870.0);
    // The file reads as the user edits it: the preset's numbers as written.
    EXPECT_NE(Slurp(path).find("band 1942.9 1 5\n"), std::string::npos) << Slurp(path);
}

TEST_F(QualificationFiles, HostileTablesAreRefused)
{
    // This valid first line starts most cases, so each case fails on the line that follows it.
    const std::string head = "ZQ735-QUALIFY 1\n";
    const struct {
        std::string Text;
        const char* Says;
    } cases[] = {
        {"", "文件为空"},
        {"# only a comment\n", "文件为空"},
        {"band 3060 1 5\n", "第 1 行"},
        {"ZQ735-QUALIFY 2\nband 3060 1 5\n", "版本 2"},
        {head, "没有谱带"},
        {head + "resolution 2870 2849.5 18 10\n", "没有谱带"},
        {head + "band 3060 1\n", "第 2 行"},
        {head + "band 3060 1 5 7\n", "第 2 行"},
        {head + "band 5000 1 5\n", "400 - 4000"},
        {head + "band 3060 -1 5\n", "第 2 行"},
        {head + "band 3060 0 5\n", "第 2 行"},
        {head + "band 3060 1 0\n", "第 2 行"},
        {head + "band nan 1 5\n", "不是数字"},
        {head + "band inf 1 5\n", "不是数字"},
        {head + "band 0x3060 1 5\n", "不是数字"},
        {head + "band 1e400 1 5\n", "不是数字"},
        {head + "band 3060,5 1 5\n", "不是数字"},
        {head + "resolution 2870 2849.5 18\n", "第 2 行"},
        {head + "band 3060 1 5\nwavelength 3.3\n", "第 3 行"},
        {head + "band 3060 1 5\n" + std::string(2000, 'x') + "\n", "行过长"},
        {head + std::string("band 3060 1 5\0\n", 15), "非文本"},
        {std::string(kMaxQualificationTableBytes + 1, '#'), "过大"},
    };
    // Every case parses into the seven-band default table. After a refusal the table must still
    // hold seven bands, so the parser may change its target only once the whole text is accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 60));
        TQualificationTable t = DefaultQualificationTable();
        std::string error;
        EXPECT_FALSE(ParseQualificationTable(c.Text, t, error));
        // The message must contain the expected fragment, which is either the failing line or the
        // kind of fault.
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
        EXPECT_EQ(t.Bands.size(), 7u);  // left as it was
    }
    // The loop runs for i = 0 through kMaxQualificationBands inclusive, which gives one band more
    // than allowed. If the limit were 3, there would be four band lines.
    std::string many = head;
    for (size_t i = 0; i <= kMaxQualificationBands; ++i)
        many += "band 1000 1 5\n";
    TQualificationTable t;
    std::string error;
    EXPECT_FALSE(ParseQualificationTable(many, t, error));
    EXPECT_NE(error.find("过多"), std::string::npos) << error;
    // A folder or a FIFO is no table, and is not waited on.
    EXPECT_FALSE(ReadQualificationTable(Dir.string(), t, error));
    const std::string fifo = Path("fifo");
    // An open for reading on a FIFO with no writer would block. If the reader waited on it, this
    // test would hang rather than fail.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(ReadQualificationTable(fifo, t, error));
}

TEST_F(QualificationFiles, HistoryAppendsRunsAndGivesEachBandsDrift)
{
    const std::string path = Path("history.csv");
    // One band found, one never found (no position, failed), and one resolution pair. Each run
    // becomes three history rows, so the two appends read back as six.
    TQualificationResult run;
    run.Pass = true;
    run.Bands.push_back({{3060.0, 1.0, 5.0}, 3060.10, 0.10, true});
    run.Bands.push_back({{1601.2, 1.0, 5.0}, std::nullopt, 0.0, false});
    run.Resolution.push_back({{2870.0, 2849.5, 18.0, 10.0}, 86.6, 30.3, 2879.2, 2850.0, 56.3, true});
    std::string error;
    // The source path holds a comma, a space and double quotes, so it survives only if the CSV
    // writing and reading quote it correctly.
    ASSERT_TRUE(AppendQualificationHistory(
        path, HistoryRows(run, "2026-12-01 09:00:00", "/data/a,b \"x\".ir"), error))
        << error;
    // The second run moves the found position from 3060.10 to 3060.85, so the drift between the
    // two runs is 3060.85 − 3060.10 = 0.75.
    run.Bands[0].Found = 3060.85;
    run.Bands[0].Deviation = 0.85;
    ASSERT_TRUE(
        AppendQualificationHistory(path, HistoryRows(run, "2026-12-13 09:00:00", "/data/c.ir"), error))
        << error;

    std::vector<THistoryRow> rows;
    ASSERT_TRUE(ReadQualificationHistory(path, rows, error)) << error;
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].Source, "/data/a,b \"x\".ir");
    EXPECT_FALSE(rows[1].Found.has_value());
    // Row 2 is the resolution row. It is not a band, and its reference is the pair of positions
    // joined by a slash.
    EXPECT_FALSE(rows[2].Band);
    EXPECT_EQ(rows[2].Reference, "2870.0/2849.5");
    const std::vector<TBandDrift> drift = BandDrifts(rows);
    ASSERT_EQ(drift.size(), 1u);  // a band never found has no positions
    EXPECT_EQ(drift[0].Reference, "3060.0");
    ASSERT_EQ(drift[0].Found.size(), 2u);
    EXPECT_NEAR(drift[0].Drift, 0.75, 1e-9);
}

TEST_F(QualificationFiles, DamagedHistoryIsRefusedAndLeftAsItIs)
{
    // A valid header and row. Each case below breaks one thing: the header, a field's form or
    // value, the quoting, or the line length.
    const std::string header = "日期,来源,总结论,项目,参考,测得,偏差,限度,结果\n";
    const std::string row = "2026-12-01 09:00:00,a.ir,合格,波数,3060.0,3060.100,0.100,1.00,合格\n";
    const struct {
        std::string Text;
        const char* Says;
    } cases[] = {
        {"date,source\n" + row, "第 1 行"},
        {header + "2026-12-01,a.ir,合格,波数,3060.0,3060.1,0.1,1.0,合格\n", "日期"},
        {header + row + "2026-12-01 09:00:00,a.ir,合格,波数,3060.0,3060.1,0.1,1.0\n", "第 3 行"},
        {header + "2026-12-01 09:00:00,\"a.ir,合格,波数,3060.0,3060.1,0.1,1.0,合格\n", "第 2 行"},
        {header + "2026-12-01 09:00:00,a.ir,好,波数,3060.0,3060.1,0.1,1.0,合格\n", "结论"},
        {header + "2026-12-01 09:00:00,a.ir,合格,峰,3060.0,3060.1,0.1,1.0,合格\n", "项目"},
        {header + "2026-12-01 09:00:00,a.ir,合格,波数,3060.0,nan,0.1,1.0,合格\n", "测得"},
        {header + "2026-12-01 09:00:00,a.ir,合格,波数,3060.0,3060.1,0.1,,合格\n", "限度"},
        // A figure no qualification gives, which once wrote back as garbage.
        {header + "2026-12-01 09:00:00,a.ir,合格,分辨率,2870/2849.5,1" + std::string(70, '0') + ",,18,合格\n",
         "测得"},
        {header + std::string(kMaxQualificationHistoryLine + 1, 'x') + "\n", "行过长"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 80));
        std::vector<THistoryRow> rows;
        std::string error;
        EXPECT_FALSE(ParseQualificationHistory(c.Text, rows, error));
        EXPECT_NE(error.find(c.Says), std::string::npos) << error;
    }
    // A damaged file is not rewritten with the new rows on top of what could be read.
    const std::string path = Path("history.csv");
    // The trailing line cannot be parsed, though the lines before it can.
    const std::string damaged = header + row + "garbage\n";
    std::ofstream(path, std::ios::binary) << damaged;
    TQualificationResult run;
    std::string error;
    // The append must fail on the unreadable file and leave it byte for byte as it was: no new
    // rows, and no rewrite of the lines that did parse.
    EXPECT_FALSE(AppendQualificationHistory(path, HistoryRows(run, "2026-12-13 09:00:00", "b.ir"), error));
    EXPECT_EQ(Slurp(path), damaged);
}
