// SPC in and out: files of every layout built byte by byte as the published
// description lays them out, damaged files refused with a message, the
// program's curves through SPC and back, and what the program writes read by
// an independent reader.

#include "formats/Spc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "formats/SpectrumCurves.h"
#include "formats/SpectrumFiles.h"
#include "tests/support/Run.h"
#include "text/GbkText.h"

namespace {

namespace fs = std::filesystem;

// Root of the format fixtures, built from the ZQ735_TEST_DATA path. The trailing slash lets a test
// append a bare file name such as "polystyrene.ir".
const std::string Data = std::string(ZQ735_TEST_DATA) + "/formats/";

// A file put together field by field, little-endian.
struct TBuilder {
    // The bytes built so far. Put and Text grow it with zero bytes, so fields may be written in
    // any order and every byte not written stays zero.
    std::string B;

    // Copies the raw object bytes of v to offset at, first growing B when it ends before at +
    // sizeof v. For example, Put<uint32_t>(4, 3) on a 2-byte B grows it to 8 bytes. Bytes 2 and 3
    // stay zero. It returns *this so that calls chain.
    template <class T>
    TBuilder& Put(std::size_t at, T v)
    {
        if (B.size() < at + sizeof v)
            B.resize(at + sizeof v, '\0');
        std::memcpy(B.data() + at, &v, sizeof v);
        return *this;
    }
    template <class T>
    TBuilder& Add(T v)
    {
        // Appends v at the current end, so a run of Add calls lays the fields out back to back.
        return Put(B.size(), v);
    }
    // Copies the characters with no terminator. A field placed later past the text leaves zero
    // bytes in between, and those zeros end the text for a reader that stops at zero.
    TBuilder& Text(std::size_t at, const std::string& s)
    {
        if (B.size() < at + s.size())
            B.resize(at + s.size(), '\0');
        std::memcpy(B.data() + at, s.data(), s.size());
        return *this;
    }
    // A subfile header: its exponent and (for XYXY files) its point count.
    TBuilder& Sub(int8_t exponent, uint32_t points = 0)
    {
        // Appends a zeroed 32-byte block at the end and fills only the exponent at byte 1 and the
        // count at byte 16. The ordinates a test adds next with Values land directly after it.
        const std::size_t at = B.size();
        B.resize(at + 32, '\0');
        Put<int8_t>(at + 1, exponent);
        return Put<uint32_t>(at + 16, points);
    }
    template <class T>
    TBuilder& Values(std::initializer_list<T> v)
    {
        // Appends each value in list order with Add, so a list of floats becomes consecutive
        // 4-byte fields.
        for (T x : v)
            Add<T>(x);
        return *this;
    }
};

// The new format's 512-byte header.
TBuilder NewHeader(uint8_t flags, int8_t exponent, uint32_t points, double first, double last,
                   uint32_t subfiles, uint8_t xType = 1, uint8_t yType = 2)
{
    // Starts from 512 zero bytes. A following Sub or Values call therefore begins at offset 512,
    // directly after the header.
    TBuilder b;
    b.B.assign(512, '\0');
    // Fields sit at these offsets: flags 0, the byte 0x4B at 1, exponent 3, point count 4, first
    // and last abscissa at 8 and 16, subfile count 24, and the two type codes at 28 and 29. The
    // writer test checks for the same 0x4B at byte 1.
    b.Put<uint8_t>(0, flags).Put<uint8_t>(1, 0x4B).Put<int8_t>(3, exponent).Put<uint32_t>(4, points);
    b.Put<double>(8, first).Put<double>(16, last).Put<uint32_t>(24, subfiles);
    b.Put<uint8_t>(28, xType).Put<uint8_t>(29, yType);
    return b;
}

// The old format's 256-byte header; its first subfile header is inside it.
TBuilder OldHeader(uint8_t flags, int16_t exponent, float points, float first, float last, uint8_t yType = 2)
{
    // Only 256 bytes, and no Sub is added for the first subfile, so its ordinates follow directly
    // at offset 256.
    TBuilder b;
    b.B.assign(256, '\0');
    // This layout differs from the new header: a 16-bit exponent at 2, and a float point count
    // plus float first and last abscissas at 4, 8 and 12. Byte 16 is set to 1 and the y type goes
    // at 17.
    b.Put<uint8_t>(0, flags).Put<uint8_t>(1, 0x4D).Put<int16_t>(2, exponent).Put<float>(4, points);
    b.Put<float>(8, first).Put<float>(12, last).Put<uint8_t>(16, 1).Put<uint8_t>(17, yType);
    return b;
}

// Points as two parallel arrays; index i of X pairs with index i of Y.
struct TPoints {
    std::vector<double> X, Y;
};

// Gathers every point of the spectrum into one list through Flatten, so a spectrum in several
// parts compares as one run.
TPoints PointsOf(const TSpectrum& s)
{
    TPoints p;
    s.Flatten(p.X, p.Y);
    return p;
}

// Compares point by point. The x tolerance is 1e-4 relative and the y tolerance 1e-6 relative,
// with both absolute below magnitude 1. So x = 4000 may differ by 0.4 and y = 0.5 by 1e-6. A size
// mismatch ends only this helper.
void ExpectPoints(const TSpectrum& s, const TPoints& want, const std::string& what)
{
    const TPoints got = PointsOf(s);
    ASSERT_EQ(got.X.size(), want.X.size()) << what;
    for (std::size_t i = 0; i < want.X.size(); ++i) {
        EXPECT_NEAR(got.X[i], want.X[i], 1e-4 * std::max(1.0, std::fabs(want.X[i]))) << what << " x " << i;
        EXPECT_NEAR(got.Y[i], want.Y[i], 1e-6 * std::max(1.0, std::fabs(want.Y[i]))) << what << " y " << i;
    }
}

// Builds each layout by hand and checks the decoded points. An exponent of -128 marks float
// ordinates in these cases.
TEST(Spc, ReadsEveryLayoutOfTheNewFormat)
{
    // An integer ordinate v is stored as v * 2^(32-exp) (32-bit) or v * 2^(16-exp) (16-bit).
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::vector<TPoints> Want;
    };
    // Worked numbers for these cases. With file exponent 8, the value 1<<24 is 2^24 / 2^(32-8) =
    // 1.0, and -(3<<23) gives -1.5. In the 16-bit case, subfile exponent 4 is used over the file's
    // 9, so 4096 / 2^12 = 1.0. The first case steps from 4000 to 3994 over four points, 2 apart.
    const std::vector<TCase> cases = {
        {"even abscissas, float ordinates",
         NewHeader(0, -128, 4, 4000, 3994, 1).Sub(-128).Values<float>({0.5f, 1.25f, -0.125f, 2.0f}).B,
         {{{4000, 3998, 3996, 3994}, {0.5, 1.25, -0.125, 2.0}}}},
        {"abscissa array, 32-bit integers, the file's exponent",
         NewHeader(0x80, 8, 3, 0, 0, 1)
             .Values<float>({1000.0f, 999.0f, 997.5f})
             .Sub(0)
             .Values<int32_t>({1 << 24, -(3 << 23), 0x12345})
             .B,
         {{{1000, 999, 997.5}, {1.0, -1.5, 0x12345 / 16777216.0}}}},
        {"16-bit integers, the subfile's exponent before the file's",
         NewHeader(0x01, 9, 3, 100, 104, 1, 4).Sub(4).Values<int16_t>({4096, -2048, 1}).B,
         {{{100, 102, 104}, {1.0, -0.5, 1 / 4096.0}}}},
        {"multifile on common even abscissas, float and integer subfiles",
         NewHeader(0x04, -128, 2, 500, 400, 2)
             .Sub(-128)
             .Values<float>({0.25f, 0.75f})
             .Sub(2)
             .Values<int32_t>({1 << 30, -(1 << 29)})
             .B,
         {{{500, 400}, {0.25, 0.75}}, {{500, 400}, {1.0, -0.5}}}},
        {"multifile with abscissas per subfile",
         NewHeader(0xC4, -128, 0, 0, 0, 2)
             .Sub(-128, 2)
             .Values<float>({10, 20})
             .Values<float>({1, 2})
             .Sub(-128, 3)
             .Values<float>({30, 31, 32})
             .Values<float>({3, 4, 5})
             .B,
         {{{10, 20}, {1, 2}}, {{30, 31, 32}, {3, 4, 5}}}},
    };
    // Passes "t" as the title base, so the names given to the subfiles can be checked.
    for (const TCase& c : cases) {
        std::vector<TSpectrum> out;
        std::string error;
        ASSERT_TRUE(ReadSpc(c.Bytes, out, error, "t")) << c.Name << ": " << error;
        ASSERT_EQ(out.size(), c.Want.size()) << c.Name;
        for (std::size_t k = 0; k < out.size(); ++k)
            ExpectPoints(out[k], c.Want[k], c.Name);
        // Only multifiles are checked for names: the second subfile of a file titled "t" must be
        // called "t-2".
        if (out.size() > 1) {
            EXPECT_EQ(out[1].Title, "t-2") << c.Name;
        }
    }
}

