/*
 * Prints the concentration working-curve report on a paged device. PrintCurveReport opens the
 * painter and drives one TPage through Heading, Curve, Data and Footer in that order; the curve
 * and the table are each optional. Each step draws at the running Y and leaves Y below what it
 * drew. Only Data starts new pages, closing each one with Footer and opening the next with
 * Heading, and the last page number is returned as the page count.
 */
#include "ui/NDPrint.h"

#include <QDateTime>
#include <QPagedPaintDevice>
#include <QPainter>
#include <vector>

#include "quant/NDChart.h"
#include "quant/NDTable.h"
#include "surface/SpImage.h"

namespace {

// Columns of the printed table: the date is left out.
constexpr int kPrintedColumns[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};

// Holds the page geometry in device pixels and the running position Y. All drawing goes through S,
// which covers the whole page on the caller's painter.
class TPage {
public:
    TPage(QPagedPaintDevice& printer, QPainter& painter, const TNDTable& table, const QString& dateTime)
        : Printer(printer),
          Table(table),
          S(nullptr, &painter, 0, 0, printer.width(), printer.height()),
          DateTime(dateTime)
    {
        // The 12-point font is set before H is measured, so the line height and every text width
        // below use the printed font.
        QFont font = SpDefaultFont();
        font.setPointSize(12);
        painter.setFont(font);
        Right = printer.width();
        Bottom = printer.height();
        // Device pixels per centimetre: at 600 dpi, 600 / 2.54 gives 236. Every margin and gap
        // below is a fraction of a centimetre in these units.
        PpcmX = static_cast<int>(static_cast<long double>(printer.logicalDpiX()) * (1.0L / 2.54L));
        PpcmY = static_cast<int>(static_cast<long double>(printer.logicalDpiY()) * (1.0L / 2.54L));
        PageWidthCm = static_cast<float>(Right - Left) / static_cast<float>(PpcmX);
        H = std::abs(painter.fontMetrics().height());
        // Gc is a 0.3 cm column gap and Gr a 0.2 cm row gap (70 and 47 pixels at 600 dpi); the
        // table starts 0.5 cm in from Left.
        Gc = static_cast<int>(PpcmX * 0.3);
        Gr = static_cast<int>(PpcmX * 0.2);
        Tl = static_cast<int>(Left + PpcmX * 0.5);
        S.SetBrushColor(SpRgb(255, 255, 255));
    }

    void Heading()
    {
        S.SetFontColor(0);
        S.SetPenColor(0);
        const QString title = QStringLiteral("红外分光光度计ZQ735浓度工作曲线");
        S.DrawText(Left + (Right - Left - S.TextExtent(title).width()) / 2, 1, title);
        S.DrawText(Right - S.TextExtent(DateTime).width() - 2, 1, DateTime);
        // The dashed rule lies just under the heading line, and the content starts 0.5 cm below
        // it.
        Y = H + 2;
        S.SetPenStyle(SpPenDash);
        S.MoveTo(Left + 1, Y);
        S.LineTo(Right - 1, Y);
        S.SetPenStyle(SpPenSolid);
        Y = static_cast<int>(PpcmY * 0.5 + Y + 2);
    }

    void Footer()
    {
        // The footer's rule and the page number take the last text line, H + 2 pixels above
        // Bottom.
        const int y = Bottom - H - 2;
        S.SetPenColor(0);
        S.SetPenStyle(SpPenDash);
        S.MoveTo(Left + 1, y);
        S.LineTo(Right - 1, y);
        S.SetPenStyle(SpPenSolid);
        S.SetFontColor(0);
        const QString number = QString::number(PageNumber);
        S.DrawText((Left + Right) / 2 - S.TextExtent(number).width() / 2, y + 2, number);
    }

    void Centred(const QString& text)
    {
        S.DrawText(Left + (Right - Left - S.TextExtent(text).width()) / 2, Y, text);
    }

