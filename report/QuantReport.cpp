/*
 * Builds the quantitation PDF reports with Qt's painter. Each writer function checks its input,
 * prepares the text and rows, and hands a compose function to WritePdf, which runs it twice
 * through TPages: first with no painter, to count pages, then with a painter, to draw them with
 * the total in every footer. TPages keeps a vertical cursor and starts a new page when a text
 * block, table row or strip of plots would pass the footer. DrawPlot scales a TPlot's points and
 * line into a framed, gridded box. Because compose runs twice, it must lay out identical content
 * both times, or the printed page total will be wrong.
 */
#include "report/QuantReport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "report/PdfFile.h"
#include "surface/SpImage.h"

namespace {

// Resolution that WritePdf gives the writer; FontPt and every line width convert to pixels with
// it. For example, 9 pt becomes lround(9*300/72) = 38 pixels.
constexpr int kDpi = 300;

QString Q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Non-finite values print as "-" through QuantNumberText.
std::string Num(double v, const char* format = "%.6g")
{
    return QuantNumberText(v, format);
}

QFont FontPt(double points, bool bold = false)
{
    QFont f = SpDefaultFont();
    // A pixel size rather than a point size, so text is sized for the kDpi device grid, with a
    // minimum of 1 pixel; 7 pt gives lround(29.17) = 29 px.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kDpi / 72.0))));
    f.setBold(bold);
    return f;
}

// --- plots ----------------------------------------------------------------------------------

struct TPlot {
    QString Title, XTitle, YTitle;
    std::vector<QPointF> Points;
    // Parallel to Points: an index past its end counts as not flagged, and a flagged point is
    // drawn red.
    std::vector<bool> Flagged;
    std::vector<QPointF> Line;  // drawn as a polyline under the points
    bool Diagonal = false;      // y = x
    bool ZeroLine = false;      // y = 0
    bool Connect = false;       // the points joined in order
    // Index into Points; -1, or any index no point has, rings nothing.
    int Mark = -1;              // one point ringed
};

// Ticks at 1, 2 or 5 times a power of ten, about five over the range.
std::vector<double> Ticks(double lo, double hi)
{
    std::vector<double> t;
    const double span = hi - lo;
    // Returns no ticks for a zero, negative, NaN or infinite span.
    if (!(span > 0) || !std::isfinite(span))
        return t;
    const double raw = span / 5;
    // Steps up from the power of ten below span/5 to the first of 1, 2, 5 or 10 times it that
    // reaches span/5. For 0 to 7: raw 1.4, p 1, step 2, ticks 0, 2, 4, 6.
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    double step = p;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) {
            step = m * p;
            break;
        }
    // Starts at the first multiple of step at or above lo, and the 1e-9 slack keeps hi itself
    // despite rounding; at most 20 ticks are made. A value within 1e-9 of a step from zero is set
    // to exactly 0, so the label shows 0 rather than a tiny residue.
    for (double v = std::ceil(lo / step) * step; v <= hi + step * 1e-9 && t.size() < 20; v += step)
        t.push_back(std::abs(v) < step * 1e-9 ? 0.0 : v);
    return t;
}

// Widens lo/hi over the finite x (or y) values only, so both stay at their starting infinities
// when none is finite.
void Range(const std::vector<QPointF>& pts, bool useX, double& lo, double& hi)
{
    for (const QPointF& p : pts) {
        const double v = useX ? p.x() : p.y();
        if (std::isfinite(v))
            lo = std::min(lo, v), hi = std::max(hi, v);
    }
}