// The expected ordinates use s = 2^(1-32) for exponent 1. In the multifile case, the second
// subfile's exponent 2 doubles the scale, so v gives 2 * v * s.
TEST(Spc, OldFormatKeepsTheHighWordFirstAndTakesSixteenBitAsIs)
{
    // 0x00012345 * 2^(1-32) and -0x00012345 * 2^(1-32): a reader that took the
    // 32-bit values in plain little-endian order would get other numbers.
    const int32_t v = 0x00012345;
    // Swaps the two 16-bit halves, so the high word is stored first: 0x00012345 becomes
    // 0x23450001.
    auto swapped = [](int32_t x) {
        const auto u = static_cast<uint32_t>(x);
        return static_cast<uint32_t>((u >> 16) | (u << 16));
    };
    TBuilder b32 = OldHeader(0, 1, 2, 4000, 3000);
    b32.Add<uint32_t>(swapped(v)).Add<uint32_t>(swapped(-v));
    TBuilder b16 = OldHeader(0x01, 3, 2, 4000, 3000);
    b16.Values<int16_t>({0x1234, -8192});
    // A multifile in the old format: no count, as many subfiles as the file
    // holds; the second one's exponent (its own header) wins.
    TBuilder multi = OldHeader(0x04, 1, 2, 4000, 3000);
    // The first subfile's data follows the 256-byte header. Sub(2) then adds a 32-byte header with
    // exponent 2 and the second subfile's two values, and nothing in the file gives a count.
    multi.Add<uint32_t>(swapped(v))
        .Add<uint32_t>(swapped(-v))
        .Sub(2)
        .Add<uint32_t>(swapped(v))
        .Add<uint32_t>(0);

    // This is 2^-31, the scale for 32-bit ordinates at exponent 1.
    const double s = std::ldexp(1.0, 1 - 32);
    struct TCase {
        const char* Name;
        std::string Bytes;
        std::vector<TPoints> Want;
    } cases[] = {
        {"32-bit", b32.B, {{{4000, 3000}, {v * s, -v * s}}}},
        {"16-bit",
         b16.B,
         {{{4000, 3000}, {0x1234 * std::ldexp(1.0, 3 - 16), -8192 * std::ldexp(1.0, 3 - 16)}}}},
        {"multifile", multi.B, {{{4000, 3000}, {v * s, -v * s}}, {{4000, 3000}, {2 * v * s, 0}}}},
    };
    // ReadSpc is called here without a title argument; only the points are compared.
    for (const TCase& c : cases) {
        std::vector<TSpectrum> out;
        std::string error;
        ASSERT_TRUE(ReadSpc(c.Bytes, out, error)) << c.Name << ": " << error;
        ASSERT_EQ(out.size(), c.Want.size()) << c.Name;
        for (std::size_t k = 0; k < out.size(); ++k)
            ExpectPoints(out[k], c.Want[k], c.Name);
    }
}

