// The printed page, read back from the PDF: texts with pdftotext, the plot
// with pdftoppm.

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <sstream>
#include <vector>

#include "../support/GuiApp.h"
#include "PdfTools.h"
#include "plot/SpGraph735.h"
#include "report/SpectrumReport.h"
#include "spectra/SpCurveZQ735.h"
#include "spectra/SpTimeDrive.h"
#include "surface/SpImage.h"
#include "text/GbkText.h"

namespace {

// The line of `text` that holds `part`.
std::string LineWith(const std::string& text, const std::string& part)
{
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (Contains(line, part))
            return line;
    return {};
}

class SpectrumReport : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Canvas.fill(Qt::white);
        Surface = std::make_unique<TSpImage>(nullptr, &Canvas, 0, 0, Canvas.width(), Canvas.height());
        Graph = std::make_unique<TSpGraph735>(nullptr, Surface.get());
        Graph->SetStartRanges();
        SetGbkField(Params.BatchNo, "B-17");
        SetGbkField(Params.Note, "第一行\r\n第二行\n第三行");
    }

    // A flat line at 50 %T from 4000 to 400 cm-1, in 2 cm-1 steps above 2000 and 1 below.
    TSpCurveZQ735* AddFlatCurve()
    {
        const int slot = Graph->NewCurve();
        TSpCurveZQ735* c = Graph->CurveAt(slot);
        c->SetScanRange(4000.0f, 400.0f, 0.0f, 100.0f, 2000.0f, 1001, 1601);
        const std::vector<float> v(2601, 50.0f);
        c->AppendData(v.data(), static_cast<int32_t>(v.size()));
        SetGbkField(c->Info.Name, "聚苯乙烯膜");
        Graph->SetCurrent(slot);
        return c;
    }

    // The report as a PDF of `pages` pages; `top` is the top margin's text.
    std::string Print(const TReportBlocks& blocks, bool landscape, const TReportLists& lists = {},
                      int pages = 1, const char* top = "0.0")
    {
        TReportSizes sizes;
        TReportSizeTexts texts;
        SetReportOrientation(sizes, landscape);
        texts.Top = top;
        DeriveLayout(texts, sizes);
        const std::string path = Dir.filePath(QStringLiteral("r%1.pdf").arg(++Printed)).toStdString();
        std::string error;
        int counted = 0;
        EXPECT_TRUE(PrintSpectrumReportToPdf(QString::fromStdString(path), {Graph.get(), &Params, &Date},
                                             blocks, lists, sizes, texts, &error, &counted))
            << error;
        EXPECT_EQ(PdfPages(path), pages);
        EXPECT_EQ(counted, pages);
        return path;
    }

    QTemporaryDir Dir;
    QImage Canvas{1000, 600, QImage::Format_RGB32};
    std::unique_ptr<TSpImage> Surface;
    std::unique_ptr<TSpGraph735> Graph;
    TMeasureParams Params;
    TScanDateTime Date{2010, 10, 26, 9, 5, 3};
    int Printed = 0;
};