void DrawPlot(QPainter& p, const QRectF& area, const TPlot& plot)
{
    const QFont font = FontPt(7);
    const QFontMetricsF fm(font, p.device());
    const double lh = fm.height();
    // The left edge leaves room for a y label as wide as "-0.00000" plus the rotated y title. The
    // top leaves room for the title, and the bottom for the tick labels and the x title.
    const QRectF frame(area.left() + fm.horizontalAdvance(QStringLiteral("-0.00000")) + lh * 1.2,
                       area.top() + lh * 1.4, 0, 0);
    QRectF f = frame;
    f.setRight(area.right() - lh * 0.5);
    f.setBottom(area.bottom() - lh * 2.4);
    if (f.width() <= 0 || f.height() <= 0)
        return;
    double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
    Range(plot.Points, true, x0, x1);
    Range(plot.Line, true, x0, x1);
    Range(plot.Points, false, y0, y1);
    Range(plot.Line, false, y0, y1);
    // With the diagonal, both axes share one range, so y = x runs from corner to corner of the
    // frame.
    if (plot.Diagonal)
        x0 = y0 = std::min(x0, y0), x1 = y1 = std::max(x1, y1);
    if (plot.ZeroLine)
        y0 = std::min(y0, 0.0), y1 = std::max(y1, 0.0);
    // No finite data: a unit range stands in, so px/py still divide by a nonzero width.
    if (!std::isfinite(x0) || !std::isfinite(y0))
        x0 = y0 = 0, x1 = y1 = 1;
    for (double* r : {&x0, &y0}) {
        double& lo = *r;
        double& hi = *(r == &x0 ? &x1 : &y1);
        // Pads 6 % at each end. A single repeated value gets 10 % of its magnitude plus 1e-12
        // instead, so the range is never zero: all x = 5 gives 4.5 to 5.5.
        const double pad = hi > lo ? 0.06 * (hi - lo) : std::max(1e-12, std::abs(lo) * 0.1 + 1e-12);
        lo -= pad, hi += pad;
    }
    const auto px = [&](double x) { return f.left() + (x - x0) / (x1 - x0) * f.width(); };
    const auto py = [&](double y) { return f.bottom() - (y - y0) / (y1 - y0) * f.height(); };
    // Pen width base of 2 px at 300 dpi, that is 1/150 inch.
    const double unit = kDpi / 150.0;

    p.save();
    p.setFont(font);
    p.setPen(QPen(Qt::black, unit));
    p.setBrush(Qt::NoBrush);
    p.drawText(QRectF(area.left(), area.top(), area.width(), lh), Qt::AlignHCenter, plot.Title);
    p.drawText(QRectF(f.left(), f.bottom() + lh * 1.1, f.width(), lh), Qt::AlignHCenter, plot.XTitle);
    p.save();
    // Rotates about a point left of the frame's vertical centre, so the y title reads bottom to
    // top, centred on the frame.
    p.translate(area.left() + lh * 0.1, f.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-f.height() / 2, 0, f.height(), lh), Qt::AlignHCenter, plot.YTitle);
    p.restore();
    p.setPen(QPen(QColor(200, 200, 200), unit * 0.7));
    for (double t : Ticks(x0, x1))
        p.drawLine(QPointF(px(t), f.top()), QPointF(px(t), f.bottom()));
    for (double t : Ticks(y0, y1))
        p.drawLine(QPointF(f.left(), py(t)), QPointF(f.right(), py(t)));
    p.setPen(QPen(Qt::black, unit));
    for (double t : Ticks(x0, x1))
        p.drawText(QRectF(px(t) - lh * 3, f.bottom() + lh * 0.1, lh * 6, lh), Qt::AlignHCenter,
                   Q(Num(t, "%.4g")));
    for (double t : Ticks(y0, y1))
        p.drawText(QRectF(area.left(), py(t) - lh / 2, f.left() - area.left() - lh * 0.2, lh),
                   Qt::AlignRight | Qt::AlignVCenter, Q(Num(t, "%.4g")));
    p.drawRect(f);
    // Clipping starts after the frame and labels are drawn, so only data lines and points are cut
    // at the frame.
    p.setClipRect(f);
    if (plot.Diagonal || plot.ZeroLine) {
        p.setPen(QPen(Qt::gray, unit, Qt::DashLine));
        if (plot.Diagonal)
            p.drawLine(QPointF(px(x0), py(x0)), QPointF(px(x1), py(x1)));
        if (plot.ZeroLine)
            p.drawLine(QPointF(f.left(), py(0)), QPointF(f.right(), py(0)));
    }
    // Starts a new subpath after any non-finite point, so a NaN from FittedMeasure leaves a gap
    // rather than a segment to a meaningless position.
    const auto polyline = [&](const std::vector<QPointF>& pts, const QPen& pen) {
        QPainterPath path;
        bool open = false;
        for (const QPointF& q : pts) {
            if (!std::isfinite(q.x()) || !std::isfinite(q.y())) {
                open = false;
                continue;
            }
            const QPointF d(px(q.x()), py(q.y()));
            open ? path.lineTo(d) : path.moveTo(d);
            open = true;
        }
        p.setPen(pen);
        p.drawPath(path);
    };
    // The fitted line is drawn before the points, so the points sit on top of it.
    polyline(plot.Line, QPen(QColor(0, 70, 170), unit * 1.2));
    if (plot.Connect)
        polyline(plot.Points, QPen(Qt::black, unit));
    // Point radius of 6 px at 300 dpi; the ring around the marked point is 2.5 times that.
    const double r = unit * 3;
    for (size_t i = 0; i < plot.Points.size(); ++i) {
        const QPointF& q = plot.Points[i];
        if (!std::isfinite(q.x()) || !std::isfinite(q.y()))
            continue;
        const bool flagged = i < plot.Flagged.size() && plot.Flagged[i];
        p.setPen(QPen(flagged ? Qt::red : Qt::black, unit));
        p.setBrush(flagged ? QBrush(Qt::red) : QBrush(Qt::black));
        p.drawEllipse(QPointF(px(q.x()), py(q.y())), r, r);
        if (static_cast<int>(i) == plot.Mark) {
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(px(q.x()), py(q.y())), r * 2.5, r * 2.5);
        }
    }
    p.restore();
}

