// The report's sizes, preview and page positions, checked as numbers.

#include "report/ReportLayout.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TReportSizes Paper(bool landscape)
{
    TReportSizes s;
    SetReportOrientation(s, landscape);
    return s;
}

TEST(ReportSizes, DerivedPlotFollowsPaperAndMargins)
{
    struct TCase {
        bool Landscape;
        const char* Left;
        const char* Right;
        const char* Width;
        const char* Height;
    } cases[] = {
        {false, "0.0", "0.0", "19.4", "10.7"},  // 19.5 - 0.1, times 0.55
        {true, "0.0", "0.0", "27.9", "15.3"},
        {false, "2", "1.5", "15.9", " 8.7"},   // "%4.1f" keeps its blank below 10
        {false, "19.5", "0", "-0.1", "-0.1"},  // margins may eat the whole paper
    };
    for (const TCase& c : cases) {
        TReportSizes s = Paper(c.Landscape);
        TReportSizeTexts t;
        t.Left = c.Left;
        t.Right = c.Right;
        DeriveLayout(t, s);
        EXPECT_EQ(t.PlotWidth, c.Width) << c.Left << " " << c.Right;
        EXPECT_EQ(t.PlotHeight, c.Height) << c.Left << " " << c.Right;
        EXPECT_FLOAT_EQ(s.PlotHeightCm, s.PlotWidthCm * 0.55f);
    }
}

TEST(ReportSizes, TextsAreClampedIntoThePaper)
{
    struct TCase {
        bool Landscape;
        std::string TReportSizeTexts::*Field;
        float TReportSizes::*Value;
        const char* Text;
        const char* Corrected;
        float Taken;
    } cases[] = {
        {false, &TReportSizeTexts::Left, &TReportSizes::MarginLeftCm, "25", "19.5", 19.5f},
        {false, &TReportSizeTexts::Right, &TReportSizes::MarginRightCm, "-3", "0", 0.0f},
        {false, &TReportSizeTexts::Top, &TReportSizes::MarginTopCm, "", "0.0", 0.0f},
        {false, &TReportSizeTexts::Top, &TReportSizes::MarginTopCm, "30", "28.0", 28.0f},
        {false, &TReportSizeTexts::PlotHeight, &TReportSizes::PlotHeightCm, "25", "25", 25.0f},
        {true, &TReportSizeTexts::PlotHeight, &TReportSizes::PlotHeightCm, "25", "19.5", 19.5f},
        {true, &TReportSizeTexts::Left, &TReportSizes::MarginLeftCm, "25", "25", 25.0f},
        {false, &TReportSizeTexts::Left, &TReportSizes::MarginLeftCm, "1.25", "1.25", 1.25f},
        // Half-typed texts stay for the operator to finish and count 0.
        {false, &TReportSizeTexts::Left, &TReportSizes::MarginLeftCm, "-", "-", 0.0f},
        {false, &TReportSizeTexts::Left, &TReportSizes::MarginLeftCm, ".", ".", 0.0f},
    };
    for (const TCase& c : cases) {
        TReportSizes s = Paper(c.Landscape);
        s.*c.Value = 7.0f;
        TReportSizeTexts t;
        t.*c.Field = c.Text;
        ValidateLayout(t, s);
        EXPECT_EQ(t.*c.Field, c.Corrected) << c.Text;
        EXPECT_FLOAT_EQ(s.*c.Value, c.Taken) << c.Text;
    }
}

// A 600-dpi page of the nominal paper with a 100-pixel line, the plot's
// frame 75 pixels into its rectangle and 150 blank pixels at its bottom.
TReportFlowInput Flow(bool landscape = false)
{
    TReportFlowInput in;
    in.Height = landscape ? 4606 : 6614;
    in.LineHeight = 100;
    in.PpcmY = 600 / 2.54;
    in.PaperTop = landscape ? 177 : 201;
    in.Landscape = landscape;
    in.PlotHeight = 2522;
    in.FrameTop = 75;
    in.PlotBlank = 150;
    in.ParamLines = landscape ? 1 : 8;
    return in;
}