// Each case pairs an x and a y type code with the Mode, ScanMode, first abscissa and first
// ordinate the reader should give. The expected first abscissa shows the unit conversion: 4000
// minutes becomes 240000, and 4000 micrometres becomes 1e4 / 4000 = 2.5.
TEST(Spc, TypeCodesGiveTheSpectrumDescription)
{
    struct TCase {
        uint8_t XType, YType;
        float Y0;
        int Mode, ScanMode;
        double FirstX, Y0Read;
    } cases[] = {
        {1, 128, 0.5f, 0, 0, 4000, 50.0},     // transmittance as a fraction: percent
        {1, 128, 45.0f, 0, 0, 4000, 45.0},    // already percent
        {1, 2, 0.5f, 1, 0, 4000, 0.5},        // absorbance
        {1, 3, 0.5f, 2, 0, 4000, 0.5},        // Kubelka–Munk: arbitrary units
        {0, 0, 0.5f, 2, 0, 4000, 0.5},        // arbitrary abscissa: wavenumbers
        {4, 2, 0.5f, 1, 2, 4000, 0.5},        // seconds
        {5, 2, 0.5f, 1, 2, 240000, 0.5},      // minutes
        {2, 2, 0.5f, 1, 0, 1e4 / 4000, 0.5},  // micrometres, as wavenumbers
    };
    for (const TCase& c : cases) {
        // Every case has two float points from 4000 to 2000, so only the type codes change between
        // cases.
        const std::string bytes =
            NewHeader(0, -128, 2, 4000, 2000, 1, c.XType, c.YType).Sub(-128).Values<float>({c.Y0, 0.25f}).B;
        std::vector<TSpectrum> out;
        std::string error;
        ASSERT_TRUE(ReadSpc(bytes, out, error)) << int(c.XType) << "/" << int(c.YType) << ": " << error;
        const TPoints p = PointsOf(out[0]);
        EXPECT_EQ(out[0].Params.Mode, c.Mode) << int(c.XType) << "/" << int(c.YType);
        EXPECT_EQ(out[0].Params.ScanMode, c.ScanMode) << int(c.XType) << "/" << int(c.YType);
        EXPECT_NEAR(p.X.front(), c.FirstX, 1e-9) << int(c.XType) << "/" << int(c.YType);
        EXPECT_NEAR(p.Y.front(), c.Y0Read, 1e-6) << int(c.XType) << "/" << int(c.YType);
    }
    std::vector<TSpectrum> out;
    std::string error;
    // An x type code of 6 must be refused, with the fragment checked below in the error.
    EXPECT_FALSE(ReadSpc(NewHeader(0, -128, 1, 1, 1, 1, 6).Sub(-128).Values<float>({1}).B, out, error));
    EXPECT_NE(error.find("横坐标类型"), std::string::npos) << error;
}