// --- pages ----------------------------------------------------------------------------------

using TRow = std::vector<std::string>;

// Lays out blocks top to bottom and begins a page where one does not fit.
// Run twice: once without a painter to count the pages, once to draw, so
// that every page can say how many there are.
class TPages {
public:
    // Reads the page size from the writer's layout at its current resolution, so WritePdf must set
    // the resolution and layout first. FBottom reserves 1.6 line heights of 8 pt text for the
    // footer.
    TPages(QPainter* painter, QPdfWriter& writer, int total)
        : FPainter(painter), FWriter(writer), FTotal(total)
    {
        const QRect r = writer.pageLayout().paintRectPixels(writer.resolution());
        FWidth = r.width();
        FFooter = QFontMetricsF(FontPt(8), &writer).height() * 1.6;
        FBottom = r.height() - FFooter;
    }

    int Pages() const { return FPage; }
    double Width() const { return FWidth; }

    // Measures the wrapped height at full width before placing the text, so Need can break the
    // page first. In the counting run nothing is drawn, but FY advances exactly as in the drawing
    // run. gapAfter is in this font's line heights.
    void Text(const std::string& text, const QFont& font, double gapAfter = 0.25)
    {
        const QFontMetricsF fm(font, &FWriter);
        const QRectF box = fm.boundingRect(QRectF(0, 0, FWidth, 1e6), Qt::TextWordWrap, Q(text));
        Need(box.height());
        if (FPainter != nullptr) {
            FPainter->setFont(font);
            FPainter->setPen(Qt::black);
            FPainter->drawText(QRectF(0, FY, FWidth, box.height()), Qt::TextWordWrap, Q(text));
        }
        FY += box.height() + fm.height() * gapAfter;
    }

    // Advances in 9 pt line heights without calling Need; the next block's Need decides whether a
    // page break is needed.
    void Gap(double lines) { FY += QFontMetricsF(FontPt(9), &FWriter).height() * lines; }