// Every row of a list once, in order, each chunk on the page under its
// header and above the page's bottom.
void ExpectWholeList(const TReportPlan& plan, const std::vector<TReportChunk>& chunks, int32_t rows,
                     int32_t h)
{
    int32_t next = 0;
    for (const TReportChunk& c : chunks) {
        EXPECT_EQ(c.First, next);
        EXPECT_GE(c.Y, plan.ContentTop);
        EXPECT_LE(c.Y + (c.Count + 1) * h, plan.ContentBottom) << "page " << c.Page;
        EXPECT_LT(c.Page, plan.Pages);
        next += c.Count;
    }
    EXPECT_EQ(next, rows);
}

TEST(ReportFlow, LongListsGoOnOverFurtherPagesUnderTheirHeader)
{
    TReportFlowInput in = Flow();
    in.PeakRows = 70;
    in.DataRows = 2601;
    const TReportPlan plan = PlanReportFlow(in);
    EXPECT_EQ(plan.ContentTop, 200);  // under the title line
    EXPECT_EQ(plan.FooterY, 6514);
    ExpectWholeList(plan, plan.Peaks, 70, 100);
    ExpectWholeList(plan, plan.Data, 2601, 100);
    ASSERT_GE(plan.Peaks.size(), 2u);
    // The peak list fills the first page and goes on at the top of the second.
    EXPECT_EQ(plan.Peaks[0].Page, 0);
    EXPECT_EQ(plan.Peaks[1].Page, 1);
    EXPECT_EQ(plan.Peaks[1].Y, plan.ContentTop);
    // A full further page: 62 lines between the title and the footer, one the header's.
    EXPECT_EQ(plan.Data[1].Count, 61);
    for (size_t i = 1; i < plan.Data.size(); ++i)
        EXPECT_EQ(plan.Data[i].Page, plan.Data[i - 1].Page + 1);
    // The maker line on the last page, under the list's end.
    const TReportChunk& last = plan.Data.back();
    EXPECT_EQ(plan.MakerPage, plan.Pages - 1);
    EXPECT_EQ(plan.MakerPage, last.Page);
    EXPECT_EQ(plan.MakerY, last.Y + (last.Count + 1) * 100 - 100 + 236);

    // Without the title further pages begin at the top; the lists are the same.
    in.Title = false;
    const TReportPlan bare = PlanReportFlow(in);
    EXPECT_EQ(bare.ContentTop, 0);
    ExpectWholeList(bare, bare.Data, 2601, 100);
}

TEST(ReportFlow, AHeaderNeverEndsAPageAlone)
{
    // The peak list ends where the data list's header has room for itself
    // alone (it moves on), then for itself and one row (it stays).
    for (int32_t spare : {1, 2}) {
        TReportFlowInput in = Flow();
        in.PeakRows = 1;
        const TReportPlan probe = PlanReportFlow(in);
        const int32_t lines = (probe.ContentBottom - probe.Peaks[0].Y) / 100;
        in.PeakRows = lines - 2 - spare;  // then a blank line and the data list's header
        in.DataRows = 5;
        const TReportPlan plan = PlanReportFlow(in);
        ASSERT_EQ(plan.Peaks.size(), 1u);
        ExpectWholeList(plan, plan.Data, 5, 100);
        EXPECT_EQ(plan.Data[0].Page, spare == 1 ? 1 : 0) << spare;
        EXPECT_GE(plan.Data[0].Count, 1) << spare;
    }
}