// Puts the packed date at offset 32 and the memo at 88, then adds a log block after the data and
// records its offset at 248.
TEST(Spc, MemoLogAndDateBecomeTheRecord)
{
    TBuilder b = NewHeader(0, -128, 1, 1000, 1000, 1);
    // 2024-03-05 14:07 packed: minutes, hours, day, month, year from the low bits.
    b.Put<uint32_t>(32, 2024u << 20 | 3u << 16 | 5u << 11 | 14u << 6 | 7u);
    b.Text(88, "KBr pellet");
    b.Sub(-128).Values<float>({1});
    // The log block starts where the subfile data ends; its position is stored at header offset
    // 248.
    const std::size_t log = b.B.size();
    b.Put<uint32_t>(248, static_cast<uint32_t>(log));
    const std::string text = Utf8ToGbk("样品 A\r\nresolution=4");
    // The block's first word is its length: 64 for the block head plus the text and its
    // terminator. The third word, 64, matches where the text is placed below by padding the block
    // to log + 64.
    b.Add<uint32_t>(static_cast<uint32_t>(64 + text.size() + 1)).Add<uint32_t>(4096).Add<uint32_t>(64);
    b.B.resize(log + 64, '\0');
    b.B += text + '\0';
    std::vector<TSpectrum> out;
    std::string error;
    ASSERT_TRUE(ReadSpc(b.B, out, error)) << error;
    // The memo and the log text come back joined by CRLF in one note, and the GBK bytes are
    // converted back to UTF-8.
    EXPECT_EQ(GbkFieldToUtf8(out[0].Params.Note), "KBr pellet\r\n样品 A\r\nresolution=4");
    EXPECT_EQ(out[0].LongDate, "2024/03/05 14:07:00");
}

