/*
 * These tests cover the JCAMP-DX reader and writer. ReadJcampFile and ReadJcamp fill one
 * TSpectrum, ReadJcampAll fills a vector from a compound file, ReadJcampPoints gives raw points
 * with the source line of each, and WriteJcamp's text is fed back through these readers.
 * Hand-written files under the test data folder exercise each compression form and hostile input;
 * other texts are built in place so that their line numbers can be counted. Each refusal must name
 * the offending line, and the two readers must refuse with the same message.
 */
#include "formats/Jcamp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "text/GbkText.h"

namespace {

const std::string Data = std::string(ZQ735_TEST_DATA) + "/formats/";

// Points of a spectrum from high to low abscissa.
void Descending(const TSpectrum& s, std::vector<double>& x, std::vector<double>& y)
{
    s.Flatten(x, y);
    if (x.size() > 1 && x.front() < x.back()) {
        std::reverse(x.begin(), x.end());
        std::reverse(y.begin(), y.end());
    }
}

// Ten %T ordinates shared by every hand-written file except the absorbance one, each of which
// encodes them in a different form.
const std::vector<double> FilmPercent = {95, 94.8, 94.8, 94.8, 90, 70, 50, 70, 90, 95};

// The expected abscissa of point i is FirstX + Step × i, so the absorbance case expects 1000, 998,
// 996 and so on.
struct TFormCase {
    const char* File;
    int Mode;
    double FirstX, Step;
    std::vector<double> Y;
};

TEST(JcampReader, ReadsEveryFormInHandWrittenFiles)
{
    const TFormCase cases[] = {
        {"affn_comment.jdx", 0, 1000, -1, FilmPercent},
        {"sqz.jdx", 0, 1000, -1, FilmPercent},
        {"dif.jdx", 0, 1000, -1, FilmPercent},
        {"difdup.jdx", 0, 1000, -1, FilmPercent},
        {"percent_rising_crlf.jdx", 0, 1000, -1, FilmPercent},
        {"compound.jdx", 0, 1000, -1, FilmPercent},
        // A minus sign parts two numbers ("0.4-0.5"); the line's X is in units of XFACTOR.
        {"absorbance_cr.jdx", 1, 1000, -2, {0.1, 0.2, 0.3, 0.4, -0.5, 0.6, 0.7, 0.8, 0.9, 1.0}},
    };
    for (const TFormCase& c : cases) {
        SCOPED_TRACE(c.File);
        TSpectrum s;
        std::string error;
        ASSERT_TRUE(ReadJcampFile(Data + c.File, s, error)) << error;
        EXPECT_EQ(s.Params.Mode, c.Mode);
        EXPECT_EQ(s.Params.ScanMode, 0);
        std::vector<double> x, y;
        Descending(s, x, y);
        ASSERT_EQ(y.size(), c.Y.size());
        for (size_t i = 0; i < y.size(); ++i) {
            EXPECT_NEAR(x[i], c.FirstX + c.Step * static_cast<double>(i), 1e-9) << i;
            EXPECT_NEAR(y[i], c.Y[i], 1e-9) << i;
        }
        // XStart is stored as a float, so it is compared at float precision.
        EXPECT_FLOAT_EQ(s.Params.XStart, static_cast<float>(c.FirstX));
    }
}

TEST(JcampReader, CompoundFileGivesItsInfraredBlockWithThatTitle)
{
    TSpectrum s;
    std::string error;
    ASSERT_TRUE(ReadJcampFile(Data + "compound.jdx", s, error)) << error;
    // Of the compound file's blocks, the infrared one is read, and its own title replaces the link
    // block's.
    EXPECT_EQ(s.Title, "the infrared block");
}

// Every refusal names the line where the file went wrong.
TEST(JcampReader, HostileFilesAreRefusedNamingTheLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"huge_npoints.jdx", "line 7:"},
        {"missing_end.jdx", "line 9:"},
        {"garbage_digits.jdx", "line 9:"},
        {"too_many_values.jdx", "line 10:"},
        {"dif_check.jdx", "line 10:"},
        {"huge_exponent.jdx", "line 9:"},
        // Ordinates of 5e38: beyond a curve's 32-bit values.
        {"huge_yfactor.jdx", "line 9:"},
    };
    for (const auto& [file, line] : cases) {
        TSpectrum s;
        // A marker title shows that a refused read leaves the spectrum as it was.
        s.Title = "untouched";
        std::string error;
        EXPECT_FALSE(ReadJcampFile(Data + "hostile/" + file, s, error)) << file;
        EXPECT_NE(error.find(line), std::string::npos) << file << ": " << error;
        EXPECT_EQ(s.Title, "untouched") << file;
    }
}

