/*
 * Shows the plot picture, clipped to the damaged rectangle, and paints white wherever the picture
 * does not reach. The overlay and the rubber band are drawn on top of it. Mouse events are passed
 * on with positions rounded to whole pixels and buttons in the graph's numbering. Each resize
 * restarts a single-shot timer, so SizeSettled follows only the last resize.
 */
#include "ui/PlotWidget.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

namespace {

// A resize that comes within 80 ms restarts the wait, so a drag emits SizeSettled once, 80 ms
// after the drag stops.
constexpr int SettleMs = 80;

int GraphButton(Qt::MouseButton b)
{
    switch (b) {
        case Qt::RightButton:
            return TPlotWidget::RightButton;
        case Qt::MiddleButton:
            return TPlotWidget::MiddleButton;
        // The left button and any other button, including none, count as the left button.
        default:
            return TPlotWidget::LeftButton;
    }
}

}  // namespace

TPlotWidget::TPlotWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Image1"));
    setMouseTracking(true);
    // Everything is painted from the picture: no background fill first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    FSettle.setSingleShot(true);
    FSettle.setInterval(SettleMs);
    connect(&FSettle, &QTimer::timeout, this, [this] { emit SizeSettled(size()); });
}

void TPlotWidget::SetPicture(const QImage* picture)
{
    FPicture = picture;
    update();
}

void TPlotWidget::SetBand(bool shown, const QRect& corners)
{
    if (shown == FBandShown && corners == FBand)
        return;
    FBandShown = shown;
    FBand = corners;
    update();
}

void TPlotWidget::SetOverlay(std::function<void(QPainter&)> draw)
{
    FOverlay = std::move(draw);
    update();
}

void TPlotWidget::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    const QRect dirty = event->rect();
    if (FPicture != nullptr && !FPicture->isNull()) {
        p.drawImage(dirty.topLeft(), *FPicture, dirty);
        // Beyond the picture (the widget grew and the new picture is not made yet).
        const QRect pic(QPoint(0, 0), FPicture->size());
        const QRegion rest = QRegion(dirty).subtracted(pic);
        for (const QRect& r : rest)
            p.fillRect(r, Qt::white);
    } else {
        p.fillRect(dirty, Qt::white);
    }
    if (FOverlay) {
        // The painter state is saved and restored around the overlay, so the overlay's pen and
        // brush do not carry into the band drawn next.
        p.save();
        FOverlay(p);
        p.restore();
    }
    if (FBandShown) {
        // Black dots on lime gaps: visible over white paper and over any curve colour.
        const QRect r = QRect(FBand.topLeft(), FBand.bottomRight()).normalized();
        // The rectangle is normalised, so the band looks the same from whichever corner the drag
        // started.
        p.setPen(QPen(QColor(0, 255, 0), 1, Qt::SolidLine));
        p.drawRect(r);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.drawRect(r);
    }
}

void TPlotWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit MouseMoved(pos.x(), pos.y());
}

void TPlotWidget::mousePressEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit MousePressed(GraphButton(event->button()), pos.x(), pos.y());
}

void TPlotWidget::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    emit MouseReleased(GraphButton(event->button()), pos.x(), pos.y());
}

void TPlotWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FSettle.start();
}