// Each case must fail, put the fragment from Says in the error, and leave out empty. The log cases
// point past the file's end: block offset 2^30, and text offset 2^31 inside a block padded with 52
// bytes to 64.
TEST(Spc, DamagedFilesAreRefusedWithAMessage)
{
    TBuilder logPastEnd = NewHeader(0, -128, 1, 1, 1, 1);
    logPastEnd.Sub(-128).Values<float>({1}).Put<uint32_t>(248, 1u << 30);
    TBuilder logTextPastEnd = NewHeader(0, -128, 1, 1, 1, 1);
    logTextPastEnd.Sub(-128).Values<float>({1});
    logTextPastEnd.Put<uint32_t>(248, static_cast<uint32_t>(logTextPastEnd.B.size()));
    logTextPastEnd.Add<uint32_t>(100).Add<uint32_t>(4096).Add<uint32_t>(1u << 31).B.resize(
        logTextPastEnd.B.size() + 52, '\0');
    struct TCase {
        const char* Name;
        std::string Bytes;
        const char* Says;
    } cases[] = {
        {"huge point count", NewHeader(0, -128, 0xFFFFFFF0u, 1, 2, 1).Sub(-128).Values<float>({1, 2}).B,
         "点数"},
        {"points past the end", NewHeader(0, -128, 1000, 1, 2, 1).Sub(-128).Values<float>({1, 2}).B,
         "超出文件末尾"},
        {"abscissa array past the end",
         NewHeader(0x80, -128, 100000, 0, 0, 1).Values<float>({1, 2}).B + std::string(32, '\0'),
         "横坐标超出"},
        {"huge subfile count", NewHeader(0x04, -128, 1, 1, 1, 0xFFFFFFFFu).Sub(-128).Values<float>({1}).B,
         "子文件数"},
        // Room for two subfile headers by the count, but the second is cut short.
        {"truncated subfile header",
         NewHeader(0x04, -128, 1, 1, 1, 2).Sub(-128).Values<float>({1}).B + std::string(28, '\0'),
         "头不完整"},
        {"XYXY point count huge",
         NewHeader(0xC4, -128, 0, 0, 0, 1).Sub(-128, 0x7FFFFFFF).Values<float>({1, 2}).B, "点数"},
        {"zero exponent", NewHeader(0, 0, 2, 1, 2, 1).Sub(0).Values<int32_t>({1, 2}).B, "指数为零"},
        {"absurd exponent", NewHeader(0, 120, 2, 1, 2, 1).Sub(0).Values<int32_t>({1, 2}).B, "不合理"},
        {"log block past the end", logPastEnd.B, "日志块"},
        {"log text past the end", logTextPastEnd.B, "日志文字"},
        {"abscissa beyond any scale", NewHeader(0, -128, 2, 1e300, 1, 1).Sub(-128).Values<float>({1, 2}).B,
         "横坐标超出范围"},
        {"infinite ordinate", NewHeader(0, -128, 1, 1, 1, 1).Sub(-128).Values<float>({INFINITY}).B,
         "超出范围"},
        {"short header", NewHeader(0, -128, 1, 1, 1, 1).B.substr(0, 300), "文件头不完整"},
        {"big-endian new format", std::string("\x00\x4C", 2) + std::string(600, '\0'), "0x4C"},
        {"not SPC", std::string("##TITLE=x\n"), "不是 SPC"},
        {"old format, count not a number", OldHeader(0, 1, NAN, 1, 2).B, "点数"},
        // Found by spc_fuzz: a count far outside any integer, named in the message.
        {"old format, count a huge negative number", OldHeader(0, 1, -3.09e27f, 1, 2).B, "点数 -"},
        {"old format, count past the end", OldHeader(0, 1, 5000, 1, 2).Values<int32_t>({1}).B,
         "超出文件末尾"},
        {"old format, exponent word absurd", OldHeader(0, 0x1000, 1, 1, 2).Values<int32_t>({1}).B, "不合理"},
    };
    // Beyond the message, a refusal must leave no spectra behind in out.
    for (const TCase& c : cases) {
        std::vector<TSpectrum> out;
        std::string error;
        EXPECT_FALSE(ReadSpc(c.Bytes, out, error)) << c.Name;
        EXPECT_NE(error.find(c.Says), std::string::npos) << c.Name << ": " << error;
        EXPECT_TRUE(out.empty()) << c.Name;
    }
}

