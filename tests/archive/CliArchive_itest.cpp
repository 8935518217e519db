// zq735-cli's archive, library and identity commands on real files, on both
// servers, and two programs archiving into one archive at the same time.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "tests/archive/ArchiveBackends.h"
#include "tests/support/Run.h"

namespace {

// Folder of sample files, ending in a slash so that a file name can be appended directly, as in
// Data + "polystyrene.ir".
const std::string Data = std::string(ZQ735_TEST_DATA) + "/formats/";

// Each test here runs once for every archive backend that TArchiveBackendTest supplies, and sends
// its commands through the Cli helper below.
class CliArchive : public TArchiveBackendTest {
protected:
    TRun Cli(const std::string& args)
    {
        // Every command gets the fixture's archive location, wrapped in single quotes for the
        // shell, so all commands in one test work on the same archive; Status holds the exit code
        // and Out holds the text.
        return RunCli("--archive '" + Location + "' " + args, FDir.path().toStdString() + "/data",
                      TCliErrors::Merged);
    }
};

// Counts the non-empty lines of command output and leaves out any line that begins with
// "QStandardPaths", so such messages don't change a row count.
size_t Lines(const std::string& s)
{
    size_t n = 0;
    std::istringstream in(s);
    for (std::string line; std::getline(in, line);)
        n += line.empty() || line.rfind("QStandardPaths", 0) == 0 ? 0 : 1;
    return n;
}

}  // namespace

TEST_P(CliArchive, AddListExportSearchAndIdentity)
{
    // absorbance_cr.jdx becomes entry 2, which the identity checks below use as reference 2.
    const TRun add = Cli("archive add " + Data + "polystyrene.ir " + Data + "absorbance_cr.jdx");
    ASSERT_EQ(add.Status, 0) << add.Out;
    // An unnamed curve is archived under its file's name.
    EXPECT_NE(add.Out.find("1\tpolystyrene\t"), std::string::npos) << add.Out;

    // The list filter takes a date, and entries without a date fall outside every range.
    const TRun list = Cli("archive list --from 2026-01-01");
    ASSERT_EQ(list.Status, 0) << list.Out;
    EXPECT_NE(list.Out.find("polystyrene.ir"), std::string::npos) << list.Out;
    EXPECT_EQ(list.Out.find("absorbance_cr"), std::string::npos) << "no date, so in no range";
    // An impossible month is a usage error with exit status 2, unlike the status 1 of a failed
    // command such as exporting a missing id.
    EXPECT_EQ(Cli("archive list --from 2026-13-01").Status, 2);

    const std::string out = FDir.path().toStdString() + "/back.ir";
    ASSERT_EQ(Cli("archive export 1 -o " + out).Status, 0);
    // Both the original file and the archived copy are exported to CSV, and comparing the two
    // texts checks the round trip through the archive.
    const TRun a = RunCli("export " + Data + "polystyrene.ir --csv"), b = RunCli("export " + out + " --csv");
    EXPECT_EQ(a.Out, b.Out);
    EXPECT_EQ(Cli("archive export 99 -o " + out).Status, 1);

    // A library from a folder with one damaged file: that one is named and
    // skipped, the rest go in.
    const std::filesystem::path lib = FDir.path().toStdString() + "/lib";
    std::filesystem::create_directory(lib);
    for (const char* f : {"polystyrene_difdup.jdx", "compound.jdx", "sqz.jdx"})
        std::filesystem::copy_file(Data + f, lib / f);
    // This file has a header and an XYDATA line but no data, so the import must reject it.
    std::ofstream(lib / "cut.jdx") << "##TITLE= cut\n##JCAMP-DX= 4.24\n##XYDATA= (X++(Y..Y))\n";
    const TRun imp = Cli("library import " + lib.string() + " --name ref");
    // The status is 1 even though three files went in, because one file was skipped.
    EXPECT_EQ(imp.Status, 1) << imp.Out;
    EXPECT_NE(imp.Out.find("skipped " + (lib / "cut.jdx").string()), std::string::npos) << imp.Out;
    EXPECT_NE(imp.Out.find("1 file skipped"), std::string::npos) << imp.Out;

    const TRun search = Cli("library search " + Data + "polystyrene.ir --library ref --top 2 --csv");
    ASSERT_EQ(search.Status, 0) << search.Out;
    EXPECT_NE(search.Out.find("rank,hqi,gap,id,name\n1,"), std::string::npos) << search.Out;
    // cosine is not a known measure, so the command is refused with status 2.
    EXPECT_EQ(Cli("library search " + Data + "polystyrene.ir --measure cosine").Status, 2);

    // Reference 1 is the same file that was just archived, so its score is 100.
    const TRun pass = Cli("identity " + Data + "polystyrene.ir --reference 1");
    EXPECT_EQ(pass.Status, 0) << pass.Out;
    EXPECT_NE(pass.Out.find("HQI 100.00"), std::string::npos) << pass.Out;
    // Reference 2 is absorbance_cr, a different spectrum, so a threshold of 99 fails with status
    // 1.
    const TRun fail = Cli("identity " + Data + "polystyrene.ir --reference 2 --threshold 99");
    EXPECT_EQ(fail.Status, 1) << fail.Out;
    EXPECT_NE(fail.Out.find(": fail"), std::string::npos) << fail.Out;
    EXPECT_EQ(Cli("identity " + Data + "polystyrene.ir --reference nonesuch").Status, 2);
}