TEST(JcampReader, RefusesAnOverlongLineAndTextsWithoutABlock)
{
    std::string text =
        "##TITLE=long\n##JCAMP-DX=4.24\n##XUNITS=1/CM\n##YUNITS=ABSORBANCE\n##FIRSTX=1\n"
        "##LASTX=2\n##NPOINTS=2\n##XYDATA=(X++(Y..Y))\n1 ";
    text += std::string(10u << 20, '1');
    text += "\n##END=\n";
    TSpectrum s;
    std::string error;
    EXPECT_FALSE(ReadJcamp(text, s, error));
    EXPECT_NE(error.find("line 9:"), std::string::npos) << error;

    // Text with no ## labels is not JCAMP at all.
    EXPECT_FALSE(ReadJcamp("just,some\n1,2\n", s, error));
    // A second ##TITLE before any table is refused at the line where it stands.
    EXPECT_FALSE(ReadJcamp("##TITLE=a\n##TITLE=b\n##END=\n", s, error));
    EXPECT_NE(error.find("line 2:"), std::string::npos) << error;
}

// Builds a scan in two parts: 4000–2000 in 1001 points (2 cm-1 apart) and 2000–400 in 1601 points
// (1 cm-1 apart). The second part starts with the first part's last ordinate, so the shared point
// at 2000 agrees. Mode 0 gives %T values around 60–95; mode 1 gives absorbance that falls to -16.
// The note holds a newline followed by "##", and the title is non-ASCII, so the writer must keep
// both from breaking the labels.
TSpectrum TwoPartScan(int mode)
{
    TSpectrum s;
    s.Title = "聚苯乙烯 film";
    s.Params.Mode = static_cast<uint8_t>(mode);
    SetGbkField(s.Params.Note, "第一行\n##第二行");
    s.Params.Slit = 5;
    TSpectrumPart a{4000, 2000, {}}, b{2000, 400, {}};
    for (int i = 0; i < 1001; ++i)
        a.Y.push_back(mode == 0 ? 90 + 5 * std::sin(i * 0.05) : 0.3 + 0.2 * std::sin(i * 0.05));
    b.Y.push_back(a.Y.back());
    for (int i = 1; i < 1601; ++i)
        b.Y.push_back(mode == 0 ? 60 + 30 * std::cos(i * 0.013) + (i % 7 == 0 ? 0 : 1e-3 * i) : -0.01 * i);
    s.Parts = {a, b};
    FillRangesFromData(s);
    return s;
}