// Each test gets a folder named by process id, emptied first so leftovers from an earlier run of
// that id do not count. TearDown removes it.
class SpcFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = fs::temp_directory_path() / ("zq735-spc-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }
    std::string Path(const std::string& name) const { return (Dir / name).string(); }
    // Reads a whole file as bytes. A missing file gives an empty string.
    static std::string Bytes(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. Callers
    // check that the result is not empty.
    static std::vector<TDocCurve> Film()
    {
        TSpectraFile f;
        EXPECT_TRUE(ReadSpectraPath(Data + "polystyrene.ir", f).Ok());
        return f.Curves;
    }
    fs::path Dir;
};

// Exports through ExportFile, which picks SPC from the ".spc" name. The file is then read back
// into a document; the points, Mode, ScanMode, note and date must all survive.
TEST_F(SpcFiles, SpectrumFileThroughSpcAndBack)
{
    const std::vector<TDocCurve> film = Film();
    ASSERT_FALSE(film.empty());
    std::vector<int> slots;
    TScanDateTime date{2025, 6, 7, 8, 9, 0};
    std::string error;
    ASSERT_TRUE(ExportFile(film, date, Path("film.spc"), error)) << error;
    const std::string bytes = Bytes(Path("film.spc"));
    // A scan changes its spacing at 2000 cm-1: not evenly spaced, so the abscissas go as an array.
    EXPECT_NE(static_cast<uint8_t>(bytes[0]) & 0x80, 0);

    TSpectrumDocument after;
    // Passing slots collects the document slots used, one per curve exported.
    const TReadStatus status =
        ReadIntoDocument(after, Path("film.spc"), ImportKindOf(Path("film.spc")), &slots);
    ASSERT_TRUE(status.Ok()) << ReadFailureText(status);
    ASSERT_EQ(slots.size(), film.size());
    const std::vector<TSpectrum> a = SpectraOfCurves(film), b = SpectraOfCurves(CurvesOfDocument(after));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        ExpectPoints(b[k], PointsOf(a[k]), "curve " + std::to_string(k + 1));
        EXPECT_EQ(b[k].Params.Mode, a[k].Params.Mode);
        EXPECT_EQ(b[k].Params.ScanMode, a[k].Params.ScanMode);
        EXPECT_STREQ(b[k].Params.Note, a[k].Params.Note);
    }
    EXPECT_EQ(LongDateOf(after.Date), "2025/06/07 08:09:00");
}

