/*
 * Paints the lamp as a black-outlined square in its fill colour, calling OnDraw first, and keeps
 * the tooltip in step with the state. Setting the same fill or the same tooltip again changes
 * nothing and causes no repaint.
 */
#include "ui/StateIndicator.h"

#include <QPainter>

TStateIndicator::TStateIndicator(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StateIndicator"));
}

void TStateIndicator::SetFill(const QColor& fill)
{
    if (fill == FFill)
        return;
    FFill = fill;
    update();
}

void TStateIndicator::SetState(int state, const QColor& fill)
{
    SetFill(fill);
    const QString tip = StateText(state);
    if (toolTip() != tip)
        setToolTip(tip);
}

QString TStateIndicator::StateText(int state)
{
    switch (state) {
        case 0:
            return QStringLiteral("仪器状态：未连接仪器");
        case 1:
            return QStringLiteral("仪器状态：正在检测仪器");
        case 2:
            return QStringLiteral("仪器状态：已连接，尚未复位");
        case 3:
        case 4:
            return QStringLiteral("仪器状态：正在工作");
        case 5:
            return QStringLiteral("仪器状态：就绪");
        default:
            // Any other state shows its low byte as two upper-case hex digits: 10 reads 0A and
            // 0x1FF reads FF.
            return QStringLiteral("仪器状态：仪器报告状态字节 0x%1")
                .arg(QString::number(state & 0xFF, 16).toUpper().rightJustified(2, u'0'));
    }
}

void TStateIndicator::paintEvent(QPaintEvent*)
{
    const QRect r = rect().adjusted(1, 1, -1, -1);
    if (OnDraw)
        OnDraw(r);
    QPainter p(this);
    p.setPen(Qt::black);
    p.setBrush(FFill);
    // One pixel comes off the right and bottom because a one-pixel outline is drawn one pixel past
    // the rectangle's width and height.
    p.drawRect(r.adjusted(0, 0, -1, -1));
}