TEST(JcampWriter, RoundTripsBothFormsWithinHalfTheFactor)
{
    for (const int mode : {0, 1}) {
        for (const TJcampForm form : {TJcampForm::DifDup, TJcampForm::Affn}) {
            SCOPED_TRACE(std::to_string(mode) + (form == TJcampForm::Affn ? " affn" : " difdup"));
            const TSpectrum s = TwoPartScan(mode);
            TJcampWriteOptions o;
            o.Form = form;
            const std::string text = WriteJcamp(s, o);
            // Lines of at most 80 characters in the tables, a compound of two blocks.
            std::istringstream lines(text);
            std::string line;
            int blocks = 0;
            while (std::getline(lines, line)) {
                // Only data lines are limited to 80 characters; label lines such as a long note
                // are exempt.
                if (line.rfind("##", 0) != 0) {
                    EXPECT_LE(line.size(), 80u) << line;
                }
                // Each part is written as its own block, so a two-part scan gives two ##XYDATA=
                // tables.
                blocks += line.rfind("##XYDATA=", 0) == 0 ? 1 : 0;
            }
            EXPECT_EQ(blocks, 2);
            EXPECT_EQ(text.rfind("##TITLE=", 0), 0u);
            EXPECT_NE(text.find("##BLOCKS=2"), std::string::npos);

            TSpectrum back;
            std::string error;
            ASSERT_TRUE(ReadJcamp(text, back, error)) << error;
            EXPECT_EQ(back.Title, s.Title);
            EXPECT_EQ(back.Params.Mode, mode);
            EXPECT_EQ(back.Params.Slit, 5);
            EXPECT_EQ(GbkFieldToUtf8(back.Params.Note), "第一行\n##第二行");
            ASSERT_EQ(back.Parts.size(), 2u);
            for (size_t k = 0; k < 2; ++k) {
                EXPECT_DOUBLE_EQ(back.Parts[k].FirstX, s.Parts[k].FirstX);
                EXPECT_DOUBLE_EQ(back.Parts[k].LastX, s.Parts[k].LastX);
                ASSERT_EQ(back.Parts[k].Y.size(), s.Parts[k].Y.size());
                // Eight significant digits of the largest value (in the file's unit).
                double m = 0;
                for (double v : s.Parts[k].Y)
                    m = std::max(m, std::fabs(v));
                // The tolerance is half a unit in the eighth significant digit of the part's
                // largest value. In mode 0 the file holds fractions, so a maximum of 95 %T becomes
                // 0.95, ceil(log10) is 0, and the tolerance is 0.5e-8 × 100, or 5e-7 in percent.
                // In mode 1 the second part reaches 16, ceil(log10) is 2, and the tolerance is
                // 5e-7. The factor 1.0001 allows for rounding in the comparison.
                const double tolerance =
                    0.5 * std::pow(10.0, std::ceil(std::log10(m * (mode == 0 ? 0.01 : 1))) - 8) *
                    (mode == 0 ? 100 : 1) * 1.0001;
                for (size_t i = 0; i < s.Parts[k].Y.size(); ++i)
                    ASSERT_NEAR(back.Parts[k].Y[i], s.Parts[k].Y[i], tolerance) << k << " " << i;
            }
        }
    }
}

TEST(JcampWriter, TimeDriveAndMissingValuesSurvive)
{
    TSpectrum s;
    // ScanMode 2 marks a time drive and Mode 2 an ordinate without a unit; the writer must label
    // them as seconds and arbitrary units.
    s.Params.ScanMode = 2;
    s.Params.Mode = 2;
    TSpectrumPart p{0, 1000, {}};
    for (int i = 0; i < 999; ++i)
        p.Y.push_back(i == 500 ? NAN : 1234.5 + i);
    s.Parts = {p};
    const std::string text = WriteJcamp(s);
    EXPECT_NE(text.find("##XUNITS=SECONDS"), std::string::npos);
    EXPECT_NE(text.find("##YUNITS=ARBITRARY UNITS"), std::string::npos);
    TSpectrum back;
    std::string error;
    ASSERT_TRUE(ReadJcamp(text, back, error)) << error;
    EXPECT_TRUE(back.TimeDrive());
    ASSERT_EQ(back.Parts.size(), 1u);
    ASSERT_EQ(back.Parts[0].Y.size(), 999u);
    EXPECT_TRUE(std::isnan(back.Parts[0].Y[500]));
    EXPECT_NEAR(back.Parts[0].Y[501], 1234.5 + 501, 1e-4);
    EXPECT_DOUBLE_EQ(back.Parts[0].LastX, 1000);
}