// Checks the flags byte for each shape of input, and that 0x4B sits at byte 1. Byte 3 must read
// 0x80, the int8 -128 that marks float ordinates. Each file is then read back.
TEST_F(SpcFiles, WriterChoosesTheLayoutTheSpectraNeed)
{
    // Builds a one-part spectrum from its first and last abscissa and its ordinates; mode defaults
    // to 1.
    auto spectrum = [](double first, double last, std::vector<double> y, int mode = 1) {
        TSpectrum s;
        s.Params.Mode = static_cast<uint8_t>(mode);
        s.Parts.push_back({first, last, std::move(y)});
        return s;
    };
    const TSpectrum even = spectrum(4000, 3000, {0.1, 0.2, 0.3});
    const TSpectrum other = spectrum(3000, 2000, {0.4, 0.5});
    // Two parts with different steps: 4000 to 2000 in three points (step 1000), then 2000 to 1000
    // in four points. This needs an abscissa array.
    TSpectrum twoRuns = spectrum(4000, 2000, {0.1, 0.2, 0.3});
    twoRuns.Parts.push_back({2000, 1000, {0.3, 0.35, 0.4, 0.45}});
    struct TCase {
        const char* Name;
        std::vector<TSpectrum> In;
        uint8_t Flags;
    } cases[] = {
        {"one, evenly spaced", {even}, 0x00},
        {"one, two spacings", {twoRuns}, 0x80},
        {"two on the same abscissas", {even, even}, 0x04},
        {"two on different abscissas", {even, other, twoRuns}, 0xC4},
    };
    for (const TCase& c : cases) {
        std::string bytes, error;
        ASSERT_TRUE(WriteSpc(c.In, {}, bytes, error)) << c.Name << ": " << error;
        EXPECT_EQ(static_cast<uint8_t>(bytes[0]), c.Flags) << c.Name;
        EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0x4B) << c.Name;
        EXPECT_EQ(static_cast<uint8_t>(bytes[3]), 0x80) << c.Name;
        std::vector<TSpectrum> back;
        ASSERT_TRUE(ReadSpc(bytes, back, error)) << c.Name << ": " << error;
        ASSERT_EQ(back.size(), c.In.size()) << c.Name;
        for (std::size_t k = 0; k < back.size(); ++k)
            ExpectPoints(back[k], PointsOf(c.In[k]), c.Name);
    }
    std::string bytes, error;
    // Mixing a Mode 0 spectrum with a Mode 1 one is refused, with the fragment below in the error.
    EXPECT_FALSE(WriteSpc({even, spectrum(4000, 3000, {50, 60, 70}, 0)}, {}, bytes, error));
    EXPECT_NE(error.find("纵坐标类型不同"), std::string::npos) << error;
}

// A six-subfile file of three points each is imported three times, filling 18 slots with nothing
// left out. The fourth import fits only two subfiles, which reaches SlotCount. LeftOut then names
// the rest by range and by the name "six-3".
TEST_F(SpcFiles, MultifileFillsTheFreeSlotsAndNamesWhatWasLeftOut)
{
    TBuilder b = NewHeader(0x04, -128, 3, 4000, 2000, 6);
    for (int k = 0; k < 6; ++k)
        b.Sub(-128).Values<float>({0.1f * static_cast<float>(k), 0.2f, 0.3f});
    const std::string path = Path("six.spc");
    // The file must be on disk because ReadIntoDocument takes a path.
    std::ofstream(path, std::ios::binary) << b.B;
    TSpectrumDocument doc;
    for (int round = 0; round < 3; ++round) {
        const TReadStatus s = ReadIntoDocument(doc, path, ImportKindOf(path));
        ASSERT_TRUE(s.Ok()) << ReadFailureText(s);
        EXPECT_TRUE(s.LeftOut.empty()) << s.LeftOut;
    }
    std::vector<int> added;
    const TReadStatus last = ReadIntoDocument(doc, path, ImportKindOf(path), &added);
    ASSERT_TRUE(last.Ok()) << ReadFailureText(last);
    EXPECT_EQ(added.size(), 2u);
    EXPECT_EQ(doc.Count(), TSpectrumDocument::SlotCount);
    EXPECT_NE(last.LeftOut.find("未导入第 3 至第 6 条"), std::string::npos) << last.LeftOut;
    EXPECT_NE(last.LeftOut.find("six-3"), std::string::npos) << last.LeftOut;
    // With no slot free at all it is refused like any other file.
    EXPECT_FALSE(ReadIntoDocument(doc, path, ImportKindOf(path)).Ok());
}