    // A table whose header repeats on a page it continues on; columns as
    // wide as their widest cell, a cell in a red-marked row drawn in red.
    void Table(const TRow& header, const std::vector<TRow>& rows, const std::vector<bool>& marked = {})
    {
        QFont font = FontPt(8);
        QFont bold = FontPt(8, true);
        // One width per header column; any cell past the header's count is neither measured nor
        // drawn.
        std::vector<double> w(header.size(), 0);
        const auto measure = [&]() {
            const QFontMetricsF fm(font, &FWriter), fb(bold, &FWriter);
            std::fill(w.begin(), w.end(), 0.0);
            for (size_t c = 0; c < header.size(); ++c) {
                w[c] = fb.horizontalAdvance(Q(header[c]));
                for (const TRow& r : rows)
                    if (c < r.size())
                        w[c] = std::max(w[c], fm.horizontalAdvance(Q(r[c])));
                // Adds 0.8 of a line height of padding; half a line of it separates the columns
                // when they are drawn.
                w[c] += fm.height() * 0.8;
            }
            double sum = 0;
            for (double v : w)
                sum += v;
            return sum;
        };
        // Too wide for the paper: a smaller type, then the widest column cut.
        while (measure() > FWidth && font.pixelSize() > kDpi * 5 / 72) {
            font.setPixelSize(font.pixelSize() - 1);
            bold.setPixelSize(font.pixelSize());
        }
        double sum = measure();
        if (sum > FWidth) {
            // Still too wide: only the widest column loses the whole excess, and never goes below
            // zero. Its cells are then elided to fit.
            auto widest = std::max_element(w.begin(), w.end());
            *widest = std::max(0.0, *widest - (sum - FWidth));
        }
        // Numbers line up on the right, words on the left.
        std::vector<bool> numeric(w.size(), true);
        // A column counts as numeric unless some cell that is not empty and not "-" has a byte
        // outside digits, sign, point, exponent, space and the en dash's bytes. So "1.2 – 3.4"
        // still counts as a number.
        for (const TRow& r : rows)
            for (size_t c = 0; c < r.size() && c < w.size(); ++c)
                if (!r[c].empty() && r[c] != "-" &&
                    r[c].find_first_not_of("0123456789.+-eE –") != std::string::npos)
                    numeric[c] = false;
        const double lh = QFontMetricsF(font, &FWriter).height() * 1.25;
        const auto line = [&](const TRow& r, const QFont& f, bool red) {
            if (FPainter != nullptr) {
                FPainter->setFont(f);
                FPainter->setPen(red ? Qt::red : Qt::black);
                double x = 0;
                for (size_t c = 0; c < w.size() && c < r.size(); ++c) {
                    const QString cell =
                        QFontMetricsF(f, &FWriter).elidedText(Q(r[c]), Qt::ElideMiddle, w[c] - lh * 0.5);
                    FPainter->drawText(
                        QRectF(x, FY, w[c] - lh * 0.5, lh),
                        (numeric[c] && c > 0 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, cell);
                    x += w[c];
                }
            }
            FY += lh;
        };
        const auto rule = [&]() {
            if (FPainter != nullptr) {
                FPainter->setPen(QPen(Qt::black, kDpi / 150.0));
                // The rule stops at the paper width, because sum was taken before the widest
                // column was cut.
                FPainter->drawLine(QPointF(0, FY), QPointF(std::min(sum, FWidth), FY));
            }
        };
        // Room for the header and one row, so a header never stands alone at a page bottom.
        Need(lh * 2);
        line(header, bold, false);
        rule();
        for (size_t i = 0; i < rows.size(); ++i) {
            // Before each row: if it would pass the footer, start a page and repeat the header and
            // rule there.
            if (FY + lh > FBottom) {
                NewPage();
                line(header, bold, false);
                rule();
            }
            // A marked list shorter than the rows leaves the remaining rows black.
            line(rows[i], font, i < marked.size() && marked[i]);
        }
        FY += lh * 0.5;
    }

    void Plots(const std::vector<TPlot>& plots)
    {
        if (plots.empty())
            return;
        const double gap = FWidth * 0.03;
        // Places the plots side by side with 3 % gaps, at a height of 0.8 of the width but not
        // more than 0.42 of the page width. For two plots: w = 0.485 W, h = 0.388 W. A single plot
        // gets h = 0.42 W.
        const double w =
            (FWidth - gap * static_cast<double>(plots.size() - 1)) / static_cast<double>(plots.size());
        const double h = std::min(w * 0.8, FWidth * 0.42);
        Need(h);
        if (FPainter != nullptr)
            for (size_t i = 0; i < plots.size(); ++i)
                DrawPlot(*FPainter, QRectF(static_cast<double>(i) * (w + gap), FY, w, h), plots[i]);
        FY += h + gap;
    }

    void NewPage()
    {
        // Draws the footer for the page being left before advancing; the counting run only counts.
        Footer();
        if (FPainter != nullptr)
            FWriter.newPage();
        // FPage starts at 1, so after the counting run Pages() is the total page count.
        ++FPage;
        FY = 0;
    }

    void Finish() { Footer(); }

private:
    void Need(double h)
    {
        // FY > 0 keeps a block taller than a page on an empty page, instead of starting new pages
        // without end.
        if (FY > 0 && FY + h > FBottom)
            NewPage();
    }

    void Footer()
    {
        // The counting run passes a total of 0 but draws no footer, so that 0 is never printed.
        if (FPainter == nullptr)
            return;
        FPainter->setFont(FontPt(8));
        FPainter->setPen(Qt::black);
        FPainter->drawText(QRectF(0, FBottom, FWidth, FFooter), Qt::AlignHCenter | Qt::AlignBottom,
                           QStringLiteral("第 %1 页 共 %2 页").arg(FPage).arg(FTotal));
    }

    QPainter* FPainter;
    QPdfWriter& FWriter;
    int FTotal;
    int FPage = 1;
    double FY = 0;
    double FWidth = 0;
    double FBottom = 0;
    double FFooter = 0;
};

template <class Compose>
bool WritePdf(const QString& path, const QString& title, Compose compose, std::string* error, int* pages)
{
    TPdfFile pdf;
    QPdfWriter& writer = pdf.Writer();
    writer.setResolution(kDpi);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("ZQ735"));
    // A4 portrait, with 15 mm left, top and right margins and 12 mm at the bottom, set before
    // either TPages reads the layout.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(15, 15, 15, 12), QPageLayout::Millimeter));
    // Counting run: no painter, so nothing reaches the writer, but every layout decision is made
    // as it will be when drawing.
    TPages dry(nullptr, writer, 0);
    compose(dry);
    const int total = dry.Pages();
    QPainter painter;
    // Fails before anything is written to `path`.
    if (!painter.begin(&writer)) {
        if (error != nullptr)
            *error = "无法写入文件";
        return false;
    }
    TPages pagesOut(&painter, writer, total);
    compose(pagesOut);
    pagesOut.Finish();
    if (!painter.end()) {
        if (error != nullptr)
            *error = "无法写入文件";
        return false;
    }
    // Only here does the file at `path` get written; a nonzero code is turned into the error text.
    if (const int err = pdf.Save(path); err != 0) {
        if (error != nullptr)
            *error = PdfWriteError(err).toStdString();
        return false;
    }
    // The page count is reported only on success.
    if (pages != nullptr)
        *pages = total;
    return true;
}

