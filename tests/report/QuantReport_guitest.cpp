// The quantitation reports, read back from their PDFs with pdftotext.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>
#include <vector>

#include "../support/GuiApp.h"
#include "PdfTools.h"
#include "report/QuantReport.h"
#include "tests/quant/QuantSpectra.h"

namespace {

// Builds a PLS analyte over the 1900 to 1500 region, which holds both overlapping pure bands (the
// Gaussian at 1700 and the Lorentzian at 1650), with up to four factors.
TQuantAnalyte PlsAnalyte(const char* name)
{
    TQuantAnalyte a;
    a.Name = name;
    a.Unit = "g/L";
    a.Measure = EQuantMeasure::Pls;
    a.Region = {1900, 1500};
    a.MaxFactors = 4;
    return a;
}

// Mixtures of the two components; with one analyte only the first counts.
std::vector<TQuantStandard> Mixtures(int n, quanttest::TNoise& noise, size_t analytes = 1)
{
    std::vector<TQuantStandard> s;
    for (int i = 0; i < n; ++i) {
        // The first concentration climbs evenly from 0.1 toward 1.0 (it reaches 0.8875 at i = 7
        // when n is 8). The second is stepped by (i * 7) % n, which for n = 12, 90 or 8 visits
        // each residue once, so the two do not rise together; for n = 12, i = 1 gives 0.2 + 0.5 *
        // 7 / 12 ≈ 0.49. Each call draws new values from the shared noise.
        s.push_back(quanttest::Mixture(0.1 + 0.9 * i / n, 0.2 + 0.5 * ((i * 7) % n) / n, &noise));
        // With one analyte this drops the second component's concentration, leaving it as an
        // unmodelled interferent.
        s.back().Concentrations.resize(analytes);
    }
    return s;
}

TQuantCalibrationReport Report(const TQuantMethod& m, const std::vector<TQuantStandard>& s)
{
    TQuantCalibrationReport r;
    r.Method = m;
    r.Date = "2026-12-01 09:30";
    for (size_t i = 0; i < s.size(); ++i)
        r.StandardNames.push_back("/data/std-" + std::to_string(i + 1) + ".ir");
    // Tables are built only for the leading run of calibrated analytes. An uncalibrated method
    // therefore gets none, which the refusal test relies on.
    for (size_t k = 0; k < m.Analytes.size() && m.Analytes[k].Calibration.Done; ++k) {
        r.Tables.emplace_back();
        EXPECT_EQ(QuantStandardsTable(m, k, s, r.Tables.back()), "");
    }
    return r;
}

class QuantReport : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return Dir.filePath(name).toStdString(); }
    QTemporaryDir Dir;
    // Each test gets a fresh generator, so every test sees the same noise sequence.
    quanttest::TNoise Noise{0.001};
};

TEST_F(QuantReport, CalibrationReportGivesEachAnalyteItsPageWithStatisticsPlotsAndValidation)
{
    TQuantMethod m;
    m.Name = "双组分";
    m.Analytes = {PlsAnalyte("A"), PlsAnalyte("B")};
    const std::vector<TQuantStandard> s = Mixtures(12, Noise, 2);
    ASSERT_EQ(CalibrateQuantMethod(m, s), "");
    TQuantCalibrationReport r = Report(m, s);
    TQuantReportValidation v;
    v.Names = {"v1.ir", "v2.ir"};
    v.Known = {0.3, 0.6};
    v.Predicted = {0.31, 0.58};
    // These numbers agree with the residuals 0.01 and -0.02: root mean square 0.0158, mean -0.005,
    // sample standard deviation 0.021, count 2.
    v.Stats = {0.0158, -0.005, 0.021, 2};
    // Only analyte A gets a validation set, which is why page 2 must not show 验证集.
    r.Validation = {v, {}};
    std::string error;
    int pages = 0;
    ASSERT_TRUE(WriteQuantCalibrationReport(QString::fromStdString(Path("cal.pdf")), r, &error, &pages))
        << error;
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(PdfPages(Path("cal.pdf")), 2);
    const std::string p1 = PdfPageText(Path("cal.pdf"), 1), p2 = PdfPageText(Path("cal.pdf"), 2);
    for (const char* part : {"定量校准报告", "双组分", "2026-12-01 09:30", "组分：A", "PLS1", "交叉验证误差",
                             "std-12.ir", "学生化残差", "验证集", "RMSEP"})
        EXPECT_TRUE(Contains(p1, part)) << part;
    EXPECT_TRUE(ContainsUnspaced(p1, "第 1 页 共 2 页"));
    EXPECT_FALSE(Contains(p1, "/data/")) << "standards are named by their file, not their folder";
    EXPECT_TRUE(Contains(p2, "组分：B"));
    EXPECT_TRUE(ContainsUnspaced(p2, "第 2 页 共 2 页"));
    EXPECT_FALSE(Contains(p2, "验证集"));
}