// spc-parser from the npm registry reads what the program writes: the same
// abscissas and ordinates (it gives them rising, ordinates as stored).
TEST_F(SpcFiles, IndependentReaderAgrees)
{
    // Skips rather than fails when node or npm is missing, or when the package cannot be fetched.
    if (RunShell("command -v npm >/dev/null && command -v node >/dev/null").Status != 0)
        GTEST_SKIP() << "npm or node is not installed";
    const std::string modules = Path("npm");
    // Installs spc-parser version 1 under the test folder, so TearDown removes it. Downloads are
    // capped at 300 seconds.
    const TRun install = RunShell("timeout 300 npm install --prefix '" + modules +
                                  "' --no-audit --no-fund --loglevel=error spc-parser@1 2>&1");
    if (install.Status != 0)
        GTEST_SKIP() << "spc-parser could not be installed from the npm registry: " << install.Out;

    // The second spectrum gets a single four-point part from 3000 to 1000, unlike the film's
    // abscissas. The pair therefore needs abscissas per subfile.
    const std::vector<TSpectrum> film = SpectraOfCurves(Film());
    TSpectrum other = film.front();
    other.Parts = {{3000, 1000, {0.1, 0.2, 0.3, 0.4}}};
    other.Params.Mode = film.front().Params.Mode;
    struct TCase {
        const char* Name;
        std::vector<TSpectrum> In;
    } cases[] = {{"film", {film.front()}}, {"multifile, abscissas per subfile", {film.front(), other}}};
    for (const TCase& c : cases) {
        std::string bytes, error;
        ASSERT_TRUE(WriteSpc(c.In, {}, bytes, error)) << error;
        const std::string file = Path("x.spc");
        std::ofstream(file, std::ios::binary) << bytes;
        const std::string script = Path("read.js");
        // The script prints, for each spectrum, its point count and then one "x y" line per point.
        // The loop below reads them in that order.
        std::ofstream(script) << "const { parse } = require('spc-parser');\n"
                                 "const r = parse(require('fs').readFileSync(process.argv[2]));\n"
                                 "for (const s of r.spectra) {\n"
                                 "  const x = s.variables.x.data, y = s.variables.y.data;\n"
                                 "  console.log(x.length);\n"
                                 "  for (let i = 0; i < x.length; i++) console.log(x[i] + ' ' + y[i]);\n"
                                 "}\n";
        const TRun read =
            RunShell("NODE_PATH='" + modules + "/node_modules' node '" + script + "' '" + file + "' 2>&1");
        ASSERT_EQ(read.Status, 0) << read.Out;
        std::istringstream in(read.Out);
        for (const TSpectrum& s : c.In) {
            TPoints want = PointsOf(s);
            // The parser gives abscissas rising, so falling expected points are reversed to match.
            if (want.X.size() > 1 && want.X.front() > want.X.back()) {
                std::reverse(want.X.begin(), want.X.end());
                std::reverse(want.Y.begin(), want.Y.end());
            }
            // For Mode 0 the program's ordinates are percent while the file holds fractions, and
            // the parser returns stored values. So 50 in the program is expected as 0.5.
            const double scale = s.Params.Mode == 0 ? 0.01 : 1.0;
            std::size_t n = 0;
            ASSERT_TRUE(in >> n) << c.Name << ": " << read.Out.substr(0, 500);
            ASSERT_EQ(n, want.X.size()) << c.Name;
            for (std::size_t i = 0; i < n; ++i) {
                double x, y;
                ASSERT_TRUE(in >> x >> y) << c.Name;
                // The x tolerance is purely relative, 1e-4 of the expected abscissa.
                EXPECT_NEAR(x, want.X[i], 1e-4 * std::fabs(want.X[i])) << c.Name << " point " << i;
                EXPECT_NEAR(y, want.Y[i] * scale, 1e-6 * std::max(1.0, std::fabs(want.Y[i] * scale)))
                    << c.Name << " point " << i;
            }
        }
    }
}

}  // namespace
