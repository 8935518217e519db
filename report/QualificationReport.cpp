/*
 * Lays out the qualification report on a painter and writes it as an A4 PDF at 300 dpi.
 * DrawQualificationReport moves a running y down the page: the title, the instrument lines, the
 * results table, the %T spectrum from DrawSpectrum, the overall verdict with its failed items, and
 * the two signature blocks. Every size goes through Mm, so the layout keeps its millimetres at any
 * dpi.
 */
#include "report/QualificationReport.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "report/GraphPrint.h"
#include "report/PdfFile.h"

const char* const kQualificationReportTitle = "仪器性能验证报告";

namespace {

// Used for both the writer and the drawing, so the pixels from Mm match the page. At 300 dpi, 1 mm
// is about 11.8 pixels.
constexpr double kPdfDpi = 300.0;

QString U(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Converts millimetres to device pixels: at 300 dpi, 25.4 mm gives 300 pixels.
double Mm(double mm, double dpi)
{
    return mm * dpi / 25.4;
}

// The spectrum in %T over 4000 -> 400 cm-1 in `box`, the reference bands
// marked by short ticks above the curve.
void DrawSpectrum(QPainter& p, const TQualificationReport& r, const QRectF& box, double dpi)
{
    const QPen frame(Qt::black, Mm(0.25, dpi));
    p.setPen(frame);
    p.drawRect(box);
    const double x0 = 4000.0, x1 = 400.0;
    // Wavenumber falls from left to right: 4000 maps to box.left(), 400 to box.right(), and 2200
    // to the middle.
    auto px = [&](double x) { return box.left() + (x0 - x) / (x0 - x1) * box.width(); };
    // %T is clamped to 0..100, so a value out of range stays on the frame's edge.
    auto py = [&](double t) { return box.bottom() - std::clamp(t, 0.0, 100.0) / 100.0 * box.height(); };
    const QFontMetricsF fm(p.font());
    // Draws eight ticks, from 4000 down to 500. The 400 at the right edge gets no tick.
    for (int x = 4000; x >= 500; x -= 500) {
        p.drawLine(QPointF(px(x), box.bottom()), QPointF(px(x), box.bottom() + Mm(1.2, dpi)));
        const QString t = QString::number(x);
        p.drawText(QPointF(px(x) - fm.horizontalAdvance(t) / 2, box.bottom() + Mm(1.5, dpi) + fm.ascent()),
                   t);
    }
    for (int t = 0; t <= 100; t += 20) {
        p.drawLine(QPointF(box.left() - Mm(1.2, dpi), py(t)), QPointF(box.left(), py(t)));
        const QString s = QString::number(t);
        p.drawText(QPointF(box.left() - Mm(1.8, dpi) - fm.horizontalAdvance(s), py(t) + fm.ascent() / 2), s);
    }
    const QString xTitle = QStringLiteral("波数 (cm-1)");
    p.drawText(QPointF(box.center().x() - fm.horizontalAdvance(xTitle) / 2,
                       box.bottom() + Mm(2, dpi) + fm.height() + fm.ascent()),
               xTitle);
    p.drawText(QPointF(box.left(), box.top() - Mm(1.5, dpi)), QStringLiteral("%T"));

    // Points outside 400..4000 are skipped. The first kept point starts the path, and lineTo joins
    // each later kept point.
    if (r.Spectrum != nullptr && !r.Spectrum->X.empty()) {
        QPainterPath path;
        bool started = false;
        for (size_t i = 0; i < r.Spectrum->X.size(); ++i) {
            const double x = r.Spectrum->X[i];
            if (x < x1 || x > x0)
                continue;
            const QPointF pt(px(x), py(r.Spectrum->T[i]));
            if (started)
                path.lineTo(pt);
            else
                path.moveTo(pt);
            started = true;
        }
        p.setPen(QPen(Qt::blue, Mm(0.2, dpi)));
        p.drawPath(path);
    }
    if (r.Result != nullptr) {
        p.setPen(QPen(Qt::red, Mm(0.2, dpi)));
        for (const TBandResult& b : r.Result->Bands) {
            // Each reference band gets a 3 mm tick hanging from the top edge.
            const double x = px(b.Band.Reference);
            p.drawLine(QPointF(x, box.top()), QPointF(x, box.top() + Mm(3, dpi)));
        }
    }
    // Puts the frame pen back, so the caller continues with the thin black pen.
    p.setPen(frame);
}

}  // namespace

void DrawQualificationReport(QPainter& p, const TQualificationReport& r, int width, int height, double dpi)
{
    (void)height;
    QFont font = GraphPrintFont(dpi);
    // Body text is 3.5 mm tall whatever GraphPrintFont chose. The title is 6 mm and bold.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(Mm(3.5, dpi)))));
    QFont big = font;
    big.setPixelSize(std::max(1, static_cast<int>(std::lround(Mm(6.0, dpi)))));
    big.setBold(true);
    p.setPen(Qt::black);

    double y = 0;
    p.setFont(big);
    {
        const QFontMetricsF fm(big);
        const QString title = QString::fromUtf8(kQualificationReportTitle);
        p.drawText(QPointF((width - fm.horizontalAdvance(title)) / 2, y + fm.ascent()), title);
        y += fm.height() + Mm(4, dpi);
    }
    p.setFont(font);
    const QFontMetricsF fm(font);
    // The line pitch is 1.35 font heights. Table rows, the failure box and the signature spacing
    // are all built from it.
    const double line = fm.height() * 1.35;
    for (const std::string& s :
         {"仪器: " + r.Instrument, "日期: " + r.Date, "样品: 聚苯乙烯薄膜  " + r.Source}) {
        p.drawText(QPointF(0, y + fm.ascent()), U(s));
        y += line;
    }
    y += Mm(3, dpi);

    // The table, its columns sized to their widest cell.
    const std::vector<std::vector<std::string>> rows =
        r.Result != nullptr ? QualificationRows(*r.Result) : std::vector<std::vector<std::string>>{};
    // widths grows to the longest row's column count. Each column takes its widest cell plus 5 mm,
    // so shorter rows still line up.
    std::vector<double> widths;
    for (const auto& row : rows)
        for (size_t c = 0; c < row.size(); ++c) {
            if (widths.size() <= c)
                widths.push_back(0);
            widths[c] = std::max(widths[c], fm.horizontalAdvance(U(row[c])) + Mm(5, dpi));
        }
    const double tableTop = y;
    for (size_t i = 0; i < rows.size(); ++i) {
        double x = 0;
        for (size_t c = 0; c < rows[i].size(); ++c) {
            // Text is inset 1.5 mm and centred vertically within the line pitch.
            p.drawText(QPointF(x + Mm(1.5, dpi), y + fm.ascent() + (line - fm.height()) / 2), U(rows[i][c]));
            x += widths[c];
        }
        y += line;
        // Rules go under the first row and the last. With a single row, these are the same line.
        // The rule runs as far as that row's own columns reach.
        if (i == 0 || i + 1 == rows.size())
            p.drawLine(QPointF(0, y), QPointF(x, y));
    }
    if (!rows.empty()) {
        double x = 0;
        for (const double w : widths)
            x += w;
        // The top rule spans the sum of all column widths.
        p.drawLine(QPointF(0, tableTop), QPointF(x, tableTop));
    }
    y += Mm(10, dpi);

    // The plot starts 12 mm in, leaving room for the %T labels on its left, and stands 75 mm tall.
    // Its right edge ends 2 mm short of width.
    const QRectF plot(Mm(12, dpi), y, width - Mm(14, dpi), Mm(75, dpi));
    DrawSpectrum(p, r, plot, dpi);
    y = plot.bottom() + Mm(14, dpi);

    p.setFont(big);
    // A missing result counts as a fail in the verdict.
    const bool pass = r.Result != nullptr && r.Result->Pass;
    p.drawText(QPointF(0, y + QFontMetricsF(big).ascent()),
               QString::fromUtf8("总结论: ") + QString::fromUtf8(VerdictText(pass)));
    y += QFontMetricsF(big).height() + Mm(4, dpi);
    p.setFont(font);
    // The failed items wrap inside a box two lines high. y advances by two lines whatever the
    // text's length.
    if (r.Result != nullptr && !pass) {
        std::string failed = "不合格项: ";
        const std::vector<std::string> f = r.Result->Failures();
        for (size_t i = 0; i < f.size(); ++i)
            failed += (i > 0 ? ", " : "") + f[i];
        p.drawText(QRectF(0, y, width, line * 2), Qt::TextWordWrap, U(failed));
        y += line * 2;
    }
    y += Mm(6, dpi);

    // Two signers side by side, each with the three lines to be filled by hand.
    const double half = width / 2.0;
    const char* const roles[] = {"执行人", "复核人"};
    // Each signer takes half the width. Each fill line runs from just after its label to 10 mm
    // before the end of that half.
    for (int k = 0; k < 2; ++k) {
        double yy = y;
        const double x = k * half;
        p.drawText(QPointF(x, yy + fm.ascent()), QString::fromUtf8(roles[k]));
        yy += line * 1.3;
        for (const char* label : {"签名", "日期", "含义"}) {
            const QString l = QString::fromUtf8(label) + QStringLiteral(":");
            p.drawText(QPointF(x, yy + fm.ascent()), l);
            const double lx = x + fm.horizontalAdvance(l) + Mm(2, dpi);
            p.drawLine(QPointF(lx, yy + fm.height()), QPointF(x + half - Mm(10, dpi), yy + fm.height()));
            yy += line * 1.6;
        }
    }
}

bool PrintQualificationReportToPdf(const QString& path, const TQualificationReport& report,
                                   std::string* error)
{
    // Sets *error only when a pointer was given, and returns false, so each failure ends in one
    // return.
    auto fail = [error](const std::string& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    // Refuses before any writer or painter is set up.
    if (report.Result == nullptr)
        return fail("没有验证结果");
    TPdfFile pdf;
    QPdfWriter& writer = pdf.Writer();
    writer.setResolution(static_cast<int>(kPdfDpi));
    writer.setTitle(QString::fromUtf8(kQualificationReportTitle));
    writer.setCreator(QStringLiteral("ZQ735"));
    // A4 portrait, with 18 mm margins left and right and 15 mm top and bottom.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(18, 15, 18, 15), QPageLayout::Millimeter));
    QPainter painter;
    if (!painter.begin(&writer))
        return fail("无法写入文件");
    // The area inside the margins, in 300 dpi pixels, gives the width and height the layout draws
    // within.
    const QRect area = writer.pageLayout().paintRectPixels(static_cast<int>(kPdfDpi));
    DrawQualificationReport(painter, report, area.width(), area.height(), kPdfDpi);
    // A failed end() is reported with the same message as a failed begin().
    if (!painter.end())
        return fail("无法写入文件");
    // The file at path is written only after painting has finished; a nonzero code is turned into
    // its message.
    if (const int err = pdf.Save(path); err != 0)
        return fail(PdfWriteError(err).toStdString());
    return true;
}
