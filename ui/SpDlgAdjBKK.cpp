#include "ui/SpDlgAdjBKK.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <cmath>

#include "ui/Messages.h"

TSpDlgAdjBKK::TSpDlgAdjBKK(QWidget* parent) : TDlgInputOne(parent)
{
    setObjectName(QStringLiteral("SpDlgAdjBKK"));
    lbPosition = new QLabel(QStringLiteral("100"), this);
    lbPosition->setObjectName(QStringLiteral("lbPosition"));
    lbPosition->setFont(Edit()->font());
    // The label stands 10 pixels right of the value edit, centred on it.
    if (auto* column = qobject_cast<QBoxLayout*>(layout())) {
        column->removeWidget(Edit());
        auto* row = new QHBoxLayout;
        row->addWidget(Edit());
        row->addSpacing(10);
        row->addWidget(lbPosition, 0, Qt::AlignVCenter);
        column->insertLayout(0, row);
    }
    // Wide enough for the longest position it takes, with its sign and
    // four decimals (a calibration leaves values such as -161.6678).
    const QFontMetrics fm(Edit()->font());
    Edit()->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("-100000.0000")) + 2 * fm.averageCharWidth());
    SetCurrent(100.0f);
}

bool TSpDlgAdjBKK::PositionUsable(float position)
{
    const float size = std::fabs(position);
    return std::isfinite(position) && size >= kMinPosition && size <= kMaxPosition;
}

bool TSpDlgAdjBKK::ValueAcceptable(float value)
{
    if (PositionUsable(value))
        return true;
    ShowWarning(this, QStringLiteral("提示"),
                QStringLiteral("基线位置的绝对值应在0.0001到100000之间（为0时所有读数都是0 %T）"));
    return false;
}

void TSpDlgAdjBKK::SetCurrent(float position)
{
    FCurrent = position;
    Value = position;
}

void TSpDlgAdjBKK::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        lbPosition->setText(QString::asprintf("当前基线位置%1.1f%%", static_cast<double>(FCurrent)));
        // Wide enough for the label and 10 pixels after it: the layout learns
        // the new label first (the caption's minimum width keeps it from
        // growing the dialog on its own).
        layout()->invalidate();
        layout()->activate();
        adjustSize();
    }
    TDlgInputOne::showEvent(event);
}