// Several curves go into one compound file and come back as they were: the
// two parts of a scan joined again, the curves apart, titles and dates kept.
TEST(JcampWriter, SeveralSpectraRoundTripThroughOneFile)
{
    TSpectrum a = TwoPartScan(1), b;
    // The processing history is a private label, one step a line.
    a.History = {"baseline rubber", "sg 9 2 1", "subtract ##水汽.ir --factor 0.5"};
    b.Title = "drive";
    b.Params.Mode = 1;
    b.Params.ScanMode = 2;
    b.Parts = {{0, 60, {0.5, 0.25, 0.125}}};
    TJcampWriteOptions o;
    o.LongDate = "2026/12/11 08:30:05";
    const std::string text = WriteJcamp(std::vector<TSpectrum>{a, b}, o);
    // Three blocks: the two parts of the scan and the single part of the drive.
    EXPECT_NE(text.find("##BLOCKS=3"), std::string::npos);
    std::vector<TSpectrum> back;
    std::string error;
    ASSERT_TRUE(ReadJcampAll(text, back, error)) << error;
    // The scan's two blocks are joined back into one spectrum, so two spectra come back, not
    // three.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Title, a.Title);
    EXPECT_EQ(back[1].Title, "drive");
    ASSERT_EQ(back[0].Parts.size(), 2u);
    EXPECT_EQ(back[0].PointCount(), a.PointCount());
    EXPECT_DOUBLE_EQ(back[0].Parts[1].LastX, 400);
    EXPECT_TRUE(back[1].TimeDrive());
    ASSERT_EQ(back[1].Parts.size(), 1u);
    EXPECT_DOUBLE_EQ(back[1].Parts[0].LastX, 60);
    EXPECT_NEAR(back[1].Parts[0].Y[2], 0.125, 1e-9);
    for (const TSpectrum& s : back)
        EXPECT_EQ(s.LongDate, o.LongDate);
    EXPECT_EQ(back[0].History, a.History);
    // A spectrum with no history gets none back; the other spectrum's history does not leak into
    // it.
    EXPECT_TRUE(back[1].History.empty());

    // One spectrum is written as it always was.
    EXPECT_EQ(WriteJcamp(std::vector<TSpectrum>{a}, o), WriteJcamp(a, o));
}

// Blocks from elsewhere: each infrared block is a spectrum of its own.
TEST(JcampReader, EveryInfraredBlockOfACompoundFileIsRead)
{
    // A link block holding three infrared blocks of three points each; block k's first ordinate is
    // k, so each spectrum shows which block it came from.
    std::string text = "##TITLE=three\n##JCAMP-DX=4.24\n##DATA TYPE=LINK\n##BLOCKS=3\n";
    for (int k = 1; k <= 3; ++k)
        text += "##TITLE=block " + std::to_string(k) +
                "\n##JCAMP-DX=4.24\n##DATA TYPE=INFRARED SPECTRUM\n##XUNITS=1/CM\n##YUNITS=ABSORBANCE\n"
                "##FIRSTX=1000\n##LASTX=998\n##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n1000 " +
                std::to_string(k) + " 0 0\n##END=\n";
    text += "##END=\n";
    std::vector<TSpectrum> back;
    std::string error;
    ASSERT_TRUE(ReadJcampAll(text, back, error)) << error;
    ASSERT_EQ(back.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(back[static_cast<size_t>(k)].Title, "block " + std::to_string(k + 1));
        EXPECT_EQ(back[static_cast<size_t>(k)].Parts[0].Y[0], k + 1);
    }
}

TEST(JcampReader, LongDateIsReadWhenItIsADate)
{
    // Dates are kept as year/month/day hh:mm:ss: a date alone gains a zero time, fractions of a
    // second are dropped, and an impossible day, hour 24, negative fields or plain words give an
    // empty LongDate while the rest of the file still reads.
    const std::pair<const char*, const char*> cases[] = {
        {"2026/12/11 08:30:05", "2026/12/11 08:30:05"},
        {"2026/12/11", "2026/12/11 00:00:00"},
        {"2026/12/11 08:30:05.25", "2026/12/11 08:30:05"},
        {"2026/02/29 08:30:05", ""},  // no such day
        {"2026/12/11 24:00:00", ""},
        {"-059/-17095/-1072 0:0:0", ""},
        {"yesterday", ""},
    };
    for (const auto& [value, read] : cases) {
        const std::string text = std::string("##TITLE=t\n##JCAMP-DX=4.24\n##LONGDATE=") + value +
                                 "\n##XUNITS=1/CM\n##YUNITS=ABSORBANCE\n##FIRSTX=2\n##LASTX=1\n##NPOINTS=2\n"
                                 "##XYDATA=(X++(Y..Y))\n2 1 1\n##END=\n";
        TSpectrum s;
        std::string error;
        ASSERT_TRUE(ReadJcamp(text, s, error)) << error;
        EXPECT_EQ(s.LongDate, read) << value;
    }
}