    void Curve()
    {
        TSpRect box;
        // Centres a 6 cm square across the page: on a page 21 cm wide, the box starts at (21 - 6)
        // / 2 = 7.5 cm.
        box.Left = static_cast<int>(PpcmX * (PageWidthCm - 6) * 0.5 + Left);
        box.Right = static_cast<int>(PpcmX * 6 + box.Left);
        box.Top = Y;
        box.Bottom = static_cast<int>(PpcmY * 6 + box.Top);
        const TNDTable& t = Table;
        TSpRect frame, plot;
        DrawChartFrame(S, box, t.XMin, t.XMax, t.YMin, t.YMax, frame, plot);
        if (t.CurveBuilt) {
            DrawCurveLine(S, t.XMin, t.XMax, t.YMin, t.YMax, t.LineX, t.LineY, 2, plot, kNDCurveColor, true);
            // Standards come from Items and are numbered 1 to StdCount. Sample rows start at
            // StdCount + 1 and are numbered from 1 again. A sample is drawn only when both its
            // absorbance cell and its quartz cell read as numbers.
            for (int i = 0; i < t.StdCount; ++i) {
                const TNDItem& it = t.Items[static_cast<size_t>(i)];
                DrawNumberedPoint(S, t.XMin, t.XMax, t.YMin, t.YMax, it.AbsValue, it.QuartzMass, i + 1, plot,
                                  kNDStandardColor, false);
            }
            for (int r = t.StdCount + 1; r < t.RowCount(); ++r) {
                long double a, m;
                if (!t.CellValue(r, NDColAbs, a) || !t.CellValue(r, NDColQuartz, m))
                    continue;
                DrawNumberedPoint(S, t.XMin, t.XMax, t.YMin, t.YMax, static_cast<float>(a),
                                  static_cast<float>(m), r - t.StdCount, plot, kNDSampleColor, true);
            }
        }
        // The fit texts start 0.8 cm under the chart. The detection-limit line is added only when
        // its text is not empty, and the block ends 0.8 cm further down.
        Y = static_cast<int>(PpcmY * 0.8 + box.Bottom);
        S.SetPenStyle(SpPenSolid);
        S.SetPenColor(0);
        S.SetFontColor(0);
        Centred(QStringLiteral("关系函数  ") + QString::fromStdString(t.LabelCA));
        Y += H;
        Centred(QStringLiteral("相关系数  ") + QString::fromStdString(t.LabelR));
        if (const std::string lod = t.LodText(); !lod.empty()) {
            Y += H;
            Centred(QStringLiteral("检出限  ") + QString::fromStdString(lod));
        }
        Y = static_cast<int>(PpcmY * 0.8 + Y + H);
    }

    void RowTexts(int row)
    {
        // Each cell is centred in its column. The first column starts half a gap right of the left
        // border, and each column then moves on by its width plus one gap, so the cells line up
        // with the verticals.
        int x = Tl + Gc / 2;
        for (size_t i = 0; i < std::size(kPrintedColumns); ++i) {
            const QString text = QString::fromStdString(Table.Cell(row, kPrintedColumns[i]));
            S.DrawText(x + (Widths[i] - S.TextExtent(text).width()) / 2, Y, text);
            x += Widths[i] + Gc;
        }
    }

    void Rule()
    {
        S.MoveTo(Tl, Y);
        S.LineTo(Tr, Y);
    }

    void Verticals(int top)
    {
        // Draws the left border and one line after each column, from Y up to top; the last line
        // falls on Tr.
        int x = Tl;
        S.MoveTo(x, Y);
        S.LineTo(x, top);
        for (int w : Widths) {
            x += Gc + w;
            S.MoveTo(x, Y);
            S.LineTo(x, top);
        }
    }

    void Data()
    {
        S.SetPenStyle(SpPenSolid);
        S.SetPenColor(0);
        S.SetFontColor(0);
        Widths.clear();
        Tr = Tl;
        // Each column's width is the widest text in that printed column over all rows, so the
        // right edge Tr is fixed before the first row is drawn.
        for (int c : kPrintedColumns) {
            int w = 0;
            for (int r = 0; r < Table.RowCount(); ++r)
                w = std::max(w, S.TextExtent(QString::fromStdString(Table.Cell(r, c))).width());
            Widths.push_back(w);
            Tr += w + Gc;
        }
        int top = Y;
        Rule();
        Y += Gr / 2;
        for (int r = 0; r < Table.RowCount(); ++r) {
            Y += Gr / 2;
            RowTexts(r);
            Y = Y + H + Gr / 2;
            Rule();
            // A page is closed after a row when more rows remain and Y has passed two lines above
            // Bottom. The new page repeats the heading, a continuation mark and row 0, and the
            // loop then goes on with the next row.
            if (r + 1 < Table.RowCount() && Y > Bottom - 2 * H) {
                Verticals(top);
                Footer();
                Printer.newPage();
                ++PageNumber;
                Heading();
                S.SetPenStyle(SpPenSolid);
                S.DrawText(Tl, Y, QStringLiteral("<续表>"));
                Y = static_cast<int>(PpcmY * 0.1 + Y + H);
                top = Y;
                Rule();
                Y += Gr / 2;
                RowTexts(0);
                Y = Y + H + Gr / 2;
                Rule();
            }
        }
        Verticals(top);
    }

    QPagedPaintDevice& Printer;
    const TNDTable& Table;
    TSpImage S;
    QString DateTime;
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
    int PpcmX = 0, PpcmY = 0;
    float PageWidthCm = 0;
    int H = 0, Gc = 0, Gr = 0, Tl = 0, Tr = 0;
    int Y = 0;
    // Starts at 1 and is raised at each page break; PrintCurveReport returns it as the page count.
    int PageNumber = 1;
    std::vector<int> Widths;
};

}  // namespace

// Returns 0 when the painter cannot begin on the device. An empty dateTime is replaced by the
// current local time as year-month-day hours:minutes:seconds.
int PrintCurveReport(QPagedPaintDevice& printer, const TNDTable& table, bool printCurve, bool printData,
                     const QString& dateTime)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const QString when = dateTime.isEmpty()
                             ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-M-d H:mm:ss"))
                             : dateTime;
    int pages = 0;
    {
        TPage page(printer, painter, table, when);
        page.Heading();
        if (printCurve)
            page.Curve();
        if (printData)
            page.Data();
        page.Footer();
        pages = page.PageNumber;
    }
    painter.end();
    return pages;
}
