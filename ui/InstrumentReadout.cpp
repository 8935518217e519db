/*
 * Turns the worker's position and reading messages, which carry scaled integers, into label texts
 * with one or four decimals. For example, 40000 tenths on motor 0 show as "4000.0", and a value of
 * 1000000 ten-thousandths shows as "100.0000".
 */
#include "ui/InstrumentReadout.h"

#include <QLabel>
#include <QString>

namespace {

QString OneDecimal(double v)
{
    return QString::asprintf("%1.1f", v);
}

}  // namespace

void TInstrumentReadout::ShowPosition(int motor, intptr_t tenths)
{
    const double x = static_cast<double>(tenths) * 0.1;
    switch (motor) {
        case 0:
            FLabels.Wavenumber->setText(OneDecimal(x));
            break;
        case 1:
            // The factor 10 cancels the 0.1 above, so a step motor shows the count it was given:
            // 125 gives x = 12.5 and the text "125.0".
            FLabels.SlitSteps->setText(OneDecimal(x * 10.0));
            break;
        case 2:
            FLabels.FilterSteps->setText(OneDecimal(x * 10.0));
            break;
        case 4:
            FLabels.ShutterSteps->setText(OneDecimal(x * 10.0));
            break;
        default:
            break;
    }
}

void TInstrumentReadout::ShowReading(intptr_t wavenumberHundredths, intptr_t valueTenThousandths)
{
    FLabels.Wavenumber->setText(OneDecimal(static_cast<double>(wavenumberHundredths) * 0.01));
    FLabels.Value->setText(QString::asprintf("%1.4f", static_cast<double>(valueTenThousandths) * 0.0001));
}