TEST_P(CliArchive, TwoProgramsArchivingAtOnceLoseNothing)
{
    // The archive exists before the race: creating it is a step of its own.
    ASSERT_EQ(Cli("archive list").Status, 0);
    std::string files;
    for (int i = 0; i < 15; ++i)
        files += " " + Data + "polystyrene.ir";
    // std::launch::async starts each add on its own thread right away, so the two CLI processes
    // write to the archive at the same time.
    auto one = std::async(std::launch::async, [&] { return Cli("archive add" + files); });
    auto two = std::async(std::launch::async, [&] { return Cli("archive add" + files); });
    const TRun r1 = one.get(), r2 = two.get();
    ASSERT_EQ(r1.Status, 0) << r1.Out;
    ASSERT_EQ(r2.Status, 0) << r2.Out;
    const TRun list = Cli("archive list");
    // 30 is 2 × 15 adds with one listed line each, so a lost write shows up as a smaller count.
    EXPECT_EQ(Lines(list.Out), 30u) << list.Out;
}

ZQ735_ARCHIVE_BACKENDS(CliArchive);

// The audit trail through zq735-cli, and a change made behind its back with
// SQLite's own command-line tool.
TEST(CliAudit, VerifyNamesTheRowChangedBehindItsBack)
{
    // The test is skipped rather than failed when the sqlite3 tool is absent, because the
    // tampering step below needs it.
    if (RunShell("command -v sqlite3 >/dev/null").Status != 0)
        GTEST_SKIP() << "no sqlite3 command-line tool (Debian package sqlite3)";
    QTemporaryDir dir;
    const std::string d = dir.path().toStdString(), archive = d + "/a.sqlite", data = d + "/data";
    std::filesystem::create_directory(data);
    // 受控模式 on: the spectrum archived below is recorded too.
    std::ofstream(data + "/ZQ735谱库.ini") << "[archive]\ncontrolled=true\n";
    // Passwords reach the CLI on standard input, redirected from these files.
    std::ofstream(d + "/right") << "Kennwort-735-geheim\n";
    std::ofstream(d + "/wrong") << "nicht-das-Kennwort\n";
    const auto cli = [&](const std::string& args) {
        return RunCli("--archive '" + archive + "' " + args, data, TCliErrors::Merged);
    };

    const TRun add = cli("user add alice --role analyst --reason 入职 < " + d + "/right");
    ASSERT_EQ(add.Status, 0) << add.Out;
    // An unknown role is a usage error, and so is an empty password in the next command.
    EXPECT_EQ(cli("user add bob --role chief < " + d + "/right").Status, 2);
    EXPECT_EQ(cli("user add carol --role analyst < /dev/null").Status, 2) << "no password, no user";
    EXPECT_EQ(cli("user login alice < " + d + "/wrong").Status, 1);
    EXPECT_EQ(cli("user login alice < " + d + "/right").Status, 0);
    ASSERT_EQ(cli("archive add " + Data + "polystyrene.ir").Status, 0);
    const TRun users = cli("user list");
    EXPECT_NE(users.Out.find("alice\tanalyst\t-\t0\t"), std::string::npos) << users.Out;

    const TRun intact = cli("audit verify");
    EXPECT_EQ(intact.Status, 0) << intact.Out;
    EXPECT_NE(intact.Out.find("审计记录 4 行，源文件 1 个"), std::string::npos) << intact.Out;
    const TRun list = cli("audit list --csv --action login.failed");
    ASSERT_EQ(list.Status, 0) << list.Out;
    // The output holds the CSV header plus the single failed login made above.
    EXPECT_EQ(Lines(list.Out), 2u) << list.Out;
    EXPECT_NE(list.Out.find("\n2,"), std::string::npos) << list.Out;
    EXPECT_EQ(cli("audit list --from yesterday").Status, 2);
    // With controlled mode on, archiving a spectrum also writes an audit row.
    EXPECT_NE(cli("audit list").Out.find("spectrum.archive"), std::string::npos);

    // One byte of the first row: "analyst" becomes "analysT".
    ASSERT_EQ(
        RunShell("sqlite3 '" + archive + "' \"UPDATE audit_trail SET new_value = 'analysT' WHERE seq = 1\"")
            .Status,
        0);
    // Here the archive option comes after the command, so that placement must be accepted too.
    const TRun broken = RunCli("audit verify --archive '" + archive + "'", data, TCliErrors::Merged);
    EXPECT_EQ(broken.Status, 1) << broken.Out;
    // Verify must report row 1, the row that the UPDATE changed.
    EXPECT_NE(broken.Out.find("审计记录第 1 行不符：内容"), std::string::npos) << broken.Out;
    const QByteArray all = [&] {
        QFile f(QString::fromStdString(archive));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // The raw database bytes must not contain the password text from the right-password file.
    EXPECT_FALSE(all.contains("Kennwort-735-geheim"));
}
