// The graph on paper: the curve one stroke wide enough to print, the labels
// of a crowded spectrum inside the frame and clear of one another, and the
// read cursor's point labels printed with them.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <vector>

#include "../support/GuiApp.h"
#include "PdfTools.h"
#include "plot/GraphGeometry.h"
#include "plot/SpGraph735.h"
#include "report/GraphPrint.h"
#include "report/SpectrumReport.h"
#include "spectra/SpCurveZQ735.h"
#include "surface/SpImage.h"

namespace {

// A polystyrene-like film: sharp bands on a 90 %T baseline, several of them
// within a few wavenumbers of each other.
const float kBands[] = {3082, 3060, 3026, 2924, 2850, 1943, 1871, 1801, 1745, 1601, 1583, 1493,
                        1452, 1370, 1181, 1154, 1069, 1028, 906,  842,  757,  698,  540};

float Abscissa(int i)
{
    return i <= 1000 ? 4000.0f - 2.0f * static_cast<float>(i) : 2000.0f - static_cast<float>(i - 1000);
}

bool Blue(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 100 && qGreen(c) < 100;
}

// What lies over the curve where a label or its leader crosses it.
bool Dark(QRgb c)
{
    return qGray(c) < 128 && !Blue(c);
}

// Blue pixels with no 2 x 2 square of blue at or next to them: where the
// curve is thinner than two pixels (a one-pixel line has no such square
// anywhere). Text drawn over the curve counts as curve there.
int ThinCurvePixels(const QImage& page, int* bluePixels)
{
    int thin = 0, blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            if (!Blue(page.pixel(x, y)))
                continue;
            ++blue;
            bool square = false;
            // A square touching the pixel or its neighbours: the one-pixel
            // tip of a round turn belongs to a stroke that is wide.
            for (int dy = -2; dy <= 1 && !square; ++dy)
                for (int dx = -2; dx <= 1 && !square; ++dx) {
                    const int x0 = x + dx, y0 = y + dy;
                    if (x0 < 0 || y0 < 0 || x0 + 1 >= page.width() || y0 + 1 >= page.height())
                        continue;
                    auto on = [&](int px, int py) {
                        const QRgb c = page.pixel(px, py);
                        return Blue(c) || Dark(c);
                    };
                    square = on(x0, y0) && on(x0 + 1, y0) && on(x0, y0 + 1) && on(x0 + 1, y0 + 1);
                }
            thin += !square;
        }
    *bluePixels = blue;
    return thin;
}

class GraphPrint : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Canvas.fill(Qt::white);
        Surface = std::make_unique<TSpImage>(nullptr, &Canvas, 0, 0, Canvas.width(), Canvas.height());
        Graph = std::make_unique<TSpGraph735>(nullptr, Surface.get());
        Graph->SetStartRanges();
        const int slot = Graph->NewCurve();
        Curve = Graph->CurveAt(slot);
        Curve->SetScanRange(4000.0f, 400.0f, 0.0f, 100.0f, 2000.0f, 1001, 1601);
        std::vector<float> v(2601);
        for (size_t i = 0; i < v.size(); ++i) {
            const float x = Abscissa(static_cast<int>(i));
            // Up to 99 %T between the bands: the peaks' labels meet the frame's top.
            float t = 90.0f + 9.0f * std::sin(x / 37.0f);
            for (float band : kBands)
                t -= 60.0f * std::exp(-(x - band) * (x - band) / 18.0f);
            v[i] = t;
        }
        Curve->AppendData(v.data(), static_cast<int32_t>(v.size()));
        Graph->SetCurrent(slot);
        float px[200], py[200], vx[200], vy[200];
        int32_t np = 0, nv = 0;
        Curve->FindPeaks(5.0f, 0, px, py, vx, vy, 200, 200, np, nv);
        ASSERT_GE(nv, static_cast<int32_t>(std::size(kBands)));
        Found = np + nv;
    }

    QTemporaryDir Dir;
    QImage Canvas{1000, 600, QImage::Format_RGB32};
    std::unique_ptr<TSpImage> Surface;
    std::unique_ptr<TSpGraph735> Graph;
    TSpCurveZQ735* Curve = nullptr;
    int32_t Found = 0;
};