std::string DateText(const std::string& date)
{
    // An empty date means the current local time, to the minute.
    return date.empty()
               ? QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString()
               : date;
}

std::string FitText(EQuantFit f)
{
    switch (f) {
        case EQuantFit::Linear:
            return "直线";
        case EQuantFit::Origin:
            return "过原点直线";
        case EQuantFit::Weighted:
            return "加权直线（1/c²）";
        case EQuantFit::Quadratic:
            return "二次曲线";
    }
    // Reached only for a value not listed in the switch; it prints as nothing.
    return {};
}

bool Univariate(const TQuantAnalyte& a)
{
    return a.Measure == EQuantMeasure::Height || a.Measure == EQuantMeasure::Area ||
           a.Measure == EQuantMeasure::Ratio;
}

// The fitted measure at concentration c (measure = f(c)).
double FittedMeasure(const TQuantAnalyte& a, double c)
{
    // Origin fits use k[0] as the slope. The others use k[0] + k[1]*c, plus k[2]*c*c for a
    // quadratic; k = {0.1, 2.0} at c = 3 gives 6.1. Missing coefficients give NaN, which the plot
    // leaves as a gap.
    const std::vector<double>& k = a.Calibration.Coef;
    if (a.Fit == EQuantFit::Origin)
        return k.empty() ? NAN : k[0] * c;
    if (k.size() < 2)
        return NAN;
    return k[0] + k[1] * c + (a.Fit == EQuantFit::Quadratic && k.size() > 2 ? k[2] * c * c : 0.0);
}

std::string Unit(const TQuantAnalyte& a)
{
    return a.Unit.empty() ? std::string() : " " + a.Unit;
}

