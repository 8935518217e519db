/*
 * Lays out and draws the spectrum report on a paint device: DrawSpectrumReport draws every page on
 * a printer or PDF writer, PrintSpectrumReportToPdf sets up an A4 PDF writer and saves its file,
 * and RenderReportSheet draws the first page into an image for the preview. Each path first builds
 * a TReportLayout with LayOut, measuring texts in the page's font on the device, then hands it to
 * DrawPage once per page. LayOut may correct the sizes and their texts, so a caller's TReportSizes
 * and TReportSizeTexts can change. The row texts of the peak and data lists and the axis titles
 * are built here too.
 */
#include "report/SpectrumReport.h"

#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>

#include "plot/SpGraph735.h"
#include "report/GraphPrint.h"
#include "report/PdfFile.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"
#include "text/GbkText.h"

// Printed at the list column on the page PlanReportFlow chooses for it, only when blocks.Maker is
// set.
const char* const kReportMakerLine =
    "ZQ735红外分光光度计    售后服务与技术支持：请与本仪器的制造厂家或当地经销商联系";
// The blanks around the text stay in the printed title line; the PDF's title metadata gets it
// trimmed.
const char* const kReportTitle = "  红外分光光度计ZQ735  ";

namespace {

// Both the PDF and the preview are laid out at this resolution, so they break pages at the same
// lines.
constexpr double kReportPdfDpi = 600.0;

QString Q(const std::string& utf8)
{
    // Takes the string's size, so the conversion does not depend on a terminating zero.
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

void FillDateIfUnset(TScanDateTime& d)
{
    // Only a date whose fields are all -1 is replaced; any other date is kept as it is.
    if (!ReportDateUnset(d))
        return;
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, so a tm_year of 124 gives 2024 and a tm_mon of 0
    // gives 1.
    d.Year = static_cast<int16_t>(t.tm_year + 1900);
    d.Month = static_cast<int16_t>(t.tm_mon + 1);
    d.Day = static_cast<int16_t>(t.tm_mday);
    d.Hour = static_cast<int16_t>(t.tm_hour);
    d.Minute = static_cast<int16_t>(t.tm_min);
    d.Second = static_cast<int16_t>(t.tm_sec);
}

// The note's printed lines: lines end at LF, CR characters are dropped.
std::vector<std::string> NoteLines(const std::string& note)
{
    // Starts with one empty line, so an empty note still gives one line and front() always exists;
    // "a\r\nb\n" gives "a", "b" and "".
    std::vector<std::string> lines(1);
    for (char c : note) {
        if (c == '\n')
            lines.emplace_back();
        else if (c != '\r')
            lines.back() += c;
    }
    return lines;
}

std::string Format(const char* fmt, double v)
{
    char buf[64];
    // Output longer than 63 characters is cut off; snprintf still ends the buffer with a zero.
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// A text at its x on a line of the page.
struct TPlacedText {
    int X = 0;
    std::string Text;
};
using TPlacedLine = std::vector<TPlacedText>;

// A list printed side by side with the other: its rows, header first, and
// the x of each column.
struct TListColumns {
    // Points into the TReportLists given to LayOut, so the layout is only usable while those lists
    // live.
    const std::vector<TReportRow>* Rows = nullptr;
    // One x per column of the header row.
    std::vector<int> X;
};

// Everything the pages put where, measured in the page's font on the device.
struct TReportLayout {
    TReportPaper Paper;
    TReportPage Page;
    TReportPlan Plan;
    QFont Font, AxisFont;
    std::string Date;
    QRect PlotRect;
    TGraphLayout Graph;  // inside PlotRect
    TPrintLineWidths Lines;
    std::string XTitle, YTitle;
    // Each entry is one printed line; the plan's parameter chunks index into this vector.
    std::vector<TPlacedLine> Params;
    std::vector<TListColumns> PeakLists;
    // Indices into lists.Data; entry 0 is the header row, so the printed row count is size() - 1.
    std::vector<int32_t> DataRows;  // of the data list, its header first
    int DataX[3] = {0, 0, 0};
};

// The paper of a printer or a PDF writer: the printable area's corner on the
// sheet from the device's page layout; on another device the area is the sheet.
TReportPaper PaperOf(const QPaintDevice& device)
{
    TReportPaper paper;
    // Logical resolution; width() and height() give the printable area in device pixels.
    paper.DpiX = device.logicalDpiX();
    paper.DpiY = device.logicalDpiY();
    paper.Width = device.width();
    paper.Height = device.height();
    paper.SheetWidth = paper.Width;
    paper.SheetHeight = paper.Height;
    // A plain device such as a QImage keeps Left and Top at 0 and its sheet equal to its area.
    if (const auto* paged = dynamic_cast<const QPagedPaintDevice*>(&device)) {
        const QPageLayout layout = paged->pageLayout();
        const QRectF full = layout.fullRect(QPageLayout::Inch);
        const QRectF paint = layout.paintRect(QPageLayout::Inch);
        // The paint rect in inches times the resolution: a 7.5 mm margin at 600 dpi is 0.2953 in,
        // and lround(177.2) gives 177.
        paper.Left = static_cast<int32_t>(std::lround(paint.left() * paper.DpiX));
        paper.Top = static_cast<int32_t>(std::lround(paint.top() * paper.DpiY));
        paper.SheetWidth = static_cast<int32_t>(std::lround(full.width() * paper.DpiX));
        paper.SheetHeight = static_cast<int32_t>(std::lround(full.height() * paper.DpiY));
    }
    return paper;
}

// Column x positions of the peak and valley lists, left to right.
void PlaceListColumns(TReportLayout& l, const QFontMetrics& fm)
{
    auto width = [&fm](const char* s) { return fm.horizontalAdvance(QString::fromUtf8(s)); };
    const int c0 = l.Page.ListX;
    // The fixed columns are spaced by the widths of sample texts: the first list at c0 to c2, the
    // second at c3 to c5.
    const int c1 = c0 + width("1234567");
    const int c2 = c1 + width("12345.123456");
    const int c3 = c2 + width("峰尖数值123456789");
    const int c4 = c3 + width("1234567");
    const int c5 = c4 + width("12345.123456");
    bool wide = false;
    for (const TListColumns& list : l.PeakLists)
        wide = wide || (*list.Rows)[0].size() > 3;
    if (!wide) {
        // Two rows, one per list; LayOut adds at most the peak and the valley list.
        const int fixed[2][3] = {{c0, c1, c2}, {c3, c4, c5}};
        for (size_t i = 0; i < l.PeakLists.size(); ++i)
            l.PeakLists[i].X.assign(fixed[i], fixed[i] + 3);
        return;
    }
    // Five columns at the fixed spacing would run off the paper: each
    // column as wide as its widest cell, the lists side by side.
    const int gap = width("12");
    int x = c0;
    for (TListColumns& list : l.PeakLists) {
        const size_t columns = (*list.Rows)[0].size();
        list.X.assign(columns, x);
        for (size_t c = 0; c < columns; ++c) {
            list.X[c] = x;
            int w = 0;
            // Rows shorter than the header are skipped for the missing columns.
            for (const TReportRow& r : *list.Rows)
                if (c < r.size())
                    w = std::max(w, fm.horizontalAdvance(Q(r[c])));
            x += w + gap;
        }
        x += gap;
    }
}

// The printed curve's name and processing history.
struct TPrintedCurve {
    std::string Name;
    std::vector<std::string> History;
    std::string Verdict;  // the identity test's result, or empty
};

TPrintedCurve PrintedCurve(TSpGraph735& graph)
{
    // Callers check CanPrintReport first, so the current curve is not null here.
    TSpCurveZQ735* c = graph.CurrentCurve();
    TPrintedCurve out;
    out.Name = GbkFieldToUtf8(c->GetInfo().Name);
    out.Verdict = c->CurrentVerdict();
    // The history is copied under the curve's Mutex; name and verdict are read before the lock is
    // taken.
    std::lock_guard lock(c->Mutex);
    out.History = c->History;
    return out;
}

TReportLayout LayOut(const TReportPaper& paper, const QPaintDevice& device, const TMeasureParams& p,
                     const TPrintedCurve& curve, const std::string& date, bool ownLists,
                     const TReportBlocks& blocks, const TReportLists& lists, TReportSizes& sizes,
                     TReportSizeTexts& texts)
{
    // Order matters: PlanReportPage validates the sizes before anything is measured; the fonts
    // follow from its line height, the flow plan needs every line count, and the final plot
    // rectangle needs the plan.
    TReportLayout l;
    l.Paper = paper;
    l.Page = PlanReportPage(paper.DpiX, paper.DpiY, paper.Width, paper.Height, texts, sizes);
    l.Date = date;
    l.Lines = sizes.Lines;
    l.Font = SpDefaultFont();
    // setPixelSize needs a positive size, so a line height of 0 becomes 1.
    l.Font.setPixelSize(std::max(l.Page.LineHeight, 1));
    l.AxisFont = GraphPrintFont(paper.DpiY);
    // Measured on the device itself, so text widths match its resolution.
    const QFontMetrics fm(l.Font, &device);
    const QFontMetrics axis(l.AxisFont, &device);
    auto width = [&fm](const std::string& s) { return fm.horizontalAdvance(Q(s)); };
    const int h = l.Page.LineHeight;

    // The plot; its frame and labels as the graph lays them out.
    const TPreviewRect r = ReportPlotRect(l.Page, 0);
    // Laid out at the full rectangle first to learn FrameTop and FrameBottom for the flow plan; it
    // is redone below if the plan shortens the plot.
    l.Graph = GraphPrintLayout(r.Right - r.Left, r.Bottom - r.Top, paper.DpiY);
    const int cy = axis.height();
    l.XTitle = ReportXTitle(p);
    l.YTitle = ReportYTitle(p);

    // Parameters: in portrait a block of labelled lines, long values broken
    // to the paper; in landscape the items along lines as wide as the paper.
    const std::string range = ReportRangeText(p);
    // ScanMode 2 is treated as a time drive here and in ReportXTitle.
    const bool timeDrive = p.ScanMode == 2;
    if (blocks.Params && !sizes.Landscape) {
        // The note's first line stands beside its label; its further lines follow without one.
        const std::vector<std::string> note = NoteLines(GbkFieldToUtf8(p.Note));
        const std::pair<const char*, std::string> items[] = {
            {"名称", curve.Name},
            {"测量模式", ModeText(p)},
            {"扫描速度", SpeedText(p)},
            {"狭缝宽度", SlitText(p)},
            {"响应时间", ResponseText(p)},
            {timeDrive ? "时间长度" : "波数范围", range},
            {"批号", GbkFieldToUtf8(p.BatchNo)},
            {"备注", note.front()},
        };
        const int valueX = l.Page.ColonX + h;
        // Values run from one line-height right of the colon to the area's right edge; at least h,
        // so WrapText always gets a positive width.
        const int valueWidth = std::max(paper.Width - valueX, h);
        auto add = [&](const char* label, const std::string& value) {
            // WrapText gives at least one line, even for an empty value, so every label is
            // printed.
            const std::vector<std::string> pieces = WrapText(value, valueWidth, width);
            for (size_t i = 0; i < pieces.size(); ++i) {
                TPlacedLine line;
                // A null label marks a continuation line: only the value column is filled.
                if (i == 0 && label != nullptr) {
                    line.push_back({l.Page.LabelX, label});
                    line.push_back({l.Page.ColonX, ":"});
                }
                line.push_back({valueX, pieces[i]});
                l.Params.push_back(std::move(line));
            }
        };
        for (const auto& [label, value] : items)
            add(label, value);
        for (size_t i = 1; i < note.size(); ++i)
            add(nullptr, note[i]);
        // What was done to the curve since it was measured, a step a line.
        for (size_t i = 0; i < curve.History.size(); ++i)
            add(i == 0 ? "处理" : nullptr, curve.History[i]);
        if (!curve.Verdict.empty())
            add("检验", curve.Verdict);
    } else if (blocks.Params) {
        // Landscape puts the parameters as "label: value" items flowed along lines instead of a
        // labelled block.
        std::vector<std::string> items = {"名称: " + curve.Name,
                                          std::string("测量模式: ") + ModeText(p),
                                          std::string("扫描速度: ") + SpeedText(p),
                                          std::string("狭缝宽度: ") + SlitText(p),
                                          std::string("响应时间: ") + ResponseText(p),
                                          (timeDrive ? "时间长度: " : "波数范围: ") + range};
        for (size_t i = 0; i < curve.History.size(); ++i)
            items.push_back((i == 0 ? "处理: " : "") + curve.History[i] +
                            (i + 1 < curve.History.size() ? ";" : ""));
        if (!curve.Verdict.empty())
            items.push_back("检验: " + curve.Verdict);
        std::vector<int32_t> widths;
        for (const std::string& item : items)
            widths.push_back(width(item));
        // The gap between items equals the list's left column; lines end at the printable width,
        // and FlowItems returns one place per item.
        const std::vector<TFlowPlace> places = FlowItems(widths, l.Page.ListX, l.Page.ListX, paper.Width);
        for (size_t i = 0; i < places.size(); ++i) {
            // A line is appended when an item's line index reaches past the lines built so far.
            if (static_cast<size_t>(places[i].Line) >= l.Params.size())
                l.Params.emplace_back();
            l.Params[static_cast<size_t>(places[i].Line)].push_back({places[i].X, items[i]});
        }
    }

    // The lists: a peak or valley list without entries is left off, and
    // when neither has any the page says so.
    TReportFlowInput in;
    // -1 means no peak list is printed; 0 means lists were wanted but none has entries, and the
    // plan prints a single line instead.
    in.PeakRows = -1;
    // Peak lists found on another curve are left off the report.
    if ((blocks.Peaks || blocks.Valleys) && ownLists) {
        in.PeakRows = 0;
        for (const auto& [on, rows] :
             {std::pair{blocks.Peaks, &lists.Peaks}, std::pair{blocks.Valleys, &lists.Valleys}})
            if (on && rows->size() > 1) {
                l.PeakLists.push_back({rows, {}});
                // The longer list sets the row count: 5 peaks and 2 valleys give 5.
                in.PeakRows = std::max(in.PeakRows, static_cast<int32_t>(rows->size()) - 1);
            }
        PlaceListColumns(l, fm);
    }
    in.DataRows = -1;
    if (blocks.Data && !lists.Data.empty()) {
        l.DataRows = ReportDataRows(static_cast<int32_t>(lists.Data.size()), lists.DataInterval);
        // Minus the header row; ReportDataRows always puts row 0 first.
        in.DataRows = static_cast<int32_t>(l.DataRows.size()) - 1;
        const int c0 = l.Page.ListX;
        l.DataX[0] = c0;
        // The data columns use the same fixed spacing as the first peak list.
        l.DataX[1] = c0 + width("1234567");
        l.DataX[2] = l.DataX[1] + width("12345.123456");
    }

    in.Height = paper.Height;
    in.LineHeight = h;
    in.PpcmY = l.Page.PpcmY;
    in.PaperTop = paper.Top;
    in.MarginTopCm = sizes.MarginTopCm;
    in.Landscape = sizes.Landscape;
    in.Title = blocks.Title;
    in.Params = blocks.Params;
    in.Maker = blocks.Maker;
    in.PlotHeight = r.Bottom - r.Top;
    in.FrameTop = l.Graph.FrameTop;
    // Under the frame: the abscissa's labels, then its title.
    in.PlotBlank = std::max(0, in.PlotHeight - (l.Graph.FrameBottom + 3 * cy));
    in.ParamLines = static_cast<int32_t>(l.Params.size());
    l.Plan = PlanReportFlow(in);

    TPreviewRect plot = ReportPlotRect(l.Page, l.Plan.PlotTop);
    // The plan may end the plot above the rectangle's bottom; QRect's corner points are inclusive,
    // hence the -1.
    plot.Bottom = std::min(plot.Bottom, l.Plan.PlotBottom);
    l.PlotRect = QRect(QPoint(plot.Left, plot.Top), QPoint(plot.Right - 1, plot.Bottom - 1));
    // The graph is laid out again only when the plot's height changed.
    if (plot.Bottom - plot.Top != in.PlotHeight)
        l.Graph = GraphPrintLayout(l.PlotRect.width(), l.PlotRect.height(), paper.DpiY);
    return l;
}

// Text with the top-left corner of its cell at (x, y), as the platform's text output.
void DrawText(QPainter& painter, int x, int y, const std::string& text)
{
    // drawText places the baseline at y, so adding the ascent puts the cell's top at y.
    painter.drawText(x, y + painter.fontMetrics().ascent(), Q(text));
}

void DrawRow(QPainter& painter, const TReportRow& row, const int* x, size_t columns, int y)
{
    // Draws at most `columns` cells; a row with fewer cells leaves the rest blank.
    for (size_t c = 0; c < row.size() && c < columns; ++c)
        DrawText(painter, x[c], y, row[c]);
}

void DrawPage(QPainter& painter, const TReportLayout& l, int page, TSpGraph735& graph,
              const TReportBlocks& blocks, const TReportLists& lists)
{
    const TReportPage& pg = l.Page;
    const int h = pg.LineHeight;
    painter.setFont(l.Font);
    // A pen width of 0 draws cosmetic one-pixel lines on any device.
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(Qt::white);

    if (blocks.Title) {
        // Title at 8/24 and date at 17/24 of the width: a 4606-pixel area puts them at 1535 and
        // 3262, with the dashed rule one line below.
        DrawText(painter, pg.Wp * 8 / 24, 0, kReportTitle);
        DrawText(painter, pg.Wp * 17 / 24, 0, l.Date);
        painter.setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter.drawLine(0, h, pg.Wp, h);
        painter.setPen(QPen(Qt::black, 0));
    }

    // Only the first page carries the plot and its axis titles.
    if (page == 0) {
        DrawGraphForPrint(graph, painter, l.PlotRect, l.Paper.DpiY, l.Lines);
        // The axis titles in the labels' font: the ordinate's above its
        // labels, the abscissa's under its labels in the middle.
        painter.setFont(l.AxisFont);
        painter.setPen(QPen(Qt::black, 0));
        const QFontMetrics axis = painter.fontMetrics();
        const int cy = axis.height();
        // The ordinate's title ends a quarter line left of the frame, kept inside the plot
        // rectangle, one axis line above the frame.
        const int yTitleX =
            l.PlotRect.left() + l.Graph.FrameLeft - cy / 4 - axis.horizontalAdvance(Q(l.YTitle));
        DrawText(painter, std::max(l.PlotRect.left(), yTitleX), l.PlotRect.top() + l.Graph.FrameTop - cy,
                 l.YTitle);
        const int xMid = l.PlotRect.left() + (l.Graph.FrameLeft + l.Graph.FrameRight) / 2;
        // Centred between the frame's edges, 7/4 axis lines below the frame, under the abscissa's
        // labels.
        DrawText(painter, xMid - axis.horizontalAdvance(Q(l.XTitle)) / 2,
                 l.PlotRect.top() + l.Graph.FrameBottom + cy * 7 / 4, l.XTitle);
        painter.setFont(l.Font);
    }

    for (const TReportChunk& c : l.Plan.Params) {
        if (c.Page != page)
            continue;
        for (int32_t i = 0; i < c.Count; ++i)
            for (const TPlacedText& t : l.Params[static_cast<size_t>(c.First + i)])
                DrawText(painter, t.X, c.Y + i * h, t.Text);
    }

    if (l.Plan.NothingFound && l.Plan.NothingFoundAt.Page == page)
        DrawText(painter, pg.ListX, l.Plan.NothingFoundAt.Y, "没有检索到峰值");
    for (const TReportChunk& c : l.Plan.Peaks) {
        if (c.Page != page)
            continue;
        for (const TListColumns& list : l.PeakLists) {
            const std::vector<TReportRow>& rows = *list.Rows;
            // Every chunk repeats the header row; rows start one line below it.
            DrawRow(painter, rows[0], list.X.data(), list.X.size(), c.Y);
            for (int32_t i = 0; i < c.Count; ++i) {
                const size_t r = static_cast<size_t>(c.First + i + 1);
                // The shorter list ends early: row indices past its size are skipped.
                if (r < rows.size())
                    DrawRow(painter, rows[r], list.X.data(), list.X.size(), c.Y + (i + 1) * h);
            }
        }
    }
    for (const TReportChunk& c : l.Plan.Data) {
        if (c.Page != page)
            continue;
        DrawRow(painter, lists.Data[0], l.DataX, 3, c.Y);
        for (int32_t i = 0; i < c.Count; ++i) {
            // Maps the printed position to the row of lists.Data; +1 skips DataRows' header entry.
            const int32_t r = l.DataRows[static_cast<size_t>(c.First + i + 1)];
            DrawRow(painter, lists.Data[static_cast<size_t>(r)], l.DataX, 3, c.Y + (i + 1) * h);
        }
    }

    if (blocks.Maker && l.Plan.MakerPage == page)
        DrawText(painter, pg.ListX, l.Plan.MakerY, kReportMakerLine);
    // ReportPageText counts from 1, hence page + 1; the text is centred on the width.
    const std::string number = ReportPageText(page + 1, l.Plan.Pages);
    DrawText(painter, (pg.Wp - painter.fontMetrics().horizontalAdvance(Q(number))) / 2, l.Plan.FooterY,
             number);
}

// The graph of the preview when there is nothing to print yet: empty, in
// the start ranges.
struct TEmptyGraph {
    QImage Canvas{160, 100, QImage::Format_RGB32};
    TSpImage Surface{nullptr, &Canvas, 0, 0, 160, 100};
    TSpGraph735 Graph{nullptr, &Surface};
    // The start ranges give the empty preview its axes.
    TEmptyGraph() { Graph.SetStartRanges(); }
};

}  // namespace

bool CanPrintReport(const TSpGraph735* graph)
{
    if (graph == nullptr)
        return false;
    const int index = graph->CurrentIndex();
    // A curve counts only when the current slot index lies in 0 to SlotCount - 1.
    return index >= 0 && index < TSpGraph735::SlotCount && graph->CurrentCurve() != nullptr;
}

bool PeakListsOfPrintedCurve(const TSpGraph735* graph, const TReportLists& lists)
{
    // Lists with no PeakCurve are taken as the printed curve's own.
    return lists.PeakCurve == nullptr || (graph != nullptr && graph->CurrentCurve() == lists.PeakCurve);
}

bool DrawSpectrumReport(QPainter& painter, const TReportSource& source, const TReportBlocks& blocks,
                        const TReportLists& lists, TReportSizes& sizes, TReportSizeTexts& texts, int* pages)
{
    // Returns false without drawing when there is no curve, no parameters or no device.
    if (!CanPrintReport(source.Graph) || source.Params == nullptr || painter.device() == nullptr)
        return false;
    TSpGraph735& graph = *source.Graph;
    QPaintDevice& device = *painter.device();
    TScanDateTime date;
    if (source.Date != nullptr) {
        // The source's date itself is filled, so every later print of it shows the same date.
        FillDateIfUnset(*source.Date);
        date = *source.Date;
    } else {
        FillDateIfUnset(date);
    }
    // LayOut may correct sizes and texts in place.
    const TReportLayout l =
        LayOut(PaperOf(device), device, *source.Params, PrintedCurve(graph), ReportDateText(date),
               PeakListsOfPrintedCurve(&graph, lists), blocks, lists, sizes, texts);
    // The page count is set before drawing, even if drawing stops early.
    if (pages != nullptr)
        *pages = l.Plan.Pages;

    auto* paged = dynamic_cast<QPagedPaintDevice*>(&device);
    // save and restore return the caller's painter to its state.
    painter.save();
    for (int page = 0; page < l.Plan.Pages; ++page) {
        // A device without pages gets only the first page; a failed newPage ends the drawing, and
        // the call still returns true.
        if (page > 0 && (paged == nullptr || !paged->newPage()))
            break;
        DrawPage(painter, l, page, graph, blocks, lists);
    }
    painter.restore();
    return true;
}

QImage RenderReportSheet(const TReportSource& source, const TReportBlocks& blocks, const TReportLists& lists,
                         const TReportSizes& sizes, const TReportSizeTexts& texts, double dpi, int* pages)
{
    // Laid out at the PDF's resolution and drawn scaled: line heights and
    // text widths rounded at another resolution would break the pages
    // elsewhere than the PDF does.
    const TReportPaper paper = NominalReportPaper(sizes.Landscape, kReportPdfDpi);
    // The same nominal paper at the preview's resolution gives the image's pixel size.
    const TReportPaper small = NominalReportPaper(sizes.Landscape, dpi);
    QImage sheet(std::max(small.SheetWidth, 1), std::max(small.SheetHeight, 1), QImage::Format_RGB32);
    // 600 dpi is 23622 dots per metre; the image then reports 600 dpi, so the font metrics in
    // LayOut measure as on the PDF.
    const int dpm = static_cast<int>(std::lround(kReportPdfDpi / 0.0254));
    sheet.setDotsPerMeterX(dpm);
    sheet.setDotsPerMeterY(dpm);
    sheet.fill(Qt::white);

    std::unique_ptr<TEmptyGraph> empty;
    TSpGraph735* graph = source.Graph;
    TMeasureParams blank;
    const TMeasureParams* params = source.Params;
    TPrintedCurve curve;
    // Without a printable curve the preview still shows a page: the empty graph, default
    // parameters and no name.
    if (CanPrintReport(graph) && params != nullptr) {
        curve = PrintedCurve(*graph);
    } else {
        empty = std::make_unique<TEmptyGraph>();
        graph = &empty->Graph;
        params = &blank;
    }
    // A copy, so the source's date stays unset, unlike in DrawSpectrumReport.
    TScanDateTime date = source.Date != nullptr ? *source.Date : TScanDateTime{};
    FillDateIfUnset(date);
    // Copies, so the preview's corrections never reach the caller's sizes and texts.
    TReportSizes s = sizes;
    TReportSizeTexts t = texts;
    const TReportLayout l = LayOut(paper, sheet, *params, curve, ReportDateText(date),
                                   PeakListsOfPrintedCurve(graph, lists), blocks, lists, s, t);
    if (pages != nullptr)
        *pages = l.Plan.Pages;
    QPainter painter(&sheet);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Scale first, so the translation below is in 600-dpi units; a 96-dpi preview scales by 0.16.
    painter.scale(dpi / kReportPdfDpi, dpi / kReportPdfDpi);
    painter.translate(paper.Left, paper.Top);
    // The preview shows only the first page.
    DrawPage(painter, l, 0, *graph, blocks, lists);
    return sheet;
}

bool PrintSpectrumReportToPdf(const QString& path, const TReportSource& source, const TReportBlocks& blocks,
                              const TReportLists& lists, TReportSizes& sizes, TReportSizeTexts& texts,
                              std::string* error, int* pages)
{
    auto fail = [error](const char* why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    if (!CanPrintReport(source.Graph) || source.Params == nullptr)
        return fail("没有当前光谱");
    TPdfFile pdf;
    QPdfWriter& writer = pdf.Writer();
    writer.setResolution(static_cast<int>(kReportPdfDpi));
    writer.setTitle(QString::fromUtf8(kReportTitle).trimmed());
    writer.setCreator(QStringLiteral("ZQ735"));
    // A4 less these margins is the nominal usable paper, 19.5 x 28.0 cm.
    const QMarginsF margins = sizes.Landscape ? QMarginsF(8.5, 7.5, 8.5, 7.5) : QMarginsF(7.5, 8.5, 7.5, 8.5);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     sizes.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     margins, QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        return fail("无法写入文件");
    const bool drawn = DrawSpectrumReport(painter, source, blocks, lists, sizes, texts, pages);
    // The painter is ended before the draw result is checked, so the writer is always closed.
    if (!painter.end())
        return fail("无法写入文件");
    if (!drawn)
        return fail("没有当前光谱");
    // The PDF is saved only after drawing; a non-zero error becomes its message.
    if (const int err = pdf.Save(path); err != 0) {
        if (error != nullptr)
            *error = PdfWriteError(err).toStdString();
        return false;
    }
    return true;
}

std::vector<TReportRow> PeakReportRows(const float* x, const float* y, int count, bool valleys,
                                       const TBandMetrics* bands, bool absorbance)
{
    // Band columns appear only when at least one band was measured; a negative count checks
    // nothing.
    const bool withBands = bands != nullptr && std::any_of(bands, bands + std::max(count, 0),
                                                           [](const TBandMetrics& b) { return b.Measured; });
    std::vector<TReportRow> rows;
    // With the two band columns the header has five cells, which PlaceListColumns takes as the
    // wide layout.
    rows.push_back({"序号", "波长", valleys ? "峰谷数值" : "峰尖数值"});
    if (withBands) {
        rows[0].push_back(std::string("半高宽(") + kBandFwhmUnit + ")");
        rows[0].push_back(std::string("面积(") + kBandAreaUnit + ")");
    }
    for (int i = 0; i < count; ++i) {
        // Numbered from 1; 1650.5 prints as "1650.500", and a y of 45.26 as "45.3" unless
        // absorbance is set.
        rows.push_back({std::to_string(i + 1), Format("%3.3f", static_cast<double>(x[i])),
                        Format(absorbance ? "%3.3f" : "%3.1f", static_cast<double>(y[i]))});
        if (withBands) {
            rows.back().push_back(BandFwhmText(bands[i]));
            rows.back().push_back(BandAreaText(bands[i]));
        }
    }
    return rows;
}

std::vector<TReportRow> DataReportRows(const std::vector<float>& x, const std::vector<float>& y,
                                       bool timeDrive, bool absorbance)
{
    std::vector<TReportRow> rows;
    rows.push_back({"序号", timeDrive ? "时间" : "波数", "测量值"});
    // Only the points present in both vectors are listed.
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
        rows.push_back({std::to_string(i + 1), Format("%3.2f", static_cast<double>(x[i])),
                        Format(absorbance ? "%3.3f" : "%3.2f", static_cast<double>(y[i]))});
    return rows;
}

std::string ReportXTitle(const TMeasureParams& p)
{
    return p.ScanMode == 2 ? "时间 (秒)" : "波数 (cm-1)";
}

std::string ReportYTitle(const TMeasureParams& p)
{
    // Mode 1 gives "Abs", 2 gives "SB", any other value "%T".
    return p.Mode == 1 ? "Abs" : p.Mode == 2 ? "SB" : "%T";
}