TEST_F(SpectrumReport, PortraitPageCarriesTitleParametersAndLists)
{
    AddFlatCurve();
    const float px[] = {1601.5f, 1028.25f}, py[] = {10.5f, 20.25f};
    const float vx[] = {2850.0f}, vy[] = {5.0f};
    std::vector<float> dx, dy;
    for (int i = 0; i < 10; ++i) {
        dx.push_back(4000.0f - 2.0f * i);
        dy.push_back(40.0f + i);
    }
    TReportLists lists;
    lists.Peaks = PeakReportRows(px, py, 2, false);
    lists.Valleys = PeakReportRows(vx, vy, 1, true);
    lists.Data = DataReportRows(dx, dy, false);
    lists.DataInterval = 2;  // rows 1, 4, 7, 10
    TReportBlocks blocks;
    blocks.Peaks = blocks.Valleys = blocks.Data = true;

    const std::string text = PdfText(Print(blocks, false, lists));
    for (const char* part : {"红外分光光度计ZQ735", "2010-10-26 9:5:3", "聚苯乙烯膜", "透过率(%T)",
                             "正常(1cm-1)", "4000 - 400 cm-1", "B-17", "峰尖数值", "峰谷数值", "1601.500",
                             "1028.250", "20.2", "2850.000", "测量值", "3994.00", "3982.00", "售后服务"})
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
    // Parameter labels with their values on one line each.
    EXPECT_TRUE(Contains(LineWith(text, "测量模式"), "透过率(%T)"));
    EXPECT_TRUE(Contains(LineWith(text, "扫描速度"), "正常(1cm-1)"));
    EXPECT_TRUE(Contains(LineWith(text, "狭缝宽度"), "正常"));
    EXPECT_TRUE(Contains(LineWith(text, "响应时间"), "正常"));
    EXPECT_TRUE(Contains(LineWith(text, "波数范围"), "4000 - 400 cm-1"));
    EXPECT_TRUE(Contains(LineWith(text, "批号"), "B-17"));
    // A note of three lines: the first beside its label, no CR anywhere.
    EXPECT_TRUE(Contains(LineWith(text, "备注"), "第一行"));
    EXPECT_FALSE(Contains(LineWith(text, "第二行"), "备注"));
    EXPECT_FALSE(Contains(LineWith(text, "第三行"), "第二行"));
    EXPECT_FALSE(Contains(text, "\r"));
    // Data rows between the interval's are left out.
    EXPECT_FALSE(Contains(text, "3998.00"));
    EXPECT_FALSE(Contains(text, "3996.00"));
    EXPECT_FALSE(Contains(text, "时间长度"));
}

TEST_F(SpectrumReport, PeakListsPrintOnlyWithTheCurveTheyWereFoundOn)
{
    TSpCurveZQ735* first = AddFlatCurve();
    TSpCurveZQ735* second = AddFlatCurve();
    const float px[] = {1601.5f}, py[] = {10.5f};
    TReportLists lists;
    lists.Peaks = PeakReportRows(px, py, 1, false);
    lists.Valleys = PeakReportRows(px, py, 1, true);
    lists.PeakCurve = second;
    TReportBlocks blocks;
    blocks.Peaks = blocks.Valleys = true;

    // Curve 1 is printed: the lists of curve 2 stay off its page.
    Graph->SetCurrent(Graph->IndexOfCurve(first));
    EXPECT_FALSE(PeakListsOfPrintedCurve(Graph.get(), lists));
    const std::string other = PdfText(Print(blocks, false, lists));
    EXPECT_FALSE(Contains(other, "峰尖数值") || Contains(other, "峰谷数值") || Contains(other, "1601.500"))
        << other;

    Graph->SetCurrent(Graph->IndexOfCurve(second));
    EXPECT_TRUE(PeakListsOfPrintedCurve(Graph.get(), lists));
    const std::string own = PdfText(Print(blocks, false, lists));
    EXPECT_TRUE(Contains(own, "峰尖数值") && Contains(own, "峰谷数值") && Contains(own, "1601.500")) << own;
}