void ComposeAnalyte(TPages& pg, const TQuantCalibrationReport& r, size_t k)
{
    // Precondition: k < Analytes.size(). Tables and Validation may be shorter than the analyte
    // list; each is checked against k below.
    const TQuantAnalyte& a = r.Method.Analytes[k];
    const TQuantCalibration& c = a.Calibration;
    const std::string u = Unit(a);
    pg.Text("组分：" + a.Name + (a.Unit.empty() ? "" : "（" + a.Unit + "）"), FontPt(11, true));
    pg.Text("测量：" + QuantMeasureText(a), FontPt(9), 0.1);
    const int n = static_cast<int>(c.Concentrations.size());
    const int folds = QuantFoldCount(n, a.Folds);
    std::string line = "标准样品 " + std::to_string(n) + " 个，浓度 " + Num(c.CMin) + " – " + Num(c.CMax) +
                       u + "；R² = " + Num(c.R2, "%.6f") + "；SEC = " + Num(c.Sec) + u +
                       "；RMSECV = " + Num(c.Rmsecv) + u + "（" +
                       (folds >= n ? std::string("留一法") : std::to_string(folds) + " 折") + "）";
    pg.Text(line, FontPt(9), 0.1);
    if (Univariate(a)) {
        std::string coef = "拟合：" + FitText(a.Fit) + "，测量值 = ";
        // Prints the coefficients in the same order and meaning that FittedMeasure evaluates them.
        if (a.Fit == EQuantFit::Origin)
            coef += Num(c.Coef.empty() ? NAN : c.Coef[0]) + "·c";
        else if (c.Coef.size() >= 2)
            coef += Num(c.Coef[0]) + " + " + Num(c.Coef[1]) + "·c" +
                    (c.Coef.size() > 2 ? " + " + Num(c.Coef[2]) + "·c²" : "");
        pg.Text(coef, FontPt(9), 0.1);
    } else if (a.Measure == EQuantMeasure::MultiBand) {
        // Multiband: an intercept plus one coefficient per band height, printed as h1, h2 and so
        // on.
        std::string coef = "回归：c = " + Num(c.Coef.empty() ? NAN : c.Coef[0]);
        for (size_t i = 1; i < c.Coef.size(); ++i)
            coef += " + " + Num(c.Coef[i]) + "·h" + std::to_string(i);
        pg.Text(coef, FontPt(9), 0.1);
    } else {
        pg.Text("PLS1：因子数 " + std::to_string(c.Factors) + "（最多 " + std::to_string(a.MaxFactors) +
                    "，取交叉验证误差最低者一个标准误之内最少的因子数）；光谱点 " +
                    std::to_string(c.Grid.size()) + " 个",
                FontPt(9), 0.1);
    }
    pg.Text(
        "检出限 LOD = " + Num(c.Lod) + u + "，定量限 LOQ = " + Num(c.Loq) + u + "（3.3 与 10 倍 SEC/|斜率|）",
        FontPt(9), 0.4);

    const TQuantStandardsTable* t = k < r.Tables.size() ? &r.Tables[k] : nullptr;
    std::vector<TPlot> plots;
    TPlot cal, res;
    cal.XTitle = res.XTitle = Q("已知浓度" + u);
    res.Title = QStringLiteral("残差");
    res.YTitle = Q("预测 − 已知" + u);
    res.ZeroLine = true;
    if (Univariate(a)) {
        cal.Title = QStringLiteral("校正曲线");
        cal.YTitle = QStringLiteral("测量值");
        // Measures holds MeasureCount values per standard, and the curve uses the first of each.
        // With MeasureCount 2, standard i is at index 2i. A count of 0 is treated as 1.
        const int m = c.MeasureCount > 0 ? c.MeasureCount : 1;
        for (int i = 0; i < n && static_cast<size_t>(i * m) < c.Measures.size(); ++i)
            cal.Points.emplace_back(c.Concentrations[static_cast<size_t>(i)],
                                    c.Measures[static_cast<size_t>(i * m)]);
        // 61 samples from CMin to CMax, so the fitted line, curved or straight, is drawn smoothly.
        for (int s = 0; s <= 60; ++s) {
            const double x = c.CMin + (c.CMax - c.CMin) * s / 60.0;
            cal.Line.emplace_back(x, FittedMeasure(a, x));
        }
    } else {
        cal.Title = QStringLiteral("预测值对已知值");
        cal.YTitle = Q("预测浓度" + u);
        cal.Diagonal = true;
    }
    if (t != nullptr)
        for (const TQuantStandardRow& row : t->Rows) {
            const bool flag = row.ResidualOutlier || row.LeverageOutlier || row.QOutlier;
            // For univariate measures the calibration points already come from Measures, so only
            // flags are added, matched to the points by order. For the other measures each point
            // is known against predicted.
            if (!Univariate(a))
                cal.Points.emplace_back(row.Known, row.Predicted), cal.Flagged.push_back(flag);
            else
                cal.Flagged.push_back(flag);
            res.Points.emplace_back(row.Known, row.Residual);
            res.Flagged.push_back(flag);
        }
    plots.push_back(cal);
    plots.push_back(res);
    if (a.Measure == EQuantMeasure::Pls && !c.RmsecvPerFactor.empty()) {
        TPlot cv;
        cv.Title = QStringLiteral("交叉验证误差");
        cv.XTitle = QStringLiteral("因子数");
        cv.YTitle = Q("RMSECV" + u);
        cv.Connect = true;
        for (size_t i = 0; i < c.RmsecvPerFactor.size(); ++i)
            cv.Points.emplace_back(static_cast<double>(i + 1), c.RmsecvPerFactor[i]);
        // Factor counts start at 1 on the x axis, so the chosen count is ringed at index
        // Factors-1; a count of 0 rings nothing.
        cv.Mark = c.Factors - 1;
        plots.push_back(cv);
    }
    pg.Plots(plots);

    if (t != nullptr) {
        const bool pls = a.Measure == EQuantMeasure::Pls;
        TRow header = {"序号", "标准样品", "已知浓度"};
        if (Univariate(a))
            header.push_back("测量值");
        // The header order must match the order in which cells are pushed into each row below.
        for (const char* h : {"预测值", "残差", "学生化残差", "杠杆值"})
            header.push_back(h);
        if (pls)
            header.push_back("Q");
        header.push_back("异常");
        std::vector<TRow> rows;
        std::vector<bool> marked;
        for (size_t i = 0; i < t->Rows.size(); ++i) {
            const TQuantStandardRow& s = t->Rows[i];
            TRow row = {std::to_string(i + 1), i < r.StandardNames.size() ? r.StandardNames[i] : "",
                        Num(s.Known)};
            if (Univariate(a))
                row.push_back(Num(s.Measure));
            row.push_back(Num(s.Predicted));
            row.push_back(Num(s.Residual, "%.4g"));
            row.push_back(Num(s.Studentised, "%.3f"));
            row.push_back(Num(s.Leverage, "%.3f"));
            if (pls)
                row.push_back(Num(s.Q, "%.3g"));
            std::string flags;
            // Names each outlier test that fired, joined with "、"; the row is marked red when any
            // of them fired.
            for (const auto& [on, word] : {std::pair{s.ResidualOutlier, "残差"},
                                           std::pair{s.LeverageOutlier, "杠杆"}, std::pair{s.QOutlier, "Q"}})
                if (on)
                    flags += (flags.empty() ? "" : "、") + std::string(word);
            row.push_back(flags);
            marked.push_back(!flags.empty());
            rows.push_back(std::move(row));
        }
        pg.Table(header, rows, marked);
        std::string limits =
            "异常的标准：学生化残差绝对值大于 3，杠杆值大于 " + Num(t->LeverageLimit, "%.3f");
        // The Q limit is printed only when it is finite.
        if (std::isfinite(t->QLimit))
            limits += "，Q 大于 " + Num(t->QLimit, "%.3g") + "（99 %）";
        pg.Text(limits, FontPt(8), 0.6);
    }

    if (k < r.Validation.size() && !r.Validation[k].Known.empty()) {
        const TQuantReportValidation& v = r.Validation[k];
        pg.Text("验证集", FontPt(10, true), 0.2);
        std::vector<TRow> rows;
        for (size_t i = 0; i < v.Known.size(); ++i)
            rows.push_back({std::to_string(i + 1), i < v.Names.size() ? v.Names[i] : "", Num(v.Known[i]),
                            i < v.Predicted.size() ? Num(v.Predicted[i]) : "-",
                            i < v.Predicted.size() ? Num(v.Predicted[i] - v.Known[i], "%.4g") : "-"});
        pg.Table({"序号", "样品", "已知浓度", "预测值", "误差"}, rows);
        pg.Text(std::to_string(v.Stats.Count) + " 个样品：RMSEP = " + Num(v.Stats.Rmsep) + u +
                    "，偏差 = " + Num(v.Stats.Bias) + u + "，SEP = " + Num(v.Stats.Sep) + u,
                FontPt(9), 0.6);
    }
}

