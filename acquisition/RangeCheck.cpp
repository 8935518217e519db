/*
 * Checks typed view ranges against limits set by the scan mode and the ordinate mode, and builds
 * the operator's message. There is one line per fault kind, in a fixed order. A line stays empty
 * when its fault is absent, so the line positions never shift.
 */
#include "acquisition/RangeCheck.h"

namespace {

QString Fixed41(float v)
{
    return QString::asprintf("%4.1f", static_cast<double>(v));
}

}  // namespace

QString ApplyRangesMessage(const TMeasureParams& p, float xs, float xe, float ys, float ye)
{
    return RangeCheckMessage(p, xs, xe, ys, ye, QStringLiteral("时间驱动扫描方式下 横坐标的起始不能大于终止"),
                             QStringLiteral("光谱扫描方式下 横坐标的起始不能小于终止"));
}

QString RangeCheckMessage(const TMeasureParams& p, float xs, float xe, float ys, float ye,
                          const QString& timeDriveOrder, const QString& scanOrder)
{
    // The abscissa limits depend on the scan mode. ScanMode 2 is a time drive, 0 to ScanTime
    // seconds. Any other mode is a wavenumber scan, 400 to 4000 cm-1.
    const bool timeDrive = p.ScanMode == 2;
    const float xMin = timeDrive ? 0.0f : 400.0f;
    const float xMax = timeDrive ? p.ScanTime : 4000.0f;
    const QString xUnit = timeDrive ? QStringLiteral(" 秒") : QStringLiteral(" cm-1");
    // The ordinate limits depend on the mode. Mode 1 allows -4 to 4; any other mode allows -400 to
    // 400.
    const bool abs = p.Mode == 1;
    const float yMin = abs ? -4.0f : -400.0f;
    const float yMax = abs ? 4.0f : 400.0f;
    const QString yUnit = abs ? QStringLiteral(" A") : QStringLiteral(" %");

    auto outside = [](float v, float lo, float hi) { return v > hi || v < lo; };
    QString xPart, yPart, yOrder, xOrder;
    if (outside(xs, xMin, xMax) || outside(xe, xMin, xMax))
        xPart =
            QStringLiteral("X坐标超出范围 ") + Fixed41(xMax) + QStringLiteral(" - ") + Fixed41(xMin) + xUnit;
    if (outside(ys, yMin, yMax) || outside(ye, yMin, yMax))
        yPart =
            QStringLiteral("Y坐标超出范围 ") + Fixed41(yMin) + QStringLiteral(" - ") + Fixed41(yMax) + yUnit;
    if (ys > ye)
        yOrder = QStringLiteral("纵坐标 起始不能大于终止");
    // A time drive runs forward in seconds, but a wavenumber scan runs from high to low. So xs
    // 3000 with xe 3500 is a fault for a scan, and xs 4000 with xe 400 is accepted.
    if (timeDrive) {
        if (xs > xe)
            xOrder = timeDriveOrder;
    } else if (xs < xe) {
        xOrder = scanOrder;
    }
    // An empty string means the ranges may be applied. Otherwise all four lines are joined, even
    // the empty ones.
    if (xPart.isEmpty() && yPart.isEmpty() && yOrder.isEmpty() && xOrder.isEmpty())
        return QString();
    return xPart + u'\n' + yPart + u'\n' + yOrder + u'\n' + xOrder;
}

bool GotoTargetValid(float x)
{
    // Both ends are inclusive, so 400.0 and 4000.0 are accepted.
    return x >= kGotoMin && x <= kGotoMax;
}

QString GotoRangeMessage()
{
    return QStringLiteral("波数范围从") + QString::asprintf("%4.1f", static_cast<double>(kGotoMax)) +
           QStringLiteral("到") + QString::asprintf("%4.1f", static_cast<double>(kGotoMin)) +
           QStringLiteral("cm-1");
}