TEST_F(QuantReport, LongStandardTablesContinueUnderTheirHeader)
{
    TQuantMethod m;
    m.Name = "峰高";
    TQuantAnalyte a;
    a.Name = "A";
    a.Bands = {{1700, 1900, 1500}};
    m.Analytes = {a};
    // Ninety standards make the table too long for one page, so the last page must carry std-90.ir
    // and the residuals.
    const std::vector<TQuantStandard> s = Mixtures(90, Noise);
    ASSERT_EQ(CalibrateQuantMethod(m, s), "");
    int pages = 0;
    ASSERT_TRUE(
        WriteQuantCalibrationReport(QString::fromStdString(Path("long.pdf")), Report(m, s), nullptr, &pages));
    ASSERT_GE(pages, 2);
    const std::string first = PdfPageText(Path("long.pdf"), 1), last = PdfPageText(Path("long.pdf"), pages);
    EXPECT_TRUE(Contains(first, "校正曲线"));
    EXPECT_TRUE(Contains(first, "测量值 ="));
    EXPECT_TRUE(Contains(last, "学生化残差"));
    EXPECT_TRUE(Contains(last, "std-90.ir"));
    EXPECT_TRUE(
        ContainsUnspaced(last, "第 " + std::to_string(pages) + " 页 共 " + std::to_string(pages) + " 页"));
}

TEST_F(QuantReport, ResultsReportListsEverySampleWithItsRangeAndErrors)
{
    TQuantMethod m;
    m.Name = "峰高";
    TQuantAnalyte a;
    a.Name = "A";
    a.Unit = "mg";
    a.Bands = {{1700, 1900, 1500}};
    m.Analytes = {a};
    ASSERT_EQ(CalibrateQuantMethod(m, Mixtures(8, Noise)), "");
    TQuantResultsReport r;
    r.Method = m;
    r.Samples = {"/x/in.ir", "/x/high.ir", "/x/broken.ir"};
    // The second sample's 1.8 lies above every calibrating concentration (at most 0.8875 for eight
    // mixtures), matching the 高于校正范围 text. The third carries only an error message.
    r.Predictions = {{{0.5, 0.49, 0.51, false, false, ""}},
                     {{1.8, 1.7, 1.9, false, true, ""}},
                     {{0, 0, 0, false, false, "光谱文件无法读取"}}};
    ASSERT_TRUE(WriteQuantResultsReport(QString::fromStdString(Path("res.pdf")), r));
    const std::string t = PdfText(Path("res.pdf"));
    for (const char* part :
         {"定量结果报告", "in.ir", "0.49 – 0.51", "high.ir", "高于校正范围", "broken.ir", "光谱文件无法读取"})
        EXPECT_TRUE(Contains(t, part)) << part;
    EXPECT_TRUE(ContainsUnspaced(t, "第 1 页 共 1 页"));
}

TEST_F(QuantReport, RefusesWhatItCannotReportAndKeepsTheFileBefore)
{
    TQuantMethod m;
    m.Name = "x";
    m.Analytes = {PlsAnalyte("A")};
    std::string error;
    // The method was never calibrated, and the empty standard list gives the report no tables.
    EXPECT_FALSE(WriteQuantCalibrationReport(QString::fromStdString(Path("u.pdf")), Report(m, {}), &error));
    EXPECT_EQ(error, "方法尚未校正");
    EXPECT_FALSE(WriteQuantResultsReport(QString::fromStdString(Path("u.pdf")),
                                         TQuantResultsReport{m, {}, {}, ""}, &error));
    // Both refusals leave no file behind.
    EXPECT_FALSE(QFile::exists(Dir.filePath("u.pdf")));
    // A folder that does not exist: refused with the reason.
    const std::vector<TQuantStandard> s = Mixtures(8, Noise);
    ASSERT_EQ(CalibrateQuantMethod(m, s), "");
    EXPECT_FALSE(WriteQuantCalibrationReport(Dir.filePath("no/such/dir/c.pdf"), Report(m, s), &error));
    EXPECT_TRUE(Contains(error, "无法写入文件")) << error;
}

}  // namespace
