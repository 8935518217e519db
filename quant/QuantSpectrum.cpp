/*
 * Copies the curve, refuses Mode 2, ScanMode 2 or under two points, converts Mode 0 from
 * transmittance, and returns abscissas with absorbance.
 */
#include "quant/QuantSpectrum.h"

#include "document/ProcessingSteps.h"
#include "document/ValueProcessing.h"

std::string QuantSpectrumOf(const TDocCurve& curve, std::vector<double>& x, std::vector<double>& y)
{
    if (curve.Params.Mode == 2 || curve.Params.ScanMode == 2 || curve.Count() < 2)
        return "定量方法只取 %T 或 Abs 的波数扫描";
    TDocCurve c = curve;
    if (c.Params.Mode == 0)
        TransmittanceToAbsorbance(c.Values.data(), c.Count());
    x = CurveAbscissas(c);
    y = CurveValues(c);
    return {};
}