TEST(ReportFlow, TopMarginIsCountedOnceFromTheSheetsEdge)
{
    // The frame 5 cm below the sheet's top; what follows the plot moves
    // with it, no further.
    TReportFlowInput in = Flow();
    const TReportPlan none = PlanReportFlow(in);
    in.MarginTopCm = 5.0f;
    const TReportPlan five = PlanReportFlow(in);
    EXPECT_EQ(five.PlotTop + in.FrameTop + in.PaperTop, 1181);  // trunc(5 cm at 600 dpi)
    EXPECT_EQ(five.Params[0].Y - five.PlotTop, none.Params[0].Y - none.PlotTop);
    // The parameters half a line under the plot's labels.
    EXPECT_EQ(five.Params[0].Y, five.PlotBottom - in.PlotBlank + 50);
    EXPECT_EQ(five.PlotBottom - five.PlotTop, in.PlotHeight);

    // A margin smaller than the title leaves the plot under the title.
    in.MarginTopCm = 0.5f;
    EXPECT_EQ(PlanReportFlow(in).PlotTop, none.PlotTop);
    EXPECT_EQ(none.PlotTop, 200);
    // A margin that would push the plot off the page keeps it whole on it.
    in.MarginTopCm = 27.0f;
    const TReportPlan low = PlanReportFlow(in);
    EXPECT_EQ(low.PlotBottom, low.ContentBottom);
    EXPECT_EQ(low.PlotBottom - low.PlotTop, in.PlotHeight);
}

TEST(ReportFlow, LandscapePrintsItsListsOnTheFollowingPages)
{
    TReportFlowInput in = Flow(true);
    const TReportPlan alone = PlanReportFlow(in);
    EXPECT_EQ(alone.Pages, 1);
    EXPECT_EQ(alone.MakerPage, 0);

    in.PeakRows = 12;
    in.DataRows = 100;
    const TReportPlan plan = PlanReportFlow(in);
    ASSERT_FALSE(plan.Peaks.empty());
    EXPECT_EQ(plan.Params[0].Page, 0);
    EXPECT_EQ(plan.Peaks[0].Page, 1);
    EXPECT_EQ(plan.Peaks[0].Y, plan.ContentTop);
    ExpectWholeList(plan, plan.Data, 100, 100);
    EXPECT_EQ(plan.MakerPage, plan.Pages - 1);
    EXPECT_GE(plan.Pages, 3);
}

TEST(ReportFlow, NothingFoundTakesOneLineInsteadOfTheLists)
{
    TReportFlowInput in = Flow();
    in.PeakRows = 0;
    const TReportPlan plan = PlanReportFlow(in);
    EXPECT_TRUE(plan.NothingFound);
    EXPECT_TRUE(plan.Peaks.empty());
    EXPECT_EQ(plan.NothingFoundAt.Page, 0);
    EXPECT_GT(plan.NothingFoundAt.Y, plan.Params.back().Y);
    EXPECT_FALSE(PlanReportFlow(Flow()).NothingFound);
}

TEST(ReportFlow, PageTextsAndWrapping)
{
    EXPECT_EQ(ReportPageText(1, 44), "第 1 页 共 44 页");

    // Ten pixels an ASCII character, twenty a Chinese one.
    const TTextWidth measure = [](const std::string& s) {
        int32_t w = 0;
        for (unsigned char c : s)
            w += c < 0x80 ? 10 : c >= 0xC0 ? 20 : 0;
        return w;
    };
    struct TCase {
        const char* Text;
        int32_t Width;
        std::vector<std::string> Lines;
    } cases[] = {
        {"", 50, {""}},
        {"abcde", 50, {"abcde"}},
        {"abcdef", 50, {"abcde", "f"}},
        {"第一行第二行", 50, {"第一", "行第", "二行"}},
        {"ab第", 30, {"ab", "第"}},
        {"第", 10, {"第"}},  // wider than the line: alone on it
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WrapText(c.Text, c.Width, measure), c.Lines) << c.Text;

    EXPECT_EQ(FlowItems({30, 30, 30}, 10, 5, 100), (std::vector<TFlowPlace>{{0, 10}, {0, 45}, {1, 10}}));
    EXPECT_EQ(FlowItems({200, 20}, 10, 5, 100), (std::vector<TFlowPlace>{{0, 10}, {1, 10}}));
}