TEST_F(SpectrumReport, BandColumnsCarryTheirUnitsAndFitThePaper)
{
    AddFlatCurve();
    const float px[] = {2850.0f}, py[] = {90.5f};
    const float vx[] = {1601.5f, 1028.25f}, vy[] = {30.5f, 40.25f};
    const TBandMetrics bands[] = {{7.5f, 3.66f, true}, {8.25f, 4.125f, true}};
    TReportLists lists;
    lists.Peaks = PeakReportRows(px, py, 1, false, nullptr);
    lists.Valleys = PeakReportRows(vx, vy, 2, true, bands);
    ASSERT_EQ(lists.Valleys[0].size(), 5u);
    EXPECT_EQ(lists.Valleys[0][3], "半高宽(cm-1)");
    EXPECT_EQ(lists.Valleys[0][4], "面积(Abs·cm-1)");
    // Bands none of which was measured add no columns.
    const TBandMetrics none[] = {{}, {}};
    EXPECT_EQ(PeakReportRows(vx, vy, 2, true, none)[0].size(), 3u);

    TReportBlocks blocks;
    blocks.Peaks = blocks.Valleys = true;
    const std::string text = PdfText(Print(blocks, false, lists));
    for (const char* part : {"峰尖数值", "2850.000", "峰谷数值", "半高宽(cm-1)", "面积(Abs·cm-1)", "7.5",
                             "3.660", "8.2", "4.125"})
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
    // Side by side, each row whole on its line.
    EXPECT_TRUE(Contains(LineWith(text, "2850.000"), "1601.500")) << text;
    EXPECT_TRUE(Contains(LineWith(text, "1601.500"), "3.660")) << text;
    EXPECT_TRUE(Contains(LineWith(text, "1028.250"), "4.125")) << text;
}

TEST_F(SpectrumReport, TheProcessingHistoryOfThePrintedCurveIsListed)
{
    TSpCurveZQ735* c = AddFlatCurve();
    const std::string bare = PdfText(Print({}, false));
    EXPECT_FALSE(Contains(bare, "处理")) << bare;
    c->History = {"baseline rubber", "sg 9 2 1", "subtract 水汽.ir --auto 1700-1500"};
    const std::string portrait = PdfText(Print({}, false));
    EXPECT_TRUE(Contains(LineWith(portrait, "处理"), "baseline rubber")) << portrait;
    EXPECT_TRUE(Contains(portrait, "sg 9 2 1")) << portrait;
    EXPECT_TRUE(Contains(portrait, "subtract 水汽.ir --auto 1700-1500")) << portrait;
    const std::string landscape = PdfText(Print({}, true));
    EXPECT_TRUE(Contains(landscape, "处理: baseline rubber;")) << landscape;

    // An identity test's result is printed while it speaks for the values.
    c->SetVerdict("一致性检验通过：匹配度 99.10");
    EXPECT_TRUE(Contains(LineWith(PdfText(Print({}, false)), "检验"), "一致性检验通过：匹配度 99.10"));
    c->AddHistory("smooth");
    EXPECT_FALSE(Contains(PdfText(Print({}, false)), "一致性检验通过"));
}

TEST_F(SpectrumReport, TimeDriveRangeIsInSeconds)
{
    AddFlatCurve();
    Params.ScanMode = 2;
    Params.XStart = 0.0f;
    Params.XEnd = 1000.0f;
    const std::string portrait = PdfText(Print({}, false));
    EXPECT_TRUE(Contains(LineWith(portrait, "时间长度"), "0 - 1000 秒")) << portrait;
    EXPECT_FALSE(Contains(portrait, "波数范围"));
    const std::string landscape = PdfText(Print({}, true));
    EXPECT_TRUE(Contains(landscape, "时间长度: 0 - 1000 秒")) << landscape;
}