// Tables of (XY..XY) pairs: every point at its own abscissa for the reader
// of points, on uniform runs for the spectrum.
TEST(JcampReader, TablesOfPairsKeepEveryPoint)
{
    // Lines holds the source line of each point, which is the line where its ordinate stands.
    // GridY holds the ordinates the spectrum keeps on its even grid.
    struct TCase {
        const char* Name;
        std::string Text;
        std::vector<double> X, Y;
        std::vector<std::size_t> Lines;
        TJcampOrdinate Ordinate;
        std::vector<double> GridY;  // the spectrum's ordinates from FirstX to LastX
    };
    const std::string head = "##TITLE=pairs\n##JCAMP-DX=4.24\n";  // lines 1-2
    const TCase cases[] = {
        {"factors, a pair split over two lines, blanks, commas and semicolons",
         head + "##XUNITS=1/CM\n##YUNITS=ABSORBANCE\n##XFACTOR=100\n##YFACTOR=0.5\n##XYPOINTS=(XY..XY)\n"
                "10,1; 9,2\n8\n3 $$ the end\n##END=\n",
         {1000, 900, 800},
         {0.5, 1, 1.5},
         {8, 8, 10},
         TJcampOrdinate::Absorbance,
         {0.5, 1, 1.5}},
        {"a peak table at uneven abscissas, laid on an even grid for the spectrum",
         head + "##XUNITS=1/CM\n##YUNITS=%T\n##NPOINTS=4\n##PEAK TABLE=(XY..XY)\n1600,20 1500,60\n1200,80 "
                "1000,90\n"
                "##END=\n",
         {1600, 1500, 1200, 1000},
         {20, 60, 80, 90},
         {7, 7, 8, 8},
         TJcampOrdinate::PercentTransmittance,
         {20, 60 + 20.0 / 3, 80, 90}},
        {"a block with both kinds gives its ##XYDATA=",
         head + "##YUNITS=TRANSMITTANCE\n##PEAK TABLE=(XY..XY)\n1500,0.1\n##FIRSTX=1000\n##LASTX=998\n"
                "##NPOINTS=3\n##XYDATA=(X++(Y..Y))\n1000 0.5 0.6 0.7\n##XYPOINTS=(XY..XY)\n1,2\n##END=\n",
         {1000, 999, 998},
         {0.5, 0.6, 0.7},
         {10, 10, 10},
         TJcampOrdinate::Transmittance,
         {50, 60, 70}},
        {"a point given twice counts once with the mean of its values",
         head + "##YUNITS=ABSORBANCE\n##XYPOINTS=(XY..XY)\n1002,1\n1001,2\n1001,4\n1000,5\n##END=\n",
         {1002, 1001, 1001, 1000},
         {1, 2, 4, 5},
         {5, 6, 7, 8},
         TJcampOrdinate::Absorbance,
         {1, 3, 5}},
        {"labels after the table, no abscissa unit: wavenumbers",
         head + "##XYDATA=(X++(Y..Y))\n500 1 2\n502 3\n##FIRSTX=500\n##LASTX=502\n##NPOINTS=3\n##END=\n",
         {500, 501, 502},
         {1, 2, 3},
         {4, 4, 5},
         TJcampOrdinate::Unstated,
         {1, 2, 3}},
        {"wavelengths become wavenumbers point by point",
         head + "##XUNITS=MICROMETERS\n##YUNITS=ABSORBANCE\n##XYPOINTS=(XY..XY)\n5,1\n10,2\n20,3\n25,4\n##"
                "END=\n",
         {2000, 1000, 500, 400},
         {1, 2, 3, 4},
         {6, 7, 8, 9},
         TJcampOrdinate::Absorbance,
         {1, 1 + 8.0 / 15, 2 + 2.0 / 15, 4}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TJcampPoints pts;
        std::string error;
        ASSERT_TRUE(ReadJcampPoints(c.Text, pts, error)) << error;
        EXPECT_EQ(pts.Title, "pairs");
        EXPECT_EQ(pts.Ordinate, c.Ordinate);
        ASSERT_EQ(pts.X.size(), c.X.size());
        ASSERT_EQ(pts.Y.size(), c.X.size());
        EXPECT_EQ(pts.Line, c.Lines);
        for (size_t i = 0; i < c.X.size(); ++i) {
            EXPECT_NEAR(pts.X[i], c.X[i], 1e-9) << i;
            EXPECT_NEAR(pts.Y[i], c.Y[i], 1e-9) << i;
        }

        TSpectrum s;
        ASSERT_TRUE(ReadJcamp(c.Text, s, error)) << error;
        ASSERT_EQ(s.Parts.size(), 1u);
        EXPECT_DOUBLE_EQ(s.Parts[0].FirstX, c.X.front());
        EXPECT_DOUBLE_EQ(s.Parts[0].LastX, c.X.back());
        ASSERT_EQ(s.Parts[0].Y.size(), c.GridY.size());
        for (size_t i = 0; i < c.GridY.size(); ++i)
            EXPECT_NEAR(s.Parts[0].Y[i], c.GridY[i], 1e-9) << i;
    }
}

// The two parts of a scan written by this program come back as one run of
// points, the point where they meet once, each point with its line.
TEST(JcampReader, PointsOfAJoinedScanCountTheSharedPointOnce)
{
    // The joined scan has 1001 + 1601 − 1 = 2601 points; the counts must match what Flatten gives
    // for the same spectrum.
    const TSpectrum s = TwoPartScan(1);
    TJcampPoints pts;
    std::string error;
    ASSERT_TRUE(ReadJcampPoints(WriteJcamp(s), pts, error)) << error;
    EXPECT_EQ(pts.Title, s.Title);
    EXPECT_FALSE(pts.TimeDrive);
    std::vector<double> x, y;
    s.Flatten(x, y);
    ASSERT_EQ(pts.X.size(), x.size());
    ASSERT_EQ(pts.Line.size(), x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        ASSERT_NEAR(pts.X[i], x[i], 1e-9) << i;
        ASSERT_NEAR(pts.Y[i], y[i], 1e-7) << i;
    }
    EXPECT_TRUE(std::is_sorted(pts.Line.begin(), pts.Line.end()));
    // Each point's line comes after the line of its table label, and line numbers never decrease
    // along the run.
    EXPECT_GT(pts.Line.front(), pts.TableLine);
}

TEST(JcampReader, RefusesDamagedTablesNamingTheLine)
{
    const std::string head = "##TITLE=t\n##XUNITS=1/CM\n##YUNITS=ABSORBANCE\n";  // lines 1-3
    const std::string xy = head + "##FIRSTX=1000\n##LASTX=996\n##NPOINTS=5\n##XYDATA=(X++(Y..Y))\n";  // to 7
    struct TCase {
        const char* Name;
        std::string Text;
        const char* Where;
        const char* What;
    };
    // Each case gives the line the error must name, counted from the head's three lines, and a
    // fragment of its message.
    const TCase cases[] = {
        {"a pair without its ordinate", head + "##XYPOINTS=(XY..XY)\n1000,1 999\n##END=\n",
         "line 6:", "without its ordinate"},
        {"the file ends on a pair without its ordinate", head + "##PEAK TABLE=(XY..XY)\n1000,1 999\n",
         "line 5:", "without its ordinate"},
        {"differences among pairs", head + "##XYPOINTS=(XY..XY)\n1000,1\n999J\n##END=\n",
         "line 6:", "compressed"},
        {"fewer pairs than announced", head + "##NPOINTS=3\n##XYPOINTS=(XY..XY)\n1000,1 999,2\n##END=\n",
         "line 7:", "holds 2 points but ##NPOINTS is 3"},
        {"more pairs than announced", head + "##NPOINTS=1\n##XYPOINTS=(XY..XY)\n1000,1 999,2\n##END=\n",
         "line 6:", "##NPOINTS=1"},
        {"a missing abscissa", head + "##XYPOINTS=(XY..XY)\n?,1\n##END=\n", "line 5:", "missing abscissa"},
        {"a table of no pairs", head + "##XYPOINTS=(XY..XY)\n##END=\n", "line 5:", "no points"},
        {"another form of ##XYDATA=", head + "##XYDATA=(XY..XY)\n1000,1\n##END=\n",
         "line 4:", "not supported"},
        {"a factor that is no number, where it stands", head + "##YFACTOR=abc\n##END=\n",
         "line 4:", "##YFACTOR is not a number"},
        {"a zero factor", head + "##XFACTOR=0\n##END=\n", "line 4:", "##XFACTOR is zero"},
        {"a count beyond the limit", head + "##NPOINTS=1000001\n##END=\n", "line 4:", "limit"},
        {"a table cut off: its count before the missing end", xy + "1000 1 2\n",
         "line 8:", "holds 2 ordinates but ##NPOINTS is 5"},
        {"the spacing's labels nowhere in the block", head + "##XYDATA=(X++(Y..Y))\n1000 1 2\n##END=\n",
         "line 4:", "##FIRSTX"},
        {"a lost line", xy + "1000 1\n997 1 1\n996 1\n##END=\n", "line 9:", "disagrees with ##FIRSTX="},
        {"no table", head + "##END=\n", "line 4:", "no ##XYDATA"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSpectrum s;
        TJcampPoints pts;
        std::string error, pointsError;
        EXPECT_FALSE(ReadJcamp(c.Text, s, error));
        EXPECT_NE(error.find(c.Where), std::string::npos) << error;
        EXPECT_NE(error.find(c.What), std::string::npos) << error;
        EXPECT_FALSE(ReadJcampPoints(c.Text, pts, pointsError));
        // Both readers refuse with the very same message.
        EXPECT_EQ(pointsError, error);
    }
}

// Without ##NPOINTS= a table of pairs is bounded all the same.
TEST(JcampReader, BoundsATableOfPairsWithoutACount)
{
    std::string text = "##TITLE=t\n##XYPOINTS=(XY..XY)\n";
    // Each pair is four characters, "1 1\n", so eight per point leaves room to spare and the
    // string is not reallocated during the loop.
    text.reserve(text.size() + 8 * (MaxSpectrumPoints + 1) + 8);
    for (std::size_t i = 0; i <= MaxSpectrumPoints; ++i)
        text += "1 1\n";
    text += "##END=\n";
    TJcampPoints pts;
    std::string error;
    EXPECT_FALSE(ReadJcampPoints(text, pts, error));
    EXPECT_NE(error.find("line " + std::to_string(MaxSpectrumPoints + 3) + ":"), std::string::npos) << error;
    EXPECT_NE(error.find("more than"), std::string::npos) << error;
}

TEST(JcampReader, ReadsOnlyRegularFilesNamingThePath)
{
    // The process id keeps the folder apart from those of other test runs.
    const auto dir = std::filesystem::temp_directory_path() / ("zq735_jcamp_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    TSpectrum s;
    std::string error;
    EXPECT_FALSE(ReadJcampFile(dir.string(), s, error));
    EXPECT_EQ(error, dir.string() + ": is a folder, not a file");
    EXPECT_FALSE(ReadJcampFile((dir / "none.jdx").string(), s, error));
    EXPECT_EQ(error, (dir / "none.jdx").string() + ": cannot open the file");
    std::filesystem::remove_all(dir);
}

}  // namespace