TEST(ReportPage, NominalPaperIsA4LessTheMargins)
{
    const TReportPaper p = NominalReportPaper(false, 600);
    EXPECT_EQ(p.SheetWidth, 4961);
    EXPECT_EQ(p.SheetHeight, 7016);
    EXPECT_EQ(p.Left, 177);
    EXPECT_EQ(p.Top, 201);
    EXPECT_EQ(p.Width, 4606);
    EXPECT_EQ(p.Height, 6614);
    const TReportPaper l = NominalReportPaper(true, 600);
    EXPECT_EQ(l.SheetWidth, 7016);
    EXPECT_EQ(l.Top, 177);
    EXPECT_EQ(l.Width, 6614);
}

TEST(ReportPage, PixelsAtSixHundredDotsPerInch)
{
    TReportSizes s = Paper(false);
    TReportSizeTexts t;
    DeriveLayout(t, s);
    // A4 less 7.5 / 8.5 mm margins at 600 dpi.
    const TReportPage page = PlanReportPage(600, 600, 4606, 6614, t, s);
    EXPECT_NEAR(page.PpcmX, 236.2205, 1e-4);
    EXPECT_NEAR(s.PaperWidthCm, 19.499, 1e-3);
    EXPECT_NEAR(s.PaperHeightCm, 27.999, 1e-3);
    EXPECT_EQ(page.LabelX, 708);
    EXPECT_EQ(page.ColonX, 708 + 472);
    EXPECT_EQ(page.Left, 50);
    EXPECT_EQ(page.Top, 0);
    EXPECT_EQ(page.PlotWidth, 4581);   // trunc(236.22 * 19.4 - 1)
    EXPECT_EQ(page.PlotHeight, 2527);  // trunc(236.22 * 10.7)
    EXPECT_EQ(page.LineHeight, 100);
    EXPECT_EQ(page.ListX, 236);
    // The 50-pixel offset pushes a full-width plot past the page's right edge.
    EXPECT_EQ(ReportPlotRect(page, 200), (TPreviewRect{50, 200, 4606, 200 + 2522}));

    // A smaller printer: the sizes are clamped to it and the plot to the page.
    t.Left = "1";
    const TReportPage small = PlanReportPage(300, 300, 2000, 1000, t, s);
    EXPECT_EQ(t.PlotWidth, "16.9");  // 2000 px at 300 dpi
    EXPECT_EQ(t.PlotHeight, " 8.5");
    EXPECT_EQ(small.Left, 168);  // 118.1 + 50
    EXPECT_EQ(ReportPlotRect(small, 900).Right, 2000);
    EXPECT_EQ(ReportPlotRect(small, 900).Bottom, 1000);
}

TEST(ReportPage, DataRowsFollowTheInterval)
{
    EXPECT_EQ(ReportDataRows(5, 0), (std::vector<int32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ReportDataRows(8, 2), (std::vector<int32_t>{0, 1, 4, 7}));
    EXPECT_EQ(ReportDataRows(1, 5), (std::vector<int32_t>{0}));
    EXPECT_TRUE(ReportDataRows(0, 5).empty());
    EXPECT_EQ(ReportDataRows(3, -4), (std::vector<int32_t>{0, 1, 2}));
    // 3601 points with the table's preset interval of 360.
    const std::vector<int32_t> rows = ReportDataRows(3602, 360);
    EXPECT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows.back(), 1 + 9 * 361);
}

TEST(ReportTexts, DateAndRange)
{
    TScanDateTime d;
    EXPECT_TRUE(ReportDateUnset(d));
    d = {2010, 10, 26, 9, 5, 3};
    EXPECT_FALSE(ReportDateUnset(d));
    EXPECT_EQ(ReportDateText(d), "2010-10-26 9:5:3");

    TMeasureParams p;
    EXPECT_EQ(ReportRangeText(p), "4000 - 400 cm-1");
    p.XEnd = 399.9f;
    EXPECT_EQ(ReportRangeText(p), "4000 - 399.899993896484 cm-1");
    p.ScanMode = 2;
    p.XStart = 0.0f;
    p.XEnd = 1000.0f;
    EXPECT_EQ(ReportRangeText(p), "0 - 1000 秒");
}

}  // namespace