TEST_F(SpectrumReport, LandscapeWrapsItsParameterLineAndListsOnTheNextPage)
{
    TSpCurveZQ735* c = AddFlatCurve();
    // The longest name the record holds, in wide characters.
    SetGbkField(c->Info.Name, "聚苯乙烯薄膜标准样");
    const float px[] = {1601.5f}, py[] = {10.5f};
    TReportLists lists;
    lists.Peaks = PeakReportRows(px, py, 1, false);
    lists.Valleys = PeakReportRows(px, py, 1, true);
    lists.Data = DataReportRows({4000.0f}, {50.0f}, false);
    TReportBlocks blocks;
    blocks.Peaks = blocks.Valleys = blocks.Data = true;
    const std::string path = Print(blocks, true, lists, 2);
    const std::string text = PdfText(path);
    for (const char* part : {"名称: 聚苯乙烯薄膜标准样", "测量模式: 透过率(%T)", "扫描速度: 正常(1cm-1)",
                             "狭缝宽度: 正常", "响应时间: 正常", "波数范围: 4000 - 400 cm-1"})
        EXPECT_TRUE(Contains(text, part)) << part << "\n" << text;
    EXPECT_FALSE(Contains(text, "批号"));
    // Every word on the paper: A4 landscape is 842 points wide, less 8.5 mm.
    for (const TPdfWord& w : PdfWords(path))
        EXPECT_LE(w.XMax, 842 - 24) << w.Text;
    // Page 1: the plot and its parameters; page 2: the lists and the maker line.
    const std::string first = PdfPageText(path, 1), second = PdfPageText(path, 2);
    EXPECT_TRUE(Contains(first, "测量模式") && ContainsUnspaced(first, "第 1 页 共 2 页")) << first;
    EXPECT_FALSE(Contains(first, "峰尖数值") || Contains(first, "售后服务")) << first;
    for (const char* part : {"峰尖数值", "峰谷数值", "1601.500", "测量值", "4000.00", "售后服务",
                             "第 2 页 共 2 页", "2010-10-26 9:5:3"})
        EXPECT_TRUE(ContainsUnspaced(second, part)) << part << "\n" << second;
}

TEST_F(SpectrumReport, LongNoteLinesAreBrokenAtThePaperEdge)
{
    AddFlatCurve();
    std::string note;
    for (int i = 0; i < 24; ++i)
        note += "样品测试记录";  // 144 characters on one line
    SetGbkField(Params.Note, note.c_str());
    const std::string path = Print({}, false);
    // A4 portrait is 595 points wide, less 7.5 mm.
    int lines = 0;
    for (const TPdfWord& w : PdfWords(path)) {
        EXPECT_LE(w.XMax, 595 - 21) << w.Text;
        lines += Contains(w.Text, "样品测试记录");
    }
    EXPECT_GE(lines, 4);
    std::string text = PdfText(path), joined;
    for (char c : text)
        if (c != ' ' && c != '\n')
            joined += c;
    EXPECT_TRUE(Contains(joined, note)) << text;
}

TEST_F(SpectrumReport, LongListsGoOnOverFurtherPages)
{
    AddFlatCurve();
    std::vector<float> x, y;
    for (int i = 0; i < 300; ++i) {
        x.push_back(5000.0f + i);
        y.push_back(1.0f);
    }
    TReportLists lists;
    lists.Data = DataReportRows(x, y, false);
    TReportBlocks blocks;
    blocks.Data = true;
    const std::string path = Print(blocks, false, lists, 6);
    // Every row once, in order, on the line that begins with its number.
    std::vector<int> seen;
    std::istringstream in(PdfText(path));
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        int number = 0;
        std::string x;
        if (words >> number >> x && x == std::to_string(4999 + number) + ".00")
            seen.push_back(number);
    }
    ASSERT_EQ(seen.size(), 300u);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(seen[static_cast<size_t>(i)], i + 1);
    // Each page with the header and its number, the maker line on the last.
    for (int page = 1; page <= 6; ++page) {
        const std::string t = PdfPageText(path, page);
        EXPECT_TRUE(Contains(t, "测量值")) << page;
        EXPECT_TRUE(ContainsUnspaced(t, "第 " + std::to_string(page) + " 页 共 6 页")) << page << t;
        EXPECT_EQ(Contains(t, "售后服务"), page == 6) << page;
    }
}

TEST_F(SpectrumReport, NothingFoundIsSaidInsteadOfEmptyLists)
{
    AddFlatCurve();
    TReportLists lists;
    lists.Peaks = PeakReportRows(nullptr, nullptr, 0, false);
    lists.Valleys = PeakReportRows(nullptr, nullptr, 0, true);
    TReportBlocks blocks;
    blocks.Peaks = blocks.Valleys = true;
    const std::string text = PdfText(Print(blocks, false, lists));
    EXPECT_TRUE(Contains(text, "没有检索到峰值")) << text;
    EXPECT_FALSE(Contains(text, "峰尖数值") || Contains(text, "峰谷数值")) << text;

    // One list found, the other empty: the found one alone.
    const float vx[] = {1601.5f}, vy[] = {30.5f};
    lists.Valleys = PeakReportRows(vx, vy, 1, true);
    const std::string one = PdfText(Print(blocks, false, lists));
    EXPECT_TRUE(Contains(one, "峰谷数值") && Contains(one, "1601.500")) << one;
    EXPECT_FALSE(Contains(one, "峰尖数值") || Contains(one, "没有检索到峰值")) << one;
}

