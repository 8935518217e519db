/*
 * Checks the fixed 512-byte settings image that WriteConfig stores and ReadConfig accepts. The
 * image holds 17 header characters, a NUL, two padding bytes, the motor and stray-light bytes at
 * offsets 20 and 21, and zeros up to offset 510. Offset 511 holds the low byte of the sum of bytes
 * 0 to 510. Before each test the fixture points the data folder at a fresh temporary directory,
 * and it clears that override afterwards, so the relative kConfigFileName always resolves inside
 * that directory. Damaged images start from ConfigImage and are changed; where a case must get
 * past the checksum to reach a later check, it is given a recomputed checksum.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <numeric>
#include <vector>

#include "acquisition/SysConfig.h"
#include "tests/support/GuiApp.h"

namespace {

class SysConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, so no test writes anything when the temporary
        // directory could not be made.
        ASSERT_TRUE(Dir.isValid());
        SetDataFolder(Dir.path());
    }
    // An empty folder clears the override, so later tests in the process do not resolve names into
    // this fixture's deleted directory.
    void TearDown() override { SetDataFolder(QString()); }

    QString PathOf(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }

    void WriteBytes(const std::vector<std::uint8_t>& bytes)
    {
        QFile file(PathOf(kConfigFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }

    std::vector<std::uint8_t> ReadBytes()
    {
        QFile file(PathOf(kConfigFileName));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray all = file.readAll();
        return {all.begin(), all.end()};
    }

    // The debug switch is passed as 0 because the image never holds it; only motor and stray light
    // reach bytes 20 and 21.
    static std::vector<std::uint8_t> ValidImage(std::uint8_t motor, std::uint8_t stray)
    {
        const auto image = ConfigImage(TSysSettings{motor, stray, 0});
        return {image.begin(), image.end()};
    }

    static void FixChecksum(std::vector<std::uint8_t>& bytes)
    {
        // Sums offsets 0..510 into an unsigned total and keeps its low byte, the same rule the
        // reader checks; e.g. a total of 1801 stores 1801 - 7*256 = 9.
        bytes[511] = static_cast<std::uint8_t>(std::accumulate(bytes.begin(), bytes.begin() + 511, 0u));
    }

    QTemporaryDir Dir;
};

TEST_F(SysConfigFile, WriteProducesHeaderValuesZerosAndChecksum)
{
    ASSERT_TRUE(WriteConfig(QString::fromLatin1(kConfigFileName), TSysSettings{0, 1, 1}));
    const auto bytes = ReadBytes();
    ASSERT_EQ(bytes.size(), 512u);
    const std::string header = "ZQ735 Config File";
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 17), header);
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(bytes[18], 0);
    EXPECT_EQ(bytes[19], 0);
    EXPECT_EQ(bytes[20], 0x00);
    EXPECT_EQ(bytes[21], 0x01);
    for (int i = 22; i < 511; ++i) {
        ASSERT_EQ(bytes[i], 0) << "offset " << i;  // the debug switch is never stored
    }
    // The header characters and the single 1 at offset 21 are the only non-zero bytes, so the
    // expected sum starts at 1 and adds each header character.
    unsigned sum = 1;
    for (char c : header) {
        sum += static_cast<unsigned char>(c);
    }
    EXPECT_EQ(bytes[511], sum % 256);
}

TEST_F(SysConfigFile, ReadTakesStoredValuesAndKeepsTheCallersDebugSwitch)
{
    ASSERT_TRUE(WriteConfig(QString::fromLatin1(kConfigFileName), TSysSettings{0, 0, 1}));
    // The caller's DebugMode 1 survives the read, while motor and stray light are overwritten with
    // the stored zeros.
    TSysSettings s{1, 1, 1};
    ASSERT_TRUE(ReadConfig(QString::fromLatin1(kConfigFileName), s));
    EXPECT_EQ(s.MotorType, 0);
    EXPECT_EQ(s.StrayLightCorr, 0);
    EXPECT_EQ(s.DebugMode, 1);

    TSysSettings fresh;  // what the main window presets at start
    ASSERT_TRUE(ReadConfig(QString::fromLatin1(kConfigFileName), fresh));
    EXPECT_EQ(fresh.DebugMode, 0);
}

TEST_F(SysConfigFile, DamagedFilesAreRejectedAndLeaveSettingsUntouched)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
    };
    // Each case starts from a valid image of motor 0 and stray 1; the last two recompute the
    // checksum, so the header check rather than the checksum must reject them.
    const Case cases[] = {
        {"511 bytes", [](auto& b) { b.pop_back(); }},
        {"empty", [](auto& b) { b.clear(); }},
        {"a byte changed, checksum not updated", [](auto& b) { b[21] = 0; }},
        {"checksum off by one", [](auto& b) { b[511] = static_cast<std::uint8_t>(b[511] + 1); }},
        {"other header text, valid checksum",
         [](auto& b) {
             b[0] = 'X';
             FixChecksum(b);
         }},
        {"header without its NUL, valid checksum",
         [](auto& b) {
             // The byte after the 17 header characters must be NUL; a longer header text with a
             // matching checksum still fails.
             b[17] = 's';
             FixChecksum(b);
         }},
    };
    for (const Case& c : cases) {
        auto bytes = ValidImage(0, 1);
        c.damage(bytes);
        WriteBytes(bytes);
        // The sentinels 7, 8 and 9 show that a rejected file writes nothing into the caller's
        // settings, not even in part.
        TSysSettings s{7, 8, 9};
        EXPECT_FALSE(ReadConfig(QString::fromLatin1(kConfigFileName), s)) << c.what;
        EXPECT_EQ(s.MotorType, 7) << c.what;
        EXPECT_EQ(s.StrayLightCorr, 8) << c.what;
        EXPECT_EQ(s.DebugMode, 9) << c.what;
    }
    // With the file removed, ReadConfig must still return false.
    QFile::remove(PathOf(kConfigFileName));
    TSysSettings s;
    EXPECT_FALSE(ReadConfig(QString::fromLatin1(kConfigFileName), s)) << "missing file";
}

TEST_F(SysConfigFile, AcceptsLongerFilesPaddingBytesAndUncheckedValues)
{
    // Bytes past offset 511 are ignored: the checksum covers only the first 511 bytes, and the
    // trailing 0xAB run plays no part.
    auto longer = ValidImage(0, 0);
    longer.insert(longer.end(), 100, 0xAB);
    WriteBytes(longer);
    TSysSettings s;
    ASSERT_TRUE(ReadConfig(QString::fromLatin1(kConfigFileName), s));
    EXPECT_EQ(s.MotorType, 0);
    EXPECT_EQ(s.StrayLightCorr, 0);

    auto padded = ValidImage(1, 1);
    // Offsets 18 and 19 are not checked for zero; only the recomputed checksum has to match.
    padded[18] = 0x55;
    padded[19] = 0xFF;
    FixChecksum(padded);
    WriteBytes(padded);
    ASSERT_TRUE(ReadConfig(QString::fromLatin1(kConfigFileName), s));
    EXPECT_EQ(s.MotorType, 1);

    // Motor 7 and stray 200 come back unchanged, so the reader applies no range check to either
    // byte.
    auto odd = ValidImage(7, 200);
    WriteBytes(odd);
    ASSERT_TRUE(ReadConfig(QString::fromLatin1(kConfigFileName), s));
    EXPECT_EQ(s.MotorType, 7);
    EXPECT_EQ(s.StrayLightCorr, 200);
}

TEST_F(SysConfigFile, WriteFailsWhenTheFolderCannotTakeTheFile)
{
    // A folder below Dir that does not exist; WriteConfig does not create it and reports failure.
    SetDataFolder(Dir.filePath(QStringLiteral("missing/folder")));
    EXPECT_FALSE(WriteConfig(QString::fromLatin1(kConfigFileName), TSysSettings{}));
}

TEST_F(SysConfigFile, WriteReplacesALongerFile)
{
    // An 812-byte file is in place before the write, and the writer must truncate it so that
    // exactly 512 bytes remain.
    auto longer = ValidImage(1, 1);
    longer.insert(longer.end(), 300, 0x11);
    WriteBytes(longer);
    ASSERT_TRUE(WriteConfig(QString::fromLatin1(kConfigFileName), TSysSettings{0, 0, 0}));
    EXPECT_EQ(ReadBytes().size(), 512u);
}

// The data folder is chosen in order: the SetDataFolder override, then the environment variable
// set below, then the executable's folder.
TEST(DataFolder, OverrideThenEnvironmentThenProgramFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SetDataFolder(dir.path());
    EXPECT_EQ(DataFolder(), dir.path());
    EXPECT_EQ(DataFilePath(QStringLiteral("BK100.dat")), dir.filePath(QStringLiteral("BK100.dat")));
    // DataFilePath joins relative names onto the folder but returns an absolute path unchanged.
    EXPECT_EQ(DataFilePath(QStringLiteral("/tmp/x.cfg")), QStringLiteral("/tmp/x.cfg"));
    SetDataFolder(QString());

    const QString fromEnvironment = dir.filePath(QStringLiteral("data"));
    // Asking for the data folder also creates the folder the variable names, as the exists check
    // below shows.
    qputenv("ZQ735_DATA_DIR", fromEnvironment.toLocal8Bit());
    EXPECT_EQ(DataFolder(), fromEnvironment);
    EXPECT_TRUE(QDir(fromEnvironment).exists());
    qunsetenv("ZQ735_DATA_DIR");

    // The test executable's folder (the build tree) is writable.
    EXPECT_EQ(DataFolder(), QCoreApplication::applicationDirPath());
}

}  // namespace