std::string BaseName(const std::string& s)
{
    // Keeps only the file name, dropping the directories.
    return QFileInfo(Q(s)).fileName().toStdString();
}

}  // namespace

std::string QuantNumberText(double v, const char* format)
{
    // Non-finite values become "-". Any other value is formatted by the printf format with this
    // one double, into at most 63 characters.
    if (!std::isfinite(v))
        return "-";
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string QuantMeasureText(const TQuantAnalyte& a)
{
    const auto band = [](const TQuantBand& b) {
        return Num(b.Band, "%g") + " cm-1 的峰高（基线 " + Num(b.Base1, "%g") + "–" + Num(b.Base2, "%g") +
               " cm-1）";
    };
    switch (a.Measure) {
        case EQuantMeasure::Height:
            // A height is described by its band position and its two baseline points.
            return a.Bands.empty() ? "峰高" : band(a.Bands[0]);
        case EQuantMeasure::Area:
            // An area is described by Bands[0]'s two baseline points, which are the area's ends.
            return a.Bands.empty() ? "峰面积"
                                   : Num(a.Bands[0].Base1, "%g") + "–" + Num(a.Bands[0].Base2, "%g") +
                                         " cm-1 的峰面积（两端连线为基线）";
        case EQuantMeasure::Ratio:
            // A ratio needs two bands; with fewer, only the generic word is shown.
            return a.Bands.size() < 2 ? "峰高比" : band(a.Bands[0]) + " 比 " + band(a.Bands[1]);
        case EQuantMeasure::MultiBand: {
            std::string t = "多谱带回归：";
            for (size_t i = 0; i < a.Bands.size(); ++i)
                t += (i ? "；" : "") + std::string("h") + std::to_string(i + 1) + " = " + band(a.Bands[i]);
            return t;
        }
        case EQuantMeasure::Pls: {
            std::string t = "PLS1，" + Num(a.Region.From, "%g") + "–" + Num(a.Region.To, "%g") + " cm-1";
            for (const TQuantRange& x : a.Excluded)
                t += "，除去 " + Num(x.From, "%g") + "–" + Num(x.To, "%g") + " cm-1";
            return t;
        }
    }
    return {};
}

bool WriteQuantCalibrationReport(const QString& path, const TQuantCalibrationReport& report,
                                 std::string* error, int* pages)
{
    // Needs at least one analyte, and every analyte calibrated.
    bool calibrated = !report.Method.Analytes.empty();
    for (const TQuantAnalyte& a : report.Method.Analytes)
        calibrated = calibrated && a.Calibration.Done;
    if (!calibrated) {
        if (error != nullptr)
            *error = "方法尚未校正";
        return false;
    }
    // Works on a copy, so the names can be shortened to file names without changing the caller's
    // report.
    TQuantCalibrationReport r = report;
    for (std::string& s : r.StandardNames)
        s = BaseName(s);
    for (TQuantReportValidation& v : r.Validation)
        for (std::string& s : v.Names)
            s = BaseName(s);
    // The date is fixed once outside compose, so both runs print the same text.
    const std::string date = DateText(report.Date);
    const auto compose = [&](TPages& pg) {
        pg.Text("定量校准报告", FontPt(16, true), 0.3);
        pg.Text("方法：" + r.Method.Name + "　　日期：" + date, FontPt(9), 0.6);
        for (size_t k = 0; k < r.Method.Analytes.size(); ++k) {
            // Every analyte after the first starts on a new page.
            if (k > 0)
                pg.NewPage();
            ComposeAnalyte(pg, r, k);
        }
    };
    return WritePdf(path, QStringLiteral("定量校准报告"), compose, error, pages);
}

bool WriteQuantResultsReport(const QString& path, const TQuantResultsReport& report, std::string* error,
                             int* pages)
{
    // Needs at least one sample and one prediction list for each sample.
    if (report.Samples.empty() || report.Predictions.size() != report.Samples.size()) {
        if (error != nullptr)
            *error = "没有结果";
        return false;
    }
    const std::string date = DateText(report.Date);
    std::vector<TRow> rows;
    std::vector<bool> marked;
    for (size_t i = 0; i < report.Samples.size(); ++i)
        for (size_t k = 0; k < report.Method.Analytes.size(); ++k) {
            const TQuantAnalyte& a = report.Method.Analytes[k];
            // An analyte without a prediction becomes a row with no values and the note "无结果".
            const TQuantPrediction p = k < report.Predictions[i].size()
                                           ? report.Predictions[i][k]
                                           : TQuantPrediction{NAN, NAN, NAN, false, false, "无结果"};
            // Note priority: the prediction's own error first, then below range, then above range.
            std::string note = p.Error;
            if (note.empty() && p.BelowRange)
                note = "低于校正范围";
            if (note.empty() && p.AboveRange)
                note = "高于校正范围";
            // Values are hidden only on error; a value outside the calibration range is still
            // shown, with its note.
            const bool ok = p.Error.empty();
            // One row per sample and analyte, sample by sample.
            rows.push_back({std::to_string(i + 1), BaseName(report.Samples[i]), a.Name + Unit(a),
                            ok ? Num(p.Value) : "-", ok ? Num(p.Low) + " – " + Num(p.High) : "-", note});
            marked.push_back(!note.empty());
        }
    const auto compose = [&](TPages& pg) {
        pg.Text("定量结果报告", FontPt(16, true), 0.3);
        pg.Text("方法：" + report.Method.Name + "　　日期：" + date, FontPt(9), 0.2);
        for (const TQuantAnalyte& a : report.Method.Analytes)
            pg.Text(a.Name + "：" + QuantMeasureText(a) + "；校正范围 " + Num(a.Calibration.CMin) + " – " +
                        Num(a.Calibration.CMax) + Unit(a),
                    FontPt(9), 0.1);
        pg.Gap(0.5);
        pg.Table({"序号", "样品", "组分", "浓度", "95 % 预测区间", "说明"}, rows, marked);
    };
    return WritePdf(path, QStringLiteral("定量结果报告"), compose, error, pages);
}