TEST_F(SpectrumReport, AxisTitlesAndAbsorbancesWithThreeDecimals)
{
    AddFlatCurve();
    const std::string percent = PdfText(Print({}, false));
    EXPECT_TRUE(Contains(percent, "波数 (cm-1)") && Contains(percent, "%T")) << percent;

    Params.Mode = 1;
    const float px[] = {1601.5f}, py[] = {0.0625f};
    TReportLists lists;
    lists.Peaks = PeakReportRows(px, py, 1, false, nullptr, true);
    lists.Data = DataReportRows({4000.0f}, {0.125f}, false, true);
    EXPECT_EQ(lists.Peaks[1][2], "0.062");
    EXPECT_EQ(lists.Data[1][2], "0.125");
    EXPECT_EQ(PeakReportRows(px, py, 1, false)[1][2], "0.1");
    EXPECT_EQ(DataReportRows({4000.0f}, {0.125f}, false)[1][2], "0.12");
    TReportBlocks blocks;
    blocks.Peaks = blocks.Data = true;
    const std::string abs = PdfText(Print(blocks, false, lists));
    EXPECT_TRUE(Contains(abs, "Abs") && Contains(abs, "0.062") && Contains(abs, "0.125")) << abs;
    EXPECT_FALSE(Contains(abs, "%T ")) << abs;

    Params.ScanMode = 2;
    EXPECT_EQ(ReportXTitle(Params), "时间 (秒)");
    Params.Mode = 2;
    EXPECT_EQ(ReportYTitle(Params), "SB");
}

// The row of a sheet at `dpi` where the plot's frame begins: the first row
// below the title line dark across more than half of the sheet.
int FrameTopRow(const QImage& page, int dpi)
{
    for (int y = static_cast<int>(dpi * 1.5 / 2.54); y < page.height(); ++y) {
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
        if (dark > page.width() / 2)
            return y;
    }
    return -1;
}

TEST_F(SpectrumReport, TopMarginIsTheFramesDistanceFromTheSheetsEdge)
{
    AddFlatCurve();
    const std::string none = Print({}, false), five = Print({}, false, {}, 1, "5");
    // At 254 dpi a pixel is a tenth of a millimetre: 5 cm within 1 mm.
    const int row = FrameTopRow(PdfPicture(five, 254), 254);
    EXPECT_NEAR(row, 500, 10);
    const int noneRow = FrameTopRow(PdfPicture(none, 254), 254);
    ASSERT_GT(noneRow, 0);
    // The parameters right under the plot (its abscissa title), and the
    // same distance under it with either margin.
    auto place = [](const std::string& path) {
        double title = -1, name = -1;
        for (const TPdfWord& w : PdfWords(path)) {
            if (w.Text == "(cm-1)" && title < 0)
                title = w.YMax;
            if (w.Text == "名称" && name < 0)
                name = w.YMin;
        }
        return std::pair{title, name};
    };
    const auto [fiveTitle, fiveName] = place(five);
    const auto [noneTitle, noneName] = place(none);
    EXPECT_GT(fiveName - fiveTitle, 0.0);
    EXPECT_LT(fiveName - fiveTitle, 12.0);  // points: less than a line
    EXPECT_NEAR(fiveName - fiveTitle, noneName - noneTitle, 0.5);
    EXPECT_NEAR((fiveName - noneName) * 254 / 72, row - noneRow, 3);
}