TEST_F(GraphPrint, CrowdedLabelsStayInsideTheFrameAndClearOfEachOther)
{
    // A 19.4 x 10.7 cm plot at 300 dpi.
    constexpr double Dpi = 300.0;
    QImage page(2291, 1264, QImage::Format_RGB32);
    page.setDotsPerMeterX(static_cast<int>(std::lround(Dpi / 0.0254)));
    page.setDotsPerMeterY(static_cast<int>(std::lround(Dpi / 0.0254)));
    page.fill(Qt::white);
    std::vector<TLabelBox> boxes;
    {
        QPainter painter(&page);
        boxes = DrawGraphForPrint(*Graph, painter, page.rect(), Dpi);
    }
    // The print graph's frame, from its font as it lays itself out.
    QFont font = SpDefaultFont();
    font.setPixelSize(static_cast<int>(std::lround(12.0 * Dpi / 96.0)));
    const QFontMetrics metrics(font, &page);
    const TGraphLayout frame =
        ComputeGraphLayout(page.width(), page.height(),
                           metrics.horizontalAdvance(QStringLiteral("000000.00")), metrics.height());
    // Most bands keep their label; none sticks out of the frame or touches another.
    EXPECT_GE(static_cast<int32_t>(boxes.size()), Found * 9 / 10);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const TLabelBox& b = boxes[i];
        EXPECT_GT(b.Left, frame.FrameLeft) << i;
        EXPECT_LE(b.Right, frame.FrameRight) << i;
        EXPECT_GT(b.Top, frame.FrameTop) << i;
        EXPECT_LE(b.Bottom, frame.FrameBottom) << i;
        for (size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(LabelBoxesOverlap(b, boxes[j])) << i << " and " << j;
    }
    int blue = 0;
    EXPECT_EQ(ThinCurvePixels(page, &blue), 0);
    EXPECT_GT(blue, 5000);
}

TEST_F(GraphPrint, PrintedPageShowsAThickCurveSeparateLabelsAndTheCursorLabels)
{
    TPointLabelStyle style;
    Graph->PointLabelStyle = [&style] { return style; };
    Curve->LabelPoint(false, 2000);  // 1000 cm-1, below the point
    style.ShowValue = false;
    Curve->LabelPoint(true, 300);  // 3400 cm-1, position only
    const std::string first = PointLabelText({}, Curve->XAtIndex(2000), Curve->GetData()[2000]);

    TReportSizes sizes;
    TReportSizeTexts texts;
    DeriveLayout(texts, sizes);
    TMeasureParams params;
    TScanDateTime date{2010, 10, 26, 9, 5, 3};
    const std::string path = Dir.filePath(QStringLiteral("film.pdf")).toStdString();
    std::string error;
    ASSERT_TRUE(PrintSpectrumReportToPdf(QString::fromStdString(path), {Graph.get(), &params, &date}, {}, {},
                                         sizes, texts, &error))
        << error;

    const std::string text = PdfText(path);
    EXPECT_TRUE(Contains(text, first)) << first << "\n" << text;
    EXPECT_TRUE(Contains(text, "3400.00")) << text;

    // The labels as the page shows them: words with a decimal point inside
    // the plot, none of their boxes overlapping.
    std::vector<TPdfWord> labels;
    for (const TPdfWord& w : PdfWords(path))
        if (w.Text.find('.') != std::string::npos && w.YMin > 60 && w.YMax < 420 && w.Text.size() > 4)
            labels.push_back(w);
    EXPECT_GE(static_cast<int32_t>(labels.size()), Found / 2);
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j) {
            const TPdfWord& a = labels[i];
            const TPdfWord& b = labels[j];
            const bool overlap = a.XMin < b.XMax && b.XMin < a.XMax && a.YMin < b.YMax && b.YMin < a.YMax;
            EXPECT_FALSE(overlap) << a.Text << " and " << b.Text;
        }

    // At 300 dpi the 0.25 mm curve is three pixels: nowhere thinner than two.
    const QImage page = PdfPicture(path, 300);
    ASSERT_FALSE(page.isNull());
    int blue = 0;
    EXPECT_EQ(ThinCurvePixels(page, &blue), 0);
    EXPECT_GT(blue, 5000);
}

TEST(PrintLineWidths, AreKeptWithinTheirRange)
{
    const struct {
        TPrintLineWidths In, Out;
    } cases[] = {
        {{0.25f, 0.1f}, {0.25f, 0.1f}},
        {{0.0f, -1.0f}, {kPrintLineMinMm, kPrintLineMinMm}},
        {{9.0f, 3.0f}, {kPrintLineMaxMm, kPrintLineMaxMm}},
        {{NAN, INFINITY}, {0.25f, 0.1f}},
    };
    for (const auto& c : cases) {
        const TPrintLineWidths w = ClampPrintLineWidths(c.In);
        EXPECT_FLOAT_EQ(w.CurveMm, c.Out.CurveMm);
        EXPECT_FLOAT_EQ(w.GridMm, c.Out.GridMm);
    }
}

}  // namespace