// The print window's preview is the first page drawn small: its frame and
// its lines of text lie where the PDF's do.
TEST_F(SpectrumReport, SheetPictureIsThePrintedFirstPage)
{
    AddFlatCurve();
    std::vector<float> x(200, 4000.0f), y(200, 1.0f);
    TReportLists lists;
    lists.Data = DataReportRows(x, y, false);
    TReportBlocks blocks;
    blocks.Data = true;
    for (const char* top : {"0.0", "5", "9.5"}) {
        TReportSizes sizes;
        TReportSizeTexts texts;
        texts.Top = top;
        DeriveLayout(texts, sizes);
        int pages = 0;
        const QImage sheet =
            RenderReportSheet({Graph.get(), &Params, &Date}, blocks, lists, sizes, texts, 50, &pages);
        const std::string path = Print(blocks, false, lists, pages, top);
        const QImage printed = PdfPicture(path, 50);
        // (pdftoppm rounds the sheet's size up.)
        ASSERT_NEAR(sheet.width(), printed.width(), 1) << top;
        ASSERT_NEAR(sheet.height(), printed.height(), 1) << top;
        EXPECT_NEAR(FrameTopRow(sheet, 50), FrameTopRow(printed, 50), 1) << top;
        auto inked = [](const QImage& im) {
            std::vector<bool> rows;
            for (int r = 0; r < im.height(); ++r) {
                bool any = false;
                for (int c = 0; c < im.width() && !any; ++c)
                    any = qGray(im.pixel(c, r)) < 160;
                rows.push_back(any);
            }
            return rows;
        };
        const std::vector<bool> a = inked(sheet), b = inked(printed);
        int differ = 0;
        for (size_t r = 1; r + 1 < std::min(a.size(), b.size()); ++r)
            differ += a[r] != b[r] && a[r] != b[r - 1] && a[r] != b[r + 1];
        EXPECT_LT(differ, 5) << top;
    }
    // Nothing to print yet: the page with an empty graph.
    int pages = 0;
    const QImage empty = RenderReportSheet({}, {}, {}, TReportSizes{}, TReportSizeTexts{}, 50, &pages);
    EXPECT_EQ(pages, 1);
    EXPECT_GT(FrameTopRow(empty, 50), 0);
}

// A time drive, drawn on its time axis: its labels go under the plot as on
// the screen, not where the screen's frame would put them on paper.
TEST_F(SpectrumReport, TimeDriveLabelsStayOutOfThePlot)
{
    struct TDrive : TSpTimeDriveSource {
        bool TimeDriveAxis(TSpTimeAxis& axis) const override
        {
            axis = {0.0f, 20.0f, 20};
            return true;
        }
    } drive;
    SpSetTimeDriveSource(&drive);
    Graph->SetViewRange(0.0f, 20.0f, 0.0f, 102.0f, 0.0f, 0, 20);
    const int slot = Graph->NewCurve();
    TSpCurveZQ735* c = Graph->CurveAt(slot);
    c->SetScanRange(0.0f, 20.0f, 0.0f, 102.0f, 0.0f, 0, 20);
    const std::vector<float> v(20, 50.0f);
    c->AppendData(v.data(), 20);
    Params.ScanMode = 2;
    const std::vector<TPdfWord> words = PdfWords(Print({}, false));
    SpSetTimeDriveSource(nullptr);

    // The plot lies right of the ordinate labels, between "102.0" and "0.0".
    const TPdfWord* top = nullptr;
    const TPdfWord* bottom = nullptr;
    for (const TPdfWord& w : words) {
        if (w.Text == "102.0" && top == nullptr)
            top = &w;
        if (w.Text == "0.0" && (bottom == nullptr || w.XMin < bottom->XMin))
            bottom = &w;
    }
    ASSERT_TRUE(top != nullptr && bottom != nullptr);
    int under = 0;
    for (const TPdfWord& w : words) {
        if (w.XMin > top->XMax + 1 && w.YMin > top->YMax && w.YMax < bottom->YMin)
            ADD_FAILURE() << "label inside the plot: " << w.Text << " at " << w.XMin << ", " << w.YMin;
        if (w.YMin > bottom->YMax && w.YMin < bottom->YMax + 30 && w.XMin > top->XMax + 1)
            ++under;
    }
    EXPECT_GT(under, 2);  // the time labels and the axis ends
}

TEST_F(SpectrumReport, BlocksCanBeLeftOut)
{
    AddFlatCurve();
    TReportBlocks blocks;
    blocks.Title = blocks.Params = blocks.Maker = false;
    const std::string text = PdfText(Print(blocks, false));
    for (const char* absent : {"红外分光光度计ZQ735", "2010-10-26", "测量模式", "备注", "售后服务"})
        EXPECT_FALSE(Contains(text, absent)) << absent;
}

TEST_F(SpectrumReport, UnsetDateIsFilledOnceAndKept)
{
    AddFlatCurve();
    Date = TScanDateTime{};
    const std::string first = PdfText(Print({}, false));
    ASSERT_FALSE(ReportDateUnset(Date));
    EXPECT_GE(Date.Year, 2024);
    const std::string dateText = ReportDateText(Date);
    EXPECT_TRUE(Contains(first, dateText)) << first;
    const TScanDateTime kept = Date;
    const std::string second = PdfText(Print({}, false));
    EXPECT_TRUE(Contains(second, dateText));
    EXPECT_EQ(Date.Second, kept.Second);
}

TEST_F(SpectrumReport, NothingIsPrintedWithoutACurrentCurve)
{
    TReportSizes sizes;
    TReportSizeTexts texts;
    std::string error;
    const QString path = Dir.filePath(QStringLiteral("none.pdf"));
    EXPECT_FALSE(PrintSpectrumReportToPdf(path, {Graph.get(), &Params, &Date}, {}, {}, sizes, texts, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(CanPrintReport(nullptr));
    // A folder that does not exist cannot take the file.
    AddFlatCurve();
    EXPECT_FALSE(PrintSpectrumReportToPdf(Dir.filePath(QStringLiteral("no/such/dir/r.pdf")),
                                          {Graph.get(), &Params, &Date}, {}, {}, sizes, texts, &error));
}

// The plot is drawn again at the printer's resolution: a flat curve is one
// line of the printed width (0.25 mm, three pixels at 300 dpi) across the
// plot, not a band of stretched screen pixels.
TEST_F(SpectrumReport, PlotIsRedrawnSharpAtPrinterResolution)
{
    AddFlatCurve();
    const std::string path = Print({}, false);
    const QImage page = PdfPicture(path, 300);
    ASSERT_FALSE(page.isNull());
    int columns = 0, thickest = 0, firstColumn = page.width(), lastColumn = 0;
    std::vector<int> rows;
    for (int x = 0; x < page.width(); ++x) {
        int run = 0, longest = 0, row = -1;
        for (int y = 0; y < page.height(); ++y) {
            const QColor c = page.pixelColor(x, y);
            const bool blue = c.blue() > 200 && c.red() < 100 && c.green() < 100;
            run = blue ? run + 1 : 0;
            if (blue && row < 0)
                row = y;
            longest = std::max(longest, run);
        }
        if (longest > 0) {
            ++columns;
            thickest = std::max(thickest, longest);
            firstColumn = std::min(firstColumn, x);
            lastColumn = std::max(lastColumn, x);
            rows.push_back(row);
        }
    }
    // Across most of the 19.4 cm plot (about 2290 pixels at 300 dpi).
    EXPECT_GT(columns, 1800);
    EXPECT_GT(lastColumn - firstColumn, 1800);
    EXPECT_GE(thickest, 2);
    EXPECT_LE(thickest, 4);
    // Level: 50 % lies halfway down the plot, inside the page's upper half.
    std::sort(rows.begin(), rows.end());
    ASSERT_FALSE(rows.empty());
    EXPECT_LE(rows.back() - rows.front(), 2);
    EXPECT_GT(rows.front(), 200);
    EXPECT_LT(rows.front(), page.height() / 2);
}

}  // namespace
